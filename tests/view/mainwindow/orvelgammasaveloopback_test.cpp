// Save all from the main window on a model-type 1 display on a pseudo-terminal (RS-232C) whose
// picture mode shows a gamma the program does not list (the display's byte 03, set as its remote
// sets it): the message says that the display holds a gamma the program does not list, not that
// the gamma could not be read, and the file read back lacks that picture mode's gamma alone.

#include "control/binaryframe.h"
#include "model/orveldisplaydevice.h"
#include "sim/simdisplaywall.h"
#include "sim/simframes.h"
#include "tests/view/common/userinput.h"
#include "tests/view/pollingclock.h"
#include "tests/view/simwallwindowtest.h"
#include "view/mainwindow/mainframe.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class OrvelGammaSaveTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_NO_FATAL_FAILURE(StartSerialSimDisplay(m_wall, 1, 62));
    }
    void TearDown() override
    {
        ClearDevices();
        m_wall->Stop();
        unsetenv("QUILVANE_COM62");
        MainWindowTest::TearDown();
    }

    // A binary request handled by the display as its remote handles it: nothing on the wire. The
    // data bytes of its answer.
    std::vector<uint8_t> AtTheDisplay(uint8_t code, const std::vector<uint8_t>& data)
    {
        CSimDisplay& display = m_wall->Display(0);
        SimBinaryRequest request;
        request.code = code;
        request.data = data;
        const SimBinaryHandler handler = display.BinaryHandler(code);
        EXPECT_TRUE(handler);
        SimBinaryResult result;
        display.UpdateState([&](SimDisplayState& s) { result = handler(s, request); });
        EXPECT_EQ(result.status, 0);
        return result.bytes;
    }

    ScopedAppValue m_orvelModel{ModelType, 1};
    PollingClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    ScriptedBoxes m_boxes;
    QTemporaryDir m_folder;
};

// The section of the file that opens with open and holds marker, up to its closing line.
std::string SectionWith(const std::string& file, const std::string& open, const std::string& marker)
{
    const size_t at = file.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const size_t begin = file.rfind(open, at);
    const std::string close = "[/" + open.substr(1);
    const size_t end = file.find(close, at);
    return begin == std::string::npos || end == std::string::npos ? std::string() : file.substr(begin, end - begin);
}

}  // namespace

TEST_F(OrvelGammaSaveTest, SaveAllSaysTheDisplayHoldsAGammaTheProgramDoesNotList)
{
    // The picture mode shown gets gamma byte 03, its colour temperature and black level kept.
    const std::vector<uint8_t> shown = AtTheDisplay(kBinaryGetVideoParameters2, {});
    ASSERT_EQ(shown.size(), 3U);
    AtTheDisplay(kBinarySetVideoParameters2, {shown[0], 3, shown[2]});
    ASSERT_EQ(AtTheDisplay(kBinaryGetVideoParameters2, {}), (std::vector<uint8_t>{shown[0], 3, shown[2]}));

    RecordingCommands commands;
    CMainFrame frame(commands);
    ASSERT_NO_FATAL_FAILURE(OpenFirstGenerationWindow(frame));
    CMainFrameWallCommands* wall = frame.WallCommands();
    wall->messageBox = m_boxes.Box();
    const std::string file = m_folder.path().toStdString() + "/wall.dsi";
    wall->chooseFile = [file](bool, const std::string&) { return file; };

    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !m_boxes.shown.empty(); }));

    // A display on RS-232C that nobody named is shown by its display ID. Load all of the file would
    // not set that gamma either, and the message says so too.
    EXPECT_EQ(m_boxes.shown,
              std::vector<std::string>{"These displays did not give every value, so their settings were not saved "
                                       "whole:\nID 1:\nHolds a gamma the program does not list, so it is not in the "
                                       "file: GammaSelection (HDMI: STANDARD)\n\nThe file was written, but Load all "
                                       "would not load the entries of these displays whole, so their settings were not "
                                       "saved whole:\nID 1 (its entry in the file is incomplete: GammaSelection (HDMI: "
                                       "STANDARD))"});
    // The file read back: the picture mode shown holds all but its gamma, the other picture modes
    // of the input hold theirs.
    const std::string text = ReadFile(file);
    const std::string input = SectionWith(text, "[PictureAdjustment]", "VideoInput=\"HDMI\"");
    ASSERT_NE(input, "") << text;
    // The file's own name of the picture mode.
    const std::string standard = SectionWith(input, "[PictureSetting]", "PictureMode=\"STANDERD\"");
    ASSERT_NE(standard, "") << input;
    EXPECT_EQ(standard.find("GammaSelection="), std::string::npos) << standard;
    for (const char* key : {"Brightness=", "Contrast=", "Sharpness=", "BlackLevel=", "Tint=", "Color=", "ColorTemperature="}) {
        EXPECT_NE(standard.find(key), std::string::npos) << key << "\n" << standard;
    }
    size_t modes = 0;
    size_t gammas = 0;
    for (size_t at = input.find("[PictureSetting]"); at != std::string::npos; at = input.find("[PictureSetting]", at + 1)) {
        ++modes;
    }
    for (size_t at = input.find("GammaSelection="); at != std::string::npos; at = input.find("GammaSelection=", at + 1)) {
        ++gammas;
    }
    EXPECT_GT(modes, 1U) << input;
    EXPECT_EQ(gammas, modes - 1) << input;
    frame.close();
}
