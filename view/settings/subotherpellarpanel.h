#pragma once
// The other-settings page of the second-generation series (model types 4-28 and 32): backup
// input, eco and power management, signal and OSD settings, position and size, presentation
// time and sound of the current display. One of three layouts by the model's other-panel
// variant: 326 (model type 4: day-of-week clock, output select, DVI-D2), 403 (5-7, 10-18, 28,
// 32) and 402 (8, 9, 19-27: no group titles; PC input mode, DisplayPort, HDMI3, USB-C, SLOT and
// extended standby rows). Rows a model lacks are hidden and collapse.

#include "view/settings/subotherpanelbase.h"

class CSubOtherPellarPanel : public CSubOtherPanelBase {
    Q_OBJECT

public:
    // The layout for the current model type (326, 403 or 402).
    static int TemplateForModel();

    CSubOtherPellarPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner);
    ~CSubOtherPellarPanel() override;

    void OnTransferEcoSettings() override;

protected:
    bool OnInitDialog() override;
    bool HasControl(int id) const override;
    bool ShowsRow(int comboId, const CPellarDisplayDevice& current) const override;
    OsdOptionTable InputChangeModeTable() const override;
    OsdOptionTable BackupInputTable(int changeMode) const override;
    bool HasChangingMode() const override;
    ComboSetting ExtendedStandbySetting() const override;

private:
    void InitOtherGroups();
};
