/*
 * Builds text commands for a display, sends them and decodes the answers, and separately replays a
 * set request onto the device model. A read goes from QueryValue through Query, Exchange,
 * SendCommand and SendBuilt to the command manager, and the reply text then comes back up to a
 * decoder. Failures travel as negative codes and are logged on the way out. For the model,
 * ApplyCommandInfo splits the request into command and sub-item, and the row methods parse the
 * value out of the request itself and call the matching setter. A value that fails its parse or
 * range test in ApplyPictureRow leaves that setting as it was.
 */
#include "model/command/displaycommandcontrolpellar.h"

#include "model/command/displaycommandmanager.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "control/textcalibration.h"
#include "control/textcommandkey.h"
#include "control/textcolormatching.h"
#include "control/textcommands.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "control/textpicturecommands.h"
#include "model/optionalvalue.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {

constexpr std::string_view kInputChangeEcho = "IMS:";
// The position of a word is the value handed to SetAspect, so "ZOOM" gives 2. Reordering the list
// changes what the model stores.
constexpr std::array<std::string_view, 7> kAspectWords{"FULL", "NORM", "ZOOM", "ZOM2", "NATV", "HFIT", "VFIT"};
// TMP requests store kCodeBase plus the position here: "065" is at position 3 and becomes 259.
constexpr std::array<std::string_view, 10> kColorTemperatureWords{"032", "040", "050", "065", "075",
                                                                  "093", "107", "NTV", "U01", "U02"};
// Two characters each, because the GMM row cuts the parameter to two before the lookup.
constexpr std::array<std::string_view, 6> kGammaWords{"20", "22", "24", "26", "NT", "DC"};
constexpr std::array<std::string_view, 2> kEnhanceLevelWords{"1", "2"};
constexpr int kCodeBase = 256;
// Must stay equal to the position of "DC" in kGammaWords, since the model group test for that word
// compares against it.
constexpr int kGammaDcIndex = 5;

// Record lengths are signed integers, so a negative one becomes 0 and an overlong one the frame
// capacity before it is used on a frame buffer.
int ClampedLength(int length) { return std::clamp(length, 0, kCommandFrameCapacity); }

// The parameter after the echo "command:subItem" (or "command:") in a sent request.
bool RequestParameter(const _CommandInfo& record, std::string_view command, std::string_view subItem,
                      std::string* parameter)
{
    return ReadTextParameter(command, subItem, record.request.data(), ClampedLength(record.requestLength),
                             parameter) >= 0;
}

// n decimal digits at the start of the parameter, no sign.
bool LeadingDigits(const std::string& parameter, size_t count, int* value)
{
    // Only the width and the digits are tested here. Callers apply their own range afterwards.
    return CheckNumericField(static_cast<int>(count), 0, CutField(parameter, 0, count), value);
}

}  // namespace

// The null test has to come first, because building a string_view from a null pointer is
// undefined. A null name equals nothing, not even empty text.
bool EqualsCommandName(std::string_view text, const char* name)
{
    return name != nullptr && text == std::string_view(name);
}

// Gives null for a null device and for a device of another kind, so callers must test the result.
CPellarDisplayDevice* CDisplayCommandControlPellar::AsPellar(CDisplayDevice* device)
{
    return dynamic_cast<CPellarDisplayDevice*>(device);
}

bool CDisplayCommandControlPellar::IsOffline() { return ConnectionMode.load() == kConnectionModeOffline; }

// Puts the display id into an already built request. A display with no id, or an id of 0 or less,
// is not an error: the request stays as built and 0 is returned.
int CDisplayCommandControlPellar::AddressCommand(CDisplayDevice* device, _CommandInfo& record)
{
    const std::optional<int> id = device->GetDisplayId();
    if (!id || *id <= 0)
        return 0;
    // The addressed frame is put together in a separate buffer and copied over only on success, so
    // a refused prefix leaves the record's request and length unchanged.
    std::array<uint8_t, kCommandFrameCapacity> addressed{};
    int addressedLength = kCommandFrameCapacity;
    if (AddDisplayIdPrefix(*id, record.request.data(), ClampedLength(record.requestLength), addressed.data(),
                           &addressedLength) < 0)
        return kCommandInvalidArgument;
    record.request = addressed;
    record.requestLength = addressedLength;
    return 0;
}

// For failures once a request has been built: the device gets to note the record and code before
// the result is logged. The code comes back unchanged so that callers can return it directly.
int CDisplayCommandControlPellar::Fail(CDisplayDevice* device, _CommandInfo& record, int code)
{
    // What the display answered may be why a read of it came to nothing.
    device->NoteRefusal(record, code);
    return NotBuilt(device, record, code);
}

// For requests the builder refused. It logs without calling NoteRefusal, since nothing was sent
// and the display gave no answer.
int CDisplayCommandControlPellar::NotBuilt(CDisplayDevice* device, _CommandInfo& record, int code)
{
    theMessageManager.LogCommandResult(device->GetSerialNumber(), record);
    return code;
}

// Expects record.request and record.requestLength to be filled in. The id prefix must go in before
// the send, as the manager is handed the record as it stands.
int CDisplayCommandControlPellar::SendBuilt(CDisplayDevice* device, _CommandInfo& record)
{
    if (AddressCommand(device, record) < 0)
        return Fail(device, record, kCommandInvalidArgument);
    // Through the command manager, so that a synchronous send waits for a running batch and
    // holds the transport while it talks to the display.
    record.replyLength = kCommandFrameCapacity;
    record.result = GetDisplayCommandManager().SendCommand(&record, device, true);
    // Exchange passes this length straight to its parser, so it is brought within the frame
    // capacity first.
    record.replyLength = ClampedLength(record.replyLength);
    if (record.result < 0)
        return Fail(device, record, record.result);
    return record.result;
}

// The builder receives the buffer capacity in length and must leave the real frame length there.
// PrepareCommandInfo runs before it, so the frame is written into a prepared record.
int CDisplayCommandControlPellar::SendCommand(CDisplayDevice* device, _CommandInfo& record,
                                              const FrameBuilder& build)
{
    PrepareCommandInfo(record);
    int length = kCommandFrameCapacity;
    const int built = build(record.request.data(), &length);
    // The builder's own code (-1 for a refused value, -700 for an input without a word).
    if (built < 0)
        return NotBuilt(device, record, built);
    record.requestLength = length;
    return SendBuilt(device, record);
}

// Sends the command with an empty parameter and reads the reply under the same command and
// sub-item. A non-negative parse result is flattened to 0, so callers only need to test for a
// negative one.
int CDisplayCommandControlPellar::Query(CDisplayDevice* device, _CommandInfo& record, std::string_view command,
                                        std::string_view subItem, std::string* parameter)
{
    const int result = Exchange(
        device, record,
        [&](uint8_t* frame, int* length) { return FrameTextCommand(command, subItem, {}, frame, length); },
        [&](const uint8_t* reply, int length) { return ReadTextParameter(command, subItem, reply, length, parameter); });
    return result < 0 ? result : 0;
}

// The parser runs only after a successful send. Its non-negative result is returned as is, while a
// negative one goes through Fail, so an unreadable reply is noted on the device like a failed
// send.
int CDisplayCommandControlPellar::Exchange(CDisplayDevice* device, _CommandInfo& record, const FrameBuilder& build,
                                           const std::function<int(const uint8_t* reply, int length)>& parse)
{
    const int sent = SendCommand(device, record, build);
    if (sent < 0)
        return sent;
    const int parsed = parse(record.reply.data(), record.replyLength);
    return parsed < 0 ? Fail(device, record, parsed) : parsed;
}

// The decoder writes to a local, and *value is assigned only when every step succeeded. On failure
// the caller's variable keeps its old content.
int CDisplayCommandControlPellar::QueryValue(CDisplayDevice* device, std::string_view command,
                                             std::string_view subItem, const ParameterDecoder& decode, int* value)
{
    _CommandInfo record;
    std::string parameter;
    const int queried = Query(device, record, command, subItem, &parameter);
    if (queried < 0)
        return queried;
    int decoded = 0;
    const int result = decode(parameter, &decoded);
    if (result < 0)
        return Fail(device, record, result);
    *value = decoded;
    return 0;
}

// With defaultMarker set, a field starting with "DEF" succeeds with -1, which callers must tell
// apart from a real reading. The marker needs a width of at least 3 to fit in the cut. Otherwise
// "045" at width 3 gives 45, with no range test here.
int CDisplayCommandControlPellar::DecodeNumber(const std::string& parameter, int width, bool defaultMarker,
                                               int* value)
{
    const std::string_view cut = CutField(parameter, 0, static_cast<size_t>(width));
    if (defaultMarker && cut.substr(0, 3) == "DEF") {
        *value = -1;
        return 0;
    }
    return CheckNumericField(width, 0, cut, value) ? 0 : kCommandTextMalformed;
}

// Reads only the first character and ignores what follows. A non-digit and a digit outside low to
// high give the same malformed code, and *value is then left alone.
int CDisplayCommandControlPellar::DecodeDigit(const std::string& parameter, int low, int high, int* value)
{
    int digit = 0;
    if (!CheckNumericField(1, 0, CutField(parameter, 0, 1), &digit) || !InRange(digit, low, high))
        return kCommandTextMalformed;
    *value = digit;
    return 0;
}

// Returns the position of the word in the list. Width 0 compares the whole parameter, while
// another width compares just that many leading characters: with kGammaWords and width 2, a
// parameter starting "22" gives 1.
int CDisplayCommandControlPellar::DecodeWord(const std::string& parameter, std::span<const std::string_view> words,
                                             size_t width, int* value)
{
    const int index = FindWord(words, width == 0 ? std::string_view(parameter) : CutField(parameter, 0, width));
    if (index < 0)
        return kCommandTextMalformed;
    *value = index;
    return 0;
}

// Cuts the key by position: "VWB:RGN" gives command "VWB" and sub-item "RGN", skipping the
// character at index 3. A key of four characters or fewer, such as "IMS:", leaves the sub-item
// empty.
int CDisplayCommandControlPellar::SplitCommandFrame(const _CommandInfo& record, std::string& command,
                                                    std::string& subItem)
{
    const std::string key = CommandKeyText(record).substr(0, kCommandKeyCapacity - 1);
    command = key.size() > 3 ? key.substr(0, 3) : key;
    subItem.clear();
    if (key.size() > 4) {
        const int modelType = ModelType.load();
        // On model types 20 and 25, an SBI request of length 8 or 15 has a two-letter sub-item.
        // Taking three characters there would pull in the one after it.
        const bool twoLetters = (modelType == 20 || modelType == 25) && EqualsCommandName(command, "SBI") &&
                                (record.requestLength == 8 || record.requestLength == 15);
        subItem = key.substr(4, twoLetters ? 2 : 3);
    }
    return 0;
}

// Tells whether a raw request switches to exactly this input code. The echo is searched for rather
// than expected at the start, so text in front of it, such as an id prefix, does not matter.
bool CDisplayCommandControlPellar::IsInputChangeTo(const uint8_t* request, int requestLength,
                                                   const std::string& inputCode)
{
    if (request == nullptr)
        return false;
    // Zero-filled and one byte larger than the longest copy, so the text always ends in a zero and
    // the string_view built from it stays inside the buffer.
    std::array<char, kCommandFrameCapacity + 2> buffer{};
    std::memcpy(buffer.data(), request, static_cast<size_t>(std::clamp(requestLength, 0, kCommandFrameCapacity + 1)));
    const std::string_view text(buffer.data());
    const size_t found = text.find(kInputChangeEcho);
    if (found == std::string_view::npos)
        return false;
    std::string_view rest = text.substr(found + kInputChangeEcho.size());
    // remove_suffix on an empty view is undefined, so a request that stops right after the echo is
    // turned away first.
    if (rest.empty())
        return false;
    // Drops the single character that closes the frame, so "HM1" plus one closing character
    // compares equal to "HM1".
    rest.remove_suffix(1);
    return rest == inputCode;
}

// A null device gives E_POINTER, but a device of another kind is skipped with 0. record.result is
// not tested here, so callers must pass only requests whose values should reach the model.
int CDisplayCommandControlPellar::ApplyCommandInfo(CDisplayDevice* device, const _CommandInfo& record)
{
    if (device == nullptr)
        return E_POINTER;
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return 0;
    std::string command;
    std::string subItem;
    SplitCommandFrame(record, command, subItem);
    ApplyPictureRow(*pellar, command, subItem, record);
    ApplyOtherRow(*pellar, command, subItem, record);
    return 0;
}

// Each command's branch ends in a return, so that its items never reach the VPC handling at the
// bottom, which has no command test of its own.
void CDisplayCommandControlPellar::ApplyPictureRow(CPellarDisplayDevice& device, const std::string& command,
                                                   const std::string& subItem, const _CommandInfo& record)
{
    const uint8_t* request = record.request.data();
    const int length = ClampedLength(record.requestLength);
    std::string parameter;
    int value = 0;

    if (EqualsCommandName(command, "IMS")) {
        // The number in the frame is relative to the current input family. The model code is the
        // family base plus that number, and a negative base means the request is not applied.
        const int base = GetInputFamilyBase(GetInputFamily());
        if (base >= 0 && ParseSetInputChangeFrame(request, length, &value) >= 0)
            device.SelectInput(base + value);
        return;
    }
    if (EqualsCommandName(command, "DAM")) {
        if (RequestParameter(record, "DAM", {}, &parameter) && DecodeWord(parameter, kAspectWords, 0, &value) >= 0)
            device.SetAspect(value);
        return;
    }
    // The remaining rows carry their sub-item in the echo.
    const bool known = EqualsCommandName(command, "VPC") || EqualsCommandName(command, "VWB") ||
                       EqualsCommandName(command, "SSG") || EqualsCommandName(command, "CTP") ||
                       EqualsCommandName(command, "BTG");
    if (!known)
        return;
    // A BTG sub-item other than MOD is treated as BLT, and the parameter is then looked up under
    // that name further down.
    const std::string item = EqualsCommandName(command, "BTG") && subItem != "MOD" ? std::string("BLT") : subItem;

    if (EqualsCommandName(command, "VPC") && item == "MEN") {
        // Same scheme as for inputs: the parsed number is an offset from the current picture mode
        // family's base.
        const int base = GetPictureModeFamilyBase(GetPictureModeFamily());
        if (base >= 0 && ParseSetPictureModeFrame(request, length, &value) >= 0)
            device.SelectPictureMode(base + value);
        return;
    }
    if (EqualsCommandName(command, "VWB")) {
        const bool driveForm = GetWhiteBalanceCommandForm() == 1;
        // The channel is also the index into the setter tables below: 0 red, 1 green, 2 blue. The
        // -1 lets items such as GMM or CML pass on to their own branches.
        const int channel = item == "RDR" || item == "RGN" || item == "RCT" || item == "RBS"   ? 0
                            : item == "GDR" || item == "GGN" || item == "GCT" || item == "GBS" ? 1
                            : item == "BDR" || item == "BGN" || item == "BCT" || item == "BBS" ? 2
                                                                                               : -1;
        // The channel items not listed here, ending in CT or BS, are the ones stored as offsets.
        const bool gain = item == "RDR" || item == "RGN" || item == "GDR" || item == "GGN" || item == "BDR" ||
                          item == "BGN";
        if (channel >= 0) {
            // Red asks the device's own model; the rest the current model (the same for the wall).
            const bool drive = channel == 0 ? device.GetModelType() == 4 : driveForm;
            // Two choices pick one of four parsers. For "GCT" with the drive form in use, channel
            // is 1 and gain is false, so ParseSetCutoffFrame reads the value and SetOffsetG stores
            // it.
            const int parsed = gain ? (drive ? ParseSetDriveFrame(channel, request, length, &value)
                                             : ParseSetGainFrame(channel, request, length, &value))
                                    : (drive ? ParseSetCutoffFrame(channel, request, length, &value)
                                             : ParseSetBiasFrame(channel, request, length, &value));
            if (parsed < 0)
                return;
            using Setter = void (CDisplayDevice::*)(int);
            // Both tables must keep the order red, green, blue, because they are indexed by
            // channel.
            static constexpr std::array<Setter, 3> gains{&CDisplayDevice::SetGainR, &CDisplayDevice::SetGainG,
                                                         &CDisplayDevice::SetGainB};
            static constexpr std::array<Setter, 3> offsets{&CDisplayDevice::SetOffsetR, &CDisplayDevice::SetOffsetG,
                                                           &CDisplayDevice::SetOffsetB};
            (device.*(gain ? gains : offsets)[static_cast<size_t>(channel)])(value);
            return;
        }
        // "24" is at position 2 and is stored as 258. "DC" would be 261 and is accepted only for
        // model group 4.
        if (item == "GMM") {
            if (RequestParameter(record, "VWB", "GMM", &parameter) &&
                DecodeWord(parameter, kGammaWords, 2, &value) >= 0 &&
                (value != kGammaDcIndex || GetModelGroup() == 4))
                device.SetGamma(kCodeBase + value);
            return;
        }
        if (item == "CMF") {
            if (RequestParameter(record, "VWB", "CMF", &parameter) && LeadingDigits(parameter, 1, &value) &&
                InRange(value, 0, 2))
                device.SetColorMatchingFunction(value);
            return;
        }
        if (item == "CML") {
            int color = 0, hue = 0, saturation = 0, level = 0;
            if (ParseSet6SegmentColorValueFrame(request, length, &color, &hue, &saturation, &level) < 0 ||
                !InRange(color, 0, 5))
                return;
            // The three parts are tested one by one, so a hue outside its range is skipped while a
            // valid saturation and level are still stored. The middle argument picks the part: 0
            // hue, 1 saturation, 2 level.
            if (InRange(hue, -511, 511))
                device.Set6SegmentColorValue(color, 0, hue);
            if (InRange(saturation, -127, 127))
                device.Set6SegmentColorValue(color, 1, saturation);
            if (InRange(level, -127, 127))
                device.Set6SegmentColorValue(color, 2, level);
            return;
        }
        if (item == "CWL") {
            int axis = 0, hue = 0, saturation = 0, level = 0;
            if (ParseSet12SegmentColorValueFrame(request, length, &axis, &hue, &saturation, &level) < 0)
                return;
            device.Set12SegmentColorValue(axis, 0, hue);
            device.Set12SegmentColorValue(axis, 1, saturation);
            device.Set12SegmentColorValue(axis, 2, level);
            return;
        }
        if (item == "CAL") {
            // Leaving white-balance calibration brings the on-screen display back.
            if (ParseCalibrationReply(request, length, &value) >= 0 && value == 0)
                device.SetOnScreenDisplay(1);
        }
        // VWB items that match no branch end here without touching the model.
        return;
    }
    if (EqualsCommandName(command, "SSG")) {
        if (item == "DBC" && RequestParameter(record, "SSG", "DBC", &parameter) &&
            LeadingDigits(parameter, 1, &value) && InRange(value, 0, 1))
            device.SetDynamicBacklight(value);
        return;
    }
    if (EqualsCommandName(command, "CTP")) {
        if (item == "CGP") {
            if (ParseSetColorMatchingTestPatternFrame(request, length, &value) >= 0 && InRange(value, 0, 6))
                device.SetColorMatchingTestPattern(value);
        } else if (item == "CMG") {
            int color = 0;
            std::array<int, 3> rgb{};
            if (ParseSetColorMatchingValueFrame(request, length, &color, &rgb[0], &rgb[1], &rgb[2]) < 0 ||
                !InRange(color, 0, 5))
                return;
            // Components are also judged separately: for 100, 3000, 200 the first and third are
            // stored and the second keeps its old value.
            for (int component = 0; component < 3; ++component) {
                if (InRange(rgb[static_cast<size_t>(component)], 0, 2048))
                    device.SetColorMatchingValue(color, component, rgb[static_cast<size_t>(component)]);
            }
        }
        return;
    }
    if (EqualsCommandName(command, "BTG")) {
        if (!RequestParameter(record, "BTG", item, &parameter) || !LeadingDigits(parameter, 1, &value))
            return;
        // The ranges differ: 0 is a valid function value for MOD but is ignored for BLT, which
        // starts at 1.
        if (item == "MOD" && InRange(value, 0, 2))
            device.SetBeamtagFunction(value);
        else if (item == "BLT" && InRange(value, 1, 3))
            device.SetBeamtagBacklight(value);
        return;
    }

    // "VPC" rows on the current picture setting.
    if (!RequestParameter(record, "VPC", item, &parameter))
        return;
    using PictureSetter = void (CPellarDisplayDevice::*)(int);
    // These six items share one format, three digits from 0 to 100, so adding another of that kind
    // takes only a table entry.
    static const std::array<std::pair<std::string_view, PictureSetter>, 6> pictureValues{{
        {"BLT", &CPellarDisplayDevice::SetBackLight},
        {"PIC", &CPellarDisplayDevice::SetContrast},
        {"BLK", &CPellarDisplayDevice::SetBrightness},
        {"COL", &CPellarDisplayDevice::SetColor},
        {"TIN", &CPellarDisplayDevice::SetTint},
        {"SHP", &CPellarDisplayDevice::SetSharpness},
    }};
    for (const auto& [word, setter] : pictureValues) {
        if (item != word)
            continue;
        // "DEF" asked for the display's default, which the model does not know.
        if (CutField(parameter, 0, 3) != "DEF" && LeadingDigits(parameter, 3, &value) && InRange(value, 0, 100))
            (device.*setter)(value);
        // A matched item ends here even when its value was refused, so it is not tried against the
        // names below.
        return;
    }
    if (item == "TMP") {
        if (DecodeWord(parameter, kColorTemperatureWords, 0, &value) >= 0)
            device.SetColorTemperature(kCodeBase + value);
    } else if (item == "DCO") {
        // Two digits are read because the top value, 10, needs both.
        if (LeadingDigits(parameter, 2, &value) && InRange(value, 0, 10))
            device.SetDynamicContrast(value);
    } else if (item == "PAJ") {
        if (!LeadingDigits(parameter, 1, &value))
            return;
        // The same item sets a different property depending on the model group: 0 to 3 for group
        // 4, on or off for group 1. Other groups ignore it.
        const int group = GetModelGroup();
        if (group == 4 && InRange(value, 0, 3))
            device.SetColorEnhancement(value);
        else if (group == 1 && InRange(value, 0, 1))
            device.SetColorEnhancementSwitch(value);
    } else if (item == "SRC") {
        if (LeadingDigits(parameter, 1, &value) && InRange(value, 0, 3))
            device.SetRefineEnhancer(value);
    } else if (item == "SHE") {
        // The stored level is the position in the list, one less than the digit sent: "1" gives 0
        // and "2" gives 1.
        if (DecodeWord(parameter, kEnhanceLevelWords, 1, &value) >= 0)
            device.SetEnhanceLevel(value);
    } else if (item == "GRS") {
        if (LeadingDigits(parameter, 1, &value) && InRange(value, 0, 1))
            device.SetGradationSmoother(value);
    }
}
