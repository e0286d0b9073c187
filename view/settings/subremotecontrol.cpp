/*
 * Turns clicks and key presses on a settings page into commands for every checked display. A
 * button goes through OnButton to RunJob, which snapshots the displays and runs a static job in a
 * wait dialog; the jobs share ForEachDisplay, and four menu buttons also share RunMenuJob. The
 * result comes back to ReportJobResult, which shows the error and sets the flag that
 * TakeReCacheFlag later reads and clears. Keys pass through PreTranslateKey and reach the same
 * OnButton by a queued call, while console text takes its own way through OnSend and
 * OnSendCommand. The constructor creates the controls, and OnInitDialog must follow to give them
 * texts, icons and the key filter.
 */
#include "view/settings/subremotecontrol.h"

#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "app/operationlog.h"
#include "app/stringtable.h"
#include "control/commandinfo.h"
#include "control/textframe.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"
#include "view/common/editex.h"
#include "view/common/uitext.h"
#include "view/common/waitdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

// The arrows of the Left, Right, Up and Down buttons (icons 393, 394, 395, 392).
#include "resource/Icon/icon392.xpm"
#include "resource/Icon/icon393.xpm"
#include "resource/Icon/icon394.xpm"
#include "resource/Icon/icon395.xpm"

// Counted in bytes: the 2 covers the frame's start and end bytes, and the prefix is reserved even
// for a display that might not need it, so one limit serves all displays of a send.
const int CSubRemoteControl::kMaxCommandTextLength = kCommandFrameCapacity - 2 - kDisplayIdPrefixLength;

namespace {

struct MenuButton {
    int id;
    const char* textKey;
    const char* logLine;
};

// The order must match kMenuButtonIds. OnButton stores an index found here in m_menuPosition,
// CycleMenuButton uses it to index kMenuButtonIds, and the menu jobs pick their log lines by fixed
// positions 0 to 5.
constexpr MenuButton kMenuButtons[6] = {
    {1317, StringKey("Remote.Picture"), "Click Picture"},    {1418, StringKey("Remote.Audio"), "Click Audio"},
    {1363, StringKey("Remote.Position"), "Click Position"}, {1464, StringKey("Remote.Setup"), "Click Setup"},
    {1465, StringKey("Remote.Option"), "Click Option"},     {1466, StringKey("Remote.Recall"), "Click Recall"},
};

struct KeyButton {
    int id;
    int virtualKey;
    const char* keyCode;  // the "ZRM" parameter; RETURN goes through the controller
};

// Ties each button to its virtual key and key code. OnButton searches it by id and ControlKeyJob
// by virtualKey, so both columns must stay free of duplicates. The null code of RETURN is never
// framed, because ControlKeyJob branches on that key first.
constexpr KeyButton kKeyButtons[6] = {
    {CSubRemoteControl::kEnterId, CSubRemoteControl::kKeyEnter, "A30049"},
    {CSubRemoteControl::kReturnId, CSubRemoteControl::kKeyReturn, nullptr},
    {CSubRemoteControl::kLeftId, CSubRemoteControl::kKeyLeft, "A3004E"},
    {CSubRemoteControl::kUpId, CSubRemoteControl::kKeyUp, "A3004A"},
    {CSubRemoteControl::kRightId, CSubRemoteControl::kKeyRight, "A3004F"},
    {CSubRemoteControl::kDownId, CSubRemoteControl::kKeyDown, "A3004B"},
};

struct TextKey {
    int id;
    const char* key;
};

// Holds group boxes and plain controls mixed; OnInitDialog tells them apart by widget type. Ids
// 1479, 1318 and 1419 are created only in layout 406.
constexpr TextKey kTexts[] = {
    {1153, StringKey("Remote.RemoteControl")},   {1467, StringKey("Remote.MenuButtons")},
    {1475, StringKey("Remote.Note1")},           {1476, StringKey("Remote.Content1")},
    {1468, StringKey("Remote.ControlButtons")},  {1469, StringKey("Remote.Return")},
    {1474, StringKey("Remote.Enter")},           {1470, StringKey("Remote.Up")},
    {1473, StringKey("Remote.Down")},            {1471, StringKey("Remote.Left")},
    {1472, StringKey("Remote.Right")},           {1477, StringKey("Remote.Note2")},
    {1478, StringKey("Remote.Content2")},        {1479, StringKey("Remote.VolumeButtons")},
    {1318, StringKey("Remote.VolumePlus")},      {1419, StringKey("Remote.VolumeMinus")},
    {1498, StringKey("Remote.CommandControl")},  {1499, StringKey("Remote.Enable")},
    {1496, StringKey("Remote.Command")},         {1362, StringKey("Remote.Send")},
    {1497, StringKey("Remote.Response")},
};

// Returns a pointer into the constant table, which stays valid for the whole run, or null for an
// id that is no control button. OnButton relies on the null to ignore unknown ids.
const KeyButton* FindKeyButton(int id)
{
    for (const KeyButton& button : kKeyButtons) {
        if (button.id == id) {
            return &button;
        }
    }
    return nullptr;
}

// Gives -1 for an id outside the menu group, which OnButton takes as a sign to leave the Tab
// position alone.
int MenuIndexOf(int id)
{
    for (int i = 0; i < 6; ++i) {
        if (kMenuButtons[i].id == id) {
            return i;
        }
    }
    return -1;
}

// The cast gives null for a display whose command control is of another type; ForEachDisplay turns
// that into E_POINTER, so the steps can take the control by reference.
CDisplayCommandControlPellarEx* PellarControl(CDisplayDevice& display)
{
    return dynamic_cast<CDisplayCommandControlPellarEx*>(display.GetCommandControl());
}

void Log(const CDisplayDevice& display, std::string_view line)
{
    WriteOperationLog(display, 0, line, __FILE__, __LINE__);
}

// The display's on-screen display switched on; records 1 in its cache when it was switched.
int SwitchOsdOn(CDisplayCommandControlPellarEx& control, CDisplayDevice& display)
{
    // The command goes out before the lock is taken, so the lock covers only the cache write. A
    // failed command leaves the cached value as it was.
    const int result = control.SetOnScreenDisplay(&display, 1);
    if (result >= 0) {
        if (auto* pellar = dynamic_cast<CPellarDisplayDevice*>(&display)) {
            const auto lock = pellar->Lock();
            pellar->SetOnScreenDisplay(1);
        }
    }
    return result;
}

using ItemRead = int (CDisplayCommandControlPellarEx::*)(CDisplayDevice*, int*);
using ItemWrite = int (CDisplayCommandControlPellarEx::*)(CDisplayDevice*, int);

// One setting as a getter and setter pair of the command control, plus the value handed to the
// getter to start with. RunMenuJob calls both members on the same display.
struct MenuItem {
    ItemRead read;
    ItemWrite write;
    int preset;
};

// SETUP reads the noise reduction, on a few models the DCR item while the PC input is shown.
MenuItem SetupItem(CDisplayDevice& display)
{
    // Loaded once so that all comparisons see the same model number. Model 15 with input code 203
    // gets the DCR pair; model 15 with another input, or model 20 with any input, gets the NRS
    // pair.
    const int model = ModelType.load();
    if ((model >= 14 && model <= 17) || model == 32) {
        // The lock spans both fetching the input pointer and reading its code. It is released on
        // leaving this block, so it is not held while RunMenuJob later talks to the display.
        const auto lock = display.Lock();
        const PictureAdjustment* input = display.GetCurrentInput();
        if (input != nullptr && input->code == 203) {
            return {&CDisplayCommandControlPellarEx::GetSsgDcr, &CDisplayCommandControlPellarEx::SetSsgDcr, 0};
        }
    }
    return {&CDisplayCommandControlPellarEx::GetSsgNrs, &CDisplayCommandControlPellarEx::SetSsgNrs, 0};
}

// Runs step for each display after its log line; the last non-zero result.
int ForEachDisplay(const CSubRemoteControl::DisplayList& displays, std::string_view logLine,
                   const std::function<int(CDisplayCommandControlPellarEx&, CDisplayDevice&)>& step)
{
    // A failing display does not stop the loop, and a later success does not clear an earlier
    // failure: results 0, -5, 0 give -5, while -5, 0, -7 give -7. An empty list, or one of null
    // entries only, gives 0.
    int last = 0;
    for (const std::shared_ptr<CDisplayDevice>& display : displays) {
        if (display == nullptr) {
            continue;
        }
        Log(*display, logLine);
        CDisplayCommandControlPellarEx* control = PellarControl(*display);
        // A display without the needed command control counts as a failure, though its log line
        // has already been written.
        const int result = control != nullptr ? step(*control, *display) : E_POINTER;
        if (result != 0) {
            last = result;
        }
    }
    return last;
}

// The menu jobs: the OSD on first (a display whose OSD query or switch fails gets nothing else),
// then the button's item read and written back, which opens that menu on the display.
int RunMenuJob(const CSubRemoteControl::DisplayList& displays, const char* logLine,
               const std::function<MenuItem(CDisplayDevice&)>& itemOf, bool pressReturn)
{
    return ForEachDisplay(displays, logLine, [&](CDisplayCommandControlPellarEx& control, CDisplayDevice& display) {
        int osd = 0;
        int result = control.GetOnScreenDisplay(&display, &osd);
        // The switch command is sent only when the query succeeded and reported 0, so a display
        // already showing its menu is not switched again.
        if (result >= 0 && osd == 0) {
            result = SwitchOsdOn(control, display);
        }
        // Leaves only this display's step; ForEachDisplay records the failure and goes on with the
        // next display.
        if (result < 0) {
            return result;
        }
        const MenuItem item = itemOf(display);
        int value = item.preset;
        int last = (control.*item.read)(&display, &value);
        // The write needs a read result of exactly 0, so neither the preset nor a doubtful value
        // is written to the display. Writing back what was just read keeps the setting unchanged.
        if (last == 0) {
            last = (control.*item.write)(&display, value);
        }
        // RETURN is pressed even when the read or write failed. Its own result replaces the
        // earlier one only if it is non-zero, so a successful press does not hide a failure.
        if (pressReturn) {
            if (const int pressed = control.PressRemoteReturnKey(&display); pressed != 0) {
                last = pressed;
            }
        }
        return last;
    });
}

// One remote key as a "ZRM" frame, addressed by display ID and sent synchronously; a failure is
// written to the command log.
int SendRemoteKey(CDisplayDevice& display, const char* keyCode)
{
    _CommandInfo record;
    PrepareCommandInfo(record);
    // Works in both directions: the buffer size goes in, the length of the finished frame comes
    // out and becomes requestLength. That must be set before AddressCommand, which works on the
    // record.
    int length = kCommandFrameCapacity;
    int result = FrameTextCommand("ZRM", {}, keyCode, record.request.data(), &length);
    if (result >= 0) {
        record.requestLength = length;
        result = CDisplayCommandControlPellar::AddressCommand(&display, record);
    }
    if (result >= 0) {
        // Set to the full capacity just before sending, as the room there is for the reply. Each
        // stage runs only if the one before it succeeded, so a framing or addressing error sends
        // nothing and ends in the log branch below.
        record.replyLength = kCommandFrameCapacity;
        result = GetDisplayCommandManager().SendCommand(&record, &display, true);
    }
    if (result < 0) {
        record.result = result;
        theMessageManager.LogCommandResult(display.GetSerialNumber(), record);
        return result;
    }
    return 0;
}

}  // namespace

// Static because the constructor passes its result to the base class, before this object's own
// members exist. Model 30 gives 406, model 32 gives 386.
int CSubRemoteControl::TemplateForModel()
{
    const int model = ModelType.load();
    return model >= 29 && model <= 31 ? 406 : 386;
}

CSubRemoteControl::CSubRemoteControl(IDisplayCommands& commands, int pageCode, CDialogBase* owner)
    : CSettingsPageBase(commands, TemplateForModel(), pageCode, StringKey("Sub.Remote"), nullptr, owner)
{
    BuildControls();
}

CSubRemoteControl::~CSubRemoteControl() = default;

// Creates and registers the widgets without their texts, which OnInitDialog adds. The page is
// named as parent at first; Qt moves each widget into its group box once the layout holding it
// belongs to that box.
void CSubRemoteControl::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* remote = Register(1153, new QGroupBox(this));
    outer->addWidget(remote);
    auto* remoteLayout = new QHBoxLayout(remote);

    // Menu buttons: two rows of three, the note below.
    auto* menu = Register(1467, new QGroupBox(this));
    auto* menuLayout = new QVBoxLayout(menu);
    auto* menuGrid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        auto* button = Register(kMenuButtons[i].id, new QPushButton(this));
        button->setMinimumWidth(90);
        // Fills row by row: index 2 lands in row 0, column 2, and index 4 in row 1, column 1.
        menuGrid->addWidget(button, i / 3, i % 3);
    }
    menuLayout->addLayout(menuGrid);
    menuLayout->addWidget(Register(1475, new QLabel(this)));
    auto* content1 = Register(1476, new QLabel(this));
    content1->setWordWrap(true);
    menuLayout->addWidget(content1);
    menuLayout->addStretch(1);
    remoteLayout->addWidget(menu, 3);

    // Control buttons: the cross of arrows around Enter, RETURN below.
    auto* keys = Register(1468, new QGroupBox(this));
    auto* keysLayout = new QVBoxLayout(keys);
    auto* cross = new QGridLayout;
    cross->addWidget(Register(kUpId, new QPushButton(this)), 0, 1);
    cross->addWidget(Register(kLeftId, new QPushButton(this)), 1, 0);
    cross->addWidget(Register(kEnterId, new QPushButton(this)), 1, 1);
    cross->addWidget(Register(kRightId, new QPushButton(this)), 1, 2);
    cross->addWidget(Register(kDownId, new QPushButton(this)), 2, 1);
    cross->addWidget(Register(kReturnId, new QPushButton(this)), 3, 1);
    keysLayout->addLayout(cross);
    keysLayout->addWidget(Register(1477, new QLabel(this)));
    auto* content2 = Register(1478, new QLabel(this));
    content2->setWordWrap(true);
    keysLayout->addWidget(content2);
    keysLayout->addStretch(1);
    remoteLayout->addWidget(keys, 2);

    // In the other layout these ids have no widget, which is why the connection loop below tests
    // for null before connecting.
    if (TemplateId() == 406) {
        auto* volume = Register(kVolumeGroupId, new QGroupBox(this));
        auto* volumeLayout = new QVBoxLayout(volume);
        volumeLayout->addWidget(Register(kVolumeUpId, new QPushButton(this)));
        volumeLayout->addWidget(Register(kVolumeDownId, new QPushButton(this)));
        volumeLayout->addStretch(1);
        remoteLayout->addWidget(volume, 1);
    }

    // The console.
    auto* console = Register(1498, new QGroupBox(this));
    outer->addWidget(console, 1);
    auto* consoleGrid = new QGridLayout(console);
    m_consoleEnable = Register(kConsoleEnableId, new QCheckBox(this));
    consoleGrid->addWidget(m_consoleEnable, 0, 0, 1, 3);
    consoleGrid->addWidget(Register(1496, new QLabel(this)), 1, 0);
    m_commandEdit = Register(kCommandEditId, new CEditEx(this));
    consoleGrid->addWidget(m_commandEdit, 1, 1);
    consoleGrid->addWidget(Register(kSendId, new QPushButton(this)), 1, 2);
    consoleGrid->addWidget(Register(1497, new QLabel(this)), 2, 0, Qt::AlignTop);
    m_response = Register(kResponseEditId, new QPlainTextEdit(this));
    m_response->setReadOnly(true);
    m_response->setLineWrapMode(QPlainTextEdit::NoWrap);
    consoleGrid->addWidget(m_response, 2, 1, 1, 2);
    consoleGrid->setRowStretch(2, 1);

    for (const MenuButton& button : kMenuButtons) {
        // The id is captured by value, since the lambda outlives the loop. Passing this as the
        // context makes Qt drop the connection when the page is destroyed.
        connect(ControlAs<QPushButton>(button.id), &QPushButton::clicked, this, [this, id = button.id] { OnButton(id); });
    }
    for (int id : {kEnterId, kReturnId, kLeftId, kUpId, kRightId, kDownId, kVolumeUpId, kVolumeDownId}) {
        if (auto* button = ControlAs<QPushButton>(id)) {
            connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
        }
    }
    // The clicked signal does not fire when code changes the check state, so such a change must be
    // followed by a direct call to OnCommandControlEnable.
    connect(m_consoleEnable, &QCheckBox::clicked, this, [this] { OnCommandControlEnable(); });
    connect(ControlAs<QPushButton>(kSendId), &QPushButton::clicked, this, [this] { OnSend(); });
}

bool CSubRemoteControl::OnInitDialog()
{
    CSettingsPageBase::OnInitDialog();
    for (const TextKey& text : kTexts) {
        // A group box shows its text as a title and needs setTitle, so it is singled out here;
        // everything else takes the common path.
        if (auto* group = ControlAs<QGroupBox>(text.id)) {
            group->setTitle(UiLabelByKey(text.key));
        } else {
            SetItemTextByKey(text.id, text.key);
        }
    }
    for (const MenuButton& button : kMenuButtons) {
        SetItemTextByKey(button.id, button.textKey);
    }
    // Must come after the texts are set, because it moves each arrow button's text into the
    // tooltip and then clears it. In the reverse order the tooltips would be empty and the texts
    // would stand beside the icons.
    ApplyArrowIcons();
    // Brings the controls and m_commandControl in line with the check box's initial state, as no
    // click has happened yet.
    OnCommandControlEnable();
    m_commandEdit->numeric = 0;
    m_commandEdit->halfWidthOnly = 1;
    // CycleMenuButton makes the same test, so Tab does not stop at the hidden button. The two
    // conditions have to stay alike.
    if (!ModelHasOptionRemoteKey()) {
        if (QWidget* option = Control(kMenuButtonIds[kOptionIndex])) {
            option->hide();
        }
    }
    // The keyboard rules apply wherever the focus is on the page.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    return true;
}

void CSubRemoteControl::ApplyArrowIcons()
{
    const std::pair<int, const char* const*> icons[] = {
        {kLeftId, icon393_xpm}, {kRightId, icon394_xpm}, {kUpId, icon395_xpm}, {kDownId, icon392_xpm}};
    for (const auto& [id, xpm] : icons) {
        const QPixmap pixmap(xpm);
        auto* button = ControlAs<QPushButton>(id);
        if (button == nullptr || pixmap.isNull()) {
            continue;  // the button keeps its text
        }
        button->setIcon(QIcon(pixmap));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(button->text());
        button->setText(QString());
    }
}

// Reading clears the flag, so one batch of commands is reported once: a second call returns false
// until another reporting button or a console send sets it again.
bool CSubRemoteControl::TakeReCacheFlag()
{
    const bool sent = m_commandsSent != 0;
    m_commandsSent = 0;
    return sent;
}

CSubRemoteControl::DisplayList CSubRemoteControl::CheckedDisplays()
{
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    std::vector<CDisplayDevice*> checked;
    manager.GetSelectedDevices(checked);
    DisplayList displays;
    for (CDisplayDevice* device : checked) {
        if (device != nullptr) {
            // Swaps the raw pointer for a shared one found by serial number, which keeps the
            // display object alive while the job runs. A device the manager no longer finds is
            // left out.
            if (std::shared_ptr<CDisplayDevice> held = manager.FindDeviceBySerial(device->GetSerialNumber())) {
                displays.push_back(std::move(held));
            }
        }
    }
    return displays;
}

int CSubRemoteControl::RunJob(const std::function<int(const DisplayList&)>& job)
{
    CWaitDialog wait(this);
    // The display list is built while the lambda is created, before the dialog opens, so changing
    // the selection later does not affect the running job. The job itself is copied in as well.
    wait.job = [job, displays = CheckedDisplays()](int) { return job(displays); };
    wait.DoModal();
    return wait.Result();
}

// Runs the matching job to its end, then reports. An id in neither table returns before
// ReportJobResult, so no flag or position changes.
void CSubRemoteControl::OnButton(int id)
{
    const int menuIndex = MenuIndexOf(id);
    using Job = int (*)(const DisplayList&);
    struct ButtonJob {
        int id;
        Job job;
        bool report;  // RECALL and RETURN leave the caches trusted
    };
    static constexpr ButtonJob kJobs[] = {
        {1317, &PictureMenuJob, true}, {1418, &AudioMenuJob, true},        {1363, &PositionMenuJob, true},
        {1464, &SetupMenuJob, true},   {1465, &OptionMenuJob, true},       {1466, &RecallJob, false},
        {kVolumeUpId, &VolumeUpJob, true}, {kVolumeDownId, &VolumeDownJob, true},
    };
    int result = 0;
    bool report = true;
    const auto* job = std::find_if(std::begin(kJobs), std::end(kJobs), [id](const ButtonJob& b) { return b.id == id; });
    if (job != std::end(kJobs)) {
        result = RunJob(job->job);
        report = job->report;
    } else if (const KeyButton* key = FindKeyButton(id)) {
        const int virtualKey = key->virtualKey;
        result = RunJob([virtualKey](const DisplayList& displays) { return ControlKeyJob(displays, virtualKey); });
        // A false value affects only the re-cache flag; a failed RETURN or RECALL still shows the
        // error message.
        report = virtualKey != kKeyReturn;
    } else {
        return;
    }
    ReportJobResult(result, report);
    // Tab goes on from the button last clicked: after a click on SETUP (3) the next Tab goes to
    // OPTION (4), or to RECALL (5) if the model has no OPTION key.
    if (menuIndex >= 0) {
        m_menuPosition = menuIndex;
    }
}

void CSubRemoteControl::ReportJobResult(int result, bool report)
{
    if (result != 0 && m_reportErrors) {
        MessageBox()(this, StringKey("Word.ApplicationName"), StringKey("Error.InvalidOperation"), MB_OK | MB_ICONHAND);
    }
    // The suppression set by CycleMenuButton lasts for one report only; without this reset later
    // failures would stay silent too.
    m_reportErrors = true;
    // Set even after a failed job, because ForEachDisplay carries on past failures and other
    // displays may have taken the command.
    if (report) {
        m_commandsSent = 1;
    }
}

void CSubRemoteControl::CycleMenuButton()
{
    // Starts from -1 on a new page, so the first Tab gives PICTURE (0); from 5 it steps to 6 and
    // wraps to 0. The loop repeats only to pass over a missing OPTION button, and the limit of six
    // keeps it finite.
    for (int tries = 0; tries < 6; ++tries) {
        ++m_menuPosition;
        if (m_menuPosition < 0 || m_menuPosition > 5) {
            m_menuPosition = 0;
        }
        // A POSITION reached by Tab shows no error message.
        m_reportErrors = m_menuPosition != kPositionIndex;
        if (m_menuPosition == kOptionIndex && !ModelHasOptionRemoteKey()) {
            continue;
        }
        break;
    }
    PostClick(kMenuButtonIds[m_menuPosition]);
}

void CSubRemoteControl::PostClick(int id)
{
    if (QWidget* button = Control(id)) {
        button->setFocus(Qt::TabFocusReason);
    }
    // Queued so that the key event is finished before OnButton opens its modal wait dialog. The
    // focus has already moved by then, and Qt discards the call if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this, id] { OnButton(id); }, Qt::QueuedConnection);
}

// Returning true consumes the key, false lets Qt handle it as usual. With the console on, only
// Enter in the command edit is taken, so arrows, Tab and Esc keep their normal use while typing.
bool CSubRemoteControl::PreTranslateKey(int key, QWidget* target)
{
    if (!m_commandControl) {
        if (key == Qt::Key_Tab) {
            CycleMenuButton();
            return true;
        }
        // Enter, Esc and the arrows press the control button of the same name.
        static constexpr std::pair<int, int> kKeyButtonsByKey[] = {
            {Qt::Key_Return, kEnterId}, {Qt::Key_Enter, kEnterId}, {Qt::Key_Escape, kReturnId},
            {Qt::Key_Left, kLeftId},    {Qt::Key_Up, kUpId},       {Qt::Key_Right, kRightId},
            {Qt::Key_Down, kDownId}};
        const auto* found = std::find_if(std::begin(kKeyButtonsByKey), std::end(kKeyButtonsByKey),
                                         [key](const auto& entry) { return entry.first == key; });
        if (found == std::end(kKeyButtonsByKey)) {
            return false;
        }
        const int button = found->second;
        // Undoes a suppression left by a Tab to POSITION whose report has not run yet, so a
        // failure of this key is shown.
        m_reportErrors = true;
        PostClick(button);
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && target == m_commandEdit) {
        OnSend();
        return true;
    }
    return false;
}

bool CSubRemoteControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad keys carry KeypadModifier, so the keypad's Enter needs the second test.
        // Combinations with Shift, Ctrl or Alt pass through, which leaves Shift+Tab to Qt.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (PreTranslateKey(key->key(), qobject_cast<QWidget*>(watched))) {
                return true;
            }
        }
    }
    return CSettingsPageBase::eventFilter(watched, event);
}

bool CSubRemoteControl::event(QEvent* event)
{
    // The page itself with the focus (after FocusRemotePage): Tab would otherwise move the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) &&
            PreTranslateKey(key->key(), this)) {
            return true;
        }
    }
    return CSettingsPageBase::event(event);
}

void CSubRemoteControl::OnCommandControlEnable()
{
    // This copy also selects the keyboard rules in PreTranslateKey, so it has to change together
    // with the enabled state of the three controls.
    m_commandControl = m_consoleEnable->isChecked();
    for (int id : {kCommandEditId, kResponseEditId, kSendId}) {
        EnableControl(id, m_commandControl);
    }
}

bool CSubRemoteControl::IsSendableCommandText(const std::string& text)
{
    // The size is in bytes, and OnSend passes UTF-8, so the limit is not a count of characters.
    // Empty text is refused here as well, for callers other than OnSend.
    return !text.empty() && static_cast<int>(text.size()) <= kMaxCommandTextLength && IsSafeFrameText(text);
}

void CSubRemoteControl::OnSend()
{
    const std::string text = m_commandEdit->text().toStdString();
    // Returns before anything is cleared, so pressing Send with an empty edit keeps the previous
    // replies on screen.
    if (text.empty()) {
        return;
    }
    m_response->clear();
    m_responseLines.clear();
    // Paints the emptied box at once, before the wait dialog opens, so old replies are not taken
    // for new ones.
    m_response->repaint();
    // A control byte would end the frame and start another command on the display; a text too
    // long for one frame would be cut. Neither goes to any display.
    if (!IsSendableCommandText(text)) {
        m_response->setPlainText(UiLabelByKey(StringKey("Remote.CommandRefused")));
        return;
    }
    const QPointer<CSubRemoteControl> self(this);
    RunJob([self, text](const DisplayList& displays) {
        return OnSendCommand(displays, text, [self](const std::string& line) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, line] {
                    if (self) {
                        self->AppendResponseLine(line);
                    }
                },
                Qt::QueuedConnection);
        });
    });
    // Set whatever the outcome, since free text may change any setting on a display. Refused or
    // empty text returns earlier and leaves the flag alone.
    m_commandsSent = 1;
}

void CSubRemoteControl::AppendResponseLine(const std::string& line)
{
    m_responseLines.push_back(line);
    QString shown = ToQString(line);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor = m_response->textCursor();
    // A click in the read-only box can move its cursor, so it is put back at the end to keep
    // replies in order of arrival. The kept copy in m_responseLines retains CR LF; only the shown
    // text is converted.
    cursor.movePosition(QTextCursor::End);
    m_response->setTextCursor(cursor);
    m_response->insertPlainText(shown);
    m_response->ensureCursorVisible();
}

std::string CSubRemoteControl::FormatResponseLine(const CDisplayDevice& display, const std::string& reply)
{
    if (display.IsSerial()) {
        char id[16];
        // The width of 3 includes the sign: ID 7 gives "ID:007->", and a display without an ID
        // gives "ID:-01->". Sixteen bytes hold any 32-bit value.
        std::snprintf(id, sizeof id, "%03d", display.GetDisplayId().value_or(-1));
        return "ID:" + std::string(id) + "->" + reply + "\r\n";
    }
    return "IP:" + display.GetIpAddressText() + "->" + reply + "\r\n";
}

int CSubRemoteControl::PictureMenuJob(const DisplayList& displays)
{
    return RunMenuJob(
        displays, kMenuButtons[0].logLine,
        [](CDisplayDevice&) {
            return MenuItem{&CDisplayCommandControlPellarEx::GetPictureMode,
                            &CDisplayCommandControlPellarEx::SetPictureMode, -1};
        },
        false);
}

int CSubRemoteControl::AudioMenuJob(const DisplayList& displays)
{
    return RunMenuJob(
        displays, kMenuButtons[1].logLine,
        [](CDisplayDevice&) {
            return MenuItem{&CDisplayCommandControlPellarEx::GetAacOut, &CDisplayCommandControlPellarEx::SetAacOut, 0};
        },
        false);
}

int CSubRemoteControl::PositionMenuJob(const DisplayList& displays)
{
    return RunMenuJob(
        displays, kMenuButtons[2].logLine,
        [](CDisplayDevice&) {
            return MenuItem{&CDisplayCommandControlPellarEx::GetHorizontalPosition,
                            &CDisplayCommandControlPellarEx::SetHorizontalPosition, 0};
        },
        false);
}

int CSubRemoteControl::SetupMenuJob(const DisplayList& displays)
{
    // The only menu job that presses RETURN at the end, and the only one whose item depends on the
    // display's model and input.
    return RunMenuJob(displays, kMenuButtons[3].logLine, SetupItem, true);
}

int CSubRemoteControl::OptionMenuJob(const DisplayList& displays)
{
    // Has no item to read or write, so the switch command itself is the step. Unlike RunMenuJob it
    // does not ask for the current state first.
    return ForEachDisplay(displays, kMenuButtons[4].logLine, SwitchOsdOn);
}

int CSubRemoteControl::RecallJob(const DisplayList& displays)
{
    return ForEachDisplay(displays, kMenuButtons[5].logLine,
                          [](CDisplayCommandControlPellarEx& control, CDisplayDevice& display) {
                              return control.Recall(&display);
                          });
}

int CSubRemoteControl::ControlKeyJob(const DisplayList& displays, int virtualKey)
{
    // Looked up once for all displays: key 38 gives "A3004A". A key not in the table leaves this
    // null, and each display then gets a log line but no command, with result 0.
    const char* keyCode = nullptr;
    for (const KeyButton& button : kKeyButtons) {
        if (button.virtualKey == virtualKey) {
            keyCode = button.keyCode;
        }
    }
    return ForEachDisplay(displays, "Click Control Buttons",
                          [virtualKey, keyCode](CDisplayCommandControlPellarEx& control, CDisplayDevice& display) {
                              if (virtualKey == kKeyReturn) {
                                  return control.PressRemoteReturnKey(&display);
                              }
                              return keyCode != nullptr ? SendRemoteKey(display, keyCode) : 0;
                          });
}

int CSubRemoteControl::VolumeUpJob(const DisplayList& displays)
{
    return ForEachDisplay(displays, "Click Volume Buttons",
                          [](CDisplayCommandControlPellarEx& control, CDisplayDevice& display) {
                              // The last argument is the direction: 1 here for up, 0 in
                              // VolumeDownJob.
                              return control.PressRemoteVolumeKey(&display, 1);
                          });
}

int CSubRemoteControl::VolumeDownJob(const DisplayList& displays)
{
    return ForEachDisplay(displays, "Click Volume Buttons",
                          [](CDisplayCommandControlPellarEx& control, CDisplayDevice& display) {
                              return control.PressRemoteVolumeKey(&display, 0);
                          });
}

int CSubRemoteControl::OnSendCommand(const DisplayList& displays, const std::string& text, const LineSink& addLine)
{
    // Checked before any display is addressed, whoever calls.
    if (!IsSendableCommandText(text)) {
        return E_INVALIDARG;
    }
    return ForEachDisplay(displays, "Send Command",
                          [&](CDisplayCommandControlPellarEx& control, CDisplayDevice& display) {
                              std::string reply;
                              _CommandInfo sent;
                              sent.requestLength = 0;  // stays 0 when nothing was sent
                              const int result = control.SendRawCommand(&display, text, &reply, &sent);
                              // Called on failure too, so each display that was tried gets its
                              // line, with nothing after the arrow if no reply came. A display
                              // without the needed command control is skipped by ForEachDisplay
                              // and gets no line.
                              if (addLine) {
                                  addLine(FormatResponseLine(display, reply));
                              }
                              // A refused or unanswered command is named in the command log, as
                              // every other command the user sends.
                              if (result < 0 && sent.requestLength > 0) {
                                  theMessageManager.LogCommandResult(display.GetSerialNumber(), sent);
                              }
                              // Positive results become 0, as ForEachDisplay would otherwise count
                              // them as failures.
                              return result < 0 ? result : 0;
                          });
}
