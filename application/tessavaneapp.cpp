#include "application/tessavaneapp.h"

#include "app/monitortable.h"
#include "app/pendrelhelper.h"
#include "app/settingsfolder.h"
#include "app/stringtable.h"
#include "app/usersettings.h"
#include "app/utilities.h"
#include "application/screensaverkeepawake.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/displaycommands.h"
#include "model/displaydevicemanager.h"
#include "platform/meters/argyllbackend.h"
#include "platform/programfolder.h"
#include "view/common/dialogids.h"
#include "view/common/messageboxbykey.h"
#include "view/connection/connectsettingdialog.h"
#include "view/mainwindow/mainframe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <clocale>

namespace {

ScreenRect ToScreenRect(const QRect& rect)
{
    // A rectangle's right and bottom lie just outside it.
    return ScreenRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

void EnumerateScreens(MonitorTable& table)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        MonitorInfo monitor;
        monitor.monitor = ToScreenRect(screen->geometry());
        monitor.workArea = ToScreenRect(screen->availableGeometry());
        monitor.flags = screen == primary ? kMonitorPrimary : 0;
        monitor.deviceName = screen->name().toStdString();
        if (!table.AddMonitorToTable(monitor)) {
            return;
        }
    }
}

}  // namespace

CTessavaneApp::CTessavaneApp()
{
    // QApplication takes the C library's number format from the desktop; on a German one "0.5"
    // would read as 0 and numbers would be written with a comma. Files, protocols and the edit
    // fields all use a dot.
    std::setlocale(LC_NUMERIC, "C");
    runConnectionDialog = [] {
        CConnectSettingDialog dialog(nullptr, 0);
        dialog.centre = 1;
        return dialog.DoModal();
    };
    createMainFrame = [] {
        auto frame = std::make_unique<CMainFrame>(GetDisplayCommands());
        frame->EnableExitConfirmation();
        return frame;
    };
    keepAwakePulse = [] { CScreenSaverKeepAwake::Pulse(); };
}

CTessavaneApp::~CTessavaneApp()
{
    m_keepAwake.StopAndJoin();
}

int CTessavaneApp::Run()
{
    if (!InitInstance()) {
        return ExitInstance();
    }
    if (m_mainWindow) {
        QApplication::exec();
    }
    return ExitInstance();
}

bool CTessavaneApp::PrepareStartup()
{
    if (!m_instanceLock.Acquire(CSingleInstanceLock::DefaultFolder(), kInstanceName)) {
        return false;
    }
    m_programFolder = GetProgramFolder();
    if (m_programFolder.empty()) {
        return false;
    }
    // Without a string table every text is empty; the program still runs.
    LoadStringTable(GetStringTableFolder());

    m_settingsFolder = GetSettingsFolderPath();
    std::string configPath;
    if (GetUserConfigPath(configPath)) {
        LoadUserSettings(configPath, GetUserSettings());
    } else {
        // No file to read: every value takes its missing-key value.
        LoadUserSettings(std::string(), GetUserSettings());
    }
    m_settingsLoaded = true;

    MessageLanguageId = kMessageLanguageId;

    const std::string traceFolder = GetTraceLogFolderPath();
    if (!traceFolder.empty() && GetPendrelHelper().Factory()) {
        GetPendrelHelper().StartLogger(traceFolder);
    }

    m_keepAwake.Start(keepAwakePulse);

    // The i1Pro meter over ArgyllCMS's spotread when it is installed; without it: no device.
    InstallArgyllI1ProLibrary();

    ForgetOffscreenWindows();
    // The cache manager registers both generations' cache controls as it is made.
    GetCacheManager();
    ConnectDisplayCommands(GetDisplayDeviceManager());
    return true;
}

void CTessavaneApp::ForgetOffscreenWindows()
{
    SetMonitorEnumerator(EnumerateScreens);
    ForgetOffscreenWindowBounds(GetUserSettings(), GetMonitorTable().FindPrimaryMonitor());
}

bool CTessavaneApp::InitInstance()
{
    if (!PrepareStartup()) {
        return false;
    }
    QApplication::setApplicationName(QStringLiteral("Quilvane"));
    QApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));

    // The connection dialog runs before any main window; Cancel ends the program.
    const int result = runConnectionDialog ? runConnectionDialog() : IDCANCEL;
    if (result == IDCANCEL) {
        return true;
    }
    m_mainWindow = createMainFrame ? createMainFrame() : nullptr;
    if (!m_mainWindow) {
        return false;
    }
    m_mainWindow->setAttribute(Qt::WA_QuitOnClose, true);
    m_mainWindow->show();
    m_mainWindow->repaint();
    return true;
}

int CTessavaneApp::ExitInstance()
{
    m_mainWindow.reset();
    if (m_settingsLoaded) {
        std::string configPath;
        if (GetUserConfigPath(configPath) && CreateFolderPath(m_settingsFolder)) {
            SaveUserSettings(configPath, GetUserSettings());
        }
    }
    StopCommandManagers();
    m_keepAwake.StopAndJoin();
    m_instanceLock.Release();
    return 0;
}

void CTessavaneApp::StopCommandManagers()
{
    DisconnectDisplayCommands();
}
