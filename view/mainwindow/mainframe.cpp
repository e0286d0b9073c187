/*
 * Builds the main window: menus and a toolbar over a scrollable view, with the window kept inside
 * the screen. The constructor registers each menu action under its command id, and the toolbar,
 * the control panel's callbacks and the enabling code look it up there, so the menus are built
 * first. Placement has two stages: PlaceWindow picks a position before the window is shown, and
 * FitOnScreen corrects it at the first show and again when the frame margins change. Closing may
 * ask for confirmation, then stores the rectangle that PlaceWindow reads.
 */
#include "view/mainwindow/mainframe.h"

#include "app/stringtable.h"
#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/monitortable.h"
#include "app/usersettings.h"
#include "view/autoadjust/autoadjustcommand.h"
#include "view/mainwindow/childview.h"
#include "view/common/aboutdlg.h"
#include "view/common/uitext.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframewallcommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

// The button takes m_toolBar as its parent, so m_toolBar must be declared before m_autoAdjust in
// the class: members are initialised in declaration order, not in the order written here.
CMainFrame::CMainFrame(IDisplayCommands& commands, QWidget* parent)
    : QMainWindow(parent), m_view(new CChildView(commands, this)), m_toolBar(new QToolBar(this)),
      m_autoAdjust(new QToolButton(m_toolBar))
{
    setWindowTitle(UiTextByKey("Word.ApplicationName"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    QMenu* file = menuBar()->addMenu(UiLabelByKey("Main.Menu.File"));
    m_wallCommands = std::make_unique<CMainFrameWallCommands>(commands, this, m_view->MainControlPanel(),
                                                              m_view->SubControlPanel());
    // The menu lambdas keep this raw pointer, so m_wallCommands must not be replaced while the
    // actions can still fire.
    CMainFrameWallCommands* wall = m_wallCommands.get();
    // Without this item MenuAction(kAllNewId) returns null, which the toolbar loop and
    // ApplyFileItemState both accept: the button is left out and state changes for the id have no
    // effect.
    if (ModelSupportsAllNewAdjustmentData()) {
        connect(AddCommand(file, kAllNewId, StringKey("Main.Menu.MakeAllNewAdjustmentData")), &QAction::triggered,
                this, [wall] { wall->OnAllNew(); });
    }
    connect(AddCommand(file, kLoadAllId, StringKey("Main.Menu.LoadAllAdjustmentDataFromPc")), &QAction::triggered,
            this, [wall] { wall->OnLoadAll(); });
    connect(AddCommand(file, kSaveAllId, StringKey("Main.Menu.SaveAdjustmentDataToPc")), &QAction::triggered, this,
            [wall] { wall->OnSaveAll(); });
    connect(AddCommand(file, kReloadId, StringKey("Main.Menu.Reload")), &QAction::triggered, this,
            [wall] { wall->OnReload(); });
    file->addSeparator();
    connect(AddCommand(file, kExitId, StringKey("Main.Menu.Exit")), &QAction::triggered, this, [this] { close(); });
    QMenu* edit = menuBar()->addMenu(UiLabelByKey("Main.Menu.Edit"));
    connect(AddCommand(edit, kUndoId, StringKey("Main.Menu.Undo")), &QAction::triggered, this,
            [wall] { wall->OnUndo(); });
    connect(AddCommand(edit, kRedoId, StringKey("Main.Menu.Redo")), &QAction::triggered, this,
            [wall] { wall->OnRedo(); });
    QMenu* version = menuBar()->addMenu(UiLabelByKey("Main.Menu.Version"));
    connect(AddCommand(version, kVersionId, StringKey("Main.Menu.Version")), &QAction::triggered, this, [this] { OnVersion(); });

    // The toolbar shares the menu's actions, so greying an item greys its button.
    m_toolBar->setObjectName(QStringLiteral("ctl59392"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 15));
    const struct {
        int id;
        QStyle::StandardPixmap icon;
    } buttons[] = {{kAllNewId, QStyle::SP_FileIcon},
                   {kLoadAllId, QStyle::SP_DialogOpenButton},
                   {kSaveAllId, QStyle::SP_DialogSaveButton},
                   {kReloadId, QStyle::SP_BrowserReload},
                   {0, QStyle::SP_CustomBase},
                   {kUndoId, QStyle::SP_ArrowBack},
                   {kRedoId, QStyle::SP_ArrowForward}};
    for (const auto& button : buttons) {
        // Id 0 stands for a separator and must be caught before the lookup, since no action is
        // registered under it.
        if (button.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        if (QAction* action = MenuAction(button.id)) {
            action->setIcon(style()->standardIcon(button.icon));
            m_toolBar->addAction(action);
            if (QWidget* widget = m_toolBar->widgetForAction(action)) {
                widget->setFixedSize(28, 24);
            }
        }
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    m_autoAdjust->setObjectName(QStringLiteral("ctl%1").arg(kAutoAdjustId));
    m_autoAdjust->setText(UiLabelByKey("Main.AutoAdjust"));
    m_autoAdjust->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_autoAdjust->setGeometry(0, 0, 119, 20);
    connect(m_autoAdjust, &QToolButton::clicked, this, [this] { OnAutoAdjust(); });

    // The panels keep the size they have in a kWidth x kHeight window, the size their pages are
    // laid out for; a shorter window scrolls them.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("viewScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // Size hints are used because nothing has been laid out yet, and they are right only once the
    // menus and toolbar are filled. With hints of 22 and 26 the view is never less than kHeight -
    // 48 high; when the scroll area is smaller than that, it shows scroll bars instead of
    // squeezing the view.
    m_view->setMinimumSize(kWidth, kHeight - menuBar()->sizeHint().height() - m_toolBar->sizeHint().height());
    scroller->setWidget(m_view);
    setCentralWidget(scroller);
    CMainControlPanel* panel = m_view->MainControlPanel();
    // The panel was created together with m_view, before any action existed, so it can reach the
    // menu only from here on.
    panel->menuAction = [this](int id) { return MenuAction(id); };
    panel->setFileItemGreyed = [this](int id, bool greyed) { SetFileItemGreyed(id, greyed); };
    panel->setFileItemDisabled = [this](int id, bool disabled) { SetFileItemDisabled(id, disabled); };
    PlaceWindow();
}

// Defined here, where CMainFrameWallCommands is a complete type, as the unique_ptr needs that to
// delete it.
CMainFrame::~CMainFrame() = default;

// The object name is derived from the id, so 57643 becomes ctl57643. Registering an id twice would
// leave both items in the menu, but lookups would find only the later one.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const char* key)
{
    QAction* action = menu->addAction(UiLabelByKey(key));
    action->setObjectName(QStringLiteral("ctl%1").arg(id));
    m_actions[id] = action;
    return action;
}

QAction* CMainFrame::MenuAction(int commandId) const
{
    const auto at = m_actions.find(commandId);
    return at == m_actions.end() ? nullptr : at->second;
}

// Null both for an unknown id and for an action that is in a menu but not on the toolbar, such as
// Exit.
QWidget* CMainFrame::ToolBarButton(int commandId) const
{
    QAction* action = MenuAction(commandId);
    return action ? m_toolBar->widgetForAction(action) : nullptr;
}

void CMainFrame::SetFileItemGreyed(int commandId, bool greyed)
{
    m_greyed[commandId] = greyed;
    ApplyFileItemState(commandId);
}

void CMainFrame::SetFileItemDisabled(int commandId, bool disabled)
{
    m_disabled[commandId] = disabled;
    ApplyFileItemState(commandId);
}

// The two reasons are kept apart so that ending one does not cancel the other: an item both greyed
// and disabled stays off when only the disabling is lifted.
void CMainFrame::ApplyFileItemState(int commandId)
{
    if (QAction* action = MenuAction(commandId)) {
        action->setEnabled(!m_greyed[commandId] && !m_disabled[commandId]);
    }
}

// Only the corner of the saved rectangle is restored; its size merely shows that something was
// saved, and the window opens at kWidth x kHeight. With nothing saved it is centred: a primary
// monitor spanning 1920 to 3840 gives left = 1920 + (1920 - kWidth) / 2. With no primary monitor
// either, it goes to 0, 0.
void CMainFrame::PlaceWindow()
{
    const ScreenRect saved = GetUserSettings().mainWindowBounds;
    int left = 0;
    int top = 0;
    if (saved.right - saved.left > 0 && saved.bottom - saved.top > 0) {
        left = saved.left;
        top = saved.top;
    } else if (const MonitorInfo* primary = GetMonitorTable().FindPrimaryMonitor()) {
        const ScreenRect& monitor = primary->monitor;
        left = monitor.left + (monitor.right - monitor.left - kWidth) / 2;
        top = monitor.top + (monitor.bottom - monitor.top - kHeight) / 2;
    }
    setMinimumSize(kWidth, kLeastHeight);
    resize(kWidth, kHeight);
    move(left, top);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Fits at the first show only, so hiding and showing again keeps the place the user chose. The
    // flag is set before the call, so a show event arriving during the fit cannot start another.
    if (!m_fittedOnScreen) {
        m_fittedOnScreen = true;
        FitOnScreen();
    }
}

// Returns an invalid rectangle when neither the table nor Qt knows a screen; FitOnScreen then
// leaves the window alone.
QRect CMainFrame::FreeScreenArea() const
{
    // The program's monitor table where it knows the monitors (the monitor the window lies on
    // most, its work area less the desktop's panels), else the screen Qt shows the window on.
    const QRect frame = geometry().marginsAdded(FrameMargins());
    MonitorTable& table = GetMonitorTable();
    table.FindPrimaryMonitor();
    QRect best;
    long long bestOverlap = -1;
    for (size_t i = 0; i < table.Count(); ++i) {
        const MonitorInfo& info = table.At(i);
        // A work area without width counts as unknown, and the whole monitor is used instead.
        const ScreenRect& r = info.workArea.right > info.workArea.left ? info.workArea : info.monitor;
        // QRect's corners are inclusive while the table's right and bottom are exclusive: 0 to
        // 1920 becomes 0 to 1919, still 1920 wide.
        const QRect area(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        const QRect overlap = area.intersected(frame);
        const long long size = overlap.isEmpty() ? 0 : static_cast<long long>(overlap.width()) * overlap.height();
        // Starting from -1 lets even a monitor without overlap be chosen, and ties go to the
        // primary one. A window saved on a monitor since unplugged overlaps none, so all tie at 0
        // and the primary wins.
        if (size > bestOverlap || (size == bestOverlap && info.flags == kMonitorPrimary)) {
            best = area;
            bestOverlap = size;
        }
    }
    if (best.isValid()) {
        return best;
    }
    const QScreen* screen = this->screen();
    return screen ? screen->availableGeometry() : QRect();
}

// Before the native window exists there is no handle, and the margins count as zero.
QMargins CMainFrame::FrameMargins() const
{
    const QWindow* window = windowHandle();
    return window != nullptr ? window->frameMargins() : QMargins();
}

void CMainFrame::FitOnScreen()
{
    const QMargins margins = FrameMargins();
    // Recorded before the early return and before setGeometry, whose move and resize events come
    // back through RefitWhenFrameChanged; equal margins there stop the fit from calling itself
    // again.
    m_fittedMargins = margins;
    const QRect area = FreeScreenArea();
    if (!area.isValid() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        return;
    }
    const QRect frame = geometry().marginsAdded(margins);
    const QSize decoration(margins.left() + margins.right(), margins.top() + margins.bottom());
    // The minimum size is applied last and so wins over the screen. A 1024 x 728 area with 16 x 39
    // of frame allows a client area of 1008 x 689, unless the minimum is larger.
    QSize fitted = size().boundedTo(area.size() - decoration).expandedTo(minimumSize());
    if (fitted.height() < size().height()) {
        // Shorter, the view gets a vertical scroll bar; room for it beside the view where there is
        // (once: a second fit finds the room already made).
        const int bar = static_cast<QScrollArea*>(centralWidget())->verticalScrollBar()->sizeHint().width();
        fitted.setWidth(std::min(std::max(fitted.width(), kWidth + bar), area.width() - decoration.width()));
    }
    const QSize outer = fitted + decoration;
    // The upper bound is the last position where the whole frame fits: in an area of 0 to 1919 a
    // frame 1200 wide may start at 720 at most, so one at 900 moves there. The inner max keeps
    // that bound from falling below the lower one, which std::clamp does not allow; a frame too
    // large for the area is aligned to its left and top edges.
    const int left = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (fitted != size() || QPoint(left, top) != frame.topLeft()) {
        // Placed by its client area, inside the frame whose margins were counted here.
        setGeometry(QRect(QPoint(left + margins.left(), top + margins.top()), fitted));
    }
}

void CMainFrame::RefitWhenFrameChanged()
{
    if (m_fittedOnScreen && isVisible() && FrameMargins() != m_fittedMargins) {
        FitOnScreen();
    }
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    RefitWhenFrameChanged();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlaceAutoAdjustButton();
    RefitWhenFrameChanged();
}

void CMainFrame::PlaceAutoAdjustButton()
{
    // The button is placed by hand, outside the toolbar's layout, so every resize must repeat
    // this. In a toolbar 1000 wide it spans 812 to 980, leaving 20 pixels at the right; raise()
    // keeps it above the other buttons.
    m_autoAdjust->setGeometry(m_toolBar->width() - 188, 0, 168, std::max(m_toolBar->height() - 2, 20));
    m_autoAdjust->raise();
}

// Until this is called confirmExit may be empty, and closeEvent then closes without asking.
void CMainFrame::EnableExitConfirmation()
{
    confirmExit = [this] { return m_wallCommands->ConfirmExit(); };
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A refusal leaves the window open and the saved bounds unchanged.
    if (confirmExit && !confirmExit()) {
        event->ignore();
        return;
    }
    // The rectangle of the normal (not maximised) window, its corner where move() puts it.
    const QPoint frameOffset = frameGeometry().topLeft() - geometry().topLeft();
    const QRect normal = isMaximized() && normalGeometry().isValid() ? normalGeometry() : geometry();
    const QPoint corner = normal.topLeft() + frameOffset;
    // The corner is the frame's, as move() expects, but the extent is the client area's: a frame
    // at 100, 50 around a 1000 x 700 client is stored as 100, 50, 1100, 750.
    GetUserSettings().mainWindowBounds =
        ScreenRect{corner.x(), corner.y(), corner.x() + normal.width(), corner.y() + normal.height()};
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnAutoAdjust()
{
    CAutoAdjustCommand command(this, *m_view->MainControlPanel());
    // The command keeps its own wizard unless the frame was given a replacement.
    if (runAutoAdjustWizard) {
        command.runWizard = runAutoAdjustWizard;
    }
    command.Run();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Coming back to the window gives the keyboard back to the remote-control page.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_view->MainControlPanel()->FocusRemotePage();
    }
}

void CMainFrame::OnVersion()
{
    CAboutDlg dialog(this);
    dialog.DoModal();
}
