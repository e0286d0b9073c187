#pragma once
// The other-settings page of model types 29-31 (layout 401): a reduced twin of the second-
// generation page. Every row exists on every model that shows it, and every list comes from the
// page's own set (MirelOptionTables): backup input without On and without DisplayPort, eco mode
// custom/on with the HDMI, long-reach-link, DVI-D1, DVI-D2 and PC power management and an off/on
// extended standby, YUV/RGB, output select, power-on delay, OSD language, the full date and time,
// position and size, and sound mute. No power save, PC input mode or day-of-week clock.

#include "view/settings/subotherpanelbase.h"

class CSubOtherMirelPanel : public CSubOtherPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 401;

    CSubOtherMirelPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner);
    ~CSubOtherMirelPanel() override;

    // The page's enable rules (those of the second-generation page on the rows this page has).
    void UpdateEnableStates() { UpdateDependentStates(); }
    // Eco mode to every checked display; unless it is on, then the power management of each
    // input and the extended standby.
    void OnTransferEcoSettings() override;

protected:
    bool OnInitDialog() override;
    bool HasControl(int id) const override;
    bool ShowsRow(int comboId, const CPellarDisplayDevice& current) const override;
    OsdOptionTable InputChangeModeTable() const override;
    OsdOptionTable BackupInputTable(int changeMode) const override;
    bool HasChangingMode() const override { return true; }
    ComboSetting ExtendedStandbySetting() const override;
};
