#pragma once
// What the LAN tab's tests share: the connection dialog with its real panels and scripted message
// boxes, prompts and notices; the program's adapter list pointing into the tests' own loopback
// block; simulated displays; and UDP sockets that stand in for displays on the discovery probe.
// Each test uses its own addresses of 127.0.84.x (the 300-address range uses 127.0.85.0 up to
// 127.0.86.43 with a probe port of its own; the whole-network search 127.1.0.0/16).

#include "model/command/displaycommandmanager.h"
#include "platform/networkadapters.h"
#include "sim/simdisplaywall.h"
#include "tests/view/connection/connectteststandins.h"
#include "view/connection/connectpassdialog.h"
#include "view/connection/connecttablanpanel.h"
#include "view/connection/needpassworddialog.h"
#include "view/common/waitdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The connection dialog as the program builds it, with every question scripted.
struct LanDialogUnderTest {
    struct Prompt {
        std::string userName;
        std::string password;
        bool ok = true;
    };

    explicit LanDialogUnderTest(int adding = 0) : dialog(nullptr, adding)
    {
        dialog.messageBox = dialogBoxes.Box();
        lan = dialog.LanPanel();
        lan->messageBox = panelBoxes.Box();
        lan->showNeedPassword = [this](CNeedPasswordDialog& notice) {
            notice.InitDialog();
            QStringList lines;
            for (int i = 0; i < notice.List()->count(); ++i) {
                lines << notice.List()->item(i)->text();
            }
            needPassword.push_back(lines);
        };
        // The real prompt, run modally; the scripted user types and presses OK or Skip.
        lan->runLoginPrompt = [this](CConnectPassDialog& prompt) {
            const std::string address = std::to_string(prompt.address[0]) + "." + std::to_string(prompt.address[1]) +
                                        "." + std::to_string(prompt.address[2]) + "." +
                                        std::to_string(prompt.address[3]);
            std::deque<Prompt>& queue = prompts[address];
            const Prompt answer = queue.empty() ? Prompt{"", "", false} : queue.front();
            if (!queue.empty()) {
                queue.pop_front();
            }
            promptAddresses.push_back(address);
            promptPresets.push_back(prompt.userName.toStdString());
            QTimer::singleShot(0, &prompt, [&prompt, answer] {
                auto* user = prompt.GetDlgItemAs<QLineEdit>(CConnectPassDialog::kUserNameEditId);
                auto* password = prompt.GetDlgItemAs<QLineEdit>(CConnectPassDialog::kPasswordEditId);
                user->setText(QString::fromStdString(answer.userName));
                password->setText(QString::fromStdString(answer.password));
                prompt.GetDlgItemAs<QPushButton>(answer.ok ? IDOK : IDCANCEL)->click();
            });
            return prompt.DoModal();
        };
    }

    // Chooses the model as the user does: series button, then combo item.
    void ChooseModel(int series, int item)
    {
        dialog.SelectSeriesTab(series);
        dialog.ModelCombo()->setCurrentIndex(item);
        emit dialog.ModelCombo()->activated(item);
    }
    void SetSingle(const char* start)
    {
        Edit(CConnectTabLanPanel::kStartAddressId)->setText(start);
        auto* check = lan->GetDlgItemAs<QCheckBox>(CConnectTabLanPanel::kEndCheckId);
        if (check->isChecked()) {
            check->click();
        }
    }
    void SetRange(const char* start, const char* end)
    {
        Edit(CConnectTabLanPanel::kStartAddressId)->setText(start);
        Edit(CConnectTabLanPanel::kEndAddressId)->setText(end);
        auto* check = lan->GetDlgItemAs<QCheckBox>(CConnectTabLanPanel::kEndCheckId);
        if (!check->isChecked()) {
            check->click();
        }
    }
    void SetLogin(const char* user, const char* password)
    {
        Edit(CConnectTabLanPanel::kUserNameId)->setText(user);
        Edit(CConnectTabLanPanel::kPasswordId)->setText(password);
    }
    QLineEdit* Edit(int id) const { return lan->GetDlgItemAs<QLineEdit>(id); }
    QPushButton* Ok() const { return dialog.GetDlgItemAs<QPushButton>(IDOK); }
    void Search() { lan->GetDlgItemAs<QPushButton>(CConnectTabLanPanel::kUpdateId)->click(); }
    QStringList Listed() const
    {
        QStringList lines;
        for (int i = 0; i < lan->ResultList()->count(); ++i) {
            lines << lan->ResultList()->item(i)->text();
        }
        return lines;
    }
    // Selects exactly the listed entries with these texts (in list order).
    void SelectOnly(const QStringList& addresses)
    {
        for (int i = 0; i < lan->ResultList()->count(); ++i) {
            QListWidgetItem* item = lan->ResultList()->item(i);
            item->setSelected(addresses.contains(item->text()));
        }
    }

    ScriptedMessageBoxes dialogBoxes;
    ScriptedMessageBoxes panelBoxes;
    // The answers typed into the login prompt, per address; Skip when none is left.
    std::map<std::string, std::deque<Prompt>> prompts;
    std::vector<std::string> promptAddresses;
    std::vector<std::string> promptPresets;
    std::vector<QStringList> needPassword;
    CConnectSettingDialog dialog;
    CConnectTabLanPanel* lan = nullptr;
};

// The connection dialog's test fixture with the command controls connected and an adapter list
// whose network is 127.0.84.0/24.
class LanTabTest : public ConnectDialogTest {
protected:
    void SetUp() override
    {
        ConnectDialogTest::SetUp();
        ConnectDisplayCommands(GetDisplayDeviceManager());
        GetUserSettings().connectionType = 2;
    }
    void TearDown() override
    {
        DisconnectDisplayCommands();
        for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
            device->Close();
        }
        ConnectDialogTest::TearDown();
    }

    ScopedNetworkAdapters m_adapters{{NetworkAdapterAddress{"lo", "127.0.0.1", "255.0.0.0", true, false},
                                      NetworkAdapterAddress{"eth7", "127.0.84.200", "255.255.255.0", false, true}}};
};

// One simulated second-generation display (or several first-generation ones) on one address,
// control port 1024, discovery answer on 10000.
struct SimAddress {
    SimAddress(const std::string& address, std::vector<SimDisplayConfig> displays, int udpPort = 10000)
        : endpoint(address, 1024, udpPort)
    {
        for (SimDisplayConfig& config : displays) {
            config.address = address;
            config.port = 1024;
            config.udpPort = udpPort;
            auto display = std::make_shared<CSimDisplay>(config);
            this->displays.push_back(display);
            endpoint.AddDisplay(display);
        }
        std::string error;
        started = endpoint.Start(error);
        EXPECT_TRUE(started) << address << ": " << error;
    }
    ~SimAddress() { endpoint.Stop(); }
    CSimDisplay& Display(size_t i = 0) { return *displays.at(i); }

    std::vector<std::shared_ptr<CSimDisplay>> displays;
    CSimLanEndpoint endpoint;
    bool started = false;
};

// A display's configuration; a user name makes it ask for a login.
inline SimDisplayConfig DisplayConfig(int modelType, int displayId = 1, const std::string& user = {},
                                      const std::string& password = {})
{
    SimDisplayConfig config;
    config.modelType = modelType;
    config.displayId = displayId;
    config.protectedMode = !user.empty();
    config.user = user;
    config.password = password;
    return config;
}

// UDP sockets on one port of many loopback addresses, standing in for displays on the discovery
// probe: each probe is counted; answered with a reply of a foreign form, or left unanswered.
class ProbeResponders {
public:
    ProbeResponders(uint32_t firstHost, int count, bool answer) : ProbeResponders(Consecutive(firstHost, count), answer)
    {
    }
    // One stand-in on each of these host-order addresses, all on one port.
    ProbeResponders(const std::vector<uint32_t>& hosts, bool answer) : m_answer(answer)
    {
        for (int attempt = 0; attempt < 20 && m_fds.empty(); ++attempt) {
            if (!BindAll(hosts)) {
                CloseAll();
            }
        }
        if (!m_fds.empty()) {
            m_thread = std::thread([this] { Serve(); });
        }
    }
    ~ProbeResponders()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        CloseAll();
    }
    bool Ready() const { return !m_fds.empty(); }
    int Port() const { return m_port; }
    // Probes per address text.
    std::map<std::string, int> Counts() const
    {
        const std::lock_guard lock(m_lock);
        return m_counts;
    }
    std::vector<std::string> Order() const
    {
        const std::lock_guard lock(m_lock);
        return m_order;
    }

private:
    static std::vector<uint32_t> Consecutive(uint32_t firstHost, int count)
    {
        std::vector<uint32_t> hosts;
        for (int i = 0; i < count; ++i) {
            hosts.push_back(firstHost + static_cast<uint32_t>(i));
        }
        return hosts;
    }
    bool BindAll(const std::vector<uint32_t>& hosts)
    {
        m_port = 0;
        for (const uint32_t host : hosts) {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(host);
            local.sin_port = htons(static_cast<uint16_t>(m_port));
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                if (fd >= 0) {
                    close(fd);
                }
                return false;
            }
            if (m_port == 0) {
                socklen_t length = sizeof local;
                getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
                m_port = ntohs(local.sin_port);
            }
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
            m_fds.push_back({fd, text});
        }
        return true;
    }
    void CloseAll()
    {
        for (const auto& [fd, address] : m_fds) {
            close(fd);
        }
        m_fds.clear();
    }
    void Serve()
    {
        std::vector<pollfd> polls;
        for (const auto& [fd, address] : m_fds) {
            polls.push_back({fd, POLLIN, 0});
        }
        while (!m_stop) {
            if (poll(polls.data(), polls.size(), 20) <= 0) {
                continue;
            }
            for (size_t i = 0; i < polls.size(); ++i) {
                if ((polls[i].revents & POLLIN) == 0) {
                    continue;
                }
                uint8_t probe[64];
                sockaddr_in peer{};
                socklen_t length = sizeof peer;
                if (recvfrom(polls[i].fd, probe, sizeof probe, 0, reinterpret_cast<sockaddr*>(&peer), &length) <= 0) {
                    continue;
                }
                {
                    const std::lock_guard lock(m_lock);
                    ++m_counts[m_fds[i].second];
                    m_order.push_back(m_fds[i].second);
                }
                if (m_answer) {
                    static const char kForeign[] = "not a display";
                    sendto(polls[i].fd, kForeign, sizeof kForeign - 1, 0, reinterpret_cast<sockaddr*>(&peer), length);
                }
            }
        }
    }

    bool m_answer;
    int m_port = 0;
    std::vector<std::pair<int, std::string>> m_fds;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::map<std::string, int> m_counts;
    std::vector<std::string> m_order;
};

// A display already in the wall, holding its login pair; nothing answers at its address.
inline void HoldDevice(const char* address, const std::string& user = {}, const std::string& password = {})
{
    std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(ModelType.load());
    ConnectionSettings settings;
    settings.SetLan(address, 1024, user, password, 500);
    device->OpenLan(settings);
    GetDisplayDeviceManager().AppendDevice(std::move(device));
}

inline uint32_t HostAddress(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return ntohl(address.s_addr);
}

// While it lives: any search that starts (its wait dialog up) is noted and cancelled at once, for
// the tests of ranges that must not be searched at all.
class SearchRefusalWatch {
public:
    SearchRefusalWatch()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* wait = qobject_cast<CWaitDialog*>(QApplication::activeModalWidget())) {
                searched = true;
                wait->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
            }
        });
        m_poll.start(10);
    }
    bool searched = false;

private:
    QTimer m_poll;
};
