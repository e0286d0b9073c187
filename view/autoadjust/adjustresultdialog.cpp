/*
 * Puts stored display values on the screens for comparison and hands the last view chosen to the
 * caller as the dialog's result. Each of the three view buttons ends in ShowView, which raises the
 * field, has runWaitJob apply the values and then notes the view in m_lastView. The field is a
 * test pattern when the adjustment can show one, otherwise a set of colour windows that ShowView
 * opens and ClearField closes. Both ways out, OK and a plain close, go through ClearField.
 */
#include "view/autoadjust/adjustresultdialog.h"

#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "view/autoadjust/autoadjustend.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/dialogtemplate.h"
#include "view/common/uitext.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Runs during static initialisation, so the template is registered before a constructor hands
// kTemplateId to the base class.
const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CAdjustResultDialog::kTemplateId, .cx = 240, .cy = 90, .pointSize = 8});
    return true;
}();

}  // namespace

// The windows live in a function-level static, not in the dialog, so destroying a dialog does not
// close them; ClearField has to.
std::unique_ptr<CColorPanelWindowHelper>& ResultDialogColorWindows()
{
    static std::unique_ptr<CColorPanelWindowHelper> windows;
    return windows;
}

CAdjustResultDialog::CAdjustResultDialog(CAutoAdjustment* adjustment, std::vector<CDisplayDevice*> displays,
                                         QWidget* parent)
    : CDialogBase(kTemplateId, parent), m_adjustment(adjustment), m_displays(std::move(displays))
{
    (void)kTemplateRegistered;
    SetControlId(new QLabel(this), 1340);
    auto* ok = new QPushButton(this);
    SetControlId(ok, IDOK);
    for (int id : {CAutoAdjustEnd::kAfterId, CAutoAdjustEnd::kBeforeId, CAutoAdjustEnd::kAfterRetouchId}) {
        auto* button = new QPushButton(this);
        button->setCheckable(true);
        // Qt applies auto-exclusion among buttons of the same parent, so checking one view
        // releases the other two.
        button->setAutoExclusive(true);
        SetControlId(button, id);
    }
    GetDlgItem(CAutoAdjustEnd::kAfterRetouchId)->setEnabled(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(ViewButton(CAutoAdjustEnd::kBeforeId), &QPushButton::clicked, this, [this] { ShowBefore(); });
    connect(ViewButton(CAutoAdjustEnd::kAfterId), &QPushButton::clicked, this, [this] { ShowAfter(); });
    connect(ViewButton(CAutoAdjustEnd::kAfterRetouchId), &QPushButton::clicked, this, [this] { ShowAfterRetouch(); });
}

QPushButton* CAdjustResultDialog::ViewButton(int id) const
{
    return GetDlgItemAs<QPushButton>(id);
}

bool CAdjustResultDialog::OnInitDialog()
{
    CDialogBase::OnInitDialog();
    ApplyScaler();
    resize(DluToPixels(*this, 0, 0, 240, 90).size());
    PlaceControlDlu(*this, 1340, 7, 7, 226, 10);
    PlaceControlDlu(*this, CAutoAdjustEnd::kBeforeId, 7, 24, 72, 30);
    PlaceControlDlu(*this, CAutoAdjustEnd::kAfterId, 84, 24, 72, 30);
    PlaceControlDlu(*this, CAutoAdjustEnd::kAfterRetouchId, 161, 24, 72, 30);
    PlaceControlDlu(*this, IDOK, 178, 68, 55, 14);
    setWindowTitle(UiTextByKey("AutoAdjust.Title"));
    SetItemTextByKey(1340, "AutoAdjust.Result.Title");
    SetWrappedButtonText(*ViewButton(CAutoAdjustEnd::kBeforeId), UiTextByKey("AutoAdjust.BeforeAdjustment"));
    SetWrappedButtonText(*ViewButton(CAutoAdjustEnd::kAfterId), UiTextByKey("AutoAdjust.AfterAdjustmentWithoutRetouch"));
    SetWrappedButtonText(*ViewButton(CAutoAdjustEnd::kAfterRetouchId),
                         UiTextByKey("AutoAdjust.AfterAdjustmentWithRetouch"));
    SetItemTextByKey(IDOK, "Word.OK");
    // The constructor left this button disabled; it opens only when the adjustment store holds
    // entries.
    ViewButton(CAutoAdjustEnd::kAfterRetouchId)->setEnabled(!AdjustmentDataStore().empty());
    return true;
}

void CAdjustResultDialog::ShowView(int id, int lastView)
{
    if (!m_adjustment->ShowTestPattern(1.0F, 2, &m_displays)) {
        std::unique_ptr<CColorPanelWindowHelper>& windows = ResultDialogColorWindows();
        // Windows left from an earlier view are reused, so changing views does not reopen them.
        if (!windows) {
            windows = std::make_unique<CColorPanelWindowHelper>();
            windows->OpenWindows();
        }
        windows->SetColorMode(2, 0);
    }
    // The job captures copies of the pointer, the display list and the id, and so does not reach
    // into the dialog's members.
    CAutoAdjustment* adjustment = m_adjustment;
    const std::vector<CDisplayDevice*> displays = m_displays;
    runWaitJob(nullptr, [adjustment, displays, id] { return ApplyStoredView(*adjustment, displays, id); });
    // 0 stands for the values before, 1 for either view after; -1 remains when no button was
    // pressed.
    m_lastView = lastView;
}

void CAdjustResultDialog::ShowBefore()
{
    ShowView(CAutoAdjustEnd::kBeforeId, 0);
}

void CAdjustResultDialog::ShowAfter()
{
    ShowView(CAutoAdjustEnd::kAfterId, 1);
}

void CAdjustResultDialog::ShowAfterRetouch()
{
    ShowView(CAutoAdjustEnd::kAfterRetouchId, 1);
}

void CAdjustResultDialog::ClearField()
{
    if (!m_adjustment->ShowTestPattern(1.0F, 1, &m_displays)) {
        std::unique_ptr<CColorPanelWindowHelper>& windows = ResultDialogColorWindows();
        if (windows) {
            windows->CloseWindows();
            windows.reset();
        }
    }
}

void CAdjustResultDialog::OnOK()
{
    ClearField();
    // If EndDialog leads to closeEvent, this flag stops the field from being cleared a second
    // time.
    m_closing = true;
    EndDialog(m_lastView);
    m_closing = false;
}

void CAdjustResultDialog::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        ClearField();
    }
    CDialogBase::closeEvent(event);
}
