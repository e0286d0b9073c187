// The main window with its two panels, headless: the recording command manager, scripted
// message boxes and display objects that are never opened (nothing goes on the wire).

#include "app/monitortable.h"
#include "control/commandsendmgr.h"
#include "model/pellardisplaydevice.h"
#include "tests/view/common/userinput.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/mainwindow/childview.h"
#include "view/common/checklistboxex.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/settings/subcolormatchingcorrinpanel.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subremotecontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <memory>

namespace {

// Builds the real window with both panels' message boxes answered from a script. A test must set
// the model type, the connection mode and the displays before it creates one, since the
// constructor already shows the window and runs the first selection.
struct FrameUnderTest {
    explicit FrameUnderTest(IDisplayCommands& commands) : frame(commands)
    {
        // Both hooks are in place before show(), so that a question raised while the window starts
        // is scripted too and no real box can block the run.
        main()->messageBox = boxes.Box();
        sub()->messageBox = boxes.Box();
        frame.show();
        // The selection sequence that the list fill posts.
        QCoreApplication::processEvents();
        // A handler run by the first pass can post a further message; the second pass picks that
        // up.
        QCoreApplication::processEvents();
    }
    CMainControlPanel* main() const { return frame.View()->MainControlPanel(); }
    CSubControlPanelBase* sub() const { return frame.View()->SubControlPanel(); }
    template <typename T>
    T* control(int id) const
    {
        return main()->GetDlgItemAs<T>(id);
    }
    // An edit on a real second-generation page: a value in its edit copy.
    void MarkEdited(int code) const
    {
        // The cast is unchecked, so the page of this code must exist and be a second-generation
        // one. Only the page's edit copy changes, not the display object in the manager, and that
        // difference is what HasEditData() reports.
        static_cast<CPellarDisplayDevice*>(sub()->FindPage(code)->GetEditDevice())->SetEcoMode(1);
    }
    // Collects the page codes by really switching through the tabs. This leaves the last tab
    // current, and leaving a page may raise a question, so answers have to be scripted beforehand.
    // Without tabs the result is empty.
    std::vector<int> codes() const
    {
        std::vector<int> result;
        for (int i = 0; i < sub()->Tabs()->count(); ++i) {
            sub()->Tabs()->setCurrentIndex(i);
            result.push_back(sub()->GetPageCode());
        }
        return result;
    }
    // Declared before the frame, so it is destroyed after it: the panels' hooks answer from this
    // object for as long as the window lives.
    ScriptedBoxes boxes;
    CMainFrame frame;
};

// Runs the event loop a fixed number of times, because a handler may post the next message of a
// sequence. It does not wait for time to pass, so it suits posted messages but not timers or
// replies.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

}  // namespace

// Covers three sources of the geometry: the primary monitor when nothing is saved, a resize by the
// window system, and the saved bounds, which closing the window writes back.
TEST_F(MainWindowTest, OpensAtTheSavedCornerOrCentredAndTheSubPanelFollowsTheWidth)
{
    AddDevice(1);
    RecordingCommands commands;
    // The secondary monitor is added first and lies left of the origin, so taking the first entry
    // or assuming a zero origin would give the wrong position. The primary one is known only by
    // its flag.
    SetMonitorEnumerator([](MonitorTable& table) {
        MonitorInfo second;
        second.monitor = ScreenRect{-1280, 0, 0, 1024};
        table.AddMonitorToTable(second);
        MonitorInfo primary;
        // The offset origin and the odd height make the centring visible: (1920 - 1024) / 2 = 448
        // is added to 100, and 313 / 2 = 156 to 50.
        primary.monitor = ScreenRect{100, 50, 100 + 1920, 50 + 1081};
        primary.flags = kMonitorPrimary;
        table.AddMonitorToTable(primary);
    });
    // Drops monitors an earlier test may have left in the shared table.
    GetMonitorTable().Clear();
    {
        FrameUnderTest t(commands);
        EXPECT_EQ(t.frame.size(), QSize(1024, 768));
        EXPECT_EQ(t.frame.pos(), QPoint(100 + 448, 50 + 156));  // (1081 - 768) / 2 rounds down
        EXPECT_EQ(t.main()->width(), 256);
        // The main panel keeps 256 pixels and one more separates the panels, so the sub panel
        // starts at 257 and takes the rest: 767 of a 1024 pixel wide view.
        EXPECT_EQ(t.sub()->x(), 257);
        EXPECT_EQ(t.sub()->width(), t.frame.View()->width() - 257);
        t.frame.showMaximized();
        t.frame.resize(1500, 900);  // what a maximised window gets on a larger screen
        Settle();
        EXPECT_EQ(t.main()->width(), 256);
        EXPECT_EQ(t.sub()->width(), t.frame.View()->width() - 257);
        t.frame.close();
    }
    // The saved rectangle is only 60 x 60. Its corner is used and its size is not, so the window
    // still opens at 1024 x 768.
    GetUserSettings().mainWindowBounds = ScreenRect{140, 80, 200, 140};
    FrameUnderTest t(commands);
    EXPECT_EQ(t.frame.pos(), QPoint(140, 80));
    EXPECT_EQ(t.frame.size(), QSize(1024, 768));
    t.frame.move(60, 70);
    t.frame.close();
    // Right and bottom are exclusive here: the moved window is stored as 60, 70, 1084, 838.
    EXPECT_EQ(GetUserSettings().mainWindowBounds, (ScreenRect{60, 70, 60 + 1024, 70 + 768}));
    // The enumerator and the table are shared by the whole program, so the made-up monitors are
    // taken out again for the tests that follow.
    SetMonitorEnumerator({});
    GetMonitorTable().Clear();
}

// A window manager as X11's: it frames a window only once the window is shown, so that until
// then the window system reports no frame at all; then it moves the client below its title bar.
class LateFramedMainFrame : public CMainFrame {
public:
    using CMainFrame::CMainFrame;
    // Call this only after show(), since windowHandle() is null until the native window exists.
    // The margins are stored before the move, so that code reacting to the new geometry already
    // sees them through FrameMargins(). The client area shifts by the left and top margins and
    // keeps its size.
    void Frame(QMargins margins)
    {
        m_frame = margins;
        windowHandle()->setGeometry(geometry().translated(margins.left(), margins.top()));
    }
    // The client rectangle grown by the frame, which is what has to fit on the screen.
    QRect OuterRect() const { return geometry().marginsAdded(m_frame); }

protected:
    // Reports zero margins until Frame() is called, as a window system does that has not framed
    // the window yet.
    QMargins FrameMargins() const override { return m_frame; }

private:
    QMargins m_frame;
};

// On a 1366 x 768 laptop screen with nothing else on it, the window opens with its whole frame
// on the screen, also when the window manager tells the frame only after the window was shown:
// the client area shrinks by the title bar and the view scrolls.
TEST_F(MainWindowTest, OpensWithItsFrameInsideALaptopScreenOnceFramed)
{
    AddDevice(1);
    RecordingCommands commands;
    const QRect screen(0, 0, 1366, 768);
    SetMonitorEnumerator([screen](MonitorTable& table) {
        MonitorInfo laptop;
        // QRect's right() and bottom() are the last pixels inside, 1365 and 767, while ScreenRect
        // ends one past them; hence the + 1.
        laptop.monitor = ScreenRect{screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1};
        laptop.flags = kMonitorPrimary;
        table.AddMonitorToTable(laptop);
    });
    GetMonitorTable().Clear();
    const struct {
        const char* what;
        QMargins frame;
    } cases[] = {
        {"a 20 px title bar", QMargins(1, 20, 1, 1)},
        {"a 30 px title bar and 4 px borders", QMargins(4, 30, 4, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LateFramedMainFrame frame(commands);
        ScriptedBoxes boxes;
        frame.View()->MainControlPanel()->messageBox = boxes.Box();
        frame.View()->SubControlPanel()->messageBox = boxes.Box();
        frame.show();
        Settle();
        // The frame arrives after the window has settled at its opening size, so the window has to
        // correct itself a second time.
        frame.Frame(c.frame);
        Settle();
        // With the 20 pixel title bar and 1 pixel bottom border, 768 - 21 = 747 pixels remain for
        // the client area. Merely moving the window could not make it fit.
        EXPECT_TRUE(screen.contains(frame.OuterRect()))
            << frame.OuterRect().x() << "," << frame.OuterRect().y() << " " << frame.OuterRect().width() << "x"
            << frame.OuterRect().height();
        // As tall as the screen lets it be, the view as wide as its panels are laid out for.
        EXPECT_EQ(frame.OuterRect().height(), screen.height());
        // The view must not shrink with the window, as its panels are laid out for a fixed width.
        // The vertical bar takes room beside it, so a hidden horizontal bar shows that the window
        // left space for both.
        EXPECT_EQ(frame.View()->width(), CMainFrame::kWidth);
        auto* scroller = frame.findChild<QScrollArea*>(QStringLiteral("viewScroller"));
        ASSERT_NE(scroller, nullptr);
        EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
        // The title bar height keeps the two pictures apart: 20 and 30 in the file name.
        const QString shot = QStringLiteral("mainwindow-framed-%1.png").arg(c.frame.top());
        EXPECT_TRUE(frame.grab().save(QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(shot)));
        frame.close();
    }
    SetMonitorEnumerator({});
    GetMonitorTable().Clear();
}

// The model is set before each window is built, and the check covers the menu and the toolbar
// separately, since an item has to be present or absent in both.
TEST_F(MainWindowTest, AllNewOnlyWhereTheModelHasItAndFileButtonsFollowTheirItems)
{
    AddDevice(1);
    RecordingCommands commands;
    // The values sit around the edges of the range: 3 and 33 are just outside, 4 just inside, and
    // 20 well within it.
    for (int model : {1, 2, 3, 33, 34, 4, 20}) {
        SCOPED_TRACE(model);
        ScopedModelType type(model);
        FrameUnderTest t(commands);
        const bool allNew = model >= 4 && model <= 32;
        EXPECT_EQ(t.frame.MenuAction(CMainFrame::kAllNewId) != nullptr, allNew);
        EXPECT_EQ(t.frame.ToolBarButton(CMainFrame::kAllNewId) != nullptr, allNew);
        ASSERT_NE(t.frame.ToolBarButton(CMainFrame::kLoadAllId), nullptr);
        // Greyed or disabled: the item and its button; both states must be lifted.
        t.frame.SetFileItemGreyed(CMainFrame::kLoadAllId, true);
        // The two states are independent. Lifting the grey alone leaves the button off, and it
        // comes back only once the second state is lifted as well.
        t.frame.SetFileItemDisabled(CMainFrame::kLoadAllId, true);
        EXPECT_FALSE(t.frame.ToolBarButton(CMainFrame::kLoadAllId)->isEnabled());
        t.frame.SetFileItemGreyed(CMainFrame::kLoadAllId, false);
        EXPECT_FALSE(t.frame.ToolBarButton(CMainFrame::kLoadAllId)->isEnabled());
        t.frame.SetFileItemDisabled(CMainFrame::kLoadAllId, false);
        EXPECT_TRUE(t.frame.ToolBarButton(CMainFrame::kLoadAllId)->isEnabled());
    }
}

// Runs the same history steps online and offline. Offline nothing becomes available, even though
// the history holds batches to undo or redo.
TEST_F(MainWindowTest, UndoRedoFollowTheHistoryAndAreOffOfflineLikeAddAndDelete)
{
    AddDevice(1);
    AddDevice(2);
    RecordingCommands commands;
    CommandHistory& history = commands.History();
    const CommandFrameBatch batch(1);
    for (int mode : {kConnectionModeRs232c, kConnectionModeOffline}) {
        SCOPED_TRACE(mode);
        ScopedConnectionMode connection(mode);
        FrameUnderTest t(commands);
        const bool online = mode != kConnectionModeOffline;
        // The history belongs to the command manager, which outlives each round's window, so the
        // batches of the round before are removed first.
        history.Clear();
        history.Push(batch, batch);
        history.Push(batch, batch);
        // The batches go straight into the history, so nothing has told the window; the menu
        // follows only after this call.
        t.main()->UpdateUndoRedoMenu();
        EXPECT_EQ(t.frame.MenuAction(CMainFrame::kUndoId)->isEnabled(), online);
        EXPECT_FALSE(t.frame.MenuAction(CMainFrame::kRedoId)->isEnabled());
        // Two steps back use up both batches: undo has nothing left and redo has two.
        history.StepBack();
        history.StepBack();
        t.main()->UpdateUndoRedoMenu();
        EXPECT_FALSE(t.frame.MenuAction(CMainFrame::kUndoId)->isEnabled());
        EXPECT_EQ(t.frame.MenuAction(CMainFrame::kRedoId)->isEnabled(), online);
        EXPECT_EQ(t.control<QPushButton>(CMainControlPanel::kAddId)->isEnabled(), online);
        EXPECT_EQ(t.control<QPushButton>(CMainControlPanel::kDeleteId)->isEnabled(), online);
    }
    history.Clear();
}

TEST_F(MainWindowTest, TabsAndPageCodesByModel)
{
    AddDevice(1);
    RecordingCommands commands;
    // Tab position and page code are different things: for model 33 the second tab holds page 102.
    // Neighbouring sets differ by one page, as 18 lacks the 13 that 4 has, and 20 lacks the 24
    // that 5 has. Model 35 has no pages at all.
    const struct {
        int model;
        std::vector<int> codes;
    } cases[] = {
        {1, {0, 1, 2}},
        {18, {10, 11, 12}},
        {4, {10, 11, 12, 13}},
        {5, {20, 21, 22, 23, 24}},
        {20, {20, 21, 22, 23}},
        {33, {100, 102}},
        {35, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ScopedModelType type(c.model);
        FrameUnderTest t(commands);
        // A supply of Yes answers, so that a question raised while codes() walks through the tabs
        // cannot hold it on a page.
        t.boxes.answers.assign(20, 6);
        EXPECT_EQ(t.codes(), c.codes);
        if (c.codes.empty()) {
            EXPECT_EQ(t.sub()->GetPageCode(), -1);
        }
    }
}

TEST_F(MainWindowTest, ListLinesAndTheirOrder)
{
    CDisplayDevice* north = AddDevice(7, "North");
    ConnectionSettings settings;
    settings.SetLan("10.0.0.7", 1024, "", "", 500);
    ASSERT_EQ(north->OpenLan(settings), 0);  // nothing is ever sent to it
    // The ID is padded to three digits, and the address follows in brackets for a LAN display.
    EXPECT_EQ(CMainControlPanel::FormatDisplayListText(*north), "007 North (10.0.0.7)");
    CDisplayDevice* unnamed = AddDevice(std::nullopt, "South");
    // Without an ID the separating space stays, so the line begins with it.
    EXPECT_EQ(CMainControlPanel::FormatDisplayListText(*unnamed), " South");
    ClearDevices();

    // Displays that nothing answers (RS-232C, never opened): by ID, those without one first.
    AddDevice(12);
    // Added as 12, 3 and none, listed as none, 3, 12: the list sorts by ID and does not keep the
    // order of adding.
    AddDevice(3);
    AddDevice(std::nullopt, "X");
    RecordingCommands commands;
    FrameUnderTest t(commands);
    CCheckListBoxEx* list = t.main()->DisplayList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), " X");
    EXPECT_EQ(list->item(1)->text(), "003");
    EXPECT_EQ(list->item(2)->text(), "012");
}

TEST_F(MainWindowTest, TheCurrentDisplayStaysCheckedAndTargetsFollowTheBoxes)
{
    for (int id = 1; id <= 3; ++id) {
        AddDevice(id);
    }
    RecordingCommands commands;
    FrameUnderTest t(commands);
    CCheckListBoxEx* list = t.main()->DisplayList();
    CDisplayDeviceManager& devices = GetDisplayDeviceManager();
    ASSERT_EQ(t.main()->CurrentListIndex(), 0);
    EXPECT_EQ(devices.GetDeviceAt(0)->GetSelectionWord(), CDisplayDevice::kSelectionCurrent);

    // A click in the current display's box leaves it checked.
    list->SetCheck(0, Qt::Unchecked);
    // SetCheck() changes only the box, so the message that a real click causes is sent by hand.
    // The handler then puts the current display's check back.
    t.main()->SendAppMessage(WM_DISPLAY_CHECK_TOGGLED, 0, 0);
    EXPECT_EQ(list->GetCheck(0), Qt::Checked);
    list->SetCheck(2, Qt::Checked);
    t.main()->SendAppMessage(WM_DISPLAY_CHECK_TOGGLED, 2, 0);
    EXPECT_TRUE(devices.GetDeviceAt(2)->IsSelected());

    EXPECT_TRUE(quilvane::test::UserClick(t.control<QPushButton>(CMainControlPanel::kAllOnId)));
    std::vector<CDisplayDevice*> targets;
    devices.GetSelectedDevices(targets);
    EXPECT_EQ(targets.size(), 3U);
    EXPECT_TRUE(quilvane::test::UserClick(t.control<QPushButton>(CMainControlPanel::kAllOffId)));
    // The same vector is passed again without being emptied; the call replaces its content, as the
    // single entry shows.
    devices.GetSelectedDevices(targets);
    ASSERT_EQ(targets.size(), 1U);
    EXPECT_EQ(targets[0], devices.GetCurrentDevice());
    EXPECT_EQ(list->GetCheck(0), Qt::Checked);
    EXPECT_EQ(list->GetCheck(1), Qt::Unchecked);
}

TEST_F(MainWindowTest, AddIsDisabledAtTheModelsDisplayLimit)
{
    RecordingCommands commands;
    for (const auto& [model, modelLimit] : {std::pair{2, 25}, std::pair{5, 100}}) {
        SCOPED_TRACE(model);
        const int limit = modelLimit;  // a plain variable: clang 14 cannot capture a structured binding
        ScopedModelType type(model);
        // Each round numbers its displays from 1 again, so those of the round before must go
        // first.
        ClearDevices();
        // Stops one short of the limit: 24 displays for model 2 and 99 for model 5, so exactly one
        // more can be added.
        for (int id = 1; id < limit; ++id) {
            AddDevice(id);
        }
        FrameUnderTest t(commands);
        auto* add = t.control<QPushButton>(CMainControlPanel::kAddId);
        EXPECT_TRUE(add->isEnabled());
        // The connection dialog adds one more display.
        t.main()->runAddDialog = [&](QWidget*) {
            AddDevice(limit);
            // Stands for a dialog closed with OK, after which the panel takes the new display into
            // its list.
            return 1;
        };
        add->click();
        Settle();
        EXPECT_EQ(t.main()->DisplayList()->count(), limit);
        EXPECT_FALSE(add->isEnabled());
    }
}

TEST_F(MainWindowTest, DeletingTheLastLineSelectsTheOneBeforeAndRestartsCompletion)
{
    for (int id = 1; id <= 3; ++id) {
        AddDevice(id);
    }
    RecordingCommands commands;
    FrameUnderTest t(commands);
    ASSERT_TRUE(commands.IsCompletionRunning());
    t.main()->DisplayList()->setCurrentRow(2);
    // The selection is carried out by posted messages, so the current display changes only after
    // these have run.
    Settle();
    CDisplayDevice* last = GetDisplayDeviceManager().GetCurrentDevice();
    ASSERT_EQ(last->GetDisplayId(), 3);
    // Read now, because the display object no longer exists once the deletion is confirmed.
    const int serial = last->GetSerialNumber();

    // No keeps the display.
    t.boxes.answers = {7};
    t.control<QPushButton>(CMainControlPanel::kDeleteId)->click();
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 3);

    // Leaves only the calls of the confirmed deletion in the record.
    commands.calls.clear();
    t.control<QPushButton>(CMainControlPanel::kDeleteId)->click();
    Settle();
    EXPECT_EQ(t.boxes.shown.back(), "Question.DeleteDisplay");
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 2);
    EXPECT_EQ(t.main()->DisplayList()->count(), 2);
    // Rows 0 and 1 remain of three, so the selection falls back from row 2 to row 1, the display
    // with ID 2.
    EXPECT_EQ(t.main()->DisplayList()->currentRow(), 1);
    EXPECT_EQ(GetDisplayDeviceManager().GetCurrentDevice()->GetDisplayId(), 2);
    ASSERT_GE(commands.calls.size(), 4U);
    // The threads must be stopped before the display is unregistered, or they could still be using
    // it. Only the first four calls are compared, since the selection of the neighbouring line
    // adds its own after them.
    EXPECT_EQ(std::vector<std::string>(commands.calls.begin(), commands.calls.begin() + 4),
              (std::vector<std::string>{"StopCompletion", "Stop", "Unregister " + std::to_string(serial), "Start"}));
    EXPECT_EQ(commands.calls.back(), "StartCompletion");
    EXPECT_TRUE(commands.IsCompletionRunning());
    EXPECT_TRUE(t.control<QPushButton>(CMainControlPanel::kAddId)->isEnabled());
}

TEST_F(MainWindowTest, SelectionRebindsTheThreadsInOrderAndARefusalKeepsThePreviousDisplay)
{
    AddDevice(1);
    AddDevice(2);
    RecordingCommands commands;
    FrameUnderTest t(commands);
    CDisplayDevice* second = GetDisplayDeviceManager().GetDeviceAt(1);
    commands.calls.clear();
    t.main()->DisplayList()->setCurrentRow(1);
    Settle();
    // The whole record is compared, so an extra call fails as well as a wrong order: completion
    // stops first and starts last, with the rebinding enclosed between Stop and Start.
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"StopCompletion", "Stop",
                                                        "SelectDisplay " + std::to_string(second->GetSerialNumber()),
                                                        "Start", "StartCompletion"}));
    EXPECT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), second);
    EXPECT_EQ(GetDisplayCommandManager().GetSendMgr().GetOwnConnection().GetSerialNumber(),
              second->GetSerialNumber());

    // With page edits and Auto Transfer off, No to the question keeps the display.
    t.control<QCheckBox>(CMainControlPanel::kAutoTransferId)->click();
    ASSERT_EQ(AutoTransfer.load(), 0);
    t.MarkEdited(t.sub()->GetPageCode());  // the real picture page
    t.boxes.answers = {7};
    // The list has already moved to row 0 when the question comes up, so No has to bring the row
    // back to 1 as well as keep the display.
    t.main()->DisplayList()->setCurrentRow(0);
    Settle();
    EXPECT_EQ(t.boxes.shown.back(), "Question.ClearEditData");
    EXPECT_EQ(GetDisplayDeviceManager().GetCurrentDevice(), second);
    EXPECT_EQ(t.main()->DisplayList()->currentRow(), 1);
    EXPECT_TRUE(t.sub()->HasEditData());
}

TEST_F(MainWindowTest, LeavingAPageAsksOnlyWithoutAutoTransferAndEmptiesTheHistory)
{
    AddDevice(1);
    RecordingCommands commands;
    FrameUnderTest t(commands);
    CTabCtrlEx* tabs = t.sub()->Tabs();
    CommandHistory& history = commands.History();
    const CommandFrameBatch batch(1);

    // Auto Transfer on: the edits go without a question.
    ASSERT_EQ(AutoTransfer.load(), 1);
    t.MarkEdited(20);  // the real picture page
    history.Push(batch, batch);
    t.main()->UpdateUndoRedoMenu();
    ASSERT_TRUE(t.frame.MenuAction(CMainFrame::kUndoId)->isEnabled());
    // The remote tab (3): the other tab (2) is the real other-settings page now.
    tabs->setCurrentIndex(3);
    Settle();
    EXPECT_TRUE(t.boxes.shown.empty());
    EXPECT_FALSE(t.sub()->FindPage(20)->HasEditData());
    EXPECT_EQ(history.GetBatchCount(), 0);
    EXPECT_FALSE(t.frame.MenuAction(CMainFrame::kUndoId)->isEnabled());  // WM_UPDATE_UNDO_REDO handled

    // Off: No stays on the page with its edits; Yes leaves. (The remote page has no edits.)
    t.control<QCheckBox>(CMainControlPanel::kAutoTransferId)->click();
    ASSERT_EQ(AutoTransfer.load(), 0);
    tabs->setCurrentIndex(0);
    Settle();
    ASSERT_TRUE(t.boxes.shown.empty());
    t.MarkEdited(20);
    history.Push(batch, batch);
    // Answers are used in order: the first attempt to leave gets No, the second Yes.
    t.boxes.answers = {7, 6};
    tabs->setCurrentIndex(3);
    // Checked without Settle(), because the refusal has to take effect within the tab change
    // itself.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(t.sub()->FindPage(20)->HasEditData());
    // Staying keeps the undo history along with the edits; it is emptied only when the page is
    // really left.
    EXPECT_EQ(history.GetBatchCount(), 1);
    tabs->setCurrentIndex(3);
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_FALSE(t.sub()->FindPage(20)->HasEditData());
    EXPECT_EQ(history.GetBatchCount(), 0);
    EXPECT_EQ(t.boxes.shown, (std::vector<std::string>{"Question.ClearEditData", "Question.ClearEditData"}));
}

TEST_F(MainWindowTest, LeavingTheRemotePageAfterItsCommandsOffersToReadAgain)
{
    CDisplayDevice* device = AddDevice(1);
    RecordingCommands commands;
    FrameUnderTest t(commands);
    CTabCtrlEx* tabs = t.sub()->Tabs();
    for (const int answer : {7, 6}) {
        SCOPED_TRACE(answer);
        // The version serves as the mark of what was read from the display. It is set anew each
        // round and must survive No (7), while Yes (6) discards it so that it is read again.
        device->SetVersion("V1.00 PA");
        tabs->setCurrentIndex(3);
        Settle();
        ASSERT_EQ(t.sub()->GetPageCode(), 23);
        // A reported click of the remote page (no display is checked, nothing is sent).
        static_cast<CSubRemoteControl*>(t.sub()->FindPage(23))->ReportJobResult(0, true);
        t.boxes.shown.clear();
        t.boxes.answers = {answer};
        tabs->setCurrentIndex(0);
        EXPECT_EQ(t.boxes.shown, std::vector<std::string>{"Remote.ReCache"});
        EXPECT_EQ(device->GetVersion().has_value(), answer != 6);
        Settle();
    }
}

TEST_F(MainWindowTest, AColourMatchingPatternLocksTabsFileCommandsAndControls)
{
    AddDevice(1);
    RecordingCommands commands;
    FrameUnderTest t(commands);
    CTabCtrlEx* tabs = t.sub()->Tabs();
    tabs->setCurrentIndex(1);
    Settle();
    ASSERT_EQ(t.sub()->GetPageCode(), 21);
    const int fileIds[] = {CMainFrame::kAllNewId, CMainFrame::kLoadAllId, CMainFrame::kSaveAllId, CMainFrame::kReloadId};
    const int controls[] = {CMainControlPanel::kInputId,   CMainControlPanel::kPictureId, CMainControlPanel::kTestModeId,
                            CMainControlPanel::kTilingId,  CMainControlPanel::kPowerOnId, CMainControlPanel::kStandbyId,
                            CMainControlPanel::kRenameId, CMainControlPanel::kAddId};
    // The order matters: both rounds use the same window, so 0 has to lift the lock that 1 has
    // set.
    for (const int pattern : {1, 0}) {
        SCOPED_TRACE(pattern);
        // Chosen in the colour-matching page's test-pattern combo, as a user would.
        auto* colorMatching = dynamic_cast<CSubColorMatchingCorrinPanel*>(t.sub()->FindPage(21));
        ASSERT_NE(colorMatching, nullptr);
        auto* patterns = colorMatching->ControlAs<QComboBox>(CSubColorMatchingCorrinPanel::kTestPatternComboId);
        // The entry is looked up by its stored value, so the test does not depend on the order of
        // the list.
        const int index = patterns->findData(QVariant::fromValue<qint64>(pattern));
        ASSERT_GE(index, 0);
        patterns->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the signal is sent by hand.
        emit patterns->activated(index);
        const bool on = pattern > 0;
        for (int tab : {0, 2, 3, 4}) {
            EXPECT_EQ(tabs->IsTabDisabled(tab), on) << tab;
        }
        EXPECT_FALSE(tabs->IsTabDisabled(1));
        for (int id : fileIds) {
            EXPECT_EQ(t.frame.MenuAction(id)->isEnabled(), !on) << id;
            EXPECT_EQ(t.frame.ToolBarButton(id)->isEnabled(), !on) << id;
        }
        for (int id : controls) {
            // The input control is checked only while the pattern locks it; its state after the
            // release is left open here.
            if (id != CMainControlPanel::kInputId || on) {
                EXPECT_EQ(t.main()->GetDlgItem(id)->isEnabled(), !on) << id;
            }
        }
    }
}

TEST_F(MainWindowTest, TilingWarnsWhenTheTargetsExceedTheModelsMatrix)
{
    ScopedModelType type(14);  // a 5 x 5 matrix
    // One display more than the 5 x 5 = 25 places of the matrix.
    for (int id = 1; id <= 26; ++id) {
        AddDevice(id);
    }
    RecordingCommands commands;
    FrameUnderTest t(commands);
    int opened = 0;
    t.main()->openLayoutDialog = [&] { ++opened; };
    EXPECT_TRUE(quilvane::test::UserClick(t.control<QPushButton>(CMainControlPanel::kAllOnId)));
    t.control<QPushButton>(CMainControlPanel::kTilingId)->click();
    ASSERT_EQ(t.boxes.shown.size(), 1U);
    EXPECT_NE(t.boxes.shown[0].find("5 x 5"), std::string::npos) << t.boxes.shown[0];
    EXPECT_EQ(opened, 0);

    // One target fewer than the matrix holds: the dialog opens and the other lines are locked.
    EXPECT_TRUE(quilvane::test::UserClick(t.control<QPushButton>(CMainControlPanel::kAllOffId)));
    // Together with the current display in row 0 this makes two targets, well within the matrix.
    // Rows 0 and 1 are then the targets, and row 2 is one of the lines to be locked.
    t.main()->DisplayList()->SetCheck(1, Qt::Checked);
    t.main()->SendAppMessage(WM_DISPLAY_CHECK_TOGGLED, 1, 0);
    t.control<QPushButton>(CMainControlPanel::kTilingId)->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(t.main()->DisplayList()->IsItemEnabled(1));
    EXPECT_FALSE(t.main()->DisplayList()->IsItemEnabled(2));
    EXPECT_FALSE(t.control<QPushButton>(CMainControlPanel::kAddId)->isEnabled());
    EXPECT_FALSE(t.control<QPushButton>(CMainControlPanel::kTilingId)->isEnabled());
    // The replaced dialog never closes by itself, so its closing message is sent by hand; this is
    // what unlocks the list and the buttons.
    t.main()->SendAppMessage(WM_LAYOUT_CLOSED, 0, 0);
    EXPECT_TRUE(t.main()->DisplayList()->IsItemEnabled(2));
    EXPECT_TRUE(t.control<QPushButton>(CMainControlPanel::kAddId)->isEnabled());
}
