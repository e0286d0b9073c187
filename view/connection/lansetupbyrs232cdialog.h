#pragma once
// LAN setup over RS-232C: gives second-generation displays their IP address, subnet mask,
// default gateway and DHCP setting over the daisy chain, one display at a time by its display
// ID. After each display that accepted, auto-increment steps the display ID and the address's
// last part so that the next Apply sets up the next display. The last values are kept in the
// Connect settings.
//
// An ID or address part outside its range is refused with a message before anything reaches the
// chain: ID 0 could reach every display at once. The frame is built and sent on a wait dialog's
// worker from the values taken off the controls.

#include "app/ipv4address.h"
#include "view/common/dialogbase.h"
#include "view/connection/connectdialogmessagebox.h"

#include <string>

class CDisplayIdAutoSetupTabRS232Panel;
class CDisplayProperty;
class CEditEx;
class CMessageEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;

// What Apply sends.
struct LanSetupRequest {
    int displayId = 1;
    Ipv4Address address;
    Ipv4Address subnetMask;
    Ipv4Address gateway;
    int dhcp = 0;
};

class CLANSetupByRS232CDialog : public CDialogBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 400;
    static constexpr int kPanelFrameId = 1394;
    static constexpr int kDisplayIdLabelId = 1405;
    static constexpr int kDisplayIdId = 1406;
    static constexpr int kSpinId = 1527;
    static constexpr int kApplyId = 1296;
    static constexpr int kGroupId = 1529;
    static constexpr int kAddressLabelId = 1407;
    static constexpr int kAddressId = 1523;
    static constexpr int kMaskLabelId = 1408;
    static constexpr int kMaskId = 1524;
    static constexpr int kGatewayLabelId = 1409;
    static constexpr int kGatewayId = 1525;
    static constexpr int kDhcpLabelId = 1410;
    static constexpr int kDhcpId = 1027;
    static constexpr int kAutoIncrementId = 1526;
    static constexpr int kApplyListLabelId = 1411;
    static constexpr int kApplyListId = 1528;
    static constexpr int kCloseId = 1507;
    static constexpr int kTimeoutMs = 3000;

    explicit CLANSetupByRS232CDialog(QWidget* parent);
    ~CLANSetupByRS232CDialog() override;

    int modelType = 4;
    CDisplayIdAutoSetupTabRS232Panel& ComPortPanel() { return *m_portPanel; }

    // Seam: message boxes.
    ConnectMessageBox messageBox = DefaultConnectMessageBox();

    void OnApply();
    void OnCloseButton();
    void SaveLastValues();

    // The frame of a request: STX, the ID prefix, "SSU:NET", the twelve address parts and the
    // DHCP digit, ETX. Negative when the request is refused.
    static int BuildLanSetupFrame(const LanSetupRequest& request, std::string& frame);
    // The wait dialogs' jobs on an open connection.
    static int SendLanSetup(CDisplayProperty& connection, const LanSetupRequest& request);
    static int QueryPowerState(CDisplayProperty& connection, int displayId);

    CMessageEdit* ApplyList() const { return m_applyList; }

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool ConfirmClose();
    // The request the controls describe; false (after telling the user) when it is refused.
    bool TakeRequest(LanSetupRequest& request);

    CDisplayIdAutoSetupTabRS232Panel* m_portPanel;
    CEditEx* m_displayId;
    QLineEdit* m_address;
    QLineEdit* m_mask;
    QLineEdit* m_gateway;
    QComboBox* m_dhcp;
    QCheckBox* m_autoIncrement;
    CMessageEdit* m_applyList;
};
