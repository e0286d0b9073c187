/*
 * Runs the closing dialog of an adjustment: the user compares stored results on the displays,
 * picks a test pattern, then goes back to retouch or finishes. Each view button applies one of
 * three stores to the selected displays in a wait job, and flags remember which view is showing.
 * Patterns come from the displays or, for some model types, from colour windows in a shared holder
 * that outlives the dialog. OK and the close box both go through ConfirmFinish, and m_closing lets
 * the dialog's own close pass. The adjustment pointer must be set before the buttons are used.
 */
#include "view/autoadjust/autoadjustend.h"

#include "app/appglobals.h"
#include "app/operationlog.h"
#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "model/displaydevice.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/dialogtemplate.h"
#include "view/common/uitext.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CAutoAdjustEnd::kTemplateId, .cx = 240, .cy = 120, .pointSize = 8});
    return true;
}();

constexpr const char* kSource = "view/autoadjustend";

// Chooses between colour windows and the displays' own pattern. Types 1 to 3 and 33 and 34 take
// the windows.
bool ShowsPcPicture()
{
    const int type = ModelType.load();
    return (type >= 1 && type <= 3) || type == 33 || type == 34;
}

// The numbers are the codes handed to ShowTestPattern and SetColorMode. Off comes first because
// OnInitDialog selects index 0.
constexpr KeyedComboItem kPatterns[] = {{"Main.TestPatternOff", 1},
                                        {"Main.TestPatternWhite", 2},
                                        {"Main.TestPatternRed", 3},
                                        {"Main.TestPatternGreen", 4},
                                        {"Main.TestPatternBlue", 5}};

}  // namespace

// Created on first use and returned by reference, so callers can fill or reset it. Windows opened
// by OnRetouch stay up after the dialog has ended.
std::unique_ptr<CColorPanelWindowHelper>& EndDialogColorWindows()
{
    static std::unique_ptr<CColorPanelWindowHelper> windows;
    return windows;
}

int ApplyStoredView(CAutoAdjustment& adjustment, const std::vector<CDisplayDevice*>& displays, int viewButton)
{
    // Any id other than Before or After selects the retouch data.
    const AdjustmentStore& store = viewButton == CAutoAdjustEnd::kBeforeId ? BeforeAdjustmentStore()
                                   : viewButton == CAutoAdjustEnd::kAfterId ? AdjustmentResultStore()
                                                                             : AdjustmentDataStore();
    // Initialising and restoring the display list bracket the transfer, so the three calls must
    // keep this order. The function returns 0 whatever they did.
    adjustment.InitializeDisplayList(&displays);
    adjustment.ApplyAdjustmentData(displays, store, false);
    adjustment.RestoreDisplayList(&displays);
    return 0;
}

CAutoAdjustEnd::CAutoAdjustEnd(QWidget* parent) : CDialogBase(kTemplateId, parent), m_pattern(new QComboBox(this))
{
    (void)kTemplateRegistered;
    auto* ok = new QPushButton(this);
    SetControlId(ok, IDOK);
    auto* retouch = new QPushButton(this);
    SetControlId(retouch, kRetouchId);
    auto* message = new QLabel(this);
    message->setWordWrap(true);
    SetControlId(message, 1058);
    SetControlId(new QGroupBox(this), 1500);
    for (int id : {kAfterId, kBeforeId, kAfterRetouchId}) {
        auto* button = new QPushButton(this);
        button->setCheckable(true);
        // Qt keeps at most one of these sibling buttons checked, so no handler has to release the
        // others.
        button->setAutoExclusive(true);
        SetControlId(button, id);
    }
    // Stays off until showEvent finds retouch data.
    GetDlgItem(kAfterRetouchId)->setEnabled(false);
    SetControlId(new QLabel(this), 1049);
    SetControlId(m_pattern, kPatternComboId);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(retouch, &QPushButton::clicked, this, [this] { OnRetouch(); });
    connect(ViewButton(kAfterId), &QPushButton::clicked, this, [this] { ShowAfterAdjustment(); });
    connect(ViewButton(kBeforeId), &QPushButton::clicked, this, [this] { ShowBeforeAdjustment(); });
    connect(ViewButton(kAfterRetouchId), &QPushButton::clicked, this, [this] { ShowAfterRetouch(); });
    // The activated signal comes from user choices only, so filling the list and setting index 0
    // sends no pattern.
    connect(m_pattern, &QComboBox::activated, this, [this] { OnTestPatternChanged(); });
}

QPushButton* CAutoAdjustEnd::ViewButton(int id) const
{
    return GetDlgItemAs<QPushButton>(id);
}

void CAutoAdjustEnd::Log(const char* text, int line) const
{
    if (adjustment != nullptr) {
        LogAdjustmentDisplays(*adjustment, 0, text, kSource, line);
    }
}

bool CAutoAdjustEnd::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    resize(DluToPixels(*this, 0, 0, 240, 120).size());
    PlaceControlDlu(*this, 1058, 7, 7, 226, 20);
    PlaceControlDlu(*this, 1500, 7, 30, 226, 44);
    PlaceControlDlu(*this, kAfterId, 13, 42, 70, 24);
    PlaceControlDlu(*this, kBeforeId, 85, 42, 70, 24);
    PlaceControlDlu(*this, kAfterRetouchId, 157, 42, 70, 24);
    PlaceControlDlu(*this, 1049, 7, 82, 60, 10);
    PlaceControlDlu(*this, kPatternComboId, 70, 80, 80, 60);
    PlaceControlDlu(*this, kRetouchId, 120, 100, 55, 14);
    PlaceControlDlu(*this, IDOK, 178, 100, 55, 14);
    setWindowTitle(UiTextByKey("AutoAdjust.Title"));
    SetItemTextByKey(1058, "AutoAdjust.CompletedAutoAdjust");
    SetItemTextByKey(kAfterId, "AutoAdjust.AfterAdjustment");
    SetItemTextByKey(kBeforeId, "AutoAdjust.BeforeAdjustment");
    SetItemTextByKey(kAfterRetouchId, "AutoAdjust.AfterRetouch");
    SetItemTextByKey(kRetouchId, "AutoAdjust.RetouchButton");
    SetItemTextByKey(1500, "AutoAdjust.ResultsComparison");
    SetItemTextByKey(1049, "AutoAdjust.DisplaySelection.TestPattern");
    SetItemTextByKey(IDOK, "Word.OK");
    for (const KeyedComboItem& item : kPatterns) {
        AddComboItem(m_pattern, UiTextByKey(item.key), item.data);
    }
    m_pattern->setCurrentIndex(0);
    return true;
}

void CAutoAdjustEnd::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window, and must not log or send the pattern again.
    if (event->spontaneous()) {
        return;
    }
    Log("Auto Retouch End Dialog is shown", __LINE__);
    const bool retouched = !AdjustmentDataStore().empty();
    ViewButton(kAfterRetouchId)->setEnabled(retouched);
    if (retouched) {
        // setChecked raises no click, so the button is marked without applying a store. The flag
        // is set by hand because ConfirmFinish reads it.
        ViewButton(kAfterRetouchId)->setChecked(true);
        m_showingAfterRetouch = true;
    }
    OnTestPatternChanged();
}

void CAutoAdjustEnd::ShowView(int id, const char* line, int sourceLine)
{
    Log(line, sourceLine);
    CAutoAdjustment* adj = adjustment;
    // The job captures the pointer and the id by value and so does not depend on this call's
    // locals.
    runWaitJob(nullptr, [adj, id] { return ApplyStoredView(*adj, adj->GetSelectedDisplays(), id); });
    // The After view leaves both flags false.
    m_showingBefore = id == kBeforeId;
    m_showingAfterRetouch = id == kAfterRetouchId;
}

void CAutoAdjustEnd::ShowAfterAdjustment()
{
    ShowView(kAfterId, "Click After Adjustment", __LINE__);
}

void CAutoAdjustEnd::ShowBeforeAdjustment()
{
    ShowView(kBeforeId, "Click Before Adjustment", __LINE__);
}

void CAutoAdjustEnd::ShowAfterRetouch()
{
    ShowView(kAfterRetouchId, "Click After Retouch", __LINE__);
}

int CAutoAdjustEnd::ShowTestPatternJob(int pattern)
{
    adjustment->ShowTestPattern(0.8F, pattern, nullptr);
    return 0;
}

void CAutoAdjustEnd::OnTestPatternChanged()
{
    Log("Changed Test Pattern", __LINE__);
    const QVariant data = m_pattern->currentData();
    // With no current entry the code falls back to 1, which is Off.
    const int code = data.isValid() ? data.toInt() : 1;
    std::unique_ptr<CColorPanelWindowHelper>& windows = EndDialogColorWindows();
    if (ShowsPcPicture()) {
        if (code == 1) {
            // Off closes and destroys the windows, so the next colour builds new ones.
            if (windows) {
                windows->CloseWindows();
                windows.reset();
            }
            return;
        }
        const int type = ModelType.load();
        // Types 1 to 3 use full level; 33 and 34 use 0.8.
        const float level = type >= 1 && type <= 3 ? 1.0F : 0.8F;
        if (!windows) {
            windows = std::make_unique<CColorPanelWindowHelper>();
            windows->level = level;
            windows->OpenWindows();
        }
        // Set again for windows that already exist, since OnRetouch may have opened them with
        // another level.
        windows->level = level;
        windows->SetColorMode(code, 0);
        return;
    }
    runWaitJob(nullptr, [this, code] { return ShowTestPatternJob(code); });
}

// Leaves white showing and ends with 0, which callers can tell from IDOK and IDCANCEL.
// ConfirmFinish is bypassed, so no question is asked and no retouch parameters are stored.
void CAutoAdjustEnd::OnRetouch()
{
    Log("Click Retouch Button", __LINE__);
    if (ShowsPcPicture()) {
        // The displays are tried first; the colour windows step in only when this returns false.
        if (!adjustment->ShowTestPattern(1.0F, 2, nullptr)) {
            std::unique_ptr<CColorPanelWindowHelper>& windows = EndDialogColorWindows();
            if (!windows) {
                windows = std::make_unique<CColorPanelWindowHelper>();
                windows->OpenWindows();
            }
            const int type = ModelType.load();
            if (type == 33 || type == 34) {
                windows->level = 0.8F;
            }
            windows->SetColorMode(2, 0);
        }
    } else {
        runWaitJob(nullptr, [this] { return ShowTestPatternJob(2); });
    }
    // A close event raised inside EndDialog sees this flag and is accepted. Without it, closeEvent
    // would ignore the event and ask for confirmation.
    m_closing = true;
    EndDialog(0);
    m_closing = false;
}

int CAutoAdjustEnd::ConfirmFinish()
{
    // Asks only while the Before view is showing. Anything but OK returns 0, and the dialog stays
    // open with nothing stored.
    if (m_showingBefore &&
        messageBox(this, "Word.ApplicationName", "AutoAdjust.FinishingMessage", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        return 0;
    }
    if (!AdjustmentDataStore().empty()) {
        CAutoAdjustment* adj = adjustment;
        // With retouch data present, finishing on the After Retouch view passes 0; finishing on
        // After or Before passes 1. An empty store skips the call.
        const int fromStore = m_showingAfterRetouch ? 0 : 1;
        runWaitJob(nullptr, [adj, fromStore] { return adj->StoreRetouchParameters(0, fromStore); });
    }
    // Pattern 1 is Off. The colour windows are closed only when this call returns false.
    if (!adjustment->ShowTestPattern(1.0F, 1, nullptr)) {
        std::unique_ptr<CColorPanelWindowHelper>& windows = EndDialogColorWindows();
        if (windows) {
            windows->CloseWindows();
            windows.reset();
        }
    }
    return 1;
}

void CAutoAdjustEnd::OnOK()
{
    Log("Click OK Button", __LINE__);
    if (ConfirmFinish() == 1) {
        m_closing = true;
        EndDialog(IDOK);
        m_closing = false;
    }
}

void CAutoAdjustEnd::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        CDialogBase::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open while the user decides; EndDialog closes it once
    // confirmed. The same finishing work as for OK has then been done, and only the result,
    // IDCANCEL, differs.
    event->ignore();
    Log("Click Close", __LINE__);
    if (ConfirmFinish() == 1) {
        m_closing = true;
        EndDialog(IDCANCEL);
        m_closing = false;
    }
}
