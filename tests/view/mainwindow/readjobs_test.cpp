// Reads of the current display asked for while one runs, against a simulated wall of two LAN
// displays on loopback (block 127.0.226.x): a quick user picks the second display and, before the
// program has taken up that click, picks another page or presses Reload. The read started first
// is held at the display until the program has taken up the second request; at that moment one
// read job may run, never two on one display.

#include "sim/simdisplaywall.h"
#include "tests/view/common/testgate.h"
#include "tests/view/simwallwindowtest.h"
#include "view/common/checklistboxex.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/childview.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subotherpellarpanel.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using quilvane::test::UserClick;
using quilvane::test::UserClickRow;

constexpr int kModelType = 4;

// Holds the display's answer to the first request it gets once armed, until released.
class ReplyHold {
public:
    explicit ReplyHold(CSimDisplay& display) : m_display(display)
    {
        display.SetRequestObserver([gate = m_gate](const std::vector<uint8_t>&) { gate->Pass(); });
    }
    ~ReplyHold()
    {
        Release();
        m_display.SetRequestObserver({});
    }
    ReplyHold(const ReplyHold&) = delete;
    ReplyHold& operator=(const ReplyHold&) = delete;

    void Arm() { m_gate->Arm(); }
    bool IsHeld() const { return m_gate->IsHeld(); }
    bool TimedOut() const { return m_gate->TimedOut(); }
    void Release() { m_gate->Release(); }

private:
    CSimDisplay& m_display;
    std::shared_ptr<TestGate> m_gate = std::make_shared<TestGate>();
};

// What the display received, one request a line.
std::string Requests(const CSimDisplay& display)
{
    std::string lines;
    for (const std::vector<uint8_t>& request : display.Received()) {
        lines.append(request.begin(), request.end());
        lines += '\n';
    }
    return lines;
}

constexpr int kEcoModeComboId = 1196;

CSubOtherPellarPanel* OtherPanel(CMainFrame& frame)
{
    for (CSubPanelBase* page : frame.View()->SubControlPanel()->Pages()) {
        if (auto* other = dynamic_cast<CSubOtherPellarPanel*>(page)) {
            return other;
        }
    }
    return nullptr;
}

// The tab of the Other page, as a user clicks it.
::testing::AssertionResult ClickOtherPageTab(CMainFrame& frame)
{
    CSubControlPanelBase* sub = frame.View()->SubControlPanel();
    const auto& pages = sub->Pages();
    const auto found = std::find(pages.begin(), pages.end(), OtherPanel(frame));
    if (found == pages.end()) {
        return ::testing::AssertionFailure() << "no Other page";
    }
    CTabCtrlEx* tabs = sub->Tabs();
    return UserClick(tabs, tabs->tabRect(static_cast<int>(found - pages.begin())).center());
}

// What the user does at once with picking the second display, before the program has taken
// up either click.
enum class SecondRequest { OtherPageFirst, ReloadAfter };

class ReadJobTest : public SimWallWindowTest, public ::testing::WithParamInterface<SecondRequest> {
protected:
    void SetUp() override
    {
        SimWallWindowTest::SetUp();
        // A held answer must not run into the reply time-out while the program is slow to take
        // up the second request.
        StartWall(kModelType, 2, "127.0.226.1", 60000);
    }

    ScopedModelType m_model{kModelType};
    ScopedConnectionMode m_lan{kConnectionModeLan};
};

}  // namespace

TEST_P(ReadJobTest, AReadAskedForWhileOneRunsWaitsForIt)
{
    RecordingCommands commands;
    CMainFrame frame(commands);
    CMainControlPanel* panel = OpenWindow(frame);
    CSimDisplay& display = m_wall->Display(1);
    // Without automatic transfer no completion thread runs, so Reload takes up nothing posted
    // before it while it waits for that thread.
    ASSERT_TRUE(UserClick(panel->GetDlgItem(CMainControlPanel::kAutoTransferId)));
    ASSERT_EQ(AutoTransfer.load(), 0);
    if (GetParam() == SecondRequest::ReloadAfter) {
        // Reload reads the page shown: the Other page, as picking it reads it.
        ASSERT_TRUE(ClickOtherPageTab(frame));
        ASSERT_TRUE(ProcessEventsUntil([] { return OpenWaitDialogs() == 0; }));
        SettleEvents();
    } else {
        ASSERT_TRUE(ClickOtherPageTab(frame));
    }
    // Picking the display asks it for its on-screen-display state at once; the reads come after.
    ASSERT_TRUE(UserClickRow(panel->DisplayList(), 1));
    display.ClearReceived();
    ReplyHold hold(display);
    hold.Arm();

    // The display selection that the click posted is taken up inside the first read's wait
    // dialog; its last step before it asks for a read restarts the sender. Once it has, and a
    // read's request is held at the display, the next tick sees the read jobs that run.
    const size_t callsBefore = commands.calls.size();
    const auto selectionTakenUp = [&] {
        return std::find(commands.calls.begin() + static_cast<std::ptrdiff_t>(callsBefore), commands.calls.end(),
                         "Start") != commands.calls.end();
    };
    int jobsWhenTakenUp = -1;
    // Posted messages that wait while a nested event loop begins are taken up in it only once
    // something new is posted (Qt's GLib event dispatcher): each tick posts a no-op as well.
    QObject receiver;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        if (jobsWhenTakenUp < 0 && hold.IsHeld() && selectionTakenUp()) {
            jobsWhenTakenUp = OpenWaitDialogs();
            hold.Release();
        }
    });
    watch.start(1);
    if (GetParam() == SecondRequest::ReloadAfter) {
        ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kReloadId));
    }
    // The window must go on serving while a read's answer is held at the display: a selection
    // that asks the display itself before the running read has ended waits on that answer, until
    // the gate gives up.
    ASSERT_TRUE(ProcessEventsUntil([&] { return jobsWhenTakenUp >= 0 && OpenWaitDialogs() == 0; }))
        << (hold.TimedOut() ? "the window stood still behind the held answer" : "") << "\n"
        << Requests(display);
    watch.stop();
    SettleEvents();

    EXPECT_EQ(jobsWhenTakenUp, 1) << "read jobs of one display at once";
    // The Other page's values were read once, and the eco mode that the read switches off for
    // them is back as the display had it.
    EXPECT_EQ(CountReceived(display, "QSU:AOF"), 1) << Requests(display);
    EXPECT_EQ(AskText(display, "QSU:ECS"), "1");
    // The page shows what was read.
    auto* eco = OtherPanel(frame)->ControlAs<QComboBox>(kEcoModeComboId);
    EXPECT_TRUE(eco->isVisible() && eco->isEnabled());
    EXPECT_EQ(eco->currentIndex(), 1) << eco->currentText().toStdString();
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(QuickUser, ReadJobTest,
                         ::testing::Values(SecondRequest::OtherPageFirst, SecondRequest::ReloadAfter),
                         [](const ::testing::TestParamInfo<SecondRequest>& info) {
                             return info.param == SecondRequest::OtherPageFirst ? "PicksAPageThenADisplay"
                                                                                : "PicksADisplayThenReload";
                         });
