// Save all from the main window's toolbar on a wall of two type-4 displays, the second one's link
// lost inside its read's calibration bracket: the message names it as not read and says what the
// lost link left it in, as the display itself then shows it. Simulated displays on loopback,
// block 127.0.194.x, with the program's clock faked.

#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "tests/simstatecompare.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"

#include <mutex>
#include <string>
#include <vector>

using WallLeftSwitchedTest = SimWallFileTest;

TEST_F(WallLeftSwitchedTest, ASaveWhoseLinkIsLostInsideABracketSaysWhatTheDisplayWasLeftIn)
{
    StartWall(4, 2, "127.0.194.1");
    CSimDisplay& lost = m_wall->Display(1);
    // Found with the menu shown and eco mode on: the bracket switches both off.
    lost.UpdateState([](SimDisplayState& s) {
        s.values["QSP:OSD"] = "1";
        s.values["QSU:ECS"] = "1";
    });
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
    const SimDisplayState before = lost.State();

    // The display takes the request after calibration mode went on, and closes the link.
    std::mutex mutex;
    bool calibrating = false;
    bool dropped = false;
    lost.SetRequestObserver([&](const std::vector<uint8_t>& wire) {
        const std::lock_guard lock(mutex);
        if (calibrating && !dropped) {
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            fault.times = 1;
            lost.SetFault(fault);
            dropped = true;
        }
        calibrating = calibrating || std::string(wire.begin(), wire.end()).find("VWB:CAL1") != std::string::npos;
    });
    m_boxes.shown.clear();
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
    lost.SetRequestObserver(nullptr);
    ASSERT_TRUE(dropped);

    const std::string address = m_wall->Endpoint(1).Address();
    const std::string left = "WhiteBalanceCalibration=ON, EcoMode=Custom, OSDONOFF=0";
    const std::string told =
        SubstituteText(TextByKey("Error.DisplaysNotSaved"),
                       {"\n" + SubstituteText(TextByKey("Save.NoEarlierEntry"), {address}) + "\n" +
                        SubstituteText(TextByKey("Save.LeftSwitchedLinkLost"), {left})}) +
        "\n\n" + TextByKey("Success.SavedOtherDisplays");
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{told});
    // That is what the display shows.
    const SimDisplayState now = lost.State();
    EXPECT_EQ(now.values.at("QWB:CAL") + now.values.at("QSU:ECS") + now.values.at("QSP:OSD"), "100");
    EXPECT_EQ(before.values.at("QSU:ECS") + before.values.at("QSP:OSD"), "11");
    frame.close();
}
