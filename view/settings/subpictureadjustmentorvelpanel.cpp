/*
 * Shows the picture, white-balance and local-dimming settings of the current first-generation
 * display and sends what the user changes. Edits are kept in a device object of the page's own,
 * the edit copy; a refresh shows an edit held there before the display's value. Change handlers
 * pass CommitChange a function that writes the controls into the device it is given, which may be
 * the copy or the settings to send. Colour temperature is the exception: it goes out at once, and
 * the white balance is then read back. The current display is locked while its picture values are
 * shown.
 */
#include "view/settings/subpictureadjustmentorvelpanel.h"

#include "app/appglobals.h"
#include "app/operationlog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "app/valuenames.h"
#include "model/cachecontrol.h"
#include "model/command/displaycommands.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevicemanager.h"
#include "model/orveldisplaydevice.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/settings/localdimmingradios.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace {

// Input and picture mode codes as BlockingOf compares them with the codes the display holds; the
// last constant is the entry 0 of the colour temperature list.
constexpr int kPcInput = 3;
constexpr int kDviInput = 5;
constexpr int kSrgbMode = 1;
constexpr int kHighBrightMode = 3;
constexpr int kStandardMode = 4;
constexpr int kUserColorTemperature = 0;

// The cast is not checked: the device must really be a COrvelDisplayDevice, as the edit copy made
// in the constructor is.
COrvelDisplayDevice& AsOrvel(CDisplayDevice& device)
{
    return static_cast<COrvelDisplayDevice&>(device);
}

constexpr LocalDimmingControls kLocalDimmingControls{CSubPictureAdjustmentOrvelPanel::kLocalDimmingOnId,
                                                     CSubPictureAdjustmentOrvelPanel::kLocalDimmingOffId,
                                                     CSubPictureAdjustmentOrvelPanel::kLocalDimmingTransferId};

// The first generation keeps local dimming as its calibration flag: 1 while calibrating, which
// switches local dimming off, 0 with local dimming on.
constexpr int CalibrationFlagOf(bool dimmingOn) { return dimmingOn ? 0 : 1; }
// Reverse of CalibrationFlagOf: 0 gives on, any other value off. An unknown flag stays unknown, so
// that neither radio button gets checked.
std::optional<bool> DimmingOnOf(std::optional<int> calibrationFlag)
{
    return calibrationFlag ? std::optional<bool>(*calibrationFlag == 0) : std::nullopt;
}

using WhiteBalanceGetter = std::optional<int> (CDisplayDevice::*)() const;
using WhiteBalanceSetter = void (CDisplayDevice::*)(int);
// This array and the two after it run parallel to kWhiteBalanceIds: gain R, G, B, then offset R,
// G, B. Index 3 is offset R in each of them, so a change of order has to be made in all of them,
// and in the local arrays of RefreshWhiteBalance and OnWhiteBalanceChanged.
constexpr std::array<WhiteBalanceGetter, 6> kWhiteBalanceGetters{
    &CDisplayDevice::GetGainR,   &CDisplayDevice::GetGainG,   &CDisplayDevice::GetGainB,
    &CDisplayDevice::GetOffsetR, &CDisplayDevice::GetOffsetG, &CDisplayDevice::GetOffsetB};
constexpr std::array<WhiteBalanceSetter, 6> kWhiteBalanceSetters{
    &CDisplayDevice::SetGainR,   &CDisplayDevice::SetGainG,   &CDisplayDevice::SetGainB,
    &CDisplayDevice::SetOffsetR, &CDisplayDevice::SetOffsetG, &CDisplayDevice::SetOffsetB};
// The same six values as fields of the white balance kept per colour temperature.
constexpr std::array<std::optional<int> WhiteBalanceSetting::*, 6> kWhiteBalanceFields{
    &WhiteBalanceSetting::gainR,   &WhiteBalanceSetting::gainG,   &WhiteBalanceSetting::gainB,
    &WhiteBalanceSetting::offsetR, &WhiteBalanceSetting::offsetG, &WhiteBalanceSetting::offsetB};

}  // namespace

OrvelPicturePageTable CSubPictureAdjustmentOrvelPanel::OrvelTable()
{
    return OrvelPicturePageTable{};
}

// The base class is initialised before m_table, so the template id is read while the table is
// still whole and the move comes after. BuildControls runs in the body because it needs m_table.
CSubPictureAdjustmentOrvelPanel::CSubPictureAdjustmentOrvelPanel(IDisplayCommands& commands, int pageCode,
                                                                 CDialogBase* owner, OrvelPicturePageTable table)
    : CSettingsPageBase(commands, table.templateId, pageCode, StringKey("Sub.PictureAdjustment"),
                        std::make_unique<COrvelDisplayDevice>(ModelType.load(), -1), owner),
      m_table(std::move(table))
{
    BuildControls();
}

CSubPictureAdjustmentOrvelPanel::~CSubPictureAdjustmentOrvelPanel() = default;

// Hands out a changeable object even from const methods. The device is not tested for null; the
// constructor gives the base class one.
COrvelDisplayDevice& CSubPictureAdjustmentOrvelPanel::EditCopy() const
{
    return AsOrvel(*GetEditDevice());
}

// Creates the widgets without texts, ranges or handlers; OnInitDialog adds those.
void CSubPictureAdjustmentOrvelPanel::BuildControls()
{
    const auto [left, right] = AddColumns();
    // Labels and spins beside each edit (the ids of the layout: the spin does not always follow
    // its edit).
    struct EditRow {
        int label;
        int edit;
        int spin;
    };
    const auto addRow = [this](QGridLayout* grid, const EditRow& row) {
        AddEditSpinRow(grid, row.label, row.edit, row.spin);
    };

    QGridLayout* picture = AddGroup(kPictureGroupId, left, 4);
    // A table without this flag gets no backlight edit at all, so code that looks for one has to
    // allow for its absence.
    if (m_table.backlightRow) {
        addRow(picture, {kBacklightLabelId, kBacklightId, kBacklightSpinId});
    }
    for (const EditRow& row : {EditRow{1162, kBrightnessId, kBrightnessSpinId}, EditRow{1105, kContrastId, kContrastSpinId},
                               EditRow{kSharpnessLabelId, kSharpnessId, kSharpnessSpinId},
                               EditRow{kBlackLevelLabelId, kBlackLevelId, kBlackLevelSpinId},
                               EditRow{kTintLabelId, kTintId, kTintSpinId}, EditRow{1113, kColorId, kColorSpinId}}) {
        addRow(picture, row);
    }
    AddLabelledCombo(picture, kColorTemperatureLabelId, kColorTemperatureId, 120);
    AddLabelledCombo(picture, kGammaLabelId, kGammaId, 120);
    left->addStretch(1);

    QGridLayout* balance = AddGroup(kWhiteBalanceGroupId, right, 4);
    auto* note = Register(kWhiteBalanceNoteId, new QLabel(this));
    note->setWordWrap(true);
    balance->addWidget(note, 0, 0, 1, 3);
    balance->addWidget(Register(kEnableEditingId, new QCheckBox(this)), 1, 0, 1, 3);
    // Label ids in the order of kWhiteBalanceIds, since both are read with the same index.
    static constexpr std::array<int, 6> kLabels{1250, 1251, 1252, 1253, 1254, 1255};
    for (size_t i = 0; i < kWhiteBalanceIds.size(); ++i) {
        addRow(balance, {kLabels[i], kWhiteBalanceIds[i], SpinOf(kWhiteBalanceIds[i])});
    }
    // rowCount() is the row below the last one in use, which puts the button under the six edits.
    balance->addWidget(Register(kRetouchId, new QPushButton(this)), balance->rowCount(), 0, 1, 3, Qt::AlignLeft);

    auto* dimmingBox = Register(kLocalDimmingGroupId, new QGroupBox(this));
    right->addWidget(dimmingBox);
    auto* dimming = new QHBoxLayout(dimmingBox);
    // Both radio buttons have the same parent, so Qt lets just one of them be checked at a time.
    dimming->addWidget(Register(kLocalDimmingOnId, new QRadioButton(dimmingBox)));
    dimming->addWidget(Register(kLocalDimmingOffId, new QRadioButton(dimmingBox)));
    dimming->addWidget(Register(kLocalDimmingTransferId, new QPushButton(dimmingBox)));
    right->addStretch(1);
}

// Sets titles, texts and ranges, connects the handlers and fills the two lists. No display values
// are read here; UpdateFromDevice brings them.
bool CSubPictureAdjustmentOrvelPanel::OnInitDialog()
{
    CSettingsPageBase::OnInitDialog();
    for (const auto& [id, key] : std::initializer_list<std::pair<int, const char*>>{
             {kPictureGroupId, StringKey("PictureAdjustment.PictureSetting")},
             {kWhiteBalanceGroupId, StringKey("PictureAdjustment.WhiteBalanceSetting")},
             {kLocalDimmingGroupId, StringKey("PictureAdjustment.LocalDimmingSetting")}}) {
        if (auto* box = ControlAs<QGroupBox>(id)) {
            box->setTitle(UiLabelByKey(key));
        }
    }
    for (const auto& [id, key] : std::initializer_list<std::pair<int, const char*>>{
             {1162, StringKey("OSD.PICTURE.BRIGHTNESS")},
             {1105, StringKey("OSD.PICTURE.CONTRAST")},
             {kSharpnessLabelId, StringKey("OSD.PICTURE.SHARPNESS")},
             {kBlackLevelLabelId, StringKey("OSD.PICTURE.BLACKLEVEL")},
             {kTintLabelId, StringKey("OSD.PICTURE.TINT")},
             {1113, StringKey("OSD.PICTURE.COLOR")},
             {kColorTemperatureLabelId, StringKey("OSD.PICTURE.COLOR_TEMPERATURE")},
             {kGammaLabelId, StringKey("OSD.PICTURE.GAMMA_SELECTION")},
             {kWhiteBalanceNoteId, StringKey("PictureAdjustment.WhiteBalanceSettingNote")},
             {kEnableEditingId, StringKey("OSD.PICTURE.ENABLEEDITING")},
             {kRetouchId, StringKey("PictureAdjustment.Retouch")},
             {1250, StringKey("OSD.PICTURE.R_GAIN")},
             {1251, StringKey("OSD.PICTURE.G_GAIN")},
             {1252, StringKey("OSD.PICTURE.B_GAIN")},
             {1253, StringKey("PictureAdjustment.R_Offset")},
             {1254, StringKey("PictureAdjustment.G_Offset")},
             {1255, StringKey("PictureAdjustment.B_Offset")},
             {kLocalDimmingOnId, StringKey("OSD.On1")},
             {kLocalDimmingOffId, StringKey("OSD.Off1")},
             {kLocalDimmingTransferId, StringKey("Common.MultiTransfer")}}) {
        SetItemTextByKey(id, key);
    }
    // The spins of this layout are not all at edit id + 1.
    for (const auto& [edit, spin] : {std::pair{kBrightnessId, kBrightnessSpinId}, std::pair{kContrastId, kContrastSpinId},
                                     std::pair{kSharpnessId, kSharpnessSpinId}, std::pair{kBlackLevelId, kBlackLevelSpinId},
                                     std::pair{kTintId, kTintSpinId}, std::pair{kColorId, kColorSpinId}}) {
        // The edits are used without a null test: BuildControls creates these six, and the six of
        // the white balance, whatever the table says.
        SetupIntegerSpin(*Edit(edit), spin, 0, 100);
    }
    for (int id : kWhiteBalanceIds) {
        SetupIntegerSpin(*Edit(id), SpinOf(id), 0, 255);
    }
    ConnectHandlers();
    FillColorTemperatureCombo();
    FillGammaCombo();
    // Neither is checked until the state is known: a radio that showed "on" for a display the
    // program had switched off would send "on" with the next transfer.
    ShowLocalDimming(*this, kLocalDimmingControls, std::nullopt);
    // Outside service mode the controls are hidden but still exist, so RefreshLocalDimming can go
    // on updating them.
    if (ServiceMode.load() == 0) {
        for (int id : {kLocalDimmingGroupId, kLocalDimmingOnId, kLocalDimmingOffId, kLocalDimmingTransferId}) {
            if (QWidget* control = Control(id)) {
                control->hide();
            }
        }
    }
    return true;
}

void CSubPictureAdjustmentOrvelPanel::FillColorTemperatureCombo()
{
    // 0 is the user colour temperature.
    static constexpr OsdOption kTemperatures[] = {
        {1, StringKey("OSD.PICTURE.TEMP3000K")}, {2, StringKey("OSD.PICTURE.TEMP4000K")},
        {3, StringKey("OSD.PICTURE.TEMP5000K")}, {4, StringKey("OSD.PICTURE.TEMP6500K")},
        {5, StringKey("OSD.PICTURE.TEMP7500K")}, {6, StringKey("OSD.PICTURE.TEMP9300K")},
        {7, StringKey("OSD.PICTURE.TEMP10000K")}, {0, StringKey("OSD.PICTURE.TEMPUSER")},
        {8, StringKey("OSD.PICTURE.TEMPNATIVE")}};
    // The position in the list is not the code: the first entry carries 1, and the user
    // temperature, code 0, stands eighth, between 7 and 8. Selecting and reading must therefore go
    // by item data.
    FillComboFromTable(ControlAs<QComboBox>(kColorTemperatureId), kTemperatures);
}

void CSubPictureAdjustmentOrvelPanel::FillGammaCombo()
{
    // These codes do not follow the list order either; the first entry carries 4.
    static constexpr OsdOption kGammas[] = {{4, StringKey("OSD.PICTURE.GAMMA22")},
                                            {8, StringKey("OSD.PICTURE.GAMMA24")},
                                            {7, StringKey("OSD.PICTURE.GAMMAS")},
                                            {1, StringKey("OSD.PICTURE.GAMMANATIVE")}};
    FillComboFromTable(ControlAs<QComboBox>(kGammaId), kGammas);
}

// Groups the controls by the command that carries them: five edits share one handler, black level
// goes to the handler for the second command, and the six white-balance edits share a third.
void CSubPictureAdjustmentOrvelPanel::ConnectHandlers()
{
    for (int id : {kBrightnessId, kContrastId, kSharpnessId, kTintId, kColorId}) {
        ConnectEditChange(id, [this, id] { OnVideoParam1Changed(id); });
    }
    ConnectEditChange(kBlackLevelId, [this] { OnVideoParam2Changed(kBlackLevelId); });
    for (int id : kWhiteBalanceIds) {
        ConnectEditChange(id, [this] { OnWhiteBalanceChanged(); });
    }
    // Applied when the edit is left, so that a number is not altered while it is still being
    // typed.
    SnapOnLeave(kSharpnessId, &SnapSharpness);
    ConnectChoice(kColorTemperatureId, [this] { OnColorTemperatureChanged(); });
    ConnectChoice(kGammaId, [this] { OnGammaChanged(); });
    // Takes any kind of button. Qt emits clicked for the user's click and not for setChecked, so
    // checking a radio button from the program does not start a handler.
    const auto onClick = [this](int id, auto handler) {
        if (auto* button = ControlAs<QAbstractButton>(id)) {
            connect(button, &QAbstractButton::clicked, this, handler);
        }
    };
    onClick(kLocalDimmingOnId, [this] { OnLocalDimmingChanged(); });
    onClick(kLocalDimmingOffId, [this] { OnLocalDimmingChanged(); });
    onClick(kLocalDimmingTransferId, [this] { OnLocalDimmingTransfer(); });
    onClick(kRetouchId, [this] { OnRetouch(); });
    onClick(kEnableEditingId, [this] { OnEnableEditingClicked(); });
}

// Rounds down to a step the display has. 47 is 25 + 22, and 22 becomes 20, giving 45; 49 is 25 +
// 24, and 24 also becomes 20, giving 45 again; 30 gives 29. 100 has no rest and stays 100.
int CSubPictureAdjustmentOrvelPanel::SnapSharpness(int value)
{
    // Six steps of four per quarter of the range, the last of which the display does not have.
    const int base = value - value % 25;
    const int rest = value % 25 / 4 * 4;
    return base + (rest == 24 ? 20 : rest);
}

// Tells which controls the display's input and picture mode lock. Group A covers contrast, black
// level, colour temperature, gamma and white balance; group B covers tint and colour. On input 3,
// mode 1 locks both groups, while mode 3 or 4 locks group B alone.
CSubPictureAdjustmentOrvelPanel::Blocking CSubPictureAdjustmentOrvelPanel::BlockingOf(const CDisplayDevice& display)
{
    // -1 matches none of the codes, so an unknown input or mode locks nothing.
    int input = -1;
    int pictureMode = -1;
    if (const PictureAdjustment* adjustment = display.GetCurrentInput()) {
        input = adjustment->code;
    }
    if (const PictureSetting* setting = display.GetCurrentPictureSetting()) {
        pictureMode = setting->code;
    }
    Blocking blocking;
    if (input == kPcInput || input == kDviInput) {
        blocking.groupA = pictureMode == kSrgbMode;
        blocking.groupB = pictureMode == kSrgbMode || pictureMode == kHighBrightMode || pictureMode == kStandardMode;
    }
    return blocking;
}

// Shows a known value and enables the edit, or disables it when the value is unknown or blocked. A
// disabled edit keeps its last number, so handlers must test isEnabled before they read one. The
// show function, when given, converts from the stored to the shown scale.
void CSubPictureAdjustmentOrvelPanel::ShowEditValue(int editId, std::optional<int> value, bool blocked,
                                                    const std::function<void(int)>& show)
{
    CEditEx* edit = Edit(editId);
    // The edit the user is in is left alone entirely: a refresh in the middle of typing would
    // replace the text.
    if (edit == nullptr || edit == GetFocusAcrossThreads()) {
        return;
    }
    const bool enable = value.has_value() && !blocked;
    if (enable) {
        if (show) {
            show(*value);
        } else {
            edit->SetValue(static_cast<float>(*value), 0);
        }
    }
    edit->setEnabled(enable);
}

// The held local-dimming choice is dropped as well; without it RefreshLocalDimming falls back to
// the state kept for the current display.
void CSubPictureAdjustmentOrvelPanel::ClearEditData()
{
    CSettingsPageBase::ClearEditData();
    EditCopy().ClearLocalDimmingState();
}

// Brings all controls in line with the edit copy and the current display. Without a current
// display the page stays as it is.
void CSubPictureAdjustmentOrvelPanel::UpdateFromDevice()
{
    const std::shared_ptr<CDisplayDevice> shared = AcquireCurrentOrvel();
    if (shared == nullptr) {
        return;
    }
    // Comes before the copy's values are read below, so that both devices are on the same input
    // and picture mode.
    CopyCurrentInputAndPictureMode(GetEditDevice());
    {
        // Held for this block alone: it is released before RefreshWhiteBalance takes the lock
        // itself.
        const auto lock = shared->Lock();
        const COrvelDisplayDevice& current = AsOrvel(*shared);
        const COrvelDisplayDevice& edits = EditCopy();
        const Blocking blocking = BlockingOf(current);
        // An edit held in the copy wins over the display's value. With 55 in the copy and 40 on
        // the display 55 is shown; with nothing in the copy, 40.
        const auto both = [&](std::optional<int> (COrvelDisplayDevice::*get)() const) {
            return FirstKnown((edits.*get)(), (current.*get)());
        };
        ShowEditValue(kBrightnessId, both(&COrvelDisplayDevice::GetBrightness), false);
        ShowEditValue(kContrastId, both(&COrvelDisplayDevice::GetContrast), blocking.groupA);
        ShowEditValue(kSharpnessId, both(&COrvelDisplayDevice::GetSharpness), false);
        ShowEditValue(kBlackLevelId, both(&COrvelDisplayDevice::GetBlackLevel), blocking.groupA);
        ShowEditValue(kTintId, both(&COrvelDisplayDevice::GetTint), blocking.groupB, [this](int v) { ShowTint(v); });
        ShowEditValue(kColorId, both(&COrvelDisplayDevice::GetColor), blocking.groupB);
        for (const auto& [edit, spin] : {std::pair{kBrightnessId, kBrightnessSpinId}, std::pair{kContrastId, kContrastSpinId},
                                         std::pair{kSharpnessId, kSharpnessSpinId},
                                         std::pair{kBlackLevelId, kBlackLevelSpinId}, std::pair{kTintId, kTintSpinId},
                                         std::pair{kColorId, kColorSpinId}}) {
            // Follows the edit's actual state, so the spin of a focused edit, which ShowEditValue
            // skipped, still matches it.
            EnableControl(spin, Edit(edit)->isEnabled());
        }

        const QWidget* focus = GetFocusAcrossThreads();
        // The colour temperature is always the display's: a change of it is sent at once.
        auto* temperature = ControlAs<QComboBox>(kColorTemperatureId);
        if (temperature != nullptr && temperature != focus) {
            const std::optional<int> code = current.GetColorTemperature();
            if (code) {
                const int index = temperature->findData(QVariant::fromValue<qint64>(*code));
                // A code the list does not have leaves the selection as it was.
                if (index >= 0) {
                    // Keeps this selection from being signalled as a change.
                    const QSignalBlocker blocker(temperature);
                    temperature->setCurrentIndex(index);
                }
            }
            temperature->setEnabled(code.has_value() && !blocking.groupA);
        }
        auto* gamma = ControlAs<QComboBox>(kGammaId);
        if (gamma != nullptr && gamma != focus) {
            const std::optional<int> code = both(&COrvelDisplayDevice::GetGamma);
            if (code) {
                SelectComboItemByData(gamma, *code, false);
            } else {
                // No gamma held (not read, or one the program does not list): the greyed box shows
                // none rather than a listed one the display does not show.
                const QSignalBlocker blocker(gamma);
                gamma->setCurrentIndex(-1);
            }
            gamma->setEnabled(code.has_value() && !blocking.groupA);
        }
    }
    // A virtual call, so a derived page's additions to the white balance run with each full
    // refresh.
    RefreshWhiteBalance();
    RefreshLocalDimming();
}

// The choice held in the copy comes first, then the state kept for the display. With neither, both
// radio buttons stay unchecked.
void CSubPictureAdjustmentOrvelPanel::RefreshLocalDimming()
{
    std::optional<int> flag = EditCopy().GetLocalDimmingState();
    if (!flag) {
        if (const std::shared_ptr<CDisplayDevice> current = AcquireCurrentOrvel()) {
            flag = current->GetLocalDimmingState();
        }
    }
    ShowLocalDimming(*this, kLocalDimmingControls, DimmingOnOf(flag));
}

// Shows the white balance that belongs to the display's colour temperature and decides whether it
// may be edited. Also called on its own after a change of colour temperature or of the
// enable-editing box, so it must not rely on UpdateFromDevice having run just before.
void CSubPictureAdjustmentOrvelPanel::RefreshWhiteBalance()
{
    const std::shared_ptr<CDisplayDevice> shared = AcquireCurrentOrvel();
    if (shared == nullptr) {
        return;
    }
    const auto lock = shared->Lock();
    CDisplayDevice& current = *shared;
    const std::optional<int> temperature = current.GetColorTemperature();
    // While the temperature is unknown, the title, the note and the box keep what they last
    // showed.
    if (temperature) {
        if (auto* box = ControlAs<QGroupBox>(kWhiteBalanceGroupId)) {
            const std::string text =
                SubstituteText(TextByKey(StringKey("PictureAdjustment.WhiteBalanceSettingWithColorTemp")),
                               {GetColorTemperatureName(*temperature)});
            box->setTitle(QString::fromStdString(text));
        }
        // At the user temperature editing is always allowed, so the note and the box that unlocks
        // it have no purpose there.
        const bool user = *temperature == kUserColorTemperature;
        for (int id : {kWhiteBalanceNoteId, kEnableEditingId}) {
            if (QWidget* control = Control(id)) {
                control->setVisible(!user);
            }
        }
    }
    const bool blocked = BlockingOf(current).groupA;
    // This says only whether the values may be changed; they are shown in either case.
    const bool editingAllowed = m_enableEditing || (temperature && *temperature == kUserColorTemperature);
    const WhiteBalanceSetting* ofTemperature =
        temperature ? current.GetCurrentWhiteBalanceSetting(*temperature) : nullptr;
    // The gains have an empty function and are shown as stored; the offsets go through their own
    // methods, which apply the table's scale.
    const std::array<std::function<void(int)>, 6> shows{
        {{}, {}, {}, [this](int v) { ShowOffsetR(v); }, [this](int v) { ShowOffsetG(v); }, [this](int v) { ShowOffsetB(v); }}};
    const QWidget* focus = GetFocusAcrossThreads();
    for (size_t i = 0; i < kWhiteBalanceIds.size(); ++i) {
        const int id = kWhiteBalanceIds[i];
        CEditEx* edit = Edit(id);
        // As in ShowEditValue, the edit being typed in is not touched.
        if (edit == nullptr || edit == focus) {
            continue;
        }
        // Three sources in falling priority: the edit held in the copy, the value kept for this
        // colour temperature, then the display's plain gain or offset. If the first two are empty
        // and the display holds 128, 128 is shown.
        std::optional<int> value = (EditCopy().*kWhiteBalanceGetters[i])();
        if (!value && ofTemperature != nullptr) {
            value = ofTemperature->*kWhiteBalanceFields[i];
        }
        if (!value) {
            value = (current.*kWhiteBalanceGetters[i])();
        }
        // With no value, or with group A locked, edit and spin are greyed and the old number stays
        // visible.
        if (!value || blocked) {
            edit->setEnabled(false);
            EnableControl(SpinOf(id), false);
            continue;
        }
        if (shows[i]) {
            shows[i](*value);
        } else {
            edit->SetValue(static_cast<float>(*value), 0);
        }
        edit->setEnabled(editingAllowed);
        EnableControl(SpinOf(id), editingAllowed);
    }
    // Retouch works on the whole set, so one disabled edit is enough to disable the button. A
    // focused edit counts with the state it had before this refresh.
    bool allEnabled = true;
    for (int id : kWhiteBalanceIds) {
        allEnabled = allEnabled && Edit(id)->isEnabled();
    }
    EnableControl(kRetouchId, allEnabled);
}

// Converts from the stored scale if the table has a function for it and shows the stored number
// otherwise. ReadTint is the way back, and the two have to be changed together.
void CSubPictureAdjustmentOrvelPanel::ShowTint(int stored)
{
    Edit(kTintId)->SetValue(static_cast<float>(m_table.tintToShown ? m_table.tintToShown(stored) : stored), 0);
}

int CSubPictureAdjustmentOrvelPanel::ReadTint() const
{
    const int shown = Edit(kTintId)->GetIntValue();
    return m_table.tintToStored ? m_table.tintToStored(shown) : shown;
}

namespace {

// Shared by the three offset edits, which all use the same conversion from the table. An empty
// function means that the shown and the stored scale are the same.
void ShowOffset(CEditEx* edit, const std::function<int(int)>& toShown, int stored)
{
    edit->SetValue(static_cast<float>(toShown ? toShown(stored) : stored), 0);
}

// Counterpart of ShowOffset: gives the stored value for the number in the edit.
int ReadOffset(const CEditEx* edit, const std::function<int(int)>& toStored)
{
    const int shown = edit->GetIntValue();
    return toStored ? toStored(shown) : shown;
}

}  // namespace

void CSubPictureAdjustmentOrvelPanel::ShowOffsetR(int stored) { ShowOffset(Edit(kOffsetRId), m_table.offsetToShown, stored); }
int CSubPictureAdjustmentOrvelPanel::ReadOffsetR() const { return ReadOffset(Edit(kOffsetRId), m_table.offsetToStored); }
void CSubPictureAdjustmentOrvelPanel::ShowOffsetG(int stored) { ShowOffset(Edit(kOffsetGId), m_table.offsetToShown, stored); }
int CSubPictureAdjustmentOrvelPanel::ReadOffsetG() const { return ReadOffset(Edit(kOffsetGId), m_table.offsetToStored); }
void CSubPictureAdjustmentOrvelPanel::ShowOffsetB(int stored) { ShowOffset(Edit(kOffsetBId), m_table.offsetToShown, stored); }
int CSubPictureAdjustmentOrvelPanel::ReadOffsetB() const { return ReadOffset(Edit(kOffsetBId), m_table.offsetToStored); }

void CSubPictureAdjustmentOrvelPanel::OnVideoParam1Changed(int id)
{
    LogAction("Change VideoParam1", {}, __FILE__, __LINE__);
    // The display takes the five values in one command. The page's copy keeps every enabled one
    // (a Transfer carries them all); what goes out now carries only the changed one, the sender
    // taking the others as the display shows them when the command goes (its remote may have
    // switched input or picture mode since the page read them).
    CommitChange(
        [this, id](CDisplayDevice& device) {
            // The same function serves the page's copy and the settings to send, and the address
            // tells them apart. After a change of sharpness the copy takes all enabled values, any
            // other device just the sharpness.
            const bool copy = &device == &EditCopy();
            auto& orvel = AsOrvel(device);
            // A disabled edit is passed over because its number may be left from an earlier
            // display or input. Tint is the one value of the five that needs converting back.
            const auto store = [&](int edit, auto&& set) {
                if (Edit(edit)->isEnabled() && (copy || edit == id)) {
                    set(edit == kTintId ? ReadTint() : Edit(edit)->GetIntValue());
                }
            };
            store(kBrightnessId, [&](int v) { orvel.SetBrightness(v); });
            store(kContrastId, [&](int v) { orvel.SetContrast(v); });
            store(kSharpnessId, [&](int v) { orvel.SetSharpness(v); });
            store(kColorId, [&](int v) { orvel.SetColor(v); });
            store(kTintId, [&](int v) { orvel.SetTint(v); });
        },
        true);
}

void CSubPictureAdjustmentOrvelPanel::OnVideoParam2Changed(int id)
{
    LogAction("Change VideoParam2", {}, __FILE__, __LINE__);
    // Black level, gamma and colour temperature travel in one command: as with the five above,
    // the copy keeps each enabled one and only the changed one goes out.
    CommitChange(
        [this, id](CDisplayDevice& device) {
            // Tells the page's own copy from other devices, as in OnVideoParam1Changed.
            const bool copy = &device == &EditCopy();
            auto& orvel = AsOrvel(device);
            if (Edit(kBlackLevelId)->isEnabled() && (copy || id == kBlackLevelId)) {
                orvel.SetBlackLevel(Edit(kBlackLevelId)->GetIntValue());
            }
            // UpdateFromDevice leaves the box without a selection when no gamma is held; the test
            // for 0 or more keeps that from being stored as a gamma.
            if (Control(kGammaId)->isEnabled() && SelectedData(kGammaId) >= 0 && (copy || id == kGammaId)) {
                orvel.SetGamma(SelectedData(kGammaId));
            }
            // Stored in the copy alone: OnColorTemperatureChanged is what sends this value.
            if (copy && Control(kColorTemperatureId)->isEnabled() && SelectedData(kColorTemperatureId) >= 0) {
                orvel.SetColorTemperature(SelectedData(kColorTemperatureId));
            }
        },
        true);
}

// Unlike the two handlers above, this one writes each enabled white-balance value into every
// device it is given, whichever of the six was changed.
void CSubPictureAdjustmentOrvelPanel::OnWhiteBalanceChanged()
{
    LogAction("Change White Blance", {}, __FILE__, __LINE__);
    // Stays empty without a current display, and the temperature is then not written below.
    std::optional<int> temperature;
    if (const std::shared_ptr<CDisplayDevice> current = AcquireCurrentOrvel()) {
        temperature = current->GetColorTemperature();
    }
    // Gains are read as shown, offsets through the table's conversion; the order is that of
    // kWhiteBalanceIds.
    const std::array<std::function<int()>, 6> reads{
        [this] { return Edit(kGainRId)->GetIntValue(); }, [this] { return Edit(kGainGId)->GetIntValue(); },
        [this] { return Edit(kGainBId)->GetIntValue(); }, [this] { return ReadOffsetR(); },
        [this] { return ReadOffsetG(); },                  [this] { return ReadOffsetB(); }};
    // The function refers to local variables of this method, so it must not be kept beyond the
    // call.
    CommitChange(
        [&](CDisplayDevice& device) {
            // The colour temperature makes its white balance the current one of the copy.
            if (temperature) {
                device.SetColorTemperature(*temperature);
            }
            for (size_t i = 0; i < kWhiteBalanceIds.size(); ++i) {
                const CEditEx* edit = Edit(kWhiteBalanceIds[i]);
                // A layout that hides an edit (offsets of a model without them) leaves its value
                // out, whatever the edit last showed.
                if (edit->isEnabled() && !edit->isHidden()) {
                    (device.*kWhiteBalanceSetters[i])(reads[i]());
                }
            }
        },
        true);
}

// Builds the commands for the new temperature, waits for their result, has the display's white
// balance read and then shows it. When nothing can be sent, a refresh puts the display's own value
// back in the list.
void CSubPictureAdjustmentOrvelPanel::OnColorTemperatureChanged()
{
    const int code = SelectedData(kColorTemperatureId);
    LogAction("Change Color Temperature %s", {GetColorTemperatureName(code)}, __FILE__, __LINE__);
    const std::shared_ptr<CDisplayDevice> current = AcquireCurrentOrvel();
    CDisplayCommandControl* control = current ? current->GetCommandControl() : nullptr;
    if (control == nullptr) {
        return;
    }
    // Sent at once whatever AutoTransfer says: the white balance shown next is that of the new
    // colour temperature, read back once the display took it.
    std::unique_ptr<CDisplayDevice> settings = MakeSettingsObject(EditCopy());
    CopyCurrentInputAndPictureMode(settings.get());
    settings->SetColorTemperature(code);
    CommandInfoList list;
    // A negative result is a failure and an empty list means there is nothing to send; both end
    // with the display's value shown again.
    if (control->AppendPictureCommands(current.get(), settings.get(), list, false) < 0 || list.empty()) {
        UpdateFromDevice();
        return;
    }
    if (Commands().QueueBatchAndCollect(current.get(), list, kIdleWaitMs, kResultPolls, kResultPollMs) < 0) {
        // The completion thread stayed busy: nothing went out, the list shows the display's value again.
        UpdateFromDevice();
        return;
    }
    // Has to wait for the batch above: read any earlier, the values could still be those of the
    // old temperature.
    if (CCacheControl* cache = current->GetCacheControl()) {
        cache->ReadWhiteBalance(current.get());
    }
    // The copy is brought up to date just when it already holds a temperature; otherwise this
    // change, already sent, would be left in it as a pending edit.
    if (EditCopy().GetColorTemperature()) {
        EditCopy().SetColorTemperature(code);
    }
    RefreshWhiteBalance();
}

// Any answer other than Yes counts as a refusal.
bool CSubPictureAdjustmentOrvelPanel::AskLocalDimmingOff()
{
    return MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Question.LocalDimmingOFF"),
                        MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Switching off needs the user's consent, switching on does not.
void CSubPictureAdjustmentOrvelPanel::OnLocalDimmingChanged()
{
    // If neither radio button is checked this counts as off, so the question is asked before
    // anything is sent.
    const bool on = ShownLocalDimming(*this, kLocalDimmingControls).value_or(false);
    if (!on && !AskLocalDimmingOff()) {
        // Back to what the page showed: the held choice or the kept state, neither when unknown.
        RefreshLocalDimming();
        return;
    }
    // A choice now exists, so there is a state to transfer.
    EnableControl(kLocalDimmingTransferId, true);
    // The settings sent carry the calibration flag, which the batch turns into the frame.
    CommitChange([on](CDisplayDevice& device) { device.SetLocalDimmingState(CalibrationFlagOf(on)); }, false);
}

// Sends the state shown to the selected displays directly through their command controls, not
// through CommitChange.
void CSubPictureAdjustmentOrvelPanel::OnLocalDimmingTransfer()
{
    // Neither radio checked: the state is unknown and the user chose none.
    const std::optional<bool> shown = ShownLocalDimming(*this, kLocalDimmingControls);
    if (!shown) {
        return;
    }
    const bool on = *shown;
    // Every checked display gets the state shown, also one the program believes holds it already:
    // the program only keeps what it sent, and the display's own keys may have changed it since.
    std::vector<CDisplayDevice*> targets;
    GetDisplayDeviceManager().GetSelectedDevices(targets);
    std::erase(targets, nullptr);
    // Asked once for all targets, and not at all when none is selected. A refusal leaves the held
    // choice in place.
    if (!targets.empty() && !on && !AskLocalDimmingOff()) {
        return;
    }
    // Local dimming rides on the calibration switch: ending calibration turns it on.
    for (CDisplayDevice* display : targets) {
        WriteOperationLog(*display, 0, on ? "Transfer Local Dimming ON" : "Transfer Local Dimming OFF", __FILE__,
                          __LINE__);
        if (CDisplayCommandControl* control = display->GetCommandControl()) {
            if (on) {
                control->EndCalibration(display);
            } else {
                control->StartCalibration(display);
            }
        }
    }
    // The choice is no longer pending, so the copy lets go of it and the radio buttons go back to
    // the state kept for the current display.
    EditCopy().ClearLocalDimmingState();
    RefreshLocalDimming();
}

// Qt has already toggled the box when this runs, so isChecked() is the state the user wants, while
// m_enableEditing is still the old one.
void CSubPictureAdjustmentOrvelPanel::OnEnableEditingClicked()
{
    auto* box = ControlAs<QCheckBox>(kEnableEditingId);
    if (box == nullptr) {
        return;
    }
    // With no edits held, or with automatic transfer on, the switch takes effect without a
    // question. Otherwise it would cost the user the edits not yet sent, so the user is asked
    // first.
    if (!HasEditData() || AutoTransfer.load() == 1) {
        m_enableEditing = box->isChecked();
        RefreshWhiteBalance();
        return;
    }
    if (MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Question.ClearEditData"),
                     MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The edits go before UpdateFromDevice runs; if they were still there, it would show them
        // in place of the display's values.
        EditCopy().ClearPictureSettings();
        EditCopy().ClearLocalDimmingState();
        m_enableEditing = box->isChecked();
        UpdateFromDevice();
    } else {
        // On refusal the box returns to the state still in force, with its signals blocked so that
        // the correction triggers nothing.
        const QSignalBlocker blocker(box);
        box->setChecked(m_enableEditing);
    }
}
