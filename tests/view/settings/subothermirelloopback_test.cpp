// The other-settings page of model types 29-31 inside the real main window against a simulated
// wall of three LAN displays on loopback (block 127.0.99.x): the Normal backup transfer reaches
// every checked display without a changing mode, the auto setup runs in its wait dialog and gives
// up on a display that never ends it (fake clock), and a screenshot of the page is saved for a
// person to look at.

#include "platform/clock.h"
#include "tests/view/settings/otherpageloopbacksupport.h"
#include "view/settings/subothermirelpanel.h"

#include <QPushButton>

#include <climits>

namespace {

class SubOtherMirelLoopbackTest : public OtherPageLoopbackTest<CSubOtherMirelPanel> {};

}  // namespace

TEST_F(SubOtherMirelLoopbackTest, TheNormalBackupTransferSendsNoChangingMode)
{
    StartWall(30, "127.0.99.1");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CSubOtherMirelPanel& page = OpenOtherPage(frame);
    ShowBackupInput(page, 1, 1, 6, 0, 1);
    ExpectNormalBackupTransfer(frame, page, 9, 12);

    // Quick sends the changing mode after the quick parameters.
    ChooseItem(page.ControlAs<QComboBox>(CSubOtherMirelPanel::kInputChangeModeId), 1);
    m_wall->Display(0).ClearReceived();
    page.ControlAs<QPushButton>(CSubOtherMirelPanel::kBackupTransferId)->click();
    EXPECT_EQ(FramesWith(m_wall->Display(0), "SBI:CHM").size(), 1U);
    frame.close();
}

TEST_F(SubOtherMirelLoopbackTest, ThePositionEditsHaveSpinButtonsAUserCanPress)
{
    StartWall(29, "127.0.99.61");
    RecordingCommands commands;
    CMainFrame frame(commands);
    ExpectPositionSpinButtons(OpenOtherPage(frame));
    frame.close();
}

TEST_F(SubOtherMirelLoopbackTest, AutoSetupRunsInTheWaitDialogAndGivesUpAtTheBound)
{
    StartWall(29, "127.0.99.11");
    FakeClock clock;
    const ScopedClock scopedClock(clock);
    RecordingCommands commands;
    CMainFrame frame(commands);
    CSubOtherMirelPanel& page = OpenOtherPage(frame);
    auto* button = page.ControlAs<QPushButton>(1141);
    button->click();
    EXPECT_TRUE(m_boxes.shown.empty());  // "NW" twice, then "OK"
    EXPECT_FALSE(FramesWith(m_wall->Display(0), "DGE").empty());

    m_wall->Display(0).UpdateState([](SimDisplayState& s) {
        s.autoSetupBusyWord = "OF";
        s.autoSetupPolls = INT_MAX;
    });
    const uint64_t before = clock.TotalSlept();
    button->click();
    EXPECT_GE(clock.TotalSlept() - before, CSubOtherMirelPanel::kAutoSetupBoundMs);
    m_wall->Display(0).UpdateState([](SimDisplayState& s) {
        s.autoSetupBusyWord = "NG";
        s.autoSetupPolls = 1;
    });
    button->click();
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Error.FailedAutoSetup", "Error.FailedAutoSetup"}));
    frame.close();
}

TEST_F(SubOtherMirelLoopbackTest, ScreenshotOfThePage)
{
    StartWall(30, "127.0.99.21");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CSubOtherMirelPanel& page = OpenOtherPage(frame);
    {
        const auto lock = Device(0).Lock();
        Device(0).SetInputChangeMode(2);
        Device(0).SetBackupInputSetting(2, 1, 9);
        Device(0).SetAutoSwitchBackMode(1);
        Device(0).SetChangingMode(0);
        Device(0).SetEcoMode(0);
        Device(0).SetHDMIPowerManagement(1);
        Device(0).SetStandbyPowerExtended(0);
        Device(0).SetDateAndTime(2024, 4, 30, 9, 5);
        Device(0).SetHorizontalPosition(50);
    }
    page.UpdateFromDevice();
    SettleEvents();
    EXPECT_GT(SaveScreenshot(page, "other-page-model30.png").height(), 300);
    frame.close();
}
