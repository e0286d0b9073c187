#pragma once
// What the two other-settings pages of the second-generation series have in common: the second-
// generation page (CSubOtherPellarPanel) and its reduced twin for model types 29-31
// (CSubOtherMirelPanel). Both show the same groups with the same control ids and the same change
// handlers; they differ in which rows a model has, in the option lists and in the eco transfer.
// Built here: the two-column layout (rows a page lacks are not built), the refresh, the enable
// rules, the backup-input group, the eco and signal change paths, the position group with its auto
// setup, and the presentation time.

#include "view/settings/settingspagebase.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>

class CDisplayCommandControlPellarEx;
class CEditEx;
class CPellarDisplayDevice;
class QComboBox;
class QGridLayout;

// Small helpers both pages use on the Pellar device model.
namespace OtherPage {

bool IsModel(std::initializer_list<int> types);
bool IsModelIn(int first, int last);
const CPellarDisplayDevice& AsPellar(const CDisplayDevice& device);
CPellarDisplayDevice& AsPellar(CDisplayDevice& device);

template <typename T>
std::optional<int> AsInt(const std::optional<T>& value)
{
    if (!value) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// A getter of the device class as a bound-control getter.
template <typename T>
SettingGetter Getter(std::optional<T> (CPellarDisplayDevice::*get)() const)
{
    return [get](const CDisplayDevice& device) { return AsInt((AsPellar(device).*get)()); };
}

// A setter of the device class as a bound-control setter.
template <typename Member>
SettingSetter Setter(Member set)
{
    return [set](CDisplayDevice& device, int value) { (AsPellar(device).*set)(value); };
}

}  // namespace OtherPage

class CSubOtherPanelBase : public CSettingsPageBase {
    Q_OBJECT

public:
    // Controls of the backup-input group.
    static constexpr int kBackupTitleId = 1213;
    static constexpr int kInputChangeModeId = 1167;
    static constexpr int kPrimaryInputId = 1164;
    static constexpr int kSecondaryInputId = 1165;
    static constexpr int kAutoSwitchBackId = 1350;
    static constexpr int kChangingModeId = 1351;
    static constexpr int kBackupTransferId = 1221;
    // The six numeric edits of the position group.
    static constexpr int kHPositionId = 1179;
    static constexpr int kVPositionId = 1222;
    static constexpr int kHSizeId = 1173;
    static constexpr int kVSizeId = 1152;
    static constexpr int kClockPhaseId = 1227;
    static constexpr int kDotClockId = 1338;

    ~CSubOtherPanelBase() override;

    void UpdateFromDevice() override;
    void ClearEditData() override;
    int ReloadPageData() override { return ReloadCurrentDisplay(PageValues::Other); }
    // The enable rules of the backup-input, eco and position groups on the current display's
    // cached values; they only disable for a rule, and only enable what the display has.
    void UpdateDependentStates();

    CPellarDisplayDevice& EditCopy() const;

    // Handlers of the backup-input group (reached from the combos' activation and the button).
    void OnInputChangeModeChanged();
    void OnBackupInputChanged(int comboId);
    void OnAutoSwitchBackChanged();
    void OnChangingModeChanged();
    void OnTransferBackupInput();
    // The eco group's multi-transfer (button 1194).
    virtual void OnTransferEcoSettings() = 0;

    // Presentation time: the days of month in year (leap years as the calendar has them), the
    // change of any time combo, the transfer.
    static int DaysInMonth(int year, int month);
    // The first year the model's clock accepts (its year list runs from there to 2099).
    static int FirstPresentYear(int modelType);
    void OnPresentTimeChanged();
    void OnTransferPresentTime();

    // Position group: after an over-scan change (its value already stored and queued), the
    // auto setup (1141) and Default (1225).
    void OnOverScanChanged();
    void RunAutoSetup();
    void OnPositionDefault();
    // Starts the display's auto setup and polls its progress on clock until it ends; a display
    // that never ends it is given up after kAutoSetupBoundMs. 0 done, -1 not started (no display
    // or refused), -2 failed, other negatives the command's error. Touches no widget.
    static constexpr uint64_t kAutoSetupBoundMs = 30000;
    static int AutoSetupJob(const std::shared_ptr<CDisplayDevice>& display);

protected:
    CSubOtherPanelBase(IDisplayCommands& commands, int templateId, int pageCode, CDialogBase* owner);

    // Whether the page's layout has that control (rows it lacks are never built).
    virtual bool HasControl(int id) const = 0;
    // Whether the refresh shows that combo on the current model (a row the model lacks is left
    // alone even when the layout has it).
    virtual bool ShowsRow(int comboId, const CPellarDisplayDevice& current) const = 0;
    // The lists of the backup-input group: the change modes, the inputs offered for a change
    // mode (empty: keep the lists as they are), and whether the model has the changing mode.
    virtual OsdOptionTable InputChangeModeTable() const = 0;
    virtual OsdOptionTable BackupInputTable(int changeMode) const = 0;
    virtual bool HasChangingMode() const = 0;
    // The change path of the extended-standby combo (1532).
    virtual ComboSetting ExtendedStandbySetting() const = 0;

    // Builds the page's controls in two columns; called by the derived constructor.
    void BuildControls();
    void HideRow(std::initializer_list<int> ids);
    void ApplyTitleFont();

    // Texts, lists and handlers of the backup-input group.
    void InitBackupInputGroup(OsdOptionTable enableDisable, OsdOptionTable changingModes);
    // Texts, lists and handlers of the position group, and the sound group's texts.
    void InitPositionAndSoundGroups(OsdOptionTable onOff);
    // The power-on delay list: "Auto" (-1), "Off" (0), then 1 to 30 seconds.
    void FillPowerOnDelayList();
    // The change paths of the eco rows, the signal and sound rows and the position group.
    void ConnectEcoGroup();
    void ConnectSignalGroup();
    void ConnectPositionGroup();
    // The eco group's multi-transfer: each checked display gets the eco mode shown; unless that is
    // on (it then decides the rest itself), sendRest sends the other rows, whose shown values
    // (read once, by combo id) it is given. The eco settings of the edit copy are cleared after.
    // The values the eco group's rows show, by combo; a row that shows nothing has no entry.
    using ShownValues = std::map<int, int>;
    // send(value) when the row shows a value; nothing for a row that shows nothing.
    template <typename Send>
    static void SendShown(const ShownValues& shown, int comboId, Send send)
    {
        if (const auto found = shown.find(comboId); found != shown.end()) {
            send(found->second);
        }
    }
    using EcoRowSender = std::function<void(CDisplayCommandControlPellarEx&, CDisplayDevice&, const ShownValues&)>;
    void TransferEcoGroup(std::initializer_list<int> rowIds, const EcoRowSender& sendRest);
    // Texts, lists and handlers of the presentation-time group of the model's variant.
    void InitPresentTimeGroup();

private:
    QComboBox* AddComboRow(QGridLayout* grid, int labelId, int comboId, int transferId = 0);
    int ShownInputChangeMode() const;
    void RefreshControls(const CPellarDisplayDevice& current);
    void RefreshBackupInput(const CPellarDisplayDevice& current);
    void RefreshPresentTime(const CPellarDisplayDevice& current, const QWidget* focus);
    // The clock the group shows, per part; none for a part the page shows nothing for.
    struct ShownClock {
        std::optional<int> day;
        std::optional<std::array<int, 2>> time;
        std::optional<std::array<int, 5>> dateAndTime;
    };
    ShownClock ShownPresentTime() const;
    // The transfer button offers only what the group shows.
    void UpdatePresentTimeTransfer();
    void UpdateBackupDependentStates(const CPellarDisplayDevice& display);
    void UpdateEcoDependentStates(const CPellarDisplayDevice& display);
    void UpdatePositionDependentStates(const CPellarDisplayDevice& display);
    void SetLabelText(int id, const std::string& text);
    // A backup-input change: the mode shown stored with the value in the edit copy and the settings.
    void CommitBackupChange(const std::function<void(CPellarDisplayDevice&)>& store);

    std::array<CEditEx*, 6> m_edits{};
    // The clock lists the user has picked from while the display's clock was unknown, and the
    // display they belong to (its instance number, 0 for none: a display made later at the same
    // address is another one): a refresh leaves those picks as they are until the rest is filled in.
    std::set<int> m_clockPicks;
    uint64_t m_clockPicksFor = 0;
};

// Refills the date combo 1446 of page with 1 to the days of the month shown in 1445 and 1203,
// keeping the date selected (the month's last when it had more).
void RefillDateCombo(CSettingsPageBase& page);

// Selects in combo 1164 (primary) or 1165 (secondary) the row of table whose code is the current
// display's backup input of its own input-change mode, the first row when none is; nothing
// changes while the display has no mode or no such input.
void SelectCurrentBackupInput(CSettingsPageBase& page, int comboId, OsdOptionTable table);
