/*
 * Drives the start-up of CTessavaneApp from end to end against a private settings folder,
 * replacing parts such as the connection dialog or the keep-awake pulse through the app's hooks.
 * Run() blocks in a modal dialog or in the main window's event loop, so button presses and checks
 * are queued on zero timers before Run() is called and fire inside those loops. Once it returns,
 * the tests look at its result, the app's state and the settings file. Environment variables and
 * the instance lock reach beyond one object, so they are set up before Run().
 */
#include "app/ui/tessavaneapp.h"

#include "app/appglobals.h"
#include "app/ui/connectstandindialog.h"
#include "app/ui/singleinstancelock.h"
#include "app/usersettings.h"
#include "tests/commadecimallocale.h"
#include "tests/platform/tempfolder.h"
#include "tests/view/common/qtenvironment.h"
#include "view/common/dialogids.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

QUILVANE_QT_TEST_ENVIRONMENT();

namespace {

// A private settings folder for the test, named to the program by QUILVANE_CONFIG_DIR.
struct ConfigFolder {
    ConfigFolder() : path(temp.Path()) { setenv("QUILVANE_CONFIG_DIR", path.c_str(), 1); }
    ~ConfigFolder() { unsetenv("QUILVANE_CONFIG_DIR"); }
    // The file name is appended directly, so path has to end in a separator already.
    std::string UserConfig() const { return path + "UserConfig.ini"; }
    // Must stay declared before path: members are initialised in this order, and path takes its
    // value from temp.Path().
    TempFolder temp;
    std::string path;
};

// Presses a button of the active modal dialog once the start-up dialog is open.
void PressInModalDialog(int buttonId, QImage* screenshot = nullptr)
{
    // Nothing happens until an event loop runs, so the call belongs before Run(), whose modal
    // dialog supplies that loop.
    QTimer::singleShot(0, [buttonId, screenshot] {
        auto* dialog = qobject_cast<CDialogBase*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Grabbed before the click, because the click may close the dialog.
        if (screenshot) {
            *screenshot = dialog->grab().toImage();
        }
        auto* button = dialog->GetDlgItemAs<QPushButton>(buttonId);
        ASSERT_NE(button, nullptr);
        button->click();
    });
}

QString ScreenshotPath(const char* name)
{
    // Beside the build's bin folder, for a person to look at.
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(QString::fromLatin1(name));
}

}  // namespace

// Cancel is an ordinary end: the settings are loaded before the dialog and saved after it, no main
// frame is made, and Run() still returns 0.
TEST(TessavaneApp, CancelAtStartUpEndsWithoutAWindowAndWritesTheSettings)
{
    ConfigFolder folder;
    TempFolder::WriteFile(folder.UserConfig(), "; kept\n[Connect]\nPortNum=5000\n");
    std::atomic<int> pulses{0};
    CTessavaneApp app;
    app.keepAwakePulse = [&] { ++pulses; };
    QImage screenshot;
    PressInModalDialog(IDCANCEL, &screenshot);
    bool mainWindowSeen = true;
    app.createMainFrame = [&] {
        mainWindowSeen = true;
        return std::unique_ptr<QWidget>();
    };
    mainWindowSeen = false;
    EXPECT_EQ(app.Run(), 0);

    EXPECT_FALSE(mainWindowSeen);
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_TRUE(app.SettingsLoaded());
    EXPECT_FALSE(app.KeepAwakeRunning());
    EXPECT_EQ(app.SettingsFolder(), folder.path);
    // The save merges into the existing file: the comment line and port 5000 stay, and keys the
    // file lacked are added, such as SendCommandInterval with 700.
    const std::string written = TempFolder::ReadFile(folder.UserConfig());
    EXPECT_NE(written.find("; kept"), std::string::npos);
    EXPECT_NE(written.find("PortNum=5000"), std::string::npos);
    EXPECT_NE(written.find("TarselModelType=4"), std::string::npos);  // missing key: its default
    EXPECT_NE(written.find("SendCommandInterval=700"), std::string::npos);

    ASSERT_FALSE(screenshot.isNull());
    EXPECT_TRUE(screenshot.save(ScreenshotPath("startup-window.png")));
    EXPECT_GE(screenshot.width(), 300);
}

TEST(TessavaneApp, StartUpPinsTheNumberFormatToADecimalPoint)
{
    CommaDecimalLocale german;  // what QApplication takes from a German desktop
    QUILVANE_SKIP_WITHOUT_COMMA_LOCALE(german);
    // Constructing the app is enough to set LC_NUMERIC; Run() is not needed.
    CTessavaneApp app;
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // Checks the effect as well as the locale's name: under a comma locale the same call would
    // print 0,5.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    EXPECT_STREQ(text, "0.5");
}

TEST(TessavaneApp, OkAtStartUpOpensTheMainWindowUntilItCloses)
{
    ConfigFolder folder;
    // Starting from kConnectionModeNone means that the kConnectionModeOffline found at the end was
    // set during the run.
    ScopedConnectionMode mode(kConnectionModeNone);
    CTessavaneApp app;
    app.keepAwakePulse = [] {};
    QImage mainWindow;
    PressInModalDialog(IDOK);
    // This timer is set after the one that presses OK. The inner one is set only when this one
    // fires, which puts the checks at least one further turn of the event loop later.
    QTimer::singleShot(0, [&] {
        // Runs once the event loop of the main window is up.
        QTimer::singleShot(0, [&] {
            ASSERT_NE(app.MainWindow(), nullptr);
            EXPECT_TRUE(app.MainWindow()->isVisible());
            EXPECT_TRUE(app.KeepAwakeRunning());
            mainWindow = app.MainWindow()->grab().toImage();
            // Closing the window lets Run() return, so the checks and the grab have to come first.
            app.MainWindow()->close();
        });
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeOffline);
    EXPECT_FALSE(mainWindow.isNull());
    mainWindow.save(ScreenshotPath("main-window-standin.png"));
    // The folder held no settings file at the start, so this one was written by the run.
    EXPECT_TRUE(std::filesystem::exists(folder.UserConfig()));
}

TEST(TessavaneApp, ASecondInstanceEndsAtOnceAndLeavesTheSettingsAlone)
{
    ConfigFolder folder;
    CSingleInstanceLock firstInstance;
    // Has to use the same folder and name as the program, or the two locks would not meet.
    ASSERT_TRUE(firstInstance.Acquire(CSingleInstanceLock::DefaultFolder(), CTessavaneApp::kInstanceName));

    // In process: start-up refuses and nothing is read or written.
    CTessavaneApp app;
    int dialogs = 0;
    app.runConnectionDialog = [&] {
        ++dialogs;
        return IDCANCEL;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(app.SettingsLoaded());
    EXPECT_FALSE(app.KeepAwakeRunning());

    // The built program, as a second process.
    QProcess program;
    // setProcessEnvironment replaces what the child would inherit, so the additions start from a
    // copy of the current environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILVANE_CONFIG_DIR", QString::fromStdString(folder.path));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationDirPath() + "/Quilvane", {});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(program.waitForFinished(60000)) << "a second instance must not open a window";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Covers both attempts, since the app object and the child process were pointed to the same
    // folder.
    EXPECT_FALSE(std::filesystem::exists(folder.UserConfig()));
}

TEST(TessavaneApp, WithoutASettingsFolderNothingIsWritten)
{
    ConfigFolder folder;
    setenv("QUILVANE_CONFIG_DIR", "", 1);
    // Copied into strings, because the pointer from getenv may not outlive the unsetenv below.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    const std::string xdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    CTessavaneApp app;
    app.keepAwakePulse = [] {};
    app.runConnectionDialog = [] { return IDCANCEL; };
    EXPECT_EQ(app.Run(), 0);
    // Loading counts as done even without a folder; each setting then has its missing-key value,
    // such as port 1024.
    EXPECT_TRUE(app.SettingsLoaded());
    EXPECT_TRUE(app.SettingsFolder().empty());
    EXPECT_EQ(GetUserSettings().portNum, 1024);
    EXPECT_FALSE(std::filesystem::exists(folder.UserConfig()));
    if (!home.empty()) {
        setenv("HOME", home.c_str(), 1);
    }
    if (!xdg.empty()) {
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    }
}
