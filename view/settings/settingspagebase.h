#pragma once
// The frame every settings page with values stands on. The page owns an edit copy: a device
// object of its series that holds only what the user changed on this page. A change goes into the
// edit copy and, while AutoTransfer is on, is queued for the current display at once
// (ApplyEditedSettings); with AutoTransfer off it waits for the manual transfer. A refresh shows
// per control the edit copy's value, else the current display's cached one, disables the control
// (and its companions) when neither has one, and leaves the focused control alone.
//
// The routines the pages share are here too: the two-column layout with its groups and rows, the
// handler connections, the bound-control refresh, the fill of a combo from an option table and
// the read of its selection, the multi-transfer loop and the manual transfer of an edit copy.

#include "app/textsubstitution.h"
#include "view/connection/connectdialogmessagebox.h"
#include "view/settings/osdoptiontables.h"
#include "view/settings/subpanelbase.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CDisplayDevice;
class CEditEx;
class IDisplayCommands;
class QComboBox;
class QGridLayout;
class QVBoxLayout;

// Reads one optional setting of a device object (edit copy or display), none while unknown.
using SettingGetter = std::function<std::optional<int>(const CDisplayDevice&)>;
// Stores a value into one setting of a device object.
using SettingSetter = std::function<void(CDisplayDevice&, int)>;
// The number an edit shows for a stored value, and back.
using ShownValueConverter = std::function<float(int)>;
using StoredValueConverter = std::function<int(float)>;

class CSettingsPageBase;

// One numeric edit's way into the edit copy: the setter, the optional back converter of pages
// that show scaled values, and the short name the operation log uses ("H Pos").
struct ControlBinding {
    CSettingsPageBase* page = nullptr;
    SettingSetter setter;
    StoredValueConverter backConverter;
    std::string label;
};

// Empties combo, appends the table's rows in order (text by key, the key itself when it has no
// text; code as item data) and selects the first. Returns the index selected (-1 when empty).
int FillComboFromTable(QComboBox* combo, OsdOptionTable table);

// The data of the item selected in combo; fallback while none is selected or there is no combo.
int SelectedComboData(const QComboBox* combo, int fallback = -1);

// What a refresh shows for one value: the edit copy's value, else the display's.
inline std::optional<int> FirstKnown(std::optional<int> editCopy, std::optional<int> display)
{
    return editCopy ? editCopy : display;
}

// The widget with the keyboard focus, which a page refresh leaves as the user has it; a field
// whose typed value has already gone counts as none. The pages ask on the user-interface thread
// only; from any other thread the answer is null.
QWidget* GetFocusAcrossThreads();

// Selects in settings the current display's current input and picture mode (when it has them).
void CopyCurrentInputAndPictureMode(CDisplayDevice* settings);

// The one path from a change to the display: with AutoTransfer on, everything settings holds
// (that applies to the current display) is queued for it as one batch; otherwise nothing
// happens. Never waits for the display.
void ApplyEditedSettings(IDisplayCommands& commands, CDisplayDevice* settings);

// The manual transfer of a page: everything its edit copy holds goes to the current display in
// one batch, then the copy is emptied and the page refreshed. False when nothing was queued.
bool TransferEditedSettings(IDisplayCommands& commands, CSubPanelBase& page);

// The current display when it is a binary-command display (its device object of that series),
// else null.
std::shared_ptr<CDisplayDevice> AcquireCurrentOrvel();

// A free-standing device object of device's series and model type (serial number -1).
std::unique_ptr<CDisplayDevice> MakeSettingsObject(const CDisplayDevice& device);

class CSettingsPageBase : public CSubPanelBase {
    Q_OBJECT

public:
    ~CSettingsPageBase() override;

    int GetPageCode() const override { return m_pageCode; }
    CDisplayDevice* GetEditDevice() const override { return m_editCopy.get(); }
    bool HasEditData() const override;
    void ClearEditData() override;

    IDisplayCommands& Commands() const { return m_commands; }

    // The picture pages' Retouch button: only a message while the layout dialog is open;
    // otherwise, once the page's edits may go, the retouch dialog runs modally and the page is
    // refreshed from the display afterwards.
    void OnRetouch();
    // Runs the retouch dialog modally over parent (tests replace it).
    std::function<void(QWidget* parent)> runRetouchDialog;
    // The owner panel's ConfirmDiscardPageEdits for this page (true without an owner panel).
    bool ConfirmDiscardPageEdits();
    // The owner panel's message box (scripted by tests), the plain one without an owner panel.
    ConnectMessageBox MessageBox() const;

    // The control of that id from the page's registry, null when the page has none.
    QWidget* Control(int id) const;
    template <typename T>
    T* ControlAs(int id) const
    {
        return qobject_cast<T*>(Control(id));
    }

    // The numeric edit of that id, null when the page has none.
    CEditEx* Edit(int id) const;
    // The data of the item selected in the combo of that id (fallback when none is).
    int SelectedData(int comboId, int fallback = -1) const;
    // The data of the item the combo of that id shows; none while it shows nothing (its value is
    // unknown) or there is no such combo. A transfer sends nothing for such a combo.
    std::optional<int> ShownData(int comboId) const;

    // Enables or disables a control of the registry; unknown ids are ignored.
    void EnableControl(int id, bool enable);

    // Shows a combo or edit bound to a setting: the edit copy's value first, else the display's;
    // unknown in both disables it with its companions, and a combo then shows nothing. Nothing is
    // sent.
    void ShowBoundComboValue(QComboBox* combo, const CDisplayDevice* current, const SettingGetter& getter,
                             std::initializer_list<int> companionIds = {});
    void ShowBoundEditValue(CEditEx* edit, const CDisplayDevice* current, const SettingGetter& getter,
                            const ShownValueConverter& converter = {}, std::initializer_list<int> companionIds = {});

    // The change path of one setting: a settings object of the edit copy's series (with the
    // current input and picture mode when perInput), store() applied to the edit copy and to it,
    // then ApplyEditedSettings. store() decides itself whether the value is in range.
    void CommitChange(const std::function<void(CDisplayDevice&)>& store, bool perInput);

    // The handler pattern of a combo bound to one setting: on the user's choice the selected
    // item's data is logged with logFormat ("%s" gets valueText(value)) and, when it lies in
    // low..high, stored into the edit copy and a settings object (with the current input and
    // picture mode when perInput) that goes to ApplyEditedSettings.
    struct ComboSetting {
        SettingSetter setter;
        int low = 0;
        int high = 0;
        bool perInput = false;
        const char* logFormat = nullptr;
        std::function<std::string(int)> valueText;
    };
    void ConnectComboSetting(QComboBox* combo, ComboSetting setting);

    // An edit's change callback (registered with the binding's address as context).
    void OnBoundEditChanged(ControlBinding* binding, CEditEx* edit);

    // The multi-transfer loop: for each checked display in list order, the log line, then
    // send(display) (synchronous, the result is not looked at); afterwards clear() empties the
    // transferred settings of the edit copy, also when no display is checked.
    void TransferToCheckedDisplays(std::string_view logLine, const std::function<void(CDisplayDevice&)>& send,
                                   const std::function<void(CDisplayDevice&)>& clear);

protected:
    CSettingsPageBase(IDisplayCommands& commands, int templateId, int pageCode, std::string titleKey,
                      std::unique_ptr<CDisplayDevice> editCopy, CDialogBase* owner);

    // Gives a control its id and puts it into the registry; returns it.
    template <typename T>
    T* Register(int id, T* control)
    {
        RegisterControl(id, control);
        return control;
    }
    void RegisterControl(int id, QWidget* control);

    // The layout most pages have: two columns of groups side by side across the page.
    struct PageColumns {
        QVBoxLayout* left = nullptr;
        QVBoxLayout* right = nullptr;
    };
    PageColumns AddColumns();
    // A group box of that id at the end of column, with the grid its rows go in.
    QGridLayout* AddGroup(int id, QVBoxLayout* column, int verticalSpacing = 3);
    // A row of label, numeric edit and spin, at the grid's end; returns the edit.
    CEditEx* AddEditSpinRow(QGridLayout* grid, int labelId, int editId, int spinId);
    // A row of label and list (over the two columns after the label), at the grid's end.
    QComboBox* AddLabelledCombo(QGridLayout* grid, int labelId, int comboId, int minimumWidth);

    // handler runs on the user's choice in the list of that id; nothing happens without the list.
    void ConnectChoice(int comboId, std::function<void()> handler);
    // handler runs on each change of the edit of that id; nothing happens without the edit.
    void ConnectEditChange(int editId, std::function<void()> handler);
    // The edit of that id, once left, shows snap(value) for the value typed (the steps the display
    // really has).
    void SnapOnLeave(int editId, int (*snap)(int));

    // Adds a binding for an edit (owned by the page) and registers the change callback.
    ControlBinding& BindEdit(CEditEx* edit, SettingSetter setter, std::string label,
                             StoredValueConverter backConverter = {});

    // The operation-log line of a user action ("%s"/"%d" filled as data), for the current display.
    void LogAction(std::string_view format, std::initializer_list<TextArgument> arguments, const char* sourcePath,
                   int line) const;

private:
    void EnableCompanions(std::initializer_list<int> companionIds, bool enable);

    IDisplayCommands& m_commands;
    int m_pageCode;
    std::unique_ptr<CDisplayDevice> m_editCopy;
    std::map<int, QWidget*> m_controls;
    std::map<CEditEx*, std::unique_ptr<ControlBinding>> m_bindings;
};
