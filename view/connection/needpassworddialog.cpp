/*
 * Shows a message, a list of addresses and a centred OK button. AddAddress only collects texts in
 * m_addresses; OnInitDialog moves them into the list widget, so an address has to be added before
 * the dialog initialises to appear.
 */
#include "view/connection/needpassworddialog.h"

#include "view/common/uitext.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CNeedPasswordDialog::CNeedPasswordDialog(QWidget* parent)
    : CDialogBase(kTemplateId, parent), m_list(new QListWidget(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 217, .cy = 134});
    auto* message = new QLabel(this);
    message->setWordWrap(true);
    SetControlId(message, kMessageId);
    SetControlId(m_list, kListId);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setSortingEnabled(true);
    auto* ok = new QPushButton(this);
    SetControlId(ok, kOkId);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { EndDialog(IDOK); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(m_list, 1);
    AddCenteredButton(layout, ok);
}

void CNeedPasswordDialog::AddAddress(const QString& address)
{
    m_addresses.append(address);
}

bool CNeedPasswordDialog::OnInitDialog()
{
    // The notice keeps its own layout at any DPI.
    CDialogBase::OnInitDialog();
    setWindowTitle(UiTextByKey("ConnectionSetting.GenericSearch.Title"));
    SetItemTextByKey(kOkId, "Word.OK");
    SetItemTextByKey(kMessageId, "ConnectionSetting.GenericSearch.Message");
    for (const QString& address : m_addresses) {
        m_list->addItem(address);
    }
    // Emptied once listed, so a further initialisation would not show the same addresses twice.
    m_addresses.clear();
    return true;
}
