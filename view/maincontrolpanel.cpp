/*
 * Runs the panel with the display list, the input, picture and test-pattern combos and the
 * transfer controls, and ties them to the command sender and the layout dialog. A change of
 * display goes through the edit guard, moves the current mark, and then posts
 * WM_DISPLAYINFO_REFRESH, whose handler OnDisplaySelected points the sender at the new display,
 * reads missing values and refreshes the controls. List rows and device positions in the manager
 * must stay in step, because a row number is used directly as a device index. While m_filling is
 * set, row changes made by code are ignored. The sender and completion threads must be stopped
 * before a display is registered, removed or made the sender's target.
 */
#include "view/maincontrolpanel.h"

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "app/operationlog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "app/valuenames.h"
#include "control/commandinfo.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommands.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevicemanager.h"
#include "model/pictureadjustment.h"
#include "view/common/appmessage.h"
#include "view/common/checklistboxex.h"
#include "view/common/dialogids.h"
#include "view/common/messageboxbykey.h"
#include "view/common/renamedialog.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/connectsettingdialog.h"
#include "view/layoutdialog.h"
#include "view/subcontrolpanelbase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>

namespace {

// On these inputs OnDisplaySelected disables the measurement tabs and moves the user off pages 21
// and 24.
constexpr int kRestrictedInputs[] = {707, 806, 908, 929, 968, 986, 988, 989};

bool IsRestrictedInput(int code)
{
    return std::find(std::begin(kRestrictedInputs), std::end(kRestrictedInputs), code) != std::end(kRestrictedInputs);
}

// These two models are handled apart from the rest of their group: they are read at each
// selection, are not asked for a colour-matching pattern and show no frequency lines.
bool IsDravinModel()
{
    const int model = ModelType.load();
    return model == 33 || model == 34;
}

bool IsOffline()
{
    return ConnectionMode.load() == kConnectionModeOffline;
}

// Models that OnRename asks for, and sets, the automatic-name option. Model 28 falls between the
// two ranges and is not included.
bool IsAutoNameModel(int model)
{
    return model == 8 || model == 9 || (model >= 19 && model <= 27) || (model >= 29 && model <= 31);
}

std::string Text(std::string_view key)
{
    std::string text;
    LoadStringByKey(key, text);
    return text;
}

// The text is cut to 63 characters if it would not fit the buffer. With "%.1f", 59.94 becomes
// 59.9.
std::string Printf(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The caller picks the value for an empty selection, since 0 can be a real code in one combo and
// mean nothing in another.
int ComboData(const QComboBox* combo, int none)
{
    const int index = combo->currentIndex();
    return index < 0 ? none : combo->itemData(index).toInt();
}

// Selects the first item with that data; with orFirst, the first item when none has it.
void SelectComboByData(QComboBox* combo, int data, bool orFirst)
{
    // Showing a display's state must not look like a choice made by the user, so the combo's
    // signals are held back meanwhile.
    const QSignalBlocker blocker(combo);
    const int index = combo->findData(data);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else if (orFirst && combo->count() > 0) {
        combo->setCurrentIndex(0);
    }
}

}  // namespace

// The model type must be known before the panel is built: the display limit (25 for models 1 to 3,
// otherwise 100) and the tiling and picture captions are chosen here once.
CMainControlPanel::CMainControlPanel(IDisplayCommands& commands, CDialogBase* owner)
    : CPanelBase(kTemplateId, owner), m_commands(commands),
      m_maxDisplayCount(ModelType.load() >= 1 && ModelType.load() <= 3 ? 25 : 100)
{
    // show() returns at once, so this panel keeps running beside the dialog. OnTiling therefore
    // locks the controls that would change the set of displays, and OnLayoutClosed releases them.
    // Being a replaceable function, it also lets a host or test supply its own dialog.
    openLayoutDialog = [this] { (new CLayoutDialog(this))->show(); };
    m_allOn = AddButton(kAllOnId, StringKey("Main.AllOn"));
    m_allOff = AddButton(kAllOffId, StringKey("Main.AllOff"));
    m_list = new CCheckListBoxEx(this);
    SetControlId(m_list, kListId);
    m_add = AddButton(kAddId, StringKey("Main.Add"));
    m_delete = AddButton(kDeleteId, StringKey("Main.Del"));
    m_rename = AddButton(kRenameId, StringKey("Main.Rename"));
    m_info = new QPlainTextEdit(this);
    m_info->setReadOnly(true);
    m_info->setLineWrapMode(QPlainTextEdit::NoWrap);
    SetControlId(m_info, kInfoId);
    m_tiling = AddButton(kTilingId, IsSecondGenerationModel() ? StringKey("OSD.OTHER.MultiDisplaySettings")
                                                              : StringKey("OSD.CONFIGURATION2.TILING"));
    m_displayGroup = new QGroupBox(UiLabelByKey("Main.DisplayControlGroup"), this);
    SetControlId(m_displayGroup, kDisplayGroupId);
    m_powerOn = AddButton(kPowerOnId, StringKey("Main.PowerOn"));
    m_standby = AddButton(kStandbyId, StringKey("Main.Standby"));
    m_inputLabel = AddLabel(kInputLabelId, StringKey("Main.Input"));
    m_input = AddCombo(kInputId);
    m_pictureLabel = AddLabel(kPictureLabelId, IsDravinModel()               ? StringKey("Main.PictureStyle")
                                               : IsSecondGenerationModel() ? StringKey("Main.PictureMenu")
                                                                           : StringKey("Main.PictureMode"));
    m_picture = AddCombo(kPictureId);
    m_aspectLabel = AddLabel(kAspectLabelId, StringKey("Main.Aspect"));
    m_aspect = AddCombo(kAspectId);
    m_osdLabel = AddLabel(kOsdLabelId, StringKey("Main.OSD"));
    m_osd = AddCombo(kOsdId);
    m_testGroup = new QGroupBox(UiLabelByKey("Main.TestPatternSettingGroup"), this);
    SetControlId(m_testGroup, kTestGroupId);
    m_testModeLabel = AddLabel(kTestModeLabelId, StringKey("Main.TestPatternMode_Short"));
    m_testMode = AddCombo(kTestModeId);
    m_testPatternLabel = AddLabel(kTestPatternLabelId, StringKey("Main.TestPattern"));
    m_testPattern = AddCombo(kTestPatternId);
    m_transferGroup = new QGroupBox(this);
    SetControlId(m_transferGroup, kTransferGroupId);
    m_manualTransfer = AddButton(kManualTransferId, StringKey("Main.ManualTransfer"));
    m_autoTransfer = new QCheckBox(UiLabelByKey("Main.AutoTransfer"), this);
    SetControlId(m_autoTransfer, kAutoTransferId);
    // The group boxes frame the controls; they are drawn beneath them.
    for (QWidget* group : {static_cast<QWidget*>(m_displayGroup), static_cast<QWidget*>(m_testGroup),
                           static_cast<QWidget*>(m_transferGroup)}) {
        group->lower();
    }

    connect(m_allOn, &QPushButton::clicked, this, [this] { OnAllOn(); });
    connect(m_allOff, &QPushButton::clicked, this, [this] { OnAllOff(); });
    // Qt emits this signal for row changes made by code as well, including clear() and takeItem(),
    // so the flag is what separates those from the user's clicks.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling) {
            OnDisplayListSelChange();
        }
    });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_tiling, &QPushButton::clicked, this, [this] { OnTiling(); });
    // clicked and activated report user actions and not setChecked or setCurrentIndex, which is
    // why OnInitDialog calls both handlers itself.
    connect(m_autoTransfer, &QCheckBox::clicked, this, [this] { OnAutoTransferChanged(); });
    connect(m_testMode, &QComboBox::activated, this, [this] { OnTestModeChanged(); });

    runAddDialog = [](QWidget* owner) {
        CConnectSettingDialog dialog(owner, 1);
        return dialog.DoModal();
    };
}

CMainControlPanel::~CMainControlPanel()
{
    // The completion callback posts to this panel: it must not outlive it.
    m_commands.StopCompletion();
}

QPushButton* CMainControlPanel::AddButton(int id, const char* key)
{
    auto* button = new QPushButton(UiLabelByKey(key), this);
    SetControlId(button, id);
    return button;
}

QComboBox* CMainControlPanel::AddCombo(int id)
{
    auto* combo = new QComboBox(this);
    SetControlId(combo, id);
    return combo;
}

QLabel* CMainControlPanel::AddLabel(int id, const char* key)
{
    auto* label = new QLabel(UiLabelByKey(key), this);
    SetControlId(label, id);
    return label;
}

// The label is centred on the 24-pixel row. The combo ends at 4 * l + 30, which with l = (w - 45)
// / 4 mirrors the left margin of 15: for w = 245, l is 50 and the combo runs from 70 to 230.
void CMainControlPanel::PlaceRow(QLabel* label, QComboBox* combo, int y, int l)
{
    label->adjustSize();
    label->move(15, y + (24 - label->height()) / 2);
    combo->setGeometry(l + 20, y, 3 * l + 10, 24);
}

// Queues the message, so its handler runs after the current one has returned; SendAppMessage below
// runs the handler immediately.
void CMainControlPanel::PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    PostAppMessage(this, message, static_cast<uintptr_t>(wParam), lParam);
}

// Returns 0 when the message was handled and -1 when neither this panel nor its base took it.
int CMainControlPanel::SendAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    return OnAppMessage(message, wParam, lParam) ? 0 : -1;
}

// The context is the panel pointer given to StartCompletion. The callback touches no widget and
// just posts, which leaves the menu update to the panel's own event handling.
void CMainControlPanel::OnCommandCompleted(void* context, const _CommandInfo&, CDisplayDevice*)
{
    PostAppMessage(static_cast<CMainControlPanel*>(context), WM_UPDATE_UNDO_REDO);
}

// Goes through the whole device list, so a call after an addition also passes the displays that
// were registered earlier.
void CMainControlPanel::RegisterDevices()
{
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        m_commands.RegisterDisplay(device);
    }
}

bool CMainControlPanel::OnInitDialog()
{
    CPanelBase::OnInitDialog();
    resize(kPanelWidth, 693);
    const int w = kPanelWidth - 7;
    // The factors come to 0.6: for w = 250 the list ends at 150, and the rows below are placed
    // relative to that edge.
    const int e = static_cast<int>(w * 2.4 * 0.25);
    const int half = (w - 4) / 2;
    m_allOn->setGeometry(0, 0, half, 22);
    m_allOff->setGeometry(half + 4, 0, half, 22);
    m_list->setGeometry(0, 24, w, e - 24);
    m_list->SetOwner(this);
    // Registration comes before the fill, because the fill posts the refresh that selects a
    // display in the command sender. The fill in turn makes a display current, which
    // FillPictureModeList needs further down.
    RegisterDevices();
    FillDisplayList(0);

    const int b = (w - 20) / 3;
    m_add->setGeometry(5, e + 5, b, 24);
    m_delete->setGeometry(b + 10, e + 5, b, 24);
    m_rename->setGeometry(2 * b + 15, e + 5, b, 24);
    UpdateAddDeleteButtons();
    m_info->setGeometry(0, e + 34, w, 104);
    m_tiling->setGeometry(5, e + 143, w - 10, 24);

    const int g = e + 172;
    const int p = (w - 35) / 2;
    m_powerOn->setGeometry(15, e + 187, p, 24);
    m_standby->setGeometry(p + 20, e + 187, p, 24);
    const int l = (w - 45) / 4;
    PlaceRow(m_inputLabel, m_input, e + 216, l);
    FillInputList();
    PlaceRow(m_pictureLabel, m_picture, e + 245, l);
    FillPictureModeList();
    // Running position of the next row. A shown optional row moves it down by 29 and a hidden one
    // does not, so no gap appears: it ends at e + 274 with neither row and at e + 332 with both.
    // The groups below are placed from it.
    int u = e + 245 + 29;
    for (auto [label, combo, shown] : {std::tuple{m_aspectLabel, m_aspect, HasAspectControl()},
                                       std::tuple{m_osdLabel, m_osd, HasOsdControl()}}) {
        label->setVisible(shown);
        combo->setVisible(shown);
        if (shown) {
            PlaceRow(label, combo, u, l);
            u += 29;
        }
    }
    m_displayGroup->setGeometry(5, g, w - 10, u - g + 5);

    PlaceRow(m_testModeLabel, m_testMode, u + 25, l);
    AddComboItem(m_testMode, UiLabelByKey("Main.TestPatternModeInternal"), 1);
    AddComboItem(m_testMode, UiLabelByKey("Main.TestPatternModeExternal"), 2);
    m_testMode->setCurrentIndex(0);
    PlaceRow(m_testPatternLabel, m_testPattern, u + 54, l);
    // The handler is run here to set up the initial state, which is not a change made by the user.
    m_suppressChangeLog = true;
    OnTestModeChanged();
    m_testGroup->setGeometry(5, u + 10, w - 10, 78);

    const int t = u + 54;
    const int m = (w - 30) / 2;
    m_manualTransfer->setGeometry(15, t + 54, m, 24);
    m_autoTransfer->adjustSize();
    m_autoTransfer->move(m + 25, t + 54 + (24 - m_autoTransfer->height()) / 2);
    m_autoTransfer->setChecked(true);
    // OnTestModeChanged has just cleared the flag, so it is set again; otherwise the initial state
    // would be written to the operation log as a change. The call below also stores AutoTransfer
    // and starts the completion callback.
    m_suppressChangeLog = true;
    OnAutoTransferChanged();
    m_transferGroup->setGeometry(5, t + 39, w - 10, 44);

    UpdateUndoRedoMenu();
    return true;
}

// ---- display list ----

void CMainControlPanel::FillDisplayList(int index)
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    // With no displays the list is left as it stands and no refresh is posted.
    if (manager.GetDeviceCount() == 0) {
        return;
    }
    // Sorting has to come before the rows are added, since a row number is later used as the
    // device's position.
    manager.SortDevices();
    m_filling = true;
    m_list->clear();
    for (CDisplayDevice* device : manager.GetDevices()) {
        const int line = m_list->AddString(QString::fromStdString(FormatDisplayListText(*device)));
        // The box reflects the whole selection word, so the current display appears checked even
        // when the user has not checked it.
        m_list->SetCheck(line, device->GetSelectionWord() != 0 ? Qt::Checked : Qt::Unchecked);
    }
    SelectDisplay(index);
    if (index >= 0 && index < m_list->count()) {
        m_list->setCurrentRow(index);
        m_list->SetCheck(index, Qt::Checked);
    }
    m_filling = false;
    // Posted, not called, so the slow selection sequence starts after the caller has finished, for
    // example after OnInitDialog has placed the remaining controls.
    PostAppMessage(this, WM_DISPLAYINFO_REFRESH);
}

// A display with ID 7 named Lobby gives "007 Lobby"; a LAN display has its address added in
// parentheses. A value that is not known is left out, and control characters are removed from the
// name.
std::string CMainControlPanel::FormatDisplayListText(const CDisplayDevice& device)
{
    std::string text;
    if (const std::optional<int> id = device.GetDisplayId()) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%03d", *id);
        text = buffer;
    }
    if (const std::optional<std::string> name = device.GetDisplayName()) {
        text += " " + StripControlCharacters(*name);
    }
    if (device.IsLan()) {
        text += " (" + device.GetIpAddressText() + ")";
    }
    return text;
}

// Gives the current display's position in the device list, which is also its row, or -1 when there
// is no current display or it is not in the list.
int CMainControlPanel::CurrentListIndex() const
{
    const CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    const std::vector<CDisplayDevice*> devices = GetDisplayDeviceManager().GetDevices();
    const auto at = std::find(devices.begin(), devices.end(), current);
    return current == nullptr || at == devices.end() ? -1 : static_cast<int>(at - devices.begin());
}

// Moves just the "current" bit from the old display to the new one, so a display the user has
// checked stays checked after losing the selection. When there is no device at the index, or it is
// current already, nothing changes apart from the log entry.
bool CMainControlPanel::SelectDisplay(int index)
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    CDisplayDevice* device = manager.GetDeviceAt(index);
    CDisplayDevice* current = manager.GetCurrentDevice();
    if (device && device != current) {
        if (current) {
            current->SetSelectionBits(CDisplayDevice::kSelectionCurrent, false);
        }
        manager.SetCurrentDevice(device);
        device->SetSelectionBits(CDisplayDevice::kSelectionCurrent, true);
        device->RefreshOsdSettings();
    }
    if (CDisplayDevice* now = manager.GetCurrentDevice()) {
        WriteOperationLog(*now, 1, "Display is Selected", __FILE__, __LINE__);
    }
    return true;
}

void CMainControlPanel::OnDisplayListSelChange()
{
    const int n = m_list->currentRow();
    const int c = CurrentListIndex();
    // The comparison is with the manager's current display, not with an earlier row, so a row
    // event for the display that is already current ends here without asking about edits.
    if (n == c) {
        return;
    }
    // If the user keeps the edits, the highlight has already moved and must be put back. The flag
    // stops that move from entering this handler again.
    if (!ConfirmClearEditData()) {
        m_filling = true;
        m_list->setCurrentRow(c);
        m_filling = false;
        return;
    }
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    CDisplayDevice* previous = manager.GetCurrentDevice();
    if (CDisplayDevice* chosen = manager.GetDeviceAt(n); chosen && previous) {
        WriteOperationLog(*previous, 0, "Select Display ID%d", {chosen->GetDisplayId().value_or(-1)}, __FILE__,
                          __LINE__);
    }
    SelectDisplay(n);
    // The old display was shown as checked because it was current. Its box is cleared only if no
    // other selection bit remains and the row still belongs to it.
    if (previous && c >= 0 && manager.GetDeviceAt(c) == previous && previous->GetSelectionWord() == 0) {
        m_list->SetCheck(c, Qt::Unchecked);
    }
    if (n >= 0 && n < m_list->count()) {
        m_list->SetCheck(n, Qt::Checked);
    }
    PostAppMessage(this, WM_UPDATE_UNDO_REDO);
    PostAppMessage(this, WM_DISPLAYINFO_REFRESH);
}

// ---- the display-selection sequence ----

int CMainControlPanel::OnDisplaySelected()
{
    CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
    if (device == nullptr) {
        return 0;
    }
    WriteOperationLog(*device, 1, "Display is selected", __FILE__, __LINE__);
    // Neither thread may run while the sender's connection changes.
    m_commands.StopCompletion();
    m_commands.StopSender();
    m_commands.SelectDisplay(device);
    m_commands.StartSender();
    // With automatic transfer off the completion thread stays stopped; OnAutoTransferChanged
    // starts it when the box is checked.
    if (AutoTransfer.load() == 1) {
        m_commands.StartCompletion(&CMainControlPanel::OnCommandCompleted, this);
    }
    // The read waits until the sender serves the new display, and it comes before the controls
    // below are filled, so that they show the values just read.
    if (IsReadNeeded(device)) {
        RunReadJob();
    }
    // Re-select the display's input, unless a colour-matching pattern shows on it.
    int pattern = 0;
    // For other models the pattern stays 0, so their input is selected again below.
    if (GetModelGroup() == 4 && !IsDravinModel()) {
        theDisplayCommandControlPellar.GetColorMatchingTestPattern(device, &pattern);
    }
    const PictureAdjustment* input = device->GetCurrentInput();
    if (pattern == 0) {
        if (CDisplayCommandControl* control = GetSeriesCommandControl()) {
            // An unknown input is passed as -1.
            control->SetInput(device, input ? input->code : -1, true);
        }
    }
    m_info->setPlainText(QString::fromStdString(FormatDisplayInfo(*device)).replace(QStringLiteral("\r\n"), "\n"));
    // Asked for again, because the selection above may have changed which input is current.
    input = device->GetCurrentInput();
    if (input) {
        SelectInputItem(input->code);
    }
    const PictureSetting* picture = device->GetCurrentPictureSetting();
    m_picture->setEnabled(picture != nullptr);
    if (picture) {
        // The list depends on the display's current input, so it is rebuilt before the stored mode
        // is looked up in it.
        FillPictureModeList();
        SelectPictureModeItem(picture->code);
    }
    const int testMode = GetSelectedTestMode();
    const std::optional<int> testPattern = device->GetPatternType();
    // In mode 1 the stored pattern is shown, or Off when none is stored. In mode 2 the combo is
    // left alone.
    if (testMode == 1 && testPattern) {
        SelectTestPatternItem(*testPattern);
    } else if (testMode != 2) {
        SelectTestPatternItem(TestPatternNone);
    }
    UpdateTransferGroupText(*device);
    UpdateControlStates();
    if (m_subPanel) {
        m_subPanel->UpdatePage();
    }
    std::vector<CDisplayDevice*> targets;
    GetDisplayDeviceManager().GetSelectedDevices(targets);
    for (CDisplayDevice* target : targets) {
        // Leaves out a display that is among the targets only for being current and is not checked
        // itself.
        if (target->GetSelectionWord() & CDisplayDevice::kSelectionChecked) {
            target->RefreshOsdSettings();
        }
    }
    if (m_subPanel) {
        const bool restricted = input && IsRestrictedInput(input->code);
        m_subPanel->EnableMeasurementTabs(!restricted);
        const int code = m_subPanel->GetPageCode();
        // The tabs are disabled before the page is left, so the user cannot return to a
        // measurement page while a restricted input is selected.
        if (restricted && (code == 24 || code == 21)) {
            m_subPanel->SelectTabAsUser(0);
        }
    }
    return 0;
}

// A missing value leaves its caption with nothing after it, so the lines keep their places. Lines
// are joined with "\r\n"; OnDisplaySelected turns that into "\n" for the text box.
std::string CMainControlPanel::FormatDisplayInfo(const CDisplayDevice& device) const
{
    auto clean = [](const std::optional<std::string>& text) { return text ? StripControlCharacters(*text) : ""; };
    std::string text = Text(StringKey("Main.DisplayInfo.ModelName")) + clean(device.GetModelName());
    text += "\r\n" + Text(StringKey("Main.DisplayInfo.SerialNumber")) + clean(device.GetSerialCode());
    text += "\r\n" + Text(StringKey("Main.DisplayInfo.DisplayId"));
    if (const std::optional<int> id = device.GetDisplayId()) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%03d", *id);
        text += buffer;
    }
    if (ShowsFrequencies()) {
        text += "\r\n" + Text(StringKey("Main.DisplayInfo.HorizontalFrequency"));
        if (const std::optional<double> value = device.GetHorizontalFrequency()) {
            text += Printf("%.1f", *value) + " " + Text(StringKey("Word.kHz"));
        }
        text += "\r\n" + Text(StringKey("Main.DisplayInfo.VerticalFraquency"));
        if (const std::optional<double> value = device.GetVerticalFrequency()) {
            text += Printf("%.1f", *value) + " " + Text(StringKey("Word.Hz"));
        }
    }
    text += "\r\n" + Text(StringKey("Main.DisplayInfo.UsedTime"));
    if (const std::optional<int> hours = device.GetAccumulatedTime()) {
        text += std::to_string(*hours) + " " + Text(StringKey("Word.Hour"));
    }
    text += "\r\n" + Text(StringKey("Main.DisplayInfo.Version")) + clean(device.GetVersion());
    return text;
}

void CMainControlPanel::UpdateTransferGroupText(const CDisplayDevice& device)
{
    std::string text = Text(StringKey("Main.TransferGroup"));
    // The caption comes from the string table, and the name is inserted only if the loaded text
    // has a place for it.
    if (text.find("%s") != std::string::npos) {
        text = SubstituteText(text, {StripControlCharacters(device.GetDisplayName().value_or(""))});
    }
    m_transferGroup->setTitle(QString::fromStdString(text));
}

// ---- reading values that are not known yet ----

bool CMainControlPanel::IsReadNeeded(const CDisplayDevice* device) const
{
    if (device == nullptr) {
        return false;
    }
    // Incomplete device information forces a read whatever page is shown.
    if (device->IsDeviceInfoIncomplete()) {
        return true;
    }
    const int group = GetModelGroup();
    // Outside groups 0, 1 and 4, and for the two models set apart above, completeness is not
    // examined and a read is asked for each time.
    if (IsDravinModel() || (group != 0 && group != 1 && group != 4)) {
        return true;
    }
    // Without a sub panel the code is 0, so the picture values decide. The three groups of codes
    // below match those in ReadMissingPageValues; a code moved in one switch must move in the
    // other, or a page could be judged incomplete without being filled.
    const int code = m_subPanel ? m_subPanel->GetPageCode() : 0;
    switch (code) {
    case 0:
    case 10:
    case 20:
        return device->IsPictureInfoIncomplete();
    case 1:
    case 11:
    case 22:
        return device->IsOtherInfoIncomplete();
    case 21:
        return device->IsColorMatchingIncomplete();
    case 2:
    case 12:
    case 13:
    case 23:
    case 24:
        return false;
    default:
        return true;
    }
}

void CMainControlPanel::RunReadJob()
{
    CWaitDialog dialog(this);
    // The widgets are read before the job starts and the job captures plain values, so the reading
    // code itself touches no combo or page. DoModal returns once the wait dialog has closed, and
    // the caller can then show the new values.
    const int pageCode = ReadPageCode();
    const int input = GetSelectedInput();
    const int picture = GetSelectedPictureMode();
    dialog.job = [this, pageCode, input, picture](int) { return ReadMissingValues(pageCode, input, picture); };
    dialog.DoModal();
}

int CMainControlPanel::ReadMissingValues(int pageCode, int selectedInput, int selectedPictureMode)
{
    // The shared pointer keeps the display alive until the read ends, even if the manager lets go
    // of it meanwhile.
    std::shared_ptr<CDisplayDevice> device = GetDisplayDeviceManager().AcquireCurrentDevice();
    if (!device) {
        return -1;
    }
    WriteOperationLog(*device, 1, "Cache", __FILE__, __LINE__);
    if (device->IsDeviceInfoIncomplete()) {
        device->RefreshDeviceInfo();
    }
    // The display's own input and picture mode win over the combos'.
    int input = selectedInput;
    int picture = selectedPictureMode;
    // For example, with 901 in the combo and 904 recorded as the display's input, 904 is used. The
    // combo counts only when the display has no current input, as after a first connection.
    if (const PictureAdjustment* current = device->GetCurrentInput()) {
        input = current->code;
    }
    if (const PictureSetting* current = device->GetCurrentPictureSetting()) {
        picture = current->code;
    }
    // A code of -1 means that neither the display nor the combo knows a value, so the selection is
    // skipped. The input goes first because the list of picture modes depends on it.
    if (input != -1) {
        device->SelectInput(input);
    }
    if (picture != -1) {
        device->SelectPictureMode(picture);
    }
    return ReadMissingPageValues(*device, pageCode);
}

// Before a sub panel exists, groups 0, 1 and 4 are given the code of their picture page. For
// another group -1 makes ReadMissingPageValues refresh nothing.
int CMainControlPanel::ReadPageCode() const
{
    if (m_subPanel) {
        return m_subPanel->GetPageCode();
    }
    const int group = GetModelGroup();
    return group == 0 ? 0 : group == 1 ? 10 : group == 4 ? 20 : -1;
}

int CMainControlPanel::ReadMissingPageValues(CDisplayDevice& device, int pageCode)
{
    switch (pageCode) {
    case 0:
    case 10:
    case 20:
        device.RefreshPictureSettings();
        break;
    case 1:
    case 11:
    case 22:
        device.RefreshOtherSettings();
        break;
    case 21:
        device.RefreshColorMatching();
        break;
    default:
        break;
    }
    return 0;
}

// ---- checking ----

bool CMainControlPanel::SetDisplayChecked(CDisplayDevice* device, bool on, int bits)
{
    if (device == nullptr) {
        return false;
    }
    device->SetSelectionBits(bits, on);
    // A newly checked display has its OSD settings refreshed at once; unchecking just clears the
    // bits.
    if (on) {
        device->RefreshOsdSettings();
    }
    return true;
}

int CMainControlPanel::OnDisplayCheckToggled(int index)
{
    // The current display is a target of commands whatever its box says, so a click that clears
    // the box is undone here and the selection bits are left alone.
    if (index == CurrentListIndex()) {
        m_list->SetCheck(index, Qt::Checked);
        return 0;
    }
    if (index >= 0 && index < m_list->count()) {
        SetDisplayChecked(GetDisplayDeviceManager().GetDeviceAt(index), m_list->GetCheck(index) == Qt::Checked,
                          CDisplayDevice::kSelectionChecked);
        UpdateControlStates();
    }
    PostAppMessage(this, WM_DISPLAYLIST_REFRESH);
    return 0;
}

// Rows disabled while the layout dialog is open are skipped, so the set of displays that the
// dialog was opened with does not grow.
void CMainControlPanel::CheckAllDisplays()
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->IsItemEnabled(i)) {
            SetDisplayChecked(GetDisplayDeviceManager().GetDeviceAt(i), true, CDisplayDevice::kSelectionChecked);
            m_list->SetCheck(i, Qt::Checked);
        }
    }
}

void CMainControlPanel::OnAllOn()
{
    CheckAllDisplays();
    PostAppMessage(this, WM_DISPLAYLIST_REFRESH);
}

void CMainControlPanel::OnAllOff()
{
    for (int i = 0; i < m_list->count(); ++i) {
        CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(i);
        if (device && m_list->IsItemEnabled(i)) {
            device->SetSelectionBits(CDisplayDevice::kSelectionChecked, false);
            // The current display still has its "current" bit, so its word is not 0 and its box
            // stays checked.
            m_list->SetCheck(i, device->GetSelectionWord() != 0 ? Qt::Checked : Qt::Unchecked);
        }
    }
    PostAppMessage(this, WM_DISPLAYLIST_REFRESH);
    m_list->viewport()->update();
}

// The layout dialog's counterpart of a click on a box. It sets both the device's bit and the row's
// box, and gives -1 when the position has no device or no row.
int CMainControlPanel::OnLayoutCheckDisplay(int index, bool checked)
{
    CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(index);
    if (device == nullptr || index >= m_list->count()) {
        return -1;
    }
    SetDisplayChecked(device, checked, CDisplayDevice::kSelectionChecked);
    m_list->SetCheck(index, checked ? Qt::Checked : Qt::Unchecked);
    UpdateControlStates();
    return 0;
}

// The row is set silently and the handler is then called once by hand. That way it runs even when
// the row was already highlighted, a case in which Qt emits no signal; OnDelete relies on this
// after removing a row.
void CMainControlPanel::OnLayoutSelectDisplay(int index)
{
    m_filling = true;
    m_list->setCurrentRow(index);
    m_filling = false;
    OnDisplayListSelChange();
}

// ---- adding, deleting, renaming, tiling ----

void CMainControlPanel::OnAdd()
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    const int count = manager.GetDeviceCount();
    runAddDialog(this);
    // The device count, not the dialog's result, tells whether something was added.
    if (manager.GetDeviceCount() == count) {
        return;
    }
    // New displays are registered with the send manager while neither thread runs; the
    // selection sequence that the list fill posts starts them again.
    m_commands.StopCompletion();
    m_commands.StopSender();
    RegisterDevices();
    m_commands.StartSender();
    // Sorted before CurrentListIndex is evaluated, since new displays can shift the current one to
    // another row. Sorting inside FillDisplayList would come too late for the index passed to it.
    manager.SortDevices();
    FillDisplayList(CurrentListIndex());
    UpdateAddDeleteButtons();
}

void CMainControlPanel::OnDelete()
{
    // Asked before the delete question, so a user who wants to keep unsent edits gets no further.
    if (!ConfirmClearEditData()) {
        return;
    }
    if (messageBox(this, StringKey("Word.ApplicationName"), StringKey("Question.DeleteDisplay"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        return;
    }
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    const int n = CurrentListIndex();
    CDisplayDevice* device = manager.GetCurrentDevice();
    if (n < 0 || device == nullptr) {
        return;
    }
    m_commands.StopCompletion();
    m_commands.StopSender();
    // Unregistered while both threads are stopped and before the manager deletes the device, so
    // that the sender is not left working with a deleted display.
    m_commands.UnregisterDisplay(device);
    m_commands.StartSender();
    m_filling = true;
    // takeItem hands the row over to the caller, who has to delete it. Qt may move the highlight
    // at this point, hence the flag around it.
    delete m_list->takeItem(n);
    m_filling = false;
    manager.DeleteDevice(device);
    // The display that moves up into the freed row is selected, or the last one when the end was
    // removed: deleting index 1 of 5 selects index 1, deleting index 4 selects min(4, 3) = 3.
    OnLayoutSelectDisplay(std::min(n, manager.GetDeviceCount() - 1));
    UpdateAddDeleteButtons();
}

void CMainControlPanel::OnRename()
{
    CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
    if (device == nullptr) {
        return;
    }
    const int model = ModelType.load();
    CRenameDialog dialog(this);
    if (IsAutoNameModel(model)) {
        int value = 0;
        // If the query fails, the dialog keeps its own default for the option.
        if (theDisplayCommandControlPellar.GetAutoDisplayName(device, &value) >= 0) {
            dialog.automaticName = value != 0 ? 1 : 0;
        }
    }
    if (const std::optional<std::string> name = device->GetDisplayName()) {
        dialog.currentDisplayName = QString::fromStdString(StripControlCharacters(*name));
    }
    dialog.logAutoNameChange = [device](const char* state) {
        WriteOperationLog(*device, 0, "Change Auto Display Name %s", {state}, __FILE__, __LINE__);
    };
    // Messages are still handled while the dialog is open, so another display may have become
    // current. The typed name is then dropped instead of going to the wrong display.
    if (dialog.DoModal() != IDOK || GetDisplayDeviceManager().GetCurrentDevice() != device) {
        return;
    }
    const std::string name = dialog.name.toStdString();
    bool stored = false;
    // There are three ways to finish. A model that does not store names gets the name on the
    // device object alone. A model with automatic naming is first told the option, and with it on,
    // the typed name is ignored and the display's own name is read back. In the remaining cases
    // the typed name is sent below.
    if (!ModelStoresDisplayName()) {
        device->SetDisplayName(name);
        stored = true;
    } else if (IsAutoNameModel(model)) {
        if (theDisplayCommandControlPellar.SetAutoDisplayName(device, dialog.automaticName != 0 ? 1 : 0) < 0) {
            messageBox(this, StringKey("Word.ApplicationName"), StringKey("Error.FailChangeDisplayName"), MB_OK | MB_ICONHAND);
            return;
        }
        if (dialog.automaticName != 0) {
            std::string own;
            if (theDisplayCommandControlPellar.GetDisplayName(device, &own) >= 0) {
                device->SetDisplayName(own);
            }
            // Set even when the name could not be read back, because the option itself was
            // accepted and the typed name must not be sent.
            stored = true;
        }
    }
    if (!stored && theDisplayCommandControlPellar.SetDisplayName(device, name) < 0) {
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("Error.FailChangeDisplayName"), MB_OK | MB_ICONHAND);
        return;
    }
    const int line = m_list->currentRow();
    if (line >= 0) {
        m_list->item(line)->setText(QString::fromStdString(FormatDisplayListText(*device)));
        m_list->SetCheck(line, Qt::Checked);
    }
    UpdateTransferGroupText(*device);
    if (m_subPanel) {
        m_subPanel->UpdatePage();
    }
}

void CMainControlPanel::OnTiling()
{
    std::vector<CDisplayDevice*> targets;
    GetDisplayDeviceManager().GetSelectedDevices(targets);
    const TilingMatrixLimit limit;
    // A wall cannot hold more displays than its largest grid has cells. If the limits were 5 by 5,
    // 25 targets would pass and 26 would bring up the warning.
    if (static_cast<int>(targets.size()) > limit.maxHorizontal * limit.maxVertical) {
        const std::string text = SubstituteText(Text(StringKey("Layout.Warning_NumberOfDisplays")),
                                                {limit.maxHorizontal, limit.maxVertical});
        messageBox(this, StringKey("Word.ApplicationName"), text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Leaves before the controls are locked, because without a dialog no WM_LAYOUT_CLOSED would
    // arrive to release them.
    if (!openLayoutDialog) {
        return;
    }
    // Set before UpdateControlStates, which uses it to disable the tiling button and the input
    // combo.
    m_layoutOpen = true;
    for (int i = 0; i < m_list->count(); ++i) {
        const CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(i);
        // Only displays that are checked or current can be used while the dialog is open; the
        // other rows are disabled.
        m_list->EnableItem(i, device && device->GetSelectionWord() != 0);
    }
    UpdateControlStates();
    m_add->setEnabled(false);
    m_delete->setEnabled(false);
    openLayoutDialog();
}

void CMainControlPanel::OnLayoutClosed(bool reopen)
{
    for (int i = 0; i < m_list->count(); ++i) {
        m_list->EnableItem(i, true);
    }
    // Cleared before the two updates, which would otherwise keep the buttons disabled.
    m_layoutOpen = false;
    UpdateAddDeleteButtons();
    UpdateControlStates();
    // Opening again goes through OnTiling, so the number of targets is checked anew and the rows
    // are locked according to the present selection.
    if (reopen) {
        OnTiling();
    }
}

// ---- the edit guard ----

void CMainControlPanel::WaitForCompletionIdle(IDisplayCommands& commands)
{
    // Returns at once if the completion thread is not running, since it would not become idle
    // then. Handling events between the short waits keeps the window alive, but it also means that
    // other handlers can run before this returns.
    while (commands.IsCompletionRunning() && !commands.IsCompletionIdle()) {
        QCoreApplication::processEvents();
        commands.WaitUntilIdle(10);
    }
}

bool CMainControlPanel::ConfirmClearEditData()
{
    // Lets commands already under way finish first, so that the check for edits and the cleared
    // history reflect their outcome.
    WaitForCompletionIdle(m_commands);
    if (m_subPanel && m_subPanel->HasEditData()) {
        // With automatic transfer on, the edits are cleared without a question. The function gives
        // false only when the user declines, and edits and history then stay as they were.
        if (AutoTransfer.load() != 1 &&
            messageBox(this, StringKey("Word.ApplicationName"), StringKey("Question.ClearEditData"), MB_YESNO | MB_ICONQUESTION) !=
                IDYES) {
            return false;
        }
        m_subPanel->ClearEditData();
        m_subPanel->UpdatePage();
    }
    // Also cleared when there were no edits, so undo cannot reach back to commands given before
    // the change of display.
    m_commands.History().Clear();
    UpdateUndoRedoMenu();
    return true;
}

void CMainControlPanel::UpdateUndoRedoMenu()
{
    if (!menuAction) {
        return;
    }
    // The position counts the batches that are in effect. With 3 batches and position 2 both
    // actions are available; at 3 only undo is, and at 0 only redo. Offline, both are disabled.
    CommandHistory& history = m_commands.History();
    const bool online = !IsOffline();
    if (QAction* undo = menuAction(kUndoId)) {
        undo->setEnabled(online && history.GetPosition() > 0);
    }
    if (QAction* redo = menuAction(kRedoId)) {
        redo->setEnabled(online && history.GetPosition() < history.GetBatchCount());
    }
}

// ---- transfer and test pattern (the commands themselves come with the display commands) ----

void CMainControlPanel::OnAutoTransferChanged()
{
    const bool on = m_autoTransfer->isChecked();
    if (!m_suppressChangeLog) {
        if (CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice()) {
            WriteOperationLog(*device, 0, "Change Auto Transfer %s", {on ? "ON" : "OFF"}, __FILE__, __LINE__);
        }
    }
    // The flag holds for one call, so the next click on the box is logged.
    m_suppressChangeLog = false;
    AutoTransfer.store(on ? 1 : 0);
    if (on) {
        m_commands.StartCompletion(&CMainControlPanel::OnCommandCompleted, this);
    } else {
        // Commands still in progress are waited for before the callback is stopped, so their
        // completion is not lost when the box is cleared.
        WaitForCompletionIdle(m_commands);
        m_commands.StopCompletion();
    }
    m_manualTransfer->setEnabled(!on);
}

void CMainControlPanel::OnTestModeChanged()
{
    m_suppressChangeLog = false;
    FillTestPatternList(GetSelectedTestMode());
}

void CMainControlPanel::FillTestPatternList(int testMode)
{
    const QSignalBlocker blocker(m_testPattern);
    m_testPattern->clear();
    // For a mode other than 1 the last code equals the first, so the list holds just Off. In mode
    // 1 it runs up to black, without the external and custom patterns.
    const int last = testMode == 1 ? TestPatternBlack : TestPatternNone;
    for (int code = TestPatternNone; code <= last; ++code) {
        if (code == TestPatternExternal || code == TestPatternCustom) {
            continue;
        }
        AddComboItem(m_testPattern,
                     code == TestPatternNone ? UiLabelByKey(StringKey("Main.TestPatternOff"))
                                             : QString::fromStdString(GetTestPatternName(code)),
                     code);
    }
    m_testPattern->setCurrentIndex(0);
}

void CMainControlPanel::FillInputList()
{
    const QSignalBlocker blocker(m_input);
    m_input->clear();
    const int family = GetInputFamily();
    const int base = GetInputFamilyBase(family);
    // A negative base means the family has no inputs, and the list stays empty. With base 900 and
    // a count of 7 the codes run from 900 to 906, and the item data carries the code.
    for (int i = 0; base >= 0 && i < GetInputFamilyInputCount(family); ++i) {
        AddComboItem(m_input, QString::fromStdString(GetInputName(base + i)), base + i);
    }
}

// The modes are those the device lists for its current input, so this has to run again when the
// display or its input changes. Without a current input the combo stays empty.
void CMainControlPanel::FillPictureModeList()
{
    const QSignalBlocker blocker(m_picture);
    m_picture->clear();
    const CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
    const PictureAdjustment* input = device ? device->GetCurrentInput() : nullptr;
    std::vector<int> modes;
    if (input) {
        device->ListPictureModes(input->code, modes);
    }
    for (int mode : modes) {
        AddComboItem(m_picture, QString::fromStdString(GetPictureModeName(mode)), mode);
    }
}

int CMainControlPanel::GetSelectedInput() const
{
    return ComboData(m_input, -1);
}

int CMainControlPanel::GetSelectedPictureMode() const
{
    return ComboData(m_picture, -1);
}

// An empty selection gives 0, which is neither internal (1) nor external (2), so callers fall back
// to Off.
int CMainControlPanel::GetSelectedTestMode() const
{
    return ComboData(m_testMode, 0);
}

// A code that is not in the list leaves the previous entry selected.
void CMainControlPanel::SelectInputItem(int code)
{
    SelectComboByData(m_input, code, false);
}

// Unlike the input, a mode that is not in the list falls back to the first entry.
void CMainControlPanel::SelectPictureModeItem(int code)
{
    SelectComboByData(m_picture, code, true);
}

void CMainControlPanel::SelectTestPatternItem(int code)
{
    SelectComboByData(m_testPattern, code, false);
}

// Changes just what the combo shows; its signals are blocked and nothing is sent to a display.
void CMainControlPanel::ResetTestPatterns()
{
    SelectTestPatternItem(TestPatternNone);
}

void CMainControlPanel::FocusRemotePage()
{
    if (m_subPanel) {
        m_subPanel->FocusRemotePage();
    }
}

// ---- control states ----

CDisplayCommandControl* CMainControlPanel::GetSeriesCommandControl() const
{
    // The result can be null, so callers test it before use.
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    return IsSecondGenerationModel() ? manager.GetPellarControl() : manager.GetOrvelControl();
}

bool CMainControlPanel::HasAspectControl() const
{
    return IsSecondGenerationModel();
}

bool CMainControlPanel::HasOsdControl() const
{
    return IsSecondGenerationModel();
}

bool CMainControlPanel::ShowsFrequencies() const
{
    return !IsDravinModel();
}

void CMainControlPanel::UpdateAddDeleteButtons()
{
    const int count = GetDisplayDeviceManager().GetDeviceCount();
    m_add->setEnabled(!IsOffline() && count < m_maxDisplayCount && !m_layoutOpen);
    // The last remaining display cannot be deleted, and the set of displays is fixed while offline
    // or while the layout dialog is open.
    m_delete->setEnabled(!IsOffline() && count > 1 && !m_layoutOpen);
}

void CMainControlPanel::UpdateControlStates()
{
    QWidget* const controls[] = {m_input,  m_picture, m_aspect,  m_osd, m_testMode, m_testPattern,
                                 m_tiling, m_powerOn, m_standby, m_add, m_delete,   m_rename};
    // The loop first enables or disables the whole group; the lines after it then narrow that for
    // single controls. In the other order the loop would switch on again what they had disabled.
    // During colour matching nothing is narrowed, as the group is disabled as a whole.
    for (QWidget* control : controls) {
        control->setEnabled(!m_colorMatching);
    }
    if (!m_colorMatching) {
        m_tiling->setEnabled(!m_layoutOpen);
        const CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
        // The combo needs a known current input to be usable.
        m_input->setEnabled(device && device->GetCurrentInput() && !m_layoutOpen);
        UpdateAddDeleteButtons();
    }
    m_list->viewport()->update();
}

void CMainControlPanel::OnColorMatchingOn()
{
    // The pattern combo is set back to Off before UpdateControlStates disables it for the duration
    // of colour matching.
    ResetTestPatterns();
    m_colorMatching = true;
    for (int id : kFileCommandIds) {
        // The host may leave this callback unset.
        if (setFileItemGreyed) {
            setFileItemGreyed(id, true);
        }
    }
    UpdateControlStates();
}

void CMainControlPanel::OnColorMatchingOff()
{
    m_colorMatching = false;
    for (int id : kFileCommandIds) {
        if (setFileItemGreyed) {
            setFileItemGreyed(id, false);
        }
    }
    UpdateControlStates();
}

// The remote page reports through its own callback, not the one used by colour matching, so the
// host can tell the two reasons apart.
void CMainControlPanel::OnSubPageShown(bool remote)
{
    for (int id : kFileCommandIds) {
        if (setFileItemDisabled) {
            setFileItemDisabled(id, remote);
        }
    }
    UpdateControlStates();
}

void CMainControlPanel::OnSubPageChanged()
{
    // Read before the page is updated, so that the page shows the new values at its first update.
    if (IsReadNeeded(GetDisplayDeviceManager().GetCurrentDevice())) {
        RunReadJob();
    }
    if (m_subPanel) {
        m_subPanel->UpdatePage();
        m_subPanel->FocusRemotePage();
    }
    const int code = m_subPanel ? m_subPanel->GetPageCode() : -1;
    // On these pages both transfer controls are locked. Elsewhere the manual button comes back
    // only if automatic transfer is off, the same rule as in OnAutoTransferChanged.
    const bool calibration = m_subPanel && (code == 2 || code == 13 || code == 24 || code == 104);
    m_autoTransfer->setEnabled(!calibration);
    m_manualTransfer->setEnabled(!calibration && !m_autoTransfer->isChecked());
}

// Runs after boxes have changed. The message is posted, so a loop over many rows leads to one page
// update and not one per row.
void CMainControlPanel::OnDisplayListRefresh()
{
    if (m_subPanel) {
        m_subPanel->UpdatePage();
    }
    UpdateControlStates();
}

// Handles queued messages as well as direct calls from SendAppMessage. For the layout messages
// wParam is the row and lParam a yes/no flag. Messages not listed go to the base class, whose
// answer is returned.
bool CMainControlPanel::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_LAYOUT_CHECK_DISPLAY:
        OnLayoutCheckDisplay(static_cast<int>(wParam), lParam != 0);
        return true;
    case WM_LAYOUT_SELECT_DISPLAY:
        OnLayoutSelectDisplay(static_cast<int>(wParam));
        return true;
    case WM_DISPLAYINFO_REFRESH:
        OnDisplaySelected();
        return true;
    case WM_LAYOUT_CLOSED:
        OnLayoutClosed(lParam != 0);
        return true;
    case WM_DISPLAYLIST_REFRESH:
        OnDisplayListRefresh();
        return true;
    case WM_DISPLAY_CHECK_TOGGLED:
        OnDisplayCheckToggled(static_cast<int>(wParam));
        return true;
    case WM_SUBPAGE_CHANGED:
        OnSubPageChanged();
        return true;
    case WM_UPDATE_UNDO_REDO:
        UpdateUndoRedoMenu();
        return true;
    case WM_MEASURE_PATTERN_OFF:
    case WM_MEASURE_PATTERN_ON:
        return true;  // the test-pattern commands come with the display commands
    case WM_COLORMATCH_PATTERN_ON:
        OnColorMatchingOn();
        return true;
    case WM_COLORMATCH_PATTERN_OFF:
        OnColorMatchingOff();
        return true;
    case WM_SUBPAGE_SHOWN:
        OnSubPageShown(lParam != 0);
        return true;
    case WM_LAYOUT_CHECK_ALL:
        OnAllOn();
        return true;
    case WM_LAYOUT_UNCHECK_ALL:
        OnAllOff();
        return true;
    default:
        return CPanelBase::OnAppMessage(message, wParam, lParam);
    }
}
