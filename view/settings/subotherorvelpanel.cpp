/*
 * Shows and edits the display-wide settings of a first-generation display: position, zoom, sound,
 * locks and initial input. Values come from two devices, the page's edit copy with the pending
 * changes and the current display with its cached values, and the pending one wins. A change
 * handler reads its control, logs the action and stores through CommitOther. UpdateFromDevice goes
 * the other way and decides which controls are enabled. Auto setup bypasses the edit copy: it
 * sends its command at once, has the values read again behind a wait dialog and then refreshes the
 * page.
 */
#include "view/settings/subotherorvelpanel.h"

#include "app/appglobals.h"
#include "app/stringtable.h"
#include "app/valuenames.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/displaydevicemanager.h"
#include "model/orveldisplaydevice.h"
#include "platform/clock.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives null both for no device and for a device of another type, so callers need a single check.
const COrvelDisplayDevice* AsOrvel(const CDisplayDevice* device)
{
    return dynamic_cast<const COrvelDisplayDevice*>(device);
}

}  // namespace

// The base receives a blank device of the current model type, numbered -1, as the edit copy. The
// template id is a parameter so that a derived page can bring its own layout.
CSubOtherOrvelPanel::CSubOtherOrvelPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner, int templateId)
    : CSettingsPageBase(commands, templateId, pageCode, StringKey("Sub.Other"),
                        std::make_unique<COrvelDisplayDevice>(ModelType.load(), -1), owner)
{
    BuildControls();
}

CSubOtherOrvelPanel::~CSubOtherOrvelPanel() = default;

// The unchecked cast holds because the constructor supplied a COrvelDisplayDevice. The reference
// is writable although the method is const.
COrvelDisplayDevice& CSubOtherOrvelPanel::EditCopy() const
{
    return static_cast<COrvelDisplayDevice&>(*GetEditDevice());
}

void CSubOtherOrvelPanel::BuildControls()
{
    const auto [left, right] = AddColumns();

    QGridLayout* screen = AddGroup(kScreenGroupId, left, 4);
    screen->addWidget(Register(kAutoSetupId, new QPushButton(this)), 0, 0, 1, 3, Qt::AlignLeft);
    AddEditSpinRow(screen, kHPositionLabelId, kHPositionId, kHPositionSpinId);
    AddEditSpinRow(screen, kVPositionLabelId, kVPositionId, kVPositionSpinId);
    AddLabelledCombo(screen, kZoomModeLabelId, kZoomModeId, 140);

    QGridLayout* sound = AddGroup(kSoundGroupId, left, 4);
    AddEditSpinRow(sound, kVolumeLabelId, kVolumeId, kVolumeSpinId);
    AddEditSpinRow(sound, kTrebleLabelId, kTrebleId, kTrebleSpinId);
    AddEditSpinRow(sound, kBassLabelId, kBassId, kBassSpinId);
    // The stretch takes up the spare height, which keeps the groups at the top of the column.
    left->addStretch(1);

    auto* other = new QGridLayout;
    right->addLayout(other);
    AddLabelledCombo(other, kRemoteLockLabelId, kRemoteLockId, 140);
    AddLabelledCombo(other, kConsoleLockLabelId, kConsoleLockId, 140);
    auto* warning = Register(kWarningId, new QLabel(this));
    warning->setWordWrap(true);
    // rowCount() is read before the label is added, so the warning gets a new row below the two
    // lock lists and spans three columns.
    other->addWidget(warning, other->rowCount(), 0, 1, 3);
    AddLabelledCombo(other, kInitialInputLabelId, kInitialInputId, 140);
    right->addStretch(1);
    m_children.append(Control(kAutoSetupId));
}

bool CSubOtherOrvelPanel::OnInitDialog()
{
    CSettingsPageBase::OnInitDialog();
    if (auto* box = ControlAs<QGroupBox>(kScreenGroupId)) {
        box->setTitle(UiLabelByKey(StringKey("Other.ScreenSetting")));
    }
    if (auto* box = ControlAs<QGroupBox>(kSoundGroupId)) {
        box->setTitle(UiLabelByKey(StringKey("Other.SoundSetting")));
    }
    struct LabelKey {
        int id;
        const char* key;
    };
    const LabelKey labels[] = {{kAutoSetupId, StringKey("OSD.SCREEN.AUTO_SETUP")},
                               {kHPositionLabelId, StringKey("OSD.SCREEN.H_POSITION")},
                               {kVPositionLabelId, StringKey("OSD.SCREEN.V_POSITION")},
                               {kZoomModeLabelId, StringKey("OSD.SCREEN.ZOOM_MODE")},
                               {kVolumeLabelId, StringKey("Other.Volume")},
                               {kTrebleLabelId, StringKey("OSD.AUDIO.TREBLE")},
                               {kBassLabelId, StringKey("OSD.AUDIO.BASS")},
                               {kRemoteLockLabelId, StringKey("Other.RemoteControl")},
                               {kConsoleLockLabelId, StringKey("Other.ConsoleButtonControl")},
                               {kWarningId, StringKey("Other.WarningLockFunction")},
                               {kInitialInputLabelId, StringKey("OSD.ADVANCED_OPTION.INITIAL_INPUT")}};
    for (const LabelKey& label : labels) {
        SetItemTextByKey(label.id, label.key);
    }
    const std::pair<int, int> edits[] = {{kHPositionId, kHPositionSpinId},
                                         {kVPositionId, kVPositionSpinId},
                                         {kVolumeId, kVolumeSpinId},
                                         {kTrebleId, kTrebleSpinId},
                                         {kBassId, kBassSpinId}};
    // All five edits start with the range 0 to 100. A derived page with other limits sets them
    // after this method has run.
    for (const auto& [editId, spinId] : edits) {
        if (CEditEx* edit = Edit(editId)) {
            SetupIntegerSpin(*edit, spinId, 0, 100);
        }
    }
    ConnectHandlers();
    FillZoomModeCombo();
    FillLockCombos();
    FillInitialInputCombo();
    return true;
}

// The number in front is the code stored in the device and is unrelated to the row: the first
// entry, full, carries 3. Rows can be reordered freely, but the codes cannot be changed.
void CSubOtherOrvelPanel::FillZoomModeCombo()
{
    static constexpr OsdOption kZoomModes[] = {{3, StringKey("OSD.SCREEN.ZOOM_MODE_FULL")},
                                               {0, StringKey("OSD.SCREEN.ZOOM_MODE_NORMAL")},
                                               {1, StringKey("OSD.SCREEN.ZOOM_MODE_CUSTOM")},
                                               {2, StringKey("OSD.SCREEN.ZOOM_MODE_REAL")}};
    FillComboFromTable(ControlAs<QComboBox>(kZoomModeId), kZoomModes);
}

void CSubOtherOrvelPanel::FillLockCombos()
{
    static constexpr OsdOption kLocks[] = {{0, StringKey("OSD.CONFIGURATION3.CONTROL_NORMAL")},
                                           {1, StringKey("OSD.CONFIGURATION3.CONTROL_LOCK")}};
    // Both lists use the same codes, 0 for normal and 1 for locked; OnLockChanged relies on this
    // when it names the state in the log.
    for (int id : {kRemoteLockId, kConsoleLockId}) {
        FillComboFromTable(ControlAs<QComboBox>(id), kLocks);
    }
}

void CSubOtherOrvelPanel::FillInitialInputCombo()
{
    // The display's own numbering of the initial input, not the input codes of the rest of the
    // program: the item data is what goes out.
    static constexpr OsdOption kInitialInputs[] = {{3, StringKey("OSD.INPUT.HDMI")},   {4, StringKey("OSD.INPUT.DVI")},
                                                   {1, StringKey("OSD.INPUT.PC")},     {2, StringKey("OSD.INPUT.DVD_HD")},
                                                   {5, StringKey("OSD.INPUT.VIDEO")}, {0, StringKey("OSD.Off1")}};
    FillComboFromTable(ControlAs<QComboBox>(kInitialInputId), kInitialInputs);
}

// Treble and bass share one handler because they are stored as a pair. Snapping is tied to leaving
// an edit rather than to typing, as a half-typed number would otherwise be altered. The horizontal
// position and the volume are not snapped.
void CSubOtherOrvelPanel::ConnectHandlers()
{
    ConnectEditChange(kHPositionId, [this] { OnHPositionChanged(); });
    ConnectEditChange(kVPositionId, [this] { OnVPositionChanged(); });
    ConnectEditChange(kVolumeId, [this] { OnVolumeChanged(); });
    ConnectEditChange(kTrebleId, [this] { OnTrebleBassChanged(); });
    ConnectEditChange(kBassId, [this] { OnTrebleBassChanged(); });
    SnapOnLeave(kVPositionId, &SnapVPosition);
    SnapOnLeave(kTrebleId, &SnapTrebleBass);
    SnapOnLeave(kBassId, &SnapTrebleBass);

    ConnectChoice(kZoomModeId, [this] { OnZoomModeChanged(); });
    ConnectChoice(kRemoteLockId, [this] { OnLockChanged(); });
    ConnectChoice(kConsoleLockId, [this] { OnLockChanged(); });
    ConnectChoice(kInitialInputId, [this] { OnInitialInputChanged(); });
    if (auto* button = ControlAs<QPushButton>(kAutoSetupId)) {
        connect(button, &QPushButton::clicked, this, [this] { OnAutoSetup(); });
    }
}

// Maps a position to the nearest lower one the display has. The pattern repeats every 50, so 57 is
// handled as 50 + 7. Expects a value of 0 or more, which the range of the edit provides.
int CSubOtherOrvelPanel::SnapVPosition(int value)
{
    // The display keeps the vertical position in steps that skip one value in four.
    const int base = value - value % 50;
    int rest = value % 50;
    // In the lower half the skipped values are 3, 7, 11 and so on up to 23: 7 becomes 6, and 57
    // becomes 56. From 26 on the gap moves by one, to 26, 30, 34 up to 46: 30 becomes 29. The last
    // value, 49, fits neither rule and goes to 48.
    if (rest <= 25 && rest % 4 == 3) {
        rest -= 1;
    } else if (rest >= 26 && rest <= 48 && rest % 4 == 2) {
        rest -= 1;
    } else if (rest == 49) {
        rest = 48;
    }
    return base + rest;
}

// Rounds down to a step of 8 within each run of 25, giving 0, 8, 16, 25, 33, 41, 50 and so on. For
// 47 the base is 25 and the rest 22, which becomes 16, so the result is 41. A rest of 24 also
// falls back to 16: 49 gives 41, while 100 stays 100.
int CSubOtherOrvelPanel::SnapTrebleBass(int value)
{
    // Eight steps of 25 per quarter, the last of which the display does not have.
    const int base = value - value % 25;
    const int rest = value % 25 / 8 * 8;
    return base + (rest == 24 ? 16 : rest);
}

// A null edit is how UpdateFromDevice marks the one being typed in; its spin button is then left
// alone too. An unknown or disallowed value disables both controls and leaves the old text
// standing, so the enabled state tells whether the number can be relied on. The offset is added
// for showing alone: a stored 53 with -50 appears as 3.
void CSubOtherOrvelPanel::ShowEditValue(CEditEx* edit, int spinId, std::optional<int> value, bool allowed,
                                        int shownOffset)
{
    if (edit == nullptr) {
        return;
    }
    const bool enable = value.has_value() && allowed;
    if (enable) {
        edit->SetValue(static_cast<float>(*value + shownOffset), 0);
    }
    edit->setEnabled(enable);
    EnableControl(spinId, enable);
}

// The list with the focus is skipped so that a refresh does not change it under the user's hand. A
// value without a matching row leaves the selection as it was.
void CSubOtherOrvelPanel::ShowCombo(QComboBox* combo, const QWidget* focus, std::optional<int> value, bool allowed)
{
    if (combo == nullptr || combo == focus) {
        return;
    }
    const bool enable = value.has_value() && allowed;
    if (enable) {
        const int index = combo->findData(QVariant::fromValue<qint64>(*value));
        if (index >= 0) {
            // Signals are blocked because showing a value is not a user's change and must not be
            // stored as one.
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(index);
        }
    }
    combo->setEnabled(enable);
}

// Brings the controls in line with the pending edits and the current display. The shared pointer
// keeps the device alive for the whole method, and the lock is held while its cached values are
// read. With no display, or one of another type, the page stays as it is.
void CSubOtherOrvelPanel::UpdateFromDevice()
{
    const std::shared_ptr<CDisplayDevice> shared = GetDisplayDeviceManager().AcquireCurrentDevice();
    const COrvelDisplayDevice* current = AsOrvel(shared.get());
    if (current == nullptr) {
        return;
    }
    const COrvelDisplayDevice& edits = EditCopy();
    // The completion thread writes the cached values meanwhile.
    const auto lock = current->Lock();
    // Stays -1 when the display has no current input.
    int input = -1;
    if (const PictureAdjustment* adjustment = current->GetCurrentInput()) {
        input = adjustment->code;
    }
    // Unknown tiling counts as off. The positions depend on the PC input alone, the zoom mode on
    // tiling alone, and auto setup on both: on the PC input with tiling on, the positions can be
    // edited but auto setup and zoom mode are greyed.
    const std::optional<tagTilingInfo> tiling = current->GetTilingInfo();
    const bool tilingOn = tiling && tiling->enable != 0;
    const bool positionsAllowed = input == kPcInputCode;
    const bool autoSetupAllowed = positionsAllowed && !tilingOn;
    const bool zoomAllowed = !tilingOn;

    EnableControl(kAutoSetupId, autoSetupAllowed);
    const QWidget* focus = GetFocusAcrossThreads();
    // Turns the focused edit into null, which ShowEditValue takes as leave alone.
    const auto edit = [&](int id) -> CEditEx* {
        CEditEx* control = Edit(id);
        return control == focus ? nullptr : control;
    };
    // The pending edit is passed first and the display's value second; this order keeps an unsent
    // change visible when the display reports its old value.
    ShowEditValue(edit(kHPositionId), kHPositionSpinId, FirstKnown(edits.GetHPosition(), current->GetHPosition()),
                  positionsAllowed);
    ShowEditValue(edit(kVPositionId), kVPositionSpinId, FirstKnown(edits.GetVPosition(), current->GetVPosition()),
                  positionsAllowed);
    // Widens the one-byte mode to the optional int that ShowCombo takes, keeping unknown as
    // unknown.
    const auto zoom = [](const COrvelDisplayDevice& device) -> std::optional<int> {
        const std::optional<uint8_t> mode = device.GetZoomMode();
        return mode ? std::optional<int>(*mode) : std::nullopt;
    };
    ShowCombo(ControlAs<QComboBox>(kZoomModeId), focus, FirstKnown(zoom(edits), zoom(*current)), zoomAllowed);
    ShowEditValue(edit(kVolumeId), kVolumeSpinId, FirstKnown(edits.GetVolume(), current->GetVolume()), true);
    ShowEditValue(edit(kTrebleId), kTrebleSpinId, FirstKnown(edits.GetTreble(), current->GetTreble()), true);
    ShowEditValue(edit(kBassId), kBassSpinId, FirstKnown(edits.GetBass(), current->GetBass()), true);
    ShowCombo(ControlAs<QComboBox>(kRemoteLockId), focus,
              FirstKnown(edits.GetRemoteControlLock(), current->GetRemoteControlLock()), true);
    ShowCombo(ControlAs<QComboBox>(kConsoleLockId), focus,
              FirstKnown(edits.GetConsoleButtonLock(), current->GetConsoleButtonLock()), true);
    ShowCombo(ControlAs<QComboBox>(kInitialInputId), focus,
              FirstKnown(edits.GetInitialInput(), current->GetInitialInput()), true);
}

// The cast is unchecked, so the device that CommitChange passes in must be a COrvelDisplayDevice.
// A store function should write to that argument and not to the edit copy directly.
void CSubOtherOrvelPanel::CommitOther(const std::function<void(COrvelDisplayDevice&)>& store)
{
    // These values belong to the display, not to an input or picture mode.
    CommitChange([&](CDisplayDevice& device) { store(static_cast<COrvelDisplayDevice&>(device)); }, false);
}

// The value is read from the edit once, then logged and captured by copy, so the log and the
// stored value agree.
void CSubOtherOrvelPanel::OnHPositionChanged()
{
    const int value = Edit(kHPositionId)->GetIntValue();
    LogAction("Change H Position %d", {value}, __FILE__, __LINE__);
    CommitOther([value](COrvelDisplayDevice& device) { device.SetHPosition(value); });
}

void CSubOtherOrvelPanel::OnVPositionChanged()
{
    const int value = Edit(kVPositionId)->GetIntValue();
    LogAction("Change V Position %d", {value}, __FILE__, __LINE__);
    CommitOther([value](COrvelDisplayDevice& device) { device.SetVPosition(value); });
}

void CSubOtherOrvelPanel::OnVolumeChanged()
{
    const int value = Edit(kVolumeId)->GetIntValue();
    LogAction("Change Volume %d", {value}, __FILE__, __LINE__);
    CommitOther([value](COrvelDisplayDevice& device) { device.SetVolume(value); });
}

void CSubOtherOrvelPanel::OnTrebleBassChanged()
{
    // The display takes treble and bass in one command: the value shown in the other edit goes too.
    const int treble = Edit(kTrebleId)->GetIntValue();
    const int bass = Edit(kBassId)->GetIntValue();
    LogAction("Change Treble or Bass %d / %d", {treble, bass}, __FILE__, __LINE__);
    // Treble and bass are stored together, so the edit copy does not end up with one of them
    // missing.
    CommitOther([treble, bass](COrvelDisplayDevice& device) {
        device.SetTreble(treble);
        device.SetBass(bass);
    });
}

// Works on the item data, not the row, and so also serves a derived page that fills this list with
// other codes.
void CSubOtherOrvelPanel::OnZoomModeChanged()
{
    const int value = SelectedData(kZoomModeId);
    LogAction("Change ZoomMode %s", {GetZoomModeName(value)}, __FILE__, __LINE__);
    CommitOther([value](COrvelDisplayDevice& device) { device.SetZoomMode(value); });
}

void CSubOtherOrvelPanel::OnLockChanged()
{
    // Both locks travel in one command, so both lists are stored whichever changed.
    const int remote = SelectedData(kRemoteLockId);
    const int console = SelectedData(kConsoleLockId);
    LogAction("Change Corsole Button Control %s", {console == 1 ? "Lock" : "Normal"}, __FILE__, __LINE__);
    CommitOther([remote, console](COrvelDisplayDevice& device) {
        device.SetRemoteControlLock(remote);
        device.SetConsoleButtonLock(console);
    });
}

void CSubOtherOrvelPanel::OnInitialInputChanged()
{
    const int value = SelectedData(kInitialInputId);
    LogAction("Change Initial Input %s", {GetInitialInputName(value)}, __FILE__, __LINE__);
    CommitOther([value](COrvelDisplayDevice& device) {
        // Codes run from 0, off, to 5; anything outside is not stored, although the commit itself
        // still takes place.
        if (value >= 0 && value <= 5) {
            device.SetInitialInput(value);
        }
    });
}

// Runs as the wait dialog's job, so it touches no widget and needs no page object. It first pauses
// to let the display finish aligning, because values read too early could still change. The result
// is 0 whether or not the read succeeded.
int CSubOtherOrvelPanel::AutoSetupJob()
{
    GetClock().Sleep(kAutoSetupSettleMs);
    // The display current now, which may not be the one the button was pressed for.
    if (const std::shared_ptr<CDisplayDevice> current = AcquireCurrentOrvel()) {
        // Cleared before reading, so that positions from before the alignment do not stay in the
        // cache as current ones.
        current->ClearOtherSettings();
        current->RefreshOtherSettings();
    }
    return 0;
}

// The steps must keep this order: send the alignment, let the job wait and read, then show the
// result. Without a current display nothing is sent and no dialog appears.
void CSubOtherOrvelPanel::OnAutoSetup()
{
    const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (current == nullptr) {
        return;
    }
    LogAction("Click Auto Setup", {}, __FILE__, __LINE__);
    // The cast gives null for a command control of another type; the alignment is then skipped,
    // but the job still runs.
    if (auto* control = dynamic_cast<CDisplayCommandControlOrvelEx*>(current->GetCommandControl())) {
        // A failure is in the command log already; the display is read again either way.
        control->VideoAlignment(current.get());
    }
    CWaitDialog wait(this);
    // The lambda captures nothing, so the job cannot reach the page or the device held here and
    // looks up the current display itself.
    wait.job = [](int) { return AutoSetupJob(); };
    wait.DoModal();
    // Widgets belong to the user-interface thread: the page shows the values read by the job
    // only once the wait dialog is over.
    UpdateFromDevice();
}
