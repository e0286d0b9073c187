/*
 * Runs the settings page for the backup input, eco, signal, position, presentation time and sound
 * settings of a Pellar display. The constructor creates the controls of one of three layouts;
 * OnInitDialog then fills texts and lists, hides what the model lacks and connects the handlers. A
 * user's change goes through an edit copy of the device, while UpdateFromDevice brings the current
 * values into the controls and then applies the rules by which one setting enables or disables
 * another. Transfer buttons read the shown values and send them through the command control of the
 * displays they are given. Controls are looked up by numeric id, and a row the layout lacks yields
 * null, which the code has to allow for.
 */
#include "view/subotherpellarpanel.h"

#include "view/pellarpagesupport.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/operationlog.h"
#include "app/stringtable.h"
#include "app/valuenames.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/cachecontrol.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "view/common/comboex.h"
#include "view/common/editex.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "platform/clock.h"
#include "view/subcontrolpanelbase.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>
#include <map>

using namespace PellarPage;

namespace {

// Models 20 and 25 choose between on and off here, the other models from the full list of modes.
// The handlers work with the numeric mode in both cases and accept 0 to 3.
OsdOptionTable InputChangeModeTable()
{
    return IsModel({20, 25}) ? OsdOptions::BackupInputModeOnOffOptions : OsdOptions::BackupInputModeOptions;
}

// Controls a layout has beyond those every layout shares.
bool TemplateHas(int templateId, int id)
{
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

struct LabelKey {
    int id;
    const char* key;
};

}  // namespace

// Variant 4 uses layout 403, variant 11 layout 402 and the rest layout 326. The constructor calls
// this while the base class is still being built, so it must not use anything that belongs to the
// page object.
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

// Hands the base a new CPellarDisplayDevice of the current model as the device to edit, and gives
// up ownership of it. The controls are created here, but their texts, lists and connections wait
// for OnInitDialog.
CSubOtherPellarPanel::CSubOtherPellarPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner)
    : CSettingsPageBase(commands, TemplateForModel(), pageCode, StringKey("Sub.Other"),
                        std::make_unique<CPellarDisplayDevice>(ModelType.load(), -1), owner)
{
    BuildControls();
}

CSubOtherPellarPanel::~CSubOtherPellarPanel() = default;

// The cast to the Pellar type relies on the constructor having passed a CPellarDisplayDevice to
// the base. Changing the device type there would break the callers here.
CPellarDisplayDevice& CSubOtherPellarPanel::EditCopy() const
{
    return AsPellar(*GetEditDevice());
}

CEditEx* CSubOtherPellarPanel::Edit(int id) const
{
    return ControlAs<CEditEx>(id);
}

// Adds a label, a combo and, unless transferId is 0, a transfer button as one grid row. If the
// layout lacks the combo, nothing is created and null is returned, which lets BuildControls name
// the rows of several layouts in one sequence. Only the combo's id is tested, so the label and the
// button of a layout's own row follow the combo whatever TemplateHas says about their ids.
QComboBox* CSubOtherPellarPanel::AddComboRow(QGridLayout* grid, int labelId, int comboId, int transferId)
{
    if (!TemplateHas(TemplateId(), comboId)) {
        return nullptr;
    }
    // An empty QGridLayout already counts one row, so the first line lands in row 1 and later
    // calls append below the last one.
    const int row = grid->rowCount();
    grid->addWidget(Register(labelId, new QLabel(this)), row, 0);
    auto* combo = Register(comboId, new CComboEx(this));
    combo->setMinimumWidth(transferId != 0 ? 110 : 150);
    grid->addWidget(combo, row, 1);
    if (transferId != 0) {
        grid->addWidget(Register(transferId, new QPushButton(this)), row, 2);
    }
    return combo;
}

// Creates the controls in two columns and registers them under their ids; texts come later from
// the Init methods. The order of creation sets the order of the rows and, by Qt's default, the tab
// order too, so moving a line here moves both.
void CSubOtherPellarPanel::BuildControls()
{
    const int templateId = TemplateId();
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    // Adds a box to a column and returns its grid. Constructing the grid with the box as parent
    // installs it as the box's layout, so it needs no separate setLayout call.
    const auto group = [this](int id, QVBoxLayout* column) {
        auto* box = Register(id, new QGroupBox(this));
        column->addWidget(box);
        auto* grid = new QGridLayout(box);
        grid->setVerticalSpacing(3);
        return grid;
    };
    if (TemplateHas(templateId, 1333)) {
        left->addWidget(Register(1333, new QLabel(this)));
    }

    // Backup input.
    QGridLayout* backup = group(kBackupTitleId, left);
    AddComboRow(backup, 1214, kInputChangeModeId);
    AddComboRow(backup, 1216, kPrimaryInputId);
    AddComboRow(backup, 1217, kSecondaryInputId);
    AddComboRow(backup, 1403, kAutoSwitchBackId);
    AddComboRow(backup, 1404, kChangingModeId);
    backup->addWidget(Register(kBackupTransferId, new QPushButton(this)), backup->rowCount(), 1);

    // Eco and power management.
    QGridLayout* eco = group(templateId == 326 ? 1193 : 1455, left);
    AddComboRow(eco, templateId == 326 ? 1195 : 1456, 1196);
    AddComboRow(eco, 1197, 1198);
    // Label and combo id of the further eco rows. AddComboRow drops those the layout lacks: layout
    // 326 gets 1207 and 1208 but not 1450 and 1451. Rows that the layout has but the model does
    // not are hidden later by InitOtherGroups.
    static constexpr std::pair<int, int> kEcoRows[] = {{1201, 1202}, {1450, 1451}, {1461, 1462}, {1463, 1464},
                                                       {1237, 1238}, {1493, 1215}, {1205, 1206}, {1207, 1208},
                                                       {1534, 1535}, {1209, 1210}, {1211, 1212}, {1531, 1532}};
    for (const auto& [label, combo] : kEcoRows) {
        AddComboRow(eco, label, combo);
    }
    eco->addWidget(Register(1194, new QPushButton(this)), eco->rowCount(), 1);
    left->addStretch(1);

    if (TemplateHas(templateId, 1339)) {
        right->addWidget(Register(1339, new QLabel(this)));
    }
    // Signal, output, OSD.
    auto* signalBox = new QWidget(this);
    right->addWidget(signalBox);
    auto* signal = new QGridLayout(signalBox);
    signal->setContentsMargins(0, 0, 0, 0);
    // These rows carry a transfer button of their own, which ConnectSignalGroup wires by the same
    // pair of combo and button ids. Row 1220 exists only in layout 326 and row 1235 only in layout
    // 402.
    AddComboRow(signal, 1219, 1204, 1233);
    AddComboRow(signal, 1218, 1220, 1232);
    AddComboRow(signal, 1191, 1192, 1200);
    AddComboRow(signal, 1199, 1189, 1190);
    AddComboRow(signal, 1234, 1235, 1236);

    // Position and size.
    QGridLayout* position = group(1223, right);
    // The order is a contract: a row's index here is its index in m_edits, and the setters bound
    // at the end of this method, the getters in RefreshControls and the ranges in
    // ConnectPositionGroup all go by it. Index 4, for example, is the clock phase in all four
    // places, with the range 0 to 30. Reordering one list means reordering the others.
    static constexpr std::array<std::pair<int, int>, 6> kEditRows{
        {{1334, kHPositionId}, {1145, kVPositionId}, {1147, kHSizeId}, {1148, kVSizeId}, {1146, kClockPhaseId},
         {1149, kDotClockId}}};
    for (size_t i = 0; i < kEditRows.size(); ++i) {
        const int row = position->rowCount();
        position->addWidget(Register(kEditRows[i].first, new QLabel(this)), row, 0);
        auto* edit = Register(kEditRows[i].second, new CEditEx(this));
        // Negative numbers must stay possible, because five of the six ranges set in
        // ConnectPositionGroup start below zero.
        edit->numeric = 1;
        edit->unsignedOnly = 0;
        edit->setMaximumWidth(80);
        position->addWidget(edit, row, 1);
        m_edits[i] = edit;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Register(1141, new QPushButton(this)));
    buttons->addWidget(Register(1225, new QPushButton(this)));
    position->addLayout(buttons, position->rowCount(), 0, 1, 2);
    AddComboRow(position, 1243, 1026);
    AddComboRow(position, 1246, 1027);

    // Presentation time.
    QGridLayout* time = group(templateId == 326 ? 1181 : 1447, right);
    // Layout 326 takes a weekday and a time, with hour and minute side by side. The other layouts
    // take a full date and time in five rows, plus three labels that serve models where the time
    // can only be read. Hour and minute are 1187 and 1188 in all layouts, so the code that handles
    // them is shared.
    if (templateId == 326) {
        AddComboRow(time, 1184, 1185);
        const int row = time->rowCount();
        time->addWidget(Register(1186, new QLabel(this)), row, 0);
        auto* clock = new QHBoxLayout;
        clock->addWidget(Register(1187, new CComboEx(this)));
        clock->addWidget(Register(1188, new CComboEx(this)));
        time->addLayout(clock, row, 1);
    } else {
        AddComboRow(time, 1452, 1445);
        AddComboRow(time, 1453, 1203);
        // Label 1184 is listed as belonging to layout 326, yet this row is created here too,
        // because AddComboRow tests the combo id 1446 and not the label.
        AddComboRow(time, 1184, 1446);
        AddComboRow(time, 1457, 1187);
        AddComboRow(time, 1458, 1188);
        time->addWidget(Register(1454, new QLabel(this)), time->rowCount(), 0, 1, 2);
        time->addWidget(Register(1459, new QLabel(this)), time->rowCount(), 0, 1, 2);
        time->addWidget(Register(1460, new QLabel(this)), time->rowCount(), 0, 1, 2);
    }
    time->addWidget(Register(1182, new QPushButton(this)), time->rowCount(), 1);

    // Sound.
    QGridLayout* sound = group(1384, right);
    AddComboRow(sound, 1224, 1229, 1228);
    right->addStretch(1);

    // These calls need m_edits filled, so they must stay below the loop that creates the edits.
    BindEdit(m_edits[0], Setter(&CPellarDisplayDevice::SetHorizontalPosition), "H Pos");
    BindEdit(m_edits[1], Setter(&CPellarDisplayDevice::SetVerticalPosition), "V Pos");
    BindEdit(m_edits[2], Setter(&CPellarDisplayDevice::SetHorizontalSize), "H Size");
    BindEdit(m_edits[3], Setter(&CPellarDisplayDevice::SetVerticalSize), "V Size");
    BindEdit(m_edits[4], Setter(&CPellarDisplayDevice::SetClockPhase), "Clock Phase");
    BindEdit(m_edits[5], Setter(&CPellarDisplayDevice::SetDotClock), "Dot Clock");
}

// Hides the listed controls and passes over ids the layout lacks, so callers may name rows of any
// layout. Hiding a combo does not hide its neighbours: label, combo and transfer button must all
// be listed.
void CSubOtherPellarPanel::HideRow(std::initializer_list<int> ids)
{
    for (int id : ids) {
        if (QWidget* control = Control(id)) {
            control->hide();
        }
    }
}

// Prepares the page once its controls exist: base first, then texts, lists and connections group
// by group. No display values are loaded in this method itself; that is the work of
// UpdateFromDevice.
bool CSubOtherPellarPanel::OnInitDialog()
{
    CSettingsPageBase::OnInitDialog();
    SetItemTextByKey(1333, StringKey("Other.Setup1"));
    SetItemTextByKey(1339, StringKey("Other.Setup2"));
    InitBackupInputGroup();
    InitOtherGroups();
    if (TemplateId() != 402) {
        ApplyTitleFont();
    }
    return true;
}

// Fills the backup input rows, hides what the model lacks and connects the handlers last. The
// handlers listen to activated, which Qt emits for a choice made by the user and not for
// setCurrentIndex, so filling and refreshing the combos does not look like a change.
void CSubOtherPellarPanel::InitBackupInputGroup()
{
    // Decides the title of the group only, not which rows appear.
    const bool failOver = IsModelIn(5, 13) || IsModel({19}) || IsModelIn(21, 24) || IsModelIn(26, 31);
    if (auto* box = ControlAs<QGroupBox>(kBackupTitleId)) {
        box->setTitle(UiLabelByKey(failOver ? StringKey("Other.FailOverFailBack") : StringKey("Other.BackupInputSettings")));
    }
    SetItemTextByKey(1214, StringKey("OSD.BACKUP_INPUT.InputChangeMode"));
    FillComboFromTable(ControlAs<QComboBox>(kInputChangeModeId), InputChangeModeTable());
    SetItemTextByKey(1216, StringKey("OSD.BACKUP_INPUT.PrimaryBackupInput"));
    SetItemTextByKey(1217, StringKey("OSD.BACKUP_INPUT.SecondaryBackupInput"));
    // The short list is just the starting content. RefreshBackupInput fills both combos again once
    // it knows the mode, and an empty list here leaves them without new entries until then.
    const OsdOptionTable shortList = GetBackupInputLists(GetInputFamilyForBackupInput()).shortList;
    if (!shortList.empty()) {
        FillComboFromTable(ControlAs<QComboBox>(kPrimaryInputId), shortList);
        FillComboFromTable(ControlAs<QComboBox>(kSecondaryInputId), shortList);
    }
    SetItemTextByKey(1403, StringKey("OSD.BACKUP_INPUT.AutoSwitchBackMode"));
    FillComboFromTable(ControlAs<QComboBox>(kAutoSwitchBackId), OsdOptions::EnableDisableOptions);
    if (ModelHasBackupChangingMode()) {
        SetItemTextByKey(1404, StringKey("OSD.BACKUP_INPUT.ChangingMode"));
        FillComboFromTable(ControlAs<QComboBox>(kChangingModeId), OsdOptions::BackupChangingModeOptions);
    }
    SetItemTextByKey(kBackupTransferId, StringKey("Common.MultiTransfer"));
    // Hidden controls still exist and can still be found by id, so the connections below and the
    // later refresh work on them just as on visible ones.
    if (IsModelIn(14, 18) || IsModel({32})) {
        HideRow({kBackupTitleId, 1214, kInputChangeModeId, 1216, kPrimaryInputId, 1217, kSecondaryInputId, 1403,
                 kAutoSwitchBackId, 1404, kChangingModeId, kBackupTransferId});
    } else if (IsModel({20, 25})) {
        HideRow({1404, kChangingModeId});
    }

    // A combo that the layout lacks is null and simply gets no connection.
    const auto connectCombo = [this](int id, auto handler) {
        if (auto* combo = ControlAs<QComboBox>(id)) {
            connect(combo, &QComboBox::activated, this, handler);
        }
    };
    connectCombo(kInputChangeModeId, [this] { OnInputChangeModeChanged(); });
    connectCombo(kPrimaryInputId, [this] { OnBackupInputChanged(kPrimaryInputId); });
    connectCombo(kSecondaryInputId, [this] { OnBackupInputChanged(kSecondaryInputId); });
    connectCombo(kAutoSwitchBackId, [this] { OnAutoSwitchBackChanged(); });
    connectCombo(kChangingModeId, [this] { OnChangingModeChanged(); });
    if (auto* button = ControlAs<QPushButton>(kBackupTransferId)) {
        connect(button, &QPushButton::clicked, this, [this] { OnTransferBackupInput(); });
    }
}

// Texts, lists and the rows each model has of the eco, signal, position, presentation-time and
// sound groups. Of their change handlers only the mute's is here (the plain combo pattern); the
// others and the groups' transfers are added with those groups.
void CSubOtherPellarPanel::InitOtherGroups()
{
    const int templateId = TemplateId();
    // On model 4 the DVI label is numbered and the HDMI label is not; on the other models it is
    // the other way round.
    const bool type4 = IsModel({4});
    if (auto* box = ControlAs<QGroupBox>(templateId == 326 ? 1193 : 1455)) {
        box->setTitle(UiLabelByKey(templateId == 326 ? StringKey("Other.EcoModeSettings") : StringKey("Other.EcoModeSettings2")));
    }
    SetItemTextByKey(1195, StringKey("OSD.ECO.ECOMODE"));
    SetItemTextByKey(1456, StringKey("OSD.ECO.ECOMODE2"));
    FillComboFromTable(ControlAs<QComboBox>(1196), OsdOptions::EcoModeCustomOptions);
    // Value 2 is the input detection mode, which only these models offer. UpdateEcoDependentStates
    // compares with this 2, and the range 0 to 2 in ConnectEcoGroup has to include it. It is
    // stored as a 64-bit integer because SelectedData reads the item data with toLongLong.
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
    // Two different reasons remove a row. If the layout never created the combo there is nothing
    // to do; if the layout has it but the model lacks the input, label and combo are both hidden
    // and the combo stays empty, which makes the refresh pass it over.
    for (const EcoRow& row : rows) {
        if (Control(row.combo) == nullptr) {
            continue;
        }
        if (!row.shown) {
            HideRow({row.label, row.combo});
            continue;
        }
        SetItemTextByKey(row.label, row.key);
        // On models 20 and 25 the extended standby row offers modes instead of on and off, though
        // the combo and the setter are the same.
        const bool modes = row.combo == 1532 && IsModel({20, 25});
        FillComboFromTable(ControlAs<QComboBox>(row.combo), modes ? OsdOptions::ModeOptions : OsdOptions::OnOffOptions);
    }
    SetItemTextByKey(1194, StringKey("Common.MultiTransfer"));
    ConnectEcoGroup();

    SetItemTextByKey(1219, StringKey("OSD.OTHER.YUVRGBinSelect"));
    FillComboFromTable(ControlAs<QComboBox>(1204), ModelHasFullYuvRgbSelect() ? OsdOptions::SignalYuvRgbAutoOptions
                                                                              : OsdOptions::SignalYuvRgbOptions);
    SetItemTextByKey(1218, StringKey("OSD.OTHER.VeltrunkOutSelect"));
    // On models without the second DVI input the combo gets no entries, and RefreshControls leaves
    // an empty combo alone.
    if (ModelHasSecondDviInput()) {
        FillComboFromTable(ControlAs<QComboBox>(1220), OsdOptions::VeltrunkOutSelectOptions);
    }
    SetItemTextByKey(1191, StringKey("OSD.OTHER.PowerOnScreenDelay"));
    // The item data carries the setting: -1 for automatic, 0 for off and 1 to 30 for the seconds.
    // The range -1 to 30 given in ConnectSignalGroup must match this list.
    if (auto* delay = ControlAs<QComboBox>(1192)) {
        delay->addItem(UiLabelByKey(StringKey("OSD.Auto")), QVariant::fromValue<qint64>(-1));
        delay->addItem(UiLabelByKey(StringKey("OSD.Off1")), QVariant::fromValue<qint64>(0));
        for (int seconds = 1; seconds <= 30; ++seconds) {
            delay->addItem(QString::number(seconds), QVariant::fromValue<qint64>(seconds));
        }
    }
    SetItemTextByKey(1199, StringKey("OSD.OTHER.OSDLanguage"));
    FillComboFromTable(ControlAs<QComboBox>(1189), OsdOptions::OsdLanguageOptions);
    SetItemTextByKey(1234, StringKey("OSD.OTHER.PcInputMode"));
    if (ModelHasPcInputMode()) {
        FillComboFromTable(ControlAs<QComboBox>(1235), OsdOptions::PcInputModeOptions);
    } else {
        HideRow({1234, 1235, 1236});
    }
    // All these are transfer buttons and share one text; the backup and eco groups set theirs
    // separately.
    for (int id : {1233, 1232, 1200, 1190, 1236, 1228, 1182}) {
        SetItemTextByKey(id, StringKey("Common.MultiTransfer"));
    }

    if (auto* box = ControlAs<QGroupBox>(1223)) {
        box->setTitle(UiLabelByKey(StringKey("Other.Position")));
    }
    const LabelKey labels[] = {{1334, StringKey("OSD.POSITION.Hposition")}, {1145, StringKey("OSD.POSITION.Vposition")},
                               {1147, StringKey("OSD.POSITION.Hsize")},     {1148, StringKey("OSD.POSITION.Vsize")},
                               {1146, StringKey("OSD.POSITION.ClockPhase")}, {1149, StringKey("OSD.POSITION.DotClock")},
                               {1141, StringKey("OSD.POSITION.AutoSetup")}, {1225, StringKey("OSD.Default")},
                               {1243, StringKey("OSD.POSITION.PixelMode")}, {1246, StringKey("OSD.POSITION.OverScan")},
                               {1224, StringKey("OSD.SOUND.Mute")}};
    for (const LabelKey& label : labels) {
        SetItemTextByKey(label.id, label.key);
    }
    for (int id : {1026, 1027, 1229}) {
        FillComboFromTable(ControlAs<QComboBox>(id), OsdOptions::OnOffOptions);
    }
    if (!ModelHasOneToOnePixelMode()) {
        HideRow({1243, 1026});
    }
    ConnectPositionGroup();
    if (auto* box = ControlAs<QGroupBox>(1384)) {
        box->setTitle(UiLabelByKey(StringKey("Other.SoundSettings")));
    }
    ConnectSignalGroup();

    const int variant = GetPresentTimeVariant();
    if (auto* box = ControlAs<QGroupBox>(templateId == 326 ? 1181 : 1447)) {
        box->setTitle(UiLabelByKey(templateId == 326 ? StringKey("Other.PresentationTimeSettings")
                                                     : StringKey("Other.PresentationTimeSettings2")));
    }
    if (templateId == 326) {
        SetItemTextByKey(1184, StringKey("OSD.PRESENTTIME.WEEK"));
        SetItemTextByKey(1186, StringKey("OSD.PRESENTTIME.PRESENTTIME"));
        FillComboFromTable(ControlAs<QComboBox>(1185), OsdOptions::PresentTimeDayOptions);
    } else {
        const LabelKey dateLabels[] = {{1452, StringKey("OSD.PRESENTTIME.YEAR")}, {1453, StringKey("OSD.PRESENTTIME.MONTH")},
                                       {1184, StringKey("OSD.PRESENTTIME.DAY")},  {1457, StringKey("OSD.PRESENTTIME.HOUR")},
                                       {1458, StringKey("OSD.PRESENTTIME.MINUTE")}};
        for (const LabelKey& label : dateLabels) {
            SetItemTextByKey(label.id, label.key);
        }
        // Variant 7 can only show the time, so the five combo rows and the transfer button go and
        // the note and the two text labels stay. The other variants keep the combos and lose the
        // three labels.
        if (variant == 7) {
            SetItemTextByKey(1460, StringKey("OSD.PRESENTTIME.DATEANDTIMENOTE"));
            HideRow({1452, 1445, 1453, 1203, 1184, 1446, 1457, 1187, 1458, 1188, 1182});
        } else {
            HideRow({1460, 1454, 1459});
        }
    }
    InitPresentTimeGroup();
}

// Makes the two column headings and the titles of the position and sound boxes bold, at 14 pixels.
// Qt passes a widget's font on to its children, so the rows inside a box are given the page font
// again afterwards. findChildren searches all levels, so controls nested deeper are reached as
// well.
void CSubOtherPellarPanel::ApplyTitleFont()
{
    for (int id : {1333, 1339, 1223, 1384}) {
        if (QWidget* title = Control(id)) {
            QFont font = title->font();
            font.setBold(true);
            font.setPixelSize(14);
            title->setFont(font);
            // The group's own rows keep the page font: weight and size set explicitly, so that
            // they do not inherit the title's.
            QFont rows = this->font();
            rows.setWeight(this->font().weight());
            // QFont::pixelSize returns -1 for a font measured in points. The size is therefore set
            // again in the unit the font already uses; setting it marks it as explicit even though
            // the value is unchanged.
            if (rows.pixelSize() > 0) {
                rows.setPixelSize(rows.pixelSize());
            } else {
                rows.setPointSizeF(rows.pointSizeF());
            }
            for (QWidget* child : title->findChildren<QWidget*>()) {
                child->setFont(rows);
            }
        }
    }
}

// Returns the number stored with the chosen entry, or -1 if the layout lacks the combo or nothing
// is selected. Handlers that store a value test its range first, so a -1 is dropped there;
// OnBackupInputChanged, for example, takes 0 to 17 only.
int CSubOtherPellarPanel::SelectedData(int comboId) const
{
    const auto* combo = ControlAs<QComboBox>(comboId);
    if (combo == nullptr || combo->currentIndex() < 0) {
        return -1;
    }
    return static_cast<int>(combo->currentData().toLongLong());
}

// The mode comes from the combo and not from the display, so the dependent rows follow what the
// user sees, including a choice the display has not taken over yet.
int CSubOtherPellarPanel::ShownInputChangeMode() const
{
    return SelectedData(kInputChangeModeId);
}

namespace {

// The form of SelectCurrentBackupInput for a caller that already holds the display (and its lock).
void SelectBackupInputOf(const CPellarDisplayDevice& display, QComboBox* combo, bool primary, OsdOptionTable table)
{
    if (combo == nullptr) {
        return;
    }
    const std::optional<int> input =
        primary ? AsInt(display.GetPrimaryBackupInput()) : AsInt(display.GetSecondaryBackupInput());
    if (!display.GetInputChangeMode() || !input) {
        return;
    }
    int row = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].code == *input) {
            row = static_cast<int>(i);
            break;
        }
    }
    // The row was counted in the table but is applied to the combo, so the combo must have been
    // filled from the same table. A row beyond its entries falls back to the first one.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(row < combo->count() ? row : 0);
}

}  // namespace

// Finds the current display and locks it before selecting, for callers that hold neither. Other
// combo ids, no display and a display of another type are ignored. The lock is declared after the
// shared pointer and is therefore released before this reference to the display is dropped.
void SelectCurrentBackupInput(CSettingsPageBase& page, int comboId, OsdOptionTable table)
{
    if (comboId != CSubOtherPellarPanel::kPrimaryInputId && comboId != CSubOtherPellarPanel::kSecondaryInputId) {
        return;
    }
    const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
    const auto* display = dynamic_cast<const CPellarDisplayDevice*>(current.get());
    if (display == nullptr) {
        return;
    }
    const auto lock = display->Lock();
    SelectBackupInputOf(*display, page.ControlAs<QComboBox>(comboId), comboId == CSubOtherPellarPanel::kPrimaryInputId,
                        table);
}

// Refreshes the mode first, because the mode decides which list of inputs the other two combos
// offer, and only then the inputs. The caller must hold the display's lock, as RefreshControls
// does.
void CSubOtherPellarPanel::RefreshBackupInput(const CPellarDisplayDevice& current)
{
    QWidget* focus = GetFocusAcrossThreads();
    // The control that has the focus is replaced by null, so that a refresh does not change a
    // combo while the user is working in it.
    const auto combo = [&](int id) -> QComboBox* {
        auto* control = ControlAs<QComboBox>(id);
        return control == focus ? nullptr : control;
    };
    ShowBoundComboValue(combo(kInputChangeModeId), &current, Getter(&CPellarDisplayDevice::GetInputChangeMode));
    // The mode is read after the call above has brought the combo up to date. Mode 1 takes the
    // short list and modes 2 and 3 the long one; for mode 0 or no selection the table is empty and
    // the combos keep their entries.
    const int mode = ShownInputChangeMode();
    const BackupInputLists lists = GetBackupInputLists(GetInputFamily());
    const OsdOptionTable table = mode == 1 ? lists.shortList : (mode == 2 || mode == 3) ? lists.longList : OsdOptionTable{};
    if (!table.empty()) {
        for (int id : {kPrimaryInputId, kSecondaryInputId}) {
            if (QComboBox* target = combo(id)) {
                FillComboFromTable(target, table);
                SelectBackupInputOf(current, target, id == kPrimaryInputId, table);
            }
        }
    }
    // The inputs of the mode shown: the edit copy's own pair, else the display's pair of that mode,
    // read without touching the display's cached mode.
    const CDisplayDevice* editCopy = GetEditDevice();
    const auto pairOf = [&, mode](bool primary) -> SettingGetter {
        // The getter can be asked for the edit copy or for the display and tells them apart by
        // address. A display whose own mode is unknown has no pair to show, nor has a shown mode
        // outside 0 to 3. The getter refers to a local variable of this method, so it must not be
        // kept after the method returns.
        return [&, mode, primary](const CDisplayDevice& device) -> std::optional<int> {
            const auto& pellar = AsPellar(device);
            if (&device == editCopy) {
                return primary ? AsInt(pellar.GetPrimaryBackupInput()) : AsInt(pellar.GetSecondaryBackupInput());
            }
            if (!pellar.GetInputChangeMode() || mode < 0 || mode > 3) {
                return std::nullopt;
            }
            const auto pair = pellar.GetBackupInputSetting(mode);
            return primary ? pair.first : pair.second;
        };
    };
    ShowBoundComboValue(combo(kPrimaryInputId), &current, pairOf(true));
    ShowBoundComboValue(combo(kSecondaryInputId), &current, pairOf(false));
    ShowBoundComboValue(combo(kAutoSwitchBackId), &current, Getter(&CPellarDisplayDevice::GetAutoSwitchBackMode));
    if (ModelHasBackupChangingMode()) {
        ShowBoundComboValue(combo(kChangingModeId), &current, Getter(&CPellarDisplayDevice::GetChangingMode));
    }
}

// Reloads the whole page from the current display; without a Pellar display the page stays as it
// is. The dependent states must come last: the refresh sets the enabled state by whether a value
// is known, and the rules between settings then build on that. RefreshControls has released its
// lock on return, and UpdateDependentStates takes its own.
void CSubOtherPellarPanel::UpdateFromDevice()
{
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (shared == nullptr || dynamic_cast<CPellarDisplayDevice*>(shared.get()) == nullptr) {
        return;
    }
    CopyCurrentInputAndPictureMode(GetEditDevice());
    RefreshControls(AsPellar(*shared));
    UpdateDependentStates();
}

// Shows the values group by group, by way of the getters of the Pellar device. Rows for inputs
// that not every model has are asked for only where the model has them.
void CSubOtherPellarPanel::RefreshControls(const CPellarDisplayDevice& current)
{
    // The completion thread writes the cached values meanwhile. Nothing below asks the device
    // manager for anything while the display is locked.
    const auto lock = current.Lock();
    QWidget* focus = GetFocusAcrossThreads();
    // Passes over a combo that the layout lacks, that has the focus or that has no entries. An
    // empty list means that InitOtherGroups did not fill it for this model.
    const auto show = [&](int id, const SettingGetter& getter, std::initializer_list<int> companions = {}) {
        auto* combo = ControlAs<QComboBox>(id);
        if (combo != nullptr && combo != focus && combo->count() > 0) {
            ShowBoundComboValue(combo, &current, getter, companions);
        }
    };

    RefreshBackupInput(current);

    show(1196, Getter(&CPellarDisplayDevice::GetEcoMode));
    show(1198, Getter(&CPellarDisplayDevice::GetNoSignalPowerOff));
    show(1202, Getter(&CPellarDisplayDevice::GetHDMIPowerManagement));
    if (ModelHasHdmi2Input()) {
        show(1451, Getter(&CPellarDisplayDevice::GetHDMI2PowerManagement));
    }
    if (ModelHasHdmi3AndUsbCInputs()) {
        show(1462, Getter(&CPellarDisplayDevice::GetHDMI3PowerManagement));
        show(1464, Getter(&CPellarDisplayDevice::GetUSBCPowerManagement));
    }
    if (ModelHasVeltrunkInput()) {
        show(1215, Getter(&CPellarDisplayDevice::GetVELTRUNKPowerManagement));
    }
    if (ModelHasDviInput()) {
        show(1206, Getter(&CPellarDisplayDevice::GetDVI1PowerManagement));
    }
    if (ModelHasSecondDviInput()) {
        show(1208, Getter(&CPellarDisplayDevice::GetDVI2PowerManagement));
    }
    if (ModelHasPcInput()) {
        show(1210, Getter(&CPellarDisplayDevice::GetPCPowerManagement));
    }
    if (ModelHasDisplayPortInput()) {
        show(1238, Getter(&CPellarDisplayDevice::GetDisplayPortPowerManagement));
    }
    if (ModelHasSlotInput()) {
        show(1535, Getter(&CPellarDisplayDevice::GetSLOTPowerManagement));
    }
    show(1212, Getter(&CPellarDisplayDevice::GetPowerSave));
    if (ModelHasExtendedStandbyPower()) {
        show(1532, Getter(&CPellarDisplayDevice::GetStandbyPowerExtended));
    }

    show(1204, Getter(&CPellarDisplayDevice::GetYUVRGBinSelect), {1233});
    if (current.GetModelType() == 4) {
        show(1220, Getter(&CPellarDisplayDevice::GetVeltrunkOutSelect));
    }
    show(1192, Getter(&CPellarDisplayDevice::GetPowerOnScreenDelay));
    show(1189, Getter(&CPellarDisplayDevice::GetOsdLanguage));
    show(1235, Getter(&CPellarDisplayDevice::GetPcInputMode));

    RefreshPresentTime(current, focus);

    // Must keep the order of m_edits, or one field would show another's value, such as a
    // horizontal size in the box of the vertical position.
    const std::array<SettingGetter, 6> editGetters{
        Getter(&CPellarDisplayDevice::GetHorizontalPosition), Getter(&CPellarDisplayDevice::GetVerticalPosition),
        Getter(&CPellarDisplayDevice::GetHorizontalSize),     Getter(&CPellarDisplayDevice::GetVerticalSize),
        Getter(&CPellarDisplayDevice::GetClockPhase),         Getter(&CPellarDisplayDevice::GetDotClock)};
    for (size_t i = 0; i < m_edits.size(); ++i) {
        if (m_edits[i] != focus) {
            ShowBoundEditValue(m_edits[i], &current, editGetters[i]);
        }
    }

    show(1026, Getter(&CPellarDisplayDevice::Get11PixelMode));
    show(1027, Getter(&CPellarDisplayDevice::GetOverScan));
    show(1229, Getter(&CPellarDisplayDevice::GetAudioMute));
}

// Applies the rules between settings without reloading any values, which is why the eco and pixel
// mode combos call it directly after a change. One lock spans the three groups, so they all judge
// the same state of the display.
void CSubOtherPellarPanel::UpdateDependentStates()
{
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (shared == nullptr || dynamic_cast<CPellarDisplayDevice*>(shared.get()) == nullptr) {
        return;
    }
    const auto lock = shared->Lock();
    const auto& display = AsPellar(*shared);
    UpdateBackupDependentStates(display);
    UpdateEcoDependentStates(display);
    UpdatePositionDependentStates(display);
}

// Three cases. In mode 0 all rows below the mode are disabled. In modes 2 and 3 the changing mode
// is disabled and the other rows stay as the refresh left them. Otherwise the rows with a known
// value are enabled: if the primary input is known and the secondary is not, just the primary is.
// A mode combo that is itself disabled counts as telling nothing, so neither of the first two
// cases applies.
void CSubOtherPellarPanel::UpdateBackupDependentStates(const CPellarDisplayDevice& display)
{
    const QWidget* modeCombo = Control(kInputChangeModeId);
    const bool modeEnabled = modeCombo != nullptr && modeCombo->isEnabled();
    const int mode = ShownInputChangeMode();
    const bool changing = ModelHasBackupChangingMode();
    if (modeEnabled && mode == 0) {
        for (int id : {kPrimaryInputId, kSecondaryInputId, kAutoSwitchBackId}) {
            EnableControl(id, false);
        }
        if (changing) {
            EnableControl(kChangingModeId, false);
        }
        return;
    }
    if (changing && modeEnabled && (mode == 2 || mode == 3)) {
        // The changing mode belongs to quick mode.
        EnableControl(kChangingModeId, false);
        return;
    }
    // Only ever enables: a value unknown was disabled by the refresh.
    const bool hasMode = display.GetInputChangeMode().has_value();
    const auto enableWhen = [this](int id, bool known) {
        if (known) {
            EnableControl(id, true);
        }
    };
    enableWhen(kPrimaryInputId, hasMode && display.GetPrimaryBackupInput().has_value());
    enableWhen(kSecondaryInputId, hasMode && display.GetSecondaryBackupInput().has_value());
    enableWhen(kAutoSwitchBackId, hasMode && display.GetAutoSwitchBackMode().has_value());
    if (changing) {
        enableWhen(kChangingModeId, display.GetChangingMode().has_value());
    }
}

// Stores the shown mode together with the change, and before it. The handlers for the inputs and
// for switching back store their value only if the device already has a mode, and an edit copy may
// not have one yet. If no mode is shown, ShownInputChangeMode gives -1 and the device's mode is
// left alone.
void CSubOtherPellarPanel::CommitBackupChange(const std::function<void(CPellarDisplayDevice&)>& store)
{
    const int shownMode = ShownInputChangeMode();
    CommitChange(
        [&](CDisplayDevice& device) {
            auto& pellar = AsPellar(device);
            if (shownMode >= 0 && shownMode <= 3) {
                pellar.SetInputChangeMode(shownMode);
            }
            store(pellar);
        },
        false);
}

// Handles a new mode. The changing mode goes with mode 1 only, so if it has been edited and
// another mode is chosen, the user is asked before that edit is dropped; any answer but yes
// reloads the page, which takes the new mode back. With AutoTransfer on there is no question.
void CSubOtherPellarPanel::OnInputChangeModeChanged()
{
    const int mode = ShownInputChangeMode();
    if (ModelHasBackupChangingMode() && ModelHasBackupInput() && EditCopy().GetChangingMode() && mode != 1 &&
        AutoTransfer.load() == 0) {
        if (MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Question.ClearEditData"), MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            UpdateFromDevice();
            UpdateDependentStates();
            return;
        }
        EditCopy().ClearChangingMode();
    }
    LogAction("Change Backup Input Change Mode %s", {GetInputChangeModeName(mode)}, __FILE__, __LINE__);
    // The mode is put into the edit copy, which the refresh uses, and into a separate settings
    // object, which is what gets applied. The refresh between the two exchanges the lists of
    // inputs for those of the new mode.
    std::unique_ptr<CDisplayDevice> settings = MakeSettingsObject(EditCopy());
    if (mode >= 0 && mode <= 3) {
        EditCopy().SetInputChangeMode(mode);
        AsPellar(*settings).SetInputChangeMode(mode);
    }
    UpdateFromDevice();
    ApplyEditedSettings(Commands(), settings.get());
}

// Serves both input combos, with the id deciding which setter is used. An input outside 0 to 17 is
// not stored, and neither is one for a device without a mode; CommitBackupChange has set the shown
// mode just before this test.
void CSubOtherPellarPanel::OnBackupInputChanged(int comboId)
{
    const int input = SelectedData(comboId);
    const bool primary = comboId == kPrimaryInputId;
    LogAction(primary ? "Change Backup Input Primary Input %s" : "Change Backup Input Secondary Input %s",
              {GetBackupInputSourceName(input)}, __FILE__, __LINE__);
    CommitBackupChange([&](CPellarDisplayDevice& device) {
        if (input >= 0 && input <= 17 && device.GetInputChangeMode()) {
            primary ? device.SetPrimaryBackupInput(input) : device.SetSecondaryBackupInput(input);
        }
    });
}

// Like the inputs, the switch-back setting is stored only in a device that has a mode, and only as
// 0 or 1.
void CSubOtherPellarPanel::OnAutoSwitchBackChanged()
{
    const int value = SelectedData(kAutoSwitchBackId);
    LogAction("Change Auto return main input %s", {value == 1 ? "Enable" : "Disable"}, __FILE__, __LINE__);
    CommitBackupChange([&](CPellarDisplayDevice& device) {
        if ((value == 0 || value == 1) && device.GetInputChangeMode()) {
            device.SetAutoSwitchBackMode(value);
        }
    });
}

// Unlike the inputs, the changing mode is stored without asking whether the device has a mode.
// UpdateBackupDependentStates likewise enables its row by its own value alone.
void CSubOtherPellarPanel::OnChangingModeChanged()
{
    const int value = SelectedData(kChangingModeId);
    LogAction("Change Backup Changing Mode %s", {GetChangingModeName(value)}, __FILE__, __LINE__);
    CommitBackupChange([&](CPellarDisplayDevice& device) {
        if (value == 0 || value == 1) {
            device.SetChangingMode(value);
        }
    });
}

// Reads the combos once before the transfer starts, so all displays get the same values even if
// the page changes meanwhile.
void CSubOtherPellarPanel::OnTransferBackupInput()
{
    const int mode = SelectedData(kInputChangeModeId);
    const int primary = SelectedData(kPrimaryInputId);
    const int secondary = SelectedData(kSecondaryInputId);
    const int autoSwitchBack = SelectedData(kAutoSwitchBackId);
    const bool changing = ModelHasBackupChangingMode();
    const int changingMode = changing ? SelectedData(kChangingModeId) : 0;
    TransferToCheckedDisplays(
        "Transfer Backup Input",
        [&](CDisplayDevice& display) {
            auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(display.GetCommandControl());
            if (control == nullptr) {
                return;
            }
            // The mode is sent first, then the values that go with it. Mode 0 has no inputs and
            // sends just the switch-back setting; mode 1 sends both inputs and, where the model
            // has it, the changing mode; modes 2 and 3 send the inputs and the switch-back
            // setting.
            control->SetInputChangeMode(&display, mode);
            switch (mode) {
            case 0:
                control->SetInputChangeModeOff(&display, autoSwitchBack);
                break;
            case 1:
                control->SetInputChangeModeQuick(&display, primary, secondary, autoSwitchBack);
                if (changing) {
                    control->SetChangingMode(&display, changingMode);
                }
                break;
            case 2:
                control->SetInputChangeModeNormal(&display, primary, secondary, autoSwitchBack);
                break;
            case 3:
                control->SetInputChangeModeOn(&display, primary, secondary, autoSwitchBack);
                break;
            default:
                break;
            }
        },
        [](CDisplayDevice& edits) { AsPellar(edits).ClearBackupInputSettings(); });
}

namespace {

std::string OnOffText(int value)
{
    return value == 1 ? "ON" : "OFF";
}

// The power-management rows of the eco group: combo, setter, log line, and whether the row
// takes part in the eco rule on the current model type.
struct EcoPowerRow {
    int combo;
    void (CPellarDisplayDevice::*set)(int);
    std::optional<int> (CPellarDisplayDevice::*get)() const;
    const char* logFormat;
    // A function and not a stored flag: the table is built once, while the answer depends on the
    // model at the time the rule runs.
    bool (*applies)();
};

// ConnectEcoGroup connects all these rows, while UpdateEcoDependentStates uses those whose
// condition holds. A further power row needs more than an entry here: its controls in
// BuildControls, its text and list in InitOtherGroups, its getter in RefreshControls and its value
// and command in OnTransferEcoSettings.
const EcoPowerRow kEcoPowerRows[] = {
    {1202, &CPellarDisplayDevice::SetHDMIPowerManagement, &CPellarDisplayDevice::GetHDMIPowerManagement,
     "Change HDMI Power Management %s", [] { return true; }},
    {1451, &CPellarDisplayDevice::SetHDMI2PowerManagement, &CPellarDisplayDevice::GetHDMI2PowerManagement,
     "Change HDMI2 Power Management %s", [] { return IsModelIn(5, 28) || IsModel({32}); }},
    {1462, &CPellarDisplayDevice::SetHDMI3PowerManagement, &CPellarDisplayDevice::GetHDMI3PowerManagement,
     "Change HDMI3 Power Management %s", [] { return IsModel({20, 25}); }},
    {1464, &CPellarDisplayDevice::SetUSBCPowerManagement, &CPellarDisplayDevice::GetUSBCPowerManagement,
     "Change USB-C Power Management %s", [] { return IsModel({20, 25}); }},
    {1215, &CPellarDisplayDevice::SetVELTRUNKPowerManagement, &CPellarDisplayDevice::GetVELTRUNKPowerManagement,
     "Change VELTRUNK Power Management %s", [] { return ModelHasVeltrunkInput(); }},
    {1206, &CPellarDisplayDevice::SetDVI1PowerManagement, &CPellarDisplayDevice::GetDVI1PowerManagement,
     "Change DVI-D1 Power Management %s", [] { return !IsModel({20, 25}); }},
    {1208, &CPellarDisplayDevice::SetDVI2PowerManagement, &CPellarDisplayDevice::GetDVI2PowerManagement,
     "Change DVI-D2 Power Management %s", [] { return IsModel({4}) || IsModelIn(29, 31); }},
    {1210, &CPellarDisplayDevice::SetPCPowerManagement, &CPellarDisplayDevice::GetPCPowerManagement,
     "Change PC Power Management %s", [] { return true; }},
    {1238, &CPellarDisplayDevice::SetDisplayPortPowerManagement, &CPellarDisplayDevice::GetDisplayPortPowerManagement,
     "Change DisplayPort Power Management %s", [] { return IsModelIn(21, 24) || IsModelIn(26, 27); }},
    {1535, &CPellarDisplayDevice::SetSLOTPowerManagement, &CPellarDisplayDevice::GetSLOTPowerManagement,
     "Change SLOT Power Management %s", [] { return IsModel({20, 25}); }},
};

}  // namespace

// Connects the change path of the eco rows and the transfer button. Qt calls the slots of a signal
// in the order in which they were connected, and the eco combo depends on that: its value is
// stored first and the dependent rows are judged afterwards.
void CSubOtherPellarPanel::ConnectEcoGroup()
{
    QComboBox* eco = ControlAs<QComboBox>(1196);
    ConnectComboSetting(eco, {Setter(&CPellarDisplayDevice::SetEcoMode), 0, 2, false, "Change Eco Mode %s",
                              [](int value) {
                                  switch (value) {
                                  case 0:
                                      return std::string("OFF");
                                  case 1:
                                      return std::string("ON");
                                  case 2:
                                      return std::string("Input Detection");
                                  default:
                                      return std::to_string(value);
                                  }
                              }});
    if (eco != nullptr) {
        // Connected after the change path, so the rule sees the stored mode.
        connect(eco, &QComboBox::activated, this, [this] { UpdateDependentStates(); });
    }
    ConnectComboSetting(ControlAs<QComboBox>(1198),
                        {Setter(&CPellarDisplayDevice::SetNoSignalPowerOff), 0, 1, false, "Change No Signal Power OFF %s",
                         [](int value) { return std::string(value == 1 ? "Enable" : "Disable"); }});
    for (const EcoPowerRow& row : kEcoPowerRows) {
        ConnectComboSetting(ControlAs<QComboBox>(row.combo),
                            {Setter(row.set), 0, 1, false, row.logFormat, OnOffText});
    }
    ConnectComboSetting(ControlAs<QComboBox>(1212),
                        {Setter(&CPellarDisplayDevice::SetPowerSave), 0, 1, false, "Change Power Save %s", OnOffText});
    // The widest integer range means that no value is refused, since this combo holds on and off
    // on some models and modes on others. The log text names both meanings for the same reason: 0
    // is OFF or MODE1, 1 is ON or MODE2.
    ConnectComboSetting(ControlAs<QComboBox>(1532),
                        {Setter(&CPellarDisplayDevice::SetStandbyPowerExtended), std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max(), false, "Standby Power Extended %s", [](int value) {
                             return std::string(value == 0 ? "OFF/MODE1" : value == 1 ? "ON/MODE2" : "MODE3");
                         }});
    if (auto* button = ControlAs<QPushButton>(1194)) {
        connect(button, &QPushButton::clicked, this, [this] { OnTransferEcoSettings(); });
    }
}

// With eco on (1) the rows it governs are disabled; with eco off (0) or input detection (2) those
// with a known value are enabled again. An eco combo that is itself disabled does not count as on,
// whatever it shows.
void CSubOtherPellarPanel::UpdateEcoDependentStates(const CPellarDisplayDevice& display)
{
    const QWidget* ecoCombo = Control(1196);
    const int eco = SelectedData(1196);
    const bool ecoOn = ecoCombo != nullptr && ecoCombo->isEnabled() && eco == 1;
    // Only ever enables a row whose value the display has: an unknown one was disabled by the refresh.
    const auto rule = [&](int id, bool known) {
        if (ecoOn) {
            EnableControl(id, false);
        } else if (known) {
            EnableControl(id, true);
        }
    };
    rule(1198, display.GetNoSignalPowerOff().has_value());
    for (const EcoPowerRow& row : kEcoPowerRows) {
        if (!row.applies()) {
            continue;
        }
        // On these models the eco rule never re-enables the PC row.
        const bool pcFollowsMode = row.combo == 1210 && IsModel({23, 24, 26, 27});
        // Passing false for the PC row on these models blocks the enabling only. Eco on still
        // disables the row, because the rule tests that first.
        rule(row.combo, !pcFollowsMode && (display.*row.get)().has_value());
    }
    // Power save has a second condition: on models 23 to 27 an ambient light sensor that is in use
    // disables it too. An unknown sensor value counts as 0, so it does not disable anything. The
    // order matters, since the last branch would otherwise enable the row in spite of the sensor.
    if (ecoOn) {
        EnableControl(1212, false);
    } else if (IsModelIn(23, 27) && display.GetAmbientLightSensor().value_or(0) != 0) {
        EnableControl(1212, false);
    } else if (display.GetPowerSave()) {
        EnableControl(1212, true);
    }
    // The extended standby row goes by another eco value than the rest: input detection (2)
    // disables it, and eco on (1) does not.
    if (IsModel({8, 9}) || IsModelIn(19, 27) || IsModelIn(29, 31)) {
        if (eco == 2) {
            EnableControl(1532, false);
        } else if (display.GetStandbyPowerExtended()) {
            EnableControl(1532, true);
        }
    }
}

// Sends the eco settings as shown. The combos are read before the transfer starts, so the displays
// all get the same values.
void CSubOtherPellarPanel::OnTransferEcoSettings()
{
    const int eco = SelectedData(1196);
    // Shown values by combo id. An id used in the transfer below must also be in this list: the
    // map's index operator adds a missing id with the value 0, and that 0 would be sent as if it
    // had been chosen.
    std::map<int, int> shown;
    for (int id : {1198, 1202, 1451, 1462, 1464, 1215, 1206, 1208, 1210, 1238, 1535, 1212}) {
        shown[id] = SelectedData(id);
    }
    TransferToCheckedDisplays(
        "Transfer Eco Mode Setting",
        [&](CDisplayDevice& display) {
            auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(display.GetCommandControl());
            if (control == nullptr) {
                return;
            }
            control->SetEcoMode(&display, eco);
            if (eco == 1) {
                // Eco on decides the rest itself.
                return;
            }
            control->SetNoSignalPowerOff(&display, shown[1198]);
            control->SetHDMIPowerManagement(&display, shown[1202]);
            // Inputs that not every model has are guarded, because a combo missing from the layout
            // or left without entries has given -1, which is no setting.
            if (ModelHasHdmi2Input()) {
                control->SetHDMI2PowerManagement(&display, shown[1451]);
            }
            if (ModelHasHdmi3AndUsbCInputs()) {
                control->SetHDMI3PowerManagement(&display, shown[1462]);
                control->SetUSBCPowerManagement(&display, shown[1464]);
            }
            if (ModelHasVeltrunkInput()) {
                control->SetVeltrunkPowerManagement(&display, shown[1215]);
            }
            if (ModelHasDviInput()) {
                control->SetDVI1PowerManagement(&display, shown[1206]);
            }
            if (ModelHasSecondDviInput()) {
                control->SetDVI2PowerManagement(&display, shown[1208]);
            }
            if (ModelHasPcInput()) {
                control->SetPCPowerManagement(&display, shown[1210]);
            }
            if (ModelHasDisplayPortInput()) {
                control->SetDisplayPortPowerManagement(&display, shown[1238]);
            }
            if (ModelHasSlotInput()) {
                control->SetSLOTPowerManagement(&display, shown[1535]);
            }
            control->SetPowerSave(&display, shown[1212]);
        },
        [](CDisplayDevice& edits) { AsPellar(edits).ClearEcoSettings(); });
}

void CSubOtherPellarPanel::ConnectPositionGroup()
{
    // Ranges by the index of m_edits: the positions and sizes run from -100 to 100, the clock
    // phase from 0 to 30 and the dot clock from -5 to 5. kSpins goes by the same index.
    static constexpr std::array<std::pair<int, int>, 6> kRanges{{{-100, 100}, {-100, 100}, {-100, 100}, {-100, 100},
                                                                 {0, 30}, {-5, 5}}};
    static constexpr std::array<int, 6> kSpins{1180, 1226, 1151, 1154, 1178, 1172};
    for (size_t i = 0; i < m_edits.size(); ++i) {
        if (m_edits[i] != nullptr) {
            SetupIntegerSpin(*m_edits[i], kSpins[i], kRanges[i].first, kRanges[i].second);
        }
    }
    // Each combo's change path first, then what follows from the new value.
    QComboBox* pixelMode = ControlAs<QComboBox>(1026);
    ConnectComboSetting(pixelMode, {Setter(&CPellarDisplayDevice::Set11PixelMode), 0, 1, false,
                                    "Change 1:1 Pixel Mode %s", OnOffText});
    if (pixelMode != nullptr) {
        connect(pixelMode, &QComboBox::activated, this, [this] { UpdateDependentStates(); });
    }
    QComboBox* overScan = ControlAs<QComboBox>(1027);
    ConnectComboSetting(overScan, {Setter(&CPellarDisplayDevice::SetOverScan), 0, 1, false, "Change Over Scan %s",
                                   OnOffText});
    if (overScan != nullptr) {
        connect(overScan, &QComboBox::activated, this, [this] { OnOverScanChanged(); });
    }
    if (auto* button = ControlAs<QPushButton>(1141)) {
        connect(button, &QPushButton::clicked, this, [this] { RunAutoSetup(); });
    }
    if (auto* button = ControlAs<QPushButton>(1225)) {
        connect(button, &QPushButton::clicked, this, [this] { OnPositionDefault(); });
    }
}

// Runs after the new over scan value has taken the normal change path. Switching over scan off, or
// on with both sizes known, needs no reading; in all cases the dependent states are brought up to
// date at the end.
void CSubOtherPellarPanel::OnOverScanChanged()
{
    const int value = SelectedData(1027);
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    auto* display = dynamic_cast<CPellarDisplayDevice*>(shared.get());
    if (value == 1 && display != nullptr) {
        bool sizesKnown = false;
        {
            const auto lock = display->Lock();
            // Tests whether the sizes are present, not what they are: a size of 0 is known and
            // starts no reading.
            sizesKnown = display->GetHorizontalSize() && display->GetVerticalSize();
        }
        if (!sizesKnown) {
            // The sizes only come with over scan on: read the group again, then take the
            // on-screen menu the read may have opened off the screen.
            {
                // The lock covers just the clearing. It is given up before the cache is read and
                // the screen cleared, so this method does not hold it during either.
                const auto lock = display->Lock();
                display->ClearPosSizeSettings();
            }
            if (CCacheControl* cache = display->GetCacheControl()) {
                cache->ReadPositionSize(display);
            }
            if (CDisplayCommandControl* control = display->GetCommandControl()) {
                control->ClearOnScreenDisplay(display);
            }
            UpdateFromDevice();
        }
    }
    UpdateDependentStates();
}

// Works in two steps whose order matters. First tiling on a model 4 display disables the pixel
// mode and over scan rows, unless the current input is the PC input; then the size fields are
// judged by those two rows, and the second step looks at whether they are still enabled.
void CSubOtherPellarPanel::UpdatePositionDependentStates(const CPellarDisplayDevice& display)
{
    constexpr int kPcInputCode = 105;
    const PictureAdjustment* input = display.GetCurrentInput();
    const std::optional<tagTilingInfo> tiling = display.GetTilingInfo();
    if (display.GetModelType() == 4 && (input == nullptr || input->code != kPcInputCode) && tiling && tiling->enable != 0) {
        if (display.Get11PixelMode()) {
            EnableControl(1026, false);
        }
        if (display.GetOverScan()) {
            EnableControl(1027, false);
        }
    }
    const QWidget* pixel = Control(1026);
    const QWidget* overScan = Control(1027);
    // The sizes can be edited unless pixel mode is on or over scan is off. Pixel mode 0 with over
    // scan 1 leaves them enabled; changing either one disables them. A row that is disabled has no
    // say, so when tiling has disabled both rows the sizes remain enabled.
    bool sizes = true;
    if (pixel != nullptr && pixel->isEnabled() && SelectedData(1026) != 0) {
        sizes = false;
    }
    if (overScan != nullptr && overScan->isEnabled() && SelectedData(1027) == 0) {
        sizes = false;
    }
    // A size the display has not reported is left as the refresh set it, so it is not enabled by
    // accident.
    if (display.GetHorizontalSize()) {
        EnableControl(kHSizeId, sizes);
    }
    if (display.GetVerticalSize()) {
        EnableControl(kVSizeId, sizes);
    }
}

// Starts the automatic setup and asks for its state every 100 ms until it ends. Returns 0 when it
// is done, -1 if there is no suitable command control or the start fails, and -2 if the display
// reports failure or the time runs out. A negative answer to a query is returned as it is.
int CSubOtherPellarPanel::AutoSetupJob(const std::shared_ptr<CDisplayDevice>& display)
{
    auto* control = display != nullptr ? dynamic_cast<CDisplayCommandControlPellarEx*>(display->GetCommandControl())
                                       : nullptr;
    if (control == nullptr) {
        return -1;
    }
    WriteOperationLog(*display, 0, std::string_view("Click Position Auto Setup"), __FILE__, __LINE__);
    if (control->AutoSetup(display.get()) < 0) {
        return -1;
    }
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    // Starts at 1 because 0 means finished: if a query leaves the status unwritten, the setup must
    // not pass as done.
    int status = 1;
    for (;;) {
        const int result = control->GetAutoSetup(display.get(), &status);
        if (result < 0) {
            return result;
        }
        if (result == 0 || status == 0) {
            return 0;
        }
        if (result == 1) {
            return -2;
        }
        // A display that keeps answering "not yet" (or "off") is given up at the bound.
        if (clock.TickCount64() - start >= kAutoSetupBoundMs) {
            return -2;
        }
        clock.Sleep(100);
    }
}

// Runs the setup as the job of a wait dialog and reports a failure afterwards. The job keeps its
// own shared pointer, so the display stays alive even if the manager changes its current one
// meanwhile. Without a display the job returns -1, and the user still gets a message although
// nothing can be logged.
void CSubOtherPellarPanel::RunAutoSetup()
{
    const std::shared_ptr<CDisplayDevice> display = GetDisplayDeviceManager().AcquireCurrentDevice();
    CWaitDialog wait(this);
    wait.job = [display](int) { return AutoSetupJob(display); };
    wait.DoModal();
    const int result = wait.Result();
    if (result >= 0) {
        return;
    }
    // Result -1 means that the setup could not be started and has its own text; other negative
    // results share the general failure text.
    const char* key = result == -1 ? StringKey("Error.InvalidAutoSetup") : StringKey("Error.FailedAutoSetup");
    if (display != nullptr) {
        WriteOperationLog(*display, 0, std::string_view("\"" + TextByKey(key) + "\""), __FILE__, __LINE__);
    }
    // The owner panel's message box is used if the owner is a control panel, otherwise the default
    // one.
    auto* panel = qobject_cast<CSubControlPanelBase*>(Owner());
    const ConnectMessageBox box = panel != nullptr ? panel->messageBox : DefaultConnectMessageBox();
    box(this, StringKey("Word.ApplicationName"), key, MB_OK | MB_ICONHAND);
}

// Sets the positions and sizes to 0 and leaves the clock phase and dot clock alone. Fields that
// are disabled are passed over, so sizes locked by pixel mode or over scan keep their value.
void CSubOtherPellarPanel::OnPositionDefault()
{
    const std::shared_ptr<CDisplayDevice> display = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (display != nullptr) {
        WriteOperationLog(*display, 0, std::string_view("Click Position Default"), __FILE__, __LINE__);
    }
    for (int id : {kHPositionId, kVPositionId, kHSizeId, kVSizeId}) {
        CEditEx* edit = Edit(id);
        if (edit != nullptr && edit->isEnabled()) {
            edit->SetValue(0, 1);
        }
    }
}

// One table drives the settings that have their own transfer button; the mute is among them
// although it sits in the sound group. A row holds what a change does, which command a transfer
// sends and which edit is cleared. Within this method the name Control means the command class and
// not the page's lookup by id.
void CSubOtherPellarPanel::ConnectSignalGroup()
{
    using Control = CDisplayCommandControlPellarEx;
    struct SignalRow {
        int combo;
        int transfer;
        ComboSetting setting;
        const char* transferLine;
        int (Control::*send)(CDisplayDevice*, int);
        void (CPellarDisplayDevice::*clear)();
    };
    const SignalRow rows[] = {
        {1204, 1233,
         {Setter(&CPellarDisplayDevice::SetYUVRGBinSelect), 0, 2, true, "Change YUV/RGB-in Select %s",
          [](int value) { return std::string(value == 0 ? "YUV" : "RGB"); }},
         "Click Transfer YUV/RGB-in Select", &Control::SetYUVRGBinSelect, &CPellarDisplayDevice::ClearYUVRGBinSelect},
        {1220, 1232,
         {Setter(&CPellarDisplayDevice::SetVeltrunkOutSelect), 0, 6, false, "Change Veltrunk Out %s",
          GetVeltrunkOutSelectName},
         "Click Transfer Veltrunk Out", &Control::SetVeltrunkOutSelect, &CPellarDisplayDevice::ClearVeltrunkOutSelect},
        // The delay's line names the value chosen.
        {1192, 1200,
         {Setter(&CPellarDisplayDevice::SetPowerOnScreenDelay), -1, 30, false, "Change Power On Screen Delay %s",
          [](int value) { return value == -1 ? std::string("Auto") : std::to_string(value); }},
         "Click Transfer Power On Screen Delay", &Control::SetPowerOnScreenDelay,
         &CPellarDisplayDevice::ClearPowerOnScreenDelay},
        {1189, 1190,
         {Setter(&CPellarDisplayDevice::SetOsdLanguage), 0, 8, false, "Change OSD Language %s", GetOsdLanguageName},
         "Click Transfer OSD Language", &Control::SetOsdLanguage, &CPellarDisplayDevice::ClearOsdLanguage},
        {1235, 1236,
         {Setter(&CPellarDisplayDevice::SetPcInputMode), 0, 1, false, "PC input mode %s",
          [](int value) { return std::string(value == 0 ? "PC" : "PC[YPBPR]"); }},
         "Click Transfer PC input mode", &Control::SetPcInputMode, &CPellarDisplayDevice::ClearPcInputMode},
        {1229, 1228,
         {Setter(&CPellarDisplayDevice::SetAudioMute), 0, 1, false, "Change Sound Mute %s", OnOffText},
         "Click Transfer Sound", &Control::SetAudioMute, &CPellarDisplayDevice::ClearAudioMute},
    };
    for (const SignalRow& row : rows) {
        auto* combo = ControlAs<QComboBox>(row.combo);
        auto* button = ControlAs<QPushButton>(row.transfer);
        // Rows the layout lacks are passed over. A combo without a button would still get its
        // change path, since the button is tested only after that.
        if (combo == nullptr) {
            continue;
        }
        ConnectComboSetting(combo, row.setting);
        if (button == nullptr) {
            continue;
        }
        // The row is captured by value because the table is a local that no longer exists when the
        // button is clicked. The value is read at the click, once for all displays. The inner
        // functions refer to both by reference and so are valid only until this handler returns.
        connect(button, &QPushButton::clicked, this, [this, row] {
            const int value = SelectedData(row.combo);
            TransferToCheckedDisplays(
                row.transferLine,
                [&](CDisplayDevice& display) {
                    if (auto* control = dynamic_cast<Control*>(display.GetCommandControl())) {
                        (control->*row.send)(&display, value);
                    }
                },
                [&](CDisplayDevice& edits) { (AsPellar(edits).*row.clear)(); });
        });
    }
}

namespace {

// Replaces the entries with the numbers from first to last, both included, and stores each number
// as item data. Qt makes the first entry current when an empty combo is filled, so a caller that
// wants no selection must set it, as RefillDateCombo does.
void FillNumbers(QComboBox* combo, int first, int last)
{
    if (combo == nullptr) {
        return;
    }
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (int number = first; number <= last; ++number) {
        combo->addItem(QString::number(number), QVariant::fromValue<qint64>(number));
    }
}

// Does what SelectedData does for an id, but takes the combo itself, so that RefillDateCombo can
// use it without being a member of the page.
int ShownNumber(const QComboBox* combo)
{
    return combo != nullptr && combo->currentIndex() >= 0 ? static_cast<int>(combo->currentData().toLongLong()) : -1;
}

}  // namespace

// Follows the Gregorian rule: February has 29 days in 2024 and 2000 but 28 in 2100. Missing
// selections arrive as -1: such a month gives 31 days, so the full list is offered, and such a
// year counts as a common year, because -1 % 4 is -1 and not 0.
int CSubOtherPellarPanel::DaysInMonth(int year, int month)
{
    switch (month) {
    case 2:
        return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

// Gives the first entry of the year combo, whose list runs to 2099. Model 20, for example, offers
// 2022 to 2099; a model not listed starts at 2015.
int CSubOtherPellarPanel::FirstPresentYear(int modelType)
{
    switch (modelType) {
    case 14:
    case 15:
    case 16:
    case 21:
    case 28:
        return 2016;
    case 8:
    case 9:
    case 17:
        return 2017;
    case 19:
        return 2018;
    case 22:
        return 2019;
    case 23:
    case 24:
    case 26:
    case 27:
        return 2020;
    case 18:
    case 20:
    case 25:
        return 2022;
    default:
        return 2015;
    }
}

// Rebuilds the list of days for the shown year and month and keeps the chosen day where it can.
// With day 31 shown and April chosen the list has 30 entries, and min(30, 31) - 1 = 29 selects day
// 30. If no day was shown, none is selected. The old day must be read before FillNumbers clears
// the list.
void RefillDateCombo(CSettingsPageBase& page)
{
    auto* date = page.ControlAs<QComboBox>(1446);
    if (date == nullptr) {
        return;
    }
    const int year = ShownNumber(page.ControlAs<QComboBox>(1445));
    const int month = ShownNumber(page.ControlAs<QComboBox>(1203));
    const int previous = ShownNumber(date);
    const int days = CSubOtherPellarPanel::DaysInMonth(year, month);
    FillNumbers(date, 1, days);
    const QSignalBlocker blocker(date);
    date->setCurrentIndex(previous > 0 ? std::min(days, previous) - 1 : -1);
    date->update();
}

void CSubOtherPellarPanel::SetLabelText(int id, const std::string& text)
{
    if (auto* label = ControlAs<QLabel>(id)) {
        label->setText(QString::fromStdString(text));
    }
}

// Sets up the controls by variant: 1 takes a weekday and a time, 4 and 8 a full date and time, and
// 7 only shows text, which starts as dashes. Other variants get neither lists nor connections.
void CSubOtherPellarPanel::InitPresentTimeGroup()
{
    const int variant = GetPresentTimeVariant();
    if (variant == 7) {
        SetLabelText(1454, "---- / -- / --");
        SetLabelText(1459, "-- : --");
        return;
    }
    if (variant != 1 && variant != 4 && variant != 8) {
        return;
    }
    FillNumbers(ControlAs<QComboBox>(1187), 0, 23);
    FillNumbers(ControlAs<QComboBox>(1188), 0, 59);
    SetItemTextByKey(1182, StringKey("Common.MultiTransfer"));
    // The change is stored first and the list of days rebuilt after it. Only year and month ask
    // for the rebuilding, since the length of the month depends on them alone.
    const auto onChange = [this](int id, bool refill) {
        if (auto* combo = ControlAs<QComboBox>(id)) {
            connect(combo, &QComboBox::activated, this, [this, refill] {
                OnPresentTimeChanged();
                if (refill) {
                    RefillDateCombo(*this);
                }
            });
        }
    };
    onChange(1187, false);
    onChange(1188, false);
    if (variant == 1) {
        // The weekday is a setting of its own and takes the ordinary combo path, while hour and
        // minute are stored together by OnPresentTimeChanged.
        ConnectComboSetting(ControlAs<QComboBox>(1185), {Setter(&CPellarDisplayDevice::SetPresentDay), 0, 6, false,
                                                         "Change Day %s", GetWeekDayName});
    } else {
        FillNumbers(ControlAs<QComboBox>(1445), FirstPresentYear(ModelType.load()), 2099);
        FillNumbers(ControlAs<QComboBox>(1203), 1, 12);
        FillNumbers(ControlAs<QComboBox>(1446), 1, 31);
        onChange(1445, true);
        onChange(1203, true);
        onChange(1446, false);
    }
    if (auto* button = ControlAs<QPushButton>(1182)) {
        connect(button, &QPushButton::clicked, this, [this] { OnTransferPresentTime(); });
    }
}

// Shows the presentation time in the form the variant has. The caller must hold the display's lock
// and passes in the control with the focus, which is left alone.
void CSubOtherPellarPanel::RefreshPresentTime(const CPellarDisplayDevice& current, const QWidget* focus)
{
    const int variant = GetPresentTimeVariant();
    const auto show = [&](int id, const SettingGetter& getter) {
        auto* combo = ControlAs<QComboBox>(id);
        if (combo != nullptr && combo != focus && combo->count() > 0) {
            ShowBoundComboValue(combo, &current, getter);
        }
    };
    if (variant == 1) {
        show(1185, Getter(&CPellarDisplayDevice::GetPresentDay));
    } else if (variant == 4 || variant == 8) {
        // The list of days is rebuilt after the year and again after the month, and the day is
        // shown last. Shown earlier, day 31 could be missing from a list still made for a month of
        // 30 days.
        show(1445, Getter(&CPellarDisplayDevice::GetPresentYear));
        RefillDateCombo(*this);
        show(1203, Getter(&CPellarDisplayDevice::GetPresentMonth));
        RefillDateCombo(*this);
        show(1446, Getter(&CPellarDisplayDevice::GetPresentDate));
    } else if (variant == 7) {
        // Read only, from the display itself: the edit copy never holds a time on this model.
        const auto year = current.GetPresentYear();
        const auto month = current.GetPresentMonth();
        const auto date = current.GetPresentDate();
        const auto hour = current.GetPresentHour();
        const auto minute = current.GetPresentMinute();
        const auto two = [](int value) { return QString::asprintf("%02d", value).toStdString(); };
        // Date and time are judged separately, and each is shown whole or not at all: if only the
        // month is unknown, year and day turn into dashes as well, while the time can still
        // appear.
        const bool dateKnown = year && month && date;
        const bool timeKnown = hour && minute;
        // Puts the values into the text if it has places for them; a text without any is shown as
        // it stands.
        const auto fill = [](const char* key, std::initializer_list<TextArgument> arguments) {
            const std::string format = TextByKey(key);
            return format.find("%s") != std::string::npos ? SubstituteText(format, arguments) : format;
        };
        SetLabelText(1454, fill(StringKey("OSD.PRESENTTIME.DATEREADONLY"),
                               {dateKnown ? QString::asprintf("%04d", *year).toStdString() : std::string("----"),
                                dateKnown ? two(*month) : std::string("--"), dateKnown ? two(*date) : std::string("--")}));
        SetLabelText(1459, fill(StringKey("OSD.PRESENTTIME.TIMEREADONLY"),
                               {timeKnown ? two(*hour) : std::string("--"), timeKnown ? two(*minute) : std::string("--")}));
        return;
    } else {
        return;
    }
    // Reached for variants 1, 4 and 8, which share the hour and minute combos.
    show(1187, Getter(&CPellarDisplayDevice::GetPresentHour));
    show(1188, Getter(&CPellarDisplayDevice::GetPresentMinute));
}

// Stores the parts together, because the setters take a whole time or a whole date and time.
// Changing just the minute therefore stores the shown hour again, and for variants 4 and 8 the
// shown date too.
void CSubOtherPellarPanel::OnPresentTimeChanged()
{
    const int variant = GetPresentTimeVariant();
    const int hour = SelectedData(1187);
    const int minute = SelectedData(1188);
    if (variant == 1) {
        CommitChange([&](CDisplayDevice& device) { AsPellar(device).SetPresentTime(hour, minute); }, false);
        LogAction("Change Present Time %d:%d", {hour, minute}, __FILE__, __LINE__);
    } else if (variant == 4 || variant == 8) {
        const int year = SelectedData(1445);
        const int month = SelectedData(1203);
        // The day combo may still show a day that the new month lacks, because its list is rebuilt
        // only after this handler has stored the change. With 31 shown and April just chosen,
        // min(30, 31) stores day 30.
        const int date = std::min(DaysInMonth(year, month), SelectedData(1446));
        CommitChange(
            [&](CDisplayDevice& device) { AsPellar(device).SetDateAndTime(year, month, date, hour, minute); }, false);
        UpdateFromDevice();
    }
}

// Sends the shown time to the checked displays; variants without editable fields do nothing. All
// combos are read up front, and those the layout lacks give -1, but the variant decides which
// values are sent: variant 1 uses the weekday and time, variants 4 and 8 the full date and time.
void CSubOtherPellarPanel::OnTransferPresentTime()
{
    const int variant = GetPresentTimeVariant();
    if (variant != 1 && variant != 4 && variant != 8) {
        return;
    }
    const int day = SelectedData(1185);
    const int hour = SelectedData(1187);
    const int minute = SelectedData(1188);
    const int year = SelectedData(1445);
    const int month = SelectedData(1203);
    const int date = SelectedData(1446);
    TransferToCheckedDisplays(
        "Transfer Present Time",
        [&](CDisplayDevice& display) {
            auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(display.GetCommandControl());
            if (control == nullptr) {
                return;
            }
            if (variant == 1) {
                control->SetPresentDay(&display, day);
                control->SetPresentTime(&display, hour, minute);
            } else {
                control->SetDateAndTime(&display, year, month, date, hour, minute);
            }
        },
        [](CDisplayDevice& edits) { AsPellar(edits).ClearDateTime(); });
}
