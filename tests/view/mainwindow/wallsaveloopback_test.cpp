// Save all from the main window's toolbar, and the exit save from its File menu, against simulated
// displays on loopback (block 127.0.96.x; the walls of many displays 127.0.206.x and 127.0.207.x)
// with the program's clock faked: a display whose link fails part-way through its read (it goes
// silent, closes, or stops greeting) is given up at that first failure, the others are saved,
// the user is told which display was not, and the file keeps that display's earlier entry; a save
// the user cancels leaves the file as it was. A healthy wall of either generation saved by Save all
// and then by the exit save of every input names no display (127.0.208-209.x). A display in picture
// in picture keeps it through each save and Load all (127.0.242.x). The exit save's Cancel is
// greyed once its file is written.

#include "control/commandsendmgr.h"
#include "control/inputcodetable.h"
#include "model/displaydevicemanager.h"
#include "model/displayinfovalues.h"
#include "model/modelcodetable.h"
#include "platform/clock.h"
#include "tests/programtimeclock.h"
#include "tests/threadtimeclock.h"
#include "tests/view/gatedclock.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/progressdialog.h"
#include "view/connection/lanconnectjob.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>

using quilvane::test::UserClick;

namespace {

// The [DisplayInfo] block of the file whose address is the given one; empty when none is.
std::string EntryOf(const std::string& file, const std::string& address)
{
    size_t at = 0;
    while ((at = file.find("[DisplayInfo]", at)) != std::string::npos) {
        const size_t end = file.find("[/DisplayInfo]", at);
        const std::string block = file.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (block.find("IPAddress=\"" + address + "\"") != std::string::npos) {
            return block;
        }
        at += 1;
    }
    return {};
}

// What tells one read of a display from another in the file: its firmware version. (A serial code
// that changes is another unit at the display's place, which a save names as replaced.)
void SetVersionMark(CSimDisplay& display, const std::string& mark)
{
    display.UpdateState([mark](SimDisplayState& s) { s.version = mark; });
}

class WallSaveTest : public SimWallWindowTest {
protected:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
    }

    // Three displays; the window open with all of them checked; Save all writes m_path.
    CMainFrameWallCommands* OpenWall(CMainFrame& frame)
    {
        OpenWindow(frame);
        CMainFrameWallCommands* wall = frame.WallCommands();
        wall->messageBox = m_boxes.Box();
        wall->chooseFile = [this](bool, const std::string&) { return m_path; };
        return wall;
    }

    std::string Address(size_t index) const { return m_block + std::to_string(m_first + index); }

    // Save all of the whole wall, which is saved whole; the entry the file then holds for the
    // display of that index.
    std::string SaveWhole(CMainFrame& frame, size_t index)
    {
        m_boxes.shown.clear();
        EXPECT_TRUE(quilvane::test::UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
        EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
        return EntryOf(ReadFile(m_path), Address(index));
    }

    void StartThree(int first)
    {
        m_first = first;
        StartWall(5, 3, Address(0));
        for (size_t i = 0; i < 3; ++i) {
            SetVersionMark(m_wall->Display(i), "OLD00" + std::to_string(i + 1));
        }
    }

    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
    QTemporaryDir m_folder;
    std::string m_path = m_folder.path().toStdString() + "/wall.dsi";
    std::string m_block = "127.0.96.";
    int m_first = 1;
    FakeClock m_clock;
    ScopedClock m_useClock{m_clock};
};

}  // namespace

// Each row: how the second display's link fails after it answered 60 requests of its read.
struct LinkFailure {
    const char* name;
    SimFaultKind kind;
    int first;  // the test's own addresses
};

class WallSaveFailureTest : public WallSaveTest, public ::testing::WithParamInterface<LinkFailure> {};

TEST_P(WallSaveFailureTest, ADisplayWhoseLinkFailsIsGivenUpNamedAndKeepsItsEarlierEntry)
{
    constexpr int kAnswered = 60;
    StartThree(GetParam().first);
    CMainFrame frame(m_commands);
    OpenWall(frame);
    QWidget* saveAll = frame.ToolBarButton(CMainFrame::kSaveAllId);
    QWidget* reload = frame.ToolBarButton(CMainFrame::kReloadId);

    // A first save of the whole wall.
    ASSERT_TRUE(UserClick(saveAll));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    ASSERT_NE(EntryOf(ReadFile(m_path), Address(1)).find("OLD002"), std::string::npos);

    // The displays change; the window forgets what it read; the second display's link fails
    // part-way through the next read.
    for (size_t i = 0; i < 3; ++i) {
        SetVersionMark(m_wall->Display(i), "NEW00" + std::to_string(i + 1));
    }
    ASSERT_TRUE(UserClick(reload));
    SimFault fault;
    fault.kind = GetParam().kind;
    fault.afterRequests = kAnswered;
    m_wall->Display(1).ClearReceived();
    m_wall->Display(1).SetFault(fault);
    m_boxes.shown.clear();

    ASSERT_TRUE(UserClick(saveAll));

    // No request after the one that failed: the save spent at most that one transaction on the
    // display (a connection the display never greets on is not even a request).
    const size_t failedAt = GetParam().kind == SimFaultKind::SilentAtConnect ? kAnswered : kAnswered + 1;
    EXPECT_EQ(m_wall->Display(1).Received().size(), failedAt);
    // One message, naming the display; no word of success for the whole file.
    ASSERT_EQ(m_boxes.shown.size(), 1U);
    // The displays have no names (the simulator gives them none): a display is named by its address.
    EXPECT_NE(m_boxes.shown[0].find(Address(1)), std::string::npos) << m_boxes.shown[0];
    EXPECT_EQ(m_boxes.shown[0].find(Address(0)), std::string::npos) << m_boxes.shown[0];
    EXPECT_NE(m_boxes.shown[0], "Success.SavedEditFile");
    ASSERT_EQ(frame.WallCommands()->UnreadDisplays(), std::vector<std::string>{Address(1)});
    // The others are saved afresh; the failed display keeps its earlier entry.
    const std::string file = ReadFile(m_path);
    EXPECT_NE(EntryOf(file, Address(0)).find("NEW001"), std::string::npos);
    EXPECT_NE(EntryOf(file, Address(2)).find("NEW003"), std::string::npos);
    EXPECT_NE(EntryOf(file, Address(1)).find("OLD002"), std::string::npos);
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Links, WallSaveFailureTest,
                         ::testing::Values(LinkFailure{"Silent", SimFaultKind::Silent, 1},
                                           LinkFailure{"Closes", SimFaultKind::Close, 11},
                                           LinkFailure{"NeverGreets", SimFaultKind::SilentAtConnect, 21}),
                         [](const ::testing::TestParamInfo<LinkFailure>& info) { return info.param.name; });

// Another unit of the same model takes a display's place (another serial code at its address):
// Save all after Reload writes the new unit's own entry, nothing of the earlier unit's, and says
// that the earlier unit's entry was replaced.
TEST_F(WallSaveTest, AUnitReplacedAtADisplaysPlaceIsSavedAsItselfAndNamed)
{
    StartThree(201);
    CMainFrame frame(m_commands);
    OpenWall(frame);
    const std::string earlier = SaveWhole(frame, 1);
    ASSERT_NE(earlier.find("SerialCode=\"12345678\""), std::string::npos) << earlier;
    m_wall->Display(1).UpdateState([](SimDisplayState& s) {
        s.values["QSN"] = "REPLACED";
        s.values["QPC:PIC"] = "037";
    });
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    EXPECT_EQ(m_boxes.shown,
              std::vector<std::string>{"The file was saved.\n\n" + Address(1) +
                                       ": the file held another display of this model here (serial code 12345678); its "
                                       "entry was replaced by this display's."});
    const std::string entry = EntryOf(ReadFile(m_path), Address(1));
    EXPECT_NE(entry.find("SerialCode=\"REPLACED\""), std::string::npos) << entry;
    EXPECT_EQ(entry.find("12345678"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Contrast=\"37\""), std::string::npos) << entry;
    frame.close();
}

// A save reads back the file it wrote with Load all's own reader. Display 2's device holds a
// picture mode of an input it does not show that holds nothing, as a selection filed under an
// input the display does not show leaves it: Save all names display 2 with what its entry lacks
// (not "The file was saved."), and a Load all of that file names it with the same words.
TEST_F(WallSaveTest, AnEntryLoadAllWouldRefuseIsNamedWithWhatItLacksBySaveAndByLoadAll)
{
    StartThree(240);
    CMainFrame frame(m_commands);
    OpenWall(frame);
    SaveWhole(frame, 1);
    CDisplayDevice* device = GetDisplayDeviceManager().FindDeviceByIpAddress(Address(1));
    ASSERT_NE(device, nullptr);
    std::string where;
    {
        std::vector<int> inputs;
        device->ListInputCodes(inputs);
        const auto lock = device->Lock();
        const int shown = device->GetCurrentInput()->code;
        const int other = inputs.front() == shown ? inputs.back() : inputs.front();
        std::vector<int> modes;
        device->ListPictureModes(other, modes);
        device->SelectInput(other);
        device->SelectPictureMode(modes.front());
        device->SelectInput(shown);
        where = std::string("(") + GetInputText(other) + ": ";
    }
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown.size(), 1U);
    const std::string& saved = m_boxes.shown.front();
    const std::string named = "\n" + Address(1) + " (its entry in the file is incomplete: ";
    EXPECT_EQ(saved.rfind("The file was written, but Load all would not load the entries of these displays whole, "
                          "so their settings were not saved whole:" + named, 0), 0U) << saved;
    EXPECT_NE(saved.find(where), std::string::npos) << saved;
    EXPECT_EQ(saved.find(Address(0)), std::string::npos) << saved;
    EXPECT_EQ(saved.find(Address(2)), std::string::npos) << saved;
    const size_t at = saved.find(named);
    const size_t end = saved.find(")\n", at);
    ASSERT_NE(end, std::string::npos) << saved;
    const std::string reason = saved.substr(at + 1, end + 1 - (at + 1));
    EXPECT_EQ(saved.substr(end + 1), "\n\nThe settings of the other displays were saved.");

    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting",
                                                       "Some settings could not be set on these displays:\n" + reason}));
    frame.close();
}

TEST_F(WallSaveTest, ACancelledSaveLeavesTheFileAsItWasAndSaysNothing)
{
    StartThree(31);
    CMainFrame frame(m_commands);
    OpenWall(frame);
    QWidget* saveAll = frame.ToolBarButton(CMainFrame::kSaveAllId);
    ASSERT_TRUE(UserClick(saveAll));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    const std::string before = ReadFile(m_path);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
    SetVersionMark(m_wall->Display(0), "NEW001");

    // The second display holds its answer to its third picture query until the user has pressed
    // Cancel: the save is surely still reading when the user cancels.
    HeldReply hold(m_wall->Display(1), "QPC", 3);

    bool cancelClicked = false;
    QString progressText;
    int ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !hold.IsHeld()) {
            return;
        }
        // The dialog shows the display at work with its own progress (given a few seconds to
        // come up; after that the test fails below rather than hangs).
        progressText = dialog->findChild<QLabel*>(QStringLiteral("ctl1058"))->text();
        if (!progressText.contains(QString::fromStdString(Address(1))) && ++ticks < 500) {
            return;
        }
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("ctl2"));
        if (!cancelClicked && cancel && cancel->isEnabled()) {
            EXPECT_TRUE(dialog->grab().save(ScreenshotPath(QStringLiteral("wallsave-progress.png"))));
            cancelClicked = true;
            // The click waits for the job to end, serving events meanwhile; the display answers
            // once the click has reached the dialog.
            QTimer::singleShot(0, [&hold] { hold.Release(); });
            EXPECT_TRUE(UserClick(cancel));
        }
    });
    watch.start(10);
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(saveAll));
    watch.stop();

    EXPECT_TRUE(cancelClicked);
    EXPECT_TRUE(progressText.startsWith(QStringLiteral("Displays done: "))) << progressText.toStdString();
    EXPECT_TRUE(progressText.contains("\n" + QString::fromStdString(Address(1)) + ": "))
        << progressText.toStdString();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(ReadFile(m_path), before);
    frame.close();
}

TEST_F(WallSaveTest, TheExitSaveGivesUpADisplayThatGoesSilentAndKeepsItsEarlierEntry)
{
    m_first = 41;
    StartWall(5, 2, Address(0));
    for (size_t i = 0; i < 2; ++i) {
        SetVersionMark(m_wall->Display(i), "OLD00" + std::to_string(i + 1));
    }
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});

    for (size_t i = 0; i < 2; ++i) {
        SetVersionMark(m_wall->Display(i), "NEW00" + std::to_string(i + 1));
    }
    // The second display goes silent well inside the read of every input and picture mode.
    SimFault fault;
    fault.kind = SimFaultKind::Silent;
    fault.afterRequests = 100;
    m_wall->Display(1).ClearReceived();
    m_wall->Display(1).SetFault(fault);
    m_boxes.shown.clear();
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 1));

    EXPECT_EQ(m_wall->Display(1).Received().size(), 101U);
    ASSERT_EQ(m_boxes.shown.size(), 2U);
    EXPECT_EQ(m_boxes.shown[0], "Question.ExitApp");
    EXPECT_NE(m_boxes.shown[1].find(Address(1)), std::string::npos) << m_boxes.shown[1];
    const std::string file = ReadFile(m_path);
    EXPECT_NE(EntryOf(file, Address(0)).find("NEW001"), std::string::npos);
    EXPECT_NE(EntryOf(file, Address(1)).find("OLD002"), std::string::npos);
    // The save told the user what it could not do; the program ends as asked.
    EXPECT_FALSE(frame.isVisible());
}

namespace {

// The entries of a file, each "[DisplayInfo]" to "[/DisplayInfo]".
std::vector<std::string> Entries(const std::string& file)
{
    std::vector<std::string> entries;
    size_t at = 0;
    while ((at = file.find("[DisplayInfo]", at)) != std::string::npos) {
        const size_t end = file.find("[/DisplayInfo]", at);
        entries.push_back(file.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return entries;
}


}  // namespace

// Save all right after connecting, and again after Reload, writes for every display what the exit
// save writes after reading everything afresh: every category the file holds, with the values the
// displays hold, the tiling included.
TEST_F(WallSaveTest, SaveAfterConnectingAndAfterReloadWritesWhatTheExitSaveWrites)
{
    m_first = 51;
    StartWall(4, 4, Address(0));
    // Values no default would give.
    for (size_t i = 0; i < 4; ++i) {
        m_wall->Display(i).UpdateState([i](SimDisplayState& s) {
            s.values["QGE:HPO"] = "001" + std::to_string(i + 1);
            s.values["QSP:POD"] = "0" + std::to_string(i + 1);
        });
    }
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    const std::vector<std::string> afterConnecting = Entries(ReadFile(m_path));
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
    SettleEvents();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    const std::vector<std::string> afterReload = Entries(ReadFile(m_path));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>(2, "Success.SavedEditFile"));

    m_path = m_folder.path().toStdString() + "/exit.dsi";
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 0));
    const std::vector<std::string> atExit = Entries(ReadFile(m_path));
    ASSERT_EQ(atExit.size(), 4U);
    for (size_t i = 0; i < atExit.size(); ++i) {
        SCOPED_TRACE(i);
        for (const char* category :
             {"[Tiling]", "[PictureSetting]", "[WhiteBalanceSetting]", "[BackupInputSettings]", "InputChangeMode=",
              "PowerOnDelaySetting=", "[LanguageSetting]", "[PresentTimeSetting]", "[PosSizeSetting]", "ClockPhase=",
              "DotClock=", "1:1PixelMode=", "OverScan=", "[SoundSetting]"}) {
            EXPECT_NE(atExit[i].find(category), std::string::npos) << category;
        }
        EXPECT_NE(atExit[i].find("HPosition=\"1" + std::to_string(i + 1) + "\""), std::string::npos) << atExit[i];
        ASSERT_EQ(afterConnecting.size(), 4U);
        ASSERT_EQ(afterReload.size(), 4U);
        EXPECT_EQ(afterConnecting[i], atExit[i]);
        EXPECT_EQ(afterReload[i], atExit[i]);
    }
}

// Each row: how the second display refuses while it keeps its connection.
struct Refusal {
    const char* name;
    SimFaultKind kind;
    const char* errorWord;
    int first;  // the test's own addresses
};

class WallSaveRefusalTest : public WallSaveTest, public ::testing::WithParamInterface<Refusal> {};

// A display that answers every request with an error or nonsense is not saved: the user is told
// which, the file keeps its earlier entry byte for byte, and no word of success; so also at exit.
TEST_P(WallSaveRefusalTest, ARefusingDisplayIsNamedAndKeepsItsEarlierEntry)
{
    StartThree(GetParam().first);
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    const std::string earlier = SaveWhole(frame, 1);
    ASSERT_NE(earlier.find("OLD002"), std::string::npos);

    for (size_t i = 0; i < 3; ++i) {
        SetVersionMark(m_wall->Display(i), "NEW00" + std::to_string(i + 1));
    }
    SimFault fault;
    fault.kind = GetParam().kind;
    fault.errorWord = GetParam().errorWord;
    m_wall->Display(1).SetFault(fault);
    // Save all asks only for what the window does not hold: the others' versions stay as first
    // read there; the exit save reads them afresh.
    const auto checkSave = [&](const char* when, const std::string& others) {
        SCOPED_TRACE(when);
        ASSERT_EQ(m_boxes.shown.size(), 1U);
        EXPECT_NE(m_boxes.shown[0].find(Address(1)), std::string::npos) << m_boxes.shown[0];
        EXPECT_EQ(m_boxes.shown[0].find(Address(0)), std::string::npos) << m_boxes.shown[0];
        EXPECT_NE(m_boxes.shown[0], "Success.SavedEditFile");
        const std::string file = ReadFile(m_path);
        EXPECT_NE(EntryOf(file, Address(0)).find(others + "1"), std::string::npos);
        EXPECT_NE(EntryOf(file, Address(2)).find(others + "3"), std::string::npos);
        EXPECT_EQ(EntryOf(file, Address(1)), earlier);
    };

    // Save all with what the window holds of the display since it connected.
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    checkSave("save all", "OLD00");

    // The exit save, which reads everything afresh.
    m_boxes.shown.clear();
    m_boxes.answers = {6};
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 0));
    ASSERT_FALSE(m_boxes.shown.empty());
    EXPECT_EQ(m_boxes.shown[0], "Question.ExitApp");
    m_boxes.shown.erase(m_boxes.shown.begin());
    checkSave("exit", "NEW00");
}

INSTANTIATE_TEST_SUITE_P(Replies, WallSaveRefusalTest,
                         ::testing::Values(Refusal{"LoginRefused", SimFaultKind::ErrorReply, "ERRA", 61},
                                           Refusal{"Error401", SimFaultKind::ErrorReply, "ER401", 66},
                                           Refusal{"Garbage", SimFaultKind::Malformed, "", 71}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// The entry a save keeps for a display it could not read must be of the wall's model type: an
// entry of another model would be loaded into a display it does not fit. Such an entry is dropped
// and the display named as not saved.
TEST_F(WallSaveTest, AnEarlierEntryOfAnotherModelTypeIsNotKept)
{
    StartThree(76);
    CMainFrame frame(m_commands);
    OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    // The file's entry for the second display says it was another model.
    std::string file = ReadFile(m_path);
    const std::string own = std::string("ModelType=\"") + GetModelCode(5) + "\"";
    const std::string other = std::string("ModelType=\"") + GetModelCode(6) + "\"";
    ASSERT_NE(own, other);
    const size_t entry = file.find(EntryOf(file, Address(1)));
    ASSERT_EQ(file.compare(entry + 15, own.size(), own), 0) << file.substr(entry, 60);
    file.replace(entry + 15, own.size(), other);
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << file;

    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    m_wall->Display(1).SetFault(fault);
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown.size(), 1U);
    EXPECT_NE(m_boxes.shown[0].find(Address(1)), std::string::npos) << m_boxes.shown[0];
    // The message says what became of the entry: it was removed, not kept.
    EXPECT_NE(m_boxes.shown[0].find("was of another model type and was removed"), std::string::npos)
        << m_boxes.shown[0];
    EXPECT_EQ(m_boxes.shown[0].find("kept as it was"), std::string::npos) << m_boxes.shown[0];
    const std::string saved = ReadFile(m_path);
    EXPECT_EQ(saved.find(other), std::string::npos);
    EXPECT_EQ(EntryOf(saved, Address(1)), "");
    EXPECT_NE(EntryOf(saved, Address(0)), "");
    EXPECT_NE(EntryOf(saved, Address(2)), "");
    frame.close();
}

// A save that could read no display leaves the file as it was and says so; the entries it holds
// are of the wall's model type and are kept, not "removed".
TEST_F(WallSaveTest, ASaveThatReadsNoDisplaySaysTheFileWasLeftAsItWas)
{
    StartThree(86);
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    const std::string before = ReadFile(m_path);
    for (size_t i = 0; i < 3; ++i) {
        SimFault fault;
        fault.kind = SimFaultKind::ErrorReply;
        m_wall->Display(i).SetFault(fault);
    }
    // The exit save reads every display afresh.
    m_boxes.shown.clear();
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 0));
    ASSERT_EQ(m_boxes.shown.size(), 2U);
    const std::string& message = m_boxes.shown[1];
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(message.find(Address(i) + " (the entry the file held for it is kept as it was)"), std::string::npos)
            << message;
    }
    EXPECT_EQ(message.find("another model type"), std::string::npos) << message;
    EXPECT_NE(message.find("No display could be read, so the file was left as it was."), std::string::npos) << message;
    EXPECT_EQ(message.find("The settings of the other displays were saved."), std::string::npos) << message;
    EXPECT_EQ(ReadFile(m_path), before);
}

namespace {

// Holds every display's requests until released, counting the displays that wait.
struct HeldWall {
    std::mutex lock;
    std::condition_variable changed;
    int held = 0;
    bool released = false;

    void Hold(CSimDisplay& display, const std::shared_ptr<HeldWall>& self)
    {
        for (const auto& [command, answer] : CSimDisplay::DefaultTextHandlers()) {
            display.SetTextHandler(command, [self, answer](SimDisplayState& s, const SimTextRequest& r) {
                {
                    std::unique_lock guard(self->lock);
                    ++self->held;
                    self->changed.notify_all();
                    self->changed.wait(guard, [&] { return self->released; });
                }
                return answer(s, r);
            });
        }
    }
    int Held()
    {
        const std::lock_guard guard(lock);
        return held;
    }
    void Release()
    {
        const std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

}  // namespace

// A wall larger than the connections open at once: the displays past the limit wait for a
// connection. Cancelled then, they are not read at all, the saved file is left as it was, and a
// cancelled exit save writes nothing and keeps the program running.
TEST_F(WallSaveTest, CancelOnAWallLargerThanTheConnectionLimitReadsNoWaitingDisplayAndWritesNothing)
{
    constexpr size_t kCount = CCommandSendMgr::kMaxConnectionsAtOnce + 1;
    // A block of its own: the wall grows with the limit.
    m_block = "127.0.207.";
    m_first = 1;
    // The program's own reply limit: the held answers must outlast a busy machine's wait for the
    // click, or a held display is given up and a waiting one takes its connection.
    StartWall(5, kCount, Address(0), CLanConnectJob::kTimeoutMs);
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    const std::string before = ReadFile(m_path);

    // Every display holds its first request: as many displays as there are connections wait for
    // their answer, the others for a connection. Cancel then.
    const auto saveAndCancel = [&](const std::function<void()>& start) {
        auto hold = std::make_shared<HeldWall>();
        std::vector<SimDisplayState> found;
        for (size_t i = 0; i < kCount; ++i) {
            m_wall->Display(i).ClearReceived();
            found.push_back(m_wall->Display(i).State());
            hold->Hold(m_wall->Display(i), hold);
        }
        bool cancelClicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
            auto* cancel = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("ctl2")) : nullptr;
            if (cancelClicked || cancel == nullptr || !cancel->isEnabled() ||
                hold->Held() < CCommandSendMgr::kMaxConnectionsAtOnce) {
                return;
            }
            cancelClicked = true;
            QTimer::singleShot(0, [hold] { hold->Release(); });
            EXPECT_TRUE(UserClick(cancel));
        });
        watch.start(10);
        start();
        watch.stop();
        hold->Release();
        EXPECT_TRUE(cancelClicked);
        // The displays that had a connection asked nothing after the held request but to put back
        // what it switched (a display read before is switched to its next picture mode first),
        // and show what they showed before; the one that waited for a connection asked nothing.
        size_t untouched = 0;
        for (size_t i = 0; i < kCount; ++i) {
            const std::vector<std::vector<uint8_t>> received = m_wall->Display(i).Received();
            const SimDisplayState now = m_wall->Display(i).State();
            EXPECT_LE(received.size(), 2U) << i;
            for (const char* key : {"QMI", "QPC:MEN", "QPC:TMP"}) {
                const auto was = found[i].values.find(key);
                const auto is = now.values.find(key);
                EXPECT_EQ(is == now.values.end() ? "" : is->second, was == found[i].values.end() ? "" : was->second)
                    << "display " << i << " " << key;
            }
            untouched += received.empty() ? 1 : 0;
        }
        EXPECT_EQ(untouched, kCount - CCommandSendMgr::kMaxConnectionsAtOnce);
        for (size_t i = 0; i < kCount; ++i) {
            for (const auto& [command, answer] : CSimDisplay::DefaultTextHandlers()) {
                m_wall->Display(i).SetTextHandler(command, answer);
            }
        }
    };

    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
    SettleEvents();
    m_boxes.shown.clear();
    saveAndCancel([&] { EXPECT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId))); });
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(ReadFile(m_path), before);

    m_path = m_folder.path().toStdString() + "/exit.dsi";
    saveAndCancel([&] { ExitWithSave(frame, wall, 0); });
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Question.ExitApp"});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_path)));
    EXPECT_TRUE(frame.isVisible());
    frame.close();
}

// The exit save's last second: once its file is written the progress stays a second, its Cancel
// greyed, since a Cancel could no longer keep the file as it was. A click on it changes nothing:
// the save is told as saved and the program exits.
TEST_F(WallSaveTest, TheExitSavesCancelIsGreyedOnceItsFileIsWritten)
{
    StartThree(185);
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    m_path = m_folder.path().toStdString() + "/exit.dsi";
    GatedClock gate(m_clock);
    ScopedClockSwap useGate(gate, m_clock);
    bool written = false;
    bool reached = false;
    bool greyed = false;
    gate.Arm([&] {
        written = QFileInfo::exists(QString::fromStdString(m_path));
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                reached = true;
                auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
                auto* cancel = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("ctl2")) : nullptr;
                greyed = cancel != nullptr && cancel->isVisible() && !cancel->isEnabled();
                // The save goes on once the click has reached the dialog: a Cancel that could
                // still be clicked waits for the save to end.
                QTimer::singleShot(0, [&gate] { gate.Open(); });
                if (cancel != nullptr) {
                    UserClick(cancel);
                }
            },
            Qt::QueuedConnection);
    });
    m_boxes.shown.clear();
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 0));
    gate.Open();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(written) << "the pause came before the file was written";
    EXPECT_TRUE(greyed) << "Cancel could still be clicked once the file was written";
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ExitApp", "Success.SavedEditFile"}));
    EXPECT_FALSE(frame.isVisible());
}

// A wall of forty: some of it holds its first request, the rest closes its connection and is
// given up, so the progress dialog names every display on a line of its own. It stays on the
// laptop's screen with its lines scrolling, and Cancel, clicked as a user does, ends the save
// with the file as it was.
TEST_F(WallSaveTest, TheProgressOfAWallOfFortyStaysOnTheScreenAndItsCancelIsClicked)
{
    constexpr size_t kCount = 40;
    // The displays given up need connections beside the held ones.
    constexpr size_t kHeld = CCommandSendMgr::kMaxConnectionsAtOnce / 2;
    m_block = "127.0.206.";
    m_first = 1;
    StartWall(5, kCount, Address(0), CLanConnectJob::kTimeoutMs);
    CMainFrame frame(m_commands);
    OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    const std::string before = ReadFile(m_path);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
    SettleEvents();

    auto hold = std::make_shared<HeldWall>();
    for (size_t i = 0; i < kCount; ++i) {
        if (i < kHeld) {
            hold->Hold(m_wall->Display(i), hold);
        } else {
            SimFault fault;
            fault.kind = SimFaultKind::Close;
            m_wall->Display(i).SetFault(fault);
        }
    }
    const auto everyLine = [&](const QString& text) {
        for (size_t i = 0; i < kCount; ++i) {
            const QString address = QString::fromStdString(Address(i));
            if (!text.contains(address + (i < kHeld ? ": 0 %" : ": not answering, given up"))) {
                return false;
            }
        }
        return true;
    };
    bool cancelClicked = false;
    QString progressText;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        auto* cancel = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("ctl2")) : nullptr;
        if (cancelClicked || cancel == nullptr || !cancel->isEnabled() || hold->Held() < static_cast<int>(kHeld)) {
            return;
        }
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("ctl1058"));
        progressText = label->text();
        if (!everyLine(progressText)) {
            return;
        }
        cancelClicked = true;
        SettleEvents();
        EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
            << dialog->frameGeometry().y() << " + " << dialog->frameGeometry().height();
        auto* area = qobject_cast<QScrollArea*>(label->parentWidget()->parentWidget());
        EXPECT_TRUE(area != nullptr && area->verticalScrollBar()->isVisible());
        EXPECT_TRUE(dialog->grab().save(ScreenshotPath(QStringLiteral("wallsave-progress-forty.png"))));
        QTimer::singleShot(0, [hold] { hold->Release(); });
        if (!UserClick(cancel)) {
            ADD_FAILURE() << quilvane::test::UnreachableReason(cancel);
            cancel->click();  // ends the save all the same
        }
    });
    watch.start(10);
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    watch.stop();
    hold->Release();
    EXPECT_TRUE(cancelClicked) << progressText.toStdString();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(ReadFile(m_path), before);
    frame.close();
}

class WallSaveModelTest : public WallSaveTest, public ::testing::WithParamInterface<int> {};

// A display that answers everything is saved whole, whatever its model: the check that an entry is
// complete never takes a healthy display for a refusing one.
TEST_P(WallSaveModelTest, AHealthyDisplayOfEveryFamilyIsSaved)
{
    m_first = 100 + GetParam();
    StartWall(GetParam(), 1, Address(0));
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    EXPECT_NE(EntryOf(ReadFile(m_path), Address(0)), "");
    m_boxes.shown.clear();
    m_path = m_folder.path().toStdString() + "/exit.dsi";
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 1));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ExitApp", "Success.SavedEditFile"}));
}

// The second generation's families (the window fixture waits for a text command).
INSTANTIATE_TEST_SUITE_P(Models, WallSaveModelTest, ::testing::Values(4, 5, 10, 13, 14, 19, 23, 27, 29));

namespace {

// An entry's section lines and key names, sorted: what it holds, whatever the values and order.
std::vector<std::string> Skeleton(const std::string& entry)
{
    std::vector<std::string> lines;
    std::istringstream in(entry);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line.front() == '[' ? line : line.substr(0, line.find('=')));
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A display that answers every contrast query with "ERR2", as a firmware without that one query.
void RefuseContrast(CSimDisplay& display)
{
    const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("QPC");
    display.SetTextHandler("QPC", [answer](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter.rfind("PIC", 0) == 0) {
            SimTextResult refused;
            refused.error = "ERR2";
            return refused;
        }
        return answer(s, r);
    });
}

}  // namespace

// Each row: how the second display fails to give all of its entry, and whether the file held an
// entry for it before.
struct Gap {
    const char* name;
    bool garbageLate;  // answers its first 60 requests, then only unreadable replies; else refuses contrast
    bool earlierFile;
    int first;  // the test's own addresses
};

class WallSaveGapTest : public WallSaveTest, public ::testing::WithParamInterface<Gap> {};

// A display that keeps its connection but leaves values of its entry unread is not reported saved:
// the message names it and what could not be read. The file keeps the earlier entry's values for
// those (the entry holds everything it held, with what was read afresh), or, with no earlier entry,
// holds what was read and the message says what is missing. So for Save all and the exit save.
TEST_P(WallSaveGapTest, ADisplayNotReadWholeIsNamedAndKeepsTheEarlierValues)
{
    StartThree(GetParam().first);
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    const std::string earlier = SaveWhole(frame, 1);
    ASSERT_EQ(CountOf(earlier, "\nContrast="), 6) << earlier;
    if (!GetParam().earlierFile) {
        ASSERT_TRUE(QFile::remove(QString::fromStdString(m_path)));
    }

    for (size_t i = 0; i < 3; ++i) {
        SetVersionMark(m_wall->Display(i), "NEW00" + std::to_string(i + 1));
    }
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
    SettleEvents();
    const auto fail = [&] {
        m_wall->Display(1).ClearReceived();
        if (GetParam().garbageLate) {
            SimFault fault;
            fault.kind = SimFaultKind::Malformed;
            fault.afterRequests = 60;
            m_wall->Display(1).SetFault(fault);
        } else {
            RefuseContrast(m_wall->Display(1));
        }
    };
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(m_boxes.shown.size(), 1U);
        const std::string& message = m_boxes.shown[0];
        EXPECT_NE(message, "Success.SavedEditFile");
        EXPECT_NE(message.find(Address(1)), std::string::npos) << message;
        EXPECT_EQ(message.find(Address(0)), std::string::npos) << message;
        if (!GetParam().garbageLate) {
            EXPECT_NE(message.find("Contrast"), std::string::npos) << message;
            // The picture modes by the names the window's list shows, not the file's tokens.
            EXPECT_NE(message.find("STANDARD"), std::string::npos) << message;
            EXPECT_EQ(message.find("STANDERD"), std::string::npos) << message;
        }
        EXPECT_NE(message.find(GetParam().earlierFile ? "the values the file held are kept" : "missing from the file"),
                  std::string::npos)
            << message;
        const std::string file = ReadFile(m_path);
        EXPECT_NE(EntryOf(file, Address(0)).find("NEW001"), std::string::npos);
        EXPECT_NE(EntryOf(file, Address(2)).find("NEW003"), std::string::npos);
        const std::string entry = EntryOf(file, Address(1));
        // What was read is saved afresh.
        EXPECT_NE(entry.find("NEW002"), std::string::npos) << entry;
        if (GetParam().earlierFile) {
            // Nothing the file held is lost.
            EXPECT_EQ(Skeleton(entry), Skeleton(earlier)) << entry;
        } else if (!GetParam().garbageLate) {
            EXPECT_EQ(CountOf(entry, "\nContrast="), 0) << entry;
        }
    };

    fail();
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    check("save all");

    // The exit save of the current inputs, which reads everything afresh.
    if (!GetParam().earlierFile) {
        ASSERT_TRUE(QFile::remove(QString::fromStdString(m_path)));
    }
    m_wall->Display(1).ClearFault();
    fail();
    m_boxes.shown.clear();
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 0));
    ASSERT_FALSE(m_boxes.shown.empty());
    EXPECT_EQ(m_boxes.shown[0], "Question.ExitApp");
    m_boxes.shown.erase(m_boxes.shown.begin());
    check("exit");
}

INSTANTIATE_TEST_SUITE_P(Gaps, WallSaveGapTest,
                         ::testing::Values(Gap{"RefusesContrast", false, true, 140},
                                           Gap{"RefusesContrastNoEarlierEntry", false, false, 145},
                                           Gap{"GarbageAfter60Requests", true, true, 150}),
                         [](const ::testing::TestParamInfo<Gap>& info) { return info.param.name; });

// The exit save of every input, with a display that refuses the selection of one input (ER401):
// the inputs it showed are saved, the message names the display and the input, and the file keeps
// the earlier entry's values for that input.
TEST_F(WallSaveTest, TheExitSaveOfEveryInputKeepsTheEarlierValuesOfAnInputRefused)
{
    m_first = 160;
    // The program's own reply limit: nothing here waits on a silent display, and a shorter one
    // gives up a display that answers late on a busy machine, the fixture's own read of its name
    // included.
    StartWall(5, 2, Address(0));
    std::string earlier;
    {
        // The earlier file: an exit save of every input.
        CMainFrame frame(m_commands);
        CMainFrameWallCommands* wall = OpenWall(frame);
        ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 1));
        ASSERT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ExitApp", "Success.SavedEditFile"}));
        earlier = EntryOf(ReadFile(m_path), Address(1));
    }
    // The second display refuses the first input other than its own it is asked to switch to,
    // every time.
    auto refused = std::make_shared<std::string>();
    const SimTextHandler select = CSimDisplay::DefaultTextHandlers().at("IMS");
    m_wall->Display(1).SetTextHandler("IMS", [refused, select](SimDisplayState& s, const SimTextRequest& r) {
        if (refused->empty() && r.parameter != s.values["QMI"]) {
            *refused = r.parameter;
        }
        if (r.parameter == *refused) {
            SimTextResult error;
            error.error = "ER401";
            return error;
        }
        return select(s, r);
    });
    SetVersionMark(m_wall->Display(1), "NEW002");
    m_boxes.shown.clear();
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 1));
    ASSERT_FALSE(refused->empty());
    ASSERT_EQ(m_boxes.shown.size(), 2U);
    const std::string& message = m_boxes.shown[1];
    EXPECT_NE(message.find(Address(1)), std::string::npos) << message;
    EXPECT_EQ(message.find(Address(0)), std::string::npos) << message;
    const std::string entry = EntryOf(ReadFile(m_path), Address(1));
    EXPECT_NE(entry.find("NEW002"), std::string::npos);
    EXPECT_EQ(Skeleton(entry), Skeleton(earlier)) << entry;
    EXPECT_FALSE(frame.isVisible());
}

// While displays are given up and one is still read, the progress counts only the displays done.
TEST_F(WallSaveTest, SaveAllsProgressDoesNotCountDisplaysGivenUpAsDone)
{
    m_first = 170;
    // The program's own reply limit: the held answer is released once the progress shows the
    // three displays given up, however long a busy machine takes to show them; a shorter limit
    // would give up the held display first.
    StartWall(5, 4, Address(0));
    CMainFrame frame(m_commands);
    OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
    SettleEvents();
    HeldReply hold(m_wall->Display(0), "QPC", 3);
    for (size_t i = 1; i < 4; ++i) {
        SimFault fault;
        fault.kind = SimFaultKind::Close;
        m_wall->Display(i).SetFault(fault);
    }
    QString progressText;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !hold.IsHeld() || !progressText.isEmpty()) {
            return;
        }
        const QString text = dialog->findChild<QLabel*>(QStringLiteral("ctl1058"))->text();
        if (text.count(QStringLiteral("given up")) == 3) {
            progressText = text;
            hold.Release();
        }
    });
    watch.start(10);
    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    watch.stop();
    hold.Release();
    EXPECT_TRUE(progressText.startsWith(QStringLiteral("Displays done: 0 of 4\n"))) << progressText.toStdString();
    frame.close();
}

// A display that answers every query of the exit save but its serial code is not saved: the
// message says that its serial code could not be read (not that the display could not be), and
// the file keeps its earlier entry byte for byte while the others are saved afresh.
TEST_F(WallSaveTest, ADisplayWhoseSerialCodeCouldNotBeReadIsNamedWithItAndKeepsItsEntry)
{
    m_block = "127.0.26.";
    StartThree(11);
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    const std::string earlier = SaveWhole(frame, 1);
    ASSERT_NE(earlier.find("OLD002"), std::string::npos);
    for (size_t i = 0; i < 3; ++i) {
        SetVersionMark(m_wall->Display(i), "NEW00" + std::to_string(i + 1));
    }
    const auto refused = std::make_shared<std::atomic<int>>(0);
    m_wall->Display(1).SetTextHandler("QSN", [refused](SimDisplayState&, const SimTextRequest&) {
        ++*refused;
        SimTextResult result;
        result.error = "ERR2";
        return result;
    });
    m_boxes.shown.clear();
    m_boxes.answers = {6};
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 0));
    EXPECT_GT(*refused, 0);
    EXPECT_EQ(m_boxes.shown,
              (std::vector<std::string>{"Question.ExitApp",
                                        "These displays answered, but their serial code could not be read, so their "
                                        "settings were not saved:\n" +
                                            Address(1) +
                                            " (the entry the file held for it is kept as it was)\n\nThe settings of "
                                            "the other displays were saved."}));
    const std::string file = ReadFile(m_path);
    EXPECT_EQ(EntryOf(file, Address(1)), earlier);
    EXPECT_NE(EntryOf(file, Address(0)).find("NEW001"), std::string::npos);
    EXPECT_NE(EntryOf(file, Address(2)).find("NEW003"), std::string::npos);
}

// Each row: the model type of a wall of four, and the test's own addresses.
struct SaveSequence {
    const char* name;
    int modelType;
    const char* block;
    int first;
};

// The displays are read side by side, each first-generation one paced on the program's clock: each
// reader's time passes by its own waits only, as on a real clock.
class WallSaveSequenceTest : public WallSaveTest, public ::testing::WithParamInterface<SaveSequence> {
protected:
    ThreadTimeClock m_readersClock;
    ScopedClockSwap m_useReadersClock{m_readersClock, m_clock};
};

// A healthy wall through the window: Save all, then the exit save of every input onto the same
// file, names no display, and the file holds what the same exit save writes into an empty file,
// every input section naming its input.
TEST_P(WallSaveSequenceTest, SaveAllThenTheExitSaveOfEveryInputNamesNoDisplay)
{
    m_block = GetParam().block;
    m_first = GetParam().first;
    StartWall(GetParam().modelType, 4, Address(0));
    const auto open = [this](CMainFrame& frame) {
        frame.show();
        auto* info = frame.View()->MainControlPanel()->GetDlgItemAs<QPlainTextEdit>(CMainControlPanel::kInfoId);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !info->toPlainText().isEmpty(); }));
        EXPECT_TRUE(UserClick(frame.View()->MainControlPanel()->GetDlgItem(CMainControlPanel::kAllOnId)));
        SettleEvents();
        CMainFrameWallCommands* wall = frame.WallCommands();
        wall->messageBox = m_boxes.Box();
        wall->chooseFile = [this](bool, const std::string&) { return m_path; };
        return wall;
    };
    std::vector<std::string> entries;
    {
        CMainFrame frame(m_commands);
        CMainFrameWallCommands* wall = open(frame);
        ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
        EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
        ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 1));
        EXPECT_EQ(m_boxes.shown,
                  (std::vector<std::string>{"Success.SavedEditFile", "Question.ExitApp", "Success.SavedEditFile"}));
        EXPECT_FALSE(frame.isVisible());
        const std::string file = ReadFile(m_path);
        entries = Entries(file);
        ASSERT_EQ(entries.size(), 4U);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NE(EntryOf(file, Address(i)), "") << i;
        }
    }
    for (const std::string& entry : entries) {
        // Every input section names its input.
        for (size_t at = entry.find("[PictureAdjustment]\r\n"); at != std::string::npos;
             at = entry.find("[PictureAdjustment]\r\n", at + 1)) {
            EXPECT_EQ(entry.compare(at + 21, 11, "VideoInput="), 0) << entry.substr(at, 200);
        }
    }

    // The same exit save into an empty file.
    m_path = m_folder.path().toStdString() + "/fresh.dsi";
    m_boxes.shown.clear();
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = open(frame);
    ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, 1));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ExitApp", "Success.SavedEditFile"}));
    EXPECT_EQ(Entries(ReadFile(m_path)), entries);
}

INSTANTIATE_TEST_SUITE_P(Models, WallSaveSequenceTest,
                         ::testing::Values(SaveSequence{"FirstGeneration", 1, "127.0.208.", 1},
                                           SaveSequence{"Type4", 4, "127.0.209.", 1},
                                           SaveSequence{"Type10", 10, "127.0.209.", 11}),
                         [](const ::testing::TestParamInfo<SaveSequence>& info) { return info.param.name; });

// Each row: the save a user makes (-1 Save all from the toolbar, else the exit save of the current
// inputs, 0, or of every input, 1) and the test's own address.
struct MultiInputSaveRow {
    const char* name;
    int exitSave;
    const char* address;
};

class WallSaveMultiInputTest : public WallSaveTest, public ::testing::WithParamInterface<MultiInputSaveRow> {
protected:
    // The display's multi-input answers: multi-screen, then picture in picture.
    std::pair<std::string, std::string> MultiInputShown()
    {
        std::pair<std::string, std::string> shown;
        m_wall->Display(0).UpdateState([&](SimDisplayState& s) {
            shown = {s.values["QDC:MSC"], s.values["QDC:PIP"]};
        });
        return shown;
    }
};

// A display in picture in picture, set with its remote control: each save writes the setting in a
// session that never opened the layout dialog; after the display was switched to single input, a
// Load all of the file from the toolbar puts the picture in picture back, and a Save all then
// names nobody and writes the same file.
TEST_P(WallSaveMultiInputTest, APictureInPictureIsSavedAndLoadAllPutsItBack)
{
    const MultiInputSaveRow row = GetParam();
    m_block = "127.0.242.";
    m_first = std::stoi(row.address);
    StartWall(24, 1, Address(0));
    m_wall->Display(0).UpdateState([](SimDisplayState& s) {
        s.values["QDC:MSC"] = "1PIP";
        s.values["QDC:PIP"] = "11HM2HM1IN1";
    });
    const std::pair<std::string, std::string> pictureInPicture = MultiInputShown();
    {
        CMainFrame frame(m_commands);
        CMainFrameWallCommands* wall = OpenWall(frame);
        if (row.exitSave < 0) {
            ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
            EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
            frame.close();
        } else {
            ASSERT_NO_FATAL_FAILURE(ExitWithSave(frame, wall, row.exitSave));
            EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.ExitApp", "Success.SavedEditFile"}));
        }
    }
    const std::string file = ReadFile(m_path);
    const std::string expected = "[MultiInput]\r\nMultiInputType=\"3\"\r\nMultiInputSound=\"7\"\r\n"
                                 "MultiInputSource0=\"" + std::to_string(GetInputCodeNumber("HM2")) +
                                 "\"\r\nMultiInputSource1=\"" + std::to_string(GetInputCodeNumber("HM1")) +
                                 "\"\r\n[/MultiInput]";
    EXPECT_NE(file.find(expected), std::string::npos) << file;

    // The next session: the display shows one input (its remote switched the multi-screen off).
    m_wall->Display(0).UpdateState([](SimDisplayState& s) {
        s.values["QDC:MSC"] = "0PIP";
        s.values["QDC:PIP"] = "01HM2HM1IN1";
    });
    m_boxes.shown.clear();
    CMainFrame frame(m_commands);
    OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));
    SettleEvents();
    EXPECT_EQ(MultiInputShown(), pictureInPicture);

    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    EXPECT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    EXPECT_EQ(ReadFile(m_path), file);
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Saves, WallSaveMultiInputTest,
                         ::testing::Values(MultiInputSaveRow{"SaveAll", -1, "1"},
                                           MultiInputSaveRow{"ExitCurrent", 0, "2"},
                                           MultiInputSaveRow{"ExitEvery", 1, "3"}),
                         [](const ::testing::TestParamInfo<MultiInputSaveRow>& info) { return info.param.name; });
