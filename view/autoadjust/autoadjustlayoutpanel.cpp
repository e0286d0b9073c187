/*
 * Lets the user check and apply the wall layout of the selected displays and choose how the
 * adjustment gets its target, then stores these choices in the shared CAutoAdjustment.
 * OnWizardEnter refills the embedded editor and the target list from the selected displays;
 * OnApply and the target handlers then end by setting the Next button from IsLayoutComplete.
 * OnWizardNext applies a changed layout after asking, and is where backlight start, target and
 * wall size are written. The lit test display is held in one process-wide pointer, shared by all
 * instances of the page, and both Next and Back call SwitchPatternOff on the way out.
 */
#include "view/autoadjust/autoadjustlayoutpanel.h"

#include "app/appglobals.h"
#include "app/operationlog.h"
#include "app/textsubstitution.h"
#include "model/autoadjustment.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "platform/appmessages.h"
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"
#include "view/common/dialogtemplate.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/layout/layoutitem.h"
#include "view/layout/layoutjobs.h"
#include "view/layout/layoutpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Runs during static initialisation, so the template is registered without an explicit call; the
// constructor mentions the constant just to mark it as used.
const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CAutoAdjustLayoutPanel::kTemplateId, .cx = 316, .cy = 183, .pointSize = 8});
    return true;
}();

constexpr const char* kSource = "view/autoadjustlayoutpanel";

// Not owned. The deletion listener clears it, so it does not keep pointing at a device that is
// gone.
std::atomic<CDisplayDevice*> g_litDisplay{nullptr};

// Called from the constructor and from each pattern change; call_once keeps it to a single
// listener for the process.
void ForgetDeletedLitDisplay()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CDisplayDeviceManager::AddDeviceDeletedListener([](const CDisplayDevice* device) {
            // A local copy is needed because a failed compare_exchange writes the current value
            // into it. The exchange clears the pointer only if the deleted device is still the lit
            // one: with B lit, deleting A changes nothing.
            CDisplayDevice* expected = const_cast<CDisplayDevice*>(device);
            g_litDisplay.compare_exchange_strong(expected, nullptr);
        });
    });
}

CDisplayDevice* ComboDisplay(const QComboBox* combo)
{
    // The combo carries each device's address as an integer in the item data. An empty combo has
    // no valid data and yields null.
    const QVariant data = combo->currentData();
    return data.isValid() ? reinterpret_cast<CDisplayDevice*>(data.value<quintptr>()) : nullptr;
}

}  // namespace

CDisplayDevice* LitLayoutDisplay()
{
    return g_litDisplay.load();
}

void ShowLayoutTestPattern(bool on, CDisplayDevice* display)
{
    ForgetDeletedLitDisplay();
    // Without a display neither branch runs, and g_litDisplay keeps what it held.
    if (display == nullptr) {
        return;
    }
    if (on) {
        // The old display goes off before the new one turns white, so two tiles are not lit by
        // this page at once. If the same display is asked for again, the off step is skipped and
        // it does not flicker through off.
        if (CDisplayDevice* lit = g_litDisplay.load(); lit != nullptr && lit != display) {
            SetSelectionPattern(lit, false, 1);
        }
        SetSelectionPattern(display, true, 2);
        g_litDisplay = display;
    } else {
        SetSelectionPattern(display, false, 1);
        g_litDisplay = nullptr;
    }
}

CAutoAdjustLayoutPanel::CAutoAdjustLayoutPanel(int step, CAutoAdjustment* adjustment, CDialogBase* parent)
    : CWizardPanel(step, kTemplateId, parent), m_adjustment(adjustment), m_layout(new CLayoutPanel(this)),
      m_luminance(new CEditEx(this)), m_testPatternBox(new QCheckBox(this)), m_auto(new QRadioButton(this)),
      m_manual(new QRadioButton(this)), m_targetCombo(new QComboBox(this))
{
    (void)kTemplateRegistered;
    InstallAutoAdjustWaitRunner();
    ForgetDeletedLitDisplay();
    m_layout->SetFullEditor(false);
    m_layout->SetSelectByCurrent(false);
    // Stays hidden until OnInitDialog has placed the frame its geometry is computed from.
    m_layout->hide();
    SetControlId(new QLabel(this), 1340);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    SetControlId(frame, kFrameId);
    SetControlId(m_testPatternBox, kTestPatternId);
    auto* apply = new QPushButton(this);
    SetControlId(apply, kApplyId);
    SetControlId(new QGroupBox(this), 1517);
    SetControlId(m_auto, kAutoId);
    SetControlId(m_manual, kManualId);
    SetControlId(new QLabel(this), 1342);
    SetControlId(m_luminance, kLuminanceId);
    SetControlId(new CSpinButtonCtrl(this), kSpinId);
    SetControlId(new QLabel(this), 1343);
    SetControlId(m_targetCombo, kTargetComboId);
    m_targetCombo->setEnabled(false);
    m_auto->setChecked(true);
    // The clicked and activated signals fire for user actions, not for setChecked, clear or
    // setCurrentIndex. Code that changes these controls itself must therefore call the matching
    // handler or do its work.
    connect(m_testPatternBox, &QCheckBox::clicked, this, [this] { OnTestPattern(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_auto, &QRadioButton::clicked, this, [this] { OnTargetMode(); });
    connect(m_manual, &QRadioButton::clicked, this, [this] { OnTargetMode(); });
    connect(m_targetCombo, &QComboBox::activated, this, [this] { OnTargetChanged(); });
}

CAutoAdjustLayoutPanel::~CAutoAdjustLayoutPanel() = default;

// Works from the current geometry of the frame and the two buttons, so these must be placed first.
// All values are pixels.
QRect CAutoAdjustLayoutPanel::LayoutRect() const
{
    QRect area = GetDlgItem(kFrameId)->geometry().adjusted(1, 1, -1, -1);
    // The Test Pattern box and Apply share the frame's bottom; the wall picture ends above them.
    const int buttonsTop = std::min(GetDlgItem(kTestPatternId)->geometry().top(), GetDlgItem(kApplyId)->geometry().top());
    // The smaller limit wins: an inner bottom of 400 with the buttons starting at 380 gives
    // min(370, 377) = 370.
    area.setBottom(std::min(area.bottom() - 30, buttonsTop - 3));
    return area;
}

bool CAutoAdjustLayoutPanel::OnInitDialog()
{
    CWizardPanel::OnInitDialog();
    PlaceControlDlu(*this, 1340, 7, 4, 300, 10);
    PlaceControlDlu(*this, kFrameId, 7, 16, 200, 164);
    PlaceControlDlu(*this, kTestPatternId, 12, 164, 90, 12);
    PlaceControlDlu(*this, kApplyId, 152, 162, 50, 14);
    PlaceControlDlu(*this, 1517, 212, 16, 98, 110);
    PlaceControlDlu(*this, kAutoId, 218, 28, 88, 12);
    PlaceControlDlu(*this, 1342, 226, 42, 80, 10);
    PlaceControlDlu(*this, kLuminanceId, 226, 54, 50, 12);
    PlaceControlDlu(*this, kSpinId, 276, 54, 10, 12);
    PlaceControlDlu(*this, kManualId, 218, 72, 88, 12);
    PlaceControlDlu(*this, 1343, 226, 86, 80, 10);
    PlaceControlDlu(*this, kTargetComboId, 226, 98, 80, 60);
    m_reference = rect();
    // Both callbacks are public and may be replaced after construction, so they are handed on here
    // and again at each OnWizardEnter.
    m_layout->runWaitJob = runWaitJob;
    m_layout->messageBox = messageBox;
    m_layout->setFont(font());
    // Has to follow the placing of the frame, the Test Pattern box and Apply, since LayoutRect
    // reads their geometry.
    m_layout->setGeometry(LayoutRect());
    m_layout->show();
    const int type = ModelType.load();
    SetItemTextByKey(1340, type >= 1 && type <= 3 ? "AutoAdjust.Layout.Title_Orvel" : "AutoAdjust.Layout.Title_Pellar");
    SetItemTextByKey(kTestPatternId, "AutoAdjust.Layout.TestPattern");
    SetItemTextByKey(kApplyId, "AutoAdjust.Layout.Apply");
    SetItemTextByKey(1517, "AutoAdjust.Layout.ChooseTargetSettingMode");
    SetItemTextByKey(kAutoId, "AutoAdjust.Layout.AutoMode");
    SetItemTextByKey(kManualId, "AutoAdjust.Layout.ManualMode");
    SetItemTextByKey(1342, "AutoAdjust.Layout.Backlight");
    SetItemTextByKey(1343, "AutoAdjust.Layout.TargetDisplay");
    SetupIntegerSpin(*m_luminance, kSpinId, 30, 100);
    return true;
}

void CAutoAdjustLayoutPanel::resizeEvent(QResizeEvent* event)
{
    CWizardPanel::resizeEvent(event);
    // Before initialisation the controls have no final place, and LayoutRect would give a
    // meaningless rectangle.
    if (IsInitialized()) {
        m_layout->setGeometry(LayoutRect());
    }
}

// Decides whether Next is enabled. Every selected display must have known tiling information with
// tiling enabled; one null device or one unread display is enough to refuse. An empty selection
// passes the loop.
bool CAutoAdjustLayoutPanel::IsLayoutComplete() const
{
    for (CDisplayDevice* device : m_adjustment->GetSelectedDisplays()) {
        const std::optional<tagTilingInfo> tiling = device != nullptr ? device->GetTilingInfo() : std::nullopt;
        if (!tiling || tiling->enable == 0) {
            return false;
        }
    }
    // The verdict of CheckTarget counts in manual mode alone; in automatic mode a refused target
    // left over from earlier does not block Next.
    return m_targetMode == 0 || m_targetAcceptable;
}

void CAutoAdjustLayoutPanel::OnWizardEnter(bool& /*consent*/)
{
    SetWizardMessage(UiTextByKey("AutoAdjust.Layout.WizardMessage"));
    m_layout->runWaitJob = runWaitJob;
    m_layout->messageBox = messageBox;
    m_layout->CreateItems(m_adjustment->GetSelectedDisplays(), 0);
    m_layout->ReadLayout(true, true, true);

    // Taken before clear() drops the item data. The pointer is then only compared with the new
    // items and not dereferenced, so it does no harm if that display is no longer selected.
    CDisplayDevice* remembered = ComboDisplay(m_targetCombo);
    m_targetCombo->clear();
    for (CDisplayDevice* device : m_adjustment->GetSelectedDisplays()) {
        AddComboItem(m_targetCombo, ToQString(CAutoAdjustment::FormatDisplayLabel(*device)),
                     static_cast<qint64>(reinterpret_cast<quintptr>(device)));
    }
    const int index = remembered != nullptr
                          ? m_targetCombo->findData(QVariant::fromValue(static_cast<qint64>(reinterpret_cast<quintptr>(remembered))))
                          : -1;
    // Falls back to the first display when the earlier choice is gone, and to no selection when
    // the list is empty.
    m_targetCombo->setCurrentIndex(index >= 0 ? index : (m_targetCombo->count() > 0 ? 0 : -1));

    const int start = m_adjustment->GetBacklightStartValue();
    // A negative stored value means none has been set yet, and the field then shows 100.
    m_luminance->setText(QString::number(start < 0 ? 100 : start));
    if (m_targetMode == 1) {
        // The list may now have another display selected, so the target is checked again;
        // OnTargetChanged also sets the Next button.
        OnTargetChanged();
    } else {
        SetNextActive(IsLayoutComplete());
    }
}

void CAutoAdjustLayoutPanel::OnApply()
{
    m_layout->ApplyLayout(false, false, false);
    m_layout->update();
    SetNextActive(IsLayoutComplete());
}

void CAutoAdjustLayoutPanel::OnTargetMode()
{
    // Mode 1 takes the target from the chosen display, mode 0 from the backlight value. Just the
    // control belonging to the mode is enabled.
    m_targetMode = m_manual->isChecked() ? 1 : 0;
    m_targetCombo->setEnabled(m_targetMode == 1);
    m_luminance->setEnabled(m_targetMode == 0);
    if (m_targetMode == 1) {
        CheckTarget();
    }
    SetNextActive(IsLayoutComplete());
}

void CAutoAdjustLayoutPanel::OnTargetChanged()
{
    CheckTarget();
    SetNextActive(IsLayoutComplete());
}

// Sets m_targetAcceptable, which IsLayoutComplete reads, so callers must update the Next button
// afterwards. The target counts as acceptable unless a model of type 2 or 3 reports colour
// temperature code 1.
void CAutoAdjustLayoutPanel::CheckTarget()
{
    m_targetAcceptable = true;
    CDisplayDevice* display = ComboDisplay(m_targetCombo);
    const int type = ModelType.load();
    if (display == nullptr || (type != 2 && type != 3)) {
        return;
    }
    // The display is asked, behind a wait dialog, only while its colour temperature is unknown. If
    // it is still unknown afterwards, the empty optional differs from 1 and the target stays
    // acceptable.
    std::optional<int> code = display->GetColorTemperature();
    if (!code) {
        CAutoAdjustment::RunInWaitDialog(m_adjustment, &CAutoAdjustment::RefreshColorTemperature, display);
        code = display->GetColorTemperature();
    }
    if (code == std::optional<int>(1)) {
        messageBox(this, "Word.ApplicationName", "AutoAdjust.Layout.WarningColorTemp", MB_OK | MB_ICONASTERISK);
        m_targetAcceptable = false;
    }
}

void CAutoAdjustLayoutPanel::OnTestPattern()
{
    m_testPattern = m_testPatternBox->isChecked() ? 1 : 0;
    ShowLayoutTestPattern(m_testPattern != 0, m_layout->SelectedDisplay());
}

void CAutoAdjustLayoutPanel::OnLayoutSelectDisplay()
{
    // Lets the white pattern follow the selection while the box is ticked: ShowLayoutTestPattern
    // turns the previous tile off.
    if (m_testPattern != 0) {
        ShowLayoutTestPattern(true, m_layout->SelectedDisplay());
    }
}

bool CAutoAdjustLayoutPanel::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (message == WM_LAYOUT_SELECT_DISPLAY) {
        OnLayoutSelectDisplay();
        return true;
    }
    return CWizardPanel::OnAppMessage(message, wParam, lParam);
}

// True when nothing needs applying: the editor's settings equal the last layout settings, and each
// tile's device has tiling enabled at the position the editor shows. An item without a device, or
// with unknown tiling, counts as changed.
bool CAutoAdjustLayoutPanel::IsLayoutUnchanged() const
{
    if (!(m_layout->CurrentSettings() == GetLastLayoutSettings())) {
        return false;
    }
    for (const CLayoutItem* item : m_layout->Items()) {
        const std::optional<tagTilingInfo> tiling =
            item->Device() != nullptr ? item->Device()->GetTilingInfo() : std::nullopt;
        if (!tiling || tiling->enable == 0 || tiling->position != item->Position()) {
            return false;
        }
    }
    return true;
}

void CAutoAdjustLayoutPanel::SwitchPatternOff()
{
    if (m_testPatternBox->isChecked()) {
        // setChecked does not emit clicked, so OnTestPattern does not run and the flag and the
        // display are updated by hand.
        m_testPatternBox->setChecked(false);
        m_testPattern = 0;
        ShowLayoutTestPattern(false, m_layout->SelectedDisplay());
    }
}

void CAutoAdjustLayoutPanel::OnWizardNext(bool& consent)
{
    if (!IsLayoutUnchanged()) {
        // Any answer but Yes keeps the user on the page, before the pattern or the adjustment has
        // been touched.
        if (messageBox(this, "Word.ApplicationName", "AutoAdjust.Layout.DirtyMessage", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            consent = false;
            return;
        }
        m_layout->ApplyLayout(false, false, false);
    }
    SwitchPatternOff();

    int start = 100;
    if (m_targetMode == 0) {
        // Text that is not a number becomes 0, which fails the range check like 25 would, and the
        // stored start value stays as it was; 80 is stored.
        start = m_luminance->text().trimmed().toInt();
        if (start >= 30 && start <= 100) {
            m_adjustment->SetBacklightStartValue(start);
        }
    } else {
        m_adjustment->SetBacklightStartValue(100);
    }
    // The value the user gave is logged also when it was out of range and not stored.
    LogAdjustmentDisplays(*m_adjustment, 0, SubstituteText("Backlight will start at %d", {start}), kSource, __LINE__);

    CDisplayDevice* target = nullptr;
    if (m_targetMode == 1) {
        target = ComboDisplay(m_targetCombo);
        if (target != nullptr) {
            WriteOperationLog(*target, 0, "Selected To Target", kSource, __LINE__);
        }
    }
    // In automatic mode the target is null here, which replaces a display chosen on an earlier
    // visit.
    m_adjustment->SetTargetDisplay(target);
    // The wall size is passed as at least 1 by 1, even if the editor reports no rows or columns.
    m_adjustment->SetLayoutSize(std::max(m_layout->HCount(), 1), std::max(m_layout->VCount(), 1));
    m_adjustment->SetTargetDefaults(target);
}

void CAutoAdjustLayoutPanel::OnWizardBack(bool& /*consent*/)
{
    SwitchPatternOff();
}
