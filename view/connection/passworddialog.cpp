/*
 * Prompts for the service password in a single masked field. OnOK checks the entry and either sets
 * ServiceMode and ends the dialog with IDOK, or reports the mismatch and leaves the dialog open
 * for another try. Success shows both in the dialog result and in ServiceMode.
 */
#include "view/connection/passworddialog.h"

#include "app/appglobals.h"
#include "app/servicepassword.h"
#include "app/stringtable.h"
#include "view/common/editex.h"
#include "view/common/uitext.h"
#include "view/connection/secrettext.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include <string>

CPasswordDialog::CPasswordDialog(QWidget* parent)
    : CDialogBase(kTemplateId, parent), m_edit(new CEditEx(this)), m_ok(new QPushButton(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 268, .cy = 27});
    SetControlId(m_edit, kPasswordEditId);
    SetControlId(m_ok, IDOK);
    m_edit->setEchoMode(QLineEdit::Password);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_ok);
}

CPasswordDialog::~CPasswordDialog()
{
    QString text = m_edit->text();
    WipeSecret(text);
    m_edit->clear();
}

bool CPasswordDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiTextByKey("Password.Title"));
    m_edit->setMaxLength(kMaxPasswordLength);
    SetItemTextByKey(IDOK, "Word.OK");
    return true;
}

void CPasswordDialog::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    // The zero timer sets the focus from the event loop, after this show event has been handled.
    // With m_edit as context object, the call is dropped if the edit is destroyed first.
    QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(Qt::OtherFocusReason); });
}

void CPasswordDialog::OnOK()
{
    QString entry = m_edit->text();
    std::string utf8 = entry.toStdString();
    const bool accepted = IsServicePassword(utf8);
    WipeSecret(utf8);
    WipeSecret(entry);
    if (accepted) {
        // Set before EndDialog, so the mode is already on when the code waiting for the dialog
        // goes on.
        ServiceMode.store(1);
        m_edit->clear();
        EndDialog(IDOK);
        return;
    }
    messageBox(this, StringKey("Word.ApplicationName"), StringKey("Error.Invalid_Passowrd"), MB_OK | MB_ICONEXCLAMATION);
    m_edit->clear();
    m_edit->setFocus(Qt::OtherFocusReason);
}
