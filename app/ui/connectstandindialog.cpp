/*
 * Builds a small message dialog in code instead of from a resource: the constructor registers the
 * template size, creates the controls and gives them IDs, and OnInitDialog later fills in the
 * texts through those IDs. Accepting switches the global connection mode to offline; cancelling
 * leaves it alone.
 */
#include "app/ui/connectstandindialog.h"

#include "app/appglobals.h"
#include "view/common/uitext.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

CConnectStandInDialog::CConnectStandInDialog(QWidget* parent)
    : CDialogBase(kTemplateId, parent), m_message(new QLabel(this))
{
    DialogTemplate description;
    description.id = kTemplateId;
    description.cx = 250;
    description.cy = 90;
    RegisterDialogTemplate(description);

    // The ID has to be set before OnInitDialog, which addresses the label by kMessageId.
    SetControlId(m_message, kMessageId);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* ok = new QPushButton(this);
    auto* cancel = new QPushButton(this);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(8);
    row->addWidget(m_message, 1);
    // The row was created without a parent; adding it here hands its ownership to the outer
    // layout.
    layout->addLayout(row, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
}

bool CConnectStandInDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiTextByKey("Word.ApplicationName"));
    SetItemTextByKey(kMessageId, "StartUp.ConnectionPending");
    SetItemTextByKey(IDOK, "StartUp.ContinueOffline");
    SetItemTextByKey(IDCANCEL, "Word.Cancel");
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracting the centre of the dialog's own rectangle turns the screen centre into a
        // top-left position, so scaling has to come first.
        move(screen->geometry().center() - rect().center());
    }
    return true;
}

void CConnectStandInDialog::OnOK()
{
    // Set before the base class handles OK, so the mode is already in place when the dialog
    // closes.
    ConnectionMode = kConnectionModeOffline;
    CDialogBase::OnOK();
}
