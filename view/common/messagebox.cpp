/*
 * Message box built from a read-only text and three buttons, of which either the first two or only
 * the third are shown. The owner sets text, caption and type before the dialog is initialised,
 * because OnInitDialog copies them into the widgets. A click ends the dialog with the id that
 * ResultOfButton derives from the type, so its cases must agree with the labels chosen in
 * SetupButtons.
 */
#include "view/common/messagebox.h"

#include "app/stringtable.h"
#include "view/common/uitext.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CMessageBox::CMessageBox(QWidget* parent) : CDialogBase(IDD_MESSAGEBOX, parent), m_text(new QPlainTextEdit(this))
{
    SetControlId(m_text, kTextId);
    m_text->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (int number = 1; number <= 3; ++number) {
        auto* button = new QPushButton(this);
        SetControlId(button, number);
        m_buttons[number - 1] = button;
        row->addWidget(button);
        // The result is worked out at the click, since type is still at its default while the
        // constructor runs.
        connect(button, &QPushButton::clicked, this, [this, number] { EndDialog(ResultOfButton(number)); });
    }
    row->addStretch();
    layout->addLayout(row);
}

QPushButton* CMessageBox::Button(int number) const
{
    return number >= 1 && number <= 3 ? m_buttons[number - 1] : nullptr;
}

int CMessageBox::ResultOfButton(int number) const
{
    // The mask removes icon and default-button bits: MB_YESNO with MB_ICONQUESTION is 0x24, which
    // leaves 0x4, so button 1 gives IDYES and button 2 IDNO.
    const unsigned buttons = type & MB_TYPEMASK;
    switch (number) {
    case 1:
        return buttons == MB_YESNO ? IDYES : buttons == MB_RETRYCANCEL ? IDRETRY : IDOK;
    case 2:
        return buttons == MB_YESNO ? IDNO : IDCANCEL;
    default:
        return IDOK;
    }
}

bool CMessageBox::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(caption);
    SetupButtons();
    m_text->setPlainText(text);
    return true;
}

void CMessageBox::SetupButtons()
{
    const char* first = nullptr;
    const char* second = nullptr;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        first = StringKey("Word.OK");
        second = StringKey("Word.Cancel");
        break;
    case MB_YESNO:
        first = StringKey("Word.Yes");
        second = StringKey("Word.No");
        break;
    case MB_RETRYCANCEL:
        first = StringKey("Word.Retry");
        second = StringKey("Word.Cancel");
        break;
    default:
        break;
    }
    // A type without a case above leaves first null and gets button 3 alone, for which
    // ResultOfButton returns IDOK.
    if (first) {
        m_buttons[0]->setText(UiTextByKey(first));
        m_buttons[1]->setText(UiTextByKey(second));
        m_buttons[0]->show();
        m_buttons[1]->show();
        m_buttons[2]->hide();
        m_buttons[0]->setDefault(true);
    } else {
        m_buttons[0]->hide();
        m_buttons[1]->hide();
        m_buttons[2]->show();
        m_buttons[2]->setText(UiTextByKey("Word.OK"));
        m_buttons[2]->setDefault(true);
    }
}
