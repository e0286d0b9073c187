#include "model/command/wallload.h"

#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "control/binaryframe.h"
#include "model/cachecontrol.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/orvelcommandsupport.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/displayinfovalues.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A value as the display-information file names it: the text of its code, else the code.
std::string CodeText(const char* text, std::optional<int> code, uint8_t byte)
{
    if (text != nullptr)
        return text;
    return std::to_string(code ? *code : byte);
}

// A request that a load opens or closes a bracket with, as the user may read it in a message:
// the setting it switches, named as a save names what a read left switched ("PictureMode=STD"),
// with the part that tells it from another setting (key, "PictureMode"); another text command as
// its characters after the display's address (its command and item the key), another binary one
// as its bytes in hex (its command code the key).
struct RequestSetting {
    std::string key;
    std::string text;
};

// The first generation's switches: the colour temperature, the picture mode and the input.
std::optional<RequestSetting> BinarySetting(const _CommandInfo& record, size_t length)
{
    constexpr size_t kCode = 7;
    constexpr size_t kData = 8;
    if (length < kData + 2)
        return std::nullopt;
    const uint8_t code = record.request[kCode];
    const uint8_t value = record.request[kData];
    // A white balance comes with its colour temperature, which the display then shows.
    if (code == kBinarySetVideoParameters2 || code == kBinarySetColorTemperature || code == kBinarySendColorTempRgb) {
        // The first generation's own family sends the program's code in the video parameters.
        const std::optional<int> temperature =
            code == kBinarySetColorTemperature ? ColorTemperatureFromByte(value) : std::optional<int>(value);
        return RequestSetting{"ColorTemperature",
                              "ColorTemperature=" +
                                  CodeText(temperature ? GetColorTemperatureText(*temperature) : nullptr, temperature, value)};
    }
    if (code == kBinarySetPictureMode || code == kBinarySetPictureStyle) {
        const std::optional<int> mode = code == kBinarySetPictureStyle ? PictureModeFromByte(value) : std::optional<int>(value);
        return RequestSetting{"PictureMode",
                              "PictureMode=" + CodeText(mode ? GetPictureModeText(*mode) : nullptr, mode, value)};
    }
    if (code == kBinarySetInputSource && length >= kData + 3) {
        const std::optional<int> input = InputCodeFromInputSourceBytes(value, record.request[kData + 1]);
        return RequestSetting{"VideoInput", "VideoInput=" + CodeText(input ? GetInputText(*input) : nullptr, input, value)};
    }
    return std::nullopt;
}

RequestSetting SettingOf(const _CommandInfo& record)
{
    const size_t length = static_cast<size_t>(std::clamp(record.requestLength, 0, kCommandFrameCapacity));
    std::string text;
    if (length > 0 && record.request[0] == 0xA6) {
        if (std::optional<RequestSetting> named = BinarySetting(record, length))
            return *named;
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t i = 0; i < length; ++i) {
            text += i == 0 ? "" : " ";
            text += kHex[record.request[i] >> 4];
            text += kHex[record.request[i] & 0x0F];
        }
        return {length > 7 ? text.substr(0, 3 * 7 + 2) : text, text};
    }
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = record.request[i];
        if (byte >= 0x20 && byte < 0x7F)
            text += static_cast<char>(byte);
    }
    // The text frame's display address comes first: two digits, or the ID prefix and two digits.
    // A frame addressed by display ID carries the ID prefix ("AD94;RAD:011;") after the first.
    const auto address = [&text] {
        const size_t command = text.find_first_not_of("0123456789");
        text = command != std::string::npos ? text.substr(command) : std::string();
    };
    address();
    if (text.rfind("AD94;", 0) == 0) {
        const size_t end = text.find(';', 5);
        text = end != std::string::npos ? text.substr(end + 1) : std::string();
        address();
    }
    // The switches a load opens a bracket with, named as a save names what a read left switched.
    static const std::pair<const char*, const char*> kNames[] = {
        {"VPC:TMP", "ColorTemperature"}, {"VPC:MEN", "PictureMode"}, {"IMS:", "VideoInput"},
        {"SBI:", "InputChangeMode"},      {"OSP:OSD", "OSDONOFF"},    {"SSU:ECS", "EcoMode"},
        {"VWB:CMF", "ColorMatchingFunction"}};
    // Clearing the on-screen menu switches no setting.
    if (text == "VDO")
        return {};
    if (text.rfind("VWB:CAL", 0) == 0)
        return {"WhiteBalanceCalibration", text == "VWB:CAL1" ? "WhiteBalanceCalibration=ON" : "WhiteBalanceCalibration=OFF"};
    for (const auto& [prefix, name] : kNames) {
        if (text.rfind(prefix, 0) == 0)
            return {name, std::string(name) + "=" + text.substr(std::strlen(prefix))};
    }
    // The multi-screen mode: switched off ("MDC:0") and put back by the multi-input frame.
    if (text.rfind("MDC:", 0) == 0 && text.rfind("MDC:FCT", 0) != 0 && text.rfind("MDC:RVS", 0) != 0 &&
        text.rfind("MDC:EXP", 0) != 0)
        return {"MultiInputType", text};
    // "SSU:AOF0": the command and its item, without the value.
    return {text.substr(0, text.size() > 3 && text[3] == ':' ? 7 : 3), text};
}

std::optional<int> CurrentCode(const CDisplayDevice& device, bool input)
{
    const auto lock = device.Lock();
    if (input) {
        const PictureAdjustment* current = device.GetCurrentInput();
        return current != nullptr ? std::optional<int>(current->code) : std::nullopt;
    }
    const PictureSetting* setting = device.GetCurrentPictureSetting();
    return setting != nullptr ? std::optional<int>(setting->code) : std::nullopt;
}

// A free-standing device of the target's generation and model, to file a record into.
std::unique_ptr<CDisplayDevice> Scratch(const CDisplayDevice& target)
{
    if (dynamic_cast<const CPellarDisplayDevice*>(&target) != nullptr)
        return std::make_unique<CPellarDisplayDevice>(target.GetModelType(), -1);
    return std::make_unique<COrvelDisplayDevice>(target.GetModelType(), -1);
}

// The power-management items of the set-up command, by their word, as the file names them.
constexpr std::pair<const char*, const char*> kPowerItems[] = {
    {"AOF", "NoSignalPowerOff"}, {"D1H", "HDMI"},         {"D2H", "HDMI2"},    {"D3H", "HDMI3"},
    {"D1C", "USB_C"},            {"D1V", "DVI1"},         {"D2V", "DVI2"},     {"DPM", "PC"},
    {"D1L", "VELTRUNK"},         {"D1P", "DisplayPort"},  {"D1S", "SLOT"},     {"ECO", "PowerSave"},
    {"ESM", "StandbyPowerExtended"}};

std::string TextOr(const char* text, int code)
{
    return text != nullptr ? std::string(text) : std::to_string(code);
}

// The setting a record left the display in, as a save's message and the file name it
// ("EcoMode=Custom", "ColorTemperature=9300 (HDMI1, STANDARD)", "ColorMatchingFunction=ON (HDMI1,
// STANDARD)"): the record is filed into a
// free-standing device of the target's model, in the input and picture mode the list had
// switched to (where), and the value read back from it.
std::string FileName(const CDisplayDevice& target, const _CommandInfo& record, const RequestSetting& setting,
                     const std::optional<int>& input, const std::optional<int>& mode)
{
    // A colour temperature or picture mode is keyed with where it was set.
    const std::string key = setting.key.substr(0, setting.key.find('\t'));
    const std::unique_ptr<CDisplayDevice> scratch = Scratch(target);
    // Where the list's input or picture mode is not known, the value is filed under the model's
    // first, and named without it.
    std::vector<int> codes;
    target.ListInputCodes(codes);
    if (input || !codes.empty())
        scratch->SelectInput(input ? *input : codes.front());
    codes.clear();
    if (const std::optional<int> shown = CurrentCode(*scratch, true))
        target.ListPictureModes(*shown, codes);
    if (mode || !codes.empty())
        scratch->SelectPictureMode(mode ? *mode : codes.front());
    _CommandInfo copy = record;
    GetDisplayCommandManager().ApplyCompletedCommand(scratch.get(), copy);
    const bool switchesInput = key == "VideoInput";
    const std::optional<int> inputCode = input || switchesInput ? CurrentCode(*scratch, true) : std::nullopt;
    const std::optional<int> modeCode =
        mode || key == "PictureMode" ? CurrentCode(*scratch, false) : std::nullopt;
    const auto in = [&](bool withMode) {
        if (!inputCode)
            return std::string();
        std::string where = " (" + TextOr(GetInputText(*inputCode), *inputCode);
        if (withMode && modeCode)
            where += ", " + TextOr(GetPictureModeText(*modeCode), *modeCode);
        return where + ")";
    };
    auto* settings = dynamic_cast<CPellarDisplayDevice*>(scratch.get());
    if (key == "VideoInput" && inputCode)
        return "VideoInput=" + TextOr(GetInputText(*inputCode), *inputCode);
    if (key == "PictureMode" && modeCode)
        return "PictureMode=" + TextOr(GetPictureModeText(*modeCode), *modeCode) + in(false);
    if (key == "ColorTemperature") {
        if (const std::optional<int> code = scratch->GetColorTemperature())
            return "ColorTemperature=" + TextOr(GetColorTemperatureText(*code), *code) + in(true);
        return setting.text + in(true);
    }
    if (settings != nullptr && key == "ColorMatchingFunction") {
        if (const std::optional<int> function = settings->GetColorMatchingFunction())
            return "ColorMatchingFunction=" + GetColorMatchingFunctionText(*function) + in(true);
    }
    if (settings != nullptr && key == "EcoMode") {
        if (const std::optional<int> eco = settings->GetEcoMode())
            return "EcoMode=" + TextOr(FindTextOfCode(kEcoModeTexts, *eco), *eco);
    }
    if (settings != nullptr && key == "OSDONOFF") {
        if (const std::optional<int> osd = settings->GetOnScreenDisplay())
            return "OSDONOFF=" + std::to_string(*osd);
    }
    if (settings != nullptr && key == "InputChangeMode") {
        if (const std::optional<InputChangeMode> changeMode = settings->GetInputChangeMode())
            return "InputChangeMode=" + TextOr(FindTextOfCode(kInputChangeModeTexts, EnumCode(*changeMode)),
                                               EnumCode(*changeMode));
    }
    if (settings != nullptr && key == "MultiInputType") {
        if (const std::optional<MultiInputInfo> multi = settings->GetMultiInputInfo())
            return "MultiInputType=" + std::to_string(multi->type);
        return setting.text == "MDC:0" ? "MultiInputType=0" : "MultiInputType";
    }
    if (key.rfind("SSU:", 0) == 0) {
        for (const auto& [word, name] : kPowerItems) {
            if (key == std::string("SSU:") + word)
                return std::string(name) + (setting.text.size() > 7 && setting.text[7] == '0' ? "=OFF" : "=ON");
        }
    }
    return setting.text;
}

// What a load left the display in, key by key: a setting an opening request switched (the
// display took it, or its link failed as it went out) is named when the display was left with a
// value of it that is neither the last the whole list sets nor the display's own (what the first
// bracket that switched it puts back). A colour temperature is a setting of the input and picture
// mode it was set in, and so is a colour-matching function; a picture mode one of the input.
class LeftSettings {
public:
    LeftSettings(CDisplayDevice* target, const CommandInfoList& list, std::optional<bool> multiScreenShown)
        : m_target(target), m_records(list.size()), m_multiScreenShown(multiScreenShown)
    {
        std::optional<int> input = CurrentCode(*target, true);
        std::optional<int> mode = CurrentCode(*target, false);
        std::map<int, size_t> firstOpening;
        std::map<std::string, std::pair<size_t, std::string>> own;  // by key: the bracket's first opening, its put-back
        std::map<std::pair<int, std::string>, std::string> putBack;  // by bracket and key
        for (size_t k = 0; k < list.size(); ++k) {
            const _CommandInfo& record = list[k];
            Record& at = m_records[k];
            at.setting = SettingOf(record);
            if (at.setting.key == "VideoInput") {
                input = Filed(record, true, input, mode);
                mode = CurrentCode(*m_scratch, false);
            } else if (at.setting.key == "PictureMode") {
                mode = Filed(record, false, input, mode);
            }
            at.input = input;
            at.mode = mode;
            if (at.setting.key.empty())
                continue;
            if (at.setting.key == "ColorTemperature" || at.setting.key == "ColorMatchingFunction" ||
                at.setting.key == "PictureMode") {
                const bool ofMode = at.setting.key != "PictureMode";
                at.setting.key.append(1, '\t').append(std::to_string(input.value_or(-1)));
                if (ofMode)
                    at.setting.key.append(1, '\t').append(std::to_string(mode.value_or(-1)));
            }
            m_last[at.setting.key] = at.setting.text;
            if (record.bracketRole == kBracketOpens)
                firstOpening.emplace(record.bracketId, k);
            else if (record.bracketRole == kBracketCloses)
                putBack[{record.bracketId, at.setting.key}] = at.setting.text;
        }
        for (const auto& [bracketKey, text] : putBack) {
            const auto opening = firstOpening.find(bracketKey.first);
            if (opening == firstOpening.end())
                continue;
            const auto known = m_own.find(bracketKey.second);
            if (known == m_own.end() || opening->second < known->second.first)
                m_own[bracketKey.second] = {opening->second, text};
        }
    }

    // Record k reached the display: it took it (took), or its link failed as it went out.
    void Shown(size_t k, const _CommandInfo& record, bool switches, bool took)
    {
        const Record& at = m_records[k];
        if (at.setting.key.empty())
            return;
        if (switches && std::find(m_switched.begin(), m_switched.end(), at.setting.key) == m_switched.end())
            m_switched.push_back(at.setting.key);
        m_shown[at.setting.key] = {k, record};
        // Calibration mode ended after all (a later bracket's end, taken): the display is no
        // longer left in it, whatever an earlier refused end noted, and lacks nothing for it.
        if (took && at.setting.key == "WhiteBalanceCalibration" && at.setting.text == m_last[at.setting.key]) {
            if (m_noted.erase(at.setting.key) != 0)
                m_target->ForgetLeftSwitched(at.setting.key);
            m_madeGood += std::exchange(m_refusedEnds, 0);
        }
    }

    // Record k, a closing request, was refused: names the display with what its key was left
    // at, if it is left switched.
    void Refused(size_t k)
    {
        if (m_records[k].setting.key == "WhiteBalanceCalibration")
            ++m_refusedEnds;
        Note(m_records[k].setting.key);
    }

    // The refused closing requests a later one of the same setting, taken, made good: the
    // display holds what they would have put back.
    size_t MadeGood() const { return m_madeGood; }

    // Record k puts a setting back, and its link failed as it went out: the display may have
    // taken it, or still shows what the list switched it to, by which it is named as perhaps left.
    // So is a first-generation colour temperature wherever its put-back goes out, and any setting
    // whose put-back went out after the job stopped (afterStop: the closing requests a cancelled
    // job still sends): a link that fails there takes nothing after it, and a display left in
    // another picture mode or input (whose colour temperature it then shows) would be named with
    // nothing.
    void NotePutBackLost(size_t k, bool afterStop)
    {
        const Record& putBack = m_records[k];
        const bool temperature = dynamic_cast<COrvelDisplayDevice*>(m_target) != nullptr &&
                                 putBack.setting.key.rfind("ColorTemperature\t", 0) == 0;
        if (putBack.setting.key.empty() || (!temperature && !afterStop) ||
            std::find(m_switched.begin(), m_switched.end(), putBack.setting.key) == m_switched.end())
            return;
        const auto shown = m_shown.find(putBack.setting.key);
        if (shown == m_shown.end())
            return;
        const Record& at = m_records[shown->second.first];
        const auto own = m_own.find(putBack.setting.key);
        if (at.setting.text == putBack.setting.text || at.setting.text == m_last[putBack.setting.key] ||
            (own != m_own.end() && own->second.second == at.setting.text))
            return;
        m_target->NoteMaybeLeftSwitched(FileName(*m_target, shown->second.second, at.setting, at.input, at.mode));
    }

    // Names every setting left switched.
    void NoteAll()
    {
        for (const std::string& key : m_switched)
            Note(key);
    }

private:
    struct Record {
        RequestSetting setting;
        std::optional<int> input;
        std::optional<int> mode;
    };

    // The input (or picture mode) record switches to, from input and mode.
    std::optional<int> Filed(const _CommandInfo& record, bool ofInput, std::optional<int> input, std::optional<int> mode)
    {
        if (!m_scratch)
            m_scratch = Scratch(*m_target);
        if (input)
            m_scratch->SelectInput(*input);
        if (mode)
            m_scratch->SelectPictureMode(*mode);
        _CommandInfo copy = record;
        GetDisplayCommandManager().ApplyCompletedCommand(m_scratch.get(), copy);
        return CurrentCode(*m_scratch, ofInput);
    }

    void Note(const std::string& key)
    {
        if (std::find(m_switched.begin(), m_switched.end(), key) == m_switched.end())
            return;
        // Switching the multi-screen mode off switched nothing on a display that showed none.
        if (key == "MultiInputType" && m_multiScreenShown == false)
            return;
        const auto shown = m_shown.find(key);
        if (shown == m_shown.end())
            return;
        const Record& at = m_records[shown->second.first];
        const auto own = m_own.find(key);
        if (at.setting.text == m_last[key] || (own != m_own.end() && own->second.second == at.setting.text))
            return;
        std::string& noted = m_noted[key];
        if (noted == at.setting.text)
            return;
        noted = at.setting.text;
        m_target->NoteLeftSwitched(FileName(*m_target, shown->second.second, at.setting, at.input, at.mode));
    }

    CDisplayDevice* m_target;
    std::vector<Record> m_records;
    std::unique_ptr<CDisplayDevice> m_scratch;
    std::map<std::string, std::string> m_last;
    std::map<std::string, std::pair<size_t, std::string>> m_own;
    std::vector<std::string> m_switched;
    std::map<std::string, std::pair<size_t, _CommandInfo>> m_shown;
    std::map<std::string, std::string> m_noted;
    std::optional<bool> m_multiScreenShown;
    // Ends of calibration mode refused since the last one taken, and those a later one made good.
    size_t m_refusedEnds = 0;
    size_t m_madeGood = 0;
};

// The values a failed load's open brackets would have put back, which the display did not take:
// the display shows what the brackets switched it to (it is named with it), so the program holds
// none of them, and the next read asks the display. The next load builds its list from them as a
// whole load would have left them, where nobody has read them since: it switches and puts back
// again, and ends with the display as the file says.
struct UnreadOwnValues {
    struct Temperature {
        int input;
        int mode;
        int code;
    };
    std::vector<Temperature> temperatures;  // each by the input and picture mode it was put back in
    std::optional<int> onScreenDisplay;
    std::vector<std::pair<size_t, int>> eco;  // by place in kEcoGroup
};

using PellarGetter = std::optional<int> (CPellarDisplayDevice::*)() const;
using PellarSetter = void (CPellarDisplayDevice::*)(int);
// The eco group as the device forgets it whole: the eco mode and the power-management values.
const std::pair<PellarGetter, PellarSetter> kEcoGroup[] = {
    {&CPellarDisplayDevice::GetEcoMode, &CPellarDisplayDevice::SetEcoMode},
    {&CPellarDisplayDevice::GetNoSignalPowerOff, &CPellarDisplayDevice::SetNoSignalPowerOff},
    {&CPellarDisplayDevice::GetHDMIPowerManagement, &CPellarDisplayDevice::SetHDMIPowerManagement},
    {&CPellarDisplayDevice::GetHDMI2PowerManagement, &CPellarDisplayDevice::SetHDMI2PowerManagement},
    {&CPellarDisplayDevice::GetHDMI3PowerManagement, &CPellarDisplayDevice::SetHDMI3PowerManagement},
    {&CPellarDisplayDevice::GetUSBCPowerManagement, &CPellarDisplayDevice::SetUSBCPowerManagement},
    {&CPellarDisplayDevice::GetDVI1PowerManagement, &CPellarDisplayDevice::SetDVI1PowerManagement},
    {&CPellarDisplayDevice::GetDVI2PowerManagement, &CPellarDisplayDevice::SetDVI2PowerManagement},
    {&CPellarDisplayDevice::GetPCPowerManagement, &CPellarDisplayDevice::SetPCPowerManagement},
    {&CPellarDisplayDevice::GetVELTRUNKPowerManagement, &CPellarDisplayDevice::SetVELTRUNKPowerManagement},
    {&CPellarDisplayDevice::GetDisplayPortPowerManagement, &CPellarDisplayDevice::SetDisplayPortPowerManagement},
    {&CPellarDisplayDevice::GetSLOTPowerManagement, &CPellarDisplayDevice::SetSLOTPowerManagement},
    {&CPellarDisplayDevice::GetPowerSave, &CPellarDisplayDevice::SetPowerSave},
    {&CPellarDisplayDevice::GetStandbyPowerExtended, &CPellarDisplayDevice::SetStandbyPowerExtended},
};

// By device instance: a device made later at the same address is not taken for a failed one.
std::mutex unreadLock;
std::map<uint64_t, UnreadOwnValues> unreadOwnValues;


// A link that failed inside brackets leaves the display switched (eco mode off, the on-screen
// display off, another colour temperature) and nothing put back. The program takes the input and
// picture mode the closing requests would have put back, from the request that failed on, and
// forgets each value they would have put back: it holds no value the display does not show.
// Only a bracket whose opening reached the display is closed: another left the display as it was.
void ForgetValuesOfOpenBrackets(CDisplayDevice* target, CommandInfoList& list, size_t stoppedAt,
                                const std::set<int>& opened)
{
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(target);
    UnreadOwnValues own;
    bool eco = false;
    bool onScreenDisplay = false;
    for (size_t k = stoppedAt > 0 ? stoppedAt - 1 : 0; k < list.size(); ++k) {
        if (list[k].bracketRole != kBracketCloses || opened.count(list[k].bracketId) == 0)
            continue;
        const std::string key = SettingOf(list[k]).key;
        manager.ApplyCompletedCommand(target, list[k]);
        // The display shows what the bracket switched it to, which the program does not know.
        if (key == "VideoInput" || key == "PictureMode")
            target->SetShownUnasked();
        if (key == "ColorTemperature") {
            const std::optional<int> input = CurrentCode(*target, true);
            const std::optional<int> mode = CurrentCode(*target, false);
            const std::optional<int> code = target->GetColorTemperature();
            if (input && mode && code)
                own.temperatures.push_back({*input, *mode, *code});
            target->ClearColorTemperature();
        }
        eco = eco || key == "EcoMode" || key.rfind("SSU:", 0) == 0;
        // Leaving calibration mode brings the on-screen display back.
        onScreenDisplay = onScreenDisplay || key == "OSDONOFF" || key == "WhiteBalanceCalibration";
    }
    if (pellar != nullptr && eco) {
        size_t place = 0;
        for (const auto& [get, set] : kEcoGroup) {
            if (const std::optional<int> value = (pellar->*get)())
                own.eco.emplace_back(place, *value);
            ++place;
        }
        pellar->ClearEcoSettings();
    }
    if (pellar != nullptr && onScreenDisplay) {
        own.onScreenDisplay = pellar->GetOnScreenDisplay();
        pellar->ClearOnScreenDisplay();
        // The display shows the last on-screen display the list sent it (the one whose link
        // failed may have been taken); the value put back is the one it showed before the load.
        // A later load that finds it there puts back the one before.
        for (size_t k = std::min(stoppedAt, list.size()); own.onScreenDisplay && k-- > 0;) {
            const RequestSetting setting = SettingOf(list[k]);
            if (setting.key != "OSDONOFF")
                continue;
            if (setting.text == "OSDONOFF=0" || setting.text == "OSDONOFF=1")
                pellar->NoteOnScreenDisplayLeftByOwnJob(setting.text.back() - '0', *own.onScreenDisplay);
            break;
        }
    }
    const std::lock_guard lock(unreadLock);
    unreadOwnValues[target->InstanceId()] = std::move(own);
}

// Before a load builds its list: the values a failed load left unread that nobody has read since
// are held as a whole load would have left them, so that the list is the whole one.
void HoldUnreadOwnValues(CDisplayDevice* target)
{
    UnreadOwnValues own;
    {
        const std::lock_guard lock(unreadLock);
        const auto found = unreadOwnValues.find(target->InstanceId());
        if (found == unreadOwnValues.end())
            return;
        own = std::move(found->second);
        unreadOwnValues.erase(found);
    }
    const auto lock = target->Lock();
    if (auto* pellar = dynamic_cast<CPellarDisplayDevice*>(target)) {
        if (!pellar->GetEcoMode()) {
            for (const auto& [place, value] : own.eco) {
                const auto& [get, set] = kEcoGroup[place];
                if (!(pellar->*get)())
                    (pellar->*set)(value);
            }
        }
        if (own.onScreenDisplay && !pellar->GetOnScreenDisplay())
            pellar->SetOnScreenDisplay(*own.onScreenDisplay);
    }
    const std::optional<int> input = CurrentCode(*target, true);
    const std::optional<int> mode = CurrentCode(*target, false);
    for (const UnreadOwnValues::Temperature& temperature : own.temperatures) {
        if (target->FindPictureSetting(temperature.input, temperature.mode) == nullptr)
            continue;
        // The input's own current picture mode stays as it was.
        target->SelectInput(temperature.input);
        const std::optional<int> inputsMode = CurrentCode(*target, false);
        target->SelectPictureMode(temperature.mode);
        if (!target->GetColorTemperature())
            target->SetColorTemperature(temperature.code);
        if (inputsMode)
            target->SelectPictureMode(*inputsMode);
    }
    if (input)
        target->SelectInput(*input);
    if (mode)
        target->SelectPictureMode(*mode);
}

// Where a load ends: it puts back the input and picture mode the display shows as the load
// begins (on the first generation its colour temperature too), asked, not those the program
// holds: the display may have been switched at its remote since the program last asked, and a
// failed job leaves the program holding what it would have put back. What the display reports is
// filed as what it shows, and the lists are built from it. A display that does not answer, or
// reports an input or mode the model does not have, is put back as the program holds it.
void AskWhereTheLoadEnds(CDisplayDevice* target)
{
    if (!target->AskShownInputAndMode())
        return;
    // The first generation's list ends on a colour temperature as well, of the mode it puts back.
    if (dynamic_cast<COrvelDisplayDevice*>(target) == nullptr)
        return;
    CDisplayCommandControl* control = target->GetCommandControl();
    int temperature = -1;
    std::vector<int> codes;
    target->ListColorTemperatures(codes);
    if (control->GetColorTemperature(target, &temperature) < 0 ||
        std::find(codes.begin(), codes.end(), temperature) == codes.end())
        return;
    {
        const auto lock = target->Lock();
        target->SetColorTemperature(temperature);
    }
    if (CCacheControl* cache = target->GetCacheControl())
        cache->NoteShownColorTemperature(target, temperature);
}

// The load switches the on-screen display on and off around its white balances and puts back
// the one the display shows as the load begins, asked, not the one the program holds: it may have
// been switched at the remote since the program last asked. A display the program's own failed
// job left switched shows that job's value: the one it showed before that job goes back instead.
// What goes back is filed as held, and the lists are built from it. A display that does not
// answer is put back as the program holds it.
void AskOnScreenDisplayShown(CDisplayDevice* target)
{
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(target);
    if (pellar == nullptr || ConnectionMode.load() == kConnectionModeOffline)
        return;
    int shown = -1;
    if (theDisplayCommandControlPellar.GetOnScreenDisplay(target, &shown) < 0 || (shown != 0 && shown != 1))
        return;
    pellar->SetOnScreenDisplay(pellar->OnScreenDisplayBeforeOwnJob(shown).value_or(shown));
}

// Whether list switches the multi-screen mode off and puts a multi-input setting back after it.
bool PutsMultiScreenBack(const CommandInfoList& list)
{
    const auto has = [&list](int role) {
        return std::any_of(list.begin(), list.end(), [role](const _CommandInfo& record) {
            return record.bracketRole == role && SettingOf(record).key == "MultiInputType";
        });
    };
    return has(kBracketOpens) && has(kBracketCloses);
}

// Whether the display shows a multi-screen mode as the load begins: a load that stops between
// switching it off and putting the file's back has left it switched only if it showed one. Asked,
// not taken from what the program holds: it may have been switched at the remote since. Not known
// where the display does not answer.
std::optional<bool> AskMultiScreenShown(CDisplayDevice* target)
{
    bool shown = false;
    if (dynamic_cast<CPellarDisplayDevice*>(target) == nullptr ||
        theDisplayCommandControlPellar.GetMultiScreenShown(target, &shown) < 0)
        return std::nullopt;
    return shown;
}

}  // namespace

size_t SendLoadList(CDisplayDevice* target, CommandInfoList& list, const std::function<void(double)>& progress,
                    std::optional<bool> multiScreenShown)
{
    CDisplayCommandManager& manager = GetDisplayCommandManager();
    // The brackets whose opening request reached the display: only theirs are closed after a stop.
    std::set<int> opened;
    // A display left with a setting switched (it refused a closing request, or its link failed
    // first) is named with it.
    LeftSettings left(target, list, multiScreenShown);
    size_t failed = 0;
    // Whether a request of the input-change mode reached the display: each sets one mode's
    // backup inputs, or switches the mode.
    bool changeModeReached = false;
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k) {
        _CommandInfo& record = list[k];
        bool stopped = target->TransportGivenUp() != 0;
        uint64_t before = target->SentCount();
        // A request kept from the wire gives back no room for a reply: the closing one sent again
        // after it gets the room it had.
        const int replyRoom = record.replyLength;
        int sent = 0;
        if (!stopped) {
            sent = manager.SendCommand(&record, target, true);
            // A stop that came as this request was about to go out kept it from the wire: it is
            // judged as every request after the stop, so that a closing one still goes out.
            stopped = target->SentCount() == before && target->TransportGivenUp() != 0;
        }
        if (stopped) {
            // A link that failed takes nothing more; a cancelled one only what closes a bracket.
            if (!target->TransportCancelled()) {
                failed += n - k;
                ForgetValuesOfOpenBrackets(target, list, k, opened);
                break;
            }
            if (record.bracketRole != kBracketCloses || opened.count(record.bracketId) == 0) {
                ++failed;
                continue;
            }
            const CDisplayProperty::PutBack putBack(*target);
            record.replyLength = replyRoom;
            before = target->SentCount();
            sent = manager.SendCommand(&record, target, true);
        }
        const bool reached = target->SentCount() != before;
        const bool took = sent >= 0 && record.result >= 0;
        changeModeReached = changeModeReached || (reached && SettingOf(record).key == "InputChangeMode");
        // A request whose link failed as it went out may have been taken.
        const bool linkFailed = target->TransportLinkFailed();
        if (record.bracketRole == kBracketCloses && reached && !took && linkFailed)
            left.NotePutBackLost(k, stopped);
        if (reached && (took || linkFailed))
            left.Shown(k, record, record.bracketRole == kBracketOpens, took);
        if (record.bracketRole == kBracketOpens && reached)
            opened.insert(record.bracketId);
        // Refused: the display keeps what a bracket switched it to.
        if (record.bracketRole == kBracketCloses && reached && !took && !linkFailed)
            left.Refused(k);
        if (!took) {
            // A request the stop kept from the wire is no answer of the display's.
            if (sent != kCommandNotSent || target->TransportGivenUp() == 0)
                theMessageManager.LogCommandResult(target->GetSerialNumber(), record);
            ++failed;
        } else {
            manager.ApplyCompletedCommand(target, record);
        }
        progress(static_cast<double>(k + 1) / static_cast<double>(n));
        GetClock().Sleep(1);
    }
    // What a list not sent whole (a closing request refused, or never sent: the link failed, the
    // job was cancelled) left switched.
    left.NoteAll();
    // A stopped list filed the modes and backup inputs it set, not those of the modes it did not
    // get to: the group held would lack them and yet count as read. Forgotten, the next read walks
    // every mode again.
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(target);
    if (pellar != nullptr && changeModeReached && target->TransportGivenUp() != 0)
        pellar->ClearBackupInputSettings();
    // A refused end of calibration mode that a later one made good leaves nothing missing: the
    // display is not named for it.
    return failed - left.MadeGood();
}

int SendLoadEntries(CDisplayDevice* target, const std::vector<CDisplayDevice*>& entries,
                    const std::set<const CDisplayDevice*>& incomplete, bool clearMenu,
                    const std::function<void(double)>& progress)
{
    if (target == nullptr || target->GetCommandControl() == nullptr || entries.empty())
        return -1;
    // The display's progress counts its entries, so that a file holding an entry many times shows
    // how far it is.
    const double entryShare = 100.0 / static_cast<double>(entries.size());
    size_t failed = 0;
    target->TakeLeftSwitched();
    HoldUnreadOwnValues(target);
    // Where the load ends, and the on-screen display it puts back, are asked once, before the
    // first list is built; each later list starts where the one before put the display back.
    bool askedWhereItEnds = false;
    // Whether the display shows a multi-screen mode is asked once, for the first list that
    // switches it off; a later list starts where the one before left it, which is not asked.
    bool askedMultiScreen = false;
    // Each white-balance list starts and ends calibration mode whatever the display shows: a
    // load leaves no display in it, also not one a failed job of the program's own left there.
    for (size_t e = 0; e < entries.size(); ++e) {
        // A display given up (its link failed, or the user cancelled) gets no further entry.
        if (target->TransportGivenUp() != 0) {
            failed += entries.size() - e;
            break;
        }
        // An entry whose records cannot be built is skipped whole, and the load does not report it
        // as applied: the display keeps settings the file does not hold. So is an entry that did
        // not give its device all it held: a lost key or value leaves the display partly set, and
        // the lines around a lost section line may have landed in the wrong section.
        CommandInfoList list;
        if (!askedWhereItEnds && incomplete.count(entries[e]) == 0) {
            askedWhereItEnds = true;
            AskWhereTheLoadEnds(target);
            AskOnScreenDisplayShown(target);
        }
        if (incomplete.count(entries[e]) != 0 ||
            target->GetCommandControl()->AppendLayoutCommands(target, entries[e], list) < 0) {
            ++failed;
            progress(static_cast<double>(e + 1) * entryShare);
            continue;
        }
        std::optional<bool> multiScreenShown;
        if (!askedMultiScreen && PutsMultiScreenBack(list)) {
            askedMultiScreen = true;
            multiScreenShown = AskMultiScreenShown(target);
        }
        failed += SendLoadList(
            target, list, [&](double share) { progress((static_cast<double>(e) + share) * entryShare); },
            multiScreenShown);
    }
    if (clearMenu && target->TransportGivenUp() == 0)
        theDisplayCommandControlPellar.ClearOnScreenDisplay(target);
    return failed > 0 ? -1 : 0;
}
