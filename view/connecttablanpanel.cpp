/*
 * Registers the LAN tab's template, scales the tab when it initialises and hands out the texts of
 * four of its edits. The getters look the edits up by control ID on every call, so they return
 * what is typed at that moment.
 */
#include "view/connecttablanpanel.h"

#include <QLineEdit>

namespace {

// Gives an empty text when the lookup finds no edit, so callers need no null check.
QString EditText(const CDialogBase& panel, int id)
{
    auto* edit = panel.GetDlgItemAs<QLineEdit>(id);
    return edit ? edit->text() : QString();
}

}  // namespace

CConnectTabLanPanel::CConnectTabLanPanel(CDialogBase* owner, int adding)
    : CConnectTabPanelBase(kTemplateId, owner, adding)
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 248, .cy = 158});
}

bool CConnectTabLanPanel::OnInitDialog()
{
    CConnectTabPanelBase::OnInitDialog();
    ApplyScaler();
    return true;
}

int CConnectTabLanPanel::ConnectDisplays(int /*modelType*/, QWidget* /*owner*/)
{
    SetMessageText(std::string());
    return 0;
}

void CConnectTabLanPanel::SaveSettings(int /*modelType*/)
{
}

QString CConnectTabLanPanel::GetStartIpText() const
{
    return EditText(*this, 1008);
}

QString CConnectTabLanPanel::GetUserNameText() const
{
    return EditText(*this, 1012);
}

QString CConnectTabLanPanel::GetPasswordText() const
{
    return EditText(*this, 1003);
}

QString CConnectTabLanPanel::GetPortText() const
{
    return EditText(*this, 1011);
}
