#pragma once
// The other-settings page of the second-generation series (model types 4-28 and 32): backup
// input, eco and power management, signal and OSD settings, position and size, presentation
// time and sound of the current display. One of three layouts by the model's other-panel
// variant: 326 (model type 4: day-of-week clock, output select, DVI-D2), 403 (5-7, 10-18, 28,
// 32) and 402 (8, 9, 19-27: no group titles; PC input mode, DisplayPort, HDMI3, USB-C, SLOT and
// extended standby rows). Rows a model lacks are hidden and collapse.

#include "view/settingspagebase.h"

#include <array>
#include <cstdint>
#include <memory>

class CEditEx;
class CPellarDisplayDevice;
class QComboBox;
class QGridLayout;
class QLabel;

class CSubOtherPellarPanel : public CSettingsPageBase {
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

    // The layout for the current model type (326, 403 or 402).
    static int TemplateForModel();

    CSubOtherPellarPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner);
    ~CSubOtherPellarPanel() override;

    void UpdateFromDevice() override;
    void UpdateDependentStates();

    CEditEx* Edit(int id) const;
    CPellarDisplayDevice& EditCopy() const;

    // Handlers of the backup-input group (reached from the combos' activation and the button).
    void OnInputChangeModeChanged();
    void OnBackupInputChanged(int comboId);
    void OnAutoSwitchBackChanged();
    void OnChangingModeChanged();
    void OnTransferBackupInput();
    // The eco group's multi-transfer (button 1194).
    void OnTransferEcoSettings();

    // Presentation time: the days of month in year (leap years as the calendar has them), the
    // date list refilled for the year and month shown, the change of any time combo, the transfer.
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
    bool OnInitDialog() override;

private:
    void BuildControls();
    QComboBox* AddComboRow(QGridLayout* grid, int labelId, int comboId, int transferId = 0);
    void InitBackupInputGroup();
    void InitOtherGroups();
    void HideRow(std::initializer_list<int> ids);
    void ApplyTitleFont();
    void RefreshControls(const CPellarDisplayDevice& current);
    void RefreshBackupInput(const CPellarDisplayDevice& current);
    int ShownInputChangeMode() const;
    int SelectedData(int comboId) const;
    // The settings object of a backup-input change with the mode shown stored in both.
    void ConnectEcoGroup();
    void UpdateBackupDependentStates(const CPellarDisplayDevice& display);
    void UpdateEcoDependentStates(const CPellarDisplayDevice& display);
    void UpdatePositionDependentStates(const CPellarDisplayDevice& display);
    void ConnectPositionGroup();
    void ConnectSignalGroup();
    void InitPresentTimeGroup();
    void SetLabelText(int id, const std::string& text);
    void RefreshPresentTime(const CPellarDisplayDevice& current, const QWidget* focus);
    void CommitBackupChange(const std::function<void(CPellarDisplayDevice&)>& store);

    std::array<CEditEx*, 6> m_edits{};
};

// Selects in combo 1164 (primary) or 1165 (secondary) the row of table whose code is the current
// display's backup input of its own input-change mode, the first row when none is; nothing
// changes while the display has no mode or no such input.
// Refills the date combo 1446 of page with 1 to the days of the month shown in 1445 and 1203,
// keeping the date selected (the month's last when it had more).
void RefillDateCombo(CSettingsPageBase& page);

void SelectCurrentBackupInput(CSettingsPageBase& page, int comboId, OsdOptionTable table);
