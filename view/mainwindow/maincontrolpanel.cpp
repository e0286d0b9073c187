/*
 * Runs the left panel of the main window: it keeps the display list, marks one display as current
 * and others as checked, and sends the controls' choices to the selected displays. Handlers first
 * pass the edit guard, read controls and targets on the window's thread, then run the device work
 * as a job in a wait dialog and refresh the pages. Changing the current display posts a message
 * that runs the whole selection sequence. The send and completion threads are stopped whenever
 * displays are registered, removed or selected, and the controls' states are derived again after
 * each such change.
 */
#include "view/mainwindow/maincontrolpanel.h"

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
#include "model/command/displaycommandmanager.h"
#include "model/command/displaycommands.h"
#include "model/cachecontrol.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "model/pictureadjustment.h"
#include "model/showninput.h"
#include "platform/clock.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/appmessage.h"
#include "view/common/checklistboxex.h"
#include "view/common/dialogids.h"
#include "view/common/jobthread.h"
#include "view/common/messageboxbykey.h"
#include "view/common/progressdialog.h"
#include "view/common/renamedialog.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"
#include "view/connection/connectsettingdialog.h"
#include "view/layout/layoutdialog.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subpanelbase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>

namespace {

// The codes are a list base plus a position in SecondGenerationInputLists: 707, 806, 908, 929, 968
// and 988 are USBDisplay2, 986 is Network1 and 989 is USBDisplay3. On these inputs the test
// pattern controls and the measurement tabs are switched off.
constexpr int kRestrictedInputs[] = {707, 806, 908, 929, 968, 986, 988, 989};

bool IsRestrictedInput(int code)
{
    return std::find(std::begin(kRestrictedInputs), std::end(kRestrictedInputs), code) != std::end(kRestrictedInputs);
}

bool IsDravinModel()
{
    const int model = ModelType.load();
    return model == 33 || model == 34;
}

bool IsOffline()
{
    return ConnectionMode.load() == kConnectionModeOffline;
}

// Models whose displays can name themselves; OnRename asks them for that state and sets it.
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

std::string Printf(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

CPellarDisplayDevice* AsPellar(CDisplayDevice* device)
{
    return dynamic_cast<CPellarDisplayDevice*>(device);
}

// Returns the code stored with the selected entry, or the caller's substitute when the list is
// empty or nothing is selected.
int ComboData(const QComboBox* combo, int none)
{
    const int index = combo->currentIndex();
    return index < 0 ? none : combo->itemData(index).toInt();
}

// Selects the first item with that data; with orFirst, the first item when none has it.
void SelectComboByData(QComboBox* combo, int data, bool orFirst)
{
    // A code that is not in the list leaves the selection alone unless orFirst is set. The blocker
    // keeps the program's own selection from signalling a change.
    const QSignalBlocker blocker(combo);
    const int index = combo->findData(data);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else if (orFirst && combo->count() > 0) {
        combo->setCurrentIndex(0);
    }
}

}  // namespace

// Creates the controls and wires them; their places and list contents come in OnInitDialog. The
// display limit is fixed here from the model type: 25 for types 1 to 3, otherwise 100.
CMainControlPanel::CMainControlPanel(IDisplayCommands& commands, CDialogBase* owner)
    : CPanelBase(kTemplateId, owner), m_commands(commands),
      m_maxDisplayCount(ModelType.load() >= 1 && ModelType.load() <= 3 ? 25 : 100)
{
    // The hand-over listener holds this shared target instead of the panel, so that the destructor
    // can cut the link while the listener still exists.
    m_handOverTarget->panel = this;
    openLayoutDialog = [this] {
        layoutDialog = new CLayoutDialog(this);
        layoutDialog->show();
    };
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
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        // While the program itself rebuilds the list or moves the row, the flag keeps these row
        // changes from being taken for the user's choice.
        if (!m_filling) {
            OnDisplayListSelChange();
        }
    });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_tiling, &QPushButton::clicked, this, [this] { OnTiling(); });
    connect(m_autoTransfer, &QCheckBox::clicked, this, [this] { OnAutoTransferChanged(); });
    // The combos are wired to activated, which Qt emits for a user's choice only. Selecting an
    // entry from code therefore sends nothing to the displays, and code that wants the effect
    // calls the handler itself.
    connect(m_testMode, &QComboBox::activated, this, [this] { OnTestModeChanged(); });
    connect(m_testPattern, &QComboBox::activated, this, [this] { OnTestPatternChanged(); });
    connect(m_powerOn, &QPushButton::clicked, this, [this] { OnPowerOn(); });
    connect(m_standby, &QPushButton::clicked, this, [this] { OnStandby(); });
    connect(m_input, &QComboBox::activated, this, [this] { OnInputChanged(); });
    connect(m_picture, &QComboBox::activated, this, [this] { OnPictureModeChanged(); });
    connect(m_aspect, &QComboBox::activated, this, [this] { OnAspectChanged(); });
    connect(m_osd, &QComboBox::activated, this, [this] { OnOsdChanged(); });
    connect(m_manualTransfer, &QPushButton::clicked, this, [this] { OnManualTransfer(); });

    m_colorWindows = std::make_unique<CColorPanelWindowHelper>();
    showColorWindows = [this](int pattern) {
        // The mode is set before the windows open, so new ones start with the pattern while open
        // ones are repainted. Pattern codes serve directly as colour modes: code 2, white in the
        // list, is white in the painter as well.
        m_colorWindows->SetColorMode(pattern, 0);
        m_colorWindows->OpenWindows();
    };
    closeColorWindows = [this] { m_colorWindows->CloseWindows(); };

    runAddDialog = [](QWidget* owner) {
        CConnectSettingDialog dialog(owner, 1);
        return dialog.DoModal();
    };
}

CMainControlPanel::~CMainControlPanel()
{
    // No display is left showing a pattern nobody can switch off, no colour window stays open.
    ResetTestPatterns();
    // The completion callback posts to this panel: it must not outlive it.
    m_commands.StopCompletion();
    {
        // Taking the lock waits for a listener call in progress; calls after this one find no
        // panel.
        const std::lock_guard lock(m_handOverTarget->lock);
        m_handOverTarget->panel = nullptr;
    }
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

void CMainControlPanel::PlaceRow(QLabel* label, QComboBox* combo, int y, int l)
{
    // Places one label and combo in a 24-pixel row, with the label centred on the combo's height.
    label->adjustSize();
    label->move(15, y + (24 - label->height()) / 2);
    // The combos of all rows share one left edge, right of the widest label, so that no label
    // ("Picture Mode") lies under its combo; they end where the design ends them.
    int labelWidth = 0;
    for (const QLabel* rowLabel : {m_inputLabel, m_pictureLabel, m_aspectLabel, m_osdLabel, m_testModeLabel,
                                   m_testPatternLabel}) {
        labelWidth = std::max(labelWidth, rowLabel->sizeHint().width());
    }
    // With a 256-pixel panel l is 51, so the left edge is at least 71. A widest label of 80 pixels
    // moves it to 99, and the combo then ends at 4 * 51 + 30 = 234, which leaves 135 pixels.
    const int left = std::max(l + 20, 15 + labelWidth + 4);
    combo->setGeometry(left, y, 4 * l + 30 - left, 24);
}

void CMainControlPanel::PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    PostAppMessage(this, message, static_cast<uintptr_t>(wParam), lParam);
}

int CMainControlPanel::SendAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // Translates the handler's answer for callers that expect a number: 0 when the message was
    // handled, -1 when not.
    return OnAppMessage(message, wParam, lParam) ? 0 : -1;
}

void CMainControlPanel::OnCommandCompleted(void* context, const _CommandInfo&, CDisplayDevice*)
{
    // Only posts a message, so the menu is updated later by the panel's own message handler and
    // not inside the completion callback.
    PostAppMessage(static_cast<CMainControlPanel*>(context), WM_UPDATE_UNDO_REDO);
}

void CMainControlPanel::StartSender()
{
    // Set before the sender starts, so that no hand-over goes unheard. The lambda owns a share of
    // the target, and its lock excludes the destructor while a message is being posted.
    m_commands.SetHandOverListener([target = m_handOverTarget] {
        const std::lock_guard lock(target->lock);
        PostAppMessage(target->panel, WM_UPDATE_UNDO_REDO);
    });
    m_commands.StartSender();
}

void CMainControlPanel::RegisterDevices()
{
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        m_commands.RegisterDisplay(device);
    }
}

// Places everything from the top down, each block starting where the one before ends, and fills
// the lists on the way. The order matters where one list depends on another's selection.
bool CMainControlPanel::OnInitDialog()
{
    CPanelBase::OnInitDialog();
    resize(kPanelWidth, 693);
    // All positions derive from these widths. For a 256-pixel panel w is 249, e is 149 (149.4
    // truncated) and half is 122, so the display list gets 125 pixels of height.
    const int w = kPanelWidth - 7;
    const int e = static_cast<int>(w * 2.4 * 0.25);
    const int half = (w - 4) / 2;
    m_allOn->setGeometry(0, 0, half, 22);
    m_allOff->setGeometry(half + 4, 0, half, 22);
    m_list->setGeometry(0, 24, w, e - 24);
    m_list->SetOwner(this);
    RegisterDevices();
    // Makes the first display current and posts the refresh message; the selection sequence, which
    // starts the sender, runs when that message is handled.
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
    // The input list has to be filled before the picture list, which reads the selected input to
    // decide its entries.
    FillInputList();
    PlaceRow(m_pictureLabel, m_picture, e + 245, l);
    FillPictureModeList();
    if (HasAspectControl()) {
        FillAspectList();
    }
    if (HasOsdControl()) {
        FillOsdList();
    }
    // u is the running top of the next free row. An aspect or OSD row that the model lacks is
    // hidden and takes no room: with both shown u grows by 58, with neither the frame closes right
    // after the picture row.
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
    // The flag holds for one handler call, which clears it again, so it is set anew before the
    // transfer handler below. It keeps the start-up calls out of the operation log, which records
    // user actions.
    m_suppressChangeLog = true;
    OnTestModeChanged();
    m_testGroup->setGeometry(5, u + 10, w - 10, 78);

    const int t = u + 54;
    const int m = (w - 30) / 2;
    m_manualTransfer->setGeometry(15, t + 54, m, 24);
    m_autoTransfer->adjustSize();
    m_autoTransfer->move(m + 25, t + 54 + (24 - m_autoTransfer->height()) / 2);
    // setChecked does not emit clicked, the signal the handler is wired to, so the handler is
    // called by hand to start the completion thread and set the buttons.
    m_autoTransfer->setChecked(true);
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
    // Without displays the list is left as it stands and no refresh is posted.
    if (manager.GetDeviceCount() == 0) {
        return;
    }
    // Sorting comes first because row numbers are used as device indexes everywhere: row i must be
    // the device that GetDeviceAt(i) returns.
    manager.SortDevices();
    m_filling = true;
    m_list->clear();
    for (CDisplayDevice* device : manager.GetDevices()) {
        const int line = m_list->AddString(QString::fromStdString(FormatDisplayListText(*device)));
        m_list->SetCheck(line, device->GetSelectionWord() != 0 ? Qt::Checked : Qt::Unchecked);
    }
    // The device becomes current before the row moves, so that the list and CurrentListIndex agree
    // again once the filling flag is dropped.
    SelectDisplay(index);
    if (index >= 0 && index < m_list->count()) {
        m_list->setCurrentRow(index);
        m_list->SetCheck(index, Qt::Checked);
    }
    m_filling = false;
    // Posted and not called, so that the caller can finish its own steps before the selection
    // sequence begins.
    PostAppMessage(this, WM_DISPLAYINFO_REFRESH);
}

std::string CMainControlPanel::FormatDisplayListText(const CDisplayDevice& device)
{
    return DisplayListText(device);
}

std::string CMainControlPanel::DisplayCaption(const CDisplayDevice& device)
{
    // A name that is missing, or has nothing left once its control characters are stripped, is
    // replaced by the text of the list line.
    const std::string name = StripControlCharacters(device.GetDisplayName().value_or(""));
    return name.empty() ? FormatDisplayListText(device) : name;
}

int CMainControlPanel::CurrentListIndex() const
{
    // Finds the row of the current device by its place in the device order; -1 without a current
    // device or when it is no longer among them.
    const CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    const std::vector<CDisplayDevice*> devices = GetDisplayDeviceManager().GetDevices();
    const auto at = std::find(devices.begin(), devices.end(), current);
    return current == nullptr || at == devices.end() ? -1 : static_cast<int>(at - devices.begin());
}

// Moves the current mark from one device to the other and loads what the pages need of the new
// one. An index without a device, or the device that is already current, changes nothing but still
// writes the log line.
bool CMainControlPanel::SelectDisplay(int index)
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    CDisplayDevice* device = manager.GetDeviceAt(index);
    CDisplayDevice* current = manager.GetCurrentDevice();
    if (device && device != current) {
        if (current) {
            // Clears the current bit alone: a display that was also checked stays selected.
            current->SetSelectionBits(CDisplayDevice::kSelectionCurrent, false);
        }
        manager.SetCurrentDevice(device);
        device->SetSelectionBits(CDisplayDevice::kSelectionCurrent, true);
        device->RefreshOsdSettings();
        if (CCacheControl* cache = device->GetCacheControl()) {
            cache->FillTilingInfo(device);
        }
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
    // Covers a click on the current row and the calls that follow a row already put back.
    if (n == c) {
        return;
    }
    // When the user keeps the edits, the highlight returns to the current display. The flag stops
    // that move from entering this handler again.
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
    // The previous line loses its tick only if nothing else selects that display. The index is
    // checked against the device again because the edit guard above serves events, during which
    // the list may have changed.
    if (previous && c >= 0 && manager.GetDeviceAt(c) == previous && previous->GetSelectionWord() == 0) {
        m_list->SetCheck(c, Qt::Unchecked);
    }
    if (n >= 0 && n < m_list->count()) {
        m_list->SetCheck(n, Qt::Checked);
    }
    NotifyLayoutDialog(WM_LAYOUT_SELECTION_CHANGED, static_cast<uintptr_t>(n));
    PostAppMessage(this, WM_UPDATE_UNDO_REDO);
    PostAppMessage(this, WM_DISPLAYINFO_REFRESH);
}

// ---- the display-selection sequence ----

int CMainControlPanel::OnDisplaySelected()
{
    // The full sequence for the current display: reconnect the sender, read what is not known yet,
    // select the display's input again, then bring the combos, the information text, the pages and
    // the control states into line. It runs for the posted refresh message, and ends at once when
    // there is no display.
    CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
    if (device == nullptr) {
        return 0;
    }
    WriteOperationLog(*device, 1, "Display is selected", __FILE__, __LINE__);
    // Neither thread may run while the sender's connection changes.
    m_commands.StopCompletion();
    m_commands.StopSender();
    m_commands.SelectDisplay(device);
    StartSender();
    // Completion runs only with automatic transfer on; a manual transfer takes the completed
    // commands itself.
    if (AutoTransfer.load() == 1) {
        m_commands.StartCompletion(&CMainControlPanel::OnCommandCompleted, this);
    }
    // The input is the display's own, asked as a connect asks it: the one the program holds may
    // be older (a remote switched it, or a job left it), and selecting that one would switch it.
    // A read still running may have the display switched inside one of its brackets, so it is
    // asked once that read has put the display back; the window serves events meanwhile.
    WaitForReadJob();
    if (CCacheControl* cache = device->GetCacheControl(); cache && !IsOffline()) {
        cache->FillCurrentInputForced(device, 1);
    }
    if (IsReadNeeded(device)) {
        RunReadJob();
    }
    // Re-select the display's input, unless a colour-matching pattern shows on it.
    int pattern = 0;
    // Asked only of model group 4 without the Dravin models. Elsewhere, and when the query fails
    // without an answer, the pattern stays 0 and the input is selected again.
    if (GetModelGroup() == 4 && !IsDravinModel()) {
        theDisplayCommandControlPellar.GetColorMatchingTestPattern(device, &pattern);
    }
    const PictureAdjustment* input = device->GetCurrentInput();
    if (pattern == 0) {
        if (CDisplayCommandControl* control = GetSeriesCommandControl()) {
            control->SetInput(device, input ? input->code : -1, true);
        }
    }
    // The text is built with CR LF line ends, and the edit field is given plain LF.
    m_info->setPlainText(QString::fromStdString(FormatDisplayInfo(*device)).replace(QStringLiteral("\r\n"), "\n"));
    // Fetched again, because the read job and the input command in between may have given the
    // display another current input.
    input = device->GetCurrentInput();
    if (m_input->count() == 0) {
        FillInputList();
    }
    if (input) {
        SelectInputItem(input->code);
    }
    const PictureSetting* picture = device->GetCurrentPictureSetting();
    m_picture->setEnabled(picture != nullptr);
    if (picture) {
        // The input combo was set just above, so the list is built for the display's real input; a
        // mode that is not in it selects the first entry.
        FillPictureModeList();
        SelectPictureModeItem(picture->code);
    }
    const int testMode = GetSelectedTestMode();
    const std::optional<int> testPattern = device->GetPatternType();
    // With internal patterns the combo follows what the display is known to show, or goes to Off
    // when nothing is known. In external mode, 2, the choice belongs to the PC's colour windows
    // and is left alone.
    if (testMode == 1 && testPattern) {
        SelectTestPatternItem(*testPattern);
    } else if (testMode != 2) {
        SelectTestPatternItem(TestPatternNone);
    }
    if (const CPellarDisplayDevice* pellar = AsPellar(device)) {
        if (const std::optional<int> aspect = pellar->GetAspect()) {
            SelectAspectItem(*aspect);
        }
        if (const std::optional<int> osd = pellar->GetOnScreenDisplay()) {
            // Any nonzero OSD value is shown as On, because the combo holds just the codes 1 and
            // 0.
            SelectOsdItem(*osd != 0 ? 1 : 0);
        }
    }
    UpdateTransferGroupText(*device);
    UpdateControlStates();
    if (m_subPanel) {
        m_subPanel->UpdatePage();
    }
    std::vector<CDisplayDevice*> targets;
    GetDisplayDeviceManager().GetSelectedDevices(targets);
    for (CDisplayDevice* target : targets) {
        // Displays selected through the current bit alone are passed over; the current one had its
        // OSD settings read when SelectDisplay made it current.
        if (target->GetSelectionWord() & CDisplayDevice::kSelectionChecked) {
            target->RefreshOsdSettings();
        }
    }
    if (m_subPanel) {
        // On a restricted input the measurement tabs are disabled, and when page 21 or 24 is open
        // the panel moves to the first tab so that no disabled page stays in view.
        const bool restricted = input && IsRestrictedInput(input->code);
        m_subPanel->EnableMeasurementTabs(!restricted);
        const int code = m_subPanel->GetPageCode();
        if (restricted && (code == 24 || code == 21)) {
            m_subPanel->SelectTabAsUser(0);
        }
    }
    return 0;
}

std::string CMainControlPanel::FormatDisplayInfo(const CDisplayDevice& device) const
{
    // A value that is not known leaves its label with nothing after it, so the number of lines
    // depends on the model and not on what has been read. Texts that come from the display lose
    // their control characters.
    auto clean = [](const std::optional<std::string>& text) { return text ? StripControlCharacters(*text) : ""; };
    std::string text = Text(StringKey("Main.DisplayInfo.ModelName")) + clean(device.GetModelName());
    text += "\r\n" + Text(StringKey("Main.DisplayInfo.SerialNumber")) + clean(device.GetSerialCode());
    text += "\r\n" + Text(StringKey("Main.DisplayInfo.DisplayId"));
    if (const std::optional<int> id = device.GetDisplayId()) {
        char buffer[16];
        // Padded to three digits: ID 7 is shown as 007.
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
    if (text.find("%s") != std::string::npos) {
        text = SubstituteText(text, {DisplayCaption(device)});
    }
    m_transferGroup->setTitle(QString::fromStdString(text));
}

// ---- reading values that are not known yet ----

bool CMainControlPanel::IsReadNeeded(const CDisplayDevice* device) const
{
    // The Dravin pages know which of the display's values they show.
    if (IsDravinModel() && device != nullptr && !device->IsDeviceInfoIncomplete()) {
        // This path is taken once the device information is complete; the page then decides alone.
        // Without a matching page there is nothing to read.
        const CSubPanelBase* page = PageOfCode(m_subPanel ? m_subPanel->GetPageCode() : -1);
        return page != nullptr && page->IsPageDataIncomplete();
    }
    return IsReadNeeded(device, m_subPanel ? m_subPanel->GetPageCode() : 0);
}

CSubPanelBase* CMainControlPanel::PageOfCode(int pageCode) const
{
    if (m_subPanel == nullptr) {
        return nullptr;
    }
    // The page list is fixed once the panel is built, so a job may look a page up.
    for (CSubPanelBase* page : m_subPanel->Pages()) {
        if (page->GetPageCode() == pageCode) {
            return page;
        }
    }
    return nullptr;
}

// Decides from the records alone, without asking the display. Missing device information always
// needs a read. After that the page code picks the group of values: 0, 10 and 20 picture, 1, 11
// and 22 other settings, 21 colour matching. Pages 2, 12, 13, 23 and 24 need none, while unknown
// pages, Dravin models and other model groups count as needing one.
bool CMainControlPanel::IsReadNeeded(const CDisplayDevice* device, int code)
{
    if (device == nullptr) {
        return false;
    }
    if (device->IsDeviceInfoIncomplete()) {
        return true;
    }
    const int group = GetModelGroup();
    if (IsDravinModel() || (group != 0 && group != 1 && group != 4)) {
        return true;
    }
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
    // Two jobs reading one display at once would each switch its eco mode off to read the
    // power-management values and back, and store what the other's switch made the display
    // answer. The running job's dialog stays below this call until the call returns, so only its
    // job's end can be waited for.
    if (WaitForReadJob() && !IsReadNeeded(GetDisplayDeviceManager().GetCurrentDevice())) {
        // The job that was waited for may have read these very values, so the need is judged anew.
        // Only a call that did wait takes this way out.
        return;
    }
    // Page and combos are read here, on the caller's thread; the job works with the copied codes.
    const int pageCode = ReadPageCode();
    const int input = GetSelectedInput();
    const int picture = GetSelectedPictureMode();
    RunAsReadJob([this, pageCode, input, picture] { return ReadMissingValues(pageCode, input, picture); });
}

// Returns true only if a job was running and has now ended. Events are served while waiting, so
// the current display, the page or the list may have changed, and callers have to look at them
// again afterwards.
bool CMainControlPanel::WaitForReadJob()
{
    if (m_readJob == nullptr || m_readJob->IsDone()) {
        return false;
    }
    ServeEventsUntil([this] { return m_readJob == nullptr || m_readJob->IsDone(); });
    return true;
}

void CMainControlPanel::RunAsReadJob(const std::function<int()>& job)
{
    WaitForReadJob();
    CWaitDialog dialog(this);
    dialog.job = [&job](int) { return job(); };
    // DoModal serves events, and another read may be started on top of this one. Each call keeps
    // the pointer it found and puts it back at the end, so m_readJob never points to a dialog that
    // has already left its scope.
    CWaitDialog* const below = std::exchange(m_readJob, &dialog);
    dialog.DoModal();
    m_readJob = below;
}

int CMainControlPanel::ReadMissingValues(int pageCode, int selectedInput, int selectedPictureMode)
{
    // The shared pointer keeps the display alive for the whole job, even if the manager gives up
    // its own hold meanwhile.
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
    if (const PictureAdjustment* current = device->GetCurrentInput()) {
        input = current->code;
    }
    if (const PictureSetting* current = device->GetCurrentPictureSetting()) {
        picture = current->code;
    }
    // -1 stands for an unknown code and skips the selection; it comes from an empty combo or from
    // a caller that has nothing to suggest, as after power on.
    if (input != -1) {
        device->SelectInput(input);
    }
    if (picture != -1) {
        device->SelectPictureMode(picture);
    }
    return ReadMissingPageValues(*device, pageCode);
}

int CMainControlPanel::ReadPageCode() const
{
    if (m_subPanel) {
        return m_subPanel->GetPageCode();
    }
    // Without a sub-control panel the first page of the model group stands in: 0, 10 or 20 for
    // groups 0, 1 and 4. Other groups give -1, for which nothing but device information is read.
    const int group = GetModelGroup();
    return group == 0 ? 0 : group == 1 ? 10 : group == 4 ? 20 : -1;
}

int CMainControlPanel::ReadMissingPageValues(CDisplayDevice& device, int pageCode) const
{
    if (IsDravinModel()) {
        // The Dravin pages read their own values of the current display.
        CSubPanelBase* page = PageOfCode(pageCode);
        if (page == nullptr) {
            return -1;
        }
        // The page answers 1 for success; the jobs count in 0 and negative values.
        return page->RefreshPageData() == 1 ? 0 : -1;
    }
    switch (pageCode) {
    // The page codes are grouped exactly as in IsReadNeeded. A code added there needs its read
    // here too, or the page would be judged incomplete again after each read.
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
    // Only a display that joins the selection has its OSD settings read, which may take time;
    // callers with many displays run this inside a job. Clearing the bit reads nothing.
    if (on) {
        device->RefreshOsdSettings();
    }
    return true;
}

int CMainControlPanel::OnDisplayCheckToggled(int index)
{
    // The current display is always part of the selection, so its tick is put straight back and no
    // bit changes.
    if (index == CurrentListIndex()) {
        m_list->SetCheck(index, Qt::Checked);
        return 0;
    }
    if (index >= 0 && index < m_list->count()) {
        SetDisplayChecked(GetDisplayDeviceManager().GetDeviceAt(index), m_list->GetCheck(index) == Qt::Checked,
                          CDisplayDevice::kSelectionChecked);
        UpdateControlStates();
    }
    NotifyLayoutDialog(WM_LAYOUT_REFRESH);
    // Posted, so the page update follows after the toggle has been dealt with.
    PostAppMessage(this, WM_DISPLAYLIST_REFRESH);
    return 0;
}

void CMainControlPanel::NotifyLayoutDialog(unsigned message, uintptr_t wParam)
{
    // The pointer is null unless a layout dialog is open, and the message is then dropped.
    if (layoutDialog) {
        PostAppMessage(layoutDialog, message, wParam, 0);
    }
}

int CMainControlPanel::CheckAllDisplays(const std::vector<CDisplayDevice*>& displays)
{
    for (CDisplayDevice* device : displays) {
        SetDisplayChecked(device, true, CDisplayDevice::kSelectionChecked);
    }
    return 0;
}

void CMainControlPanel::OnAllOn()
{
    // The lines are read here; the displays' reads run in the wait dialog, so a display that
    // does not answer leaves the window alive.
    std::vector<int> lines;
    std::vector<CDisplayDevice*> displays;
    for (int i = 0; i < m_list->count(); ++i) {
        CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(i);
        // While the layout dialog is open the lines of unselected displays are disabled, and those
        // are left out.
        if (device && m_list->IsItemEnabled(i)) {
            lines.push_back(i);
            displays.push_back(device);
        }
    }
    RunWaitJob([this, &displays] { return CheckAllDisplays(displays); });
    for (int line : lines) {
        // The wait dialog serves events, so the list may have become shorter than when the lines
        // were collected.
        if (line < m_list->count()) {
            m_list->SetCheck(line, Qt::Checked);
        }
    }
    NotifyLayoutDialog(WM_LAYOUT_REFRESH);
    PostAppMessage(this, WM_DISPLAYLIST_REFRESH);
}

void CMainControlPanel::OnAllOff()
{
    for (int i = 0; i < m_list->count(); ++i) {
        CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(i);
        if (device && m_list->IsItemEnabled(i)) {
            device->SetSelectionBits(CDisplayDevice::kSelectionChecked, false);
            // The current display keeps its current bit, so its selection word is not zero and its
            // line stays ticked even after switching all off.
            m_list->SetCheck(i, device->GetSelectionWord() != 0 ? Qt::Checked : Qt::Unchecked);
        }
    }
    NotifyLayoutDialog(WM_LAYOUT_REFRESH);
    PostAppMessage(this, WM_DISPLAYLIST_REFRESH);
    m_list->viewport()->update();
}

int CMainControlPanel::OnLayoutCheckDisplay(int index, bool checked)
{
    // Serves the layout dialog: it sets the selection bit first, then mirrors it in the list. -1
    // means that no display or no line has this index.
    CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(index);
    if (device == nullptr || index >= m_list->count()) {
        return -1;
    }
    SetDisplayChecked(device, checked, CDisplayDevice::kSelectionChecked);
    m_list->SetCheck(index, checked ? Qt::Checked : Qt::Unchecked);
    UpdateControlStates();
    return 0;
}

void CMainControlPanel::OnLayoutSelectDisplay(int index)
{
    m_filling = true;
    // The row is moved silently and the handler then called once by hand, so the change passes the
    // same edit guard as a click. If the row is already the current display's, the handler returns
    // at once.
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
    // The dialog's answer is not looked at; a changed number of displays is what counts as an
    // addition.
    if (manager.GetDeviceCount() == count) {
        return;
    }
    // New displays are registered with the send manager while neither thread runs; the
    // selection sequence that the list fill posts starts them again.
    m_commands.StopCompletion();
    m_commands.StopSender();
    RegisterDevices();
    StartSender();
    manager.SortDevices();
    // The index is taken after the sort, so the display that was current stays current at its new
    // row.
    FillDisplayList(CurrentListIndex());
    UpdateAddDeleteButtons();
}

void CMainControlPanel::OnDelete()
{
    if (!ConfirmClearEditData()) {
        return;
    }
    if (messageBox(this, StringKey("Word.ApplicationName"), StringKey("Question.DeleteDisplay"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        return;
    }
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    // Index and device are taken after both questions, since the display may have changed while
    // they were open.
    const int n = CurrentListIndex();
    CDisplayDevice* device = manager.GetCurrentDevice();
    if (n < 0 || device == nullptr) {
        return;
    }
    m_commands.StopCompletion();
    m_commands.StopSender();
    // The display is taken from the send manager while both threads are stopped, and its object is
    // deleted only afterwards, so neither thread can still be using it.
    m_commands.UnregisterDisplay(device);
    StartSender();
    m_filling = true;
    delete m_list->takeItem(n);
    m_filling = false;
    manager.DeleteDevice(device);
    // The display that moved up into the deleted row is selected, or the last one when the end was
    // deleted. Of four displays, deleting row 1 selects row 1 again, and deleting row 3 gives
    // min(3, 2) = 2.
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
        // The dialog opens with the display's own automatic name state; when the display does not
        // answer, the dialog keeps its default.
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
    // Another display may have become current while the dialog was open; the new name is then
    // dropped, because the typed text was meant for the earlier one.
    if (dialog.DoModal() != IDOK || GetDisplayDeviceManager().GetCurrentDevice() != device) {
        return;
    }
    const std::string name = dialog.name.toStdString();
    bool stored = false;
    // A name is kept in one of three ways. Models without name storage keep it in the program's
    // record alone. Models with automatic names have that state set first, and the typed name is
    // sent only if it is off. The remaining models are simply sent the name.
    if (!ModelStoresDisplayName()) {
        device->SetDisplayName(name);
        stored = true;
    } else if (IsAutoNameModel(model)) {
        if (theDisplayCommandControlPellar.SetAutoDisplayName(device, dialog.automaticName != 0 ? 1 : 0) < 0) {
            messageBox(this, StringKey("Word.ApplicationName"), StringKey("Error.FailChangeDisplayName"), MB_OK | MB_ICONHAND);
            return;
        }
        // In automatic mode the display chooses its name, so it is read back for the record. If
        // that read fails the old name stays, yet the typed one is still not sent.
        if (dialog.automaticName != 0) {
            std::string own;
            if (theDisplayCommandControlPellar.GetDisplayName(device, &own) >= 0) {
                device->SetDisplayName(own);
            }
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
    // Refuses more selected displays than the largest matrix holds, that is maxHorizontal times
    // maxVertical; both numbers go into the message.
    if (static_cast<int>(targets.size()) > limit.maxHorizontal * limit.maxVertical) {
        const std::string text = SubstituteText(Text(StringKey("Layout.Warning_NumberOfDisplays")),
                                                {limit.maxHorizontal, limit.maxVertical});
        messageBox(this, StringKey("Word.ApplicationName"), text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!openLayoutDialog) {
        return;
    }
    m_layoutOpen = true;
    for (int i = 0; i < m_list->count(); ++i) {
        const CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(i);
        // While the dialog is open only displays that were selected at this point keep an active
        // line, so the layout's set of displays cannot grow from the list.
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
    // Flag and pointer are reset before the button states are computed and before a reopen, since
    // OnTiling sets the flag again and its hook stores the new dialog.
    m_layoutOpen = false;
    layoutDialog = nullptr;
    UpdateAddDeleteButtons();
    UpdateControlStates();
    if (reopen) {
        OnTiling();
    }
}

// ---- the edit guard ----

void CMainControlPanel::WaitForCompletionIdle(IDisplayCommands& commands)
{
    // Returns at once when completion is not running. Otherwise it alternates between serving
    // events and waiting in steps of 10, which keeps the window alive while commands are still
    // being answered.
    while (commands.IsCompletionRunning() && !commands.IsCompletionIdle()) {
        QCoreApplication::processEvents();
        commands.WaitUntilIdle(10);
    }
}

// The guard before any step that would lose typed values. It waits for the commands under way,
// asks if there are edits that were not sent, and then clears the edits and the undo history.
// False means that the user keeps the edits; the caller must then set its control back to the old
// value and stop.
bool CMainControlPanel::ConfirmClearEditData()
{
    WaitForCompletionIdle(m_commands);
    if (m_subPanel && m_subPanel->HasEditData()) {
        // With automatic transfer on, edits have already gone to the displays and are cleared
        // without a question.
        if (AutoTransfer.load() != 1 &&
            messageBox(this, StringKey("Word.ApplicationName"), StringKey("Question.ClearEditData"), MB_YESNO | MB_ICONQUESTION) !=
                IDYES) {
            return false;
        }
        m_subPanel->ClearEditData();
        m_subPanel->UpdatePage();
    }
    // The history goes even when there were no edits, so undo never reaches back past a change of
    // display, input or mode.
    m_commands.History().Clear();
    UpdateUndoRedoMenu();
    return true;
}

void CMainControlPanel::UpdateUndoRedoMenu()
{
    if (!menuAction) {
        return;
    }
    CommandHistory& history = m_commands.History();
    const bool online = !IsOffline();
    if (QAction* undo = menuAction(kUndoId)) {
        // The position counts the batches that are currently applied. With three batches, position
        // 2 allows undo and redo, position 3 only undo and position 0 only redo.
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
            WriteOperationLog(*device, 0, "Change AutoTransfer %s", {on ? "True" : "False"}, __FILE__, __LINE__);
        }
    }
    m_suppressChangeLog = false;
    if (on) {
        // Asked while AutoTransfer is still off: edits typed with it off would otherwise be
        // dropped without a word (they were never sent).
        if (!ConfirmClearEditData()) {
            m_autoTransfer->setChecked(false);
            return;
        }
        if (m_subPanel) {
            m_subPanel->UpdatePage();
        }
        m_commands.StartCompletion(&CMainControlPanel::OnCommandCompleted, this);
    } else {
        // Commands still under way are waited for before completion stops; after that the page's
        // edits are cleared, so manual transfer starts with none.
        WaitForCompletionIdle(m_commands);
        m_commands.StopCompletion();
        if (m_subPanel) {
            m_subPanel->ClearEditData();
        }
    }
    // Manual transfer is offered just while automatic transfer is off. A refused switch returns
    // earlier and leaves both the button and the stored setting as they were.
    m_manualTransfer->setEnabled(!on);
    AutoTransfer.store(on ? 1 : 0);
}

void CMainControlPanel::OnTestModeChanged()
{
    const int mode = GetSelectedTestMode();
    if (!m_suppressChangeLog) {
        if (CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice()) {
            const char* name = mode == 0 ? "Unknown" : mode == 1 ? "Internal" : mode == 2 ? "External" : "-";
            WriteOperationLog(*device, 0, "Change TestMode %s", {name}, __FILE__, __LINE__);
        }
    }
    m_suppressChangeLog = false;
    // The pattern list depends on the mode and falls back to its first entry, Off, so switching
    // the mode ends a pattern that was showing.
    FillTestPatternList(mode);
    // Also while the panel is built: the list's Off applies to the displays.
    OnTestPatternChanged();
}

int CMainControlPanel::GetSelectedInput() const
{
    return ComboData(m_input, -1);
}

int CMainControlPanel::GetSelectedPictureMode() const
{
    return ComboData(m_picture, -1);
}

int CMainControlPanel::GetSelectedTestMode() const
{
    return ComboData(m_testMode, 0);
}

void CMainControlPanel::SelectInputItem(int code)
{
    SelectComboByData(m_input, code, false);
}

void CMainControlPanel::SelectPictureModeItem(int code)
{
    // A mode that the list lacks selects the first entry, unlike inputs and patterns, whose
    // selection then stays as it is.
    SelectComboByData(m_picture, code, true);
}

void CMainControlPanel::SelectTestPatternItem(int code)
{
    SelectComboByData(m_testPattern, code, false);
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
    // The choice goes by the program's model type, not by a single display. Callers test the
    // result for null before they send anything.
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
    // Neither button works offline or while the layout dialog is open. Deleting also needs more
    // than one display, so the wall never becomes empty.
    m_add->setEnabled(!IsOffline() && count < m_maxDisplayCount && !m_layoutOpen);
    m_delete->setEnabled(!IsOffline() && count > 1 && !m_layoutOpen);
}

void CMainControlPanel::UpdateControlStates()
{
    QWidget* const controls[] = {m_input,  m_picture, m_aspect,  m_osd, m_testMode, m_testPattern,
                                 m_tiling, m_powerOn, m_standby, m_add, m_delete,   m_rename};
    for (QWidget* control : controls) {
        // Colour matching disables everything. Otherwise all are enabled first and then narrowed
        // step by step, so the later, more specific calls must stay after this loop.
        control->setEnabled(!m_colorMatching);
    }
    if (!m_colorMatching) {
        m_tiling->setEnabled(!m_layoutOpen);
        const CDisplayDevice* device = GetDisplayDeviceManager().GetCurrentDevice();
        // The input can be changed only if the display's present input is known, because a refused
        // or failed change has to go back to it.
        m_input->setEnabled(device && device->GetCurrentInput() && !m_layoutOpen);
        UpdateAddDeleteButtons();
        UpdateSeriesControlStates();
    }
    m_list->viewport()->update();
}

void CMainControlPanel::OnColorMatchingOn()
{
    // Only the targets' patterns go off: colour matching works on them alone.
    SelectTestPatternItem(TestPatternNone);
    OnTestPatternChanged();
    // The layout dialog closes itself while colour matching runs.
    NotifyLayoutDialog(WM_LAYOUT_MAINPANEL_NOTIFY);
    // The flag is set after the pattern has been switched off and before the states are computed,
    // which grey every control as long as it is set.
    m_colorMatching = true;
    for (int id : kFileCommandIds) {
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
    // Missing values are read before the page is updated, so that the page shows them straight
    // away.
    if (IsReadNeeded(GetDisplayDeviceManager().GetCurrentDevice())) {
        RunReadJob();
    }
    if (m_subPanel) {
        m_subPanel->UpdatePage();
        m_subPanel->FocusRemotePage();
    }
    const int code = m_subPanel ? m_subPanel->GetPageCode() : -1;
    // On pages 2, 13, 24 and 104 neither kind of transfer can be used. Elsewhere manual transfer
    // comes back only when automatic transfer is off.
    const bool calibration = m_subPanel && (code == 2 || code == 13 || code == 24 || code == 104);
    m_autoTransfer->setEnabled(!calibration);
    m_manualTransfer->setEnabled(!calibration && !m_autoTransfer->isChecked());
}

void CMainControlPanel::OnDisplayListRefresh()
{
    if (m_subPanel) {
        m_subPanel->UpdatePage();
    }
    UpdateControlStates();
}

// Maps posted and sent messages to their handlers. wParam carries a display index where one is
// needed and lParam a yes or no; messages not listed here go to the base class, whose answer is
// returned.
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
        OnMeasurePatternOff();
        return true;
    case WM_MEASURE_PATTERN_ON:
        OnMeasurePatternOn();
        return true;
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

// ---- display commands ----

namespace {

constexpr uint32_t kPollMs = 1000;

bool IsFirstGenerationType(int model)
{
    return model >= 1 && model <= 3;
}

// Attempts op up to count times, sleeping between failures; true at the first success.
template <typename Op>
bool Attempt(int count, uint32_t pauseMs, Op op)
{
    // The pause comes only between attempts, never after the last one: ten attempts at 1000 ms
    // sleep nine times, to which the time of the calls themselves is added. The pauses block the
    // calling thread, so longer runs belong in a job.
    for (int i = 0; i < count; ++i) {
        if (op()) {
            return true;
        }
        if (i + 1 < count) {
            GetClock().Sleep(pauseMs);
        }
    }
    return false;
}

// Failed commands write no command-log line while one of these lives.
class ScopedLogSuppress {
public:
    ScopedLogSuppress() { theMessageManager.SetSuppress(1); }
    ~ScopedLogSuppress() { theMessageManager.SetSuppress(0); }
    ScopedLogSuppress(const ScopedLogSuppress&) = delete;
    ScopedLogSuppress& operator=(const ScopedLogSuppress&) = delete;
};

// ok tells a real state from a failed read, which also returns 0.
int ReadPowerState(CDisplayCommandControl& control, CDisplayDevice* device, bool* ok)
{
    int state = 0;
    *ok = control.GetPowerState(device, &state) >= 0;
    return *ok ? state : 0;
}

// Reads the display's input and makes it current when it has none (not first generation).
void EnsureCurrentInput(CDisplayCommandControl& control, CDisplayDevice* device)
{
    // Commands that depend on the input need one on record. The read is skipped for model types 1
    // to 3, and a failed read leaves the record empty.
    if (device->GetCurrentInput() == nullptr && !IsFirstGenerationType(device->GetModelType())) {
        int input = -1;
        if (control.GetInput(device, &input) >= 0) {
            device->SelectInput(input);
        }
    }
}

}  // namespace

bool CMainControlPanel::ShowsInternalTestPattern(const CDisplayDevice& device)
{
    // A display without a flag on record counts as using its internal generator. Neither 0 nor the
    // Off code counts as a pattern.
    const std::optional<int> pattern = device.GetPatternType();
    return device.GetInternalPatternFlag().value_or(1) == 1 && pattern && *pattern != 0 && *pattern != TestPatternNone;
}

void CMainControlPanel::RestoreTestPattern(CDisplayCommandControl& control, CDisplayDevice* device)
{
    // Sends the remembered pattern again after a change that may have ended it, following a pause
    // of 300 ms, and then selects the shown input anew. Displays without an internal pattern are
    // not touched.
    if (ShowsInternalTestPattern(*device)) {
        GetClock().Sleep(300);
        control.SetTestPattern(device, 1, *device->GetPatternType(), 1.0F);
        ReselectShownInput(control, device, false);
    }
}

std::vector<CDisplayDevice*> CMainControlPanel::Targets() const
{
    std::vector<CDisplayDevice*> targets;
    GetDisplayDeviceManager().GetSelectedDevices(targets);
    return targets;
}

void CMainControlPanel::RunWaitJob(const std::function<int()>& job)
{
    // A call from another thread is already inside a job and cannot open a dialog, so the work is
    // done directly there.
    if (QThread::currentThread() != thread()) {
        job();
        return;
    }
    CWaitDialog dialog(this);
    // Capturing the job by reference is enough, because DoModal returns only after the dialog has
    // ended.
    dialog.job = [&job](int) { return job(); };
    dialog.DoModal();
}

bool CMainControlPanel::IsRestartNeeded(const CDisplayDevice& device) const
{
    // Displays are remembered by serial number; ChangePictureMode adds those of model types 1 to 3
    // whose picture mode was changed.
    return m_restartNeeded.count(device.GetSerialNumber()) != 0;
}

void CMainControlPanel::OnPowerOn()
{
    CDisplayCommandControl* control = GetSeriesCommandControl();
    if (control == nullptr) {
        return;
    }
    const std::vector<CDisplayDevice*> targets = Targets();
    RunWaitJob([&] { return PowerOnDisplays(*control, targets); });
    // The current display may have come up on another input: every target follows it.
    if (CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice()) {
        // If the current display came up on another input than the combo shows, the combo is set
        // and its handler run as for a user's choice. The edit guard applies there as well.
        if (const PictureAdjustment* input = current->GetCurrentInput(); input && input->code != GetSelectedInput()) {
            SelectInputItem(input->code);
            OnInputChanged();
        }
    }
    if (m_subPanel) {
        m_subPanel->UpdatePage();
    }
}

// Works in three steps: send power on to all targets, wait for each to report that it is on, then
// read the current display anew if it was off before. Sending first lets the displays start up
// side by side while the second loop waits. The result is always 0; failures go to the message
// log.
int CMainControlPanel::PowerOnDisplays(CDisplayCommandControl& control, const std::vector<CDisplayDevice*>& targets)
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    std::vector<int> before(targets.size(), 0);
    std::vector<bool> sent(targets.size(), false);
    for (size_t i = 0; i < targets.size(); ++i) {
        CDisplayDevice* target = targets[i];
        WriteOperationLog(*target, 0, "Power ON", __FILE__, __LINE__);
        bool ok = false;
        {
            // The silence lasts for the polling alone. The extra read and the power command after
            // the braces are logged when they fail.
            const ScopedLogSuppress quiet;
            Attempt(10, kPollMs, [&] {
                before[i] = ReadPowerState(control, target, &ok);
                return ok;
            });
        }
        // 0 stands for a failed read as well as for a reported 0, so the state is read once more
        // before it is kept as the state before power on.
        if (before[i] == 0) {
            before[i] = ReadPowerState(control, target, &ok);
        }
        sent[i] = control.PowerOn(target) >= 0;
    }
    bool currentOn = false;
    for (size_t i = 0; i < targets.size() && !IsOffline(); ++i) {
        CDisplayDevice* target = targets[i];
        if (!sent[i]) {
            continue;
        }
        bool on = false;
        {
            const ScopedLogSuppress quiet;
            on = Attempt(10, kPollMs, [&] {
                bool ok = false;
                // State 2 is on. It is polled for up to ten attempts a second apart for each
                // display, and offline the whole loop is skipped.
                return ReadPowerState(control, target, &ok) == 2 && ok;
            });
            const int model = target->GetModelType();
            const PictureAdjustment* held = target->GetCurrentInput();
            // Models 10 and 11 get back the input the program holds. The display is asked for up
            // to 30 attempts; another input, or none read at all (-1), leads to the held one being
            // sent with as many attempts.
            if (on && (model == 10 || model == 11) && held) {
                const int heldCode = held->code;
                int read = -1;
                Attempt(30, kPollMs, [&] { return control.GetInput(target, &read) >= 0; });
                if (read != heldCode) {
                    Attempt(30, kPollMs, [&] { return control.SetInput(target, heldCode, false) >= 0; });
                }
            }
        }
        if (!on) {
            // A display that is silent at the end is as unknown as one that stayed off.
            bool ok = false;
            // One last read, now with logging on. Only a display that answers and reports 2 still
            // counts as started; for the others sent is cleared, so no values are read from them
            // below.
            const int state = ReadPowerState(control, target, &ok);
            if (!ok || state != 2) {
                theMessageManager.LogText(target->GetSerialNumber(), Text(StringKey("Error.FailPowerOn")));
                sent[i] = false;
            }
        }
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        // The current display counts only if the command was accepted and it was not on already;
        // its values on record then still hold.
        if (targets[i] == current && sent[i] && before[i] != 2) {
            currentOn = true;
        }
    }
    if (currentOn && current && !IsOffline()) {
        current->ClearDeviceInfo();
        CDisplayCommandControl* own = current->GetCommandControl();
        int mode = -1;
        // An answer to the picture mode query serves as the sign that the display is ready to be
        // read; up to 30 attempts are made, and without an answer nothing is read.
        if (own && Attempt(30, kPollMs, [&] { return own->GetPictureMode(current, &mode) >= 0; })) {
            const int pageCode = ReadPageCode();
            if (IsReadNeeded(current, pageCode)) {
                // -1 for input and picture mode means no suggestion, so the display's own values
                // on record are used.
                ReadMissingValues(pageCode, -1, -1);
            }
        }
    }
    return 0;
}

void CMainControlPanel::OnStandby()
{
    CDisplayCommandControl* control = GetSeriesCommandControl();
    if (control == nullptr) {
        return;
    }
    const std::vector<CDisplayDevice*> targets = Targets();
    RunWaitJob([&] { return StandbyDisplays(*control, targets); });
}

int CMainControlPanel::StandbyDisplays(CDisplayCommandControl& control, const std::vector<CDisplayDevice*>& targets)
{
    const ScopedLogSuppress quiet;
    for (CDisplayDevice* target : targets) {
        WriteOperationLog(*target, 0, "Standby", __FILE__, __LINE__);
        int state = 0;
        const bool read = Attempt(10, kPollMs, [&] {
            bool ok = false;
            state = ReadPowerState(control, target, &ok);
            return ok;
        });
        // Only a display that answers and reports 2, on, gets the command; one already in standby
        // or silent is passed over.
        if (!read || state != 2) {
            continue;
        }
        const int model = target->GetModelType();
        const bool off = Attempt(10, kPollMs, [&] {
            // Models 10 and 11 have their present input recorded before each attempt, because
            // PowerOnDisplays later compares with it and sets it again.
            if ((model == 10 || model == 11) && target->GetCacheControl()) {
                target->GetCacheControl()->FillCurrentInputForced(target, 1);
            }
            return control.PowerOff(target) >= 0;
        });
        if (!off) {
            WriteOperationLog(*target, 2, "Standby command is failed.", __FILE__, __LINE__);
        }
    }
    // Waits until the display reports state 1, with ten attempts at most; the outcome is not used.
    const auto standbyPoll = [&](CDisplayDevice* target) {
        Attempt(10, kPollMs, [&] {
            bool ok = false;
            return ReadPowerState(control, target, &ok) == 1 && ok;
        });
    };
    for (CDisplayDevice* target : targets) {
        // Each target is polled, after a second polled again, so a display that leaves state 1 for
        // a moment is still waited for.
        standbyPoll(target);
        GetClock().Sleep(kPollMs);
        standbyPoll(target);
    }
    // Models beyond types 1 to 3 get five more seconds before the dialog closes and the next
    // command can follow.
    if (!IsFirstGenerationType(ModelType.load())) {
        GetClock().Sleep(5000);
    }
    return 0;
}

void CMainControlPanel::OnInputChanged()
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    const auto heldInput = [current] {
        const PictureAdjustment* input = current ? current->GetCurrentInput() : nullptr;
        return input ? input->code : -1;
    };
    const int code = GetSelectedInput();
    // 108 and 205 are the USBDisplay entries, base 100 plus 8 and base 200 plus 5. They are
    // refused while the layout dialog is open, and the combo goes back to the held input.
    if (IsSecondGenerationModel() && m_layoutOpen && (code == 108 || code == 205)) {
        messageBox(this, StringKey("Word.ApplicationName"), StringKey("Error.CannotChangeUsbInput"), MB_OK | MB_ICONHAND);
        SelectInputItem(heldInput());
        return;
    }
    if (!ConfirmClearEditData()) {
        // The combo already shows the new choice at this point, so a refusal has to set it back to
        // the input on record.
        SelectInputItem(heldInput());
        return;
    }
    // The picture list depends on the input.
    FillPictureModeList();
    CDisplayCommandControl* control = GetSeriesCommandControl();
    if (control == nullptr) {
        UpdateControlStates();
        return;
    }
    const std::vector<CDisplayDevice*> targets = Targets();
    const int pageCode = ReadPageCode();
    int result = 0;
    // The dialog does not hand back the job's answer here, so it is kept in result on the way.
    RunWaitJob([&] { return result = ChangeInput(*control, targets, code, pageCode); });
    AfterInputChange(result);
}

// Switches each target and reports on the current one alone: 1 when it changed, -1 when it failed,
// 0 when it was not among the targets. Another display's failure does not stop the loop and does
// not show in the result.
int CMainControlPanel::ChangeInput(CDisplayCommandControl& control, const std::vector<CDisplayDevice*>& targets,
                                   int code, int pageCode)
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    int result = 0;
    for (CDisplayDevice* target : targets) {
        WriteOperationLog(*target, 0, "Change VideoInput %s", {GetInputName(code)}, __FILE__, __LINE__);
        if (control.SetInput(target, code, true) < 0) {
            if (target == current) {
                result = -1;
            }
            continue;
        }
        // The reads below serve the pages, which show the current display; for the others the
        // command is all there is to do.
        if (target != current) {
            continue;
        }
        result = 1;
        if (CPellarDisplayDevice* pellar = AsPellar(target); pellar && !IsOffline()) {
            // The position and size belong to the previous input.
            pellar->ClearPosSizeSettings();
            GetClock().Sleep(300);
        }
        if (IsReadNeeded(target, pageCode)) {
            // The code just sent is handed over as a suggestion; the input on the display's
            // record, if there is one, wins over it.
            ReadMissingValues(pageCode, code, -1);
        }
        int temperature = 0;
        // The colour temperature belongs to the input now shown, so it is read again; Dravin
        // models have their own query for it.
        const int read = IsDravinModel() ? control.GetColorTemperatureCode(target, &temperature)
                                         : control.GetColorTemperature(target, &temperature);
        if (read >= 0) {
            target->SetColorTemperature(temperature);
        }
    }
    return result;
}

void CMainControlPanel::AfterInputChange(int currentResult)
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    const PictureAdjustment* input = current ? current->GetCurrentInput() : nullptr;
    // After a failure the combo returns to the input still on record, except on Dravin models,
    // where the choice stays as made.
    if (currentResult < 0 && !IsDravinModel()) {
        SelectInputItem(input ? input->code : -1);
    }
    if (currentResult > 0 && current) {
        // Built again because the edit list, the input and the mode may have moved while the job
        // ran; the mode on the display's record is then selected.
        FillPictureModeList();
        if (const PictureSetting* picture = current->GetCurrentPictureSetting()) {
            SelectPictureModeItem(picture->code);
        }
        if (const CPellarDisplayDevice* pellar = AsPellar(current)) {
            if (const std::optional<int> aspect = pellar->GetAspect()) {
                SelectAspectItem(*aspect);
            }
        }
        if (m_subPanel) {
            m_subPanel->UpdatePage();
        }
    }
    UpdateControlStates();
    if (m_subPanel && !IsDravinModel()) {
        const bool restricted = input && IsRestrictedInput(input->code);
        m_subPanel->EnableMeasurementTabs(!restricted);
        const int code = m_subPanel->GetPageCode();
        // The page is left only when the switch worked. After a failure the old page stays open
        // even though its tab state has been set anew.
        if (currentResult > 0 && restricted && (code == 24 || code == 21)) {
            m_subPanel->SelectTabAsUser(0);
        }
    }
}

void CMainControlPanel::OnPictureModeChanged()
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    if (!ConfirmClearEditData()) {
        const PictureSetting* picture = current ? current->GetCurrentPictureSetting() : nullptr;
        // The refused choice is replaced by the mode on record; without one, the first entry is
        // selected.
        SelectPictureModeItem(picture ? picture->code : -1);
        return;
    }
    CDisplayCommandControl* control = GetSeriesCommandControl();
    if (control == nullptr) {
        return;
    }
    const std::vector<CDisplayDevice*> targets = Targets();
    const int input = GetSelectedInput();
    const int mode = GetSelectedPictureMode();
    const int pageCode = ReadPageCode();
    RunWaitJob([&] { return ChangePictureMode(*control, targets, input, mode, pageCode); });
    if (m_subPanel) {
        m_subPanel->UpdatePage();
    }
}

int CMainControlPanel::ChangePictureMode(CDisplayCommandControl& control, const std::vector<CDisplayDevice*>& targets,
                                         int input, int mode, int pageCode)
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    for (CDisplayDevice* target : targets) {
        WriteOperationLog(*target, 0, "Change PictureMode %s", {GetPictureModeName(mode)}, __FILE__, __LINE__);
        const PictureAdjustment* held = target->GetCurrentInput();
        // A target that is known to be on another input is brought to the chosen one first, so the
        // mode lands on the input the combos show. If that fails, the display is skipped.
        if (held && held->code != input && control.SetInput(target, input, true) < 0) {
            continue;
        }
        if (control.SetPictureMode(target, mode) < 0) {
            continue;
        }
        if (IsFirstGenerationType(target->GetModelType())) {
            // Remembered so that the exit sequence can restart the displays concerned;
            // IsRestartNeeded looks the serial number up.
            m_restartNeeded.insert(target->GetSerialNumber());
        }
        if (target == current && IsReadNeeded(target, pageCode)) {
            ReadMissingValues(pageCode, input, mode);
        }
        // A mode change can end a running pattern, so each display that was changed has its own
        // sent again.
        RestoreTestPattern(control, target);
    }
    return 0;
}

// ---- test patterns ----

void CMainControlPanel::FillTestPatternList(int testMode)
{
    const QSignalBlocker blocker(m_testPattern);
    m_testPattern->clear();
    const int model = ModelType.load();
    // These models' internal generators also offer cyan, magenta and yellow. The others stop at
    // blue, while external patterns, painted by the PC, run through to the second cross hatch.
    const bool secondaries = model == 20 || (model >= 23 && model <= 27) || model == 30 || model == 31;
    const int last = testMode != 1 ? TestPatternCrossHatch2 : secondaries ? TestPatternYellow : TestPatternBlue;
    static constexpr const char* kKeys[] = {
        "Main.TestPatternOff",
        "Main.TestPatternWhite",
        "Main.TestPatternRed",
        "Main.TestPatternGreen",
        "Main.TestPatternBlue",
        "Main.TestPatternCyan",
        "Main.TestPatternMagenta",
        "Main.TestPatternYellow",
        "Main.TestPatternVerticalColorBar",
        "Main.TestPatternHorizontalColorBar",
        "Main.TestPatternVerticalGlayScale",
        "Main.TestPatternHorizontalGlayScale",
        "Main.TestPatternCrossHatch1",
        "Main.TestPatternCrossHatch2",
    };
    for (int code = TestPatternNone; code <= last; ++code) {
        // The codes start at 1 and the table at 0: code 8 reads entry 7, yellow. The table must
        // therefore keep the order of the pattern codes.
        AddComboItem(m_testPattern, UiLabelByKey(kKeys[code - 1]), code);
    }
    m_testPattern->setCurrentIndex(0);
}

void CMainControlPanel::CloseColorWindows()
{
    if (closeColorWindows) {
        closeColorWindows();
    }
}

void CMainControlPanel::OnTestPatternChanged()
{
    const int mode = GetSelectedTestMode();
    const int pattern = ComboData(m_testPattern, TestPatternNone);
    // Only external mode with a real pattern needs the colour windows; every other combination
    // closes them, so a change to internal patterns leaves none behind.
    if (mode == 2 && pattern != TestPatternNone) {
        if (showColorWindows) {
            showColorWindows(pattern);
        }
    } else {
        CloseColorWindows();
    }
    // Without a display the colour windows still work, but there is nothing to send.
    if (GetDisplayDeviceManager().GetCurrentDevice() == nullptr) {
        return;
    }
    const std::vector<CDisplayDevice*> targets = Targets();
    // No wait for nothing: every target already shows the pattern.
    if (mode == 1 && std::all_of(targets.begin(), targets.end(),
                                 [pattern](const CDisplayDevice* target) { return target->GetPatternType() == pattern; })) {
        return;
    }
    RunWaitJob([&] { return ChangeTestPattern(targets, mode, pattern); });
}

int CMainControlPanel::ChangeTestPattern(const std::vector<CDisplayDevice*>& targets, int mode, int pattern)
{
    // In external mode the displays have to show the PC's picture, so any internal pattern is
    // ended, on all displays and not just the targets.
    if (mode != 1) {
        StopInternalTestPatterns();
        return 0;
    }
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    // One command object, that of the current display, serves all targets.
    CDisplayCommandControl* control = current ? current->GetCommandControl() : nullptr;
    if (control == nullptr) {
        return 0;
    }
    for (CDisplayDevice* target : targets) {
        if (target->GetPatternType() == pattern) {
            continue;
        }
        WriteOperationLog(*target, 0, "Change TestPatternType %s", {GetTestPatternName(pattern)}, __FILE__, __LINE__);
        // Selecting the input again after the pattern needs an input on record, so one is read
        // beforehand if it is missing.
        EnsureCurrentInput(*control, target);
        // Only a pattern the display took is remembered: a refused one is sent again next time.
        if (control->SetTestPattern(target, pattern != TestPatternNone ? 1 : 0, pattern, 1.0F) >= 0) {
            target->SetPatternType(pattern);
        }
        ReselectShownInput(*control, target, false);
    }
    return 0;
}

void CMainControlPanel::StopInternalTestPatterns()
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    CDisplayCommandControl* control = current ? current->GetCommandControl() : nullptr;
    if (control == nullptr) {
        return;
    }
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        const std::optional<int> pattern = device->GetPatternType();
        // Skips displays known to show no internal pattern. A missing flag counts as internal, as
        // in ShowsInternalTestPattern.
        if (device->GetInternalPatternFlag().value_or(1) != 1 || !pattern || *pattern == TestPatternNone) {
            continue;
        }
        EnsureCurrentInput(*control, device);
        control->SetTestPattern(device, 0, TestPatternNone, 1.0F);
        ReselectShownInput(*control, device, false);
    }
}

// Ends patterns before the panel goes away. It covers every display, selected or not, each through
// its own command object; the combo is set first, without sending anything.
void CMainControlPanel::ResetTestPatterns()
{
    SelectTestPatternItem(TestPatternNone);
    // Outside internal mode the pattern is in the PC's windows, so closing them is all that is
    // needed.
    if (GetSelectedTestMode() != 1) {
        CloseColorWindows();
        return;
    }
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        const std::optional<int> pattern = device->GetPatternType();
        CDisplayCommandControl* control = device->GetCommandControl();
        if (!pattern || *pattern == TestPatternNone || control == nullptr) {
            continue;
        }
        EnsureCurrentInput(*control, device);
        control->SetTestPattern(device, 0, TestPatternNone, 1.0F);
        device->SetPatternType(TestPatternNone);
        ReselectShownInput(*control, device, true);
    }
}

// Takes the pattern away for a measurement, on the current display alone. Neither the combo nor
// the remembered pattern changes, so OnMeasurePatternOn can bring the same one back from the
// combo.
void CMainControlPanel::OnMeasurePatternOff()
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    if (GetSelectedTestMode() != 1) {
        CloseColorWindows();
        return;
    }
    if (CDisplayCommandControl* control = current ? current->GetCommandControl() : nullptr) {
        control->SetTestPattern(current, 0, TestPatternNone, 1.0F);
        ReselectShownInput(*control, current, false);
    }
}

void CMainControlPanel::OnMeasurePatternOn()
{
    const int pattern = ComboData(m_testPattern, TestPatternNone);
    // With Off chosen in the combo there was no pattern to bring back.
    if (pattern == TestPatternNone) {
        return;
    }
    if (GetSelectedTestMode() != 1) {
        if (showColorWindows) {
            showColorWindows(pattern);
        }
        return;
    }
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    if (CDisplayCommandControl* control = current ? current->GetCommandControl() : nullptr) {
        control->SetTestPattern(current, 1, pattern, 1.0F);
        ReselectShownInput(*control, current, false);
    }
}

// ---- series variants: lists, aspect and OSD ----

namespace {

struct InputEntry {
    int code;
    const char* key;
};

// One list of inputs: an entry's code is base plus its position, and its label key is the suffix
// behind OSD.INPUT.
struct InputFamilyList {
    int family;
    int base;
    std::vector<const char*> suffixes;
};

const std::vector<InputFamilyList>& SecondGenerationInputLists()
{
    // The positions are part of the codes: family 11 starts at 700, so USBDisplay2 at position 7
    // is 707. Adding an entry in the middle would renumber those after it. The bases from 900 on
    // lie 20 apart, and the longest list has ten entries, so the ranges do not meet.
    static const std::vector<InputFamilyList> lists = {
        {1, 100, {"HDMI", "DISPLAYPORT", "VELTRUNK", "DVI_D1", "DVI_D2", "PC", "Component", "VIDEO", "USBDisplay"}},
        {2, 200, {"HDMI1", "HDMI2", "DVI_D", "PC", "VIDEO", "USBDisplay"}},
        {3, 300, {"HDMI1", "HDMI2", "DVI_D", "PC", "Component", "VIDEO", "USBDisplay"}},
        {4, 400, {"HDMI1", "HDMI2", "VELTRUNK", "DVI_D", "PC", "Component", "VIDEO", "USBDisplay"}},
        {6, 500, {"HDMI1", "HDMI2", "SDI1", "DVI_D", "PC", "Component", "VIDEO", "USBDisplay"}},
        {7, 600, {"QN1", "HDMI1", "HDMI2", "DVI_D", "PC", "Component", "VIDEO", "USBDisplay"}},
        {11, 700, {"HDMI1", "HDMI2", "VELTRUNK", "DVI_D", "PC", "VIDEO", "USBDisplay", "USBDisplay2"}},
        {12, 800, {"HDMI1", "HDMI2", "DVI_D", "PC", "VIDEO", "USBDisplay", "USBDisplay2"}},
        {13, 900, {"HDMI1", "HDMI2", "DISPLAYPORT", "VELTRUNK", "DVI", "SLOT", "PC", "USBDisplay", "USBDisplay2"}},
        {14, 920,
         {"HDMI1", "HDMI2", "DISPLAYPORT", "VELTRUNK", "DVI", "SLOT", "PC", "Network1", "USBDisplay", "USBDisplay2"}},
        {15, 940, {"HDMI", "DISPLAYPORT", "VELTRUNK", "DVI_D1", "DVI_D2", "PC", "USBDisplay"}},
        {16, 960, {"HDMI1", "HDMI2", "DISPLAYPORT", "VELTRUNK", "DVI", "SLOT", "Network1", "USBDisplay", "USBDisplay2"}},
        {17, 980,
         {"HDMI1", "HDMI2", "HDMI3", "USB_typeC", "SLOT", "PC", "Network1", "USBDisplay", "USBDisplay2",
          "USBDisplay3"}},
    };
    return lists;
}

constexpr InputEntry kOrvelInputs[] = {{4, "OSD.INPUT.HDMI"}, {5, "OSD.INPUT.DVI"}, {3, "OSD.INPUT.PC"},
                                       {2, "OSD.INPUT.DVD_HD"}, {1, "OSD.INPUT.VIDEO"}};
constexpr InputEntry kDravinInputs[] = {{4, "OSD.INPUT.HDMI1"},     {7, "OSD.INPUT.HDMI2"},
                                        {9, "OSD.INPUT.DISPLAYPORT"}, {5, "OSD.INPUT.DVI_D"},
                                        {2, "OSD.INPUT.Component"}, {1, "OSD.INPUT.VIDEO"},
                                        {3, "OSD.INPUT.PC"}};
constexpr InputEntry kOrvelPcPictures[] = {
    {4, "OSD.PICTURETYPE.STANDERD"}, {1, "OSD.PICTURETYPE.sRGB"}, {3, "OSD.PICTURETYPE.HIGHBRIGHT"}};
constexpr InputEntry kOrvelVideoPictures[] = {
    {4, "OSD.PICTURETYPE.STANDERD"}, {5, "OSD.PICTURETYPE.CINEMA"}, {3, "OSD.PICTURETYPE.HIGHBRIGHT"}};
constexpr InputEntry kDravinPictures[] = {
    {6, "OSD.PICTURESTYLE.Personal"}, {7, "OSD.PICTURESTYLE.Vivid"},  {8, "OSD.PICTURESTYLE.Natural"},
    {9, "OSD.PICTURETYPE.STANDERD"},  {10, "OSD.PICTURESTYLE.Movie"}, {11, "OSD.PICTURESTYLE.Photo"},
    {12, "OSD.PICTURESTYLE.Energy_saving"}};
constexpr const char* kThreeModes[] = {"OSD.PICTURETYPE.STANDERD", "OSD.PICTURETYPE.DINAMIC",
                                       "OSD.PICTURETYPE.CINEMA"};
constexpr const char* kSixModes[] = {"OSD.PICTURETYPE.SIG1",         "OSD.PICTURETYPE.SIG2",
                                     "OSD.PICTURETYPE.STANDERD",     "OSD.PICTURETYPE.SURVEILLANCE",
                                     "OSD.PICTURETYPE.GRAPHIC",      "OSD.PICTURETYPE.DICOM"};

template <typename Entries>
void FillCombo(QComboBox* combo, const Entries& entries)
{
    for (const InputEntry& entry : entries) {
        AddComboItem(combo, UiLabelByKey(entry.key), entry.code);
    }
}

// Inputs that leave the aspect alone, and inputs that take Tiling away, by model type.
constexpr int kNoAspectInputs[] = {108, 205, 306, 407, 507, 600, 607, 706, 707, 986, 989};

// Linear search through a short list of codes; it keeps the model and input conditions below
// readable.
bool Contains(std::initializer_list<int> list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Tells whether an input rules tiling out on a model. By the input lists these are USBDisplay
// (108, 205), USBDisplay2 (707, 806, 908, 929, 968), Network1 (927, 966) and the four codes 986 to
// 989. Each pair of sets applies only together, so the same input may be allowed on another model.
bool DisablesTiling(int model, int input)
{
    if (Contains({4, 14, 15, 16, 18, 32}, model) && Contains({108, 205}, input)) {
        return true;
    }
    if (Contains({8, 9, 19, 21, 22, 23, 24, 26, 27}, model) && Contains({707, 806, 908, 929, 968}, input)) {
        return true;
    }
    if (Contains({22, 23, 24, 26, 27}, model) && Contains({927, 966}, input)) {
        return true;
    }
    return Contains({20, 25}, model) && Contains({986, 987, 988, 989}, input);
}

}  // namespace

void CMainControlPanel::FillInputList()
{
    const QSignalBlocker blocker(m_input);
    m_input->clear();
    if (IsDravinModel()) {
        FillCombo(m_input, kDravinInputs);
    } else if (IsFirstGenerationModel()) {
        FillCombo(m_input, kOrvelInputs);
    } else if (GetDisplayDeviceManager().GetCurrentDevice() != nullptr) {
        // The input family is taken only when there is a current display. Without one the list
        // stays empty, and OnDisplaySelected fills it as soon as it finds no entries.
        const int family = GetInputFamily();
        for (const InputFamilyList& list : SecondGenerationInputLists()) {
            if (list.family != family) {
                continue;
            }
            for (size_t i = 0; i < list.suffixes.size(); ++i) {
                const std::string key = std::string("OSD.INPUT.") + list.suffixes[i];
                AddComboItem(m_input, UiLabelByKey(key.c_str()), list.base + static_cast<int>(i));
            }
        }
    }
    if (m_input->count() > 0) {
        m_input->setCurrentIndex(0);
    }
}

void CMainControlPanel::FillPictureModeList()
{
    const QSignalBlocker blocker(m_picture);
    m_picture->clear();
    // The selected input decides the entries for the first generation and Dravin models, so this
    // has to run again after each change of the input combo.
    const int input = GetSelectedInput();
    if (IsDravinModel()) {
        if (Contains({1, 2, 4, 7, 9}, input)) {
            FillCombo(m_picture, kDravinPictures);
        } else {
            // The remaining Dravin inputs have no choice of style. A single entry without text
            // keeps code 6 as the selected value, and UpdateSeriesControlStates disables a combo
            // with one entry.
            AddComboItem(m_picture, QString(), 6);
        }
    } else if (IsFirstGenerationModel()) {
        // By the input table 3 is PC and 5 is DVI; both get the list with sRGB, while the others
        // get the one with cinema.
        if (input == 3 || input == 5) {
            FillCombo(m_picture, kOrvelPcPictures);
        } else {
            FillCombo(m_picture, kOrvelVideoPictures);
        }
    } else {
        const int family = GetPictureModeFamily();
        if (family == 1 || family == 2) {
            for (int i = 0; i < 3; ++i) {
                // The code is the family times 100 plus the position: family 2 gives 200, 201 and
                // 202.
                AddComboItem(m_picture, UiLabelByKey(kThreeModes[i]), family * 100 + i);
            }
        } else if (family == 4) {
            for (int i = 0; i < 6; ++i) {
                // Family 4 uses the codes 300 to 305, not 400 and up; PictureModeLabel relies on
                // the same numbers.
                AddComboItem(m_picture, UiLabelByKey(kSixModes[i]), 300 + i);
            }
        }
    }
    if (m_picture->count() > 0) {
        m_picture->setCurrentIndex(0);
    }
}

// Finds the label for a code without needing the input or the model. Codes 3 and 4 occur in both
// first-generation lists but carry the same keys, so the first hit is right. 201 is position 1 of
// the three modes and 302 position 2 of the six; unknown codes give an empty text.
QString CMainControlPanel::PictureModeLabel(int code)
{
    for (const auto& entries : {std::span<const InputEntry>(kOrvelPcPictures), std::span<const InputEntry>(kOrvelVideoPictures),
                                std::span<const InputEntry>(kDravinPictures)}) {
        for (const InputEntry& entry : entries) {
            if (entry.code == code) {
                return UiLabelByKey(entry.key);
            }
        }
    }
    if ((code >= 100 && code < 103) || (code >= 200 && code < 203)) {
        return UiLabelByKey(kThreeModes[code % 100]);
    }
    if (code >= 300 && code < 306) {
        return UiLabelByKey(kSixModes[code - 300]);
    }
    return {};
}

void CMainControlPanel::FillAspectList()
{
    const QSignalBlocker blocker(m_aspect);
    m_aspect->clear();
    AddComboItem(m_aspect, UiLabelByKey("OSD.ASPECT.FULL"), 0);
    AddComboItem(m_aspect, UiLabelByKey("OSD.ASPECT.NORMAL"), 1);
    const int model = ModelType.load();
    // Models 19 to 27 offer three more modes, placed before the zoom entries. The codes therefore
    // do not follow the order of the list, and code has to select by data and not by position.
    if (model >= 19 && model <= 27) {
        AddComboItem(m_aspect, UiLabelByKey("OSD.ASPECT.NATIVE"), 4);
        AddComboItem(m_aspect, UiLabelByKey("OSD.ASPECT.H_FIT"), 5);
        AddComboItem(m_aspect, UiLabelByKey("OSD.ASPECT.V_FIT"), 6);
    }
    AddComboItem(m_aspect, UiLabelByKey("OSD.ASPECT.ZOOM1"), 2);
    AddComboItem(m_aspect, UiLabelByKey("OSD.ASPECT.ZOOM2"), 3);
    m_aspect->setCurrentIndex(0);
}

void CMainControlPanel::FillOsdList()
{
    const QSignalBlocker blocker(m_osd);
    m_osd->clear();
    AddComboItem(m_osd, UiLabelByKey("OSD.On1"), 1);
    AddComboItem(m_osd, UiLabelByKey("OSD.Off1"), 0);
    m_osd->setCurrentIndex(0);
}

int CMainControlPanel::GetSelectedAspect() const
{
    return ComboData(m_aspect, -1);
}

int CMainControlPanel::GetSelectedOsd() const
{
    return ComboData(m_osd, 0);
}

void CMainControlPanel::SelectAspectItem(int code)
{
    SelectComboByData(m_aspect, code, false);
}

void CMainControlPanel::SelectOsdItem(int code)
{
    SelectComboByData(m_osd, code, false);
}

void CMainControlPanel::OnAspectChanged()
{
    if (!ConfirmClearEditData()) {
        const CPellarDisplayDevice* pellar = AsPellar(GetDisplayDeviceManager().GetCurrentDevice());
        // Puts the combo back to the aspect on record; -1 matches no entry, so without a record
        // the selection is left alone.
        SelectAspectItem(pellar ? pellar->GetAspect().value_or(-1) : -1);
        return;
    }
    const std::vector<CDisplayDevice*> targets = Targets();
    const int aspect = GetSelectedAspect();
    RunWaitJob([&] { return ChangeAspect(targets, aspect); });
}

int CMainControlPanel::ChangeAspect(const std::vector<CDisplayDevice*>& targets, int aspect)
{
    for (CDisplayDevice* target : targets) {
        WriteOperationLog(*target, 0, "Change Aspect %s", {GetAspectName(aspect)}, "maincontrolpellarpanel",
                          __LINE__);
        CPellarDisplayDevice* pellar = AsPellar(target);
        if (pellar == nullptr) {
            continue;
        }
        const bool hasInput = target->GetCurrentInput() != nullptr;
        // The command is left out when the record already holds this aspect. Without a current
        // input the record says nothing about the screen, so the command is always sent, and the
        // value is not recorded afterwards.
        if ((!hasInput || pellar->GetAspect() != aspect) && theDisplayCommandControlPellar.SetAspect(target, aspect) < 0) {
            continue;
        }
        if (hasInput) {
            pellar->SetAspect(aspect);
        }
    }
    return 0;
}

void CMainControlPanel::OnOsdChanged()
{
    if (!ConfirmClearEditData()) {
        const CPellarDisplayDevice* pellar = AsPellar(GetDisplayDeviceManager().GetCurrentDevice());
        const std::optional<int> osd = pellar ? pellar->GetOnScreenDisplay() : std::nullopt;
        SelectOsdItem(osd ? (*osd != 0 ? 1 : 0) : -1);
        return;
    }
    const std::vector<CDisplayDevice*> targets = Targets();
    const int value = GetSelectedOsd();
    RunWaitJob([&] { return ChangeOsd(targets, value); });
}

int CMainControlPanel::ChangeOsd(const std::vector<CDisplayDevice*>& targets, int value)
{
    for (CDisplayDevice* target : targets) {
        WriteOperationLog(*target, 0, "Change OSD %s", {value != 0 ? "True" : "False"}, "maincontrolpellarpanel",
                          __LINE__);
        CPellarDisplayDevice* pellar = AsPellar(target);
        if (pellar == nullptr) {
            continue;
        }
        // A value already on record is not sent again. A refused change is not recorded, so the
        // next try sends it once more.
        if (pellar->GetOnScreenDisplay() != value &&
            theDisplayCommandControlPellar.SetOnScreenDisplay(target, value) < 0) {
            if (value == 0) {
                // When switching off, the display is also told to clear its on-screen text,
                // whether the setting was refused here, accepted or already off.
                theDisplayCommandControlPellar.ClearOnScreenDisplay(target);
            }
            continue;
        }
        if (value >= 0 && value <= 2) {
            pellar->SetOnScreenDisplay(value);
        }
        if (value == 0) {
            theDisplayCommandControlPellar.ClearOnScreenDisplay(target);
        }
    }
    return 0;
}

// Applies the rules of the single series on top of the general states, so it runs last in
// UpdateControlStates. Dravin models only decide about the picture combo, and models outside the
// second generation have no further rules.
void CMainControlPanel::UpdateSeriesControlStates()
{
    const CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    const PictureAdjustment* input = current ? current->GetCurrentInput() : nullptr;
    if (IsDravinModel()) {
        m_picture->setEnabled(m_picture->count() > 1);
        return;
    }
    if (!IsSecondGenerationModel()) {
        return;
    }
    if (!m_layoutOpen) {
        const int model = ModelType.load();
        bool enabled = true;
        // One selected display on an input that rules tiling out is enough to disable the button
        // for the whole selection.
        for (CDisplayDevice* target : Targets()) {
            if (const PictureAdjustment* used = target->GetCurrentInput(); used && DisablesTiling(model, used->code)) {
                enabled = false;
            }
        }
        m_tiling->setEnabled(enabled);
    }
    const CPellarDisplayDevice* pellar = dynamic_cast<const CPellarDisplayDevice*>(current);
    const std::optional<tagTilingInfo> tiling = current ? current->GetTilingInfo() : std::nullopt;
    // The aspect can be changed only if it and the input are known, the input is one that takes
    // it, and the display is not part of an enabled tiling. Missing tiling information counts as
    // not tiled.
    m_aspect->setEnabled(pellar && pellar->GetAspect() && input &&
                         std::find(std::begin(kNoAspectInputs), std::end(kNoAspectInputs), input->code) ==
                             std::end(kNoAspectInputs) &&
                         (!tiling || tiling->enable == 0));
    m_osd->setEnabled(pellar && pellar->GetOnScreenDisplay().has_value());
    // Test patterns cannot be used on restricted inputs. Here the combos are only switched off;
    // the general step switches them on again for other inputs.
    if (input && IsRestrictedInput(input->code)) {
        m_testMode->setEnabled(false);
        m_testPattern->setEnabled(false);
    }
}

// ---- manual transfer ----

void CMainControlPanel::OnManualTransfer()
{
    // The page code is read before the job starts, so the job sends the page that was open at the
    // click.
    const int pageCode = m_subPanel ? m_subPanel->GetPageCode() : -1;
    CProgressDialog dialog(this);
    dialog.cancelDisabled = 1;
    dialog.job = [this, pageCode, &dialog] {
        return TransferEditedSettings(pageCode, [&dialog](int done, int total) {
            // The first report has done = 0 and carries the total, which sets the range of the
            // bar; the position follows from the same call on.
            if (done == 0) {
                dialog.ResetProgress(total);
            }
            dialog.SendSetPos(done);
        });
    };
    dialog.DoModal();
    if (m_subPanel) {
        m_subPanel->ClearEditData();
        m_subPanel->UpdatePage();
    }
    PostAppMessage(this, WM_UPDATE_UNDO_REDO);
}

// Builds a list of commands, queues it as one batch and counts the completed ones. Edited values
// are sent if there are any; with no edits, or when they yield no command, the open page's values
// of the current display are sent again. It returns 0 in either case, also when nothing could be
// built.
int CMainControlPanel::TransferEditedSettings(int pageCode, const std::function<void(int, int)>& progress)
{
    CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    CDisplayDevice* edit = m_subPanel ? m_subPanel->GetEditDevice() : nullptr;
    if (current) {
        WriteOperationLog(*current, 0, "Click Manual Transfer", __FILE__, __LINE__);
    }
    CommandInfoList list;
    // Lives until the function returns, so it spans the building of the list, the sending and the
    // wait for the last command.
    CWhiteBalanceBracketJob bracket(current != nullptr ? current->GetCommandControl() : nullptr, current);
    const bool hasEdits = m_subPanel && m_subPanel->HasEditData();
    if (hasEdits) {
        if (current == nullptr || edit == nullptr || current->GetCommandControl() == nullptr) {
            return 0;
        }
        bracket.Ask(edit, false);
        if (current->GetCommandControl()->AppendAllSettingCommands(current, edit, list, 0) < 0) {
            return 0;
        }
    }
    if (!hasEdits || list.empty()) {
        if (current == nullptr) {
            return 0;
        }
        const int model = ModelType.load();
        CDisplayCommandManager& manager = GetDisplayCommandManager();
        // Model types 1 to 3 and the Dravin types 33 and 34 share one command object, all others
        // use the second one.
        CDisplayCommandControl* control = IsFirstGenerationType(model) || model == 33 || model == 34
                                              ? manager.GetOrvelControl()
                                              : manager.GetPellarControl();
        if (control == nullptr) {
            return 0;
        }
        int built = 0;
        switch (pageCode) {
        case 0:
        case 10:
        case 20:
        case 100:
            // Asked for the picture pages only, before their commands are built, as in the branch
            // with edits; the other pages go without it.
            bracket.Ask(current, false);
            built = control->AppendPictureCommands(current, current, list, false);
            break;
        case 1:
        case 11:
        case 22:
        case 102:
            built = control->AppendOtherCommands(current, current, list);
            break;
        case 21:
        case 101:
            // Colour matching exists for model group 4 alone. For other groups built stays 0 and
            // the list stays empty.
            if (GetModelGroup() == 4) {
                built = control->AppendColorMatchingCommands(current, current, list, m_colorMatching ? 1 : 0);
            }
            break;
        default:
            // The remaining pages have no values to send, so the job ends without queuing
            // anything.
            return 0;
        }
        if (built < 0) {
            return 0;
        }
    }
    const int n = static_cast<int>(list.size());
    // Must come before any other report, because OnManualTransfer takes done = 0 as the moment to
    // set the range.
    progress(0, n);
    // If queuing fails the job has to end here: the loop below counts completed commands, and none
    // of these would ever arrive.
    if (m_commands.QueueBatch(current, list) < 0) {
        return 0;
    }
    for (int done = 0; done < n;) {
        // An answer of 3 does not count as a completed command, so the loop asks again without
        // moving the bar. Any other answer, a failed command included, counts, so the loop ends
        // after n commands.
        if (TakeCompletedCommand(current) == 3) {
            continue;
        }
        ++done;
        progress(done, n);
        GetClock().Sleep(1);
    }
    progress(n, n);
    // The dialog stays open for another second with the bar at its end.
    GetClock().Sleep(1000);
    return 0;
}
