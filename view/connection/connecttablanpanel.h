#pragma once
// The LAN tab of the connection dialog: start address, optional end address (range mode), port,
// user name, password and Auto Power ON, loaded from and saved to the Connect settings (never the
// user name or password). Update searches the range on up to four threads while a cancellable
// wait dialog is shown and lists what answered for selection; the dialog's OK stays enabled only
// while there is something to connect. The connect itself is CLanConnectJob.
//
// Workers never touch a widget: the search and the connect each read a snapshot taken on the
// user-interface thread; search results come back as queued calls carrying the result by value,
// and the connect's questions and login prompt run on the user-interface thread while the
// worker waits for the answer.

#include "control/displaysearch.h"
#include "view/connection/connectdialogmessagebox.h"
#include "view/connection/connecttabpanelbase.h"
#include "view/connection/lanconnectjob.h"
#include "view/connection/lansearchrange.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CConnectPassDialog;
class CEditEx;
class CNeedPasswordDialog;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// What the search or the connect reads of the tab.
struct LanTabSnapshot {
    std::string startAddress;
    std::string endAddress;
    bool rangeMode = false;
    int port = 0;
    int autoPowerOn = 0;
    LanCredential login;
    QString userNameText;
    std::vector<DisplaySearchResult> selected;
};

class CConnectTabLanPanel : public CConnectTabPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 313;
    static constexpr int kStartLabelId = 1014;
    static constexpr int kStartAddressId = 1008;
    static constexpr int kEndCheckId = 1009;
    static constexpr int kEndAddressId = 1010;
    static constexpr int kPortLabelId = 1015;
    static constexpr int kPortId = 1011;
    static constexpr int kUserNameLabelId = 1016;
    static constexpr int kUserNameId = 1012;
    static constexpr int kPasswordLabelId = 1017;
    static constexpr int kPasswordId = 1003;
    static constexpr int kResultListId = 1018;
    static constexpr int kAutoPowerOnId = 1248;
    static constexpr int kUpdateId = 1019;
    static constexpr int kMinPort = 1024;
    static constexpr int kMaxPort = 65535;
    static constexpr int kMaxLoginLength = 16;

    CConnectTabLanPanel(CDialogBase* owner, int adding);
    ~CConnectTabLanPanel() override;

    void SetModelType(int modelType) override;
    // Without a name: refused for the first-generation types 1, 2, 3, 33 and 34, accepted for
    // every other (a second-generation search result carries no name).
    int IsAcceptedModelName(int modelType, const char* modelName) override;
    virtual void UpdateAutoPowerOnEnable();
    void TakeSnapshot() override;

    // The LAN connect (worker thread), owner is the window that owns any prompt it raises.
    // Non-zero when at least one display was connected.
    virtual int ConnectDisplays(int modelType, QWidget* owner);
    // Writes the LAN values of UserSettings.
    virtual void SaveSettings(int modelType);

    // The texts of the start address, user name, password and port controls; empty without them.
    virtual QString GetStartIpText() const;
    virtual QString GetUserNameText() const;
    virtual QString GetPasswordText() const;
    virtual QString GetPortText() const;

    // The search callback (search threads): hands a copy of the result to the panel's thread.
    static void PostSearchResult(const DisplaySearchResult& result, CConnectTabLanPanel* panel);
    // The wait dialog's job and cancel job; -1 without a panel.
    static int RunSearchJob(CConnectTabLanPanel* panel);
    static int CancelSearch(CConnectTabLanPanel* panel);

    // Handlers.
    void OnUpdate();
    void OnEndIpCheck();
    void OnResultSelChange();
    void OnSearchResult(const DisplaySearchResult& result);
    void ClearResultList();

    // Seams: message boxes, the login prompt's modal run, the need-password notice's modal run,
    // and the port the discovery probe goes to.
    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    std::function<int(CConnectPassDialog&)> runLoginPrompt;
    std::function<void(CNeedPasswordDialog&)> showNeedPassword;
    int probePort = kDiscoveryProbePort;

    QListWidget* ResultList() const { return m_list; }
    const std::vector<DisplaySearchResult>& ResultEntries() const { return m_entries; }
    int KeptPort() const { return m_keptPort; }
    bool WasSearchCancelled() const { return m_cancelled.load(); }

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    void SearchDisplays();
    LanTabSnapshot ReadControls() const;
    bool AnySelected() const;
    void EnableOwnerOkWhenVisible(bool enable);

    QLineEdit* m_startAddress;
    QCheckBox* m_endCheck;
    QLineEdit* m_endAddress;
    CEditEx* m_port;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QListWidget* m_list;
    QCheckBox* m_autoPowerOn;
    QPushButton* m_update;

    // Result entries in list order, each the result it was made from.
    std::vector<DisplaySearchResult> m_entries;
    std::unique_ptr<CNeedPasswordDialog> m_needPassword;
    // The second generation's port, kept while a first-generation type shows the fixed 1024.
    int m_keptPort = kMinPort;
    enum class PortMode { Unset, First, Second } m_portMode = PortMode::Unset;

    LanTabSnapshot m_searchSnapshot;
    LanTabSnapshot m_connectSnapshot;

    // The search: the records, whether they are published to the cancel job, and the count of
    // threads still running.
    std::array<DisplaySearchJob, kLanSearchThreads> m_jobs;
    std::mutex m_searchLock;
    bool m_published = false;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_runningLock;
    std::condition_variable m_runningChanged;
    int m_running = 0;
};
