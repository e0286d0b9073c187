#pragma once
// The application object: the program's own start-up (one instance, language strings, settings,
// trace log, keep-awake), the start-up connection dialog before any main window, and at exit the
// settings written back, the command managers and the keep-awake thread stopped, the instance
// lock released.

#include "application/keepawakethread.h"
#include "application/singleinstancelock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CTessavaneApp {
public:
    static constexpr const char* kInstanceName = "Tessavane_4C2BBC76-8F35-4588-986E-7AFC44F0384";
    static constexpr const char* kApplicationId = "Tessavane.AppID.NoVersion";
    static constexpr int kMessageLanguageId = 0x1033;

    CTessavaneApp();
    ~CTessavaneApp();
    CTessavaneApp(const CTessavaneApp&) = delete;
    CTessavaneApp& operator=(const CTessavaneApp&) = delete;

    // InitInstance, the event loop while a main window is open, ExitInstance. Returns the exit
    // code.
    int Run();

    bool InitInstance();
    // False when another instance runs or the program's own folder cannot be found.
    bool PrepareStartup();
    int ExitInstance();

    // Seams for the windows that start-up opens; the defaults are the program's own.
    // Runs the start-up connection dialog modally and returns IDOK or IDCANCEL.
    std::function<int()> runConnectionDialog;
    // Creates the main window.
    std::function<std::unique_ptr<QWidget>()> createMainFrame;
    // The keep-awake pulse (by default the desktop's screen saver over D-Bus).
    CKeepAwakeThread::Pulse keepAwakePulse;

    QWidget* MainWindow() const { return m_mainWindow.get(); }
    const std::string& ProgramFolder() const { return m_programFolder; }
    // The user's settings folder, empty when not available.
    const std::string& SettingsFolder() const { return m_settingsFolder; }
    bool SettingsLoaded() const { return m_settingsLoaded; }
    bool KeepAwakeRunning() const { return m_keepAwake.IsRunning(); }

private:
    // The display command managers' sender and completion threads stop here, before the trace
    // logger may be released.
    void StopCommandManagers();
    void ForgetOffscreenWindows();

    CSingleInstanceLock m_instanceLock;
    CKeepAwakeThread m_keepAwake;
    std::unique_ptr<QWidget> m_mainWindow;
    std::string m_programFolder;
    std::string m_settingsFolder;
    bool m_settingsLoaded = false;
};
