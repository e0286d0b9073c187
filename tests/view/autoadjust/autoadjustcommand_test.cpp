// The Auto Adjust command of the main window: the model gate, the pending-edits question, the
// main panel's test pattern switched off, and the display information reloaded after the wizard,
// which goes before the adjustment its pages use.

#include "model/autoadjustment.h"
#include "model/pellardisplaydevice.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/autoadjust/autoadjustprogress.h"
#include "view/mainwindow/childview.h"
#include "view/common/appmessage.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subpanelbase.h"
#include "view/autoadjust/wizarddialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

namespace {

// Counts the refresh requests the main panel receives.
class RefreshSpy : public QObject {
public:
    // The type is checked before the cast, since static_cast does not verify that the event is a
    // CAppMessage. Returning false lets the event go on to the main panel, so counting a refresh
    // does not swallow it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == CAppMessage::EventType() &&
            static_cast<CAppMessage*>(event)->Message() == WM_DISPLAYINFO_REFRESH) {
            ++refreshes;
        }
        return false;
    }
    // Running total since the filter was installed; it is not reset, so Click() works with
    // differences.
    int refreshes = 0;
};

// The program's main frame with its outside effects replaced: the message boxes of both panels go
// to one ScriptedBoxes, and running the wizard only counts and returns at once, as if the user had
// closed it straight away.
struct AutoAdjustFrame {
    explicit AutoAdjustFrame(IDisplayCommands& commands) : frame(commands)
    {
        main()->messageBox = boxes.Box();
        frame.View()->SubControlPanel()->messageBox = boxes.Box();
        frame.runAutoAdjustWizard = [this](CWizardDialog&, CAutoAdjustment&) { ++wizards; };
        // Installed before the frame is shown, so refreshes caused by opening it are in the spy's
        // total too; Click() subtracts them.
        main()->installEventFilter(&spy);
        frame.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    CMainControlPanel* main() const { return frame.View()->MainControlPanel(); }
    void Click()
    {
        // Holds the total before the click until the difference replaces it below: 3 before and 4
        // after leave 1. Events are processed before the second reading so that a posted refresh
        // is counted.
        refreshes = spy.refreshes;
        EXPECT_TRUE(quilvane::test::UserClick(frame.AutoAdjustButton()));
        QCoreApplication::processEvents();
        refreshes = spy.refreshes - refreshes;
    }
    // Members are destroyed in reverse order, so the boxes outlive the frame whose panels hold
    // callbacks made from them.
    ScriptedBoxes boxes;
    CMainFrame frame;
    RefreshSpy spy;
    int wizards = 0;
    // The refreshes the last click caused.
    int refreshes = 0;
};

}  // namespace

TEST_F(MainWindowTest, AutoAdjustGateAsksOrRefusesByModelType)
{
    // Type 20 is refused with an error, type 19 opens the wizard only on IDYES, and type 21 opens
    // it without a question. The wizards column also serves as the expected number of refreshes: a
    // refused or declined start causes none.
    const struct {
        int type;
        std::deque<int> answers;
        std::vector<std::string> shown;
        int wizards;
    } cases[] = {{20, {}, {"Error.AutoAdjustmentUnsupported"}, 0},
                 {19, {IDNO}, {"AutoAdjust.NotSupportedDisplay"}, 0},
                 {19, {IDYES}, {"AutoAdjust.NotSupportedDisplay"}, 1},
                 {21, {}, {}, 1}};
    for (const auto& c : cases) {
        ScopedAppValue model(ModelType, c.type);
        AddDevice(1);
        RecordingCommands commands;
        AutoAdjustFrame t(commands);
        t.boxes.answers = c.answers;
        t.Click();
        EXPECT_EQ(t.boxes.shown, c.shown) << c.type;
        EXPECT_EQ(t.wizards, c.wizards) << c.type;
        EXPECT_EQ(t.refreshes, c.wizards) << c.type;
        ClearDevices();
    }
}

TEST_F(MainWindowTest, AutoAdjustDeclinedEditsOpenNothingAndPcPatternsCloseWithoutAWait)
{
    AddDevice(1);
    RecordingCommands commands;
    AutoAdjustFrame t(commands);
    CSubPanelBase* page = t.frame.View()->SubControlPanel()->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetEditDevice(), nullptr);
    // With automatic transfer off the edit stays pending, which is what makes the command ask.
    AutoTransfer = 0;
    static_cast<CPellarDisplayDevice*>(page->GetEditDevice())->SetEcoMode(1);  // an edit the user made
    t.boxes.answers = {IDNO};
    t.Click();
    EXPECT_EQ(t.boxes.shown, std::vector<std::string>{"Question.ClearEditData"});
    EXPECT_EQ(t.wizards, 0);
    EXPECT_TRUE(page->HasEditData());

    // The PC's patterns (test mode 2): Off is selected and the colour windows close.
    page->ClearEditData();
    int closed = 0;
    t.main()->closeColorWindows = [&closed] { ++closed; };
    auto* mode = t.main()->GetDlgItemAs<QComboBox>(CMainControlPanel::kTestModeId);
    // Looked up by the entry's data, not its position in the list.
    const int external = mode->findData(2);
    ASSERT_GE(external, 0);
    mode->setCurrentIndex(external);
    auto* pattern = t.main()->GetDlgItemAs<QComboBox>(CMainControlPanel::kTestPatternId);
    pattern->setCurrentIndex(pattern->count() - 1);
    // Choosing the mode and pattern may already have called the hook; only calls made during the
    // click count.
    closed = 0;
    t.Click();
    EXPECT_EQ(t.wizards, 1);
    EXPECT_GE(closed, 1);
    EXPECT_EQ(pattern->currentData().toInt(), 1);
}

TEST_F(MainWindowTest, AutoAdjustClosedOnTheFirstPageStillRefreshesAndTheWizardGoesFirst)
{
    AddDevice(1);
    AddDevice(2);
    RecordingCommands commands;
    AutoAdjustFrame t(commands);
    bool shownFirst = false;
    // Replaces the counting hook, so t.wizards stays 0 here. A failed ASSERT leaves only this
    // lambda, not the test, which is why shownFirst is checked outside.
    t.frame.runAutoAdjustWizard = [&](CWizardDialog& wizard, CAutoAdjustment& adjustment) {
        wizard.show();
        QCoreApplication::processEvents();
        shownFirst = wizard.CurrentPage() == 0 && wizard.PageCount() == 8;
        // The progress page keeps the adjustment as the run's window until it goes.
        auto* progress = dynamic_cast<CAutoAdjustProgress*>(wizard.Page(6));
        ASSERT_NE(progress, nullptr);
        adjustment.SetProgressWindow(progress);
        // Back on the first page closes the wizard, and the refresh is expected although no
        // adjustment ran.
        EXPECT_TRUE(quilvane::test::UserClick(wizard.GetDlgItemAs<QPushButton>(CWizardDialog::kBackId)));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !wizard.isVisible(); }));
    };
    t.Click();
    EXPECT_TRUE(shownFirst);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.refreshes, 1);
}
