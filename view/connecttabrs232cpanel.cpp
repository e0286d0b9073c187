/*
 * Registers the RS-232C tab's template, scales the tab when it initialises and reads the COM port
 * number from the combo's current text.
 */
#include "view/connecttabrs232cpanel.h"

#include "app/utilities.h"

#include <QComboBox>

CConnectTabRs232cPanel::CConnectTabRs232cPanel(CDialogBase* owner, int adding)
    : CConnectTabPanelBase(kTemplateId, owner, adding)
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 248, .cy = 158});
}

bool CConnectTabRs232cPanel::OnInitDialog()
{
    CConnectTabPanelBase::OnInitDialog();
    ApplyScaler();
    return true;
}

int CConnectTabRs232cPanel::ConnectDisplays(int /*modelType*/)
{
    SetMessageText(std::string());
    return 0;
}

void CConnectTabRs232cPanel::SaveSettings()
{
}

// A text such as "COM3" gives 3; a missing combo gives -1, like a text without digits.
int CConnectTabRs232cPanel::GetComPortNumber() const
{
    auto* combo = GetDlgItemAs<QComboBox>(kComPortComboId);
    return combo ? ParseDigits(combo->currentText().toStdString()) : -1;
}
