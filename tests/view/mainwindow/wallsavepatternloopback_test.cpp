// Save all with a test pattern chosen in the main panel, while a remote at the display switched
// its input, picture mode and colour temperature (and the pattern off) since the program read it
// (at the window's connect, or at a File > Reload): each save leaves the display on the
// input, picture mode and colour temperature it showed, a pattern the read's picture-mode switches
// ended is shown again, and the file loads whole with Load all's own reader (the input the
// pattern's put-back selected gets no entry of a few values, nor a block of its input line alone).
// Simulated displays of types 4, 5, 15, 20, 22 and 24 on loopback, block 127.0.229.x, with the
// program's clock faked.

#include "app/displaycodes.h"
#include "model/displaydevicedeserializerpellar.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <QComboBox>

#include <sstream>
#include <string>
#include <vector>

using quilvane::test::UserChoose;
using quilvane::test::UserClick;

namespace {

// What a remote changed at the display, and whether the display's pattern generator ends its
// pattern when a picture-mode switch reaches it.
struct RemoteChange {
    const char* name;
    int modelType;
    const char* address;
    const char* input;  // the input chosen at the display
    const char* mode;   // the picture mode chosen at the display, on that input
    bool patternOff;    // the remote turned the pattern off too
    bool switchEndsPattern;
    bool reload;  // File > Reload with the pattern showing, before the remote's change
};

// The pattern generator's word: "PTN1" and a colour while it shows one.
std::string PatternShown(CSimDisplay& display)
{
    std::string word;
    display.UpdateState([&](SimDisplayState& s) { word = s.values["$SP"]; });
    return word.rfind("PTN1", 0) == 0 ? word : "off";
}

// What the user looks at on the display, as it answers over its protocol.
std::string Shown(CSimDisplay& display)
{
    std::string text;
    for (const char* query : {"QMI", "QPC:MEN", "QPC:TMP"}) {
        text += std::string(query) + "=" + AskText(display, query) + " ";
    }
    return text + "pattern=" + PatternShown(display);
}

// The display's requests, one a line.
std::string Requests(const CSimDisplay& display)
{
    std::string text;
    for (const std::vector<uint8_t>& frame : display.Received()) {
        text += "  " + std::string(frame.begin(), frame.end()) + "\n";
    }
    return text;
}

void EndPatternOnPictureModeSwitch(CSimDisplay& display)
{
    const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("VPC");
    display.SetTextHandler("VPC", [answer](SimDisplayState& s, const SimTextRequest& r) {
        const SimTextResult result = answer(s, r);
        if (result.error.empty() && r.parameter.rfind("MEN", 0) == 0) {
            s.values["$SP"] = "PTN0";
        }
        return result;
    });
}

// Each input block of the file that holds its VideoInput line and nothing else, one a line. Load
// all's reader takes such a block as nothing to set and does not count it, so a writer that wrote
// one for an input the save merely passed through would still load whole.
std::string InputBlocksOfTheInputAlone(const std::string& file)
{
    const std::string open = "[PictureAdjustment]";
    std::string found;
    for (size_t at = file.find(open); at != std::string::npos; at = file.find(open, at + 1)) {
        const size_t end = file.find("[/PictureAdjustment]", at);
        // A block holding a section of its own sets what that section holds.
        if (end == std::string::npos || file.find('[', at + 1) != end) {
            continue;
        }
        std::istringstream block(file.substr(at + open.size(), end - at - open.size()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(block, line);) {
            const size_t first = line.find_first_not_of(" \t\r");
            if (first != std::string::npos) {
                lines.push_back(line.substr(first, line.find_last_not_of(" \t\r") + 1 - first));
            }
        }
        if (lines.size() == 1 && lines.front().rfind("VideoInput", 0) == 0) {
            found += lines.front() + "\n";
        }
    }
    return found;
}

class WallSavePatternTest : public SimWallFileTest, public ::testing::WithParamInterface<RemoteChange> {
protected:
    // Save all of the checked display, which is saved whole.
    void SaveAll(CMainFrame& frame)
    {
        m_boxes.shown.clear();
        ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
        ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    }

    // Load all's reader takes every entry of the file whole: none lacks what a load needs.
    void ExpectLoadsWhole(int save)
    {
        CDisplayDeviceDeserializerPellar reader;
        ASSERT_GE(reader.Open(m_path, true), 0);
        ASSERT_GE(reader.Read(), 0);
        ASSERT_EQ(reader.GetDeviceCount(), 1);
        EXPECT_FALSE(reader.IsIncomplete(0)) << "save " << save << ":\n" << ReadFile(m_path);
        // Nor does the writer write an input block that sets nothing.
        EXPECT_EQ(InputBlocksOfTheInputAlone(ReadFile(m_path)), "") << "save " << save << ":\n" << ReadFile(m_path);
    }
};

}  // namespace

TEST_P(WallSavePatternTest, EachSaveLeavesTheDisplayOnTheInputModeAndColourTemperatureItShowed)
{
    const RemoteChange& change = GetParam();
    StartWall(change.modelType, 1, change.address);
    CSimDisplay& display = m_wall->Display(0);
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    CMainControlPanel* panel = frame.View()->MainControlPanel();

    // The user shows red on the display from the main panel.
    auto* testMode = panel->GetDlgItemAs<QComboBox>(CMainControlPanel::kTestModeId);
    auto* pattern = panel->GetDlgItemAs<QComboBox>(CMainControlPanel::kTestPatternId);
    ASSERT_TRUE(testMode && pattern);
    ASSERT_TRUE(UserChoose(testMode, testMode->findData(QVariant::fromValue<qint64>(1))));
    SettleEvents();
    ASSERT_TRUE(UserChoose(pattern, pattern->findData(QVariant::fromValue<qint64>(TestPatternRed))));
    ASSERT_TRUE(ProcessEventsUntil([&] { return CountReceived(display, "$SP:PTN1") > 0; }));
    SettleEvents();
    const std::string red = PatternShown(display);
    ASSERT_NE(red, "off");

    if (change.reload) {
        ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
        SettleEvents();
        ASSERT_EQ(PatternShown(display), red);
    }

    // A remote at the display: another input, picture mode and colour temperature.
    AskText(display, std::string("IMS:") + change.input);
    AskText(display, std::string("VPC:MEN") + change.mode);
    AskText(display, "VPC:TMP093");
    if (change.patternOff) {
        AskText(display, "$SP:PTN0");
    }
    if (change.switchEndsPattern) {
        EndPatternOnPictureModeSwitch(display);
    }
    const std::string before = Shown(display);
    const std::string picture =
        "QMI=" + std::string(change.input) + " QPC:MEN=" + std::string(change.mode) + " QPC:TMP=093 ";
    ASSERT_EQ(before.rfind(picture, 0), 0U) << before;

    // The first save reads the display through its picture modes, the later ones find everything
    // held. Each ends with the display on what it showed: the last input it is sent is its own.
    for (int save = 0; save < 3; ++save) {
        display.ClearReceived();
        ASSERT_NO_FATAL_FAILURE(SaveAll(frame));
        const std::string after = Shown(display);
        EXPECT_EQ(after.rfind(picture, 0), 0U) << "save " << save << ": " << after << "\n" << Requests(display);
        const std::vector<std::string> inputs = FramesWith(display, "IMS:");
        if (!inputs.empty()) {
            EXPECT_NE(inputs.back().find(std::string("IMS:") + change.input), std::string::npos) << "save " << save;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectLoadsWhole(save));
        // A pattern a read's picture-mode switch ended is shown again.
        if (change.switchEndsPattern) {
            EXPECT_EQ(PatternShown(display), red) << "save " << save;
        }
        // A later save finds everything held and switches nothing: it sends neither the pattern
        // nor an input (the display cannot be asked for its pattern; one switched off there
        // stays off).
        if (save > 0) {
            EXPECT_EQ(CountReceived(display, "$SP:PTN"), 0) << "save " << save << "\n" << Requests(display);
            EXPECT_EQ(FramesWith(display, "IMS:"), std::vector<std::string>{}) << "save " << save;
        }
    }
    SettleEvents();
    SaveScreenshot(frame, QStringLiteral("wallsavepattern-%1.png").arg(change.name));
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(
    Remote, WallSavePatternTest,
    ::testing::Values(RemoteChange{"Type4PatternOff", 4, "127.0.229.1", "DV1", "CNM", true, false, false},
                      RemoteChange{"Type4PatternEndedBySwitch", 4, "127.0.229.11", "DV1", "CNM", false, true, false},
                      RemoteChange{"Type24PatternOff", 24, "127.0.229.21", "DV1", "VIV", true, false, false},
                      RemoteChange{"Type4PatternShownAfterReload", 4, "127.0.229.31", "DV1", "CNM", false, false, true},
                      RemoteChange{"Type22PatternShown", 22, "127.0.229.41", "DP1", "NAT", false, false, false},
                      RemoteChange{"Type22PatternOffAfterReload", 22, "127.0.229.51", "DP1", "NAT", true, false, true},
                      RemoteChange{"Type5PatternShown", 5, "127.0.229.61", "DV1", "NAT", false, false, false},
                      RemoteChange{"Type15PatternShownAfterReload", 15, "127.0.229.71", "DV1", "CNM", false, false, true},
                      RemoteChange{"Type20PatternShown", 20, "127.0.229.81", "HM2", "NAT", false, false, false}),
    [](const ::testing::TestParamInfo<RemoteChange>& info) { return info.param.name; });
