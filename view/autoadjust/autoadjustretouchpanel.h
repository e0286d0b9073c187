#pragma once
// The retouch step: the user picks a display on a picture of the wall, lowers one or two of its
// white-balance gains with one of six colour buttons at a chosen amount, compares on the wall and
// finishes. Serves as the adjustment wizard's last page and inside CRetouchDialog; it changes
// gains only through the display retoucher of its adjustment.

#include "view/autoadjust/wizardpanel.h"

#include <functional>
#include <map>
#include <string_view>

class CAutoAdjustment;
class CDisplayDevice;
class CLayoutPanel;
class QComboBox;

// Colour button id -> colour mask (one byte per colour, 0x00BBGGRR).
const std::map<int, int>& RetouchButtonMasks();

class CAutoAdjustRetouchPanel : public CWizardPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 396;
    static constexpr int kTitleId = 1340;
    static constexpr int kFrameId = 1394;
    static constexpr int kDescriptionId = 1501;
    static constexpr int kFirstColorId = 1362;
    static constexpr int kLastColorId = 1367;
    static constexpr int kResetId = 1370;
    static constexpr int kAmountLabelId = 1502;
    static constexpr int kAmountComboId = 1503;
    static constexpr int kDefaultAmount = 3;

    CAutoAdjustRetouchPanel(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    ~CAutoAdjustRetouchPanel() override;

    int GetDialogId() const override { return kTemplateId; }

    // Set by CRetouchDialog before the page is created.
    bool inDialog = false;
    // Runs a display job on a wait dialog with parent (tests may run it directly).
    std::function<int(QWidget* parent, std::function<int()> job)> runWaitJob;
    // The Finish question (tests script the answer).
    std::function<int(QWidget* owner, std::string_view caption, std::string_view text, unsigned style)> messageBox;

    CLayoutPanel& Layout() { return *m_layout; }
    int Amount() const { return m_amount; }
    int PressedButton() const { return m_pressed; }

    // The handlers (also driven by tests as a user's action would).
    // Returns 1 when the preparation failed (the page then refuses to be shown).
    int OnEnterPage(bool* show);
    void OnSelectDisplay();
    void OnRetouchButton(int id);
    void OnAmountChange();
    void OnReset();
    void OnFinish(bool& allow);

    void OnWizardNext(bool& consent) override;
    void OnWizardClose(bool& consent) override;
    void OnWizardEnter(bool& consent) override;

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateButtons();
    void LogSelectedDisplay(std::string_view text, int line) const;
    void LogAll(int level, std::string_view text, int line) const;
    QRect LayoutRect(int bottomMargin) const;

    CAutoAdjustment* m_adjustment;
    CLayoutPanel* m_layout;
    QComboBox* m_amountCombo;
    int m_amount = kDefaultAmount;
    int m_pressed = 0;
};
