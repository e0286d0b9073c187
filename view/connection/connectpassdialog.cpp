/*
 * Asks for the user name and password of one display address. The creator fills the public fields,
 * OnInitDialog copies them into the controls, and OnOK copies the edits back before ending the
 * dialog. Skip leaves the fields as the creator set them. The caller must take the password before
 * destroying the dialog, because the destructor wipes it.
 */
#include "view/connection/connectpassdialog.h"

#include "app/textsubstitution.h"
#include "view/common/uitext.h"
#include "view/connection/secrettext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CConnectPassDialog::CConnectPassDialog(QWidget* parent)
    : CDialogBase(kTemplateId, parent),
      m_address(new QLabel(this)),
      m_userName(new QLineEdit(this)),
      m_password(new QLineEdit(this))
{
    // The template is registered under the id the base class was given, with its size in dialog
    // units.
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 136, .cy = 135});
    SetControlId(m_address, kAddressId);
    SetControlId(m_userName, kUserNameEditId);
    SetControlId(m_password, kPasswordEditId);
    m_password->setEchoMode(QLineEdit::Password);
    auto* userLabel = new QLabel(this);
    auto* passwordLabel = new QLabel(this);
    SetControlId(userLabel, kUserNameLabelId);
    SetControlId(passwordLabel, kPasswordLabelId);
    auto* ok = new QPushButton(this);
    auto* skip = new QPushButton(this);
    SetControlId(ok, IDOK);
    SetControlId(skip, IDCANCEL);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(skip, &QPushButton::clicked, this, [this] { OnCancel(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_address);
    layout->addWidget(userLabel);
    layout->addWidget(m_userName);
    layout->addWidget(passwordLabel);
    layout->addWidget(m_password);
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(skip, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
}

CConnectPassDialog::~CConnectPassDialog()
{
    // Both places that hold the password are emptied: the public field and the edit.
    WipeSecret(password);
    m_password->clear();
}

bool CConnectPassDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiTextByKey("UserNameAndPassword.Title"));
    const std::string addressText =
        SubstituteText("%d.%d.%d.%d", {address[0], address[1], address[2], address[3]});
    const std::string format = UiTextByKey("UserNameAndPassword.IPAddressFormat").toStdString();
    m_address->setText(QString::fromStdString(SubstituteText(format, {addressText})));
    SetItemTextByKey(kUserNameLabelId, "UserNameAndPassword.UserName");
    SetItemTextByKey(kPasswordLabelId, "UserNameAndPassword.Password");
    // The limits are set before the texts, so a preset longer than 16 characters is cut to fit.
    m_userName->setMaxLength(kMaxTextLength);
    m_password->setMaxLength(kMaxTextLength);
    SetItemTextByKey(IDOK, "Word.OK");
    SetItemTextByKey(IDCANCEL, "Word.Skip");
    m_userName->setText(userName);
    m_password->setText(password);
    return true;
}

void CConnectPassDialog::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    // Focus is set on the first show only, so showing the dialog again does not pull the user out
    // of another field. The zero timer delays it until pending events have run, and the edit as
    // context drops the call if it is gone by then.
    if (firstPaint) {
        firstPaint = 0;
        QTimer::singleShot(0, m_userName, [edit = m_userName] { edit->setFocus(Qt::OtherFocusReason); });
    }
}

void CConnectPassDialog::OnOK()
{
    userName = m_userName->text();
    password = m_password->text();
    EndDialog(IDOK);
}
