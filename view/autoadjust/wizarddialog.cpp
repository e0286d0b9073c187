/*
 * Takes the user through a row of CWizardPanel pages. Captions and pages are collected first;
 * OnInitDialog then places the buttons, builds the labels, creates the pages and shows page 0.
 * Next, Back and closing ask the current page through SendToCurrent before they go on, and
 * ShowPage asks the incoming page through OnWizardEnter. Cancel, Next on the last page and a jump
 * out of range post WM_CLOSE, which comes back through OnAppMessage to OnClose.
 */
#include "view/autoadjust/wizarddialog.h"

#include "view/common/appmessage.h"
#include "view/common/dialogdpiscaler.h"
#include "view/common/dialogtemplate.h"
#include "view/common/wizardsteplabel.h"
#include "view/autoadjust/wizardpanel.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CWizardDialog::kTemplateId, .cx = 508, .cy = 339, .pointSize = 8});
    return true;
}();

// Converts dialog units to pixels, multiplying before dividing so that each value is truncated
// only once. With bx 8 and by 16, the Next button's 449,318,50,14 becomes 898,636,100,28.
QRect DluRect(int x, int y, int cx, int cy, const DialogBaseUnits& units)
{
    return QRect(x * units.bx / 4, y * units.by / 8, cx * units.bx / 4, cy * units.by / 8);
}

}  // namespace

CWizardDialog::CWizardDialog(QWidget* parent)
    : CDialogBase(kTemplateId, parent), m_next(new QPushButton(this)), m_back(new QPushButton(this)), m_cancel(new QPushButton(this)),
      m_message(new QLabel(this))
{
    (void)kTemplateRegistered;
    SetControlId(m_next, kNextId);
    SetControlId(m_back, kBackId);
    SetControlId(m_cancel, kCancelId);
    SetControlId(m_message, kMessageId);
    m_next->setDefault(true);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(m_back, &QPushButton::clicked, this, [this] { OnBack(); });
    // Posted rather than called, so the click handler has returned before the dialog starts to
    // end.
    connect(m_cancel, &QPushButton::clicked, this, [this] { PostAppMessage(this, WM_CLOSE); });
}

// Labels and pages may also be Qt children of the wizard. Deleting a child takes it off its
// parent's list, so the base destructor does not delete it a second time.
CWizardDialog::~CWizardDialog()
{
    for (CWizardStepLabel* label : m_labels) {
        delete label;
    }
    for (CWizardPanel* page : m_pages) {
        delete page;
    }
}

// Before initialisation the text is only stored, and OnInitDialog puts it on the button;
// afterwards the button changes at once. The other two setters work the same way.
void CWizardDialog::SetNextText(const QString& text)
{
    m_nextText = text;
    if (IsInitialized()) {
        m_next->setText(text);
    }
}

void CWizardDialog::SetBackText(const QString& text)
{
    m_backText = text;
    if (IsInitialized()) {
        m_back->setText(text);
    }
}

void CWizardDialog::SetCancelText(const QString& text)
{
    m_cancelText = text;
    if (IsInitialized()) {
        m_cancel->setText(text);
    }
}

// Only the text is kept here, since the label's width depends on the font that OnInitDialog
// measures with.
void CWizardDialog::AddStepLabel(const QString& text)
{
    m_labelTexts.push_back(text);
}

void CWizardDialog::AddPage(CWizardPanel* page)
{
    // Pages are created and shown by the wizard, not along with it.
    page->hide();
    m_pages.push_back(page);
}

// Null for an index out of range, including the -1 that m_currentPage holds before the first page
// is shown, so callers can pass that field unchecked.
CWizardPanel* CWizardDialog::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CWizardStepLabel* CWizardDialog::StepLabel(int index) const
{
    return index >= 0 && index < static_cast<int>(m_labels.size()) ? m_labels[static_cast<size_t>(index)] : nullptr;
}

bool CWizardDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(caption);
    m_next->setText(m_nextText);
    m_back->setText(m_backText);
    m_cancel->setText(m_cancelText);

    const DialogBaseUnits units = DialogDpiScaler::BaseUnitsOf(font());
    const QSize client = DialogDpiScaler::DialogUnitsToPixels(508, 339, units);
    resize(client);
    m_next->setGeometry(DluRect(449, 318, 50, 14, units));
    m_back->setGeometry(DluRect(391, 318, 50, 14, units));
    m_cancel->setGeometry(DluRect(333, 318, 50, 14, units));
    m_message->setGeometry(DluRect(12, 315, 309, 18, units));
    // Slots run from right to left: 0 is the rightmost. ShowPage moves Back and Cancel between
    // them.
    m_slots = {m_next->geometry(), m_back->geometry(), m_cancel->geometry()};

    // A caption wider than the label width in this font widens its own label (the labels draw in
    // the wizard's font); the row still ends where a row of labels of that width ends.
    const QFontMetrics metrics(font());
    std::vector<int> widths;
    int rowWidth = 0;
    for (const QString& text : m_labelTexts) {
        widths.push_back(std::max(m_labelWidth, metrics.horizontalAdvance(text)));
        rowWidth += widths.back() + 8;
    }
    const int count = static_cast<int>(m_labelTexts.size());
    // Each label counts 8 pixels of gap after it, so the last one ends 10 pixels from the right
    // edge. Four labels of 90 in a client 1016 wide give a row of 392, a start at 622 and an end
    // at 1006.
    int x = client.width() - rowWidth - 2;
    for (int i = 0; i < count; ++i) {
        auto* label = new CWizardStepLabel(this);
        label->caption = m_labelTexts[static_cast<size_t>(i)];
        SetControlId(label, kStepLabelBaseId + i);
        const int labelWidth = widths[static_cast<size_t>(i)];
        label->setGeometry(x, 10, labelWidth, m_labelBottom - 10);
        x += labelWidth + 8;
        label->show();
        m_labels.push_back(label);
    }

    for (int i = 0; i < PageCount(); ++i) {
        CWizardPanel* page = m_pages[static_cast<size_t>(i)];
        page->Create(page->GetDialogId(), i, this);
        page->setFont(font());
        // Added after Create, so changes a page makes while initialising are not announced here;
        // ShowPage reads the resulting state when the page's turn comes.
        page->AddListener(this);
        page->setGeometry(10, 60, client.width() - 20, client.height() - 115);
        page->hide();
    }
    if (PageCount() > 0) {
        ShowPage(0);
    }
    return true;
}

void CWizardDialog::ShowPage(int index)
{
    CWizardPanel* page = Page(index);
    if (!page) {
        return;
    }
    const int flags = page->ButtonFlags();
    // Cancel normally sits one slot left of Back: slots 1 and 2, or 0 and 1 with kBackInSlot0.
    // With kCancelInBackSlot it takes Back's own slot.
    const int backSlot = (flags & WizardPageFlags::kBackInSlot0) ? 0 : 1;
    const int cancelSlot = (flags & WizardPageFlags::kCancelInBackSlot) ? backSlot : backSlot + 1;
    m_next->setVisible((flags & WizardPageFlags::kNextShown) != 0);
    m_back->setGeometry(m_slots[static_cast<size_t>(backSlot)]);
    m_back->setVisible((flags & WizardPageFlags::kBackShown) != 0);
    if (cancelSlot < 3) {
        m_cancel->setGeometry(m_slots[static_cast<size_t>(cancelSlot)]);
    }
    m_cancel->setVisible((flags & WizardPageFlags::kCancelShown) != 0);
    m_message->setText(page->WizardMessage());
    // Set before OnWizardEnter, so the page already counts as the current one while its handler
    // runs.
    m_currentPage = index;

    bool consent = true;
    page->OnWizardEnter(consent);
    // A page that declines is passed over, and the next one sets up buttons and message afresh for
    // itself.
    if (!consent) {
        ShowPage(index + 1);
        return;
    }
    page->show();
    // Consecutive pages may share a step, in which case the highlight stays put. On the first page
    // m_currentStep is -1 and there is no old label to clear.
    if (page->StepIndex() != m_currentStep) {
        if (CWizardStepLabel* old = StepLabel(m_currentStep)) {
            old->active = 0;
        }
        if (CWizardStepLabel* now = StepLabel(page->StepIndex())) {
            now->active = 1;
        }
        m_currentStep = page->StepIndex();
        update();
        for (CWizardStepLabel* label : m_labels) {
            label->update();
        }
    }
    // Read after OnWizardEnter, where the page may have changed it.
    m_next->setEnabled(page->NextActive());
    // Back stays enabled on page 0 while m_firstPageClose is set, because OnBack then treats it as
    // a request to close.
    m_back->setEnabled(index > 0 || m_firstPageClose);
}

bool CWizardDialog::SendToCurrent(void (CWizardPanel::*call)(bool&))
{
    CWizardPanel* page = Page(m_currentPage);
    // A handler that leaves the flag alone agrees, and so does having no current page.
    bool consent = true;
    if (page) {
        (page->*call)(consent);
    }
    return consent;
}

void CWizardDialog::OnNext()
{
    CWizardPanel* page = Page(m_currentPage);
    if (!page || !SendToCurrent(&CWizardPanel::OnWizardNext)) {
        return;
    }
    page->hide();
    if (m_currentPage + 1 < PageCount()) {
        ShowPage(m_currentPage + 1);
    } else {
        // m_currentPage still names the last page, so OnClose puts its OnWizardClose question to
        // that page.
        PostAppMessage(this, WM_CLOSE);
    }
}

void CWizardDialog::OnBack()
{
    CWizardPanel* page = Page(m_currentPage);
    if (!page || !SendToCurrent(&CWizardPanel::OnWizardBack)) {
        return;
    }
    if (m_currentPage == 0) {
        if (m_firstPageClose) {
            PostAppMessage(this, WM_CLOSE);
        }
        return;
    }
    page->hide();
    ShowPage(m_currentPage - 1);
}

bool CWizardDialog::OnClose()
{
    if (!SendToCurrent(&CWizardPanel::OnWizardClose)) {
        return false;
    }
    // Lets a close event raised by EndDialog pass through closeEvent. The result is IDCANCEL here
    // even when Next on the last page led to the close.
    m_closing = true;
    EndDialog(IDCANCEL);
    m_closing = false;
    return true;
}

// The page being left is not asked for consent. An index such as -1 is a way for a page to request
// the close through RequestPage.
void CWizardDialog::OnJumpToPage(int index)
{
    if (CWizardPanel* page = Page(m_currentPage)) {
        page->hide();
    }
    if (index < 0 || index >= PageCount()) {
        PostAppMessage(this, WM_CLOSE);
        return;
    }
    ShowPage(index);
}

// Only these two notices act at once; button flags are read when ShowPage runs.
void CWizardDialog::OnPageNotify(CWizardPanel* page, const char* text)
{
    const QString what = QString::fromLatin1(text);
    if (what == QLatin1String("NextActive")) {
        m_next->setEnabled(page->NextActive());
    } else if (what == QLatin1String("WizardMessage")) {
        m_message->setText(page->WizardMessage());
    }
}

void CWizardDialog::OnSetButtonText(int which, const QString& text)
{
    switch (which) {
    case 1:
        SetNextText(text);
        break;
    case 2:
        SetBackText(text);
        break;
    case 3:
        SetCancelText(text);
        break;
    default:
        break;
    }
}

void CWizardDialog::OnEnableClose(bool enable)
{
    m_closeEnabled = enable;
    // The close box is the window manager's; without one the flag still records the wish.
    const bool visible = isVisible();
    // Qt hides a widget when its window flags change, so the visibility is read beforehand and
    // restored below.
    setWindowFlag(Qt::WindowCloseButtonHint, enable);
    if (visible) {
        show();
    }
}

bool CWizardDialog::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_WIZARD_ENABLECLOSE:
        OnEnableClose(wParam != 0);
        return true;
    case WM_CLOSE:
        OnClose();
        return true;
    // The index travels in lParam; the page pointer that RequestPage puts in wParam is not needed.
    case WM_WIZARD_JUMP:
        OnJumpToPage(static_cast<int>(lParam));
        return true;
    default:
        return CDialogBase::OnAppMessage(message, wParam, lParam);
    }
}

void CWizardDialog::closeEvent(QCloseEvent* event)
{
    // The title bar's close box asks the current page like every other way out.
    if (m_closing) {
        CDialogBase::closeEvent(event);
        return;
    }
    event->ignore();
    // Only a close from the window system is turned into WM_CLOSE; a close() call from within the
    // program is just ignored unless m_closing is set.
    if (event->spontaneous()) {
        PostAppMessage(this, WM_CLOSE);
    }
}
