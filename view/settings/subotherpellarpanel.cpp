/*
 * Fits the shared other-settings page to one model. The layout is chosen from the panel variant
 * before the base class is built, and from then on the page's template id decides which controls
 * exist. Dialog initialisation puts texts and option lists into the controls, hides rows the model
 * has no input or feature for, and connects the eco and signal handlers after the lists of those
 * groups are filled. Other overrides answer the base class's questions about rows and option
 * tables. Transferring the eco group hands the values shown to the command control, leaving out
 * inputs the model lacks.
 */
#include "view/settings/subotherpellarpanel.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/pellardisplaydevice.h"
#include "view/common/uitext.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <limits>

using namespace OtherPage;

namespace {

// Controls a layout has beyond those every layout shares.
bool TemplateHas(int templateId, int id)
{
    // The four lists share no id, so the order of the tests below does not matter. 1208 is true
    // for 326 alone, 1455 for 402 and 403, 1234 for 402 alone, 1333 for 326 and 403; 1198 is in no
    // list and is true everywhere. A control that some layouts lack has to be entered here, or it
    // counts as present in all three.
    static constexpr int kOnly326[] = {1193, 1195, 1207, 1208, 1218, 1220, 1232, 1181, 1184, 1185, 1186};
    static constexpr int kNot326[] = {1455, 1456, 1450, 1451, 1404, 1351, 1493, 1215, 1203, 1445, 1446,
                                      1447, 1452, 1453, 1457, 1458, 1460};
    static constexpr int kOnly402[] = {1234, 1235, 1236, 1237, 1238, 1461, 1462, 1463, 1464, 1531, 1532, 1534, 1535};
    static constexpr int kNot402[] = {1333, 1339};
    const auto in = [id](const auto& list) { return std::find(std::begin(list), std::end(list), id) != std::end(list); };
    if (in(kOnly326)) {
        return templateId == 326;
    }
    if (in(kNot326)) {
        return templateId != 326;
    }
    if (in(kOnly402)) {
        return templateId == 402;
    }
    if (in(kNot402)) {
        return templateId != 402;
    }
    return true;
}

// The closed box shows its longest entry whole: cut to the row's least width, "English (UK)" and
// "English (US)" read alike.
void FitLongestEntry(QComboBox* combo)
{
    if (combo == nullptr) {
        return;
    }
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
        // Measured in the combo's own font. An empty list leaves 0, so the entries must be in the
        // box before this runs.
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    }
    // What the frame and the arrow take of a box, whatever its width; the style draws the text a
    // pixel in from each side of the rest.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = combo->hasFrame();
    // The style is asked how much of a 1000 pixel box is left for text; the difference is the
    // fixed cost of frame and arrow. If 970 are left, the cost is 30, and a longest entry of 90
    // pixels gives 90 + 2 + 30 = 122.
    constexpr int kProbeWidth = 1000;
    option.rect = QRect(0, 0, kProbeWidth, combo->sizeHint().height());
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // Taking the larger value means a minimum width set earlier is never reduced.
    combo->setMinimumWidth(std::max(combo->minimumWidth(), widest + 2 + kProbeWidth - field.width()));
}

}  // namespace

// Static because the constructor needs the answer for its base class, before there is an object.
// Each variant other than 4 and 11 falls back to 326.
int CSubOtherPellarPanel::TemplateForModel()
{
    switch (GetOtherPanelVariant()) {
    case 4:
        return 403;
    case 11:
        return 402;
    default:
        return 326;
    }
}

CSubOtherPellarPanel::CSubOtherPellarPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner)
    : CSubOtherPanelBase(commands, TemplateForModel(), pageCode, owner)
{
    // By now the base constructor has finished, so virtual calls made while building reach this
    // class's overrides, HasControl among them.
    BuildControls();
}

CSubOtherPellarPanel::~CSubOtherPellarPanel() = default;

// Goes by the template the page was created with, not by the model of the moment, so the answer
// stays the same for the life of the page.
bool CSubOtherPellarPanel::HasControl(int id) const
{
    return TemplateHas(TemplateId(), id);
}

// Keyed by the id of the row's combo, not of its label. A combo that is not listed counts as
// shown, so a row that depends on the model needs a case here. 1220 is the one case that looks at
// the device passed in; the others ask the model predicates.
bool CSubOtherPellarPanel::ShowsRow(int comboId, const CPellarDisplayDevice& current) const
{
    switch (comboId) {
    case 1451:
        return ModelHasHdmi2Input();
    case 1462:
    case 1464:
        return ModelHasHdmi3AndUsbCInputs();
    case 1215:
        return ModelHasVeltrunkInput();
    case 1206:
        return ModelHasDviInput();
    case 1208:
        return ModelHasSecondDviInput();
    case 1210:
        return ModelHasPcInput();
    case 1238:
        return ModelHasDisplayPortInput();
    case 1535:
        return ModelHasSlotInput();
    case 1532:
        return ModelHasExtendedStandbyPower();
    case 1220:
        return current.GetModelType() == 4;
    default:
        return true;
    }
}

// Model types 20 and 25 choose between on and off here, where the others pick from the list of
// modes.
OsdOptionTable CSubOtherPellarPanel::InputChangeModeTable() const
{
    return IsModel({20, 25}) ? OsdOptions::BackupInputModeOnOffOptions : OsdOptions::BackupInputModeOptions;
}

// The list of backup inputs depends on the change mode: 1 gives the short list, 2 and 3 the long
// one. Another mode, such as 0, gives an empty table and so nothing to choose from.
OsdOptionTable CSubOtherPellarPanel::BackupInputTable(int changeMode) const
{
    const BackupInputLists lists = GetBackupInputLists(GetInputFamily());
    if (changeMode == 1) {
        return lists.shortList;
    }
    return changeMode == 2 || changeMode == 3 ? lists.longList : OsdOptionTable{};
}

bool CSubOtherPellarPanel::HasChangingMode() const
{
    return ModelHasBackupChangingMode();
}

// The limits span the whole int range, so the page itself turns no value away. One set of log
// names serves both kinds of list: 0 is logged as OFF/MODE1, 1 as ON/MODE2 and anything else as
// MODE3.
CSettingsPageBase::ComboSetting CSubOtherPellarPanel::ExtendedStandbySetting() const
{
    // Off/on, or three modes on model types 20 and 25: the device setter checks the value.
    return {Setter(&CPellarDisplayDevice::SetStandbyPowerExtended), std::numeric_limits<int>::min(),
            std::numeric_limits<int>::max(), false, "Standby Power Extended %s", [](int value) {
                return std::string(value == 0 ? "OFF/MODE1" : value == 1 ? "ON/MODE2" : "MODE3");
            }};
}

bool CSubOtherPellarPanel::OnInitDialog()
{
    CSettingsPageBase::OnInitDialog();
    SetItemTextByKey(1333, StringKey("Other.Setup1"));
    SetItemTextByKey(1339, StringKey("Other.Setup2"));
    InitBackupInputGroup(OsdOptions::EnableDisableOptions, OsdOptions::BackupChangingModeOptions);
    // These models lose the whole backup-input group, transfer button included, while model types
    // 20 and 25 below keep the group and lose just the changing-mode row. The rows are hidden
    // after InitBackupInputGroup has set them up.
    if (IsModelIn(14, 18) || IsModel({32})) {
        HideRow({kBackupTitleId, 1214, kInputChangeModeId, 1216, kPrimaryInputId, 1217, kSecondaryInputId, 1403,
                 kAutoSwitchBackId, 1404, kChangingModeId, kBackupTransferId});
    } else if (IsModel({20, 25})) {
        HideRow({1404, kChangingModeId});
    }
    InitOtherGroups();
    // Layout 402 has no group titles (1333 and 1339 are in kNot402).
    if (TemplateId() != 402) {
        ApplyTitleFont();
    }
    return true;
}

// Works through the groups in a fixed order: texts and lists first, then the rows to hide, then
// the handlers. Because a list is filled before its group is connected, filling it cannot reach
// those handlers and pass for a choice of the user.
void CSubOtherPellarPanel::InitOtherGroups()
{
    const int templateId = TemplateId();
    const bool type4 = IsModel({4});
    // The eco group box has its own id and title key in layout 326; 402 and 403 share the other
    // pair.
    if (auto* box = ControlAs<QGroupBox>(templateId == 326 ? 1193 : 1455)) {
        box->setTitle(UiLabelByKey(templateId == 326 ? StringKey("Other.EcoModeSettings") : StringKey("Other.EcoModeSettings2")));
    }
    SetItemTextByKey(1195, StringKey("OSD.ECO.ECOMODE"));
    SetItemTextByKey(1456, StringKey("OSD.ECO.ECOMODE2"));
    FillComboFromTable(ControlAs<QComboBox>(1196), OsdOptions::EcoModeCustomOptions);
    // The 19 to 27 range offers one more eco mode, input detection, with 2 as its item data. It is
    // added after the table is filled in, so it stands last.
    if (IsModelIn(19, 27)) {
        if (auto* combo = ControlAs<QComboBox>(1196)) {
            combo->addItem(UiTextByKey(StringKey("OSD.ECO.ECO_INPUT_DETECTION")), QVariant::fromValue<qint64>(2));
        }
    }
    SetItemTextByKey(1197, StringKey("OSD.ECO.NoSignalPowerOff"));
    FillComboFromTable(ControlAs<QComboBox>(1198), OsdOptions::EnableDisableOptions);
    struct EcoRow {
        int label;
        int combo;
        bool shown;
        const char* key;
    };
    const bool extended = ModelHasExtendedStandbyPower();
    // One entry per power row, with the condition under which the model shows it. Model type 4 has
    // two DVI rows, so its first one takes the DVID1 key, while other models with DVI input take
    // the key without a number.
    const EcoRow rows[] = {
        {1201, 1202, true, type4 ? StringKey("OSD.ECO.HDMIPowerManagement") : StringKey("OSD.ECO.HDMIPowerManagement1")},
        {1450, 1451, ModelHasHdmi2Input(), StringKey("OSD.ECO.HDMIPowerManagement2")},
        {1461, 1462, IsModel({20, 25}), StringKey("OSD.ECO.HDMIPowerManagement3")},
        {1463, 1464, ModelHasHdmi3AndUsbCInputs(), StringKey("OSD.ECO.USBCPowerManagement")},
        {1237, 1238, ModelHasDisplayPortInput(), StringKey("OSD.ECO.DisplayPortPowerManagement")},
        {1493, 1215, ModelHasVeltrunkInput(), StringKey("OSD.ECO.VKPowerManagement")},
        {1205, 1206, ModelHasDviInput(), type4 ? StringKey("OSD.ECO.DVID1PowerManagement") : StringKey("OSD.ECO.DVIDPowerManagement")},
        {1207, 1208, ModelHasDviInput() && type4, StringKey("OSD.ECO.DVID2PowerManagement")},
        {1534, 1535, ModelHasSlotInput(), StringKey("OSD.ECO.SLOTPowerManagement")},
        {1209, 1210, ModelHasPcInput(), StringKey("OSD.ECO.PCPowerManagement")},
        {1211, 1212, true, StringKey("OSD.ECO.PowerSave")},
        {1531, 1532, extended, StringKey("OSD.ECO.StandbyPowerExtended")},
    };
    for (const EcoRow& row : rows) {
        // The layout does not have this combo, so there is nothing to hide or fill. Layout 326,
        // for example, has no 1451.
        if (Control(row.combo) == nullptr) {
            continue;
        }
        // The layout has the row but the model does not support it: label and combo go together,
        // and the list stays unfilled.
        if (!row.shown) {
            HideRow({row.label, row.combo});
            continue;
        }
        SetItemTextByKey(row.label, row.key);
        // Extended standby is a choice of modes on model types 20 and 25 and on/off elsewhere,
        // which is why ExtendedStandbySetting logs double names.
        const bool modes = row.combo == 1532 && IsModel({20, 25});
        FillComboFromTable(ControlAs<QComboBox>(row.combo), modes ? OsdOptions::ModeOptions : OsdOptions::OnOffOptions);
    }
    SetItemTextByKey(1194, StringKey("Common.MultiTransfer"));
    ConnectEcoGroup();

    SetItemTextByKey(1219, StringKey("OSD.OTHER.YUVRGBinSelect"));
    // Models with the full selection get the table that also offers the automatic setting.
    FillComboFromTable(ControlAs<QComboBox>(1204), ModelHasFullYuvRgbSelect() ? OsdOptions::SignalYuvRgbAutoOptions
                                                                              : OsdOptions::SignalYuvRgbOptions);
    SetItemTextByKey(1218, StringKey("OSD.OTHER.VeltrunkOutSelect"));
    if (ModelHasSecondDviInput()) {
        FillComboFromTable(ControlAs<QComboBox>(1220), OsdOptions::VeltrunkOutSelectOptions);
    }
    SetItemTextByKey(1191, StringKey("OSD.OTHER.PowerOnScreenDelay"));
    // The longest label of these rows takes a second line where the page is narrow, so that the
    // language box beside the labels keeps the width of its longest entry.
    if (auto* label = ControlAs<QLabel>(1191)) {
        label->setWordWrap(true);
    }
    FillPowerOnDelayList();
    SetItemTextByKey(1199, StringKey("OSD.OTHER.OSDLanguage"));
    FillComboFromTable(ControlAs<QComboBox>(1189), OsdOptions::OsdLanguageOptions);
    // Has to follow the fill above, since the width is measured from the entries in the list.
    FitLongestEntry(ControlAs<QComboBox>(1189));
    SetItemTextByKey(1234, StringKey("OSD.OTHER.PcInputMode"));
    // Without a PC input mode the label, the combo and the transfer button of the row all go, so
    // no lone button is left behind.
    if (ModelHasPcInputMode()) {
        FillComboFromTable(ControlAs<QComboBox>(1235), OsdOptions::PcInputModeOptions);
    } else {
        HideRow({1234, 1235, 1236});
    }
    for (int id : {1233, 1232, 1200, 1190, 1236}) {
        SetItemTextByKey(id, StringKey("Common.MultiTransfer"));
    }

    InitPositionAndSoundGroups(OsdOptions::OnOffOptions);
    if (!ModelHasOneToOnePixelMode()) {
        HideRow({1243, 1026});
    }
    ConnectSignalGroup();
    InitPresentTimeGroup();
}

// The id list names each combo whose value the sender below asks for. A new power row therefore
// needs its id in this list and a SendShown call in the lambda. Eco mode (1196) and extended
// standby (1532) are not in the list.
void CSubOtherPellarPanel::OnTransferEcoSettings()
{
    using Control = CDisplayCommandControlPellarEx;
    TransferEcoGroup({1198, 1202, 1451, 1462, 1464, 1215, 1206, 1208, 1210, 1238, 1535, 1212},
                     [](Control& control, CDisplayDevice& display, const ShownValues& shown) {
                         SendShown(shown, 1198, [&](int value) { control.SetNoSignalPowerOff(&display, value); });
                         SendShown(shown, 1202, [&](int value) { control.SetHDMIPowerManagement(&display, value); });
                         // The model tests take no display, so a row is sent or left out alike for
                         // every display of the transfer. They keep a row the model lacks from
                         // being sent.
                         if (ModelHasHdmi2Input()) {
                             SendShown(shown, 1451,
                                       [&](int value) { control.SetHDMI2PowerManagement(&display, value); });
                         }
                         if (ModelHasHdmi3AndUsbCInputs()) {
                             SendShown(shown, 1462,
                                       [&](int value) { control.SetHDMI3PowerManagement(&display, value); });
                             SendShown(shown, 1464,
                                       [&](int value) { control.SetUSBCPowerManagement(&display, value); });
                         }
                         if (ModelHasVeltrunkInput()) {
                             SendShown(shown, 1215,
                                       [&](int value) { control.SetVeltrunkPowerManagement(&display, value); });
                         }
                         if (ModelHasDviInput()) {
                             SendShown(shown, 1206,
                                       [&](int value) { control.SetDVI1PowerManagement(&display, value); });
                         }
                         if (ModelHasSecondDviInput()) {
                             SendShown(shown, 1208,
                                       [&](int value) { control.SetDVI2PowerManagement(&display, value); });
                         }
                         if (ModelHasPcInput()) {
                             SendShown(shown, 1210, [&](int value) { control.SetPCPowerManagement(&display, value); });
                         }
                         if (ModelHasDisplayPortInput()) {
                             SendShown(shown, 1238,
                                       [&](int value) { control.SetDisplayPortPowerManagement(&display, value); });
                         }
                         if (ModelHasSlotInput()) {
                             SendShown(shown, 1535,
                                       [&](int value) { control.SetSLOTPowerManagement(&display, value); });
                         }
                         // Sent without a model test, like 1198 and 1202 above: InitOtherGroups
                         // shows this row on every model.
                         SendShown(shown, 1212, [&](int value) { control.SetPowerSave(&display, value); });
                     });
}
