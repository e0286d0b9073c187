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
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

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
    CMainFrameWallCommands* wall = m_wallCommands.get();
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

    setCentralWidget(m_view);
    CMainControlPanel* panel = m_view->MainControlPanel();
    panel->menuAction = [this](int id) { return MenuAction(id); };
    panel->setFileItemGreyed = [this](int id, bool greyed) { SetFileItemGreyed(id, greyed); };
    panel->setFileItemDisabled = [this](int id, bool disabled) { SetFileItemDisabled(id, disabled); };
    PlaceWindow();
}

CMainFrame::~CMainFrame() = default;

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

void CMainFrame::ApplyFileItemState(int commandId)
{
    if (QAction* action = MenuAction(commandId)) {
        action->setEnabled(!m_greyed[commandId] && !m_disabled[commandId]);
    }
}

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
    // The window is moved, minimised and maximised but never made smaller than it opens: the
    // pages are laid out for this size.
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    move(left, top);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlaceAutoAdjustButton();
}

void CMainFrame::PlaceAutoAdjustButton()
{
    m_autoAdjust->setGeometry(m_toolBar->width() - 188, 0, 168, std::max(m_toolBar->height() - 2, 20));
    m_autoAdjust->raise();
}

void CMainFrame::EnableExitConfirmation()
{
    confirmExit = [this] { return m_wallCommands->ConfirmExit(); };
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (confirmExit && !confirmExit()) {
        event->ignore();
        return;
    }
    // The rectangle of the normal (not maximised) window, its corner where move() puts it.
    const QPoint frameOffset = frameGeometry().topLeft() - geometry().topLeft();
    const QRect normal = isMaximized() && normalGeometry().isValid() ? normalGeometry() : geometry();
    const QPoint corner = normal.topLeft() + frameOffset;
    GetUserSettings().mainWindowBounds =
        ScreenRect{corner.x(), corner.y(), corner.x() + normal.width(), corner.y() + normal.height()};
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnAutoAdjust()
{
    CAutoAdjustCommand command(this, *m_view->MainControlPanel());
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
