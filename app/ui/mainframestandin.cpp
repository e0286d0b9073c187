/*
 * Sets up a plain main window with a centred message and a Help menu whose About action opens a
 * modal dialog.
 */
#include "app/ui/mainframestandin.h"

#include "view/common/aboutdlg.h"
#include "view/common/uitext.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>

CMainFrameStandIn::CMainFrameStandIn(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(UiTextByKey("Word.ApplicationName"));
    auto* text = new QLabel(UiTextByKey("StartUp.MainWindowPending"), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    setCentralWidget(text);
    QMenu* help = menuBar()->addMenu(UiTextByKey("Menu.Help"));
    QAction* about = help->addAction(UiTextByKey("Menu.About"));
    connect(about, &QAction::triggered, this, [this] { OnAppAbout(); });
    resize(1024, 768);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Uses the size set just above: on a 1920 by 1080 screen at the origin, the centre (959,
        // 539) minus (511, 383) gives (448, 156).
        move(screen->geometry().center() - rect().center());
    }
}

void CMainFrameStandIn::OnAppAbout()
{
    CAboutDlg dialog(this);
    dialog.DoModal();
}
