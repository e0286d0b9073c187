/*
 * Builds the wizard page where displays move from a connected list to an adjust list, and checks
 * the chosen set before the wizard goes on. Items of both lists carry the device pointer in their
 * user data, so the handlers read the lists themselves and keep no second model. Changes to the
 * adjust list end in UpdateNextState, which recomputes the Next, Add and Delete buttons. The
 * connected list's selection also steers the white pattern, with m_patternDisplays holding the
 * last selection. Leaving by Next or Back switches that pattern off first; Next then hands the
 * list to the adjustment and may withdraw consent.
 */
#include "view/autoadjust/autoadjustdisplayselectionpanel.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/operationlog.h"
#include "app/textsubstitution.h"
#include "model/adjustmentstore.h"
#include "model/autoadjustment.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "model/pictureadjustment.h"
#include "view/autoadjust/adjustresultdialog.h"
#include "view/common/dialogtemplate.h"
#include "view/common/uitext.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(
        DialogTemplate{.id = CAutoAdjustDisplaySelectionPanel::kTemplateId, .cx = 316, .cy = 183, .pointSize = 8});
    return true;
}();

constexpr const char* kSource = "view/autoadjustdisplayselectionpanel";

// Reverses the cast made in AddDisplay; both must go through quintptr under Qt::UserRole. The item
// only refers to the device and does not own it.
CDisplayDevice* DeviceOf(const QListWidgetItem* item)
{
    return reinterpret_cast<CDisplayDevice*>(item->data(Qt::UserRole).value<quintptr>());
}

// Compares addresses only and never dereferences, so a pointer remembered from an earlier run can
// be tested before anything touches the device.
bool Contains(const std::vector<CDisplayDevice*>& list, CDisplayDevice* device)
{
    return std::find(list.begin(), list.end(), device) != list.end();
}

// A display's value: the cached one, else read (a failed read counts as acceptable: nullopt).
std::optional<int> CachedOrRead(std::optional<int> cached, CDisplayDevice* device,
                                int (CDisplayCommandControl::*read)(CDisplayDevice*, int*))
{
    // A cached value spares the command to the display.
    if (cached) {
        return cached;
    }
    CDisplayCommandControl* control = device->GetCommandControl();
    int value = -1;
    // A missing control and a non-zero return both end as nullopt. Comparing nullopt with a code
    // is false, so a display that does not answer does not hold up Next.
    if (control == nullptr || (control->*read)(device, &value) != 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> CachedPictureMode(CDisplayDevice* device)
{
    // The lock is held until the code has been copied into the return value; the setting pointer
    // itself does not leave this function.
    const auto lock = device->Lock();
    const PictureSetting* setting = device->GetCurrentPictureSetting();
    return setting != nullptr ? std::optional<int>(setting->code) : std::nullopt;
}

std::optional<int> CachedInput(CDisplayDevice* device)
{
    // Same pattern as for the picture mode: copy the code out under the lock, and return nullopt
    // when no input is known, which makes CachedOrRead ask the display.
    const auto lock = device->Lock();
    const PictureAdjustment* input = device->GetCurrentInput();
    return input != nullptr ? std::optional<int>(input->code) : std::nullopt;
}

bool IsMemoryViewerInput(int code)
{
    return code == 707 || code == 806 || code == 908 || code == 929;
}

}  // namespace

void GetSelectedItemData(const QListWidget* list, std::vector<CDisplayDevice*>& displays)
{
    // The result replaces whatever the caller's vector held; with nothing selected it comes back
    // empty.
    displays.clear();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected()) {
            displays.push_back(DeviceOf(list->item(i)));
        }
    }
}

void SetSelectionPattern(CDisplayDevice* device, bool on, int pattern)
{
    // An unset pattern flag counts as 0 and skips the display. An unset pattern type equals no
    // pattern, so the command is sent; a recorded type of 2 makes a second request for 2 return
    // here without traffic.
    if (device == nullptr || device->GetInternalPatternFlag().value_or(0) != 1 ||
        device->GetPatternType() == std::optional<int>(pattern)) {
        return;
    }
    if (CDisplayCommandControl* control = device->GetCommandControl()) {
        // The record changes only when the command returns 0. After a failure the old type stays,
        // so a later request for the same pattern is sent again instead of being skipped as
        // already shown.
        if (control->SetTestPattern(device, on ? 1 : 0, pattern, 1.0F) == 0) {
            device->SetPatternType(pattern);
            device->SetPatternLevel(1.0F);
        }
    }
}

CAutoAdjustDisplaySelectionPanel::CAutoAdjustDisplaySelectionPanel(int step, CAutoAdjustment* adjustment,
                                                                   CDialogBase* parent)
    : CWizardPanel(step, kTemplateId, parent), m_adjustment(adjustment), m_connected(new QListWidget(this)),
      m_adjusted(new QListWidget(this)), m_testPatternBox(new QCheckBox(this))
{
    (void)kTemplateRegistered;
    for (int id : {1340, 1341, 1345}) {
        SetControlId(new QLabel(this), id);
    }
    SetControlId(m_connected, kConnectedId);
    SetControlId(m_adjusted, kAdjustedId);
    SetControlId(m_testPatternBox, kTestPatternId);
    // Sorting places items by label, not by insertion, so AdjustedDisplays also returns the
    // displays in label order. MultiSelection lets each click toggle one item without clearing the
    // others.
    for (QListWidget* list : {m_connected, m_adjusted}) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->setSortingEnabled(true);
    }
    const struct {
        int id;
        void (CAutoAdjustDisplaySelectionPanel::*handler)();
    } buttons[] = {{kAddAllId, &CAutoAdjustDisplaySelectionPanel::OnAddAll},
                   {kAddId, &CAutoAdjustDisplaySelectionPanel::OnAdd},
                   {kDelId, &CAutoAdjustDisplaySelectionPanel::OnDelete},
                   {kLatestResultId, &CAutoAdjustDisplaySelectionPanel::OnLatestResult}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(this);
        SetControlId(button, b.id);
        // The handler pointer is copied into the lambda because the table is a local that is gone
        // when a click arrives.
        connect(button, &QPushButton::clicked, this, [this, handler = b.handler] { (this->*handler)(); });
    }
    // Nothing is selected yet. UpdateNextState recomputes Add and Delete once the lists are
    // filled.
    GetDlgItem(kAddId)->setEnabled(false);
    GetDlgItem(kDelId)->setEnabled(false);
    GetDlgItem(kLatestResultId)->setEnabled(false);
    runResultDialog = [](QWidget* owner, CAutoAdjustment* run, const std::vector<CDisplayDevice*>& displays) {
        CAdjustResultDialog dialog(run, displays, owner);
        dialog.DoModal();
    };
    connect(m_connected, &QListWidget::itemSelectionChanged, this, [this] { OnConnectedSelChange(); });
    connect(m_adjusted, &QListWidget::itemSelectionChanged, this, [this] { OnAdjustedSelChange(); });
    // Uses clicked, which Qt emits for user clicks but not for setChecked, so SwitchPatternOff can
    // clear the box without coming back through OnTestPattern.
    connect(m_testPatternBox, &QCheckBox::clicked, this, [this] { OnTestPattern(); });
}

CAutoAdjustDisplaySelectionPanel::~CAutoAdjustDisplaySelectionPanel() = default;

bool CAutoAdjustDisplaySelectionPanel::OnInitDialog()
{
    CWizardPanel::OnInitDialog();
    PlaceControlDlu(*this, 1340, 7, 4, 300, 10);
    PlaceControlDlu(*this, 1341, 7, 18, 120, 10);
    PlaceControlDlu(*this, kConnectedId, 7, 30, 120, 120);
    PlaceControlDlu(*this, kAddAllId, 134, 50, 48, 14);
    PlaceControlDlu(*this, kAddId, 134, 70, 48, 14);
    PlaceControlDlu(*this, kDelId, 134, 90, 48, 14);
    PlaceControlDlu(*this, 1345, 189, 18, 120, 10);
    PlaceControlDlu(*this, kAdjustedId, 189, 30, 120, 120);
    PlaceControlDlu(*this, kTestPatternId, 7, 156, 120, 12);
    PlaceControlDlu(*this, kLatestResultId, 209, 156, 100, 14);
    m_reference = rect();

    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        AddDisplay(m_connected, device);
    }
    const std::vector<CDisplayDevice*> wall = GetDisplayDeviceManager().GetDevices();
    // The last run's displays are offered again only if the manager still lists them. If that run
    // used A, B and C and B has gone, A and C are added and Next is still available.
    for (CDisplayDevice* device : LastAdjustedDisplays()) {
        if (Contains(wall, device)) {
            AddDisplay(m_adjusted, device);
        }
    }
    // Must follow both fill loops, since it counts the adjust list.
    UpdateNextState();
    GetDlgItem(kLatestResultId)->setEnabled(true);
    SetItemTextByKey(1340, "AutoAdjust.DisplaySelection.Title");
    SetItemTextByKey(1341, "AutoAdjust.DisplaySelection.ConnectedDisplays");
    SetItemTextByKey(kAddAllId, "AutoAdjust.DisplaySelection.AddAll");
    SetItemTextByKey(kAddId, "AutoAdjust.DisplaySelection.Add");
    SetItemTextByKey(kDelId, "AutoAdjust.DisplaySelection.Del");
    SetItemTextByKey(1345, "AutoAdjust.DisplaySelection.AdjustedDisplays");
    SetItemTextByKey(kTestPatternId, "AutoAdjust.DisplaySelection.TestPattern");
    SetItemTextByKey(kLatestResultId, "AutoAdjust.DisplaySelection.LatestAdjustResult");
    return true;
}

void CAutoAdjustDisplaySelectionPanel::AddDisplay(QListWidget* list, CDisplayDevice* device)
{
    auto* item = new QListWidgetItem(ToQString(CAutoAdjustment::FormatDisplayLabel(*device)));
    // The pointer is stored before the item joins the list, so code reading the list finds no item
    // without a device. The list takes ownership of the item.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(device)));
    list->addItem(item);
}

// Matches by device pointer, not by label, so two displays with equal labels stay distinct.
bool CAutoAdjustDisplaySelectionPanel::IsAdjusted(CDisplayDevice* device) const
{
    for (int i = 0; i < m_adjusted->count(); ++i) {
        if (DeviceOf(m_adjusted->item(i)) == device) {
            return true;
        }
    }
    return false;
}

std::vector<CDisplayDevice*> CAutoAdjustDisplaySelectionPanel::AdjustedDisplays() const
{
    std::vector<CDisplayDevice*> displays;
    for (int i = 0; i < m_adjusted->count(); ++i) {
        displays.push_back(DeviceOf(m_adjusted->item(i)));
    }
    return displays;
}

void CAutoAdjustDisplaySelectionPanel::UpdateNextState()
{
    // Two displays are the minimum: with one in the list Next stays off, with two it turns on.
    SetNextActive(m_adjusted->count() >= 2);
    // Called directly because adding displays leaves the connected selection as it was and so
    // raises no signal. After adding the only selected display, this call is what disables Add
    // again.
    OnConnectedSelChange();
    OnAdjustedSelChange();
}

void CAutoAdjustDisplaySelectionPanel::OnConnectedSelChange()
{
    std::vector<CDisplayDevice*> selected;
    GetSelectedItemData(m_connected, selected);
    // One selected display outside the adjust list is enough. With A already listed and B not, Add
    // is enabled and OnAdd then takes B only.
    const bool addable =
        std::any_of(selected.begin(), selected.end(), [this](CDisplayDevice* d) { return !IsAdjusted(d); });
    GetDlgItem(kAddId)->setEnabled(addable);
    // Needs the previous selection to find what changed, so it has to run before m_patternDisplays
    // is overwritten below.
    if (m_testPattern != 0) {
        ShowSelectionTestPattern(true, selected, &m_patternDisplays);
    }
    // Recorded even while the pattern is off, so ticking the box later lights the current
    // selection.
    m_patternDisplays = selected;
}

void CAutoAdjustDisplaySelectionPanel::OnAdjustedSelChange()
{
    GetDlgItem(kDelId)->setEnabled(!m_adjusted->selectedItems().isEmpty());
}

void CAutoAdjustDisplaySelectionPanel::OnAddAll()
{
    for (int i = 0; i < m_connected->count(); ++i) {
        CDisplayDevice* device = DeviceOf(m_connected->item(i));
        if (!IsAdjusted(device)) {
            AddDisplay(m_adjusted, device);
        }
    }
    UpdateNextState();
}

void CAutoAdjustDisplaySelectionPanel::OnAdd()
{
    std::vector<CDisplayDevice*> selected;
    GetSelectedItemData(m_connected, selected);
    bool added = false;
    for (CDisplayDevice* device : selected) {
        if (!IsAdjusted(device)) {
            AddDisplay(m_adjusted, device);
            added = true;
        }
    }
    if (added) {
        UpdateNextState();
    }
}

void CAutoAdjustDisplaySelectionPanel::OnDelete()
{
    bool removed = false;
    // Runs backwards because takeItem shifts the later rows down. With rows 1 and 2 selected, a
    // forward loop would remove row 1, find the old row 2 at index 1 and step past it.
    for (int i = m_adjusted->count() - 1; i >= 0; --i) {
        if (m_adjusted->item(i)->isSelected()) {
            // takeItem gives the item back to the caller, which must delete it. The device it
            // points to is untouched.
            delete m_adjusted->takeItem(i);
            removed = true;
        }
    }
    if (removed) {
        UpdateNextState();
    }
}

void CAutoAdjustDisplaySelectionPanel::OnTestPattern()
{
    m_testPattern = m_testPatternBox->isChecked() ? 1 : 0;
    // No previous set is passed, so the whole selection is handled rather than a difference.
    ShowSelectionTestPattern(m_testPattern != 0, m_patternDisplays, nullptr);
}

// Sends commands only for the difference between two selections. From {A, B} to {B, C}, A goes to
// pattern 1, B is left alone and C gets pattern 2. Switching off ignores the previous set and
// treats all the given displays.
void CAutoAdjustDisplaySelectionPanel::ShowSelectionTestPattern(bool on, std::vector<CDisplayDevice*> displays,
                                                                const std::vector<CDisplayDevice*>* previous)
{
    if (!on) {
        for (CDisplayDevice* device : displays) {
            SetSelectionPattern(device, false, 1);
        }
        return;
    }
    // A null previous set counts as empty, so each given display is a candidate for lighting.
    std::vector<CDisplayDevice*> before = previous != nullptr ? *previous : std::vector<CDisplayDevice*>{};
    // binary_search requires sorted ranges. Both vectors are local copies, so the caller's order
    // is not disturbed.
    std::sort(displays.begin(), displays.end());
    std::sort(before.begin(), before.end());
    for (CDisplayDevice* device : before) {
        if (!std::binary_search(displays.begin(), displays.end(), device)) {
            SetSelectionPattern(device, false, 1);
        }
    }
    for (CDisplayDevice* device : displays) {
        if (!std::binary_search(before.begin(), before.end(), device)) {
            SetSelectionPattern(device, true, 2);
        }
    }
}

void CAutoAdjustDisplaySelectionPanel::OnLatestResult()
{
    if (runResultDialog) {
        // Passes the adjust list as it stands now, including changes made since the last run.
        runResultDialog(this, m_adjustment, AdjustedDisplays());
    }
}

void CAutoAdjustDisplaySelectionPanel::OnWizardEnter(bool& /*consent*/)
{
    SetWizardMessage(UiTextByKey("AutoAdjust.DisplaySelection.WizardMessage"));
    GetDlgItem(kLatestResultId)->setEnabled(!AdjustmentResultStore().empty());
    GetDisplayDeviceManager().InvalidateAllDevices(nullptr);
}

void CAutoAdjustDisplaySelectionPanel::SwitchPatternOff()
{
    // Clearing the box from code does not run OnTestPattern, so the flag and the displays have to
    // be reset here by hand. With the box clear, nothing is sent.
    if (m_testPatternBox->isChecked()) {
        m_testPatternBox->setChecked(false);
        m_testPattern = 0;
        ShowSelectionTestPattern(false, m_patternDisplays, nullptr);
    }
}

void CAutoAdjustDisplaySelectionPanel::Warn(const char* key)
{
    messageBox(this, "Word.ApplicationName", key, MB_OK | MB_ICONEXCLAMATION);
}

// Consent is only ever withdrawn here; on success it keeps the value the caller gave it.
void CAutoAdjustDisplaySelectionPanel::OnWizardNext(bool& consent)
{
    SwitchPatternOff();
    const std::vector<CDisplayDevice*> displays = AdjustedDisplays();
    for (CDisplayDevice* device : displays) {
        WriteOperationLog(*device, 0, "Selected For AutoAdjust", kSource, __LINE__);
    }
    const int type = ModelType.load();
    // These model types allow 25 displays and the others 100. On a type 14 wall, 25 displays pass
    // and 26 are refused, with the limit inserted into the message.
    const bool smallWall = (type >= 1 && type <= 3) || (type >= 14 && type <= 19) || type == 32;
    const int limit = smallWall ? 25 : 100;
    if (static_cast<int>(displays.size()) > limit) {
        const std::string text =
            SubstituteText(UiTextByKey("AutoAdjust.Layout.Warning_NumberOfDisplays").toStdString(), {limit});
        messageBox(this, "Word.ApplicationName", text, MB_OK | MB_ICONEXCLAMATION);
        consent = false;
        return;
    }
    // Hands over the list and saves the tiling before the setting checks, so both are already
    // stored when a check below refuses. Another press of Next repeats both steps with the list as
    // it then is.
    m_adjustment->SetSelectedDisplays(displays);
    m_adjustment->SaveTilingInfos(m_adjustment->GetTilingBackupA());

    bool dicom = false;
    bool memoryViewer = false;
    bool beamtag = false;
    bool longLife = false;
    for (CDisplayDevice* device : displays) {
        // The short circuit stops picture mode reads after the first hit. The input below is
        // looked up for each display, because its call stands outside the condition.
        dicom = dicom || CachedOrRead(CachedPictureMode(device), device, &CDisplayCommandControl::GetPictureMode) == 305;
        const std::optional<int> input = CachedOrRead(CachedInput(device), device, &CDisplayCommandControl::GetInput);
        memoryViewer = memoryViewer || (input && IsMemoryViewerInput(*input));
    }
    // Yields null for other device classes. They then have no cached value, and CachedOrRead asks
    // the display instead.
    const auto pellarOf = [](CDisplayDevice* device) { return dynamic_cast<CPellarDisplayDevice*>(device); };
    if (ModelHasBeamtag()) {
        for (CDisplayDevice* device : displays) {
            const CPellarDisplayDevice* pellar = pellarOf(device);
            const std::optional<int> value = CachedOrRead(pellar ? pellar->GetBeamtagFunction() : std::nullopt, device,
                                                          &CDisplayCommandControl::GetBeamtagFunction);
            // Any non-zero value counts here, while the long-life check below matches exactly 1,
            // so a long-life value of 2 would pass.
            beamtag = beamtag || (value && *value != 0);
        }
    }
    if (ModelHasLongLifeMode()) {
        for (CDisplayDevice* device : displays) {
            const CPellarDisplayDevice* pellar = pellarOf(device);
            const std::optional<int> value = CachedOrRead(pellar ? pellar->GetLongLifeMode() : std::nullopt, device,
                                                          &CDisplayCommandControl::GetLongLifeMode);
            longLife = longLife || value == std::optional<int>(1);
        }
    }
    // One message per attempt, in this order. If a wall has both the picture mode and the
    // long-life conflict, the first is reported now and the second on the next try.
    const char* failure = dicom          ? "AutoAdjust.DisplaySelection.ChangeDicom"
                          : memoryViewer ? "AutoAdjust.DisplaySelection.ChangeMemoryViewer"
                          : beamtag      ? "AutoAdjust.DisplaySelection.ChangeBeamtag"
                          : longLife     ? "AutoAdjust.DisplaySelection.ChangeLongLifeMode"
                                         : nullptr;
    if (failure != nullptr) {
        Warn(failure);
        consent = false;
    }
}

void CAutoAdjustDisplaySelectionPanel::OnWizardBack(bool& /*consent*/)
{
    // Going back runs no checks and leaves the adjust list as it is.
    SwitchPatternOff();
}
