/*
 * Runs a settings page that shows the current display's cached values together with the page's own
 * edit copy of pending changes. BuildControls creates and registers the widgets; the Init and
 * Connect methods then look them up by id, so it has to come first. UpdateFromDevice shows the
 * values first and applies the rules between rows second, because several rules only re-enable a
 * row whose value is known. A user's pick travels through a commit helper, while the transfer
 * buttons send what the page shows to the checked displays. The refresh reads the display's cached
 * values under its lock.
 */
#include "view/settings/subotherpanelbase.h"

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
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "platform/clock.h"
#include "view/settings/subcontrolpanelbase.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>


namespace OtherPage {

// The model type is loaded once, so the whole list is compared with the same value even if another
// thread changes it meanwhile. An empty list gives false.
bool IsModel(std::initializer_list<int> types)
{
    const int model = ModelType.load();
    for (int type : types) {
        if (type == model) {
            return true;
        }
    }
    return false;
}

// Both ends belong to the range: IsModelIn(5, 13) holds for 5 and for 13. As in IsModel, one load
// serves both comparisons.
bool IsModelIn(int first, int last)
{
    const int model = ModelType.load();
    return model >= first && model <= last;
}

// An unchecked cast: the caller must already know that the object is a CPellarDisplayDevice. The
// edit copy is one by construction, and the current display is tested with dynamic_cast before it
// gets here. Any other type would be undefined behaviour.
const CPellarDisplayDevice& AsPellar(const CDisplayDevice& device)
{
    return static_cast<const CPellarDisplayDevice&>(device);
}

CPellarDisplayDevice& AsPellar(CDisplayDevice& device)
{
    return static_cast<CPellarDisplayDevice&>(device);
}

}  // namespace OtherPage

using namespace OtherPage;

namespace {

// Pairs a control id with the key of its text, for the tables that label many controls in one
// loop. The key is a plain pointer and is not owned.
struct LabelKey {
    int id;
    const char* key;
};

// The spin buttons of the position group's six edits, in the order of the edits.
constexpr std::array<int, 6> kPositionSpinIds{1180, 1226, 1151, 1154, 1178, 1172};

}  // namespace

// The edit copy is created here as a CPellarDisplayDevice, which is what lets EditCopy cast
// without a check. It is made for the model type in force at this moment, so the type has to be
// set before the page is constructed.
CSubOtherPanelBase::CSubOtherPanelBase(IDisplayCommands& commands, int templateId, int pageCode, CDialogBase* owner)
    : CSettingsPageBase(commands, templateId, pageCode, StringKey("Sub.Other"),
                        std::make_unique<CPellarDisplayDevice>(ModelType.load(), -1), owner)
{
}

CSubOtherPanelBase::~CSubOtherPanelBase() = default;

// Gives write access even from const methods, because the edit copy is a separate object behind a
// pointer. The pointer is dereferenced at once, so an edit device has to exist.
CPellarDisplayDevice& CSubOtherPanelBase::EditCopy() const
{
    return AsPellar(*GetEditDevice());
}

// The combo id alone decides whether the row exists: when the template lacks it, neither label nor
// button is created and the result is null. The row is appended below what the grid already holds,
// so the order of the calls is the order on screen. A transferId of 0 means a row without a
// button.
QComboBox* CSubOtherPanelBase::AddComboRow(QGridLayout* grid, int labelId, int comboId, int transferId)
{
    if (!HasControl(comboId)) {
        return nullptr;
    }
    const int row = grid->rowCount();
    grid->addWidget(Register(labelId, new QLabel(this)), row, 0);
    auto* combo = Register(comboId, new CComboEx(this));
    // Never narrower than its widest item; a row with a transfer button leaves it the room.
    combo->setMinimumWidth(transferId != 0 ? 80 : 150);
    grid->addWidget(combo, row, 1);
    if (transferId != 0) {
        grid->addWidget(Register(transferId, new QPushButton(this)), row, 2);
    }
    return combo;
}

// Creates the widgets in two columns, backup input and power on the left, signal, position, time
// and sound on the right. Labels, buttons and lists stay empty here; the Init methods fill them
// later by id. Rows made through AddComboRow drop out when the template lacks their combo, so one
// routine serves templates with different sets of rows.
void CSubOtherPanelBase::BuildControls()
{
    const auto [left, right] = AddColumns();
    if (HasControl(1333)) {
        left->addWidget(Register(1333, new QLabel(this)));
    }

    // Backup input.
    QGridLayout* backup = AddGroup(kBackupTitleId, left);
    AddComboRow(backup, 1214, kInputChangeModeId);
    AddComboRow(backup, 1216, kPrimaryInputId);
    AddComboRow(backup, 1217, kSecondaryInputId);
    AddComboRow(backup, 1403, kAutoSwitchBackId);
    AddComboRow(backup, 1404, kChangingModeId);
    backup->addWidget(Register(kBackupTransferId, new QPushButton(this)), backup->rowCount(), 1);

    // Eco and power management.
    QGridLayout* eco = AddGroup(HasControl(1193) ? 1193 : 1455, left);
    // Templates number the label of this row in one of two ways, while the combo is 1196 in both,
    // so later code can address the combo without asking which template it has.
    AddComboRow(eco, HasControl(1195) ? 1195 : 1456, 1196);
    AddComboRow(eco, 1197, 1198);
    // Label and combo ids from top to bottom. Reordering the pairs changes only the layout, since
    // the refresh and the handlers find the combos by id. A new power row also needs an entry in
    // the row table of RefreshControls and, if the eco mode governs it, in kEcoPowerRows.
    static constexpr std::pair<int, int> kEcoRows[] = {{1201, 1202}, {1450, 1451}, {1461, 1462}, {1463, 1464},
                                                       {1237, 1238}, {1493, 1215}, {1205, 1206}, {1207, 1208},
                                                       {1534, 1535}, {1209, 1210}, {1211, 1212}, {1531, 1532}};
    for (const auto& [label, combo] : kEcoRows) {
        AddComboRow(eco, label, combo);
    }
    // The row count is read after the loop, so the button lands below the last row however many of
    // them the template has.
    eco->addWidget(Register(1194, new QPushButton(this)), eco->rowCount(), 1);
    // The stretch takes up the spare height, which keeps the groups at the top of the column.
    left->addStretch(1);

    if (HasControl(1339)) {
        right->addWidget(Register(1339, new QLabel(this)));
    }
    // Signal, output, OSD.
    auto* signalBox = new QWidget(this);
    right->addWidget(signalBox);
    auto* signal = new QGridLayout(signalBox);
    signal->setContentsMargins(0, 0, 0, 0);
    AddComboRow(signal, 1219, 1204, 1233);
    AddComboRow(signal, 1218, 1220, 1232);
    AddComboRow(signal, 1191, 1192, 1200);
    AddComboRow(signal, 1199, 1189, 1190);
    AddComboRow(signal, 1234, 1235, 1236);

    // Position and size.
    QGridLayout* position = AddGroup(1223, right);
    // The position in this table is an index shared by kPositionSpinIds, m_edits, the BindEdit
    // calls below, kRanges in ConnectPositionGroup and editGetters in RefreshControls. Moving an
    // entry here without moving it in the others would pair an edit with the wrong spin, range,
    // setter or getter.
    static constexpr std::array<std::pair<int, int>, 6> kEditRows{
        {{1334, kHPositionId}, {1145, kVPositionId}, {1147, kHSizeId}, {1148, kVSizeId}, {1146, kClockPhaseId},
         {1149, kDotClockId}}};
    // Two values a row (horizontal beside vertical), each an edit with its spin buttons, so that
    // the group leaves room for the rest of the column.
    const int firstRow = position->rowCount();
    for (size_t i = 0; i < kEditRows.size(); ++i) {
        // Even indexes go to the left half and odd ones to the right half, three columns each. For
        // i = 3, the vertical size, the row is firstRow + 1 and the column 3, so the label sits in
        // column 3, the edit in 4 and the spin in 5.
        const int row = firstRow + static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2) * 3;
        position->addWidget(Register(kEditRows[i].first, new QLabel(this)), row, column);
        auto* edit = Register(kEditRows[i].second, new CEditEx(this));
        edit->numeric = 1;
        // Negative numbers have to be accepted: ConnectPositionGroup gives the positions and sizes
        // a range from -100 and the dot clock one from -5.
        edit->unsignedOnly = 0;
        edit->setMaximumWidth(60);
        position->addWidget(edit, row, column + 1);
        position->addWidget(Register(kPositionSpinIds[i], new CSpinButtonCtrl(this)), row, column + 2);
        m_edits[i] = edit;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Register(1141, new QPushButton(this)));
    buttons->addWidget(Register(1225, new QPushButton(this)));
    const int buttonRow = position->rowCount();
    // Spans all six columns, the two halves of three that the edit rows use.
    position->addLayout(buttons, buttonRow, 0, 1, 6);
    // 1:1 pixel mode beside over scan.
    const int comboRow = buttonRow + 1;
    // The third number is the first column of the half, 0 or 3, as for the edits above. The combo
    // spans two columns, the width of an edit plus its spin. Both pairs have a fixed place in one
    // row, so a combo the template lacks leaves its half empty and does not move the other.
    for (const auto& [label, combo, column] : {std::tuple{1243, 1026, 0}, std::tuple{1246, 1027, 3}}) {
        if (HasControl(combo)) {
            position->addWidget(Register(label, new QLabel(this)), comboRow, column);
            position->addWidget(Register(combo, new CComboEx(this)), comboRow, column + 1, 1, 2);
        }
    }

    // Presentation time: the day-of-week clock or the full date.
    const bool weekClock = HasControl(1181);
    // The presence of 1181 tells the two layouts of this group apart. Both use 1187 for the hour,
    // 1188 for the minute and 1182 for the transfer button, so the code that reads the time need
    // not know which layout was built.
    QGridLayout* time = AddGroup(weekClock ? 1181 : 1447, right);
    if (weekClock) {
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
        // Label 1184 heads the weekday list in the other layout and the day of the month here.
        // InitPresentTimeGroup gives it the text that fits the layout.
        AddComboRow(time, 1184, 1446);
        AddComboRow(time, 1457, 1187);
        AddComboRow(time, 1458, 1188);
        // The read-only date and time with their note.
        for (int id : {1454, 1459, 1460}) {
            if (HasControl(id)) {
                time->addWidget(Register(id, new QLabel(this)), time->rowCount(), 0, 1, 2);
            }
        }
    }
    time->addWidget(Register(1182, new QPushButton(this)), time->rowCount(), 1);

    // Sound.
    QGridLayout* sound = AddGroup(1384, right);
    AddComboRow(sound, 1224, 1229, 1228);
    right->addStretch(1);

    // Needs the loop above to have filled m_edits, and follows its order: index 0 is the
    // horizontal position, index 5 the dot clock.
    BindEdit(m_edits[0], Setter(&CPellarDisplayDevice::SetHorizontalPosition), "H Pos");
    BindEdit(m_edits[1], Setter(&CPellarDisplayDevice::SetVerticalPosition), "V Pos");
    BindEdit(m_edits[2], Setter(&CPellarDisplayDevice::SetHorizontalSize), "H Size");
    BindEdit(m_edits[3], Setter(&CPellarDisplayDevice::SetVerticalSize), "V Size");
    BindEdit(m_edits[4], Setter(&CPellarDisplayDevice::SetClockPhase), "Clock Phase");
    BindEdit(m_edits[5], Setter(&CPellarDisplayDevice::SetDotClock), "Dot Clock");
}

// Ids without a control are skipped, so a caller may list a whole row whatever the template holds.
// The widgets are hidden but stay registered, and later lookups by id still find them.
void CSubOtherPanelBase::HideRow(std::initializer_list<int> ids)
{
    for (int id : ids) {
        if (QWidget* control = Control(id)) {
            control->hide();
        }
    }
}

// Sets the texts and lists of the backup group and connects its handlers. The two tables come from
// the caller because the wording of these options can differ between pages. The handlers read the
// chosen value back from the list, so they are given an id at most, never the value.
void CSubOtherPanelBase::InitBackupInputGroup(OsdOptionTable enableDisable, OsdOptionTable changingModes)
{
    // Decides nothing but the group's title. Models 19 and 24 get the fail-over wording, while 20
    // and 25 fall between the ranges and get the backup wording.
    const bool failOver = IsModelIn(5, 13) || IsModel({19}) || IsModelIn(21, 24) || IsModelIn(26, 31);
    if (auto* box = ControlAs<QGroupBox>(kBackupTitleId)) {
        box->setTitle(UiLabelByKey(failOver ? StringKey("Other.FailOverFailBack") : StringKey("Other.BackupInputSettings")));
    }
    SetItemTextByKey(1214, StringKey("OSD.BACKUP_INPUT.InputChangeMode"));
    FillComboFromTable(ControlAs<QComboBox>(kInputChangeModeId), InputChangeModeTable());
    SetItemTextByKey(1216, StringKey("OSD.BACKUP_INPUT.PrimaryBackupInput"));
    SetItemTextByKey(1217, StringKey("OSD.BACKUP_INPUT.SecondaryBackupInput"));
    // A first filling with the inputs of mode 1. RefreshBackupInput replaces it with the table of
    // the mode the page really shows. An empty table leaves both lists as they are.
    const OsdOptionTable shortList = BackupInputTable(1);
    if (!shortList.empty()) {
        FillComboFromTable(ControlAs<QComboBox>(kPrimaryInputId), shortList);
        FillComboFromTable(ControlAs<QComboBox>(kSecondaryInputId), shortList);
    }
    SetItemTextByKey(1403, StringKey("OSD.BACKUP_INPUT.AutoSwitchBackMode"));
    FillComboFromTable(ControlAs<QComboBox>(kAutoSwitchBackId), enableDisable);
    if (HasChangingMode()) {
        SetItemTextByKey(1404, StringKey("OSD.BACKUP_INPUT.ChangingMode"));
        FillComboFromTable(ControlAs<QComboBox>(kChangingModeId), changingModes);
    }
    SetItemTextByKey(kBackupTransferId, StringKey("Common.MultiTransfer"));

    ConnectChoice(kInputChangeModeId, [this] { OnInputChangeModeChanged(); });
    ConnectChoice(kPrimaryInputId, [this] { OnBackupInputChanged(kPrimaryInputId); });
    ConnectChoice(kSecondaryInputId, [this] { OnBackupInputChanged(kSecondaryInputId); });
    ConnectChoice(kAutoSwitchBackId, [this] { OnAutoSwitchBackChanged(); });
    ConnectChoice(kChangingModeId, [this] { OnChangingModeChanged(); });
    if (auto* button = ControlAs<QPushButton>(kBackupTransferId)) {
        connect(button, &QPushButton::clicked, this, [this] { OnTransferBackupInput(); });
    }
}

// Each item carries its value as data, and that value differs from its row: Auto is row 0 with -1,
// off is row 1 with 0, and 30 seconds is row 31 with 30. ConnectSignalGroup accepts the same
// range, -1 to 30, so a longer list needs both places changed.
void CSubOtherPanelBase::FillPowerOnDelayList()
{
    if (auto* delay = ControlAs<QComboBox>(1192)) {
        delay->clear();
        delay->addItem(UiLabelByKey(StringKey("OSD.Auto")), QVariant::fromValue<qint64>(-1));
        delay->addItem(UiLabelByKey(StringKey("OSD.Off1")), QVariant::fromValue<qint64>(0));
        for (int seconds = 1; seconds <= 30; ++seconds) {
            delay->addItem(QString::number(seconds), QVariant::fromValue<qint64>(seconds));
        }
    }
}

// Has to follow BuildControls: ConnectPositionGroup, called from here, passes over edits that are
// still null, and those would be left without a spin range.
void CSubOtherPanelBase::InitPositionAndSoundGroups(OsdOptionTable onOff)
{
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
        FillComboFromTable(ControlAs<QComboBox>(id), onOff);
    }
    ConnectPositionGroup();
    if (auto* box = ControlAs<QGroupBox>(1384)) {
        box->setTitle(UiLabelByKey(StringKey("Other.SoundSettings")));
    }
    SetItemTextByKey(1228, StringKey("Common.MultiTransfer"));
}

// Setting a font on a group box also reaches the widgets inside it, so after each title is made
// bold the page's font is put back on the children. It therefore has to run once the groups hold
// their rows; a widget added later would inherit the title font.
void CSubOtherPanelBase::ApplyTitleFont()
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
            // QFont reports a pixel size of -1 when the font was given in points. Setting the size
            // in the unit the font really uses marks it as explicit without changing it.
            if (rows.pixelSize() > 0) {
                rows.setPixelSize(rows.pixelSize());
            } else {
                rows.setPointSizeF(rows.pointSizeF());
            }
            // The search is recursive, so widgets nested deeper inside the group get the page font
            // as well.
            for (QWidget* child : title->findChildren<QWidget*>()) {
                child->setFont(rows);
            }
        }
    }
}

// Returns what the list shows, which may be a pick not yet stored anywhere. With nothing usable
// selected the value can lie outside 0 to 3, so callers check the range before they store it.
int CSubOtherPanelBase::ShownInputChangeMode() const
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
    // With the mode or the input unknown the list keeps its present selection.
    if (!display.GetInputChangeMode() || !input) {
        return;
    }
    // Row 0 is also the result for a code the table does not contain. With a table of codes 1, 4
    // and 7 and an input of 7, the loop stops at i = 2 and row 2 is selected; an input of 9
    // selects row 0.
    int row = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].code == *input) {
            row = static_cast<int>(i);
            break;
        }
    }
    const QSignalBlocker blocker(combo);
    // The row is an index into the table, so it fits only if the list was filled from the same
    // table in the same order. The count check covers a list that is shorter than the table.
    combo->setCurrentIndex(row < combo->count() ? row : 0);
}

}  // namespace

// For callers that do not hold the display: it fetches the current one and locks it itself.
// RefreshBackupInput already runs under that lock and calls SelectBackupInputOf directly. Ids
// other than the two input lists are ignored, as is a display of another type.
void SelectCurrentBackupInput(CSettingsPageBase& page, int comboId, OsdOptionTable table)
{
    if (comboId != CSubOtherPanelBase::kPrimaryInputId && comboId != CSubOtherPanelBase::kSecondaryInputId) {
        return;
    }
    // The shared pointer has to live to the end of the function, because both the raw pointer and
    // the lock below refer to the object it keeps alive.
    const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
    const auto* display = dynamic_cast<const CPellarDisplayDevice*>(current.get());
    if (display == nullptr) {
        return;
    }
    const auto lock = display->Lock();
    SelectBackupInputOf(*display, page.ControlAs<QComboBox>(comboId), comboId == CSubOtherPanelBase::kPrimaryInputId,
                        table);
}

// The caller must hold the display's lock. The order matters: the mode is shown first, the mode
// shown then picks the table for the two input lists, and only after they are refilled can their
// values be selected.
void CSubOtherPanelBase::RefreshBackupInput(const CPellarDisplayDevice& current)
{
    QWidget* focus = GetFocusAcrossThreads();
    // Yields null for the list that has the focus, so that a refresh does not change a selection
    // the user is working on.
    const auto combo = [&](int id) -> QComboBox* {
        auto* control = ControlAs<QComboBox>(id);
        return control == focus ? nullptr : control;
    };
    ShowBoundComboValue(combo(kInputChangeModeId), &current, Getter(&CPellarDisplayDevice::GetInputChangeMode));
    // Read back from the list and not from the display, so a mode the user has picked but not sent
    // decides which inputs are offered.
    const int mode = ShownInputChangeMode();
    const OsdOptionTable table = BackupInputTable(mode);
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
    // Builds the getter for one of the two inputs. The parameter primary is captured by value
    // because it is gone by the time the returned getter runs. If the display's cached mode is 1
    // but the page shows 3, the display's side answers with its pair for mode 3, so the lists
    // match the mode on screen.
    const auto pairOf = [&, mode](bool primary) -> SettingGetter {
        return [&, mode, primary](const CDisplayDevice& device) -> std::optional<int> {
            const auto& pellar = AsPellar(device);
            // The same getter serves both objects, and the address tells them apart: the edit copy
            // holds one pair, the display one pair for each mode.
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
    if (HasChangingMode()) {
        ShowBoundComboValue(combo(kChangingModeId), &current, Getter(&CPellarDisplayDevice::GetChangingMode));
    }
}

void CSubOtherPanelBase::ClearEditData()
{
    // The clock picked but not yet whole goes with the page's other edits.
    m_clockPicks.clear();
    CSettingsPageBase::ClearEditData();
}

// Does nothing without a current display or with one of another type, and that check is what
// permits the AsPellar cast. RefreshControls releases the display's lock when it returns, and
// UpdateDependentStates then takes it again for itself. The dependent rules come last because the
// refresh sets enabled states they must be able to override.
void CSubOtherPanelBase::UpdateFromDevice()
{
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (shared == nullptr || dynamic_cast<CPellarDisplayDevice*>(shared.get()) == nullptr) {
        return;
    }
    CopyCurrentInputAndPictureMode(GetEditDevice());
    RefreshControls(AsPellar(*shared));
    UpdateDependentStates();
}

// Shows the values and leaves the rules between rows to UpdateDependentStates. The helpers called
// from here read the display without locking it, relying on the lock taken at the top, which is
// held to the end.
void CSubOtherPanelBase::RefreshControls(const CPellarDisplayDevice& current)
{
    // The completion thread writes the cached values meanwhile. Nothing below asks the device
    // manager for anything while the display is locked.
    const auto lock = current.Lock();
    QWidget* focus = GetFocusAcrossThreads();
    // Leaves out a combo that the template lacks, that has the focus, or that has no items yet and
    // so could not select anything. The companions are further control ids handed along with the
    // row.
    const auto show = [&](int id, const SettingGetter& getter, std::initializer_list<int> companions = {}) {
        auto* combo = ControlAs<QComboBox>(id);
        if (combo != nullptr && combo != focus && combo->count() > 0) {
            ShowBoundComboValue(combo, &current, getter, companions);
        }
    };

    RefreshBackupInput(current);

    // Rows in screen order; a row the model lacks keeps its state.
    const std::pair<int, SettingGetter> rows[] = {
        {1196, Getter(&CPellarDisplayDevice::GetEcoMode)},
        {1198, Getter(&CPellarDisplayDevice::GetNoSignalPowerOff)},
        {1202, Getter(&CPellarDisplayDevice::GetHDMIPowerManagement)},
        {1451, Getter(&CPellarDisplayDevice::GetHDMI2PowerManagement)},
        {1462, Getter(&CPellarDisplayDevice::GetHDMI3PowerManagement)},
        {1464, Getter(&CPellarDisplayDevice::GetUSBCPowerManagement)},
        {1215, Getter(&CPellarDisplayDevice::GetVELTRUNKPowerManagement)},
        {1206, Getter(&CPellarDisplayDevice::GetDVI1PowerManagement)},
        {1208, Getter(&CPellarDisplayDevice::GetDVI2PowerManagement)},
        {1210, Getter(&CPellarDisplayDevice::GetPCPowerManagement)},
        {1238, Getter(&CPellarDisplayDevice::GetDisplayPortPowerManagement)},
        {1535, Getter(&CPellarDisplayDevice::GetSLOTPowerManagement)},
        {1212, Getter(&CPellarDisplayDevice::GetPowerSave)},
        {1532, Getter(&CPellarDisplayDevice::GetStandbyPowerExtended)},
        {1204, Getter(&CPellarDisplayDevice::GetYUVRGBinSelect)},
        {1220, Getter(&CPellarDisplayDevice::GetVeltrunkOutSelect)},
        {1192, Getter(&CPellarDisplayDevice::GetPowerOnScreenDelay)},
        {1189, Getter(&CPellarDisplayDevice::GetOsdLanguage)},
        {1235, Getter(&CPellarDisplayDevice::GetPcInputMode)},
    };
    for (const auto& [id, getter] : rows) {
        if (!ShowsRow(id, current)) {
            continue;
        }
        if (id == 1204) {
            // The YUV/RGB select takes its transfer button along.
            show(id, getter, {1233});
        } else {
            show(id, getter);
        }
    }

    RefreshPresentTime(current, focus);

    const std::array<SettingGetter, 6> editGetters{
        Getter(&CPellarDisplayDevice::GetHorizontalPosition), Getter(&CPellarDisplayDevice::GetVerticalPosition),
        Getter(&CPellarDisplayDevice::GetHorizontalSize),     Getter(&CPellarDisplayDevice::GetVerticalSize),
        Getter(&CPellarDisplayDevice::GetClockPhase),         Getter(&CPellarDisplayDevice::GetDotClock)};
    // The getters follow the order of m_edits. The edit with the focus is passed over, so a number
    // being typed is not overwritten by a refresh.
    for (size_t i = 0; i < m_edits.size(); ++i) {
        if (m_edits[i] != focus) {
            ShowBoundEditValue(m_edits[i], &current, editGetters[i]);
        }
    }

    show(1026, Getter(&CPellarDisplayDevice::Get11PixelMode));
    show(1027, Getter(&CPellarDisplayDevice::GetOverScan));
    show(1229, Getter(&CPellarDisplayDevice::GetAudioMute));
}

// Applies the rules between rows and writes no value. It takes the lock once for its three
// helpers, which receive the locked display and do not fetch it again. Handlers also call it on
// its own when a pick changes what other rows allow but no new values have to be shown.
void CSubOtherPanelBase::UpdateDependentStates()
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

// The rules follow the mode the list shows, and only while that list is enabled. Mode 0 disables
// the inputs, the switch-back and the changing mode, and the early return keeps the enabling part
// below from undoing that. A disabled mode list imposes nothing and goes straight to the enabling
// part.
void CSubOtherPanelBase::UpdateBackupDependentStates(const CPellarDisplayDevice& display)
{
    const QWidget* modeCombo = Control(kInputChangeModeId);
    const bool modeEnabled = modeCombo != nullptr && modeCombo->isEnabled();
    const int mode = ShownInputChangeMode();
    const bool changing = HasChangingMode();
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

// Stores the mode shown along with the change, and stores it first: the callbacks for the inputs
// and the switch-back test GetInputChangeMode and would drop their value on an object without a
// mode. With mode 3 shown and input 5 picked as primary, the object gets mode 3 and then primary
// input 5. A shown mode outside 0 to 3 is not written.
void CSubOtherPanelBase::CommitBackupChange(const std::function<void(CPellarDisplayDevice&)>& store)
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

void CSubOtherPanelBase::OnInputChangeModeChanged()
{
    const int mode = ShownInputChangeMode();
    // The question comes up when an edited changing mode would be lost: the page has that setting,
    // the edit copy holds a value for it, the new mode is not 1, the one it belongs to, and
    // AutoTransfer is 0. In the other cases the edited value is left alone.
    if (HasChangingMode() && EditCopy().GetChangingMode() && mode != 1 &&
        AutoTransfer.load() == 0) {
        if (MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Question.ClearEditData"), MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            // The new mode has not been stored yet, so a refresh from the stored values replaces
            // the pick the user has just taken back.
            UpdateFromDevice();
            UpdateDependentStates();
            return;
        }
        EditCopy().ClearChangingMode();
    }
    LogAction("Change Backup Input Change Mode %s", {GetInputChangeModeName(mode)}, __FILE__, __LINE__);
    // A separate object for the change, owned here until the function returns; ApplyEditedSettings
    // gets only a raw pointer to it. The mode goes into both objects: into the edit copy for the
    // page to show, and into this one to be applied.
    std::unique_ptr<CDisplayDevice> settings = MakeSettingsObject(EditCopy());
    if (mode >= 0 && mode <= 3) {
        EditCopy().SetInputChangeMode(mode);
        AsPellar(*settings).SetInputChangeMode(mode);
    }
    // Has to follow the storing of the mode. The refresh refills the two input lists with the
    // inputs of the new mode and applies the rules between the rows.
    UpdateFromDevice();
    ApplyEditedSettings(Commands(), settings.get());
}

// One handler for both lists; the id decides which input is set and which line is logged. Codes
// outside 0 to 17 are logged but not stored.
void CSubOtherPanelBase::OnBackupInputChanged(int comboId)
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

void CSubOtherPanelBase::OnAutoSwitchBackChanged()
{
    const int value = SelectedData(kAutoSwitchBackId);
    LogAction("Change Auto return main input %s", {value == 1 ? "Enable" : "Disable"}, __FILE__, __LINE__);
    CommitBackupChange([&](CPellarDisplayDevice& device) {
        // The mode check normally passes because CommitBackupChange has just written the mode
        // shown. If the page shows none and the object holds none, the value is dropped.
        if ((value == 0 || value == 1) && device.GetInputChangeMode()) {
            device.SetAutoSwitchBackMode(value);
        }
    });
}

void CSubOtherPanelBase::OnChangingModeChanged()
{
    const int value = SelectedData(kChangingModeId);
    LogAction("Change Backup Changing Mode %s", {GetChangingModeName(value)}, __FILE__, __LINE__);
    CommitBackupChange([&](CPellarDisplayDevice& device) {
        if (value == 0 || value == 1) {
            device.SetChangingMode(value);
        }
    });
    UpdateFromDevice();
}

// The shown values are read once, before the transfer, so all checked displays are sent the same
// set.
void CSubOtherPanelBase::OnTransferBackupInput()
{
    // The mode goes out when the page shows one; its inputs and switch-back only when the page
    // shows every one the mode takes, and the changing mode when it shows that.
    const std::optional<int> mode = ShownData(kInputChangeModeId);
    if (!mode) {
        return;
    }
    const std::optional<int> primary = ShownData(kPrimaryInputId);
    const std::optional<int> secondary = ShownData(kSecondaryInputId);
    const std::optional<int> autoSwitchBack = ShownData(kAutoSwitchBackId);
    const bool changing = HasChangingMode();
    const std::optional<int> changingMode = changing ? ShownData(kChangingModeId) : std::nullopt;
    // The two inputs and the switch-back go out together or not at all. With both inputs shown but
    // no switch-back, a transfer in mode 1 sends the mode and, where shown, the changing mode, and
    // leaves the inputs out.
    const bool inputsShown = primary && secondary && autoSwitchBack;
    TransferToCheckedDisplays(
        "Transfer Backup Input",
        [&](CDisplayDevice& display) {
            // Checked displays driven by another kind of command control are passed over without a
            // message.
            auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(display.GetCommandControl());
            if (control == nullptr) {
                return;
            }
            // The mode itself is sent first, then the details that go with it: mode 0 takes the
            // switch-back alone, modes 1 to 3 the inputs too, and only mode 1 the changing mode.
            control->SetInputChangeMode(&display, *mode);
            switch (*mode) {
            case 0:
                if (autoSwitchBack) {
                    control->SetInputChangeModeOff(&display, *autoSwitchBack);
                }
                break;
            case 1:
                if (inputsShown) {
                    control->SetInputChangeModeQuick(&display, *primary, *secondary, *autoSwitchBack);
                }
                if (changingMode) {
                    control->SetChangingMode(&display, *changingMode);
                }
                break;
            case 2:
                if (inputsShown) {
                    control->SetInputChangeModeNormal(&display, *primary, *secondary, *autoSwitchBack);
                }
                break;
            case 3:
                if (inputsShown) {
                    control->SetInputChangeModeOn(&display, *primary, *secondary, *autoSwitchBack);
                }
                break;
            default:
                break;
            }
        },
        [](CDisplayDevice& edits) { AsPellar(edits).ClearBackupInputSettings(); });
}

namespace {

// Whatever is not 1 reads as OFF.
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
    // A function and not a stored flag, so the model type is looked up whenever the rule runs and
    // not once when the table is set up.
    bool (*applies)();
};

// Used in two places: ConnectEcoGroup connects each row whose combo exists, whatever the model,
// while UpdateEcoDependentStates asks applies first and leaves the other rows' enabled state
// alone. The log format must contain one %s for the ON or OFF text.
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

void CSubOtherPanelBase::ConnectEcoGroup()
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
    // Qt calls the slots of a signal in the order they were connected, which is why this second
    // connection has to stay below the ConnectComboSetting call.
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
    ConnectComboSetting(ControlAs<QComboBox>(1532), ExtendedStandbySetting());
    if (auto* button = ControlAs<QPushButton>(1194)) {
        connect(button, &QPushButton::clicked, this, [this] { OnTransferEcoSettings(); });
    }
}

// Eco mode 1 takes over the power settings, so the rows below it are disabled while it is shown
// and the eco list is enabled. In any other state a row comes back only if the display has a value
// for it. The caller holds the display's lock.
void CSubOtherPanelBase::UpdateEcoDependentStates(const CPellarDisplayDevice& display)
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
        // Passing false as known blocks the enabling half of the rule and keeps the disabling
        // half. On model 23 the PC row is still disabled by eco mode 1 but is not enabled again
        // here when the mode goes back to 0; on model 22 it is, provided its value is known.
        rule(row.combo, !pcFollowsMode && (display.*row.get)().has_value());
    }
    // The first matching case wins: eco mode 1 disables power save, then, on models 23 to 27, so
    // does a light sensor setting other than 0. A sensor value that is unknown counts as 0 and
    // does not block the row.
    if (ecoOn) {
        EnableControl(1212, false);
    } else if (IsModelIn(23, 27) && display.GetAmbientLightSensor().value_or(0) != 0) {
        EnableControl(1212, false);
    } else if (display.GetPowerSave()) {
        EnableControl(1212, true);
    }
    // Extended standby has its own rule on these models: eco mode 2 disables it, while mode 1,
    // which disables the rows above, leaves it available if its value is known.
    if (IsModel({8, 9}) || IsModelIn(19, 27)) {
        if (eco == 2) {
            EnableControl(1532, false);
        } else if (display.GetStandbyPowerExtended()) {
            EnableControl(1532, true);
        }
    }
}

// Collects the values of the given rows by combo id and leaves it to sendRest to turn them into
// commands, so pages with different rows can share the rest. If neither the mode nor any row shows
// a value, no transfer is started.
void CSubOtherPanelBase::TransferEcoGroup(std::initializer_list<int> rowIds, const EcoRowSender& sendRest)
{
    // Rows that show nothing (the display did not tell) are left out.
    const std::optional<int> eco = ShownData(1196);
    ShownValues shown;
    for (int id : rowIds) {
        if (const std::optional<int> value = ShownData(id)) {
            shown[id] = *value;
        }
    }
    if (!eco && shown.empty()) {
        return;
    }
    TransferToCheckedDisplays(
        "Transfer Eco Mode Setting",
        [&](CDisplayDevice& display) {
            auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(display.GetCommandControl());
            if (control == nullptr) {
                return;
            }
            if (eco) {
                control->SetEcoMode(&display, *eco);
            }
            // An empty optional also differs from 1, so the rows are still sent when the page
            // shows no eco mode. With mode 1 the mode goes out alone, matching the page, which
            // disables these rows in that mode.
            if (eco != 1) {
                sendRest(*control, display, shown);
            }
        },
        [](CDisplayDevice& edits) { AsPellar(edits).ClearEcoSettings(); });
}

void CSubOtherPanelBase::ConnectPositionGroup()
{
    // Lowest and highest value for each edit, in the order of m_edits: the positions and sizes
    // from -100 to 100, the clock phase from 0 to 30 and the dot clock from -5 to 5.
    static constexpr std::array<std::pair<int, int>, 6> kRanges{{{-100, 100}, {-100, 100}, {-100, 100}, {-100, 100},
                                                                 {0, 30}, {-5, 5}}};
    for (size_t i = 0; i < m_edits.size(); ++i) {
        if (m_edits[i] != nullptr) {
            SetupIntegerSpin(*m_edits[i], kPositionSpinIds[i], kRanges[i].first, kRanges[i].second);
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

// Runs after the connected change path has handled the new value. When over scan is switched on
// and a size is still unknown, the group is read from the display again. In each case the rules
// run at the end, since over scan decides whether the sizes can be edited.
void CSubOtherPanelBase::OnOverScanChanged()
{
    const int value = SelectedData(1027);
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    auto* display = dynamic_cast<CPellarDisplayDevice*>(shared.get());
    if (value == 1 && display != nullptr) {
        bool sizesKnown = false;
        {
            // The lock covers just the look at the cached values. It is released before the read
            // and the menu command below, so neither runs with the display locked by this
            // function.
            const auto lock = display->Lock();
            sizesKnown = display->GetHorizontalSize() && display->GetVerticalSize();
        }
        if (!sizesKnown) {
            // The sizes only come with over scan on: read the group again, then take the
            // on-screen menu the read may have opened off the screen.
            {
                // The old values are dropped before the read, so what the page shows afterwards
                // does not mix earlier values with new ones.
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

// The tiling rule has to come first: it may disable the two combos, and the size rule below
// ignores a combo that is disabled. The caller holds the display's lock, under which the pointer
// to the current input is used.
void CSubOtherPanelBase::UpdatePositionDependentStates(const CPellarDisplayDevice& display)
{
    constexpr int kPcInputCode = 105;
    const PictureAdjustment* input = display.GetCurrentInput();
    const std::optional<tagTilingInfo> tiling = display.GetTilingInfo();
    // On model 4 with tiling on, the pixel mode and over scan are locked unless the input is known
    // to be the PC one. An unknown input is treated as not being the PC input.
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
    // The sizes can be edited unless an enabled combo speaks against it: a pixel mode other than
    // 0, or over scan at 0. Pixel mode 0 with over scan 1 leaves them open; switching either one
    // closes them.
    bool sizes = true;
    if (pixel != nullptr && pixel->isEnabled() && SelectedData(1026) != 0) {
        sizes = false;
    }
    if (overScan != nullptr && overScan->isEnabled() && SelectedData(1027) == 0) {
        sizes = false;
    }
    // An edit whose size the display has not told is left as the refresh set it.
    if (display.GetHorizontalSize()) {
        EnableControl(kHSizeId, sizes);
    }
    if (display.GetVerticalSize()) {
        EnableControl(kVSizeId, sizes);
    }
}

// Starts the auto setup and polls until it ends. It runs as the wait dialog's job and so works on
// the display alone, without touching a widget. The result is 0 for done, -1 when the display is
// missing, of another kind or refuses the start, and -2 when it fails or takes too long. Another
// negative answer to a poll is passed on unchanged.
int CSubOtherPanelBase::AutoSetupJob(const std::shared_ptr<CDisplayDevice>& display)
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
    // Starts at 1 because 0 means finished: if a poll returned without writing the status, the
    // loop must not take that for the end.
    int status = 1;
    for (;;) {
        const int result = control->GetAutoSetup(display.get(), &status);
        if (result < 0) {
            return result;
        }
        // Either sign is enough to end with success. A result of 2 with a status of 1 matches none
        // of the cases and leads to another poll, until the time bound is reached.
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
        // Pauses between polls, so the display is asked at most about ten times a second. The time
        // bound is checked after a poll, so at least one answer is always looked at.
        clock.Sleep(100);
    }
}

// Runs the job behind a modal wait dialog and reports a failure afterwards. With no current
// display the job itself returns -1, so the user still gets a message while the log entry is left
// out.
void CSubOtherPanelBase::RunAutoSetup()
{
    const std::shared_ptr<CDisplayDevice> display = GetDisplayDeviceManager().AcquireCurrentDevice();
    CWaitDialog wait(this);
    // The shared pointer is copied into the job, which keeps this display alive and makes it the
    // one worked on even if another becomes current meanwhile.
    wait.job = [display](int) { return AutoSetupJob(display); };
    wait.DoModal();
    const int result = wait.Result();
    if (result >= 0) {
        return;
    }
    // -1 means the setup could not be started, and the other negative results that it started but
    // did not succeed; each case has its own text.
    const char* key = result == -1 ? StringKey("Error.InvalidAutoSetup") : StringKey("Error.FailedAutoSetup");
    if (display != nullptr) {
        std::string quoted(1, '"');
        quoted += TextByKey(key);
        quoted += '"';
        WriteOperationLog(*display, 3, std::string_view(quoted), __FILE__, __LINE__);
    }
    // If the page's owner is a control panel, its message box function is used, so a replacement
    // set there also applies to this page. Any other owner, or none, gets the default one.
    auto* panel = qobject_cast<CSubControlPanelBase*>(Owner());
    const ConnectMessageBox box = panel != nullptr ? panel->messageBox : DefaultConnectMessageBox();
    box(this, StringKey("Word.ApplicationName"), key, MB_OK | MB_ICONHAND);
}

// Sets the positions and sizes to 0 and leaves the clock phase and the dot clock as they are. A
// disabled edit is passed over, so sizes blocked by the pixel mode or over scan keep their values.
void CSubOtherPanelBase::OnPositionDefault()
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

// Connects the rows that consist of one combo and one transfer button. Inside this function the
// name Control stands for the command class and hides the page's lookup method of the same name,
// so widgets are fetched through ControlAs.
void CSubOtherPanelBase::ConnectSignalGroup()
{
    using Control = CDisplayCommandControlPellarEx;
    // Describes a whole row: the two widgets, how a pick is stored, the line for the transfer, the
    // command that sends the value and the method that clears the edit afterwards. The send and
    // clear pointers must belong to the same setting, or a transfer would clear an unrelated edit.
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
        if (combo == nullptr) {
            continue;
        }
        // Connected before the button is looked at, so a row without a transfer button can still
        // be changed.
        ConnectComboSetting(combo, row.setting);
        if (button == nullptr) {
            continue;
        }
        // The row is captured by value because the table is local and no longer exists when the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, row] {
            // Read at the moment of the click. A list that shows nothing sends nothing.
            const std::optional<int> value = ShownData(row.combo);
            if (!value) {
                return;
            }
            TransferToCheckedDisplays(
                row.transferLine,
                [&](CDisplayDevice& display) {
                    if (auto* control = dynamic_cast<Control*>(display.GetCommandControl())) {
                        (control->*row.send)(&display, *value);
                    }
                },
                [&](CDisplayDevice& edits) { (AsPellar(edits).*row.clear)(); });
        });
    }
}

namespace {

// Both ends are included, and each item carries its number as data. From 0 to 23 the row equals
// the number; from 1 to 31 the number is the row plus 1, so it is better to select by data than by
// row. If last is below first the list ends up empty.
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

}  // namespace

// Uses the Gregorian leap year rule: 2000 and 2024 give 29 days in February, 2023 and 2100 give
// 28. A month outside 1 to 12 counts as 31 days, which keeps the date list full while no month is
// chosen.
int CSubOtherPanelBase::DaysInMonth(int year, int month)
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

// The first entry of the year list for a model; the list runs to 2099 for all of them. Models not
// named here start at 2015, so a new model needs a case only if it starts elsewhere.
int CSubOtherPanelBase::FirstPresentYear(int modelType)
{
    switch (modelType) {
    case 14:
    case 15:
    case 16:
    case 21:
    case 28:
    case 29:
    case 30:
    case 31:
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

// Rebuilds the day list for the year and month selected and keeps the chosen day where it still
// exists. With the 31st chosen and a change to February 2023 there are 28 days, so row 27 is
// selected, which is the 28th. Without a chosen day the list stays without a selection.
void RefillDateCombo(CSettingsPageBase& page)
{
    auto* date = page.ControlAs<QComboBox>(1446);
    if (date == nullptr) {
        return;
    }
    const int year = SelectedComboData(page.ControlAs<QComboBox>(1445));
    const int month = SelectedComboData(page.ControlAs<QComboBox>(1203));
    // Has to be read before FillNumbers, which clears the list and the selection with it.
    const int previous = SelectedComboData(date);
    const int days = CSubOtherPanelBase::DaysInMonth(year, month);
    FillNumbers(date, 1, days);
    const QSignalBlocker blocker(date);
    date->setCurrentIndex(previous > 0 ? std::min(days, previous) - 1 : -1);
    date->update();
}

void CSubOtherPanelBase::SetLabelText(int id, const std::string& text)
{
    if (auto* label = ControlAs<QLabel>(id)) {
        label->setText(QString::fromStdString(text));
    }
}

// The layout decides the texts, the variant the behaviour. Variant 7 shows a date and time that
// cannot be changed, 1 has a weekday and a time, and 4 and 8 take a full date with a time. For the
// remaining variants the method stops after the texts, with no number lists and no handlers.
void CSubOtherPanelBase::InitPresentTimeGroup()
{
    const int variant = GetPresentTimeVariant();
    const bool weekClock = HasControl(1181);
    if (auto* box = ControlAs<QGroupBox>(weekClock ? 1181 : 1447)) {
        box->setTitle(UiLabelByKey(weekClock ? StringKey("Other.PresentationTimeSettings")
                                             : StringKey("Other.PresentationTimeSettings2")));
    }
    if (weekClock) {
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
        if (variant == 7) {
            SetItemTextByKey(1460, StringKey("OSD.PRESENTTIME.DATEANDTIMENOTE"));
            HideRow({1452, 1445, 1453, 1203, 1184, 1446, 1457, 1187, 1458, 1188, 1182});
        } else {
            HideRow({1460, 1454, 1459});
        }
    }
    if (variant == 7) {
        // Placeholders until RefreshPresentTime writes the display's own date and time.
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
    const auto onChange = [this](int id, bool refill) {
        if (auto* combo = ControlAs<QComboBox>(id)) {
            connect(combo, &QComboBox::activated, this, [this, id, refill] {
                // The pick is noted before OnPresentTimeChanged, which may refresh the page:
                // RefreshPresentTime blanks a list without a known value unless its id is in this
                // set. Year and month refill the day list last. The change itself already uses a
                // day cut to the month, so going from January 31 to April commits the 30th.
                m_clockPicks.insert(id);
                OnPresentTimeChanged();
                if (refill) {
                    RefillDateCombo(*this);
                }
            });
        }
    };
    onChange(1187, false);
    onChange(1188, false);
    // The weekday is a setting of its own and is stored as soon as it is picked, while the hour
    // and minute wait for each other. The second connection only updates the transfer button.
    if (variant == 1) {
        ConnectComboSetting(ControlAs<QComboBox>(1185), {Setter(&CPellarDisplayDevice::SetPresentDay), 0, 6, false,
                                                         "Change Day %s", GetWeekDayName});
        if (auto* day = ControlAs<QComboBox>(1185)) {
            connect(day, &QComboBox::activated, this, [this] { UpdatePresentTimeTransfer(); });
        }
    } else {
        FillNumbers(ControlAs<QComboBox>(1445), FirstPresentYear(ModelType.load()), 2099);
        FillNumbers(ControlAs<QComboBox>(1203), 1, 12);
        // Starts with 31 days; RefillDateCombo shortens the list as soon as a month and year call
        // for it.
        FillNumbers(ControlAs<QComboBox>(1446), 1, 31);
        onChange(1445, true);
        onChange(1203, true);
        onChange(1446, false);
    }
    if (auto* button = ControlAs<QPushButton>(1182)) {
        connect(button, &QPushButton::clicked, this, [this] { OnTransferPresentTime(); });
    }
}

// Shows the clock in the form the variant calls for. The caller holds the display's lock. For
// variants with lists, a value from the edit copy wins over the display's, and the transfer button
// is updated at the end to match what is shown.
void CSubOtherPanelBase::RefreshPresentTime(const CPellarDisplayDevice& current, const QWidget* focus)
{
    const int variant = GetPresentTimeVariant();
    if (variant == 7) {
        // Read only, from the display itself: the edit copy never holds a time on this model.
        const auto year = current.GetPresentYear();
        const auto month = current.GetPresentMonth();
        const auto date = current.GetPresentDate();
        const auto hour = current.GetPresentHour();
        const auto minute = current.GetPresentMinute();
        const auto two = [](int value) { return QString::asprintf("%02d", value).toStdString(); };
        // A date is shown whole or as dashes, and the same goes for the time. A known year with an
        // unknown month therefore gives dashes in all three places.
        const bool dateKnown = year && month && date;
        const bool timeKnown = hour && minute;
        const auto fill = [](const char* key, std::initializer_list<TextArgument> arguments) {
            const std::string format = TextByKey(key);
            // A text without any %s is shown as it stands, without the values being filled in.
            return format.find("%s") != std::string::npos ? SubstituteText(format, arguments) : format;
        };
        SetLabelText(1454, fill(StringKey("OSD.PRESENTTIME.DATEREADONLY"),
                               {dateKnown ? QString::asprintf("%04d", *year).toStdString() : std::string("----"),
                                dateKnown ? two(*month) : std::string("--"), dateKnown ? two(*date) : std::string("--")}));
        SetLabelText(1459, fill(StringKey("OSD.PRESENTTIME.TIMEREADONLY"),
                               {timeKnown ? two(*hour) : std::string("--"), timeKnown ? two(*minute) : std::string("--")}));
        return;
    }
    if (variant != 1 && variant != 4 && variant != 8) {
        return;
    }
    // Half-made picks belong to the display they were made for. When another one becomes current
    // they are dropped, so that they do not show up as its time.
    if (m_clockPicksFor != current.InstanceId()) {
        m_clockPicks.clear();
        m_clockPicksFor = current.InstanceId();
    }
    const CPellarDisplayDevice& edits = EditCopy();
    // The edit copy's value, else the display's where the display gave it. The clock the program
    // stored for a display that did not tell is no value of the display: the list shows nothing
    // (or what the user picked meanwhile) and stays open for the user to fill in.
    const auto show = [&](int id, std::optional<int> edited, std::optional<int> held, bool assumed) {
        auto* combo = ControlAs<QComboBox>(id);
        if (combo == nullptr || combo == focus || combo->count() == 0) {
            return;
        }
        // An edited value comes first, and an assumed one is treated as unknown. With no edit and
        // a stored hour of 8 that is only assumed, the list shows nothing, yet it is enabled below
        // because a stored value exists.
        const std::optional<int> value = edited ? edited : assumed ? std::nullopt : held;
        if (value) {
            SelectComboItemByData(combo, *value, false);
        } else if (m_clockPicks.count(id) == 0) {
            combo->setCurrentIndex(-1);
        }
        combo->setEnabled(edited.has_value() || held.has_value());
    };
    const bool timeAssumed = current.IsPresentTimeAssumed();
    if (variant == 1) {
        show(1185, AsInt(edits.GetPresentDay()), AsInt(current.GetPresentDay()), current.IsPresentDayAssumed());
    } else {
        const bool dateAssumed = current.IsPresentDateAssumed();
        show(1445, edits.GetPresentYear(), current.GetPresentYear(), dateAssumed);
        // The day list is refilled after the year and again after the month, before the day is
        // selected. If it still had the 28 days of February 2023, the 29th of February 2024 could
        // not be found in it.
        RefillDateCombo(*this);
        show(1203, edits.GetPresentMonth(), current.GetPresentMonth(), dateAssumed);
        RefillDateCombo(*this);
        show(1446, edits.GetPresentDate(), current.GetPresentDate(), dateAssumed);
    }
    show(1187, edits.GetPresentHour(), current.GetPresentHour(), timeAssumed);
    show(1188, edits.GetPresentMinute(), current.GetPresentMinute(), timeAssumed);
    UpdatePresentTimeTransfer();
}

// Reports just the parts that are complete. In variant 1 the weekday and the time are independent,
// and the time needs both hour and minute. In variants 4 and 8 all five lists must show a value,
// or nothing is returned. Other variants give an empty result.
CSubOtherPanelBase::ShownClock CSubOtherPanelBase::ShownPresentTime() const
{
    ShownClock shown;
    const auto part = [this](int id) -> std::optional<int> {
        const int value = SelectedData(id);
        return value >= 0 ? std::optional<int>(value) : std::nullopt;
    };
    const std::optional<int> hour = part(1187);
    const std::optional<int> minute = part(1188);
    const int variant = GetPresentTimeVariant();
    if (variant == 1) {
        shown.day = part(1185);
        if (hour && minute) {
            shown.time = std::array<int, 2>{*hour, *minute};
        }
    } else if (variant == 4 || variant == 8) {
        const std::optional<int> year = part(1445);
        const std::optional<int> month = part(1203);
        const std::optional<int> date = part(1446);
        // The day is cut to the length of the month, because the list may not have been refilled
        // yet: the 31st with February 2023 becomes the 28th.
        if (year && month && date && hour && minute) {
            shown.dateAndTime = std::array<int, 5>{*year, *month, std::min(DaysInMonth(*year, *month), *date), *hour,
                                                   *minute};
        }
    }
    return shown;
}

// The button is available under the same condition that OnTransferPresentTime checks before it
// sends anything.
void CSubOtherPanelBase::UpdatePresentTimeTransfer()
{
    const ShownClock shown = ShownPresentTime();
    EnableControl(1182, shown.day || shown.time || shown.dateAndTime);
}

// Stores the time once it is complete. If the user picks hour 9 while the minute is empty, nothing
// is committed, and the 9 survives a refresh because its id is among the picks. The minute then
// completes the time and both are stored together.
void CSubOtherPanelBase::OnPresentTimeChanged()
{
    const int variant = GetPresentTimeVariant();
    const ShownClock shown = ShownPresentTime();
    // A clock only partly filled in stays on the page until the rest is: the display takes its
    // time (and its date) whole.
    if (variant == 1 && shown.time) {
        const auto [hour, minute] = *shown.time;
        // Once committed, the values live in the edit copy, and the refresh takes them from there;
        // the picks are no longer needed to keep them on screen.
        m_clockPicks.erase(1187);
        m_clockPicks.erase(1188);
        CommitChange([&](CDisplayDevice& device) { AsPellar(device).SetPresentTime(hour, minute); }, false);
        LogAction("Change Present Time %d:%d", {hour, minute}, __FILE__, __LINE__);
    } else if ((variant == 4 || variant == 8) && shown.dateAndTime) {
        const auto [year, month, date, hour, minute] = *shown.dateAndTime;
        m_clockPicks.clear();
        CommitChange(
            [&](CDisplayDevice& device) { AsPellar(device).SetDateAndTime(year, month, date, hour, minute); }, false);
        UpdateFromDevice();
    }
    UpdatePresentTimeTransfer();
}

// Sends the parts the page shows in full: a weekday, a time, or a date with its time. The values
// are taken once before the transfer starts, so the checked displays all get the same clock, even
// if the transfer takes a while.
void CSubOtherPanelBase::OnTransferPresentTime()
{
    const int variant = GetPresentTimeVariant();
    if (variant != 1 && variant != 4 && variant != 8) {
        return;
    }
    // What the group shows goes out, nothing for a part it shows nothing for.
    const ShownClock shown = ShownPresentTime();
    if (!shown.day && !shown.time && !shown.dateAndTime) {
        return;
    }
    TransferToCheckedDisplays(
        "Transfer Present Time",
        [&](CDisplayDevice& display) {
            auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(display.GetCommandControl());
            if (control == nullptr) {
                return;
            }
            if (shown.day) {
                control->SetPresentDay(&display, *shown.day);
            }
            if (shown.time) {
                control->SetPresentTime(&display, (*shown.time)[0], (*shown.time)[1]);
            }
            if (shown.dateAndTime) {
                const auto [year, month, date, hour, minute] = *shown.dateAndTime;
                control->SetDateAndTime(&display, year, month, date, hour, minute);
            }
        },
        [](CDisplayDevice& edits) { AsPellar(edits).ClearDateTime(); });
}
