// A newcomer's first sessions, end to end: quilvane-sim runs as its own process with the run
// command's arguments (on this test's own loopback block, 127.0.148.x), the real application
// object starts, and every step is done with the mouse and keyboard on what the user sees. The
// LAN walk: the model chosen, the address range searched and connected, the eco mode set to
// Custom and the backlight changed, the wall saved, changed behind the program's back and loaded
// back, one display calibrated with the simulated meter and the wall adjusted with the simulated
// camera. The RS-232C walk: a first-generation wall found on the chain, a picture value changed,
// saved and loaded back. What each step did is read back from the displays over their own
// protocols. Each step leaves a screenshot beside the other tests' screenshots, and the commands
// the simulated displays received are kept beside them (newcomer-*-requests.log).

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
#include "view/connection/connecttabrs232cpanel.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/mainwindow/mainframe.h"
#include "view/calibration/subcalibrationpanel.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subotherpellarpanel.h"
#include "view/settings/subpictureadjustmentorvelpanel.h"
#include "view/settings/subpictureadjustmentpellarpanel.h"
#include "view/autoadjust/wizarddialog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <csignal>
#include <sys/prctl.h>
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
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

QUILVANE_QT_TEST_ENVIRONMENT();

using namespace quilvane::test;

namespace {

// The run command's wall plays on 127.0.0.11-14 (scripts/run.sh); this test's walls play on a
// block of their own, 127.0.148.x, or 127.0.N.x with QUILVANE_NEWCOMER_BLOCK=N, so that several
// runs can go side by side.
std::string BlockAddress(int last)
{
    const char* block = std::getenv("QUILVANE_NEWCOMER_BLOCK");
    const int n = block != nullptr ? std::atoi(block) : 0;
    return "127.0." + std::to_string(n >= 1 && n <= 254 ? n : 148) + "." + std::to_string(last);
}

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
// The value the user gives, and the one another controller sets behind the program's back
// between the save and the load.
constexpr int kUserValue = 30;
constexpr int kOtherControllersValue = 70;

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

// quilvane-sim as its own process, started as the run command starts it, writing every request
// its displays receive to a log.
class SimProcess {
public:
    SimProcess(QStringList arguments, const std::string& log) : m_log(log)
    {
        arguments << "--log" << QString::fromStdString(log);
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/quilvane-sim");
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test that aborts (a sanitizer's finding) must not leave the wall holding its
        // addresses for the next run: the simulator ends with the test's process.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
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
    // The rest of the first start-up line that begins with prefix ("serial ", "scene ").
    std::string Line(const char* prefix) const
    {
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith(prefix))
                return line.mid(int(std::strlen(prefix))).toStdString();
        }
        return {};
    }
    // The requests display `id` received so far, in order.
    std::vector<std::string> Requests(int id) const
    {
        std::vector<std::string> requests;
        std::ifstream in(m_log);
        std::string time;
        int display = 0;
        std::string request;
        while (in >> time >> display >> request) {
            if (display == id)
                requests.push_back(request);
        }
        return requests;
    }
    // Keeps the log beside the screenshots for a person to read.
    void KeepLog(const char* name) const
    {
        QFile::remove(ScreenshotPath(QString::fromLatin1(name)));
        QFile::copy(QString::fromStdString(m_log), ScreenshotPath(QString::fromLatin1(name)));
    }

private:
    QProcess m_process;
    QByteArray m_output;
    std::string m_log;
};

// Keeps the simulator's log when the test ends, also when a step failed: that is when a person
// reads what the displays received.
class KeptLog {
public:
    KeptLog(const SimProcess& sim, const char* name) : m_sim(sim), m_name(name) {}
    ~KeptLog() { m_sim.KeepLog(m_name); }
    KeptLog(const KeptLog&) = delete;
    KeptLog& operator=(const KeptLog&) = delete;

private:
    const SimProcess& m_sim;
    const char* m_name;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

// One TCP connection to a simulated display's control port, as another controller on the LAN
// would open; -1 when it cannot connect.
int ConnectTo(const std::string& address)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(1024);
    inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Asks (or tells) a second-generation display over its own text protocol, one command per
// connection; the answer without its "00" head and CR, empty on failure.
std::string AskDisplay(const std::string& address, const std::string& command)
{
    const int fd = ConnectTo(address);
    if (fd < 0)
        return {};
    // The greeting ends with CR; then the request, then the answer up to its CR.
    const auto readLine = [&]() {
        std::string line;
        char c = 0;
        while (recv(fd, &c, 1, 0) == 1 && c != '\r')
            line.push_back(c);
        return line;
    };
    readLine();
    std::string received;
    const std::string request = "00" + command + "\r";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()))
        received = readLine();
    close(fd);
    return received.rfind("00", 0) == 0 ? received.substr(2) : std::string();
}

// Sends one first-generation binary request (A6 ID 00 00 00 len 01 code data... xor) over the
// display's LAN port and returns the data of its reply (21 ID 00 00 L 01 code data... xor);
// nullopt when no well-formed reply comes.
std::optional<std::vector<uint8_t>> AskFirstGeneration(const std::string& address, uint8_t displayId, uint8_t code,
                                                       const std::vector<uint8_t>& data = {})
{
    std::vector<uint8_t> frame{0xA6, displayId, 0, 0, 0, uint8_t(data.size() + 3), 0x01, code};
    frame.insert(frame.end(), data.begin(), data.end());
    uint8_t check = 0;
    for (const uint8_t byte : frame)
        check ^= byte;
    frame.push_back(check);
    const int fd = ConnectTo(address);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint8_t> reply;
    const auto readBytes = [&](size_t count) {
        uint8_t byte = 0;
        while (count > 0 && recv(fd, &byte, 1, 0) == 1) {
            reply.push_back(byte);
            --count;
        }
        return count == 0;
    };
    const bool read = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size()) && readBytes(5) &&
                      reply[0] == 0x21 && readBytes(reply[4]);
    close(fd);
    uint8_t sum = 0;
    for (const uint8_t byte : reply)
        sum ^= byte;
    if (!read || sum != 0 || reply.size() < 8)
        return std::nullopt;
    return std::vector<uint8_t>(reply.begin() + 7, reply.end() - 1);
}

// The steps of a walk, each done once its condition holds. A step's action may open a modal
// dialog; the following steps then run inside its loop, as the user's next clicks would. A
// failure inside an action names the step.
class Walk {
public:
    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void Then(std::string name, std::function<bool()> ready, std::function<void()> act)
    {
        m_steps.push_back({m_part + ": " + std::move(name), std::move(ready), std::move(act)});
    }
    // The part of the walk the following steps belong to.
    void Part(std::string part) { m_part = std::move(part); }
    void Start()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_clock.start();
        m_timer.start();
    }
    bool Finished() const { return m_next >= m_steps.size() && !m_failed; }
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
        const size_t index = m_next;
        ++m_next;
        m_clock.restart();
        // The action runs from a timer of its own: a timer does not fire again while its own
        // handler runs, and this one must keep polling inside the action's modal loops, where
        // the next step runs once its condition holds, as the user's next click would.
        QTimer::singleShot(0, [this, index] {
            const Step& step = m_steps[index];
            // The program may have opened a dialog of its own since the poll (a read's wait
            // dialog); a user waits for it to go before acting, so the step waits again.
            if (!step.ready()) {
                m_next = index;
                return;
            }
            SCOPED_TRACE("the step \"" + step.name + "\"");
            step.act();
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
    std::string m_part;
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

// The share of the widget's pixels that are lit (not near black), as a user sees it.
double LitShare(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    qint64 lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 48 ? 1 : 0;
    }
    return image.isNull() ? 0.0 : double(lit) / (double(image.width()) * image.height());
}

// What one walk works with: the application, the simulated wall, the display the user works on
// and how its value is read and changed over the display's own protocol.
struct Session {
    Session(const SimProcess& simulator, CTessavaneApp& application, Walk& steps, std::string first, std::string last,
            std::string worked)
        : sim(simulator), app(application), walk(steps), firstAddress(std::move(first)), lastAddress(std::move(last)),
          workedAddress(std::move(worked))
    {
    }
    const SimProcess& sim;
    CTessavaneApp& app;
    Walk& walk;
    std::string firstAddress;
    std::string lastAddress;
    // The second display of the wall: its address and display ID.
    std::string workedAddress;
    int workedId = 2;
    std::string wallFile;
    std::function<std::optional<int>()> readValue;
    std::function<bool(int)> writeValue;
    CMainFrame* frame = nullptr;
    CConnectSettingDialog* connection = nullptr;
    CSubOtherPellarPanel* other = nullptr;
};

bool MainWindowIdle(Session& s)
{
    s.frame = qobject_cast<CMainFrame*>(s.app.MainWindow());
    return s.frame != nullptr && s.frame->isVisible() && ActiveModal<QDialog>() == nullptr;
}

// The connection dialog: the model chosen by its series button and list item.
void ChooseModel(Session& s, const char* model, int modelType)
{
    s.walk.Then(
        "the connection dialog opens", [&s] { return (s.connection = ActiveModal<CConnectSettingDialog>()) != nullptr; },
        [&s, model, modelType] {
            Screenshot(s.connection, "newcomer-1-connection.png");
            ASSERT_TRUE(UserClick(s.connection->SeriesTabs()->button(0)));
            const int item = s.connection->ModelCombo()->findText(QString::fromLatin1(model), Qt::MatchContains);
            ASSERT_GE(item, 0) << model;
            ASSERT_TRUE(UserChoose(s.connection->ModelCombo(), item));
            ASSERT_EQ(s.connection->GetSelectedModelType(), modelType);
        });
}

// The LAN tab: the address range typed and searched, the four displays connected.
void SearchTheLan(Session& s)
{
    s.walk.Part("connect over LAN");
    ChooseModel(s, "OV-32PA", 4);
    s.walk.Then(
        "the LAN range searched", [] { return true; },
        [&s] {
            CTabCtrlEx* tabs = s.connection->ConnectionTabs();
            ASSERT_TRUE(UserClick(tabs, tabs->tabRect(CConnectSettingDialog::kTabLan).center()));
            CConnectTabLanPanel* lan = s.connection->LanPanel();
            ASSERT_TRUE(UserType(lan->GetDlgItemAs<QLineEdit>(CConnectTabLanPanel::kStartAddressId),
                                 QString::fromStdString(s.firstAddress)));
            auto* range = lan->GetDlgItemAs<QCheckBox>(CConnectTabLanPanel::kEndCheckId);
            if (!range->isChecked()) {
                ASSERT_TRUE(UserClick(range));
            }
            ASSERT_TRUE(UserType(lan->GetDlgItemAs<QLineEdit>(CConnectTabLanPanel::kEndAddressId),
                                 QString::fromStdString(s.lastAddress)));
            ASSERT_TRUE(UserClick(lan->GetDlgItemAs<QPushButton>(CConnectTabLanPanel::kUpdateId)));
        });
    s.walk.Then(
        "the search lists the four displays",
        [&s] { return s.connection->LanPanel()->ResultList()->count() == 4 && ActiveModal<CConnectSettingDialog>(); },
        [&s] {
            Screenshot(s.connection, "newcomer-2-search.png");
            ASSERT_TRUE(UserClick(s.connection->GetDlgItemAs<QPushButton>(IDOK)));
        });
}

// The RS-232C tab: the display-ID range on COM1 searched, the four displays connected.
void SearchTheChain(Session& s, const char* model, int modelType)
{
    s.walk.Part("connect over RS-232C");
    ChooseModel(s, model, modelType);
    s.walk.Then(
        "the ID range searched on COM1", [] { return true; },
        [&s] {
            CTabCtrlEx* tabs = s.connection->ConnectionTabs();
            ASSERT_TRUE(UserClick(tabs, tabs->tabRect(CConnectSettingDialog::kTabRs232c).center()));
            CConnectTabRs232cPanel* serial = s.connection->Rs232cPanel();
            ASSERT_TRUE(UserChoose(serial->GetDlgItemAs<QComboBox>(CConnectTabRs232cPanel::kStartIdId), QStringLiteral("1")));
            auto* range = serial->GetDlgItemAs<QCheckBox>(CConnectTabRs232cPanel::kEndCheckId);
            if (!range->isChecked()) {
                ASSERT_TRUE(UserClick(range));
            }
            ASSERT_TRUE(UserChoose(serial->GetDlgItemAs<QComboBox>(CConnectTabRs232cPanel::kEndIdId), QStringLiteral("4")));
            auto* ports = serial->GetDlgItemAs<QComboBox>(CConnectTabRs232cPanel::kComPortComboId);
            const int com1 = ports->findText(QStringLiteral("COM1"), Qt::MatchContains);
            ASSERT_GE(com1, 0);
            ASSERT_TRUE(UserChoose(ports, com1));
            ASSERT_TRUE(UserClick(serial->GetDlgItemAs<QPushButton>(CConnectTabRs232cPanel::kUpdateId)));
        });
    s.walk.Then(
        "the search lists the four displays",
        [&s] { return s.connection->Rs232cPanel()->ResultList()->count() == 4 && ActiveModal<CConnectSettingDialog>(); },
        [&s] {
            Screenshot(s.connection, "newcomer-serial-2-search.png");
            ASSERT_TRUE(UserClick(s.connection->GetDlgItemAs<QPushButton>(IDOK)));
        });
}

// The main window lists the four displays, each under what names it; the user picks the second.
void PickTheSecondDisplay(Session& s, int modelType, const std::function<QString(int)>& shownAs, const char* shot)
{
    s.walk.Part("the main window");
    s.walk.Then(
        "the main window lists four displays",
        [&s] { return MainWindowIdle(s) && s.frame->View()->MainControlPanel()->DisplayList()->count() == 4; },
        [&s, modelType, shownAs, shot] {
            EXPECT_EQ(ModelType.load(), modelType);
            CCheckListBoxEx* list = s.frame->View()->MainControlPanel()->DisplayList();
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(list->item(i)->text().contains(shownAs(i))) << list->item(i)->text().toStdString();
            Screenshot(s.frame, shot);
            ASSERT_TRUE(UserClickRow(list, s.workedId - 1));
        });
}

// The Other page: the display comes with its eco mode on, which holds the backlight; the user
// sets it to Custom.
void SetEcoModeCustom(Session& s)
{
    s.walk.Part("eco mode");
    // The program reads the eco group of the display just chosen, switching its eco mode off for
    // the power-management values and back: the user goes on once that read is over.
    const auto ecoCommands = [&s] {
        std::vector<std::string> commands;
        int groupReads = 0;
        for (const std::string& request : s.sim.Requests(s.workedId)) {
            if (request.find("SSU:ECS") != std::string::npos)
                commands.push_back(request);
            groupReads += request.find("QSU:AOF") != std::string::npos ? 1 : 0;
        }
        return std::make_pair(commands, groupReads);
    };
    const auto readOver = [ecoCommands] {
        const auto [commands, groupReads] = ecoCommands();
        return groupReads > 0 && (commands.empty() || commands.back().find("SSU:ECS0") == std::string::npos);
    };
    s.walk.Then(
        "the other page", [&s, readOver] { return MainWindowIdle(s) && readOver(); },
        [&s] { s.other = ClickPageTab<CSubOtherPellarPanel>(*s.frame); });
    s.walk.Then(
        "the other page shows the eco mode",
        [&s, readOver] {
            return MainWindowIdle(s) && s.other != nullptr && s.other->isVisible() &&
                   s.other->ControlAs<QComboBox>(kEcoModeComboId)->isEnabled() && readOver();
        },
        [&s, ecoCommands] {
            // Nobody has asked for another eco mode yet: the display holds its own, and the
            // program read its eco group once.
            const std::vector<std::string> requests = s.sim.Requests(s.workedId);
            EXPECT_EQ(AskDisplay(s.workedAddress, "QSU:ECS"), "ECS1") << Joined(requests);
            EXPECT_EQ(ecoCommands().second, 1) << "the eco group was read more than once:\n" << Joined(requests);
            ASSERT_TRUE(UserChoose(s.other->ControlAs<QComboBox>(kEcoModeComboId), 0));
        });
    s.walk.Then(
        "the eco mode is custom", [&s] { return AskDisplay(s.workedAddress, "QSU:ECS") == "ECS0"; },
        [&s] { Screenshot(s.frame, "newcomer-4-eco-mode.png"); });
}

// A picture value typed on the picture page of type P, read back from the display.
template <typename P>
void TypeThePictureValue(Session& s, int editId, const char* shot)
{
    s.walk.Part("picture value");
    auto page = std::make_shared<P*>(nullptr);
    s.walk.Then(
        "the picture page", [&s] { return MainWindowIdle(s); },
        [&s, page] { *page = ClickPageTab<P>(*s.frame); });
    s.walk.Then(
        "the picture page shows the value",
        [&s, page, editId] {
            return MainWindowIdle(s) && *page != nullptr && (*page)->isVisible() && (*page)->Edit(editId)->isEnabled() &&
                   !(*page)->Edit(editId)->text().isEmpty();
        },
        [&s, page, editId] {
            ASSERT_NE(s.readValue(), std::optional<int>(kUserValue));
            ASSERT_TRUE(UserType((*page)->Edit(editId), QString::number(kUserValue)));
        });
    s.walk.Then(
        "the display holds the new value", [&s] { return s.readValue() == kUserValue; },
        [&s, shot] { Screenshot(s.frame, shot); });
}

// The wall saved to a file; another controller changes the value; the file loaded back puts it
// back. Each message is the success text; the save's also names the displays left out of the
// file, as the list shows them (leftOut: a line each), since only the display worked on is ticked.
void SaveChangeAndLoad(Session& s, const char* shotPrefix, const std::string& leftOut)
{
    s.walk.Part("save and load");
    const std::string prefix = shotPrefix;
    s.walk.Then(
        "File Save", [&s] { return MainWindowIdle(s); },
        [&s] { ASSERT_TRUE(UserClick(s.frame->ToolBarButton(CMainFrame::kSaveAllId))); });
    s.walk.Then(
        "the save dialog", [] { return ActiveModal<QFileDialog>() != nullptr; },
        [&s, prefix] {
            Screenshot(ActiveModal<QFileDialog>(), (prefix + "6-save-dialog.png").c_str());
            ChooseFileInDialog(QString::fromStdString(s.wallFile));
        });
    s.walk.Then(
        "the wall is saved", [] { return ActiveModal<QMessageBox>() != nullptr; },
        [&s, prefix, leftOut] {
            Screenshot(ActiveModal<QMessageBox>(), (prefix + "7-saved.png").c_str());
            QString saved;
            AnswerMessageBox(QMessageBox::Ok, &saved);
            std::string expected = UiTextByKey("Success.SavedEditFile").toStdString();
            expected.append("\n\nThese displays were not ticked, so they are not in the file:").append(leftOut);
            EXPECT_EQ(saved.toStdString(), expected);
            EXPECT_TRUE(std::filesystem::exists(s.wallFile));
            // Another controller changes the value behind the program's back.
            ASSERT_TRUE(s.writeValue(kOtherControllersValue));
            ASSERT_EQ(s.readValue(), kOtherControllersValue);
        });
    s.walk.Then(
        "File Load", [&s] { return MainWindowIdle(s); },
        [&s] { ASSERT_TRUE(UserClick(s.frame->ToolBarButton(CMainFrame::kLoadAllId))); });
    s.walk.Then(
        "the load dialog", [] { return ActiveModal<QFileDialog>() != nullptr; },
        [&s] { ChooseFileInDialog(QString::fromStdString(s.wallFile)); });
    s.walk.Then(
        "the question whether to apply the file", [] { return ActiveModal<QMessageBox>() != nullptr; },
        [prefix] {
            Screenshot(ActiveModal<QMessageBox>(), (prefix + "8-load-question.png").c_str());
            AnswerMessageBox(QMessageBox::Yes);
        });
    s.walk.Then(
        "the wall is loaded", [] { return ActiveModal<QMessageBox>() != nullptr; },
        [&s, prefix] {
            Screenshot(ActiveModal<QMessageBox>(), (prefix + "8-loaded.png").c_str());
            QString loaded;
            AnswerMessageBox(QMessageBox::Ok, &loaded);
            EXPECT_EQ(loaded.toStdString(), UiTextByKey("Success.SetBulkDisplaySetting").toStdString());
            // Only the file can have put the user's value back.
            EXPECT_EQ(s.readValue(), kUserValue);
        });
}

// The calibration page: the simulated Spyder5 connected, the current display calibrated at
// 9300 K to a target luminance, then read back from the display and measured.
void CalibrateTheDisplay(Session& s)
{
    s.walk.Part("calibration");
    struct Page {
        CSubCalibrationPanel* panel = nullptr;
        double targetX = 0.0;
        double targetY = 0.0;
    };
    auto page = std::make_shared<Page>();
    s.walk.Then(
        "the calibration page", [&s] { return MainWindowIdle(s); },
        [&s, page] { page->panel = ClickPageTab<CSubCalibrationPanel>(*s.frame); });
    s.walk.Then(
        "the meter connects", [page] { return page->panel != nullptr && page->panel->isVisible(); },
        [page] {
            auto* meters = page->panel->GetDlgItemAs<QComboBox>(CSubCalibrationPanel::kMeterComboId);
            ASSERT_TRUE(UserChoose(meters, QStringLiteral("Spyder5")));
            ASSERT_TRUE(UserClick(page->panel->GetDlgItem(CSubCalibrationPanel::kConnectId)));
        });
    s.walk.Then(
        "the meter is connected", [] { return ActiveModal<QMessageBox>() != nullptr; },
        [] {
            Screenshot(ActiveModal<QMessageBox>(), "newcomer-9-meter-connected.png");
            QString connected;
            AnswerMessageBox(QMessageBox::Ok, &connected);
            EXPECT_EQ(connected.toStdString(), UiTextByKey("Calibration.CompletedConnectSensor").toStdString());
        });
    s.walk.Then(
        "the targets and Calibrate",
        [page] {
            return ActiveModal<QDialog>() == nullptr && page->panel->GetDlgItem(CSubCalibrationPanel::kCalibrationId)->isEnabled();
        },
        [&s, page] {
            CSubCalibrationPanel* calibration = page->panel;
            // The display comes at 6500 K.
            ASSERT_EQ(AskDisplay(s.workedAddress, "QPC:TMP"), "TMP065");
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
            page->targetX = calibration->GetDlgItemAs<QLineEdit>(edit)->text().toDouble();
            page->targetY = calibration->GetDlgItemAs<QLineEdit>(edit + 1)->text().toDouble();
            EXPECT_GT(page->targetX, 0.2);
            EXPECT_GT(page->targetY, 0.2);
            Screenshot(s.frame, "newcomer-10-calibration-targets.png");
            ASSERT_TRUE(UserClick(calibration->GetDlgItem(CSubCalibrationPanel::kCalibrationId)));
        });
    s.walk.Then(
        "the calibration starts", [] { return ActiveModal<QMessageBox>() != nullptr; },
        [] { AnswerMessageBox(QMessageBox::Yes); });
    s.walk.Then(
        "the calibration completes", [] { return ActiveModal<QMessageBox>() != nullptr; },
        [&s] {
            Screenshot(ActiveModal<QMessageBox>(), "newcomer-11-calibrated.png");
            QString calibrated;
            AnswerMessageBox(QMessageBox::Ok, &calibrated);
            ASSERT_EQ(calibrated.toStdString(), UiTextByKey("Calibration.CompletedCalibration").toStdString());
            // The display holds what the run left it: 9300 K, and the backlight that gives the
            // target luminance in place of the one the user typed.
            EXPECT_EQ(AskDisplay(s.workedAddress, "QPC:TMP"), "TMP093");
            const std::string backlight = AskDisplay(s.workedAddress, "QPC:BLT");
            EXPECT_EQ(backlight.rfind("BLT", 0), 0U) << backlight;
            EXPECT_FALSE(AskDisplay(s.workedAddress, "QWB:GMM").empty());
        });
    s.walk.Then(
        "a test measurement", [] { return ActiveModal<QDialog>() == nullptr; },
        [page] { ASSERT_TRUE(UserClick(page->panel->GetDlgItem(CSubCalibrationPanel::kMeasureId))); });
    // The test measurement reads on until the user cancels it.
    const auto reading = [page](int id) { return page->panel->GetDlgItemAs<QLineEdit>(id)->text().toDouble(); };
    s.walk.Then(
        "the display measures its white point",
        [reading] {
            auto* waiting = ActiveModal<CWaitDialog>();
            return waiting != nullptr && waiting->GetDlgItem(IDCANCEL)->isEnabled() &&
                   reading(CSubCalibrationPanel::kLvId) > 0.0 && reading(CSubCalibrationPanel::kXId) > 0.0;
        },
        [&s, page, reading] {
            Screenshot(s.frame, "newcomer-12-measured.png");
            for (const int id : {CSubCalibrationPanel::kLvId, CSubCalibrationPanel::kTId, CSubCalibrationPanel::kDuvId,
                                 CSubCalibrationPanel::kXId, CSubCalibrationPanel::kYId})
                EXPECT_TRUE(ShowsWholeText(page->panel->GetDlgItemAs<QLineEdit>(id))) << id;
            EXPECT_NEAR(reading(CSubCalibrationPanel::kXId), page->targetX, 0.005);
            EXPECT_NEAR(reading(CSubCalibrationPanel::kYId), page->targetY, 0.005);
            EXPECT_NEAR(reading(CSubCalibrationPanel::kLvId), kTargetLuminance, 0.03 * kTargetLuminance);
            ASSERT_TRUE(UserClick(ActiveModal<CWaitDialog>()->GetDlgItem(IDCANCEL)));
        });
}

// Auto Adjust: every page of the wizard with the simulated camera, to the end dialog.
void AdjustTheWall(Session& s)
{
    s.walk.Part("auto adjust");
    auto wizard = std::make_shared<CWizardDialog*>(nullptr);
    const auto onPage = [wizard](int page) {
        *wizard = ActiveModal<CWizardDialog>();
        return *wizard != nullptr && (*wizard)->CurrentPage() == page;
    };
    const auto next = [wizard] { return (*wizard)->GetDlgItemAs<QPushButton>(CWizardDialog::kNextId); };
    const auto pageShot = [wizard](int page) {
        Screenshot(*wizard, ("newcomer-13-wizard-page-" + std::to_string(page + 1) + ".png").c_str());
    };
    s.walk.Then(
        "Auto Adjust", [&s] { return MainWindowIdle(s); },
        [&s] { ASSERT_TRUE(UserClick(s.frame->AutoAdjustButton())); });
    s.walk.Then(
        "the displays to adjust", [onPage] { return onPage(0); },
        [wizard, next, pageShot] {
            pageShot(0);
            ASSERT_TRUE(UserClick((*wizard)->Page(0)->GetDlgItem(CAutoAdjustDisplaySelectionPanel::kAddAllId)));
            ASSERT_TRUE(UserClick(next()));
        });
    s.walk.Then(
        "the layout", [onPage] { return onPage(1); },
        [wizard, pageShot] {
            pageShot(1);
            ASSERT_TRUE(UserClick((*wizard)->Page(1)->GetDlgItem(CAutoAdjustLayoutPanel::kApplyId)));
        });
    s.walk.Then(
        "the layout applied", [onPage, next] { return onPage(1) && next()->isEnabled(); },
        [next] { ASSERT_TRUE(UserClick(next())); });
    s.walk.Then(
        "the settings to copy", [onPage, next] { return onPage(2) && next()->isEnabled(); },
        [next, pageShot] {
            pageShot(2);
            ASSERT_TRUE(UserClick(next()));
        });
    s.walk.Then(
        "the camera connection", [onPage] { return onPage(3); },
        [wizard, pageShot] {
            pageShot(3);
            ASSERT_TRUE(UserClick((*wizard)->Page(3)->GetDlgItem(CAutoAdjustCameraConnection::kConnectId)));
        });
    s.walk.Then(
        "the camera connected", [onPage, next] { return onPage(3) && next()->isEnabled(); },
        [next] { ASSERT_TRUE(UserClick(next())); });
    s.walk.Then(
        "the camera set-up", [onPage] { return onPage(4); },
        [wizard, pageShot] {
            pageShot(4);
            ASSERT_TRUE(UserClick((*wizard)->Page(4)->GetDlgItem(CAutoAdjustCameraSetup::kAutoSetupId)));
        });
    s.walk.Then(
        "the camera set up", [onPage, next] { return onPage(4) && next()->isEnabled(); },
        [wizard, next] {
            Screenshot(*wizard, "newcomer-13-wizard-page-5-set-up.png");
            // A successful set-up shows the wall in its test shot: the displays fill most of
            // the preview, lit. A failed exposure search leaves the preview black.
            QWidget* preview = (*wizard)->Page(4)->GetDlgItem(CAutoAdjustCameraSetup::kPreviewAreaId);
            ASSERT_NE(preview, nullptr);
            EXPECT_GT(LitShare(preview), 0.4) << "the set-up's test shot shows no lit wall";
            ASSERT_TRUE(UserClick(next()));
        });
    s.walk.Then(
        "the notice", [onPage, next] { return onPage(5) && next()->isEnabled(); },
        [next, pageShot] {
            pageShot(5);
            ASSERT_TRUE(UserClick(next()));
        });
    s.walk.Then(
        "the adjustment ends", [] { return ActiveModal<CAutoAdjustEnd>() != nullptr; },
        [pageShot] {
            pageShot(6);
            Screenshot(ActiveModal<CAutoAdjustEnd>(), "newcomer-14-adjusted.png");
            ASSERT_TRUE(UserClick(ActiveModal<CAutoAdjustEnd>()->GetDlgItem(IDOK)));
        });
}

// The end: the program closes its window.
void EndTheSession(Session& s)
{
    s.walk.Part("the end");
    s.walk.Then(
        "the session ends", [&s] { return MainWindowIdle(s); },
        [&s] {
            s.frame->confirmExit = nullptr;
            s.frame->close();
        });
}

// Runs the walk in the application and checks that every step was done.
void RunTheWalk(Session& s)
{
    s.walk.Start();
    EXPECT_EQ(s.app.Run(), 0);
    EXPECT_TRUE(s.walk.Finished()) << "done:\n" << s.walk.Done();
    GetDisplayDeviceManager().DeleteAllDevices();
}

}  // namespace

TEST(Newcomer, WalksTheRunCommandsWallAsAUserDoes)
{
    TempFolder folder;
    const SimProcess sim({"--model", "4", "--count", "4", "--address", QString::fromStdString(BlockAddress(11)),
                          "--scene-port", "0"},
                         folder.Path() + "sim-requests.log");
    const KeptLog keptLog(sim, "newcomer-lan-requests.log");
    ASSERT_TRUE(sim.Ready()) << sim.Output().toStdString();
    setenv("QUILVANE_CONFIG_DIR", folder.Path().c_str(), 1);
    setenv("QUILVANE_SIM_SCENE", sim.Line("scene ").c_str(), 1);

    CTessavaneApp app;
    app.keepAwakePulse = [] {};
    Walk walk;
    Session s(sim, app, walk, BlockAddress(11), BlockAddress(14), BlockAddress(12));
    s.wallFile = folder.Path() + "newcomer-wall.dsi";
    s.readValue = [&s]() -> std::optional<int> {
        const std::string answer = AskDisplay(s.workedAddress, "QPC:BLT");
        if (answer.size() != 6 || answer.rfind("BLT", 0) != 0)
            return std::nullopt;
        return std::atoi(answer.c_str() + 3);
    };
    s.writeValue = [&s](int value) {
        char command[16];
        std::snprintf(command, sizeof command, "VPC:BLT%03d", value);
        return !AskDisplay(s.workedAddress, command).empty();
    };

    SearchTheLan(s);
    // A display found over LAN is listed under its address.
    PickTheSecondDisplay(s, 4, [](int i) { return QString::fromStdString(BlockAddress(11 + i)); },
                         "newcomer-3-main-window.png");
    SetEcoModeCustom(s);
    TypeThePictureValue<CSubPictureAdjustmentPellarPanel>(s, CSubPictureAdjustmentPellarPanel::kBacklightId,
                                                          "newcomer-5-backlight.png");
    std::string leftOut;
    for (const int unticked : {11, 13, 14}) {
        leftOut.append("\n").append(BlockAddress(unticked));
    }
    SaveChangeAndLoad(s, "newcomer-", leftOut);
    CalibrateTheDisplay(s);
    AdjustTheWall(s);
    EndTheSession(s);
    RunTheWalk(s);
    unsetenv("QUILVANE_SIM_SCENE");
    unsetenv("QUILVANE_CONFIG_DIR");
}

TEST(Newcomer, WalksTheRunCommandsRs232cWallOfTheFirstGeneration)
{
    // QUILVANE_SIM_SERIAL=1 QUILVANE_SIM_MODEL=1 bash scripts/run.sh: the wall also on a chain
    // behind a pseudo-terminal that the program finds as COM1. Its displays keep their LAN ports,
    // over which this test asks them as another controller would.
    TempFolder folder;
    const SimProcess sim({"--model", "1", "--count", "4", "--address", QString::fromStdString(BlockAddress(21)),
                          "--udp-port", "-1", "--serial"},
                         folder.Path() + "sim-requests.log");
    const KeptLog keptLog(sim, "newcomer-serial-requests.log");
    ASSERT_TRUE(sim.Ready()) << sim.Output().toStdString();
    ASSERT_FALSE(sim.Line("serial ").empty()) << sim.Output().toStdString();
    setenv("QUILVANE_CONFIG_DIR", folder.Path().c_str(), 1);
    setenv("QUILVANE_COM1", sim.Line("serial ").c_str(), 1);

    CTessavaneApp app;
    app.keepAwakePulse = [] {};
    Walk walk;
    Session s(sim, app, walk, BlockAddress(21), BlockAddress(24), BlockAddress(22));
    s.wallFile = folder.Path() + "newcomer-serial-wall.dsi";
    // The brightness, the first of the video parameters.
    constexpr uint8_t kGetVideoParameters = 0x33;
    constexpr uint8_t kSetVideoParameters = 0x32;
    const uint8_t id = uint8_t(s.workedId);
    s.readValue = [&s, id]() -> std::optional<int> {
        const auto data = AskFirstGeneration(s.workedAddress, id, kGetVideoParameters);
        if (!data || data->size() != 5)
            return std::nullopt;
        return (*data)[0];
    };
    s.writeValue = [&s, id](int value) {
        auto data = AskFirstGeneration(s.workedAddress, id, kGetVideoParameters);
        if (!data || data->size() != 5)
            return false;
        (*data)[0] = uint8_t(value);
        return AskFirstGeneration(s.workedAddress, id, kSetVideoParameters, *data).has_value();
    };

    SearchTheChain(s, "OR-42X1", 1);
    // A display found on the chain is listed under its display ID.
    PickTheSecondDisplay(s, 1, [](int i) { return QStringLiteral("%1").arg(i + 1, 3, 10, QChar('0')); }, "newcomer-serial-3-main-window.png");
    TypeThePictureValue<CSubPictureAdjustmentOrvelPanel>(s, CSubPictureAdjustmentOrvelPanel::kBrightnessId,
                                                         "newcomer-serial-5-brightness.png");
    SaveChangeAndLoad(s, "newcomer-serial-", "\nDisplay1 (ID 1)\nDisplay3 (ID 3)\nDisplay4 (ID 4)");
    EndTheSession(s);
    RunTheWalk(s);
    unsetenv("QUILVANE_COM1");
    unsetenv("QUILVANE_CONFIG_DIR");
}
