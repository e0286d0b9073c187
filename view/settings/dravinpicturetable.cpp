/*
 * Adapts a settings page that belongs to someone else, through static steps that keep no state of
 * their own. InitDialog sets ranges, lists and hidden controls once; RefreshWhiteBalance and
 * UpdateFromDevice then enable controls and show values from the current display, with the page's
 * edit copy consulted for the white balance. In the other direction, a typed backlight is checked,
 * stored in the edit copy and handed to ApplyEditedSettings. The steps find controls by id and
 * skip those the page lacks.
 */
#include "view/settings/dravinpicturetable.h"

#include "app/appglobals.h"
#include "app/operationlog.h"
#include "app/stringtable.h"
#include "model/displaydevicemanager.h"
#include "model/orveldisplaydevice.h"
#include "model/pictureadjustment.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/settings/settingspagebase.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

namespace {

constexpr OsdOption kTintOptions[] = {
    {CDravinPictureTable::kTintCool, StringKey("OSD.PICTURE.Tint_Cool")},
    {CDravinPictureTable::kTintNormal, StringKey("OSD.PICTURE.Tint_Normal")},
    {CDravinPictureTable::kTintWarm, StringKey("OSD.PICTURE.Tint_Warm")},
    {CDravinPictureTable::kTintCustom, StringKey("OSD.PICTURE.Tint_Custom")},
};

// Fixed texts: no string-table entry, so the list shows them as they are.
constexpr OsdOption kGammaOptions[] = {
    {9, "0 (2.2)"}, {10, "1 (2.3)"}, {11, "2 (2.4)"}, {12, "3 (2.5)"}, {13, "4 (2.6)"},
};

// Input codes for which UpdateFromDevice turns sharpness off.
constexpr int kPcInput = 3;
constexpr int kDviInput = 5;

std::shared_ptr<CDisplayDevice> CurrentDisplay()
{
    // Callers keep the shared pointer for the whole step, so raw pointers cast from it stay valid
    // until the step returns.
    return GetDisplayDeviceManager().AcquireCurrentDevice();
}

CEditEx* Edit(CSettingsPageBase& page, int id)
{
    return page.GetDlgItemAs<CEditEx>(id);
}

void Enable(CSettingsPageBase& page, int id, bool enable)
{
    if (QWidget* control = page.GetDlgItem(id)) {
        control->setEnabled(enable);
    }
}

void Hide(CSettingsPageBase& page, int id)
{
    if (QWidget* control = page.GetDlgItem(id)) {
        control->hide();
    }
}

// A spin's id follows its edit's.
int SpinOf(int editId)
{
    // Edit 1256 has spin 1257. This holds for the gain and offset edits but not for the tint edit,
    // 1037 with spin 1110, so do not use it there.
    return editId + 1;
}

using WhiteBalanceGetter = std::optional<int> (CDisplayDevice::*)() const;

// The order R, G, B must match kGainEditIds and kOffsetEditIds: RefreshWhiteBalance pairs getter
// and edit by index.
constexpr WhiteBalanceGetter kGainGetters[] = {&CDisplayDevice::GetGainR, &CDisplayDevice::GetGainG,
                                               &CDisplayDevice::GetGainB};
constexpr WhiteBalanceGetter kOffsetGetters[] = {&CDisplayDevice::GetOffsetR, &CDisplayDevice::GetOffsetG,
                                                 &CDisplayDevice::GetOffsetB};

// Whether a white-balance value is known to the page: in its edit copy or the display's cache.
bool IsKnown(const CSettingsPageBase& page, const CDisplayDevice& display, WhiteBalanceGetter getter)
{
    // Either source is enough, and a page without an edit copy falls back to the display alone.
    const CDisplayDevice* edits = page.GetEditDevice();
    return (edits != nullptr && (edits->*getter)().has_value()) || (display.*getter)().has_value();
}

}  // namespace

OsdOptionTable CDravinPictureTable::TintTable()
{
    return kTintOptions;
}

OsdOptionTable CDravinPictureTable::GammaTable()
{
    return kGammaOptions;
}

bool CDravinPictureTable::IsCustomTint(const CDisplayDevice* display)
{
    // The cast gives null for a null display as well as for one of another class, so both count as
    // not custom.
    const auto* orvel = dynamic_cast<const COrvelDisplayDevice*>(display);
    return orvel != nullptr && orvel->GetColorTemperature() == kTintCustom;
}

std::optional<int> CDravinPictureTable::AcceptedBacklight(int typed)
{
    // Out-of-range input is refused, not clamped: 100 is returned as 100, while 101 and -1 give no
    // value.
    if (typed < 0 || typed > 100) {
        return std::nullopt;
    }
    return typed;
}

CEditEx* CDravinPictureTable::CreateBacklightRow(CSettingsPageBase& page, QWidget* parent)
{
    auto* label = new QLabel(parent);
    SetControlId(label, kBacklightLabelId);
    auto* edit = new CEditEx(parent);
    SetControlId(edit, kBacklightEditId);
    auto* spin = new CSpinButtonCtrl(parent);
    SetControlId(spin, kBacklightSpinId);
    // The callback holds the page by reference, so the page must outlive the edit.
    // OnBacklightChanged does the range check, not this callback.
    edit->SetChangeCallback([&page](int, CEditEx* changed) {
        if (changed != nullptr) {
            OnBacklightChanged(page, *changed);
        }
    }, 0);
    return edit;
}

void CDravinPictureTable::InitDialog(CSettingsPageBase& page)
{
    page.SetItemTextByKey(kBacklightLabelId, StringKey("OSD.PICTURE.BACKLIGHT"));
    if (CEditEx* backlight = Edit(page, kBacklightEditId)) {
        page.SetupIntegerSpin(*backlight, kBacklightSpinId, 0, 100);
    }
    if (CEditEx* sharpness = Edit(page, kSharpnessEditId)) {
        page.SetupIntegerSpin(*sharpness, kSharpnessSpinId, 0, 20);
        sharpness->SetKillFocusCallback({}, 0);  // no snapping on this scale
    }
    page.SetItemTextByKey(kTintLabelId, StringKey("OSD.PICTURE.Hue"));
    if (CEditEx* tint = Edit(page, kTintEditId)) {
        page.SetupIntegerSpin(*tint, kTintSpinId, -50, 50);
    }
    page.SetItemTextByKey(kColorTemperatureLabelId, StringKey("OSD.PICTURE.TINT"));
    FillComboFromTable(page.GetDlgItemAs<QComboBox>(kColorTemperatureListId), TintTable());
    FillComboFromTable(page.GetDlgItemAs<QComboBox>(kGammaListId), GammaTable());
    // Decided once from the model type: on 34 the three offset edits get their range, on any other
    // model each is hidden with its label and spin. For i = 0 that hides 1253, 1262 and 1263.
    const bool offsets = HasOffsets(ModelType.load());
    for (size_t i = 0; i < kOffsetEditIds.size(); ++i) {
        const int editId = kOffsetEditIds[i];
        if (offsets) {
            if (CEditEx* edit = Edit(page, editId)) {
                page.SetupIntegerSpin(*edit, SpinOf(editId), -128, 127);
            }
            continue;
        }
        for (int id : {kOffsetLabelIds[i], editId, SpinOf(editId)}) {
            Hide(page, id);
        }
    }
    for (int id : kHiddenIds) {
        Hide(page, id);
    }
    Hide(page, kLocalDimmingTransferId);
    // Only made visible here; RefreshWhiteBalance decides whether it can be used.
    if (QWidget* retouch = page.GetDlgItem(kRetouchId)) {
        retouch->show();
    }
}

void CDravinPictureTable::RefreshWhiteBalance(CSettingsPageBase& page)
{
    const std::shared_ptr<CDisplayDevice> display = CurrentDisplay();
    const QString title = UiLabelByKey(StringKey("PictureAdjustment.Custom_tint"));
    // The control with this id need not be a QGroupBox; any other widget takes the text as its
    // window title.
    if (auto* group = page.GetDlgItemAs<QGroupBox>(kWhiteBalanceGroupId)) {
        group->setTitle(title);
    } else if (QWidget* other = page.GetDlgItem(kWhiteBalanceGroupId)) {
        other->setWindowTitle(title);
    }
    // Both ids are also in kHiddenIds, but this step runs after the page's own refresh, so they
    // are hidden again each time.
    Hide(page, kWhiteBalanceNoteId);
    Hide(page, kEnableEditingId);
    const bool custom = IsCustomTint(display.get());
    // A value the page does not know stays disabled, as everywhere on the pages. On a model
    // without offsets the hidden offset edits stay disabled too, so that a white-balance change
    // (which stores every enabled edit) never stores an offset there.
    const bool offsets = HasOffsets(ModelType.load());
    // A gain needs a custom tint and a known value; an offset also needs model type 34. With a
    // custom tint on 33, known gains are enabled and all three offsets stay off. Edit and spin
    // always change together.
    for (size_t i = 0; i < 3; ++i) {
        const bool gain = custom && display != nullptr && IsKnown(page, *display, kGainGetters[i]);
        const bool offset = custom && offsets && display != nullptr && IsKnown(page, *display, kOffsetGetters[i]);
        Enable(page, kGainEditIds[i], gain);
        Enable(page, SpinOf(kGainEditIds[i]), gain);
        Enable(page, kOffsetEditIds[i], offset);
        Enable(page, SpinOf(kOffsetEditIds[i]), offset);
    }
    Enable(page, kRetouchId, custom);
}

void CDravinPictureTable::UpdateFromDevice(CSettingsPageBase& page)
{
    const std::shared_ptr<CDisplayDevice> display = CurrentDisplay();
    const auto* orvel = dynamic_cast<const COrvelDisplayDevice*>(display.get());
    if (orvel == nullptr) {
        return;
    }
    CEditEx* backlight = Edit(page, kBacklightEditId);
    // While the backlight edit has the focus it is left alone, so a refresh does not overwrite
    // what the user is typing.
    if (backlight != nullptr && backlight != GetFocusAcrossThreads()) {
        page.ShowBoundEditValue(
            backlight, orvel,
            [](const CDisplayDevice& device) -> std::optional<int> {
                const auto* first = dynamic_cast<const COrvelDisplayDevice*>(&device);
                return first != nullptr ? first->GetBackLight() : std::nullopt;
            },
            {}, {kBacklightSpinId});
    }
    // The input code is copied out under the device lock, because the PictureAdjustment pointer
    // belongs to the device. The lock is released before any control is touched.
    std::optional<int> input;
    {
        const auto lock = orvel->Lock();
        if (const PictureAdjustment* current = orvel->GetCurrentInput()) {
            input = current->code;
        }
    }
    // Without a current input, sharpness keeps the state it had. Otherwise code 3 or 5 disables
    // the edit and its spin, and any other code enables both.
    if (input) {
        const bool sharpness = *input != kPcInput && *input != kDviInput;
        Enable(page, kSharpnessEditId, sharpness);
        Enable(page, kSharpnessSpinId, sharpness);
    }
}

// Stores the typed backlight in the page's edit copy and sends it in a separate settings object. A
// disabled edit gives no value and no log entry; typing 101 is logged but leaves accepted empty,
// so neither object receives a backlight.
void CDravinPictureTable::OnBacklightChanged(CSettingsPageBase& page, CEditEx& edit)
{
    CDisplayDevice* edits = page.GetEditDevice();
    std::optional<int> accepted;
    if (edit.isEnabled()) {
        const int typed = edit.GetIntValue();
        accepted = AcceptedBacklight(typed);
        // Logged also when refused: the user typed it.
        if (const std::shared_ptr<CDisplayDevice> display = CurrentDisplay()) {
            WriteOperationLog(*display, 0, "Change Backlight %d", {typed}, __FILE__, __LINE__);
        }
    }
    // A fresh device object is sent instead of the edit copy, so the other values edited on the
    // page do not go along. It gets the same current input and picture mode as the edit copy,
    // which must be set before the backlight is stored, since picture values belong to an input
    // and mode.
    std::unique_ptr<CDisplayDevice> settings = std::make_unique<COrvelDisplayDevice>(ModelType.load(), -1);
    CopyCurrentInputAndPictureMode(edits);
    CopyCurrentInputAndPictureMode(settings.get());
    if (accepted) {
        if (auto* orvel = dynamic_cast<COrvelDisplayDevice*>(edits)) {
            orvel->SetBackLight(*accepted);
        }
        // The static cast holds because settings was created as a COrvelDisplayDevice above; the
        // edit copy's class is not known here, hence the checked cast for it.
        static_cast<COrvelDisplayDevice&>(*settings).SetBackLight(*accepted);
    }
    ApplyEditedSettings(page.Commands(), settings.get());
}

bool CDravinPictureTable::IsPageDataIncomplete()
{
    const std::shared_ptr<CDisplayDevice> display = CurrentDisplay();
    // No current display counts as complete, so there is nothing to ask for.
    return display != nullptr && display->IsPictureInfoIncomplete();
}

int CDravinPictureTable::RefreshPageData()
{
    const std::shared_ptr<CDisplayDevice> display = CurrentDisplay();
    // Only a result of exactly 1 counts as read; any other result, or no display, becomes 0.
    return display != nullptr && display->RefreshPictureSettings() == 1 ? 1 : 0;
}

int CDravinPictureTable::ReloadPageData()
{
    const std::shared_ptr<CDisplayDevice> display = CurrentDisplay();
    // The result is reduced to 1 or 0 as in RefreshPageData, but known values are read again too.
    return display != nullptr && display->ReloadPictureSettings() == 1 ? 1 : 0;
}
