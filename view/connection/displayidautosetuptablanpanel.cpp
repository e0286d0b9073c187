/*
 * Shows the address, port and login for the LAN connection and hands back what the user left in
 * the controls. The owner presets the public fields and the start address, OnInitDialog copies
 * them into the controls, and the text getters then read the controls, not the fields. The address
 * is only loosely restricted while typing; the dialog parses it before use.
 */
#include "view/connection/displayidautosetuptablanpanel.h"

#include "app/utilities.h"
#include "view/common/editex.h"
#include "view/connection/secrettext.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

constexpr int kMinPort = 1024;
constexpr int kMaxPort = 65535;
constexpr int kMaxLoginLength = 16;

}  // namespace

CDisplayIdAutoSetupTabLanPanel::CDisplayIdAutoSetupTabLanPanel(CDialogBase* owner)
    : CPanelBase(kTemplateId, owner),
      m_addressEdit(new QLineEdit(this)),
      m_port(new CEditEx(this)),
      m_userName(new QLineEdit(this)),
      m_password(new QLineEdit(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 200, .cy = 80});
    auto* grid = new QGridLayout(this);
    const std::tuple<int, int, QWidget*> rows[] = {
        {kAddressLabelId, kAddressId, m_addressEdit},
        {kPortLabelId, kPortId, m_port},
        {kUserNameLabelId, kUserNameId, m_userName},
        {kPasswordLabelId, kPasswordId, m_password},
    };
    int row = 0;
    for (const auto& [labelId, id, control] : rows) {
        auto* label = new QLabel(this);
        SetControlId(label, labelId);
        SetControlId(control, id);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // Has to accept half-typed input, so the empty text, "10." and "10.0.0" all match, and so does
    // a part such as 999. It limits the shape only; OnStart does the real check.
    static const QRegularExpression kDotted(QStringLiteral("^(\\d{1,3}(\\.\\d{0,3}){0,3})?$"));
    m_addressEdit->setValidator(new QRegularExpressionValidator(kDotted, m_addressEdit));
    // Four parts of three digits and three dots make 15 characters.
    m_addressEdit->setMaxLength(15);
    m_password->setEchoMode(QLineEdit::Password);
}

CDisplayIdAutoSetupTabLanPanel::~CDisplayIdAutoSetupTabLanPanel()
{
    WipeSecret(password);
}

bool CDisplayIdAutoSetupTabLanPanel::OnInitDialog()
{
    CPanelBase::OnInitDialog();
    ApplyScaler();
    SetItemTextByKey(kAddressLabelId, "AutoIDSetup.TabLan.IPAddress", QStringLiteral("_IP Address"));
    SetItemTextByKey(kPortLabelId, "AutoIDSetup.TabLan.Port", QStringLiteral("_Port"));
    SetItemTextByKey(kUserNameLabelId, "AutoIDSetup.TabLan.UserName", QStringLiteral("_User Name"));
    SetItemTextByKey(kPasswordLabelId, "AutoIDSetup.TabLan.Password", QStringLiteral("_Password"));
    ShowAddress();
    m_port->numeric = 1;
    m_port->integerOnly = 1;
    m_port->minimum = kMinPort;
    m_port->maximum = kMaxPort;
    // A preset outside the range is pulled to its nearest end: the default 0 shows as 1024, 70000
    // as 65535. A float holds every port number exactly.
    m_port->SetValue(static_cast<float>(std::clamp(controlPort, kMinPort, kMaxPort)), 0);
    // The limits come before the texts, so a longer preset is cut to 16 characters.
    m_userName->setMaxLength(kMaxLoginLength);
    m_password->setMaxLength(kMaxLoginLength);
    m_userName->setText(userName);
    m_password->setText(password);
    return true;
}

void CDisplayIdAutoSetupTabLanPanel::SetStartAddress(int a, int b, int c, int d)
{
    m_address = Ipv4Address{a, b, c, d};
    // Before initialisation the address is only stored; OnInitDialog shows it later.
    if (IsInitialized()) {
        ShowAddress();
    }
}

void CDisplayIdAutoSetupTabLanPanel::ShowAddress()
{
    if (m_address.a == 0 && m_address.b == 0 && m_address.c == 0 && m_address.d == 0) {
        std::string adapter;
        std::string mask;
        GetLocalAdapterAddress(adapter, mask);
        m_address.FromText(ComputeNetworkAddress(adapter, mask));
        m_address.d = 1;
    }
    m_addressEdit->setText(QString::fromStdString(m_address.ToText()));
}

QString CDisplayIdAutoSetupTabLanPanel::AddressText() const
{
    return m_addressEdit->text();
}

int CDisplayIdAutoSetupTabLanPanel::PortValue() const
{
    return m_port->GetIntValue();
}

QString CDisplayIdAutoSetupTabLanPanel::UserNameText() const
{
    return m_userName->text();
}

QString CDisplayIdAutoSetupTabLanPanel::PasswordText() const
{
    return m_password->text();
}
