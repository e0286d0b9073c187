// Load all of a file of four displays goes to the displays the user ticked, and its message names
// the displays of the file it left out because they were not ticked. The user ticks the boxes in
// the main panel's list; every display is then changed at the display after the save, so that the
// backlight each one ends with, asked over its own protocol, tells whether it got the file. Also a
// display that refuses its first end of calibration mode and takes a later one: it lacks nothing
// and the message names nobody. Simulated displays on loopback, block 127.0.219.x.

#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TickedRow {
    const char* name;
    int modelType;
    std::string firstAddress;
    // The list's rows the user unticks (the first, the display shown, cannot be unticked).
    std::vector<int> unticked;
    // The messages Load all shows, in order.
    std::vector<std::string> shown;
    // The file's entry of the first display is of an address no display of the wall has.
    bool firstNotInFile = false;
    // The display that refuses its first end of calibration mode and takes the later ones (-1: none).
    int refusesEndOnce = -1;
};

void PrintTo(const TickedRow& row, std::ostream* out)
{
    *out << row.name;
}

class WallLoadTickedTest : public SimWallFileTest, public ::testing::WithParamInterface<TickedRow> {};

}  // namespace

TEST_P(WallLoadTickedTest, LoadAllSendsOnlyToTheTickedDisplaysAndNamesTheOthersOfTheFile)
{
    const TickedRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWall(row.modelType, 4, row.firstAddress));
    CMainFrame frame(m_commands);
    OpenFileWindow(frame);
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    if (row.firstNotInFile) {
        std::string text = ReadFile(m_path);
        const std::string address = "IPAddress=\"" + m_wall->Endpoint(0).Address() + "\"";
        const size_t at = text.find(address);
        ASSERT_NE(at, std::string::npos) << address;
        text.replace(at, address.size(), "IPAddress=\"127.0.219.250\"");
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text;
    }
    // Each display is changed at the display after the save: the file's value is its saved one.
    std::vector<std::string> saved;
    std::vector<std::string> changed;
    for (size_t i = 0; i < 4; ++i) {
        CSimDisplay& display = m_wall->Display(i);
        saved.push_back(AskText(display, "QPC:BLT"));
        changed.push_back(saved.back() == "070" ? "030" : "070");
        AskText(display, "VPC:BLT" + changed.back());
        ASSERT_EQ(AskText(display, "QPC:BLT"), changed.back()) << "display " << i;
    }
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    for (const int unticked : row.unticked) {
        ASSERT_TRUE(Untick(panel, unticked));
    }
    const auto refused = std::make_shared<std::atomic<int>>(0);
    if (row.refusesEndOnce >= 0) {
        CSimDisplay& display = m_wall->Display(static_cast<size_t>(row.refusesEndOnce));
        const SimTextHandler own = display.TextHandler("VWB");
        display.SetTextHandler("VWB", [own, refused](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter != "CAL0" || *refused > 0) {
                return own(s, r);
            }
            ++*refused;
            SimTextResult result;
            result.error = "ERR2";
            return result;
        });
    }
    SettleEvents();
    for (size_t i = 0; i < 4; ++i) {
        m_wall->Display(i).ClearReceived();
    }
    m_boxes.shown.clear();

    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kLoadAllId));
    EXPECT_EQ(m_boxes.shown, row.shown);
    // The window selects the shown display again once the message is closed.
    SettleEvents();
    if (row.refusesEndOnce >= 0) {
        EXPECT_EQ(*refused, 1);
        EXPECT_EQ(AskText(m_wall->Display(static_cast<size_t>(row.refusesEndOnce)), "QWB:CAL"), "0");
    }
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("display " + std::to_string(i));
        const bool ticked = std::find(row.unticked.begin(), row.unticked.end(), static_cast<int>(i)) == row.unticked.end();
        const bool inFile = i != 0 || !row.firstNotInFile;
        EXPECT_EQ(AskText(m_wall->Display(i), "QPC:BLT"), ticked && inFile ? saved[i] : changed[i]);
        if (!ticked) {
            EXPECT_EQ(m_wall->Display(i).Received().size(), 0U);
        }
    }
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, WallLoadTickedTest,
    ::testing::Values(
        TickedRow{"Type4TwoOfFour", 4, "127.0.219.11", {1, 3},
                  {"Question.SetBulkDisplaySetting",
                   "The settings were sent to the displays.\n\nThese displays of the file were not ticked, so nothing "
                   "was sent to them:\n127.0.219.12\n127.0.219.14"}},
        TickedRow{"Type22TwoOfFour", 22, "127.0.219.21", {1, 2},
                  {"Question.SetBulkDisplaySetting",
                   "The settings were sent to the displays.\n\nThese displays of the file were not ticked, so nothing "
                   "was sent to them:\n127.0.219.22\n127.0.219.23"}},
        TickedRow{"Type4AllTicked", 4, "127.0.219.31", {},
                  {"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}},
        // The ticked display is none of the file's: nothing is sent, no question asked.
        TickedRow{"Type4NoneOfTheFileTicked", 4, "127.0.219.41", {1, 2, 3},
                  {"These displays of the file were not ticked, so nothing was sent to them:\n127.0.219.42\n"
                   "127.0.219.43\n127.0.219.44"},
                  true},
        TickedRow{"Type22AllTickedOneRefusesItsFirstCalibrationEnd", 22, "127.0.219.51", {},
                  {"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}, false, 1},
        TickedRow{"Type4AllTickedOneRefusesItsFirstCalibrationEnd", 4, "127.0.219.61", {},
                  {"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}, false, 2}),
    [](const ::testing::TestParamInfo<TickedRow>& info) { return info.param.name; });
