#pragma once
// The retouch step on its own, opened by the picture pages' Retouch button for the displays
// checked in the main window. It owns an adjustment of its own (on a second-generation wall the
// displays' on-screen display is off while the dialog exists) and the retouch page; Finish or a
// confirmed close ends the retouch display and leaves the corrections on the displays.

#include "view/common/dialogbase.h"

#include <functional>
#include <memory>
#include <string_view>

class CAutoAdjustment;
class CAutoAdjustRetouchPanel;
class QPushButton;

class CRetouchDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 398;
    static constexpr int kFinishId = 1507;

    explicit CRetouchDialog(QWidget* parent = nullptr);
    ~CRetouchDialog() override;

    CAutoAdjustment& Adjustment() { return *m_adjustment; }
    CAutoAdjustRetouchPanel& Page() { return *m_page; }

    // Runs a display job on a wait dialog (tests may run it directly); handed to the page too.
    std::function<int(QWidget* parent, std::function<int()> job)> runWaitJob;
    // The Finish question (tests script the answer); handed to the page too.
    std::function<int(QWidget* owner, std::string_view caption, std::string_view text, unsigned style)> messageBox;

    void OnFinish();
    // 1 when the user agreed and the retouch display was ended.
    int ConfirmFinish();

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<CAutoAdjustment> m_adjustment;
    CAutoAdjustRetouchPanel* m_page;
    QPushButton* m_finish;
    bool m_closing = false;
};
