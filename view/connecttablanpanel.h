#pragma once
// The LAN tab of the connection dialog. Here it carries what the dialog needs of it (its
// template, the tab model type, the connect's report and the values the dialog's menu reads);
// its entries, search and connect are added on top of this.

#include "view/connecttabpanelbase.h"

#include <QString>

class CConnectTabLanPanel : public CConnectTabPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 313;

    CConnectTabLanPanel(CDialogBase* owner, int adding);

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

protected:
    bool OnInitDialog() override;
};
