// Load all of a file that gives the display nothing (its entries are of another wall's displays),
// with the display's input switched at the display since the program read it, or not: once the
// message is closed, the window selects the display again on the input the display shows, asked,
// and shows that input. Simulated type-4 displays on loopback, block 127.0.230.x, with the
// program's clock faked.

#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <QComboBox>

#include <fstream>
#include <string>
#include <vector>

using quilvane::test::UserClick;

namespace {

struct ShownInput {
    const char* name;
    const char* address;
    const char* input;  // the input the display shows when the load starts
    const char* label;  // as the main panel lists it
};

class WallLoadInputTest : public SimWallFileTest, public ::testing::WithParamInterface<ShownInput> {};

}  // namespace

TEST_P(WallLoadInputTest, ClosingTheMessageOfALoadThatGaveTheDisplayNothingLeavesItOnTheInputItShows)
{
    const ShownInput& c = GetParam();
    StartWall(4, 2, c.address);
    CSimDisplay& display = m_wall->Display(0);
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    // The file of another wall: its displays are at other addresses.
    std::string text = ReadFile(m_path);
    for (size_t i = 0; i < 2; ++i) {
        const std::string address = "IPAddress=\"" + m_wall->Endpoint(i).Address() + "\"";
        const size_t at = text.find(address);
        ASSERT_NE(at, std::string::npos) << address;
        text.replace(at, address.size(), "IPAddress=\"127.0.230.25" + std::to_string(i) + "\"");
    }
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text;

    AskText(display, std::string("IMS:") + c.input);
    display.ClearReceived();
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Error.FailInCompatibleEditFile"});
    // The window selects the display again once the message is closed.
    ASSERT_TRUE(ProcessEventsUntil([&] { return CountReceived(display, "IMS:") > 0; }));
    SettleEvents();

    EXPECT_EQ(AskText(display, "QMI"), c.input);
    EXPECT_EQ(CountReceived(display, "IMS:"), 1);
    EXPECT_EQ(CountReceived(display, std::string("IMS:") + c.input), 1);
    auto* input = frame.View()->MainControlPanel()->GetDlgItemAs<QComboBox>(CMainControlPanel::kInputId);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->currentText().toStdString(), c.label);
    SaveScreenshot(frame, QStringLiteral("wallloadinput-%1.png").arg(c.name));
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Inputs, WallLoadInputTest,
                         ::testing::Values(ShownInput{"SwitchedAtTheDisplay", "127.0.230.1", "DV1", "DVI-D1"},
                                           ShownInput{"AsHeld", "127.0.230.11", "HM1", "HDMI"}),
                         [](const ::testing::TestParamInfo<ShownInput>& info) { return info.param.name; });
