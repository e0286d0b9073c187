/*
 * Shows a text modally and returns the value of the button that was pressed. ShowMessage stores
 * caption, text and style, and LayoutButtons brings them to the controls, either from OnInitDialog
 * on first use or directly when the box is used again. The style picks a row of kStyles, which
 * governs both the captions shown and the values that clicks return.
 */
#include "view/autoadjust/autoadjustmsgbox.h"

#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/common/dialogtemplate.h"
#include "view/common/uitext.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CAutoAdjustMsgBox::kTemplateId, .cx = 316, .cy = 85, .pointSize = 8});
    return true;
}();

struct ButtonCaption {
    const char* key;  // null: hidden
    int value;
};

// Per style: 1415, 1416, 1417.
constexpr ButtonCaption kStyles[4][3] = {
    {{nullptr, 0}, {nullptr, 0}, {"Word.OK", CAutoAdjustMsgBox::kOk}},
    {{"Word.OK", CAutoAdjustMsgBox::kOk}, {"Word.Cancel", CAutoAdjustMsgBox::kCancel}, {nullptr, 0}},
    {{nullptr, 0}, {nullptr, 0}, {"Word.Finish", CAutoAdjustMsgBox::kFinish}},
    {{"Word.Retry", CAutoAdjustMsgBox::kRetry}, {"Word.Finish", CAutoAdjustMsgBox::kFinish}, {nullptr, 0}},
};

// The order must match the columns of kStyles, because one index selects the button, its caption
// and its value.
constexpr int kButtonIds[3] = {CAutoAdjustMsgBox::kLeftId, CAutoAdjustMsgBox::kRightId, CAutoAdjustMsgBox::kMiddleId};

}  // namespace

CAutoAdjustMsgBox::CAutoAdjustMsgBox(QWidget* parent) : CDialogBase(kTemplateId, parent), m_edit(new QPlainTextEdit(this))
{
    (void)kTemplateRegistered;
    SetControlId(m_edit, kTextId);
    m_edit->setReadOnly(true);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(this);
        SetControlId(m_buttons[i], kButtonIds[i]);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] {
            // The style is looked up at click time, so one connection serves all styles. In style
            // 3, button 0 ends the box with kRetry (3) and button 1 with kFinish (2).
            if (m_style >= 0 && m_style <= 3 && kStyles[m_style][i].key != nullptr) {
                EndDialog(kStyles[m_style][i].value);
            }
        });
    }
    // The box closes only through its buttons.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

QPushButton* CAutoAdjustMsgBox::Button(int id) const
{
    for (int i = 0; i < 3; ++i) {
        if (kButtonIds[i] == id) {
            return m_buttons[i];
        }
    }
    return nullptr;
}

int CAutoAdjustMsgBox::ShowMessage(const QString& caption, const QString& text, int style)
{
    m_caption = caption;
    m_text = text;
    m_style = style;
    // On first use the controls are filled by OnInitDialog within DoModal; a box already
    // initialised has to be refreshed here.
    if (IsInitialized()) {
        LayoutButtons();
    }
    return DoModal();
}

bool CAutoAdjustMsgBox::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    resize(DluToPixels(*this, 0, 0, 316, 85).size());
    PlaceControlDlu(*this, kTextId, 7, 7, 302, 47);
    PlaceControlDlu(*this, kLeftId, 60, 60, 90, 18);
    PlaceControlDlu(*this, kRightId, 162, 60, 90, 18);
    // The middle button spans 114 to 204 and overlaps the left (60 to 150) and right (162 to 252)
    // ones, so a style must not show it together with either.
    PlaceControlDlu(*this, kMiddleId, 114, 60, 90, 18);
    LayoutButtons();
    return true;
}

void CAutoAdjustMsgBox::resizeEvent(QResizeEvent* event)
{
    CDialogBase::resizeEvent(event);
    if (IsInitialized()) {
        LayoutButtons();
    }
}

void CAutoAdjustMsgBox::LayoutButtons()
{
    setWindowTitle(m_caption);
    if (m_style >= 0 && m_style <= 3) {
        for (int i = 0; i < 3; ++i) {
            const ButtonCaption& button = kStyles[m_style][i];
            m_buttons[i]->setVisible(button.key != nullptr);
            if (button.key != nullptr) {
                m_buttons[i]->setText(UiLabelByKey(button.key));
            }
        }
    }
    // This also runs on each resize. Setting the same text again would reset the cursor and the
    // scroll position.
    if (m_edit->toPlainText() != m_text) {
        m_edit->setPlainText(m_text);
    }
}
