// A newcomer's first session, end to end: quilvane-sim runs as its own process with the run
// command's arguments (on this test's own loopback block, 127.0.148.x), the real application
// object starts, and every step is done with the mouse and keyboard on what the user sees:
// the model chosen, the address range searched and connected, the backlight changed, the wall
// saved and loaded back, one display calibrated with the simulated meter and the wall adjusted
// with the simulated camera. Each step leaves a screenshot beside the other tests' screenshots.

#include "app/appglobals.h"
#include "application/tessavaneapp.h"
#include "model/displaydevicemanager.h"
#include "tests/platform/tempfolder.h"
#include "tests/view/common/qtenvironment.h"
#include "tests/view/common/userinput.h"
#include "view/autoadjust/autoadjustcameraconnection.h"
#include "view/autoadjust/autoadjustcamerasetup.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/autoadjust/autoadjustend.h"
#include "view/autoadjust/autoadjustlayoutpanel.h"
#include "view/mainwindow/childview.h"
#include "view/common/dialogids.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/common/editex.h"
#include "view/common/tabctrlex.h"
#include "view/common/checklistboxex.h"
#include "view/connection/connectsettingdialog.h"
#include "view/connection/connecttablanpanel.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/calibration/subcalibrationpanel.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"
#include "view/autoadjust/wizarddialog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

QUILVANE_QT_TEST_ENVIRONMENT();

using namespace quilvane::test;

namespace {

// The run command's wall, on this test's own addresses (scripts/run.sh starts it with 127.0.0.11).
constexpr char kFirstAddress[] = "127.0.148.11";
constexpr char kLastAddress[] = "127.0.148.14";
// The display the user works on.
constexpr char kWorkedAddress[] = "127.0.148.12";
constexpr int kScenePort = 1025;
// Generous bounds of the waits on conditions; a busy machine only makes them longer.
// QUILVANE_NEWCOMER_STEP_SECONDS shortens them while a person looks for a step that fails.
qint64 StepLimitMs()
{
    const char* seconds = std::getenv("QUILVANE_NEWCOMER_STEP_SECONDS");
    return seconds != nullptr && std::atoi(seconds) > 0 ? qint64(std::atoi(seconds)) * 1000 : 240000;
}
// The calibration page's colour-temperature rows run from 10700 K down; the second is 9300 K,
// the row every run calibrates.
constexpr int k9300KRow = 1;
constexpr int kTemperatureRows = 7;
// The target luminance: well within what the simulated panel gives at 9300 K.
constexpr double kTargetLuminance = 250.0;
// The eco-mode choice of the Other page (Custom, On).
constexpr int kEcoModeComboId = 1196;

QString ScreenshotPath(const QString& name)
{
    // Beside the build's bin folder, with the other tests' screenshots.
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(name);
}

void Screenshot(QWidget* widget, const char* name)
{
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_TRUE(widget->grab().save(ScreenshotPath(QString::fromLatin1(name)))) << name;
}

// quilvane-sim as its own process, started as the run command starts it.
class SimProcess {
public:
    explicit SimProcess(const QStringList& arguments)
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/quilvane-sim");
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(30000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!m_output.contains("ready\n") && waited.elapsed() < 60000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(1000);
            m_output += m_process.readAllStandardOutput();
        }
    }
    ~SimProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool Ready() const { return m_output.contains("ready\n"); }
    const QByteArray& Output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Asks a simulated display over its own text protocol, as another controller on the LAN would
// (one command per connection); the answer without its "00" head and CR, empty on failure.
std::string AskDisplay(const char* address, const std::string& command)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    const timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(1024);
    inet_pton(AF_INET, address, &peer.sin_addr);
    std::string received;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        // The greeting ends with CR; then the request, then the answer up to its CR.
        const auto readLine = [&]() {
            std::string line;
            char c = 0;
            while (recv(fd, &c, 1, 0) == 1 && c != '\r')
                line.push_back(c);
            return line;
        };
        readLine();
        const std::string request = "00" + command + "\r";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()))
            received = readLine();
    }
    close(fd);
    return received.rfind("00", 0) == 0 ? received.substr(2) : std::string();
}

// The steps of the walk, each done once its condition holds. A step's action may open a modal
// dialog; the following steps then run inside its loop, as the user's next clicks would.
class Walk {
public:
    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void Then(std::string name, std::function<bool()> ready, std::function<void()> act)
    {
        m_steps.push_back({std::move(name), std::move(ready), std::move(act)});
    }
    void Start()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_clock.start();
        m_timer.start();
    }
    bool Finished() const { return m_next >= m_steps.size() && !m_failed; }
    bool Failed() const { return m_failed; }
    // What was done, for the failure message.
    std::string Done() const
    {
        std::string done;
        for (size_t i = 0; i < m_next && i < m_steps.size(); ++i)
            done += "  " + m_steps[i].name + "\n";
        return done;
    }

private:
    void Poll()
    {
        if (m_failed) {
            Abandon();
            return;
        }
        if (m_next >= m_steps.size())
            return;
        Step& step = m_steps[m_next];
        if (!step.ready()) {
            if (m_clock.elapsed() > StepLimitMs()) {
                ADD_FAILURE() << "the step \"" << step.name << "\" never became possible";
                QWidget* shown = QApplication::activeModalWidget();
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (shown == nullptr && qobject_cast<CMainFrame*>(window) != nullptr && window->isVisible())
                        shown = window;
                }
                if (shown != nullptr)
                    shown->grab().save(ScreenshotPath(QStringLiteral("newcomer-failed.png")));
                m_failed = true;
            }
            return;
        }
        ++m_next;
        m_clock.restart();
        // The action runs from a timer of its own: a timer does not fire again while its own
        // handler runs, and this one must keep polling inside the action's modal loops, where
        // the next step runs once its condition holds, as the user's next click would.
        QTimer::singleShot(0, [this, act = step.act] {
            act();
            if (testing::Test::HasFatalFailure())
                m_failed = true;
        });
    }
    // A failed walk closes what is open, so that the application ends.
    static void Abandon()
    {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            modal->reject();
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* frame = qobject_cast<CMainFrame*>(window); frame != nullptr && frame->isVisible()) {
                frame->confirmExit = nullptr;
                frame->close();
            }
        }
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_failed = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

template <typename T>
T* ActiveModal()
{
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// Clicks the button of a message box that shows; its text goes to shown.
bool AnswerMessageBox(QMessageBox::StandardButton button, QString* shown = nullptr)
{
    auto* box = ActiveModal<QMessageBox>();
    if (box == nullptr)
        return false;
    if (shown != nullptr)
        *shown = box->text();
    // The program's boxes carry buttons of their own texts; the role tells them apart.
    QAbstractButton* pressed = box->button(button);
    const QMessageBox::ButtonRole role = button == QMessageBox::Yes ? QMessageBox::YesRole : QMessageBox::AcceptRole;
    for (QAbstractButton* candidate : box->buttons()) {
        if (pressed == nullptr && box->buttonRole(candidate) == role)
            pressed = candidate;
    }
    EXPECT_NE(pressed, nullptr) << box->text().toStdString();
    EXPECT_TRUE(UserClick(pressed)) << box->text().toStdString();
    return true;
}

// Types the path into the file dialog's name field and presses Return, as a user does.
void ChooseFileInDialog(const QString& path)
{
    auto* dialog = ActiveModal<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(UserType(name, path));
    ASSERT_TRUE(UserKey(name, Qt::Key_Return));
}

// Whether the edit shows all its text, rather than a scrolled part of it (a reading "0.2830" seen
// as "830").
::testing::AssertionResult ShowsWholeText(QLineEdit* edit)
{
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
    // The edit keeps a margin of two pixels on each side of its text.
    const int room = contents.width() - edit->textMargins().left() - edit->textMargins().right() - 4;
    const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
    if (needed <= room)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << edit->text().toStdString() << "\" needs " << needed
                                         << " px, the edit has " << room;
}

// Clicks the tab of the page of type P in the sub-control panel; null when there is none.
template <typename P>
P* ClickPageTab(CMainFrame& frame)
{
    CSubControlPanelBase* sub = frame.View()->SubControlPanel();
    for (size_t i = 0; i < sub->Pages().size(); ++i) {
        if (auto* page = dynamic_cast<P*>(sub->Pages()[i])) {
            CTabCtrlEx* tabs = sub->Tabs();
            EXPECT_TRUE(UserClick(tabs, tabs->tabRect(static_cast<int>(i)).center()));
            return page;
        }
    }
    ADD_FAILURE() << "no such page";
    return nullptr;
}

}  // namespace

TEST(Newcomer, WalksTheRunCommandsWallAsAUserDoes)
{
    SimProcess sim({"--model", "4", "--count", "4", "--address", kFirstAddress, "--scene-port",
                    QString::number(kScenePort)});
    ASSERT_TRUE(sim.Ready()) << sim.Output().toStdString();
    TempFolder folder;
    setenv("QUILVANE_CONFIG_DIR", folder.Path().c_str(), 1);
    setenv("QUILVANE_SIM_SCENE", (std::string(kFirstAddress) + ":" + std::to_string(kScenePort)).c_str(), 1);
    const QString wallFile = QString::fromStdString(folder.Path() + "newcomer-wall.dsi");

    CTessavaneApp app;
    app.keepAwakePulse = [] {};
    CMainFrame* frame = nullptr;
    CConnectSettingDialog* connection = nullptr;
    CSubOtherPellarPanel* other = nullptr;
    CSubPictureAdjustmentPellarPanel* picture = nullptr;
    CSubCalibrationPanel* calibration = nullptr;
    Walk walk;

    // 1. The connection dialog: the default model, chosen again by its series button and list
    //    item, the LAN range typed and searched.
    walk.Then(
        "the connection dialog opens", [&] { return (connection = ActiveModal<CConnectSettingDialog>()) != nullptr; },
        [&] {
            Screenshot(connection, "newcomer-1-connection.png");
            ASSERT_TRUE(UserClick(connection->SeriesTabs()->button(0)));
            const int item = connection->ModelCombo()->findText(QStringLiteral("OV-32PA"), Qt::MatchContains);
            ASSERT_GE(item, 0);
            ASSERT_TRUE(UserChoose(connection->ModelCombo(), item));
            ASSERT_EQ(connection->GetSelectedModelType(), 4);
            CTabCtrlEx* tabs = connection->ConnectionTabs();
            ASSERT_TRUE(UserClick(tabs, tabs->tabRect(CConnectSettingDialog::kTabLan).center()));
            CConnectTabLanPanel* lan = connection->LanPanel();
            ASSERT_TRUE(UserType(lan->GetDlgItemAs<QLineEdit>(CConnectTabLanPanel::kStartAddressId),
                                 QString::fromLatin1(kFirstAddress)));
            auto* range = lan->GetDlgItemAs<QCheckBox>(CConnectTabLanPanel::kEndCheckId);
            if (!range->isChecked()) {
                ASSERT_TRUE(UserClick(range));
            }
            ASSERT_TRUE(UserType(lan->GetDlgItemAs<QLineEdit>(CConnectTabLanPanel::kEndAddressId),
                                 QString::fromLatin1(kLastAddress)));
            ASSERT_TRUE(UserClick(lan->GetDlgItemAs<QPushButton>(CConnectTabLanPanel::kUpdateId)));
        });
    walk.Then(
        "the search lists the four displays",
        [&] { return connection->LanPanel()->ResultList()->count() == 4 && ActiveModal<CConnectSettingDialog>(); },
        [&] {
            Screenshot(connection, "newcomer-2-search.png");
            ASSERT_TRUE(UserClick(connection->GetDlgItemAs<QPushButton>(IDOK)));
        });

    // 2. The main window lists the four displays.
    walk.Then(
        "the main window lists four displays",
        [&] {
            frame = qobject_cast<CMainFrame*>(app.MainWindow());
            return frame != nullptr && frame->isVisible() && ActiveModal<QDialog>() == nullptr &&
                   frame->View()->MainControlPanel()->DisplayList()->count() == 4;
        },
        [&] {
            EXPECT_EQ(ModelType.load(), 4);
            CCheckListBoxEx* list = frame->View()->MainControlPanel()->DisplayList();
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(list->item(i)->text().contains(QStringLiteral("127.0.148.%1").arg(11 + i)))
                    << list->item(i)->text().toStdString();
            Screenshot(frame, "newcomer-3-main-window.png");
            // The user picks the second display to work on.
            ASSERT_TRUE(UserClickRow(list, 1));
            other = ClickPageTab<CSubOtherPellarPanel>(*frame);
        });

    // 3. The backlight of that display, typed on the picture page. The display comes with its
    //    eco mode on, which holds the backlight: the user sets it to Custom on the Other page.
    walk.Then(
        "the other page shows the eco mode",
        [&] {
            // The page's read runs under a wait dialog; the user waits until it has gone.
            return other != nullptr && other->isVisible() && other->ControlAs<QComboBox>(kEcoModeComboId)->isEnabled() &&
                   QApplication::activeModalWidget() == nullptr;
        },
        [&] {
            // The page's read may put its wait dialog up between the look and the choice: the
            // user waits for it to go.
            QDeadlineTimer limit(StepLimitMs());
            while (QApplication::activeModalWidget() != nullptr && !limit.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            ASSERT_TRUE(UserChoose(other->ControlAs<QComboBox>(kEcoModeComboId), 0));
        });
    walk.Then(
        "the eco mode is custom", [&] { return AskDisplay(kWorkedAddress, "QSU:ECS") == "ECS0"; },
        [&] {
            Screenshot(frame, "newcomer-4-eco-mode.png");
            picture = ClickPageTab<CSubPictureAdjustmentPellarPanel>(*frame);
        });

    walk.Then(
        "the picture page shows the backlight",
        [&] {
            return picture != nullptr && picture->isVisible() &&
                   picture->Edit(CSubPictureAdjustmentPellarPanel::kBacklightId)->isEnabled() &&
                   !picture->Edit(CSubPictureAdjustmentPellarPanel::kBacklightId)->text().isEmpty();
        },
        [&] {
            ASSERT_NE(AskDisplay(kWorkedAddress, "QPC:BLT"), "BLT030");
            ASSERT_TRUE(UserType(picture->Edit(CSubPictureAdjustmentPellarPanel::kBacklightId), QStringLiteral("30")));
        });
    walk.Then(
        "the display holds the new backlight", [&] { return AskDisplay(kWorkedAddress, "QPC:BLT") == "BLT030"; },
        [&] { Screenshot(frame, "newcomer-5-backlight.png"); });

    // 4. The wall saved to a file and loaded back.
    walk.Then(
        "File Save", [&] { return ActiveModal<QDialog>() == nullptr; },
        [&] { ASSERT_TRUE(UserClick(frame->ToolBarButton(CMainFrame::kSaveAllId))); });
    walk.Then(
        "the save dialog", [&] { return ActiveModal<QFileDialog>() != nullptr; },
        [&] {
            Screenshot(ActiveModal<QFileDialog>(), "newcomer-6-save-dialog.png");
            ChooseFileInDialog(wallFile);
        });
    QString saved;
    walk.Then(
        "the wall is saved", [&] { return ActiveModal<QMessageBox>() != nullptr; },
        [&] {
            Screenshot(ActiveModal<QMessageBox>(), "newcomer-7-saved.png");
            AnswerMessageBox(QMessageBox::Ok, &saved);
            EXPECT_TRUE(std::filesystem::exists(wallFile.toStdString()));
        });
    walk.Then(
        "File Load", [&] { return ActiveModal<QDialog>() == nullptr; },
        [&] { ASSERT_TRUE(UserClick(frame->ToolBarButton(CMainFrame::kLoadAllId))); });
    walk.Then(
        "the load dialog", [&] { return ActiveModal<QFileDialog>() != nullptr; },
        [&] { ChooseFileInDialog(wallFile); });
    walk.Then(
        "the question whether to apply the file", [&] { return ActiveModal<QMessageBox>() != nullptr; },
        [&] {
            Screenshot(ActiveModal<QMessageBox>(), "newcomer-8-load-question.png");
            AnswerMessageBox(QMessageBox::Yes);
        });
    QString loaded;
    walk.Then(
        "the wall is loaded", [&] { return ActiveModal<QMessageBox>() != nullptr; },
        [&] {
            AnswerMessageBox(QMessageBox::Ok, &loaded);
            // The file kept the backlight the user had set.
            EXPECT_EQ(AskDisplay(kWorkedAddress, "QPC:BLT"), "BLT030");
        });

    // 5. The calibration page: the simulated Spyder5 connected, the current display calibrated
    //    at 9300 K to a target luminance, then read back from the display and measured.
    walk.Then(
        "the calibration page", [&] { return ActiveModal<QDialog>() == nullptr; },
        [&] { calibration = ClickPageTab<CSubCalibrationPanel>(*frame); });
    walk.Then(
        "the meter connects", [&] { return calibration != nullptr && calibration->isVisible(); },
        [&] {
            auto* meters = calibration->GetDlgItemAs<QComboBox>(CSubCalibrationPanel::kMeterComboId);
            ASSERT_TRUE(UserChoose(meters, QStringLiteral("Spyder5")));
            ASSERT_TRUE(UserClick(calibration->GetDlgItem(CSubCalibrationPanel::kConnectId)));
        });
    QString connected;
    walk.Then(
        "the meter is connected", [&] { return ActiveModal<QMessageBox>() != nullptr; },
        [&] {
            Screenshot(ActiveModal<QMessageBox>(), "newcomer-9-meter-connected.png");
            AnswerMessageBox(QMessageBox::Ok, &connected);
            EXPECT_EQ(connected, UiTextByKey("Calibration.CompletedConnectSensor"));
        });
    double targetX = 0.0;
    double targetY = 0.0;
    walk.Then(
        "the targets and Calibrate",
        [&] {
            return ActiveModal<QDialog>() == nullptr &&
                   calibration->GetDlgItem(CSubCalibrationPanel::kCalibrationId)->isEnabled();
        },
        [&] {
            // The display comes at 6500 K.
            ASSERT_EQ(AskDisplay(kWorkedAddress, "QPC:TMP"), "TMP065");
            ASSERT_TRUE(UserType(calibration->GetDlgItemAs<QLineEdit>(CSubCalibrationPanel::kLuminanceId),
                                 QString::number(kTargetLuminance)));
            // Only the 9300 K row: every other row the user unticks.
            for (int row = 0; row < kTemperatureRows; ++row) {
                auto* check = calibration->GetDlgItemAs<QCheckBox>(CSubCalibrationPanel::kFirstRowId + row);
                if (check->isChecked() != (row == k9300KRow)) {
                    ASSERT_TRUE(UserClick(check)) << row;
                }
                EXPECT_EQ(check->isChecked(), row == k9300KRow) << row;
            }
            const int edit = CSubCalibrationPanel::kFirstRowEditId + 2 * k9300KRow;
            targetX = calibration->GetDlgItemAs<QLineEdit>(edit)->text().toDouble();
            targetY = calibration->GetDlgItemAs<QLineEdit>(edit + 1)->text().toDouble();
            EXPECT_GT(targetX, 0.2);
            EXPECT_GT(targetY, 0.2);
            Screenshot(frame, "newcomer-10-calibration-targets.png");
            ASSERT_TRUE(UserClick(calibration->GetDlgItem(CSubCalibrationPanel::kCalibrationId)));
        });
    walk.Then(
        "the calibration starts", [&] { return ActiveModal<QMessageBox>() != nullptr; },
        [&] { AnswerMessageBox(QMessageBox::Yes); });
    QString calibrated;
    walk.Then(
        "the calibration completes", [&] { return ActiveModal<QMessageBox>() != nullptr; },
        [&] {
            Screenshot(ActiveModal<QMessageBox>(), "newcomer-11-calibrated.png");
            AnswerMessageBox(QMessageBox::Ok, &calibrated);
            ASSERT_EQ(calibrated, UiTextByKey("Calibration.CompletedCalibration"));
            // The display holds what the run left it: 9300 K, and the backlight that gives the
            // target luminance in place of the one the user typed.
            EXPECT_EQ(AskDisplay(kWorkedAddress, "QPC:TMP"), "TMP093");
            const std::string backlight = AskDisplay(kWorkedAddress, "QPC:BLT");
            EXPECT_EQ(backlight.rfind("BLT", 0), 0U) << backlight;
            EXPECT_FALSE(AskDisplay(kWorkedAddress, "QWB:GMM").empty());
        });
    walk.Then(
        "a test measurement", [&] { return ActiveModal<QDialog>() == nullptr; },
        [&] { ASSERT_TRUE(UserClick(calibration->GetDlgItem(CSubCalibrationPanel::kMeasureId))); });
    // The test measurement reads on until the user cancels it.
    const auto reading = [&](int id) { return calibration->GetDlgItemAs<QLineEdit>(id)->text().toDouble(); };
    walk.Then(
        "the display measures its white point",
        [&] {
            auto* waiting = ActiveModal<CWaitDialog>();
            return waiting != nullptr && waiting->GetDlgItem(IDCANCEL)->isEnabled() &&
                   reading(CSubCalibrationPanel::kLvId) > 0.0 && reading(CSubCalibrationPanel::kXId) > 0.0;
        },
        [&] {
            Screenshot(frame, "newcomer-12-measured.png");
            for (const int id : {CSubCalibrationPanel::kLvId, CSubCalibrationPanel::kTId, CSubCalibrationPanel::kDuvId,
                                 CSubCalibrationPanel::kXId, CSubCalibrationPanel::kYId})
                EXPECT_TRUE(ShowsWholeText(calibration->GetDlgItemAs<QLineEdit>(id))) << id;
            EXPECT_NEAR(reading(CSubCalibrationPanel::kXId), targetX, 0.005);
            EXPECT_NEAR(reading(CSubCalibrationPanel::kYId), targetY, 0.005);
            EXPECT_NEAR(reading(CSubCalibrationPanel::kLvId), kTargetLuminance, 0.03 * kTargetLuminance);
            ASSERT_TRUE(UserClick(ActiveModal<CWaitDialog>()->GetDlgItem(IDCANCEL)));
        });

    // 6. Auto Adjust: every page of the wizard with the simulated camera, to the end dialog.
    CWizardDialog* wizard = nullptr;
    const auto onPage = [&](int page) {
        wizard = ActiveModal<CWizardDialog>();
        return wizard != nullptr && wizard->CurrentPage() == page;
    };
    const auto next = [&] { return wizard->GetDlgItemAs<QPushButton>(CWizardDialog::kNextId); };
    const auto pageShot = [&](int page) {
        Screenshot(wizard, ("newcomer-13-wizard-page-" + std::to_string(page + 1) + ".png").c_str());
    };
    walk.Then(
        "Auto Adjust", [&] { return ActiveModal<QDialog>() == nullptr; },
        [&] { ASSERT_TRUE(UserClick(frame->AutoAdjustButton())); });
    walk.Then(
        "the displays to adjust", [&] { return onPage(0); },
        [&] {
            pageShot(0);
            ASSERT_TRUE(UserClick(wizard->Page(0)->GetDlgItem(CAutoAdjustDisplaySelectionPanel::kAddAllId)));
            ASSERT_TRUE(UserClick(next()));
        });
    walk.Then(
        "the layout", [&] { return onPage(1); },
        [&] {
            pageShot(1);
            ASSERT_TRUE(UserClick(wizard->Page(1)->GetDlgItem(CAutoAdjustLayoutPanel::kApplyId)));
        });
    walk.Then(
        "the layout applied", [&] { return onPage(1) && next()->isEnabled(); },
        [&] { ASSERT_TRUE(UserClick(next())); });
    walk.Then(
        "the settings to copy", [&] { return onPage(2) && next()->isEnabled(); },
        [&] {
            pageShot(2);
            ASSERT_TRUE(UserClick(next()));
        });
    walk.Then(
        "the camera connection", [&] { return onPage(3); },
        [&] {
            pageShot(3);
            ASSERT_TRUE(UserClick(wizard->Page(3)->GetDlgItem(CAutoAdjustCameraConnection::kConnectId)));
        });
    walk.Then(
        "the camera connected", [&] { return onPage(3) && next()->isEnabled(); },
        [&] { ASSERT_TRUE(UserClick(next())); });
    walk.Then(
        "the camera set-up", [&] { return onPage(4); },
        [&] {
            pageShot(4);
            ASSERT_TRUE(UserClick(wizard->Page(4)->GetDlgItem(CAutoAdjustCameraSetup::kAutoSetupId)));
        });
    walk.Then(
        "the camera set up", [&] { return onPage(4) && next()->isEnabled(); },
        [&] {
            Screenshot(wizard, "newcomer-13-wizard-page-5-set-up.png");
            ASSERT_TRUE(UserClick(next()));
        });
    walk.Then(
        "the notice", [&] { return onPage(5) && next()->isEnabled(); },
        [&] {
            pageShot(5);
            ASSERT_TRUE(UserClick(next()));
        });
    walk.Then(
        "the adjustment ends", [&] { return ActiveModal<CAutoAdjustEnd>() != nullptr; },
        [&] {
            pageShot(6);
            Screenshot(ActiveModal<CAutoAdjustEnd>(), "newcomer-14-adjusted.png");
            ASSERT_TRUE(UserClick(ActiveModal<CAutoAdjustEnd>()->GetDlgItem(IDOK)));
        });

    // The end: the program closes its window.
    walk.Then(
        "the session ends", [&] { return ActiveModal<QDialog>() == nullptr; },
        [&] {
            frame->confirmExit = nullptr;
            frame->close();
        });

    walk.Start();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(walk.Finished()) << "done:\n" << walk.Done();
    EXPECT_FALSE(saved.isEmpty());
    EXPECT_FALSE(loaded.isEmpty());
    GetDisplayDeviceManager().DeleteAllDevices();
    unsetenv("QUILVANE_SIM_SCENE");
    unsetenv("QUILVANE_CONFIG_DIR");
}
