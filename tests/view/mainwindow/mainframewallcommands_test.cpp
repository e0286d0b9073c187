// The File menu's wall commands on displays that are never opened (offline): the save file's
// proposed name, the composite message of a failed write, the exit save that the user cancels,
// and a file of another model type that is refused before anything is sent.

#include "app/appglobals.h"
#include "model/displaydeviceserializer.h"
#include "platform/clock.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/mainwindow/mainframe.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

class WallCommandsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ConnectionMode.store(kConnectionModeOffline);
        ASSERT_TRUE(m_folder.isValid());
    }

    std::string Folder() const { return m_folder.path().toStdString(); }

    QTemporaryDir m_folder;
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
};

}  // namespace

TEST_F(WallCommandsTest, SaveProposesTheSerialPrefixOnlyForOneSelectedDisplayOutsideTheExit)
{
    CDisplayDevice* first = AddDevice(1, "One");
    first->SetSerialCode("  SN0042 ");
    AddDevice(2, "Two");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainFrameWallCommands* wall = frame.WallCommands();
    std::vector<std::string> proposed;
    wall->chooseFile = [&](bool save, const std::string& path) {
        EXPECT_TRUE(save);
        proposed.push_back(path);
        return std::string();
    };
    ASSERT_TRUE(QCoreApplication::instance());
    frame.show();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }

    EXPECT_TRUE(wall->ChooseSaveFile(false).empty());
    EXPECT_TRUE(wall->ChooseSaveFile(true).empty());
    ASSERT_EQ(proposed.size(), 2U);
    EXPECT_NE(proposed[0].find("/SN0042_"), std::string::npos) << proposed[0];
    EXPECT_EQ(proposed[1].find("SN0042"), std::string::npos) << proposed[1];

    // A second checked display: no prefix.
    GetDisplayDeviceManager().GetDeviceAt(1)->SetSelectionBits(CDisplayDevice::kSelectionChecked, true);
    wall->ChooseSaveFile(false);
    EXPECT_EQ(proposed.back().find("SN0042"), std::string::npos);
    frame.close();
}

TEST_F(WallCommandsTest, AnUnwritableFolderShowsTheFourTextsAndLeavesNoFile)
{
    AddDevice(1, "One");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainFrameWallCommands* wall = frame.WallCommands();
    std::vector<std::string> texts;
    wall->messageBox = [&](QWidget*, std::string_view, std::string_view text, unsigned) {
        texts.emplace_back(text);
        return 6;
    };
    frame.show();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    const std::string path = Folder() + "/missing/wall.dsi";
    wall->chooseFile = [&](bool, const std::string&) { return path; };
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0],
              "The file could not be saved.\nCheck that the disk has enough free space.\nCheck that you may write to "
              "the folder.\nCheck that the file is not write-protected or open in another program.");
    EXPECT_FALSE(std::filesystem::exists(path));
    // A folder where nothing could be written is not offered to the next file dialog.
    EXPECT_EQ(wall->LastFolder(), "");

    // The same into a folder that exists writes the file and says so.
    texts.clear();
    const std::string good = Folder() + "/wall.dsi";
    wall->chooseFile = [&](bool, const std::string&) { return good; };
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    EXPECT_EQ(texts, std::vector<std::string>{"Success.SavedEditFile"});
    EXPECT_TRUE(std::filesystem::exists(good));
    EXPECT_EQ(wall->LastFolder(), Folder());
    frame.close();
}

TEST_F(WallCommandsTest, CancellingTheExitSaveKeepsTheProgramRunning)
{
    AddDevice(1, "One");
    RecordingCommands commands;
    CMainFrame frame(commands);
    frame.EnableExitConfirmation();
    CMainFrameWallCommands* wall = frame.WallCommands();
    ScriptedBoxes boxes;
    wall->messageBox = boxes.Box();
    wall->askSaveAtExit = [](int&) { return true; };
    wall->chooseFile = [](bool, const std::string&) { return std::string(); };
    frame.show();
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Question.ExitApp"});

    // No to the question keeps it open too; Yes without saving closes it.
    boxes.answers = {7};
    EXPECT_FALSE(frame.close());
    wall->askSaveAtExit = [](int&) { return false; };
    EXPECT_TRUE(frame.close());
}

TEST_F(WallCommandsTest, AFileOfAnotherModelTypeIsRefused)
{
    // A file written by a wall of model type 6.
    ModelType.store(6);
    const std::string path = Folder() + "/other.dsi";
    {
        CDisplayDevice* device = AddDevice(1, "Other");
        ASSERT_GE(SaveDisplayInformationFile(path, {device}), 0);
        GetDisplayDeviceManager().DeleteAllDevices();
    }
    ModelType.store(5);
    AddDevice(1, "One");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainFrameWallCommands* wall = frame.WallCommands();
    ScriptedBoxes boxes;
    wall->messageBox = boxes.Box();
    wall->chooseFile = [&](bool save, const std::string&) {
        EXPECT_FALSE(save);
        return path;
    };
    frame.show();
    ASSERT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Error.FailInCompatibleEditFile"});
    frame.close();
}

// The save and open dialogs start where the user last saved or loaded, else in the documents
// folder, else in the home folder: never in a folder that does not exist (the dialog would fall
// back to the program's working folder).
TEST_F(WallCommandsTest, FileDialogsStartInTheLastFolderOrTheDocumentsFolder)
{
    const std::string home = Folder() + "/home";
    std::filesystem::create_directories(home);
    const char* oldHome = std::getenv("HOME");
    const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
    setenv("HOME", home.c_str(), 1);
    AddDevice(1, "One");
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainFrameWallCommands* wall = frame.WallCommands();
    wall->messageBox = [](QWidget*, std::string_view, std::string_view, unsigned) { return 6; };
    std::vector<std::string> proposed;
    std::string answer;
    wall->chooseFile = [&](bool, const std::string& path) {
        proposed.push_back(path);
        return answer;
    };
    frame.show();
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    const auto folderOf = [](const std::string& path) { return std::filesystem::path(path).parent_path().string(); };
    QWidget* save = frame.ToolBarButton(CMainFrame::kSaveAllId);
    QWidget* load = frame.ToolBarButton(CMainFrame::kLoadAllId);

    // No documents folder yet: the home folder.
    ASSERT_TRUE(quilvane::test::UserClick(save));
    ASSERT_EQ(proposed.size(), 1U);
    EXPECT_EQ(folderOf(proposed.back()), home);
    // With one: there.
    std::filesystem::create_directories(home + "/Documents");
    ASSERT_TRUE(quilvane::test::UserClick(save));
    EXPECT_EQ(folderOf(proposed.back()), home + "/Documents");
    // Where the user saved last.
    const std::string saved = Folder() + "/walls";
    std::filesystem::create_directories(saved);
    answer = saved + "/wall.dsi";
    ASSERT_TRUE(quilvane::test::UserClick(save));
    answer.clear();
    ASSERT_TRUE(quilvane::test::UserClick(save));
    EXPECT_EQ(folderOf(proposed.back()), saved);
    // Where the user loaded last, for the next load and the next save; a file that could not be
    // read leaves the folder as it was.
    const std::string loaded = Folder() + "/loaded";
    std::filesystem::create_directories(loaded);
    answer = loaded + "/missing.dsi";
    ASSERT_TRUE(quilvane::test::UserClick(load));
    answer.clear();
    ASSERT_TRUE(quilvane::test::UserClick(load));
    EXPECT_EQ(proposed.back(), saved);
    ASSERT_TRUE(std::filesystem::copy_file(saved + "/wall.dsi", loaded + "/other.dsi"));
    answer = loaded + "/other.dsi";
    ASSERT_TRUE(quilvane::test::UserClick(load));
    answer.clear();
    ASSERT_TRUE(quilvane::test::UserClick(load));
    EXPECT_EQ(proposed.back(), loaded);
    ASSERT_TRUE(quilvane::test::UserClick(save));
    EXPECT_EQ(folderOf(proposed.back()), loaded);
    frame.close();
    if (savedHome) {
        setenv("HOME", savedHome->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}
