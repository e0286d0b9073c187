#pragma once
// The end-of-run dialog: switches the displays between their values before the run, after it and
// after retouch, shows test patterns to judge them, and leads to the retouch page (result 0) or
// out of the wizard (IDOK, IDCANCEL).

#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/common/dialogbase.h"

#include <memory>

class CAutoAdjustment;
class CColorPanelWindowHelper;
class QComboBox;
class QPushButton;

// The colour windows the end dialog opens; they outlive the dialog (the retouch page needs the
// white field).
std::unique_ptr<CColorPanelWindowHelper>& EndDialogColorWindows();

class CAutoAdjustEnd : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 377;
    static constexpr int kRetouchId = 1418;
    static constexpr int kAfterId = 1387;
    static constexpr int kBeforeId = 1386;
    static constexpr int kAfterRetouchId = 1388;
    static constexpr int kPatternComboId = 1043;

    explicit CAutoAdjustEnd(QWidget* parent = nullptr);

    CAutoAdjustment* adjustment = nullptr;
    AutoAdjustWaitJob runWaitJob = RunAutoAdjustWaitJob;
    ConnectMessageBox messageBox = DefaultConnectMessageBox();

    bool ShowingBefore() const { return m_showingBefore; }
    bool ShowingAfterRetouch() const { return m_showingAfterRetouch; }
    QPushButton* ViewButton(int id) const;
    QComboBox* PatternCombo() const { return m_pattern; }

    // Handlers (also driven by tests as a user's action would).
    void ShowAfterAdjustment();
    void ShowBeforeAdjustment();
    void ShowAfterRetouch();
    void OnTestPatternChanged();
    void OnRetouch();
    // 1 when the dialog may close.
    int ConfirmFinish();
    int ShowTestPatternJob(int pattern);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowView(int id, const char* line, int sourceLine);
    void Log(const char* text, int line) const;

    bool m_showingBefore = false;
    bool m_showingAfterRetouch = false;
    bool m_closing = false;
    QComboBox* m_pattern;
};

// Puts one of the three stored views on the displays in one job: prepare, apply, restore.
int ApplyStoredView(CAutoAdjustment& adjustment, const std::vector<class CDisplayDevice*>& displays, int viewButton);
