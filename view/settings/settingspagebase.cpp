/*
 * Gives the settings pages their common working parts: it builds and finds controls, shows values
 * in them and turns user changes into display commands. A change goes into two objects, the page's
 * edit copy, which gathers changes until they are cleared, and a fresh settings object, which is
 * sent at once when AutoTransfer is on. For display, a value in the edit copy wins over that of
 * the current display, and a bound control is disabled when neither has one. Controls are looked
 * up by id, so they must be registered before a handler is connected by id.
 */
#include "view/settings/settingspagebase.h"

#include "app/appglobals.h"
#include "app/operationlog.h"
#include "app/stringtable.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommands.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevicemanager.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/pictureadjustment.h"
#include "view/common/editex.h"
#include "view/common/spinbuttonctrl.h"
#include "view/common/uitext.h"
#include "view/layout/layoutdialog.h"
#include "view/autoadjust/retouchdialog.h"
#include "view/settings/subcontrolpanelbase.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QThread>

// Replaces the combo's rows and selects the first one. Returns the selected index, which is 0, or
// -1 for a null combo or an empty table.
int FillComboFromTable(QComboBox* combo, OsdOptionTable table)
{
    if (combo == nullptr) {
        return -1;
    }
    // Clearing and refilling moves the current index; listeners must not take that for a choice.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const OsdOption& option : table) {
        combo->insertItem(combo->count(), UiLabelByKey(option.key), QVariant::fromValue<qint64>(option.code));
    }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    return combo->currentIndex();
}

// The cast only tests the type. The shared pointer itself is returned, so the display stays alive
// while the caller holds it; no current display and one of another type both give null.
std::shared_ptr<CDisplayDevice> AcquireCurrentOrvel()
{
    std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
    return dynamic_cast<COrvelDisplayDevice*>(current.get()) != nullptr ? current : nullptr;
}

int SelectedComboData(const QComboBox* combo, int fallback)
{
    if (combo == nullptr || combo->currentIndex() < 0) {
        return fallback;
    }
    return static_cast<int>(combo->currentData().toLongLong());
}

// Widgets may only be used on the GUI thread, so a call from any other thread gets null, as if
// nothing had the focus.
QWidget* GetFocusAcrossThreads()
{
    if (QThread::currentThread() != qApp->thread()) {
        return nullptr;
    }
    QWidget* focus = QApplication::focusWidget();
    // A field that keeps the focus after its value went (Enter, or the typing pause ended) holds
    // nothing of the user's any more: a refresh (after Undo, a reload) must show what the display
    // holds there too.
    if (const auto* edit = qobject_cast<const CEditEx*>(focus); edit != nullptr && !edit->IsChangePending()) {
        return nullptr;
    }
    return focus;
}

void CopyCurrentInputAndPictureMode(CDisplayDevice* settings)
{
    const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (settings == nullptr || current == nullptr) {
        return;
    }
    std::optional<int> input;
    std::optional<int> pictureMode;
    {
        // The adjustment and setting pointers are used only under the lock. Just their codes leave
        // the block, so the selection on the other object runs after the lock is released.
        const auto lock = current->Lock();
        if (const PictureAdjustment* adjustment = current->GetCurrentInput()) {
            input = adjustment->code;
        }
        if (const PictureSetting* setting = current->GetCurrentPictureSetting()) {
            pictureMode = setting->code;
        }
    }
    // A code the current display did not give leaves that selection of the settings object as it
    // was.
    if (input) {
        settings->SelectInput(*input);
    }
    if (pictureMode) {
        settings->SelectPictureMode(*pictureMode);
    }
}

// Sends the settings at once, but only with AutoTransfer on. With it off nothing is queued, and
// the change waits in the page's edit copy for TransferEditedSettings.
void ApplyEditedSettings(IDisplayCommands& commands, CDisplayDevice* settings)
{
    if (AutoTransfer.load() == 0) {
        return;
    }
    const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (current == nullptr || settings == nullptr) {
        return;
    }
    CDisplayCommandControl* control = current->GetCommandControl();
    if (control == nullptr) {
        return;
    }
    CommandInfoList list;
    CWhiteBalanceBracketJob bracket(control, current.get());
    bracket.Ask(settings, false);
    // A negative result drops the whole list, even if some commands were already added, and an
    // empty list is not queued.
    if (control->AppendAllSettingCommands(current.get(), settings, list, false) >= 0 && !list.empty()) {
        commands.QueueBatch(current.get(), list);
    }
}

// Sends what the edit copy has gathered, whatever AutoTransfer says. Returns true only if a batch
// was really queued; no display, no command control or no commands all give false.
bool TransferEditedSettings(IDisplayCommands& commands, CSubPanelBase& page)
{
    CDisplayDevice* edits = page.GetEditDevice();
    const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice();
    bool queued = false;
    if (edits != nullptr && current != nullptr) {
        if (CDisplayCommandControl* control = current->GetCommandControl()) {
            CommandInfoList list;
            CWhiteBalanceBracketJob bracket(control, current.get());
            bracket.Ask(edits, false);
            if (control->AppendAllSettingCommands(current.get(), edits, list, false) >= 0 && !list.empty()) {
                queued = commands.QueueBatch(current.get(), list) >= 0;
            }
        }
    }
    // Clearing has to come before the refresh. Bound controls prefer the edit copy, so the other
    // order would show the old edits again.
    page.ClearEditData();
    page.UpdateFromDevice();
    return queued;
}

// Only the model type is taken over, not the values of the device. Every device that is not an
// Orvel one gets a Pellar object.
std::unique_ptr<CDisplayDevice> MakeSettingsObject(const CDisplayDevice& device)
{
    if (dynamic_cast<const COrvelDisplayDevice*>(&device) != nullptr) {
        return std::make_unique<COrvelDisplayDevice>(device.GetModelType(), -1);
    }
    return std::make_unique<CPellarDisplayDevice>(device.GetModelType(), -1);
}

// The page takes over the edit copy. It may be null: HasEditData is then false, and CommitChange
// and OnBoundEditChanged return without storing or sending.
CSettingsPageBase::CSettingsPageBase(IDisplayCommands& commands, int templateId, int pageCode, std::string titleKey,
                                     std::unique_ptr<CDisplayDevice> editCopy, CDialogBase* owner)
    : CSubPanelBase(templateId, std::move(titleKey), owner), m_commands(commands), m_pageCode(pageCode),
      m_editCopy(std::move(editCopy))
{
}

CSettingsPageBase::~CSettingsPageBase() = default;

ConnectMessageBox CSettingsPageBase::MessageBox() const
{
    auto* panel = qobject_cast<CSubControlPanelBase*>(Owner());
    return panel != nullptr ? panel->messageBox : DefaultConnectMessageBox();
}

bool CSettingsPageBase::ConfirmDiscardPageEdits()
{
    // A page outside a control panel has nobody to ask, which counts as consent.
    auto* panel = qobject_cast<CSubControlPanelBase*>(Owner());
    return panel == nullptr || panel->ConfirmDiscardPageEdits(this);
}

void CSettingsPageBase::OnRetouch()
{
    // Checked before the question about unsaved edits, so the user is not asked to give them up
    // for a dialog that will not open.
    if (LayoutDialogOpen.load() != 0) {
        MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("PictureAdjustment.EditingMultiDisplay"),
                     MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!ConfirmDiscardPageEdits()) {
        return;
    }
    if (runRetouchDialog) {
        runRetouchDialog(this);
    } else {
        CRetouchDialog dialog(this);
        dialog.DoModal();
    }
    UpdateFromDevice();
}

bool CSettingsPageBase::HasEditData() const
{
    return m_editCopy && m_editCopy->HasAnySettings();
}

void CSettingsPageBase::ClearEditData()
{
    if (m_editCopy) {
        m_editCopy->ClearAllSettings();
    }
}

QWidget* CSettingsPageBase::Control(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// A second control under the same id takes the place of the first in the map. The map does not own
// the controls; those created below belong to their Qt parent.
void CSettingsPageBase::RegisterControl(int id, QWidget* control)
{
    SetControlId(control, id);
    m_controls[id] = control;
}

CSettingsPageBase::PageColumns CSettingsPageBase::AddColumns()
{
    // Becomes the layout of the page itself. Qt gives a widget one layout only, so this is for one
    // call per page.
    auto* columns = new QHBoxLayout(this);
    PageColumns page{new QVBoxLayout, new QVBoxLayout};
    columns->addLayout(page.left);
    columns->addLayout(page.right);
    return page;
}

QGridLayout* CSettingsPageBase::AddGroup(int id, QVBoxLayout* column, int verticalSpacing)
{
    auto* box = Register(id, new QGroupBox(this));
    column->addWidget(box);
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(verticalSpacing);
    return grid;
}

CEditEx* CSettingsPageBase::AddEditSpinRow(QGridLayout* grid, int labelId, int editId, int spinId)
{
    // rowCount is one past the last row, so each call appends below the rows already there.
    const int row = grid->rowCount();
    grid->addWidget(Register(labelId, new QLabel(this)), row, 0);
    auto* edit = Register(editId, new CEditEx(this));
    edit->setMaximumWidth(70);
    grid->addWidget(edit, row, 1);
    grid->addWidget(Register(spinId, new CSpinButtonCtrl(this)), row, 2);
    return edit;
}

QComboBox* CSettingsPageBase::AddLabelledCombo(QGridLayout* grid, int labelId, int comboId, int minimumWidth)
{
    const int row = grid->rowCount();
    grid->addWidget(Register(labelId, new QLabel(this)), row, 0);
    auto* combo = Register(comboId, new QComboBox(this));
    combo->setMinimumWidth(minimumWidth);
    // Spans the edit and spin columns of AddEditSpinRow, so both kinds of row line up in one grid.
    grid->addWidget(combo, row, 1, 1, 2);
    return combo;
}

void CSettingsPageBase::ConnectChoice(int comboId, std::function<void()> handler)
{
    if (auto* combo = ControlAs<QComboBox>(comboId)) {
        // activated is emitted for a choice of the user and not for setCurrentIndex, so a refresh
        // of the page does not run the handler.
        connect(combo, &QComboBox::activated, this, std::move(handler));
    }
}

void CSettingsPageBase::ConnectEditChange(int editId, std::function<void()> handler)
{
    if (CEditEx* edit = Edit(editId)) {
        edit->SetChangeCallback([handler = std::move(handler)](int, CEditEx*) { handler(); }, 0);
    }
}

// Corrects the number when the user leaves the field, not while typing. With a snap that rounds to
// tens, 47 becomes 50 on leaving.
void CSettingsPageBase::SnapOnLeave(int editId, int (*snap)(int))
{
    if (CEditEx* edit = Edit(editId)) {
        edit->SetKillFocusCallback(
            [snap](int, CEditEx* left) { left->SetValue(static_cast<float>(snap(left->GetIntValue())), 0); }, 0);
    }
}

CEditEx* CSettingsPageBase::Edit(int id) const
{
    return ControlAs<CEditEx>(id);
}

int CSettingsPageBase::SelectedData(int comboId, int fallback) const
{
    return SelectedComboData(ControlAs<QComboBox>(comboId), fallback);
}

// Keeps "nothing selected" apart from every code, which a fallback number as in SelectedData can't
// do when that number is also a valid code.
std::optional<int> CSettingsPageBase::ShownData(int comboId) const
{
    const auto* combo = ControlAs<QComboBox>(comboId);
    if (combo == nullptr || combo->currentIndex() < 0) {
        return std::nullopt;
    }
    return static_cast<int>(combo->currentData().toLongLong());
}

void CSettingsPageBase::EnableControl(int id, bool enable)
{
    if (QWidget* control = Control(id)) {
        control->setEnabled(enable);
    }
}

void CSettingsPageBase::EnableCompanions(std::initializer_list<int> companionIds, bool enable)
{
    for (int id : companionIds) {
        EnableControl(id, enable);
    }
}

namespace {

// Takes the pending edit first and asks the display only when there is none. With 40 on the
// display and 55 in the edit copy the result is 55, and 40 again once the edits are cleared. A
// pending 0 counts as a value, since presence is tested and not the number.
std::optional<int> BoundValue(const CDisplayDevice* editCopy, const CDisplayDevice* current, const SettingGetter& getter)
{
    std::optional<int> value;
    if (editCopy != nullptr) {
        value = getter(*editCopy);
    }
    if (!value && current != nullptr) {
        value = getter(*current);
    }
    return value;
}

}  // namespace

void CSettingsPageBase::ShowBoundComboValue(QComboBox* combo, const CDisplayDevice* current,
                                            const SettingGetter& getter, std::initializer_list<int> companionIds)
{
    if (combo == nullptr) {
        return;
    }
    const std::optional<int> value = BoundValue(m_editCopy.get(), current, getter);
    if (value) {
        SelectComboItemByData(combo, *value, false);
    } else {
        // No value of another display or first row of the list stands in for one the display did
        // not give: a transfer would send it as if read.
        combo->setCurrentIndex(-1);
    }
    combo->setEnabled(value.has_value());
    EnableCompanions(companionIds, value.has_value());
}

// Without a converter the stored number is shown as it is. While a typed value is pending, only
// the text is left alone; the enabled state still follows the data.
void CSettingsPageBase::ShowBoundEditValue(CEditEx* edit, const CDisplayDevice* current, const SettingGetter& getter,
                                           const ShownValueConverter& converter,
                                           std::initializer_list<int> companionIds)
{
    if (edit == nullptr) {
        return;
    }
    const std::optional<int> value = BoundValue(m_editCopy.get(), current, getter);
    // A value the user typed waits for the end of the typing pause before it is taken; a refresh
    // in that moment (a send or read that just ended) must not put the old value back under it,
    // or the pause would send the old value in place of the typed one.
    if (value && !edit->IsChangePending()) {
        edit->SetValue(converter ? converter(*value) : static_cast<float>(*value), 0);
    }
    edit->setEnabled(value.has_value());
    EnableCompanions(companionIds, value.has_value());
}

void CSettingsPageBase::CommitChange(const std::function<void(CDisplayDevice&)>& store, bool perInput)
{
    if (!m_editCopy) {
        return;
    }
    // The input and picture mode must be selected in both objects before the store, so that a
    // per-input value lands under those the current display is using.
    if (perInput) {
        CopyCurrentInputAndPictureMode(m_editCopy.get());
    }
    // A new object for each change keeps earlier edits out of this send; they remain in the edit
    // copy.
    std::unique_ptr<CDisplayDevice> settings = MakeSettingsObject(*m_editCopy);
    if (perInput) {
        CopyCurrentInputAndPictureMode(settings.get());
    }
    // The store runs twice, once for each object, so it must write the same value both times.
    store(*m_editCopy);
    store(*settings);
    ApplyEditedSettings(m_commands, settings.get());
}

void CSettingsPageBase::ConnectComboSetting(QComboBox* combo, ComboSetting setting)
{
    if (combo == nullptr) {
        return;
    }
    connect(combo, &QComboBox::activated, this, [this, combo, setting] {
        if (combo->currentIndex() < 0) {
            return;
        }
        const int value = static_cast<int>(combo->currentData().toLongLong());
        if (setting.logFormat != nullptr) {
            LogAction(setting.logFormat, {setting.valueText ? setting.valueText(value) : std::to_string(value)}, __FILE__,
                      __LINE__);
        }
        CommitChange(
            [&](CDisplayDevice& device) {
                // Both limits are included: with 0 and 3 as limits, 3 is stored and 4 goes into
                // neither object.
                if (value >= setting.low && value <= setting.high) {
                    setting.setter(device, value);
                }
            },
            setting.perInput);
    });
}

// Ties an edit field, which must not be null, to a setter. The returned reference holds until the
// same field is bound again or the page is destroyed.
ControlBinding& CSettingsPageBase::BindEdit(CEditEx* edit, SettingSetter setter, std::string label,
                                            StoredValueConverter backConverter)
{
    auto binding = std::make_unique<ControlBinding>();
    binding->page = this;
    binding->setter = std::move(setter);
    binding->backConverter = std::move(backConverter);
    binding->label = std::move(label);
    // The callback keeps this plain pointer. It stays good when the map grows, because the binding
    // lives on the heap and only its owner moves.
    ControlBinding* raw = binding.get();
    m_bindings[edit] = std::move(binding);
    edit->SetChangeCallback([this, raw](int, CEditEx* changed) { OnBoundEditChanged(raw, changed); }, 0);
    return *raw;
}

void CSettingsPageBase::OnBoundEditChanged(ControlBinding* binding, CEditEx* edit)
{
    if (binding == nullptr || edit == nullptr || !m_editCopy) {
        return;
    }
    CopyCurrentInputAndPictureMode(m_editCopy.get());
    std::unique_ptr<CDisplayDevice> settings = MakeSettingsObject(*m_editCopy);
    CopyCurrentInputAndPictureMode(settings.get());
    // A field is disabled while its value is unknown, and its content must not be stored as if the
    // user had entered it.
    if (edit->isEnabled()) {
        // Has to undo the converter used for showing. If a stored 25 is shown as 2.5, the back
        // converter must turn 2.5 into 25, or the field would change on the next refresh.
        const int value = binding->backConverter ? binding->backConverter(edit->GetFloatValue()) : edit->GetIntValue();
        binding->setter(*settings, value);
        binding->setter(*m_editCopy, value);
        LogAction("Change %s %d", {binding->label, value}, __FILE__, __LINE__);
    }
    ApplyEditedSettings(m_commands, settings.get());
}

// Works on all selected displays, not just the current one, and leaves the sending to the caller's
// function. The edits are cleared once, after the loop, so each send can still read them.
void CSettingsPageBase::TransferToCheckedDisplays(std::string_view logLine,
                                                  const std::function<void(CDisplayDevice&)>& send,
                                                  const std::function<void(CDisplayDevice&)>& clear)
{
    std::vector<CDisplayDevice*> displays;
    GetDisplayDeviceManager().GetSelectedDevices(displays);
    for (CDisplayDevice* display : displays) {
        if (display == nullptr) {
            continue;
        }
        WriteOperationLog(*display, 0, logLine, __FILE__, __LINE__);
        send(*display);
    }
    if (m_editCopy) {
        clear(*m_editCopy);
    }
}

// Writes to the log of the current display and does nothing without one. Path and line come from
// the caller, so the entry names the place of the action and not this helper.
void CSettingsPageBase::LogAction(std::string_view format, std::initializer_list<TextArgument> arguments,
                                  const char* sourcePath, int line) const
{
    if (const std::shared_ptr<CDisplayDevice> current = GetDisplayDeviceManager().AcquireCurrentDevice()) {
        WriteOperationLog(*current, 0, format, arguments, sourcePath, line);
    }
}
