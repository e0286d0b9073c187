#include "view/mainwindow/mainframewallcommands.h"

#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "app/usersettings.h"
#include "app/utilities.h"
#include "control/commandresult.h"
#include "control/textframe.h"
#include "model/cachemanager.h"
#include "model/command/commandlogdescriber.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/displaycommands.h"
#include "model/command/wallload.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevicedeserializer.h"
#include "model/displaydevicemanager.h"
#include "model/displayinfovalues.h"
#include "model/displaydeviceserializer.h"
#include "model/wallfilesave.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "view/common/appmessage.h"
#include "view/common/dialogids.h"
#include "view/common/filedialog.h"
#include "view/common/finishdialog.h"
#include "view/common/progressdialog.h"
#include "view/common/waitdialog.h"
#include "view/mainwindow/maincontrolpanel.h"
#include "view/settings/subcontrolpanelbase.h"
#include "view/settings/subpanelbase.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace {

constexpr const char* kCaption = "Word.ApplicationName";

bool IsOffline()
{
    return ConnectionMode.load() == kConnectionModeOffline;
}

// Second-generation walls whose on-screen menu is cleared after bulk reads and writes.
bool ClearsOnScreenMenu(bool afterLoad)
{
    const int model = ModelType.load();
    return !IsFirstGenerationModel() && model != 33 && model != 34 && !(afterLoad && model == 13);
}

std::vector<CDisplayDevice*> SelectedDisplays()
{
    std::vector<CDisplayDevice*> devices;
    GetDisplayDeviceManager().GetSelectedDevices(devices);
    return devices;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string DefaultChooseFile(QWidget* owner, bool save, const std::string& proposed)
{
    const QString filter = QStringLiteral("Display info File (*.dsi) (*.dsi)");
    // The dialogs of Qt do not change the process's current folder.
    std::string chosen = AskFilePath(owner, save, QString::fromStdString(proposed), filter).toStdString();
    if (save && !chosen.empty() && !QString::fromStdString(chosen).endsWith(QStringLiteral(".dsi"), Qt::CaseInsensitive)) {
        chosen += ".dsi";
    }
    return chosen;
}

// How the user knows a display: its name, then its address on a LAN or its display ID.
std::string DisplayLabel(const CDisplayDevice& display)
{
    std::string where;
    if (display.GetLanSettings()) {
        where = display.GetIpAddressText();
    } else if (const std::optional<int> id = display.GetDisplayId()) {
        where = "ID " + std::to_string(*id);
    }
    const std::string name = Trim(display.GetDisplayName().value_or(""));
    if (name.empty()) {
        return where;
    }
    return where.empty() ? name : name + " (" + where + ")";
}

// Whether a display's job ran to its end: not given up, not left unstarted (its read may still
// have left gaps).
bool WasRead(const CWallReader::Outcome& outcome)
{
    return outcome.started && outcome.ended && outcome.failure == 0 &&
           (outcome.result == 0 || outcome.result == kSaveReadNotWhole);
}

// The job of one display of a save: reads what the device lacks of the inputs to save (every
// input, or the current one), switching the display through their picture modes as needed, and
// puts back a test pattern the picture-mode switches may have ended. The transport failure that
// gave the display up, else 0 when the read ran whole, else kSaveReadNotWhole (offline: always 0):
// what it could not fill, the file's writer tells.
int ReadForSave(CDisplayDevice* device, bool everyInput, bool clearMenu, const std::function<void(double)>& own)
{
    const uint64_t sentBefore = device->SentCount();
    const int read = ReadDisplayForSave(device, everyInput, own);
    // A cancelled read still puts back the pattern its switches ended, once it sent anything.
    const bool cancelled = device->TransportCancelled();
    if (device->TransportGivenUp() == 0 || cancelled) {
        if (clearMenu && !cancelled) {
            theDisplayCommandControlPellar.ClearOnScreenDisplay(device);
        }
        // Only a read that switched the display's input or picture mode may have ended the
        // pattern: the display cannot be asked whether it shows one, and a pattern switched off
        // at the display stays off.
        if (CDisplayCommandControl* control = device->GetCommandControl();
            control && !IsOffline() && GetCacheManager().ReadSwitchedDisplay(*device)) {
            const CDisplayProperty::PutBack putBack(*device, cancelled && device->SentCount() != sentBefore);
            CMainControlPanel::RestoreTestPattern(*control, device);
        }
    }
    if (const int failure = device->TransportGivenUp(); failure != 0) {
        // Also a link lost after the read, while the pattern went back on.
        device->NoteGivenUp(failure);
        return failure;
    }
    return IsOffline() || read == 1 ? 0 : kSaveReadNotWhole;
}

// Where the program reaches the display, as a connection names it: "address:port", or the
// serial port.
std::string ConnectionPlace(const CDisplayDevice& display)
{
    if (const ConnectionSettings* lan = display.GetLanSettings()) {
        return display.GetIpAddressText() + ":" + std::to_string(lan->port);
    }
    if (const SerialPortSettings* serial = display.GetSerialSettings()) {
        return std::string("COM").append(std::to_string(serial->portNumber));
    }
    return {};
}

// Why a display could not be read, in the words of the command log where it has them.
std::string NotReadReason(const ReadFailure& failure, const CDisplayDevice& display)
{
    switch (failure.kind) {
    case ReadFailure::Kind::NoAnswer:
        return TextByKey("Save.NotRead.NoAnswer");
    case ReadFailure::Kind::NotOpened:
        return SubstituteText(TextByKey("Save.NotRead.NotOpened"), {ConnectionPlace(display)});
    case ReadFailure::Kind::LinkLost:
        return TextByKey("Save.NotRead.LinkLost");
    case ReadFailure::Kind::InputUnreadable:
        return TextByKey("Save.NotRead.InputUnreadable");
    case ReadFailure::Kind::Refused: {
        std::string operation;
        std::string answer;
        DescribeCommandParts(failure.refused, &operation, &answer);
        return SubstituteText(TextByKey("Save.NotRead.Refused"), {operation, answer});
    }
    case ReadFailure::Kind::None:
        break;
    }
    return {};
}

// The name the picture-mode list shows for a picture mode the file names by its token; the token
// itself when the list has no name for it.
std::string PictureModeName(const std::string& token)
{
    for (int code = 0; code < 400; ++code) {
        const char* text = GetPictureModeText(code);
        if (text != nullptr && token == text) {
            if (const QString label = CMainControlPanel::PictureModeLabel(code); !label.isEmpty()) {
                return label.toStdString();
            }
        }
    }
    return token;
}

// The sections an entry's description names a key by: the input, picture mode, colour
// temperature or backup setting it belongs to (a label's value), not the entry itself.
std::vector<std::string> IdentifyingValues(const std::vector<std::string>& sections)
{
    std::vector<std::string> values;
    for (size_t i = 1; i < sections.size(); ++i) {
        const size_t equals = sections[i].find('=');
        if (equals != std::string::npos && sections[i].back() == '}') {
            values.push_back(sections[i].substr(equals + 1, sections[i].size() - equals - 2));
            // A picture mode by the name the window's list shows, not the file's token.
            if (sections[i].rfind("PictureSetting{PictureMode=", 0) == 0) {
                values.back() = PictureModeName(values.back());
            }
        }
    }
    return values;
}

// What a job left a display switched to, as one list ("WhiteBalanceCalibration=ON, OSDONOFF=0").
std::string JoinedLeft(const std::vector<std::string>& left)
{
    std::string text;
    for (const std::string& what : left) {
        text += (text.empty() ? "" : ", ") + what;
    }
    return text;
}

// What a save's read left a display switched to, a sentence for each reason it was left (it
// refused the put-back, the link failed before it, or as it went out), each given as JoinedLeft.
std::vector<std::string> LeftSentences(const std::string& refused, const std::string& linkLost,
                                       const std::string& maybe)
{
    std::vector<std::string> sentences;
    for (const auto& [key, left] : {std::pair{"Save.LeftSwitched", &refused},
                                    std::pair{"Save.LeftSwitchedLinkLost", &linkLost},
                                    std::pair{"Save.MaybeLeftSwitchedLinkLost", &maybe}}) {
        if (!left->empty()) {
            sentences.push_back(SubstituteText(TextByKey(key), {*left}));
        }
    }
    return sentences;
}

// What could not be read, as the file names it: "Contrast (HDMI: STANDARD, CINEMA)", one item per
// key or section and the places before the last one; at most a few items, then how many more.
std::string DescribeUnfilled(const std::vector<UnfilledKey>& keys)
{
    constexpr size_t kShown = 8;
    std::vector<std::pair<std::string, std::vector<std::string>>> items;
    for (const UnfilledKey& key : keys) {
        std::vector<std::string> values = IdentifyingValues(key.sections);
        std::string name = key.key;
        if (name.empty() && !key.sections.empty()) {
            name = key.sections.back().substr(0, key.sections.back().find('{'));
        }
        std::string last;
        if (!values.empty()) {
            last = values.back();
            values.pop_back();
        }
        for (const std::string& value : values) {
            name += (&value == &values.front() ? " (" : ", ") + value;
        }
        name += values.empty() ? "" : ")";
        auto item = std::find_if(items.begin(), items.end(), [&](const auto& known) { return known.first == name; });
        if (item == items.end()) {
            items.emplace_back(name, std::vector<std::string>());
            item = items.end() - 1;
        }
        if (!last.empty()) {
            item->second.push_back(last);
        }
    }
    std::string text;
    for (size_t i = 0; i < items.size() && i < kShown; ++i) {
        std::string item = items[i].first;
        if (!items[i].second.empty()) {
            const bool within = item.back() == ')';
            if (within) {
                item.pop_back();
                item += ": ";
            } else {
                item += " (";
            }
            for (size_t k = 0; k < items[i].second.size(); ++k) {
                item += (k == 0 ? "" : ", ") + items[i].second[k];
            }
            item += ")";
        }
        text += (i == 0 ? "" : ", ") + item;
    }
    if (items.size() > kShown) {
        text += ", " + SubstituteText(TextByKey("Save.MoreUnread"), {static_cast<int>(items.size() - kShown)});
    }
    return text;
}

// Why the reader would not load an entry whole, in the file's words: the lines it lost or holds
// out of place, the identity lines it lacks, and the keys and sections it lacks as a save names
// what it could not read.
std::string DescribeEntryGaps(const EntryGaps& gaps)
{
    std::string text;
    const auto add = [&text](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
    if ((gaps.damage & EntryGaps::kOpeningLine) != 0) {
        add("[DisplayInfo]");
    }
    for (const auto& [damage, key] : {std::pair{EntryGaps::kModelType, "ModelType"}, std::pair{EntryGaps::kAddress, "IPAddress"},
                                      std::pair{EntryGaps::kDisplayId, "DisplayID"}}) {
        if ((gaps.damage & damage) != 0) {
            add(key);
        }
    }
    if ((gaps.damage & EntryGaps::kLines) != 0) {
        add(TextByKey("Entry.DamagedLines"));
    }
    std::vector<UnfilledKey> keys = gaps.keys;
    for (UnfilledKey& key : keys) {
        for (std::string& section : key.sections) {
            section = MeaningLabel(section);
        }
    }
    if (!keys.empty()) {
        add(DescribeUnfilled(keys));
    }
    return SubstituteText(TextByKey("Entry.Incomplete"), {text});
}

// The display of the wall the file's device index is for, ticked or not: the current display
// for a file of one device; on a LAN wall the display of the device's address, else the display
// of its display ID. A LAN wall never matches by ID: an RS-232C file's IDs say nothing about the
// addresses of a LAN wall.
CDisplayDevice* FindWallDisplay(const CDisplayDeviceDeserializer& reader, int index)
{
    CDisplayDeviceManager& devices = GetDisplayDeviceManager();
    const CDisplayDevice* read = reader.GetDevice(index);
    CDisplayDevice* target = nullptr;
    if (reader.GetDeviceCount() == 1) {
        target = devices.GetCurrentDevice();
    } else if (ConnectionMode.load() == kConnectionModeLan) {
        if (read->GetLanSettings()) {
            target = devices.FindDeviceByIpAddress(read->GetIpAddressText());
        }
    } else if (read->GetDisplayId()) {
        target = devices.FindDeviceByDisplayId(*read->GetDisplayId());
    }
    return target;
}

// The display that takes the settings of the file's device index: its display of the wall, where
// the user ticked it.
CDisplayDevice* FindLoadTarget(const CDisplayDeviceDeserializer& reader, int index)
{
    CDisplayDevice* target = FindWallDisplay(reader, index);
    return target != nullptr && target->GetSelectionWord() != 0 ? target : nullptr;
}

// The displays of the wall the file holds entries for that are not ticked, one line each in file
// order, as the user knows them: Load all sends them nothing.
std::string UntickedDisplays(const CDisplayDeviceDeserializer& reader)
{
    std::string lines;
    std::set<const CDisplayDevice*> named;
    for (int i = 0; i < reader.GetDeviceCount(); ++i) {
        const CDisplayDevice* display = FindWallDisplay(reader, i);
        if (display != nullptr && display->GetSelectionWord() == 0 && named.insert(display).second) {
            lines += '\n';
            lines += DisplayLabel(*display);
        }
    }
    return lines;
}

// The displays of the wall a save of the ticked displays leaves out, a line each, in list order.
std::string DisplaysLeftOut(const std::vector<CDisplayDevice*>& saved)
{
    std::string lines;
    for (const CDisplayDevice* display : GetDisplayDeviceManager().GetDevices()) {
        if (std::find(saved.begin(), saved.end(), display) == saved.end()) {
            lines += '\n';
            lines += DisplayLabel(*display);
        }
    }
    return lines;
}

// The default picture values of a picture mode (places 1-16 of the model's table).
enum DefaultPlace {
    kBacklight = 1,
    kContrast,
    kBrightness,
    kColor,
    kTint,
    kSharpness,
    kGamma,
    kColorTemperature,
    kDynamicContrast,
    kColorEnhancement,
    kColorEnhancementLevel,
    kRefineEnhancer,
    kGradationSmoother,
    kEnhanceLevel,
    kColorManagementFunction,
    kBeamtagBacklight,
};

bool IsOneOf(int value, std::initializer_list<int> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Sends the table's defaults of the picture mode the display has now; a place the table holds
// no value for is not sent. The setters are not checked: a model may lack a setting.
void SendPictureDefaults(CDisplayDevice* display, int input, int mode)
{
    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    const CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    using Setter = int (CDisplayCommandControlPellarEx::*)(CDisplayDevice*, int);
    const auto send = [&](Setter setter, int place) {
        if (const std::optional<int> value = manager.GetDefaultPictureValue(mode, place)) {
            (control.*setter)(display, *value);
        }
    };
    using C = CDisplayCommandControlPellarEx;
    const int modelType = ModelType.load();
    if (GetModelGroup() == 1) {
        // Some inputs of these models have no colour, tint or sharpness, nor the enhancements.
        const bool withoutPicture = IsOneOf(modelType, {4, 14, 17, 32}) && (input == 105 || input == 203);
        const bool withoutColor = IsOneOf(modelType, {15, 16}) && input == 203;
        send(&C::SetBackLight, kBacklight);
        send(&C::SetContrast, kContrast);
        send(&C::SetBrightness, kBrightness);
        if (!withoutPicture) {
            if (!withoutColor) {
                send(&C::SetColor, kColor);
                send(&C::SetTint, kTint);
            }
            send(&C::SetSharpness, kSharpness);
        }
        send(&C::SetGamma, kGamma);
        send(&C::SetColorTemperature, kColorTemperature);
        if (!withoutPicture && !withoutColor) {
            send(&C::SetDynamicContrast, kDynamicContrast);
            send(&C::SetColorEnhancement, kColorEnhancement);
        }
        return;
    }
    if (GetModelGroup() != 4) {
        return;
    }
    if (ModelHasBeamtag()) {
        control.SetBeamtagFunction(display, 0);
    }
    send(&C::SetBackLight, kBacklight);
    if (ModelHasBeamtag()) {
        control.SetBeamtagFunction(display, 1);
        send(&C::SetBeamtagBacklight, kBeamtagBacklight);
    }
    send(&C::SetContrast, kContrast);
    send(&C::SetBrightness, kBrightness);
    send(&C::SetColor, kColor);
    send(&C::SetTint, kTint);
    send(&C::SetSharpness, kSharpness);
    if (manager.GetDefaultPictureValue(mode, kColorTemperature) != 263 && mode != 305) {
        send(&C::SetGamma, kGamma);
    }
    send(&C::SetColorTemperature, kColorTemperature);
    if (input == 600) {
        control.SetDynamicContrast(display, 0);
    } else {
        send(&C::SetDynamicContrast, kDynamicContrast);
    }
    send(&C::SetColorEnhancementLevel, kColorEnhancementLevel);
    send(&C::SetEnhanceLevel, kEnhanceLevel);
    send(&C::SetRefineEnhancer, kRefineEnhancer);
    send(&C::SetGradationSmoother, kGradationSmoother);
    control.SetColorManagementFunction(display, 1);
    for (int color = 0; color < 6; ++color) {
        control.Set6SegmentColorValue(display, color, 0, 0, 0);
    }
    if (ModelHasColorMatching()) {
        control.SetColorManagementFunction(display, 2);
        for (int axis = 0; axis < 12; ++axis) {
            control.Set12SegmentColorValue(display, axis, 0, 0, 0);
        }
    }
    send(&C::SetColorManagementFunction, kColorManagementFunction);
}

// The display's own factory reset ("$SP:RST"), addressed by its display ID; a failure is logged.
int SendFactoryReset(CDisplayDevice* display)
{
    _CommandInfo record;
    PrepareCommandInfo(record);
    int length = kCommandFrameCapacity;
    int result = FrameTextCommand("$SP", "RST", {}, record.request.data(), &length);
    if (result >= 0) {
        record.requestLength = length;
        result = CDisplayCommandControlPellar::AddressCommand(display, record);
    }
    if (result >= 0) {
        record.replyLength = kCommandFrameCapacity;
        result = GetDisplayCommandManager().SendCommand(&record, display, true);
    }
    if (result < 0) {
        record.result = result;
        theMessageManager.LogCommandResult(display->GetSerialNumber(), record);
    }
    return result;
}

}  // namespace

CMainFrameWallCommands::CMainFrameWallCommands(IDisplayCommands& commands, QWidget* owner,
                                               CMainControlPanel* mainPanel, CSubControlPanelBase* subPanel)
    : m_commands(commands), m_owner(owner), m_mainPanel(mainPanel), m_subPanel(subPanel)
{
    chooseFile = [owner](bool save, const std::string& proposed) { return DefaultChooseFile(owner, save, proposed); };
    askSaveAtExit = [owner](int& finishSaveType) {
        CFinishDialog dialog(finishSaveType, owner);
        return dialog.DoModal() == IDOK;
    };
}

CMainFrameWallCommands::~CMainFrameWallCommands() = default;

bool CMainFrameWallCommands::ConfirmClearEditData(bool clearHistory)
{
    CMainControlPanel::WaitForCompletionIdle(m_commands);
    if (m_subPanel && m_subPanel->HasEditData()) {
        if (AutoTransfer.load() != 1 &&
            messageBox(m_owner, kCaption, "Question.ClearEditData", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return false;
        }
        m_subPanel->ClearEditData();
        m_subPanel->UpdatePage();
    }
    if (clearHistory) {
        m_commands.History().Clear();
        if (m_mainPanel) {
            PostAppMessage(m_mainPanel, WM_UPDATE_UNDO_REDO);
        }
    }
    return true;
}

void CMainFrameWallCommands::AfterWallCommand()
{
    if (m_mainPanel) {
        m_mainPanel->UpdateUndoRedoMenu();
        PostAppMessage(m_mainPanel, WM_DISPLAYINFO_REFRESH);
    }
}

int CMainFrameWallCommands::RunProgressJob(const std::function<int(const std::function<void(int)>&)>& job,
                                           bool cancellable)
{
    CProgressDialog dialog(m_owner);
    dialog.cancelDisabled = cancellable ? 0 : 1;
    if (cancellable) {
        dialog.stopJob = [this] {
            m_cancelClicked = true;
            m_wallReader.Cancel();
        };
    }
    // Cleared here, before a click can come: a Cancel clicked while the job is on its way to the
    // read must still stop it.
    m_cancelClicked = false;
    m_wallReader.ClearCancel();
    m_progressMessage = [&dialog](const std::string& text) { dialog.SendSetMessage(QString::fromStdString(text)); };
    m_closeCancel = [&dialog] { return dialog.CloseCancel(); };
    dialog.job = [&] {
        dialog.ResetProgress(100);
        return job([&dialog](int position) { dialog.SendSetPos(position); });
    };
    dialog.DoModal();
    m_progressCancelled = dialog.CancelRequested();
    m_progressMessage = nullptr;
    m_closeCancel = nullptr;
    m_wallReader.ClearCancel();
    return dialog.Result();
}

std::vector<CWallReader::Outcome> CMainFrameWallCommands::ReadWall(const std::vector<CDisplayDevice*>& displays,
                                                                   const CWallReader::Job& job,
                                                                   const std::function<void(int)>& progress)
{
    std::vector<std::string> labels;
    for (const CDisplayDevice* display : displays) {
        labels.push_back(DisplayLabel(*display));
    }
    int shown = -1;
    // A display not begun when the user cancels is never begun: a load would send it settings
    // the user stopped. Save all has its own guard after the read; this one holds for every job.
    const CWallReader::Job unlessCancelled = [this, &job](CDisplayDevice* display,
                                                          const std::function<void(double)>& own) {
        return m_cancelClicked ? static_cast<int>(kCommandNotSent) : job(display, own);
    };
    return m_wallReader.Run(displays, unlessCancelled, [&](const std::vector<CWallReader::Outcome>& outcomes) {
        // The bar shows the whole wall; the text how many displays are done (a display given up
        // is not), the ones being read with their own progress, and the ones that could not be read.
        double sum = 0;
        size_t done = 0;
        std::string lines;
        for (size_t i = 0; i < outcomes.size(); ++i) {
            const CWallReader::Outcome& outcome = outcomes[i];
            sum += outcome.ended ? 100.0 : std::clamp(outcome.percent, 0.0, 100.0);
            done += outcome.ended && outcome.failure == 0 ? 1 : 0;
            if (outcome.ended && outcome.failure != 0 && outcome.failure != kCommandNotSent) {
                lines += '\n';
                lines += SubstituteText(TextByKey("Progress.DisplayGivenUp"), {labels[i]});
            } else if (outcome.started && !outcome.ended) {
                lines += '\n';
                lines += SubstituteText(TextByKey("Progress.DisplayWorking"), {labels[i], static_cast<int>(outcome.percent)});
            }
        }
        if (m_progressMessage) {
            m_progressMessage(SubstituteText(TextByKey("Progress.DisplaysDone"),
                                             {static_cast<int>(done), static_cast<int>(outcomes.size())}) +
                              lines);
        }
        const int position = outcomes.empty() ? 100 : static_cast<int>(sum / static_cast<double>(outcomes.size()));
        if (position != shown && position > 0) {
            shown = position;
            progress(position);
        }
    });
}

int CMainFrameWallCommands::WriteWallFile(const std::string& path, const std::vector<CDisplayDevice*>& displays,
                                          const std::vector<CWallReader::Outcome>& outcomes, bool everyInput)
{
    m_unread.clear();
    m_notSaved.clear();
    m_otherUnits.clear();
    m_savedDisplays = 0;
    m_fileLeft = false;
    std::vector<SaveRead> reads;
    for (size_t i = 0; i < displays.size(); ++i) {
        const bool read = i < outcomes.size() && WasRead(outcomes[i]);
        reads.push_back(!read                         ? SaveRead::NotRead
                        : outcomes[i].result == 0 ? SaveRead::Whole
                                                  : SaveRead::NotWhole);
    }
    const WallSaveResult save = SaveWallFile(path, displays, reads, everyInput);
    if (save.result < 0) {
        return save.result;
    }
    m_savedDisplays = save.savedWhole;
    m_fileLeft = !save.written;
    if (save.written) {
        RememberFolder(path);
    }
    for (const WallSaveResult::OtherUnit& unit : save.otherUnits) {
        m_otherUnits.push_back(SubstituteText(TextByKey("Save.OtherUnitReplaced"),
                                              {DisplayLabel(*displays[unit.display]), unit.serialCode}));
    }
    for (const WallSaveNote& saved : save.notSaved) {
        SaveNote note;
        note.label = DisplayLabel(*displays[saved.display]);
        note.earlier = saved.earlier;
        note.read = saved.read;
        note.serialCodeUnread = saved.serialCodeUnread;
        note.notReadBecause = NotReadReason(saved.notReadBecause, *displays[saved.display]);
        note.kept = DescribeUnfilled(saved.kept);
        note.missing = DescribeUnfilled(saved.missing);
        note.unlisted = DescribeUnfilled(saved.unlisted);
        note.leftIn = JoinedLeft(saved.leftIn);
        note.leftInLinkLost = JoinedLeft(saved.leftInLinkLost);
        note.leftInMaybe = JoinedLeft(saved.leftInMaybe);
        if (saved.entryGaps.Any()) {
            note.entryIncomplete = DescribeEntryGaps(saved.entryGaps);
        }
        if (!saved.read) {
            m_unread.push_back(note.label);
        }
        m_notSaved.push_back(std::move(note));
    }
    return save.result;
}

std::string CMainFrameWallCommands::InitialFolder() const
{
    // A file dialog given a folder that does not exist opens in the process's working folder,
    // which means nothing to the user: the first of these that exists is taken.
    for (const QString& folder : {QString::fromStdString(m_lastFolder),
                                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            return folder.toStdString();
        }
    }
    return QDir::homePath().toStdString();
}

// Only a folder where a file was read or written is offered again: the folder of a failed save
// may be no place for files at all (/proc), and listing it could hang the dialog.
void CMainFrameWallCommands::RememberFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    m_lastFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// ---- all new ----

void CMainFrameWallCommands::OnAllNew()
{
    if (!ConfirmClearEditData(true)) {
        return;
    }
    if (messageBox(m_owner, kCaption, "Question.ResetFactoryState", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    const int result = RunProgressJob([this](const std::function<void(int)>& progress) {
        return ResetAllDisplays(progress);
    });
    AfterWallCommand();
    // A display whose reset failed is in a state nobody knows: saying it finished would hide it.
    if (result < 0) {
        messageBox(m_owner, kCaption, "Error.FailSetItems", MB_OK | MB_ICONHAND);
    } else {
        messageBox(m_owner, kCaption, "Success.Finished", MB_OK | MB_ICONASTERISK);
    }
}

int CMainFrameWallCommands::ResetAllDisplays(const std::function<void(int)>& progress)
{
    const std::vector<CDisplayDevice*> displays = SelectedDisplays();
    int failed = 0;
    if (!IsFirstGenerationModel() && !displays.empty()) {
        // Each display is reset whatever the others answered, side by side where the links allow.
        const std::vector<CWallReader::Outcome> outcomes = ReadWall(
            displays,
            [this](CDisplayDevice* display, const std::function<void(double)>& own) {
                const int result =
                    ResetDisplay(display, [&own](int position) { own(static_cast<double>(position)); }, 0, 100);
                own(100.0);
                GetClock().Sleep(10);
                return result;
            },
            progress);
        for (const CWallReader::Outcome& outcome : outcomes) {
            failed += outcome.result < 0 || outcome.failure != 0 ? 1 : 0;
        }
    }
    progress(100);
    GetClock().Sleep(1000);
    return failed > 0 ? -1 : 0;
}

int CMainFrameWallCommands::ResetDisplay(CDisplayDevice* display, const std::function<void(int)>& progress, int base,
                                         int share)
{
    CPellarDisplayDevice* pellar = dynamic_cast<CPellarDisplayDevice*>(display);
    if (pellar == nullptr) {
        return E_POINTER;
    }
    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    int switched = 0;
    // A display found in calibration mode is left in it.
    const bool calibrationShown = control.AskShownBeforeMeasurement(display);
    int result = control.SuspendDisturbingFeatures(display, &switched);
    if (result >= 0 && !calibrationShown) {
        result = control.StartCalibration(display);
    }
    if (result >= 0) {
        result = SendFactoryReset(display);
    }
    if (result >= 0) {
        control.SetUSBMediaPlayer(display, 1);
        if (IsOneOf(GetInputFamily(), {11, 12, 13, 14, 16, 17})) {
            control.SetUSBMemoryViewer(display, 1);
        }
        int previousInput = -1;
        if (control.GetInput(display, &previousInput) < 0) {
            previousInput = -1;
        }
        std::vector<int> inputs;
        display->ListInputCodes(inputs);
        const int inputShare = inputs.empty() ? 0 : share / static_cast<int>(inputs.size());
        int done = 0;
        for (size_t i = 0; i < inputs.size(); ++i) {
            const int input = inputs[i];
            if (control.SetInput(display, input, true) < 0) {
                continue;
            }
            std::vector<int> modes;
            display->ListPictureModes(input, modes);
            const int modeShare = modes.empty() ? 0 : inputShare / static_cast<int>(modes.size());
            for (int mode : modes) {
                if (control.SetPictureMode(display, mode) < 0) {
                    continue;
                }
                SendPictureDefaults(display, input, mode);
                done += modeShare;
                progress(base + done);
            }
            done = static_cast<int>(i + 1) * inputShare;
            if (const int mode = display->GetDefaultPictureMode(); mode != -1) {
                control.SetPictureMode(display, mode);
            }
        }
        if (previousInput != -1) {
            control.SetInput(display, previousInput, true);
        }
        if (GetModelGroup() == 4) {
            static constexpr int kColors[6][3] = {{2048, 0, 0},    {0, 2048, 0},    {0, 0, 2048},
                                                  {0, 2048, 2048}, {2048, 0, 2048}, {2048, 2048, 0}};
            for (int color = 0; color < 6; ++color) {
                control.SetColorMatchingValue(display, color, kColors[color][0], kColors[color][1], kColors[color][2]);
            }
        }
    }
    // Whatever happened above, the display leaves its reset state and gets back what was
    // switched off for it.
    const int ended = calibrationShown ? 0 : control.EndCalibration(display);
    if (!calibrationShown && pellar->GetOnScreenDisplay() == 0) {
        control.SetOnScreenDisplay(display, 0);
    }
    const int restored = switched == 1 ? control.RestoreDisturbingFeatures(display) : 0;
    if (result >= 0) {
        result = ended < 0 ? ended : restored;
    }
    return result < 0 ? result : 0;
}

// ---- load all ----

void CMainFrameWallCommands::OnLoadAll()
{
    if (!ConfirmClearEditData(true)) {
        return;
    }
    const std::string path = chooseFile(false, InitialFolder());
    if (path.empty()) {
        return;
    }
    std::unique_ptr<CDisplayDeviceDeserializer> reader = MakeWallFileReader();
    int result = reader->Open(path, true);
    if (result >= 0) {
        result = reader->Read();
    }
    if (result >= 0) {
        RememberFolder(path);
    }
    const char* error = nullptr;
    // The file's displays of the wall the user did not tick: they get nothing, and the message
    // says so.
    std::string notTicked;
    bool matched = false;
    if (result < 0) {
        error = result == E_DSI_READ_EXCEPTION ? "Error.FileException" : "Error.FailInCompatibleEditFile";
    } else {
        bool compatible = reader->GetDeviceCount() > 0 &&
                          reader->GetFileGeneration() == (IsFirstGenerationModel() ? 1 : 2);
        for (int i = 0; compatible && i < reader->GetDeviceCount(); ++i) {
            compatible = reader->GetDevice(i)->GetModelType() == ModelType.load();
        }
        // A file whose displays match none of the selected ones would change nothing: saying
        // it was applied would leave the wall in a state nobody knows.
        for (int i = 0; compatible && !matched && i < reader->GetDeviceCount(); ++i) {
            matched = FindLoadTarget(*reader, i) != nullptr;
        }
        if (compatible) {
            const std::string unticked = UntickedDisplays(*reader);
            if (!unticked.empty()) {
                notTicked = SubstituteText(TextByKey("Load.NotTicked"), {unticked});
            }
        }
        if (!compatible || (!matched && notTicked.empty())) {
            error = "Error.FailInCompatibleEditFile";
        }
    }
    if (error) {
        messageBox(m_owner, kCaption, error, MB_OK | MB_ICONHAND);
        AfterWallCommand();
        return;
    }
    // The file's displays of the wall are all unticked: nothing is sent, and the user learns which
    // they are, to tick them.
    if (!matched) {
        messageBox(m_owner, kCaption, notTicked, MB_OK | MB_ICONHAND);
        AfterWallCommand();
        return;
    }
    const char* question = ModelType.load() == 13 ? "Question.SetBulkDisplaySettingZelt" : "Question.SetBulkDisplaySetting";
    if (messageBox(m_owner, kCaption, question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    int applied = RunProgressJob(
        [&](const std::function<void(int)>& progress) { return ApplyLoadedSettings(*reader, progress); }, true);
    // As Save all's: the dialog's own record of the Cancel. A load the user cancelled that left
    // displays without everything is told as cancelled, whatever the wall reader made of it.
    if (applied < 0 && m_progressCancelled) {
        applied = kSaveCancelled;
    }
    int answered = 0;
    if (ModelType.load() == 13) {
        // These displays restart to take the settings.
        CWaitDialog dialog(m_owner);
        dialog.job = [this, &reader](int) { return WaitForDisplaysAfterLoad(reader.get()); };
        dialog.DoModal();
        answered = dialog.Result();
    }
    // An entry that does not tell which display it is for was sent to none: the user learns that the
    // file held more than was sent.
    int unplaced = 0;
    for (int i = 0; i < reader->GetDeviceCount(); ++i) {
        unplaced += reader->IsUnplaced(i) ? 1 : 0;
    }
    const std::string unread = unplaced == 0   ? std::string()
                               : unplaced == 1 ? TextByKey("Error.EntryNotRead")
                                               : SubstituteText(TextByKey("Error.EntriesNotRead"), {unplaced});
    if (applied < 0) {
        // The user learns which displays hold only part of the file, or none of it.
        std::string names;
        for (const std::string& label : m_notSet) {
            names += "\n" + label;
        }
        const char* key = applied == kSaveCancelled ? "Error.LoadCancelled" : "Error.DisplaysNotSet";
        std::string text = names.empty() ? TextByKey("Error.FailSetItems") : SubstituteText(TextByKey(key), {names});
        if (!unread.empty()) {
            text += "\n" + unread;
        }
        if (!notTicked.empty()) {
            text += "\n\n" + notTicked;
        }
        messageBox(m_owner, kCaption, text, MB_OK | MB_ICONHAND);
    } else if (!unread.empty()) {
        messageBox(m_owner, kCaption, notTicked.empty() ? unread : unread + "\n\n" + notTicked, MB_OK | MB_ICONHAND);
    } else if (!notTicked.empty()) {
        messageBox(m_owner, kCaption, TextByKey("Success.SetBulkDisplaySetting") + "\n\n" + notTicked,
                   MB_OK | MB_ICONASTERISK);
    } else {
        messageBox(m_owner, kCaption, "Success.SetBulkDisplaySetting", MB_OK | MB_ICONASTERISK);
    }
    if (answered < 0) {
        messageBox(m_owner, kCaption, "Error.FailCheckCommunication", MB_OK | MB_ICONHAND);
    }
    AfterWallCommand();
}

int CMainFrameWallCommands::WaitForDisplaysAfterLoad(const CDisplayDeviceDeserializer* reader)
{
    if (reader == nullptr || reader->GetDeviceCount() == 0) {
        return -1;
    }
    constexpr uint64_t kGiveUpMs = 120000;
    const std::vector<CDisplayDevice*> displays = SelectedDisplays();
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    clock.Sleep(1000);
    for (CDisplayDevice* display : displays) {
        // A restarting display does not answer: those failures are expected, not worth a line.
        theMessageManager.SetSuppress(1);
        int orientation = 0;
        while (theDisplayCommandControlPellar.GetDisplayOrientation(display, &orientation) < 0) {
            clock.Sleep(5000);
            if (clock.TickCount64() - start >= kGiveUpMs) {
                theMessageManager.SetSuppress(0);
                return -1;
            }
        }
        theMessageManager.SetSuppress(0);
        theDisplayCommandControlPellar.ClearOnScreenDisplay(display);
    }
    return 0;
}

int CMainFrameWallCommands::ApplyLoadedSettings(const CDisplayDeviceDeserializer& reader,
                                                const std::function<void(int)>& progress)
{
    m_notSet.clear();
    const int count = reader.GetDeviceCount();
    if (count == 0) {
        return 0;
    }
    // The displays the devices read go to; each display's records are sent in their order,
    // the displays side by side where the links allow.
    std::vector<CDisplayDevice*> targets;
    std::map<CDisplayDevice*, std::vector<CDisplayDevice*>> sources;
    std::set<const CDisplayDevice*> incomplete;
    // Why each display's entries that are incomplete are, to name it with.
    std::map<CDisplayDevice*, std::string> whyIncomplete;
    for (int i = 0; i < count; ++i) {
        CDisplayDevice* target = FindLoadTarget(reader, i);
        if (target != nullptr && target->GetCommandControl() != nullptr) {
            if (sources[target].empty()) {
                targets.push_back(target);
            }
            sources[target].push_back(reader.GetDevice(i));
            if (reader.IsIncomplete(i)) {
                incomplete.insert(reader.GetDevice(i));
                std::string& why = whyIncomplete[target];
                why.append(why.empty() ? "" : "; ").append(DescribeEntryGaps(reader.GetEntryGaps(i)));
            }
        }
    }
    const bool clearMenu = ClearsOnScreenMenu(true);
    const std::vector<CWallReader::Outcome> outcomes = ReadWall(
        targets,
        [&sources, &incomplete, clearMenu](CDisplayDevice* target, const std::function<void(double)>& own) {
            // Every entry the file holds for the display is sent, in file order, each as its own
            // list built when its turn comes (it restores where the display stands then).
            return SendLoadEntries(target, sources.at(target), incomplete, clearMenu, own);
        },
        progress);
    // The displays that did not get everything the file holds for them, as the user knows them.
    int failed = 0;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const CWallReader::Outcome& outcome = outcomes[i];
        if (outcome.result < 0 || outcome.failure != 0) {
            ++failed;
            // One that did not take back what the load had switched is named with it, and with
            // whether it refused or its link was lost first.
            std::vector<std::string> lost;
            const std::string refused = JoinedLeft(targets[i]->TakeLeftSwitched(&lost));
            std::string label = DisplayLabel(*targets[i]);
            if (const auto why = whyIncomplete.find(targets[i]); why != whyIncomplete.end()) {
                label.append(" (").append(why->second).append(")");
            }
            if (!refused.empty()) {
                label.append(" (").append(SubstituteText(TextByKey("Load.LeftSwitched"), {refused})).append(")");
            }
            if (!lost.empty()) {
                label.append(" (")
                    .append(SubstituteText(TextByKey("Load.LeftSwitchedLinkLost"), {JoinedLeft(lost)}))
                    .append(")");
            }
            m_notSet.push_back(std::move(label));
        }
    }
    // A load the user cancelled before every display had all is told as such; one that ended
    // before the Cancel reached it is what it is.
    if (failed > 0 && m_wallReader.Cancelled()) {
        return kSaveCancelled;
    }
    progress(100);
    GetClock().Sleep(1000);
    return failed > 0 ? -1 : 0;
}

// ---- save all ----

std::string CMainFrameWallCommands::ChooseSaveFile(bool exitMode)
{
    const std::string folder = InitialFolder();
    std::string prefix;
    const CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    if (!exitMode && SelectedDisplays().size() == 1 && current && current->GetSerialCode()) {
        prefix = Trim(*current->GetSerialCode()) + "_";
    }
    const std::string name = MakeTimestampedFileName(folder, "*.dsi", prefix.c_str());
    // The folder is remembered once the file is written in it (WriteWallFile).
    return chooseFile(true, folder + "/" + name);
}

void CMainFrameWallCommands::TellDisplaysLeftSwitched()
{
    // A cancelled job closes what it opened on each display; one that did not take a closing
    // request is in a state the user must know of, whatever else the cancel left as it was.
    std::string lines;
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        std::vector<std::string> lost;
        std::vector<std::string> maybe;
        const std::string refused = JoinedLeft(device->TakeLeftSwitched(&lost, &maybe));
        for (const std::string& sentence : LeftSentences(refused, JoinedLeft(lost), JoinedLeft(maybe))) {
            lines.append("\n").append(DisplayLabel(*device)).append(": ").append(sentence);
        }
    }
    if (!lines.empty()) {
        messageBox(m_owner, kCaption, SubstituteText(TextByKey("Error.SaveCancelledLeftSwitched"), {lines}),
                   MB_OK | MB_ICONHAND);
    }
}

void CMainFrameWallCommands::ShowSaveResult(int result)
{
    if (result == kSaveCancelled) {
        TellDisplaysLeftSwitched();
        return;
    }
    // A display not saved whole is named, whatever became of the file, with what could not be
    // read and what the file holds for it now.
    // A display that answered all but its serial code is told apart from one that could not be
    // read: the user learns why it was not saved.
    std::string unread;
    std::string serialUnread;
    std::string partly;
    // Displays whose entry in the file the file's own Load all would not load whole, read back.
    std::string incomplete;
    for (const SaveNote& note : m_notSaved) {
        if (!note.entryIncomplete.empty()) {
            incomplete.append("\n").append(note.label).append(" (").append(note.entryIncomplete).append(")");
        }
        // A display read whole whose entry alone is incomplete is named only with its entry.
        if (note.read && note.kept.empty() && note.missing.empty() && note.unlisted.empty() &&
            note.leftIn.empty() && note.leftInLinkLost.empty() && note.leftInMaybe.empty() &&
            note.earlier != SaveNote::Earlier::Dropped) {
            continue;
        }
        if (!note.read) {
            const char* key = note.earlier == SaveNote::Earlier::Kept    ? "Save.EarlierEntryKept"
                              : note.earlier == SaveNote::Earlier::Dropped ? "Save.EarlierEntryDropped"
                              : note.earlier == SaveNote::Earlier::Left    ? "Save.EarlierEntryLeft"
                                                                           : "Save.NoEarlierEntry";
            std::string& lines = note.serialCodeUnread ? serialUnread : unread;
            lines.append("\n").append(SubstituteText(TextByKey(key), {note.label}));
            if (!note.notReadBecause.empty()) {
                lines.append("\n").append(SubstituteText(TextByKey("Save.NotReadBecause"), {note.label, note.notReadBecause}));
            }
            // A read whose link was lost inside a bracket left the display switched.
            for (const std::string& sentence : LeftSentences(note.leftIn, note.leftInLinkLost, note.leftInMaybe)) {
                lines.append("\n").append(sentence);
            }
            continue;
        }
        partly += "\n" + note.label + ":";
        if (!note.kept.empty()) {
            partly.append("\n").append(SubstituteText(TextByKey("Save.EarlierValuesKept"), {note.kept}));
        }
        if (!note.missing.empty()) {
            partly.append("\n").append(SubstituteText(TextByKey("Save.ValuesMissing"), {note.missing}));
        }
        if (!note.unlisted.empty()) {
            partly.append("\n").append(SubstituteText(TextByKey("Save.ValuesUnlisted"), {note.unlisted}));
        }
        for (const std::string& sentence : LeftSentences(note.leftIn, note.leftInLinkLost, note.leftInMaybe)) {
            partly.append("\n").append(sentence);
        }
        if (note.earlier == SaveNote::Earlier::Dropped) {
            partly.append("\n").append(TextByKey("Save.EarlierEntryReplaced"));
        }
    }
    std::string notSaved;
    if (!unread.empty()) {
        notSaved = SubstituteText(TextByKey("Error.DisplaysNotSaved"), {unread});
    }
    if (!serialUnread.empty()) {
        notSaved.append(notSaved.empty() ? "" : "\n\n")
            .append(SubstituteText(TextByKey("Error.SerialCodeNotRead"), {serialUnread}));
    }
    if (!partly.empty()) {
        notSaved.append(notSaved.empty() ? "" : "\n\n")
            .append(SubstituteText(TextByKey("Error.DisplaysNotReadWhole"), {partly}));
    }
    if (!incomplete.empty()) {
        notSaved.append(notSaved.empty() ? "" : "\n\n")
            .append(SubstituteText(TextByKey("Error.EntriesIncomplete"), {incomplete}));
    }
    // "No display could be read" is not true of a display that answered all but its serial code.
    if (m_fileLeft && result >= 0 && !notSaved.empty() && serialUnread.empty()) {
        notSaved += "\n\n" + TextByKey("Save.FileLeftAsItWas");
    }
    // A display that took another unit's place is saved as itself: the user learns that the
    // earlier unit's entry is gone.
    std::string replaced;
    for (const std::string& line : m_otherUnits) {
        replaced += "\n" + line;
    }
    // A file kept as the wall's backup must not lack displays without the user knowing: the
    // unticked ones are named whenever the file was written (a file left as it was, or not
    // written at all, holds what it held).
    const std::string notTicked = result >= 0 && !m_fileLeft && !m_notTicked.empty()
                                      ? "\n\n" + SubstituteText(TextByKey("Save.NotTicked"), {m_notTicked})
                                      : std::string();
    if (result < 0) {
        std::string text;
        for (const char* key : {"Error.FailSave_EditingFile", "Error.Check_SaveSpace", "Error.Check_SavePermission",
                                "Error.Check_SaveInhibit"}) {
            std::string part;
            LoadStringByKey(key, part);
            text += (text.empty() ? "" : "\n") + part;
        }
        messageBox(m_owner, kCaption, notSaved.empty() ? text : text + "\n\n" + notSaved, MB_OK | MB_ICONHAND);
    } else if (!notSaved.empty()) {
        if (m_savedDisplays > 0) {
            notSaved += "\n\n" + TextByKey("Success.SavedOtherDisplays");
        }
        if (!replaced.empty() && !m_fileLeft) {
            notSaved += "\n" + replaced;
        }
        messageBox(m_owner, kCaption, notSaved + notTicked, MB_OK | MB_ICONHAND);
    } else if (!replaced.empty() || !notTicked.empty()) {
        messageBox(m_owner, kCaption,
                   TextByKey("Success.SavedEditFile") + (replaced.empty() ? "" : "\n" + replaced) + notTicked,
                   MB_OK | MB_ICONASTERISK);
    } else {
        messageBox(m_owner, kCaption, "Success.SavedEditFile", MB_OK | MB_ICONASTERISK);
    }
}

void CMainFrameWallCommands::OnSaveAll()
{
    if (!ConfirmClearEditData(true)) {
        return;
    }
    const std::string path = ChooseSaveFile(false);
    if (path.empty()) {
        return;
    }
    m_unread.clear();
    m_notSaved.clear();
    m_notTicked.clear();
    const int completed = RunProgressJob(
        [this](const std::function<void(int)>& progress) { return CompleteSelectedDisplays(progress); }, true);
    // The file is written once the dialog has closed: a Cancel that came after the read, while the
    // dialog still showed, leaves it as it was too.
    if (completed == kSaveCancelled || m_progressCancelled) {
        TellDisplaysLeftSwitched();
        return;
    }
    // The selected displays are the ticked ones: the others of the wall are not in the file.
    m_notTicked = DisplaysLeftOut(m_readDisplays);
    ShowSaveResult(WriteWallFile(path, m_readDisplays, m_readOutcomes, false));
}

int CMainFrameWallCommands::CompleteSelectedDisplays(const std::function<void(int)>& progress)
{
    m_readDisplays = SelectedDisplays();
    const bool clearMenu = ClearsOnScreenMenu(false) && !IsOffline();
    m_readOutcomes = ReadWall(
        m_readDisplays,
        [clearMenu](CDisplayDevice* device, const std::function<void(double)>& own) {
            // Everything the file holds for the current input is read, not only what the pages
            // shown so far asked for: the file must bring back all the user set.
            return ReadForSave(device, false, clearMenu, own);
        },
        progress);
    if (m_wallReader.Cancelled()) {
        return kSaveCancelled;
    }
    progress(100);
    GetClock().Sleep(1000);
    return 0;
}

bool CMainFrameWallCommands::SaveMayGoOn()
{
    return !m_wallReader.Cancelled() && (!m_closeCancel || m_closeCancel());
}

int CMainFrameWallCommands::SaveAllDisplays(const std::string& path, bool readEverything,
                                            const std::function<void(int)>& progress)
{
    if (path.empty()) {
        return E_POINTER;
    }
    const std::vector<CDisplayDevice*> displays = GetDisplayDeviceManager().GetDevices();
    if (displays.empty()) {
        return -1;
    }
    const bool clearMenu = ClearsOnScreenMenu(false) && !IsOffline();
    const std::vector<CWallReader::Outcome> outcomes = ReadWall(
        displays,
        [readEverything, clearMenu](CDisplayDevice* device, const std::function<void(double)>& own) {
            device->ClearAllSettings();
            device->ClearDeviceInfo();
            return ReadForSave(device, readEverything, clearMenu, own);
        },
        progress);
    if (!SaveMayGoOn()) {
        return kSaveCancelled;
    }
    const int result = WriteWallFile(path, displays, outcomes, readEverything);
    progress(100);
    GetClock().Sleep(1000);
    return result;
}

// ---- reload, undo, redo ----

void CMainFrameWallCommands::OnReload()
{
    if (!ConfirmClearEditData(true)) {
        return;
    }
    if (!IsOffline()) {
        for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
            device->ClearAllSettings();
            device->ClearDeviceInfo();
        }
    }
    if (m_mainPanel) {
        m_mainPanel->UpdateUndoRedoMenu();
        CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
        if (current && m_mainPanel->IsReadNeeded(current)) {
            // The panel's read job, so that a read it is asked for meanwhile waits for this one.
            m_mainPanel->RunReadJob();
        }
        // The pattern the display is known to show goes on again after the reads.
        if (current && CMainControlPanel::ShowsInternalTestPattern(*current)) {
            if (CDisplayCommandControl* control = current->GetCommandControl()) {
                CWaitDialog dialog(m_owner);
                dialog.job = [control, current](int) {
                    CMainControlPanel::RestoreTestPattern(*control, current);
                    return 0;
                };
                dialog.DoModal();
            }
        }
        PostAppMessage(m_mainPanel, WM_DISPLAYINFO_REFRESH);
    }
}

int CMainFrameWallCommands::RunHistoryStep(bool undo, CSubPanelBase* page)
{
    std::vector<_CommandInfo> records;
    CCommandSendMgr& sender = GetDisplayCommandManager().GetSendMgr();
    const int result = undo ? sender.Undo(&records) : sender.Redo(&records);
    // Each refused record gets its own line: which settings did not go back is worth knowing.
    const CDisplayDevice* current = GetDisplayDeviceManager().GetCurrentDevice();
    for (const _CommandInfo& record : records) {
        if (record.result < 0 && current) {
            theMessageManager.LogCommandResult(current->GetSerialNumber(), record);
        }
    }
    if (page != nullptr && GetDisplayDeviceManager().GetCurrentDevice() != nullptr) {
        page->ReloadPageData();
    }
    return result;
}

void CMainFrameWallCommands::OnUndo()
{
    RunHistoryCommand(true);
}

void CMainFrameWallCommands::OnRedo()
{
    RunHistoryCommand(false);
}

void CMainFrameWallCommands::RunHistoryCommand(bool undo)
{
    if (!ConfirmClearEditData(false)) {
        return;
    }
    int result = 0;
    // The page shown is taken here, on the user-interface thread; the job only re-reads it.
    CSubPanelBase* const page = m_subPanel ? m_subPanel->GetCurrentPage() : nullptr;
    const auto step = [this, &result, undo, page] { return result = RunHistoryStep(undo, page); };
    if (m_mainPanel) {
        // The re-read is one of the display's reads: it waits for one that runs.
        m_mainPanel->RunAsReadJob(step);
    } else {
        CWaitDialog dialog(m_owner);
        dialog.job = [&step](int) { return step(); };
        dialog.DoModal();
    }
    if (result < 0) {
        messageBox(m_owner, kCaption, "Error.FailSetItems", MB_OK | MB_ICONHAND);
    }
    if (m_mainPanel) {
        m_mainPanel->UpdateUndoRedoMenu();
    }
    if (m_subPanel) {
        m_subPanel->UpdatePage();
    }
}

// ---- exit ----

bool CMainFrameWallCommands::ConfirmExit()
{
    if (messageBox(m_owner, kCaption, "Question.ExitApp", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return false;
    }
    CMainControlPanel::WaitForCompletionIdle(m_commands);
    int& finishSaveType = GetUserSettings().finishSaveType;
    if (askSaveAtExit(finishSaveType)) {
        const std::string path = ChooseSaveFile(true);
        if (path.empty()) {
            return false;
        }
        const bool everything = finishSaveType != 0;
        m_unread.clear();
        m_notSaved.clear();
        // The exit save writes every display of the wall, ticked or not.
        m_notTicked.clear();
        const int result = RunProgressJob(
            [&](const std::function<void(int)>& progress) { return SaveAllDisplays(path, everything, progress); },
            true);
        // A save the user stopped wrote nothing: the program keeps running, as when the file
        // dialog is cancelled.
        if (result == kSaveCancelled) {
            TellDisplaysLeftSwitched();
            return false;
        }
        ShowSaveResult(result);
    }
    bool restart = false;
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        restart = restart || (m_mainPanel && m_mainPanel->IsRestartNeeded(*device));
    }
    if (restart) {
        messageBox(m_owner, kCaption, "Message.RestartDisplay", MB_OK | MB_ICONASTERISK);
        CWaitDialog dialog(m_owner);
        dialog.job = [this](int) { return RestartDisplays(); };
        dialog.DoModal();
    }
    return true;
}

int CMainFrameWallCommands::RestartDisplays()
{
    std::vector<CDisplayDevice*> flagged;
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        if (m_mainPanel && m_mainPanel->IsRestartNeeded(*device)) {
            flagged.push_back(device);
        }
    }
    theMessageManager.SetSuppress(1);
    CDisplayCommandControl& control = theDisplayCommandControlOrvel;
    for (CDisplayDevice* device : flagged) {
        control.PowerOff(device);
    }
    for (int round = 0; round < 10; ++round) {
        bool all = true;
        for (CDisplayDevice* device : flagged) {
            int state = 0;
            // A display passes when it reports standby or is silent.
            const bool read = control.GetPowerState(device, &state) >= 0;
            all = all && (!read || state == 1);
        }
        if (all) {
            break;
        }
        GetClock().Sleep(1000);
    }
    for (CDisplayDevice* device : flagged) {
        control.PowerOn(device);
    }
    if (m_mainPanel) {
        m_mainPanel->ClearRestartNeeded();
    }
    theMessageManager.SetSuppress(0);
    return 0;
}
