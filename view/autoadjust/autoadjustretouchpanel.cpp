/*
 * Lets the user shift the colour of single displays after a run. Selecting a display in the
 * embedded layout panel loads its entry from the adjustment's retoucher into m_pressed and
 * m_amount, the state that the colour buttons, the amount box and Reset work on. Each change goes
 * to the display through the retoucher, and UpdateButtons then brings the controls in line.
 * Entering prepares the displays for retouching; leaving stores the entries, ends that state and
 * hands control back to the progress page by posting it a completion.
 */
#include "view/autoadjust/autoadjustretouchpanel.h"

#include "app/operationlog.h"
#include "app/textsubstitution.h"
#include "model/autoadjustment.h"
#include "model/displaydevice.h"
#include "model/displayretoucher.h"
#include "platform/appmessages.h"
#include "platform/messagesink.h"
#include "view/common/dialogdpiscaler.h"
#include "view/common/dialogtemplate.h"
#include "view/common/messageboxbykey.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/layout/layoutpanel.h"
#include "view/autoadjust/wizarddialog.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CAutoAdjustRetouchPanel::kTemplateId, .cx = 316, .cy = 183, .pointSize = 8});
    return true;
}();

// One colour button. The mask packs three weights of eight bits each, the first in the lowest
// byte: 0x010001 weights the first and third colour by 1 and leaves the second out.
struct ColorButtonRow {
    int id;
    const char* captionKey;
    const char* tooltipKey;
    int mask;
};

// The ids follow each other without a gap; the placement by index in OnInitDialog and the logged
// number, id - 1361, count on that.
constexpr ColorButtonRow kColorButtons[] = {
    {1362, "AutoAdjust.Retouch.Retouch1", "AutoAdjust.Retouch.Retouch1_Tooltip", 0x000001},
    {1363, "AutoAdjust.Retouch.Retouch2", "AutoAdjust.Retouch.Retouch2_Tooltip", 0x000100},
    {1364, "AutoAdjust.Retouch.Retouch3", "AutoAdjust.Retouch.Retouch3_Tooltip", 0x010000},
    {1365, "AutoAdjust.Retouch.Retouch4", "AutoAdjust.Retouch.Retouch4_Tooltip", 0x010001},
    {1366, "AutoAdjust.Retouch.Retouch5", "AutoAdjust.Retouch.Retouch5_Tooltip", 0x000101},
    {1367, "AutoAdjust.Retouch.Retouch6", "AutoAdjust.Retouch.Retouch6_Tooltip", 0x010100},
};

// The data of an item is the amount handed to the retoucher together with the mask; UpdateButtons
// finds the item again by this value.
constexpr KeyedComboItem kAmounts[] = {
    {"AutoAdjust.Retouch.Amount_High", 5},
    {"AutoAdjust.Retouch.Amount_Mid", 3},
    {"AutoAdjust.Retouch.Amount_Low", 1},
};

constexpr const char* kSource = "autoadjustretouchpanel";

// Whether each colour of mask carries a non-zero weight, as three bits.
int ColorsOf(int mask)
{
    // Only whether a weight is zero counts: 0x010001 gives 1 + 4 = 5, and 0x000300 gives 2 just as
    // 0x000100 does. So an entry finds its button even if its weights differ from the button's.
    return ((mask & 0xFF) != 0 ? 1 : 0) | ((mask & 0xFF00) != 0 ? 2 : 0) | ((mask & 0xFF0000) != 0 ? 4 : 0);
}

int RunInWaitDialog(QWidget* parent, std::function<int()> job)
{
    CWaitDialog wait(parent);
    wait.job = [job = std::move(job)](int) { return job(); };
    wait.DoModal();
    return wait.Result();
}

}  // namespace

const std::map<int, int>& RetouchButtonMasks()
{
    // Built once from the button table, so the masks and the buttons cannot drift apart.
    static const std::map<int, int> masks = [] {
        std::map<int, int> map;
        for (const ColorButtonRow& row : kColorButtons) {
            map.emplace(row.id, row.mask);
        }
        return map;
    }();
    return masks;
}

CAutoAdjustRetouchPanel::CAutoAdjustRetouchPanel(int step, CAutoAdjustment* adjustment, CDialogBase* parent)
    : CWizardPanel(step, kTemplateId, parent), runWaitJob(RunInWaitDialog), messageBox(ShowMessageBoxByKey),
      m_adjustment(adjustment), m_layout(new CLayoutPanel(this)), m_amountCombo(new QComboBox(this))
{
    (void)kTemplateRegistered;
    (void)RetouchButtonMasks();
    m_layout->SetSelectByCurrent(false);
    m_layout->hide();
    SetButtonFlags(0x121);

    const auto add = [this](QWidget* control, int id, int anchor) {
        SetControlId(control, id);
        if (anchor != 0) {
            SetAnchor(id, anchor);
        }
    };
    add(new QLabel(this), kTitleId, 0);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    add(frame, kFrameId, 15);
    auto* description = new QLabel(this);
    description->setWordWrap(true);
    add(description, kDescriptionId, 9);
    for (const ColorButtonRow& row : kColorButtons) {
        auto* button = new QPushButton(this);
        // The buttons, like Reset and the amount box, start disabled; the first UpdateButtons,
        // normally after a display is selected, sets them.
        button->setEnabled(false);
        add(button, row.id, 89);
        const int id = row.id;
        connect(button, &QPushButton::clicked, this, [this, id] { OnRetouchButton(id); });
    }
    auto* reset = new QPushButton(this);
    reset->setEnabled(false);
    add(reset, kResetId, 89);
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    add(new QLabel(this), kAmountLabelId, 25);
    m_amountCombo->setEnabled(false);
    add(m_amountCombo, kAmountComboId, 25);
    // The activated signal comes only from the user's choice, so the index set by UpdateButtons
    // does not lead back into OnAmountChange.
    connect(m_amountCombo, &QComboBox::activated, this, [this] { OnAmountChange(); });
}

CAutoAdjustRetouchPanel::~CAutoAdjustRetouchPanel() = default;

QRect CAutoAdjustRetouchPanel::LayoutRect(int bottomMargin) const
{
    // One pixel is left free on each side so that the frame's line stays visible. A frame of 600
    // by 200 with a margin of 30 gives 598 by 168.
    QRect area = GetDlgItem(kFrameId)->geometry().adjusted(1, 1, -1, -1);
    area.setHeight(area.height() - bottomMargin);
    return area;
}

bool CAutoAdjustRetouchPanel::OnInitDialog()
{
    CWizardPanel::OnInitDialog();
    ApplyScaler();
    // Template positions in dialog units of the page's font, the units of its size when it was made.
    const DialogBaseUnits units = DialogDpiScaler::BaseUnitsOf(font());
    const auto place = [this, &units](int id, int x, int y, int cx, int cy) {
        GetDlgItem(id)->setGeometry(x * units.bx / 4, y * units.by / 8, cx * units.bx / 4, cy * units.by / 8);
    };
    // The wall picture fills the top; the description, the buttons and the amount follow the
    // bottom edge.
    place(kTitleId, 7, 4, 300, 10);
    place(kFrameId, 7, 16, 302, 100);
    place(kDescriptionId, 7, 120, 302, 18);
    for (int i = 0; i < 6; ++i) {
        // A pitch of 44 with a width of 42 leaves gaps of 2 units; the sixth button runs from 227
        // to 269, just short of Reset at 271.
        place(kFirstColorId + i, 7 + i * 44, 142, 42, 14);
    }
    place(kResetId, 271, 142, 38, 14);
    place(kAmountLabelId, 7, 163, 40, 10);
    place(kAmountComboId, 50, 161, 60, 12);
    m_reference = rect();
    if (inDialog) {
        m_layout->SetFullEditor(false);
    } else {
        m_layout->SetControlsShown(false);
        m_layout->SetDraggable(false);
    }
    m_layout->setFont(font());
    m_layout->setGeometry(LayoutRect(0));
    m_layout->show();

    SetItemTextByKey(kTitleId, "AutoAdjust.Retouch.Title");
    SetItemTextByKey(kDescriptionId, "AutoAdjust.Retouch.Description");
    for (const ColorButtonRow& row : kColorButtons) {
        SetItemTextByKey(row.id, row.captionKey);
        GetDlgItem(row.id)->setToolTip(UiTextByKey(row.tooltipKey));
    }
    SetItemTextByKey(kResetId, "AutoAdjust.Retouch.Reset");
    SetItemTextByKey(kAmountLabelId, "AutoAdjust.Retouch.Amount");
    for (const KeyedComboItem& item : kAmounts) {
        AddComboItem(m_amountCombo, UiTextByKey(item.key), item.data);
    }
    // Blank until a display is selected, as an amount means nothing before that.
    m_amountCombo->setCurrentIndex(-1);

    if (inDialog) {
        // With inDialog set the page enters itself, and null says that there is no caller whose
        // consent could be changed.
        OnEnterPage(nullptr);
    }
    return true;
}

void CAutoAdjustRetouchPanel::resizeEvent(QResizeEvent* event)
{
    CWizardPanel::resizeEvent(event);
    // A resize before OnInitDialog would read a frame that has not been placed yet.
    if (m_layout != nullptr && IsInitialized()) {
        m_layout->setGeometry(LayoutRect(30));
    }
}

void CAutoAdjustRetouchPanel::LogSelectedDisplay(std::string_view text, int line) const
{
    if (CDisplayDevice* device = m_layout->SelectedDisplay()) {
        WriteOperationLog(*device, 0, text, kSource, line);
    }
}

void CAutoAdjustRetouchPanel::LogAll(int level, std::string_view text, int line) const
{
    for (CDisplayDevice* device : m_adjustment->GetSelectedDisplays()) {
        if (device != nullptr) {
            WriteOperationLog(*device, level, text, kSource, line);
        }
    }
}

// Returns 0 when the displays are ready for retouching and 1 when they are not; show is set to
// false only in the second case and may be null.
int CAutoAdjustRetouchPanel::OnEnterPage(bool* show)
{
    LogAll(1, "Auto Adjust Retouch Panel is shown", __LINE__);
    if (auto* wizard = qobject_cast<CWizardDialog*>(parentWidget())) {
        wizard->OnSetButtonText(1, UiTextByKey("AutoAdjust.Retouch.Finish"));
    }
    SetWizardMessage(QString());
    // The counterpart, with true, is made in OnFinish once retouching has ended.
    m_adjustment->RestoreTilingInfos(false);
    // The panel needs its items before ReadLayout is called on it.
    m_layout->CreateItems(m_adjustment->GetSelectedDisplays(), 0);
    // The layout panel reads on its own wait dialog and keeps the values it read as the
    // program-wide layout values.
    m_layout->runWaitJob = runWaitJob;
    m_layout->ReadLayout(true, inDialog, true);
    CAutoAdjustment* adjustment = m_adjustment;
    // The job turns the result round: a non-zero BeginRetouchDisplay becomes 0 and a zero becomes
    // 1, so exactly 1 means failure here.
    const int failed = runWaitJob(this, [adjustment] { return adjustment->BeginRetouchDisplay() != 0 ? 0 : 1; });
    if (failed != 1) {
        return 0;
    }
    if (show != nullptr) {
        *show = false;
    }
    if (!inDialog) {
        RequestPage(PageIndex() - 1);
    }
    if (IMessageSink* progress = m_adjustment->GetProgressWindow()) {
        // The progress page takes this as a completed run and shows its end dialog again, so the
        // user can still choose how to go on.
        progress->PostMessage(WM_AUTOADJUST_STATUS, 1, 0);
    }
    return 1;
}

void CAutoAdjustRetouchPanel::UpdateButtons()
{
    for (const auto& [id, mask] : RetouchButtonMasks()) {
        // The chosen colour is shown by its button being disabled; with m_pressed at 0 all six can
        // be pressed.
        GetDlgItem(id)->setEnabled(id != m_pressed);
    }
    // The button just clicked may have been disabled while it held the focus; the page takes it so
    // that it does not wander to a neighbouring control.
    setFocus();
    GetDlgItem(kResetId)->setEnabled(m_pressed != 0);
    m_amountCombo->setEnabled(m_pressed != 0);
    // An amount that is not among the items gives -1, and the box then keeps what it shows.
    const int index = m_amountCombo->findData(m_amount);
    if (index >= 0) {
        m_amountCombo->setCurrentIndex(index);
    }
}

void CAutoAdjustRetouchPanel::OnSelectDisplay()
{
    // Starts from the defaults, so a display without an entry does not inherit the colour and
    // amount of the one selected before.
    m_amount = kDefaultAmount;
    m_pressed = 0;
    const RetouchEntry* entry = m_adjustment->GetDisplayRetoucher().FindEntry(m_layout->SelectedDisplay());
    if (entry != nullptr) {
        // The effective amount per colour is amount times weight, and the first that is not zero
        // is shown. Amount 3 with mask 0x000100 gives 0, 3, 0: m_amount becomes 3 and button 1363
        // counts as pressed.
        const int products[] = {entry->amount * (entry->mask & 0xFF), entry->amount * ((entry->mask >> 8) & 0xFF),
                                entry->amount * ((entry->mask >> 16) & 0xFF)};
        for (int product : products) {
            if (product != 0) {
                m_amount = product;
                for (const auto& [id, mask] : RetouchButtonMasks()) {
                    if (ColorsOf(mask) == ColorsOf(entry->mask)) {
                        m_pressed = id;
                        break;
                    }
                }
                break;
            }
        }
    }
    UpdateButtons();
}

void CAutoAdjustRetouchPanel::OnRetouchButton(int id)
{
    CDisplayDevice* device = m_layout->SelectedDisplay();
    if (device != nullptr) {
        WriteOperationLog(*device, 0, "Retouch %d", {id - 1361}, kSource, __LINE__);
    }
    const auto mask = RetouchButtonMasks().find(id);
    // Checked after the log line but before the retoucher is used: the buttons can be enabled
    // while no display is selected.
    if (mask == RetouchButtonMasks().end() || device == nullptr) {
        return;
    }
    m_adjustment->GetDisplayRetoucher().Retouch(device, mask->second, m_amount);
    m_pressed = id;
    UpdateButtons();
}

// Without an entry for the display the new amount is only remembered, and the next colour button
// uses it. With one, the display is retouched at once with the entry's own mask, unless the amount
// is the same as before.
void CAutoAdjustRetouchPanel::OnAmountChange()
{
    const QVariant data = m_amountCombo->currentData();
    if (data.isValid()) {
        m_amount = data.toInt();
    }
    LogSelectedDisplay("Change Retouch Amount", __LINE__);
    CDisplayDevice* device = m_layout->SelectedDisplay();
    CDisplayRetoucher& retoucher = m_adjustment->GetDisplayRetoucher();
    const RetouchEntry* entry = retoucher.FindEntry(device);
    // The entry stays as the retoucher leaves it: its amount changes only when the display
    // took the new gains.
    if (entry != nullptr && entry->amount != m_amount) {
        retoucher.Retouch(device, entry->mask, m_amount);
    }
    UpdateButtons();
}

void CAutoAdjustRetouchPanel::OnReset()
{
    LogSelectedDisplay("Reset", __LINE__);
    if (CDisplayDevice* device = m_layout->SelectedDisplay()) {
        m_adjustment->GetDisplayRetoucher().RestoreDisplay(device);
    }
    // With no colour pressed, UpdateButtons disables Reset and the amount box until a colour is
    // chosen again.
    m_pressed = 0;
    m_amount = kDefaultAmount;
    UpdateButtons();
}

void CAutoAdjustRetouchPanel::OnFinish(bool& allow)
{
    LogAll(0, "Finish Retouch", __LINE__);
    // Refused on every path, including the confirmed one, because the page makes the move itself:
    // both Next and Close lead back to the page before, not out of the wizard.
    allow = false;
    if (messageBox(this, "Word.ApplicationName", "AutoAdjust.Retouch.FinishMessage", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        return;
    }
    CDisplayRetoucher& retoucher = m_adjustment->GetDisplayRetoucher();
    if (retoucher.HasEntries()) {
        // Stored before Clear, which empties the retoucher; without entries there is nothing to
        // store.
        m_adjustment->StoreRetouchParameters(1, 0);
        retoucher.Clear();
    }
    CAutoAdjustment* adjustment = m_adjustment;
    runWaitJob(this, [adjustment] {
        adjustment->EndRetouchDisplay();
        return 0;
    });
    // The page before is requested first and then told that the run is complete, so its end dialog
    // follows the retouch. If no progress window is set, only the page changes.
    RequestPage(PageIndex() - 1);
    m_adjustment->RestoreTilingInfos(true);
    if (IMessageSink* progress = m_adjustment->GetProgressWindow()) {
        progress->PostMessage(WM_AUTOADJUST_STATUS, 1, 0);
    }
}

void CAutoAdjustRetouchPanel::OnWizardNext(bool& consent)
{
    OnFinish(consent);
}

void CAutoAdjustRetouchPanel::OnWizardClose(bool& consent)
{
    LogAll(0, "Click Close", __LINE__);
    OnFinish(consent);
}

void CAutoAdjustRetouchPanel::OnWizardEnter(bool& consent)
{
    // A failed start of the retouch reaches the wizard through consent, which OnEnterPage then
    // sets to false.
    OnEnterPage(&consent);
}

bool CAutoAdjustRetouchPanel::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // Sent when the selection in the layout panel changes; the handler asks the panel for the
    // display, so the message's parameters are not used.
    if (message == WM_LAYOUT_SELECT_DISPLAY) {
        OnSelectDisplay();
        return true;
    }
    return CWizardPanel::OnAppMessage(message, wParam, lParam);
}
