#pragma once
// Page 2 of the adjustment wizard: the wall layout of the chosen displays in an embedded layout
// editor (reduced to counts and orientation), Apply, a white test pattern on the selected tile,
// and how the target is set: automatically from a backlight value or from a reference display.

#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/autoadjust/wizardpanel.h"

class CAutoAdjustment;
class CDisplayDevice;
class CEditEx;
class CLayoutPanel;
class QCheckBox;
class QComboBox;
class QRadioButton;

class CAutoAdjustLayoutPanel : public CWizardPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 358;
    static constexpr int kFrameId = 1394;
    static constexpr int kTestPatternId = 1385;
    static constexpr int kApplyId = 1296;
    static constexpr int kAutoId = 1348;
    static constexpr int kManualId = 1349;
    static constexpr int kLuminanceId = 1163;
    static constexpr int kSpinId = 1164;
    static constexpr int kTargetComboId = 1399;

    CAutoAdjustLayoutPanel(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    ~CAutoAdjustLayoutPanel() override;
    int GetDialogId() const override { return kTemplateId; }

    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    // Handed to the layout editor for its reads and applies.
    AutoAdjustWaitJob runWaitJob = RunAutoAdjustWaitJob;

    CLayoutPanel& Layout() { return *m_layout; }
    CEditEx& Luminance() { return *m_luminance; }
    QComboBox* TargetCombo() const { return m_targetCombo; }
    int TargetMode() const { return m_targetMode; }
    bool TargetAcceptable() const { return m_targetAcceptable; }

    bool IsLayoutComplete() const;
    // Handlers (also driven by tests as a user's action would).
    void OnTestPattern();
    void OnApply();
    void OnTargetMode();
    void OnTargetChanged();
    void OnLayoutSelectDisplay();

    void OnWizardEnter(bool& consent) override;
    void OnWizardNext(bool& consent) override;
    void OnWizardBack(bool& consent) override;

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CheckTarget();
    bool IsLayoutUnchanged() const;
    void SwitchPatternOff();
    QRect LayoutRect() const;

    int m_testPattern = 0;
    int m_targetMode = 0;
    bool m_targetAcceptable = true;
    CAutoAdjustment* m_adjustment;
    CLayoutPanel* m_layout;
    CEditEx* m_luminance;
    QCheckBox* m_testPatternBox;
    QRadioButton* m_auto;
    QRadioButton* m_manual;
    QComboBox* m_targetCombo;
};

// The one display the layout page's test pattern lit (process-wide; forgotten when its device is
// deleted).
CDisplayDevice* LitLayoutDisplay();
// On: the lit display goes off, the display turns white and becomes the lit one. Off: the
// display goes off and nothing is lit any more.
void ShowLayoutTestPattern(bool on, CDisplayDevice* display);
