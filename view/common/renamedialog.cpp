/*
 * Takes a new display name and, on some models, the automatic-name choice. OnInitDialog fills the
 * controls from the fields the creator set, so those must be set before the dialog runs. The
 * results go back through the same object: OnOK copies the edit's text into name, while
 * automaticName follows the check box at each click, without waiting for OK. While the box is
 * checked the name edit is disabled.
 */
#include "view/common/renamedialog.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "view/common/editex.h"
#include "view/common/uitext.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CRenameDialog::CRenameDialog(QWidget* parent)
    : CDialogBase(IDD_RENAME, parent), m_label(new QLabel(this)), m_nameEdit(new CEditEx(this)), m_limit(new QLabel(this)),
      m_autoName(new QCheckBox(this))
{
    SetControlId(m_label, kLabelId);
    SetControlId(m_nameEdit, kNameEditId);
    SetControlId(m_limit, kLimitLabelId);
    SetControlId(m_autoName, kAutoNameCheckId);
    auto* ok = new QPushButton(this);
    auto* cancel = new QPushButton(this);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_nameEdit);
    layout->addWidget(m_limit);
    layout->addWidget(m_autoName);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    layout->addStretch();
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_autoName, &QCheckBox::clicked, this, [this] { OnAutoNameClicked(); });
}

// Types 8 to 31 show the box, except 10 to 18 and 28: 9 and 19 do; 10, 28 and 32 do not.
bool CRenameDialog::ModelShowsAutoName(int modelType)
{
    if (modelType < 8 || modelType > 31) {
        return false;
    }
    return !((modelType >= 10 && modelType <= 18) || modelType == 28);
}

bool CRenameDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiTextByKey("Rename.Title"));
    m_label->setText(UiTextByKey("Rename.DisplayName"));
    m_nameEdit->printableAsciiOnly = 1;
    if (currentDisplayName) {
        m_nameEdit->setText(*currentDisplayName);
        m_nameEdit->setFocus();
        m_nameEdit->end(false);
    }
    // One value sets both the edit's limit and the number in the label under it, so the two cannot
    // disagree.
    const int limit = ModelStoresDisplayName() ? 8 : 20;
    m_nameEdit->setMaxLength(limit);
    m_limit->setText(QString::fromStdString(SubstituteText(TextByKey(StringKey("Rename.NameLimit")), {limit})));
    SetItemTextByKey(IDOK, "Word.OK");
    SetItemTextByKey(IDCANCEL, "Word.Cancel");
    if (!ModelShowsAutoName(ModelType.load())) {
        m_autoName->hide();
    } else {
        m_autoName->show();
        m_autoName->setText(UiTextByKey("Rename.AutoDisplayName"));
        m_autoName->setChecked(automaticName != 0);
        // setChecked does not emit clicked, so the handler is called by hand to bring the edit's
        // enabled state in line with the box.
        OnAutoNameClicked();
    }
    return true;
}

void CRenameDialog::paintEvent(QPaintEvent* event)
{
    if (focusPending) {
        // Cleared first, so that only one paint takes the focus; later repaints leave it where the
        // user put it.
        focusPending = 0;
        m_nameEdit->setFocus();
    }
    CDialogBase::paintEvent(event);
}

void CRenameDialog::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (currentDisplayName) {
        // Showing a dialog focuses its first edit as a Tab would, which selects the whole name;
        // the caret goes to the end of the name instead.
        m_nameEdit->deselect();
        m_nameEdit->end(false);
    }
}

void CRenameDialog::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Esc; with a modifier held the key goes to the base.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        OnCancel();
        return;
    }
    CDialogBase::keyPressEvent(event);
}

void CRenameDialog::OnAutoNameClicked()
{
    const bool checked = m_autoName->isChecked();
    if (logAutoNameChange) {
        logAutoNameChange(checked ? "True" : "False");
    }
    m_nameEdit->setEnabled(!checked);
    automaticName = checked ? 1 : 0;
}

void CRenameDialog::OnOK()
{
    // Read before the base handles OK; on a cancel name keeps its earlier value.
    name = m_nameEdit->text();
    CDialogBase::OnOK();
}
