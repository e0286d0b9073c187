/*
 * Fills in the shared other-settings page for layout 401. The base class asks this class which
 * controls exist, which rows show and which option tables apply; the answers come from one fixed
 * list of absent ids and from MirelOptionTables. Controls are built in the constructor, and
 * initialization then labels them, fills the lists and connects the groups. The eco transfer reads
 * the shown values and passes them to the command control of a display.
 */
#include "view/settings/subothermirelpanel.h"

#include "app/stringtable.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/pellardisplaydevice.h"
#include "view/common/uitext.h"

#include <QComboBox>
#include <QGroupBox>

#include <algorithm>

using namespace OtherPage;

namespace {

// Controls of the second-generation layouts that layout 401 does not have.
constexpr int kNotIn401[] = {1455, 1456, 1450, 1451, 1461, 1462, 1463, 1464, 1237, 1238, 1534, 1535,
                             1211, 1212, 1234, 1235, 1236, 1181, 1185, 1186, 1454, 1459, 1460};

}  // namespace

CSubOtherMirelPanel::CSubOtherMirelPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner)
    : CSubOtherPanelBase(commands, kTemplateId, pageCode, owner)
{
    // Called from this constructor's body, where virtual calls already reach the overrides of this
    // class, such as HasControl.
    BuildControls();
}

CSubOtherMirelPanel::~CSubOtherMirelPanel() = default;

// Works by exclusion: an id in the list is absent, and any other id counts as present, even one no
// layout uses. A control dropped from the layout must therefore be added to the list.
bool CSubOtherMirelPanel::HasControl(int id) const
{
    return std::find(std::begin(kNotIn401), std::end(kNotIn401), id) == std::end(kNotIn401);
}

bool CSubOtherMirelPanel::ShowsRow(int, const CPellarDisplayDevice&) const
{
    return true;
}

OsdOptionTable CSubOtherMirelPanel::InputChangeModeTable() const
{
    return MirelOptionTables().changeModes;
}

// The choice of backup inputs depends on the change mode: 1 gives the quick list, 2 the normal
// list. Any other mode gives an empty table, so there is nothing to choose from.
OsdOptionTable CSubOtherMirelPanel::BackupInputTable(int changeMode) const
{
    switch (changeMode) {
    case 1:
        return MirelOptionTables().backupInputsQuick;
    case 2:
        return MirelOptionTables().backupInputsNormal;
    default:
        return {};
    }
}

// Here the extended standby is a plain switch, so the log text knows two words: 1 reads ON,
// anything else OFF.
CSettingsPageBase::ComboSetting CSubOtherMirelPanel::ExtendedStandbySetting() const
{
    return {Setter(&CPellarDisplayDevice::SetStandbyPowerExtended), 0, 1, false, "Standby Power Extended %s",
            [](int value) { return std::string(value == 1 ? "ON" : "OFF"); }};
}

bool CSubOtherMirelPanel::OnInitDialog()
{
    CSettingsPageBase::OnInitDialog();
    const MirelOptionTableSet& tables = MirelOptionTables();
    SetItemTextByKey(1333, StringKey("Other.Setup1"));
    SetItemTextByKey(1339, StringKey("Other.Setup2"));
    InitBackupInputGroup(tables.enableDisable, tables.changingModes);

    if (auto* box = ControlAs<QGroupBox>(1193)) {
        box->setTitle(UiLabelByKey(StringKey("Other.EcoModeSettings2")));
    }
    SetItemTextByKey(1195, StringKey("OSD.ECO.ECOMODE2"));
    FillComboFromTable(ControlAs<QComboBox>(1196), tables.ecoModes);
    SetItemTextByKey(1197, StringKey("OSD.ECO.NoSignalPowerOff"));
    FillComboFromTable(ControlAs<QComboBox>(1198), tables.enableDisable);
    struct Row {
        int label;
        int combo;
        const char* key;
    };
    // These five inputs differ just in ids and label, and share one off/on table. The second row's
    // ids, 1493 and 1215, do not follow the numbering of its neighbours.
    const Row powerRows[] = {{1201, 1202, StringKey("OSD.ECO.HDMIPowerManagement")},
                             {1493, 1215, StringKey("OSD.ECO.VKPowerManagement")},
                             {1205, 1206, StringKey("OSD.ECO.DVID1PowerManagement")},
                             {1207, 1208, StringKey("OSD.ECO.DVID2PowerManagement")},
                             {1209, 1210, StringKey("OSD.ECO.PCPowerManagement")}};
    for (const Row& row : powerRows) {
        SetItemTextByKey(row.label, row.key);
        FillComboFromTable(ControlAs<QComboBox>(row.combo), tables.onOff);
    }
    SetItemTextByKey(1531, StringKey("OSD.ECO.StandbyPowerExtended"));
    FillComboFromTable(ControlAs<QComboBox>(1532), tables.extendedStandby);
    SetItemTextByKey(1194, StringKey("Common.MultiTransfer"));
    // Connected after the group's lists are filled, so that filling them cannot run the change
    // handlers.
    ConnectEcoGroup();

    const Row signalRows[] = {{1219, 1204, StringKey("OSD.OTHER.YUVRGBinSelect")},
                              {1218, 1220, StringKey("OSD.OTHER.VeltrunkOutSelect")},
                              {1199, 1189, StringKey("OSD.OTHER.OSDLanguage")}};
    const OsdOptionTable signalTables[] = {tables.yuvRgb, tables.outputSelect, tables.languages};
    // Row i takes table i, so both arrays must keep the same order and length: combo 1204 gets the
    // YUV/RGB table, 1189 the languages. The loop is bounded by the rows alone, and a row without
    // a table would read past the end.
    for (size_t i = 0; i < std::size(signalRows); ++i) {
        SetItemTextByKey(signalRows[i].label, signalRows[i].key);
        FillComboFromTable(ControlAs<QComboBox>(signalRows[i].combo), signalTables[i]);
    }
    SetItemTextByKey(1191, StringKey("OSD.OTHER.PowerOnScreenDelay"));
    FillPowerOnDelayList();
    for (int id : {1233, 1232, 1200, 1190}) {
        SetItemTextByKey(id, StringKey("Common.MultiTransfer"));
    }
    InitPositionAndSoundGroups(tables.onOff);
    ConnectSignalGroup();
    InitPresentTimeGroup();
    ApplyTitleFont();
    return true;
}

void CSubOtherMirelPanel::OnTransferEcoSettings()
{
    using Control = CDisplayCommandControlPellarEx;
    // The ids name the combos whose shown values the callback receives. The eco mode combo 1196 is
    // not among them, because these settings go out just when eco mode is not on. A new row needs
    // both its id here and its own SendShown line, or its value is not sent.
    TransferEcoGroup({1198, 1202, 1215, 1206, 1208, 1210, 1532},
                     [](Control& control, CDisplayDevice& display, const ShownValues& shown) {
                         SendShown(shown, 1198, [&](int value) { control.SetNoSignalPowerOff(&display, value); });
                         SendShown(shown, 1202, [&](int value) { control.SetHDMIPowerManagement(&display, value); });
                         SendShown(shown, 1215,
                                   [&](int value) { control.SetVeltrunkPowerManagement(&display, value); });
                         SendShown(shown, 1206, [&](int value) { control.SetDVI1PowerManagement(&display, value); });
                         SendShown(shown, 1208, [&](int value) { control.SetDVI2PowerManagement(&display, value); });
                         SendShown(shown, 1210, [&](int value) { control.SetPCPowerManagement(&display, value); });
                         SendShown(shown, 1532, [&](int value) { control.SetStandbyPowerExtended(&display, value); });
                     });
}
