/*
 * Drives the whole program from start-up to exit: connection dialog, main window, settings file
 * and instance lock. Run blocks in nested modal event loops, so each interaction is queued as a
 * zero timer beforehand and fires once the loop it needs is running. Where no dialog is wanted, a
 * test replaces the app's callbacks instead. Results are read after Run returns, from the app
 * object, the process-wide globals and the settings file in a temporary folder. The environment
 * variables that name this folder must be set before the app looks for it.
 */
#include "application/tessavaneapp.h"

#include "app/appglobals.h"
#include "application/singleinstancelock.h"
#include "app/usersettings.h"
#include "model/displaydevicemanager.h"
#include "tests/commadecimallocale.h"
#include "tests/platform/tempfolder.h"
#include "tests/view/common/qtenvironment.h"
#include "view/common/dialogids.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/mainwindow/childview.h"
#include "view/common/checklistboxex.h"
#include "view/connection/connectsettingdialog.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/connection/passworddialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QMessageBox>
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
    std::string UserConfig() const { return path + "UserConfig.ini"; }
    // Must stay declared before path: members are initialised in declaration order, and path is
    // copied from temp.Path().
    TempFolder temp;
    std::string path;
};

// Answers the message box that the next click raises with the button of that text.
void AnswerMessageBox(const QString& buttonText, QString* shownText)
{
    // The caller's click blocks inside the message box, so the answer is queued first and runs in
    // the box's own event loop. The text is captured by value because this function has returned
    // by then; shownText must still be alive.
    QTimer::singleShot(0, [buttonText, shownText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *shownText = box->text();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        FAIL() << "no button " << buttonText.toStdString();
    });
}

QString ScreenshotPath(const char* name)
{
    // Beside the build's bin folder, for a person to look at.
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(QString::fromLatin1(name));
}

}  // namespace

TEST(TessavaneApp, CancelAtStartUpAsksThenEndsWithoutAWindowAndWritesTheSettings)
{
    ConfigFolder folder;
    TempFolder::WriteFile(folder.UserConfig(), "; kept\n[Connect]\nPortNum=5000\n");
    std::atomic<int> pulses{0};
    CTessavaneApp app;
    app.keepAwakePulse = [&] { ++pulses; };
    QImage screenshot;
    QString firstQuestion;
    QString secondQuestion;
    // Queued before Run, which returns only after the dialog is closed. The picture is taken in
    // here because the dialog is open at this point.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CConnectSettingDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        screenshot = dialog->grab().toImage();
        EXPECT_GT(dialog->SeriesTabs()->button(0)->height(), 0);  // laid out before the first paint
        EXPECT_GT(dialog->ConnectionTabs()->height(), 0);
        auto* cancel = dialog->GetDlgItemAs<QPushButton>(IDCANCEL);
        // No keeps the dialog; Yes ends the program.
        AnswerMessageBox(QStringLiteral("No"), &firstQuestion);
        // Returns only after the queued answer has closed the message box, so the dialog's state
        // can be checked on the next line.
        cancel->click();
        EXPECT_TRUE(dialog->isVisible());
        AnswerMessageBox(QStringLiteral("Yes"), &secondQuestion);
        cancel->click();
    });
    bool mainWindowSeen = true;
    app.createMainFrame = [&] {
        mainWindowSeen = true;
        return std::unique_ptr<QWidget>();
    };
    // Cleared right before Run, so a true value afterwards can only come from a call to
    // createMainFrame.
    mainWindowSeen = false;
    EXPECT_EQ(app.Run(), 0);

    EXPECT_EQ(firstQuestion, QStringLiteral("Do you want to exit the program?"));
    EXPECT_EQ(secondQuestion, firstQuestion);
    EXPECT_FALSE(mainWindowSeen);
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_TRUE(app.SettingsLoaded());
    EXPECT_FALSE(app.KeepAwakeRunning());
    EXPECT_EQ(app.SettingsFolder(), folder.path);
    // The file is updated and not replaced: the comment line and the port 5000 given above
    // survive, while keys that were absent are added with their defaults.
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
    CTessavaneApp app;
    // A null locale only queries the current setting. Run is not called, so constructing the app
    // must already have switched the format back.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[16];
    // Under the German format this would give "0,5", which a reader expecting a decimal point
    // would take as 0.
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    EXPECT_STREQ(text, "0.5");
}

TEST(TessavaneApp, OfflineStartUpThroughTheServicePasswordOpensTheMainWindow)
{
    ConfigFolder folder;
    TempFolder::WriteFile(folder.UserConfig(), "[Connect]\nTarselModelType=10\nConnectionType=1\n");
    // The starting values differ from the expected results: no connection mode turns into offline,
    // and model 3 turns into the 10 from the settings file. The checks after Run therefore cannot
    // pass on leftovers.
    ScopedConnectionMode mode(kConnectionModeNone);
    ScopedAppValue service(ServiceMode, 0);
    ScopedModelType model(3);
    // The device manager is shared by the whole process. Emptying it here makes the count of 4 the
    // work of this start-up, and emptying it again at the end keeps those devices out of later
    // tests.
    GetDisplayDeviceManager().DeleteAllDevices();
    CTessavaneApp app;
    app.keepAwakePulse = [] {};
    QImage mainWindow;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CConnectSettingDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Has to be queued before the menu item is triggered, because trigger returns only when
        // the password prompt has closed. By then the Offline tab is already selected, which the
        // assertion after it relies on.
        QTimer::singleShot(0, [] {
            auto* prompt = qobject_cast<CPasswordDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompt->PasswordEdit()->setText(QString::fromStdString(std::string("48") + "02"));
            prompt->GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        dialog->MenuItem(CConnectSettingDialog::kMenuServicePassword)->trigger();
        ASSERT_EQ(dialog->SelectedConnectionTab(), CConnectSettingDialog::kTabOffline);
        dialog->GetDlgItemAs<QPushButton>(IDOK)->click();
        // Runs once the event loop of the main window is up.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                ASSERT_NE(app.MainWindow(), nullptr);
                EXPECT_TRUE(app.MainWindow()->isVisible());
                auto* frame = qobject_cast<CMainFrame*>(app.MainWindow());
                ASSERT_NE(frame, nullptr);
                // Offline: the four displays listed, Add and Delete off, the tabs of model 10.
                CMainControlPanel* panel = frame->View()->MainControlPanel();
                EXPECT_EQ(panel->DisplayList()->count(), 4);
                EXPECT_FALSE(panel->GetDlgItem(CMainControlPanel::kAddId)->isEnabled());
                EXPECT_FALSE(panel->GetDlgItem(CMainControlPanel::kDeleteId)->isEnabled());
                EXPECT_EQ(frame->View()->SubControlPanel()->GetPageCode(), 20);
                EXPECT_TRUE(app.KeepAwakeRunning());
                // Grabbed while the window is still open; the image is checked and saved after
                // Run.
                mainWindow = app.MainWindow()->grab().toImage();
                // The program asks before it exits; this test closes without the questions.
                EXPECT_TRUE(frame->confirmExit);
                frame->confirmExit = nullptr;
                // Closing the window ends its event loop and lets Run return.
                app.MainWindow()->close();
            });
        });
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeOffline);
    EXPECT_EQ(ModelType.load(), 10);
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 4);
    EXPECT_FALSE(mainWindow.isNull());
    mainWindow.save(ScreenshotPath("main-window-offline.png"));
    const std::string written = TempFolder::ReadFile(folder.UserConfig());
    EXPECT_NE(written.find("TarselModelType=10"), std::string::npos);
    EXPECT_NE(written.find("ConnectionType=1"), std::string::npos);  // offline leaves it
    GetDisplayDeviceManager().DeleteAllDevices();
}

TEST(TessavaneApp, ASecondInstanceEndsAtOnceAndLeavesTheSettingsAlone)
{
    ConfigFolder folder;
    CSingleInstanceLock firstInstance;
    // Takes the same folder and name as the program does and holds them until the test ends, so
    // both the app object below and the child process find the lock in use.
    ASSERT_TRUE(firstInstance.Acquire(CSingleInstanceLock::DefaultFolder(), CTessavaneApp::kInstanceName));

    // In process: start-up refuses and nothing is read or written.
    CTessavaneApp app;
    int dialogs = 0;
    // Counts calls in place of the real dialog. Should start-up get this far, IDCANCEL ends it
    // without waiting for a user and the count of 0 fails.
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILVANE_CONFIG_DIR", QString::fromStdString(folder.path));
    // Lets the child process run on a machine without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationDirPath() + "/Quilvane", {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // A child that got past the lock would sit in its connection dialog waiting for input, so
    // running out of the 60 seconds is the sign of failure.
    ASSERT_TRUE(program.waitForFinished(60000)) << "a second instance must not open a window";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // Being the second instance counts as a normal end, not as an error.
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.UserConfig()));
}

TEST(TessavaneApp, WithoutASettingsFolderNothingIsWritten)
{
    ConfigFolder folder;
    // Overrides the folder that ConfigFolder has just named. With HOME and XDG_CONFIG_HOME removed
    // as well, the program is left without a place for its settings.
    setenv("QUILVANE_CONFIG_DIR", "", 1);
    // Copied into strings before the variables are removed, since the pointer from getenv may not
    // stay valid once the environment changes.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    const std::string xdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    // The instance lock still needs a folder, so it is pointed at the temporary one and start-up
    // is not refused.
    setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    CTessavaneApp app;
    app.keepAwakePulse = [] {};
    app.runConnectionDialog = [] { return IDCANCEL; };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.SettingsLoaded());
    EXPECT_TRUE(app.SettingsFolder().empty());
    // With no file to read, the settings hold their defaults and still count as loaded.
    EXPECT_EQ(GetUserSettings().portNum, 1024);
    EXPECT_FALSE(std::filesystem::exists(folder.UserConfig()));
    // An empty copy means the variable was unset or empty, and it is then left unset. The checks
    // above use EXPECT, which does not leave the test, so a failed one still reaches these lines.
    if (!home.empty()) {
        setenv("HOME", home.c_str(), 1);
    }
    if (!xdg.empty()) {
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    }
}
