// All New on a wall whose model has Beamtag (model type 9), from the toolbar of the real main
// window against a simulated display on loopback (block 127.0.214.x): every picture mode of every
// input gets each place of its default table, the Beamtag backlight (the table's last place)
// included.

#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

class AllNewBeamtagLoopbackTest : public SimWallWindowTest {
protected:
    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
};

// The parameter of every request between the factory reset and the end of calibration mode that
// holds command, in order ("BTG:BLT" gives "1" of "BTG:BLT1").
std::vector<std::string> DefaultsSent(const CSimDisplay& display, const std::string& command)
{
    std::vector<std::string> values;
    bool afterReset = false;
    for (const std::vector<uint8_t>& request : display.Received()) {
        std::string text(request.begin(), request.end());
        if (text.find("$SP:RST") != std::string::npos) {
            afterReset = true;
            continue;
        }
        if (afterReset && text.find("VWB:CAL0") != std::string::npos) {
            break;
        }
        const size_t at = text.find(command);
        if (afterReset && at != std::string::npos) {
            text = text.substr(at + command.size());
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            values.push_back(text);
        }
    }
    return values;
}

}  // namespace

TEST_F(AllNewBeamtagLoopbackTest, EveryPictureModeGetsEachDefaultPlaceTheLastIncluded)
{
    StartWall(9, 1, "127.0.214.1");
    ASSERT_TRUE(ModelHasBeamtag());
    CMainFrame frame(m_commands);
    OpenWindow(frame);
    frame.WallCommands()->messageBox = m_boxes.Box();

    QToolBar* bar = frame.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(quilvane::test::UserClick(bar->widgetForAction(frame.MenuAction(CMainFrame::kAllNewId))));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ResetFactoryState", "Success.Finished"}));

    // Per input and picture mode, in the lists' order: the backlight (the first place) and the
    // Beamtag backlight (the last), each with the model's default for the mode.
    const CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(0);
    const CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    std::vector<int> inputs;
    device->ListInputCodes(inputs);
    std::vector<std::string> backlights;
    std::vector<std::string> beamtag;
    for (int input : inputs) {
        std::vector<int> modes;
        device->ListPictureModes(input, modes);
        for (int mode : modes) {
            if (const std::optional<int> value = manager.GetDefaultPictureValue(mode, 1)) {
                char text[8];
                std::snprintf(text, sizeof text, "%03d", *value);
                backlights.emplace_back(text);
            }
            if (const std::optional<int> value = manager.GetDefaultPictureValue(mode, CDisplayDeviceManager::kDefaultPlaceCount)) {
                beamtag.push_back(std::to_string(*value));
            }
        }
    }
    ASSERT_FALSE(beamtag.empty()) << "the model's table holds no Beamtag backlight";
    const CSimDisplay& display = m_wall->Display(0);
    EXPECT_EQ(DefaultsSent(display, "VPC:BLT"), backlights);
    EXPECT_EQ(DefaultsSent(display, "BTG:BLT"), beamtag);
    frame.close();
}
