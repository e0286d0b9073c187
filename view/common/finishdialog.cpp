/*
 * Asks a yes/no question together with a choice between the current input and all inputs.
 * OnInitDialog fills in the texts and selects the remembered choice, and both answers write the
 * choice back to the caller's variable before the dialog ends. The white upper part and the icon
 * are painted by hand, so the layout margins must match the painted positions.
 */
#include "view/common/finishdialog.h"

#include "view/common/uitext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

// finishSaveType is kept as a reference and written on closing, so the caller's variable must
// outlive the dialog.
CFinishDialog::CFinishDialog(int& finishSaveType, QWidget* parent)
    : CDialogBase(IDD_FINISH, parent),
      m_finishSaveType(finishSaveType),
      m_question(new QLabel(this)),
      m_current(new QRadioButton(this)),
      m_all(new QRadioButton(this))
{
    SetControlId(m_question, kQuestionId);
    SetControlId(m_current, kCurrentInputId);
    SetControlId(m_all, kAllInputsId);
    m_question->setWordWrap(true);
    auto* yes = new QPushButton(this);
    auto* no = new QPushButton(this);
    SetControlId(yes, IDOK);
    // The No button answers IDCANCEL, not IDNO; OnInitDialog finds it by the same id to label it.
    SetControlId(no, IDCANCEL);
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(no, &QPushButton::clicked, this, [this] { OnCancel(); });

    // The question and the choices sit on the white upper part, right of the icon.
    auto* layout = new QVBoxLayout(this);
    auto* upper = new QVBoxLayout;
    // The left margin is 30 + 32 + 16 = 78 pixels: the icon's offset in paintEvent, its width and
    // a gap.
    upper->setContentsMargins(30 + m_iconSize + 16, 30, 16, 0);
    upper->addWidget(m_question);
    upper->addSpacing(8);
    upper->addWidget(m_current);
    upper->addWidget(m_all);
    layout->addLayout(upper);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
}

bool CFinishDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    setWindowTitle(UiTextByKey("Word.ApplicationName"));
    SetItemTextByKey(kQuestionId, "Finish.SaveRefreshAllData");
    SetItemTextByKey(kCurrentInputId, "Finish.Current");
    SetItemTextByKey(kAllInputsId, "Finish.All");
    SetItemTextByKey(IDOK, "Word.Yes2");
    SetItemTextByKey(IDCANCEL, "Word.No2");
    // A value other than 1 selects the current input and is stored as 0 on closing.
    if (m_finishSaveType == 1) {
        m_all->setChecked(true);
    } else {
        m_current->setChecked(true);
    }
    return true;
}

void CFinishDialog::StoreChoice()
{
    m_finishSaveType = m_all->isChecked() ? 1 : 0;
}

void CFinishDialog::OnOK()
{
    StoreChoice();
    EndDialog(IDOK);
}

void CFinishDialog::OnCancel()
{
    StoreChoice();
    EndDialog(IDCANCEL);
}

void CFinishDialog::paintEvent(QPaintEvent* event)
{
    CDialogBase::paintEvent(event);
    QPainter painter(this);
    // Fills the top 70 percent, 140 of 200 pixels for example. The icon is drawn afterwards, or
    // the fill would cover it.
    painter.fillRect(QRect(0, 0, width(), static_cast<int>(height() * 2.1 / 3)), Qt::white);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    icon.paint(&painter, QRect(30, 30, m_iconSize, m_iconSize));
}
