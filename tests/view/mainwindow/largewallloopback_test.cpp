// Save all and Load all from the main window's toolbar on walls larger than the LAN connections
// open at once (26 and 40 simulated displays on loopback, 127.0.231.x and 127.0.232.x), every
// display answering: the wall is saved and loaded whole, and a Cancel clicked at any moment of a
// Save all (as the progress shows, while the first display is read, while a display that waited
// for a connection is read, after the last display was read) leaves the file as it was, says
// nothing, and stops the reads. A Cancel of Load all as its progress shows sends nothing and names
// every display; one while the first display is loaded names that display.
//
// The displays are read side by side; each reader's time passes by its own waits only, as on a
// real clock (tests/threadtimeclock.h).

#include "app/stringtable.h"
#include "control/commandsendmgr.h"
#include "platform/clock.h"
#include "tests/threadtimeclock.h"
#include "tests/view/gatedclock.h"
#include "tests/view/common/userinput.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/progressdialog.h"
#include "view/connection/lanconnectjob.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QEvent>
#include <QTimer>
#include <QTemporaryDir>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

using quilvane::test::UserClick;

namespace {

// Calls shown with each progress dialog as it is shown, before the dialog handles its show.
class ShownWatch : public QObject {
public:
    explicit ShownWatch(std::function<void(CProgressDialog*)> shown) : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~ShownWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<CProgressDialog*>(watched)) {
                m_shown(dialog);
            }
        }
        return false;
    }

private:
    std::function<void(CProgressDialog*)> m_shown;
};

// When the user clicks Cancel in a Save all or a Load all.
enum class Moment {
    Shown,           // as soon as the progress dialog shows it
    FirstDisplay,    // while the first display waits for an answer
    WaitingDisplay,  // while the last display, which waited for a connection, is read
    ReadOver,        // after the last display was read, before the dialog closes
};

const char* Name(Moment moment)
{
    switch (moment) {
    case Moment::Shown:
        return "shown";
    case Moment::FirstDisplay:
        return "first display";
    case Moment::WaitingDisplay:
        return "waiting display";
    case Moment::ReadOver:
        return "read over";
    }
    return "";
}

struct LargeWall {
    const char* name;
    size_t count;
    const char* firstAddress;
};

class LargeWallTest : public SimWallWindowTest, public ::testing::WithParamInterface<LargeWall> {
protected:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
    }

    // The wall open in the window, every display checked; Save all and Load all use m_path.
    void OpenWall(CMainFrame& frame)
    {
        OpenWindow(frame);
        CMainFrameWallCommands* wall = frame.WallCommands();
        wall->messageBox = m_boxes.Box();
        wall->chooseFile = [this](bool, const std::string&) { return m_path; };
    }

    // Save all (or Load all, whose first display is held at its first picture set), with a click
    // on Cancel at the moment.
    void RunAndCancel(CMainFrame& frame, Moment moment, int button = CMainFrame::kSaveAllId)
    {
        const size_t count = m_wall->Count();
        const std::string held = button == CMainFrame::kLoadAllId ? "VPC" : "QPC";
        std::unique_ptr<HeldReply> hold;
        if (moment == Moment::FirstDisplay) {
            hold = std::make_unique<HeldReply>(m_wall->Display(0), held, 1);
        } else if (moment == Moment::WaitingDisplay) {
            hold = std::make_unique<HeldReply>(m_wall->Display(count - 1), held, 20);
        }
        bool clicked = false;
        const auto click = [&](CProgressDialog* dialog) {
            if (clicked) {
                return;
            }
            clicked = true;
            // The click waits for the job to end, serving events meanwhile; what holds the save
            // goes on once the click has reached the dialog.
            QTimer::singleShot(0, [&] {
                if (hold) {
                    hold->Release();
                }
                m_gate.Open();
            });
            EXPECT_TRUE(UserClick(dialog->findChild<QPushButton*>(QStringLiteral("ctl2")))) << Name(moment);
        };
        // As soon as it shows: the click comes before anything the job asks of the dialog.
        ShownWatch shown([&](CProgressDialog* dialog) {
            if (moment == Moment::Shown) {
                QMetaObject::invokeMethod(dialog, [&click, dialog] { click(dialog); }, Qt::QueuedConnection);
            } else if (moment == Moment::ReadOver) {
                // The save pauses a whole second only once its read is over.
                m_gate.Arm([&click, dialog] {
                    QMetaObject::invokeMethod(dialog, [&click, dialog] { click(dialog); }, Qt::QueuedConnection);
                });
            }
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CProgressDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && hold && hold->IsHeld()) {
                click(dialog);
            }
        });
        watch.start(5);
        m_boxes.shown.clear();
        EXPECT_TRUE(UserClick(frame.ToolBarButton(button)));
        watch.stop();
        m_gate.Open();
        if (hold) {
            hold->Release();
        }
        EXPECT_TRUE(clicked) << Name(moment);
        const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at(held);
        m_wall->Display(0).SetTextHandler(held, answer);
        m_wall->Display(count - 1).SetTextHandler(held, answer);
    }

    RecordingCommands m_commands;
    ScriptedBoxes m_boxes;
    QTemporaryDir m_folder;
    std::string m_path = m_folder.path().toStdString() + "/wall.dsi";
    ThreadTimeClock m_readersClock;
    GatedClock m_gate{m_readersClock};
    ScopedClock m_useClock{m_gate};
};

}  // namespace

// Every display answers: Save all and Load all name none, and no Cancel is lost.
TEST_P(LargeWallTest, SaveAndLoadGiveUpNoDisplayAndACancelAtAnyMomentLeavesTheFile)
{
    const LargeWall wall = GetParam();
    StartWall(5, wall.count, wall.firstAddress, CLanConnectJob::kTimeoutMs);
    ASSERT_GT(wall.count, static_cast<size_t>(CCommandSendMgr::kMaxConnectionsAtOnce));
    CMainFrame frame(m_commands);
    OpenWall(frame);

    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kSaveAllId)));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    const std::string before = ReadFile(m_path);
    ASSERT_FALSE(before.empty());

    for (const Moment moment : {Moment::Shown, Moment::FirstDisplay, Moment::WaitingDisplay, Moment::ReadOver}) {
        // Every value is read again, so that the save has a read of some length to cancel.
        ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kReloadId)));
        SettleEvents();
        ASSERT_NO_FATAL_FAILURE(RunAndCancel(frame, moment));
        EXPECT_EQ(m_boxes.shown, std::vector<std::string>{}) << Name(moment);
        EXPECT_TRUE(ReadFile(m_path) == before) << Name(moment) << ": the file was written";
    }

    m_boxes.shown.clear();
    ASSERT_TRUE(UserClick(frame.ToolBarButton(CMainFrame::kLoadAllId)));
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>{"Question.SetBulkDisplaySetting", "Success.SetBulkDisplaySetting"}));

    // Load all, cancelled as its progress shows: no display is sent anything by the load, and each
    // is named.
    // Cancelled while the first display waits for its first answer: that display is named.
    for (const Moment moment : {Moment::Shown, Moment::FirstDisplay}) {
        for (size_t i = 0; i < wall.count; ++i) {
            m_wall->Display(i).ClearReceived();
        }
        ASSERT_NO_FATAL_FAILURE(RunAndCancel(frame, moment, CMainFrame::kLoadAllId));
        ASSERT_EQ(m_boxes.shown.size(), 2U) << Name(moment);
        EXPECT_EQ(m_boxes.shown[0], "Question.SetBulkDisplaySetting") << Name(moment);
        const std::string& told = m_boxes.shown[1];
        const std::string cancelled = TextByKey("Error.LoadCancelled");
        EXPECT_EQ(told.substr(0, cancelled.find("%s")), cancelled.substr(0, cancelled.find("%s"))) << told;
        std::set<std::string> lines;
        std::istringstream in(told);
        for (std::string line; std::getline(in, line);) {
            lines.insert(line);
        }
        for (size_t i = 0; i < wall.count; ++i) {
            const std::string address = CSimDisplayWall::AddressAt(wall.firstAddress, static_cast<int>(i));
            const bool named = lines.count(address) != 0;
            if (moment == Moment::Shown) {
                EXPECT_TRUE(named) << address << " in " << told;
                // The window reads its current display again after every wall command.
                if (i != 0) {
                    EXPECT_EQ(m_wall->Display(i).Received().size(), 0U) << address;
                }
            } else if (i == 0) {
                EXPECT_TRUE(named) << address << " in " << told;
            }
        }
    }
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(Walls, LargeWallTest,
                         ::testing::Values(LargeWall{"TwentySix", 26, "127.0.231.1"},
                                           LargeWall{"Forty", 40, "127.0.232.1"}),
                         [](const ::testing::TestParamInfo<LargeWall>& info) { return info.param.name; });
