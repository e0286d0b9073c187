// Save all writes the displays the user ticked, and its message names the displays of the wall it
// left out because they were not ticked, after whatever else it tells. The user unticks the boxes
// in the main panel's list; the file is read back by Load all's own reader. Simulated displays on
// loopback, block 127.0.234.x.

#include "model/wallfilesave.h"
#include "tests/view/mainwindow/wallfiletestsupport.h"
#include "view/mainwindow/maincontrolpanel.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct SaveTickRow {
    const char* name;
    std::string firstAddress;
    // The list's rows the user unticks (the first, the display shown, cannot be unticked).
    std::vector<int> unticked;
    // The message of the save of the ticked displays.
    std::string shown;
    // The displays (by their index in the wall) the file holds afterwards.
    std::set<size_t> inFile;
    // The file already holds every display: a save of the whole wall comes first.
    bool overAFileOfAll = false;
    // The save is given a folder where the file cannot be written.
    bool writeFails = false;
};

void PrintTo(const SaveTickRow& row, std::ostream* out)
{
    *out << row.name;
}

class WallSaveTickedTest : public SimWallFileTest, public ::testing::WithParamInterface<SaveTickRow> {
protected:
    // The addresses of the displays Load all's reader finds in the file.
    std::set<std::string> AddressesInFile() const
    {
        std::set<std::string> addresses;
        const std::unique_ptr<CDisplayDeviceDeserializer> reader = MakeWallFileReader();
        EXPECT_GE(reader->Open(m_path, true), 0);
        EXPECT_GE(reader->Read(), 0);
        for (int i = 0; i < reader->GetDeviceCount(); ++i) {
            EXPECT_FALSE(reader->IsIncomplete(i)) << i;
            addresses.insert(reader->GetDevice(i)->GetIpAddressText());
        }
        return addresses;
    }
};

}  // namespace

TEST_P(WallSaveTickedTest, SaveAllWritesTheTickedDisplaysAndNamesTheOthersOfTheWall)
{
    const SaveTickRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWall(4, 4, row.firstAddress));
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenFileWindow(frame);
    if (row.overAFileOfAll) {
        ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
        ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
        ASSERT_EQ(AddressesInFile().size(), 4U);
        m_boxes.shown.clear();
    }
    if (row.writeFails) {
        // A folder in the file's place: nothing can be written there.
        wall->chooseFile = [this](bool, const std::string&) { return m_folder.path().toStdString(); };
    }
    CMainControlPanel* panel = frame.View()->MainControlPanel();
    for (const int unticked : row.unticked) {
        ASSERT_TRUE(Untick(panel, unticked));
    }
    SettleEvents();

    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{row.shown});
    if (!row.writeFails) {
        std::set<std::string> expected;
        for (const size_t i : row.inFile) {
            expected.insert(m_wall->Endpoint(i).Address());
        }
        EXPECT_EQ(AddressesInFile(), expected) << ReadFile(m_path);
    }
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, WallSaveTickedTest,
    ::testing::Values(
        SaveTickRow{"TwoOfFour", "127.0.234.11", {1, 3},
                    "The file was saved.\n\nThese displays were not ticked, so they are not in the file:\n"
                    "127.0.234.12\n127.0.234.14",
                    {0, 2}},
        // The file held all four: the two unticked ones are not in it any more, and the message says so.
        SaveTickRow{"TwoOfFourOverAFileOfAllFour", "127.0.234.21", {1, 2},
                    "The file was saved.\n\nThese displays were not ticked, so they are not in the file:\n"
                    "127.0.234.22\n127.0.234.23",
                    {0, 3}, true},
        SaveTickRow{"AllTicked", "127.0.234.31", {}, "Success.SavedEditFile", {0, 1, 2, 3}},
        // Nothing was written: no display is in the file, and the unticked ones are not singled out.
        SaveTickRow{"TwoOfFourWriteFails", "127.0.234.41", {1, 3}, kCouldNotBeSaved, {}, false, true}),
    [](const ::testing::TestParamInfo<SaveTickRow>& info) { return info.param.name; });
