#pragma once
// The RS-232C tab of the connection dialog. Here it carries what the dialog needs of it (its
// template, the tab model type, the connect's report and the COM port the dialog's menu reads);
// its entries, search and connect are added on top of this.

#include "view/connecttabpanelbase.h"

class CConnectTabRs232cPanel : public CConnectTabPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 315;
    static constexpr int kComPortComboId = 1026;

    CConnectTabRs232cPanel(CDialogBase* owner, int adding);

    // The RS-232C connect (worker thread): non-zero when at least one display was connected.
    virtual int ConnectDisplays(int modelType);
    // Writes the RS-232C values of UserSettings.
    virtual void SaveSettings();
    // The digits of the COM port combo's text, -1 without any.
    virtual int GetComPortNumber() const;

protected:
    bool OnInitDialog() override;
};
