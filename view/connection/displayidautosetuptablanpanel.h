#pragma once
// The LAN page of the display-ID auto setup: the address of the display to talk to, its control
// port, user name and password, all handed in by the connection dialog.

#include "app/ipv4address.h"
#include "view/common/panelbase.h"

#include <QString>

class CEditEx;
class QLineEdit;

class CDisplayIdAutoSetupTabLanPanel : public CPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 372;
    static constexpr int kAddressLabelId = 1407;
    static constexpr int kAddressId = 1408;
    static constexpr int kPortLabelId = 1015;
    static constexpr int kPortId = 1011;
    static constexpr int kUserNameLabelId = 1016;
    static constexpr int kUserNameId = 1012;
    static constexpr int kPasswordLabelId = 1017;
    static constexpr int kPasswordId = 1003;

    explicit CDisplayIdAutoSetupTabLanPanel(CDialogBase* owner);
    ~CDisplayIdAutoSetupTabLanPanel() override;

    // Stores the address; once the panel exists it is shown, 0.0.0.0 first replaced by the first
    // address of the PC's first adapter's network.
    void SetStartAddress(int a, int b, int c, int d);
    const Ipv4Address& StartAddress() const { return m_address; }

    int controlPort = 0;
    QString userName;
    QString password;

    // What the controls show now.
    QString AddressText() const;
    int PortValue() const;
    QString UserNameText() const;
    QString PasswordText() const;

protected:
    bool OnInitDialog() override;

private:
    void ShowAddress();

    Ipv4Address m_address;
    QLineEdit* m_addressEdit;
    CEditEx* m_port;
    QLineEdit* m_userName;
    QLineEdit* m_password;
};
