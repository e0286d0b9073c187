// Save all from the main window's toolbar, and the exit save from its File menu, against simulated displays on loopback (block
// 127.0.96.x) with the program's clock faked: a display whose link fails part-way through its
// read (it goes silent, closes, or stops greeting) is given up at that first failure, the others
// are saved, the user is told which display was not, and the file keeps that display's earlier
// entry; a save the user cancels leaves the file as it was.

#include "platform/clock.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/progressdialog.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

using quilvane::test::UserClick;

namespace {

constexpr int kReplyTimeoutMs = 300;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

void SetSerialCode(CSimDisplay& display, const std::string& code)
{
    display.UpdateState([code](SimDisplayState& s) { s.values["QSN"] = code; });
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

    std::string Address(size_t index) const { return "127.0.96." + std::to_string(m_first + index); }

    void StartThree(int first)
    {
        m_first = first;
        StartWall(5, 3, Address(0), kReplyTimeoutMs);
        for (size_t i = 0; i < 3; ++i) {
            SetSerialCode(m_wall->Display(i), "EARLIER" + std::to_string(i + 1));
        }
    }

    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
    QTemporaryDir m_folder;
    std::string m_path = m_folder.path().toStdString() + "/wall.dsi";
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
    ASSERT_NE(EntryOf(ReadFile(m_path), Address(1)).find("EARLIER2"), std::string::npos);

    // The displays change; the window forgets what it read; the second display's link fails
    // part-way through the next read.
    for (size_t i = 0; i < 3; ++i) {
        SetSerialCode(m_wall->Display(i), "LATER00" + std::to_string(i + 1));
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
    EXPECT_NE(EntryOf(file, Address(0)).find("LATER001"), std::string::npos);
    EXPECT_NE(EntryOf(file, Address(2)).find("LATER003"), std::string::npos);
    EXPECT_NE(EntryOf(file, Address(1)).find("EARLIER2"), std::string::npos);
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Links, WallSaveFailureTest,
                         ::testing::Values(LinkFailure{"Silent", SimFaultKind::Silent, 1},
                                           LinkFailure{"Closes", SimFaultKind::Close, 11},
                                           LinkFailure{"NeverGreets", SimFaultKind::SilentAtConnect, 21}),
                         [](const ::testing::TestParamInfo<LinkFailure>& info) { return info.param.name; });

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
    SetSerialCode(m_wall->Display(0), "LATER001");

    // The second display holds its answer to its third picture query until the user has pressed
    // Cancel: the save is surely still reading when the user cancels.
    struct Hold {
        std::mutex lock;
        std::condition_variable changed;
        int requests = 0;
        bool held = false;
        bool released = false;
    };
    auto hold = std::make_shared<Hold>();
    const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("QPC");
    m_wall->Display(1).SetTextHandler("QPC", [hold, answer](SimDisplayState& s, const SimTextRequest& r) {
        std::unique_lock lock(hold->lock);
        if (++hold->requests == 3) {
            hold->held = true;
            hold->changed.notify_all();
            hold->changed.wait(lock, [&] { return hold->released; });
        }
        return answer(s, r);
    });
    const auto isHeld = [hold] {
        const std::lock_guard lock(hold->lock);
        return hold->held;
    };

    bool cancelClicked = false;
    QString progressText;
    int ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !isHeld()) {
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
            QTimer::singleShot(0, [hold] {
                const std::lock_guard lock(hold->lock);
                hold->released = true;
                hold->changed.notify_all();
            });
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
    StartWall(5, 2, Address(0), kReplyTimeoutMs);
    for (size_t i = 0; i < 2; ++i) {
        SetSerialCode(m_wall->Display(i), "EARLIER" + std::to_string(i + 1));
    }
    CMainFrame frame(m_commands);
    CMainFrameWallCommands* wall = OpenWall(frame);
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});

    for (size_t i = 0; i < 2; ++i) {
        SetSerialCode(m_wall->Display(i), "LATER00" + std::to_string(i + 1));
    }
    // The second display goes silent well inside the read of every input and picture mode.
    SimFault fault;
    fault.kind = SimFaultKind::Silent;
    fault.afterRequests = 100;
    m_wall->Display(1).ClearReceived();
    m_wall->Display(1).SetFault(fault);
    m_boxes.shown.clear();
    frame.EnableExitConfirmation();
    wall->askSaveAtExit = [](int& finishSaveType) {
        finishSaveType = 1;
        return true;
    };

    // File, Exit.
    QMenuBar* bar = frame.menuBar();
    QAction* fileMenu = bar->actions().front();
    ASSERT_TRUE(UserClick(bar, bar->actionGeometry(fileMenu).center()));
    QMenu* menu = fileMenu->menu();
    ASSERT_TRUE(ProcessEventsUntil([&] { return menu->isVisible(); }));
    ASSERT_TRUE(UserClick(menu, menu->actionGeometry(frame.MenuAction(CMainFrame::kExitId)).center()));

    EXPECT_EQ(m_wall->Display(1).Received().size(), 101U);
    ASSERT_EQ(m_boxes.shown.size(), 2U);
    EXPECT_EQ(m_boxes.shown[0], "Question.ExitApp");
    EXPECT_NE(m_boxes.shown[1].find(Address(1)), std::string::npos) << m_boxes.shown[1];
    const std::string file = ReadFile(m_path);
    EXPECT_NE(EntryOf(file, Address(0)).find("LATER001"), std::string::npos);
    EXPECT_NE(EntryOf(file, Address(1)).find("EARLIER2"), std::string::npos);
    // The save told the user what it could not do; the program ends as asked.
    EXPECT_FALSE(frame.isVisible());
}
