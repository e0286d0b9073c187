#pragma once
// The display-ID auto setup: starts the displays' own assignment of display IDs over one
// connection (the LAN to one display, or the RS-232C port), with the first display ID and two
// flags chosen here. Model type 4 confirms and is then polled until it reports the set-up done or
// failed; the other models (10, 11, 29-31) do not confirm. The dialog keeps and saves nothing.
//
// The whole exchange runs in a wait dialog on its worker thread, which reads only the request
// taken from the controls; polls and pauses go through the clock.

#include "view/common/dialogbase.h"
#include "view/connection/connectdialogmessagebox.h"

#include <string>

class CDisplayIdAutoSetupTabLanPanel;
class CDisplayIdAutoSetupTabRS232Panel;
class CDisplayProperty;
class CTabCtrlEx;
class QComboBox;
class QLabel;
class QPushButton;

// What the worker needs of the dialog.
struct AutoSetupRequest {
    int modelType = 4;
    int tabIndex = 0;  // 0 LAN, 1 RS-232C
    std::string address;
    int port = 0;
    std::string userName;
    std::string password;
    int comPort = 0;
    int displayId = 1;  // -1 sends "AUT"
    int networkFlag = 1;
    int interfaceFlag = 1;
    ~AutoSetupRequest();
};

class CDisplayIdAutoSetupDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 371;
    static constexpr int kConnectGroupId = 1004;
    static constexpr int kTabsId = 1404;
    static constexpr int kSetupGroupId = 1414;
    static constexpr int kDisplayIdLabelId = 1405;
    static constexpr int kDisplayIdComboId = 1352;
    static constexpr int kNetworkLabelId = 1407;
    static constexpr int kNetworkComboId = 1350;
    static constexpr int kInterfaceLabelId = 1408;
    static constexpr int kInterfaceComboId = 1351;
    static constexpr int kStartId = 1409;
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kPollIntervalMs = 3000;
    static constexpr int kPollLimitMs = 120000;
    // The poll's result for a display that reported the set-up as failed (or never finished).
    static constexpr int kSetupFailed = -99;

    explicit CDisplayIdAutoSetupDialog(QWidget* parent);
    ~CDisplayIdAutoSetupDialog() override;

    // Set by the opener before DoModal.
    int modelType = 4;
    int tabIndex = 0;
    int displayId = 1;
    int networkFlag = 1;
    int interfaceFlag = 1;
    CDisplayIdAutoSetupTabLanPanel& LanPanel() { return *m_lanPanel; }
    CDisplayIdAutoSetupTabRS232Panel& Rs232Panel() { return *m_rs232Panel; }
    QLabel* InterfaceLabel() const { return m_interfaceLabel; }

    // Seam: message boxes (the question and the outcome).
    ConnectMessageBox messageBox = DefaultConnectMessageBox();

    void OnStart();
    void OnTabChange();

    // The worker's whole run: opens the connection, sends the set-up command and, for model
    // type 4, polls the status. 0 on success, negative on failure.
    static int RunAutoSetup(const AutoSetupRequest& request);
    // The set-up command alone on an open connection.
    static int SendSetupCommand(CDisplayProperty& connection, const AutoSetupRequest& request);
    // The status poll of model type 4: 0 done, kSetupFailed failed or never done, else an error.
    static int PollStatus(CDisplayProperty& connection, const AutoSetupRequest& request);
    // A display's model name for the question, by model type; empty for types without one.
    static std::string RepresentativeModelName(int modelType);

protected:
    bool OnInitDialog() override;

private:
    AutoSetupRequest TakeRequest() const;

    CTabCtrlEx* m_tabs;
    CDisplayIdAutoSetupTabLanPanel* m_lanPanel;
    CDisplayIdAutoSetupTabRS232Panel* m_rs232Panel;
    QComboBox* m_displayId;
    QComboBox* m_network;
    QLabel* m_networkLabel;
    QLabel* m_interfaceLabel;
    QComboBox* m_interface;
    QPushButton* m_start;
};
