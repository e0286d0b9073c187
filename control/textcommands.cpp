/*
 * Turns values into text frames for power, input, audio mute, aspect, identity and ID set-up, and
 * turns frames and replies back into values. Builders form a parameter and pass it to the shared
 * framing helpers; most parsers fetch the parameter with ReadTextParameter, check it, and write
 * their outputs only once everything has been accepted. Input codes travel as list indexes, so
 * building and parsing agree only while the current input family stays the same. The frequency
 * layout likewise depends on ModelType at the time of the call.
 */
#include "control/textcommands.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/inputcodetable.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"

namespace {

// The position is the aspect code callers pass, so reordering the words changes what each code
// sends.
constexpr std::string_view kAspectWords[] = {"FULL", "NORM", "ZOOM", "ZOM2",
                                                "NATV", "HFIT", "VFIT"};

constexpr std::string_view kModelNamePrefix = "OV-";

// Model codes as the displays report them: screen size and series.
constexpr std::string_view kModelCodes[] = {
    "32PA", "43PA", "46PA", "49PA", "55PA", "65PA", "75PA", "86PA", "32PB", "43PB", "46PB",
    "49PB", "55PB", "65PB", "75PB", "86PB", "32PC", "43PC", "46PC", "49PC", "55PC", "65PC",
    "75PC", "86PC", "32PE", "43PE", "46PE", "49PE", "55PE", "65PE", "75PE", "86PE", "32PH",
    "43PH", "46PH", "49PH", "55PH", "65PH", "75PH", "86PH", "32PS", "43PS", "46PS", "49PS",
    "55PS", "65PS", "75PS", "86PS", "32PU", "43PU", "46PU", "49PU", "55PU", "65PU", "75PU",
    "86PU", "32PV", "43PV", "46PV", "49PV", "55PV", "65PV", "75PV", "86PV", "32PX",
};
// Eight series in eight sizes make 64 codes, and 32PX is the 65th.
static_assert(std::size(kModelCodes) == 65);

// Frequency fields of the QFR reply by model: model type 4 has 5-character fields.
struct FrequencyLayout {
    // Offsets count from 0 in the parameter. The character at 0 and the one between the two fields
    // are skipped: with width 6 the fields cover 1-6 and 8-13, with width 5 they cover 1-5 and
    // 7-11.
    size_t width;
    size_t horizontalStart;
    size_t verticalStart;
};

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // The four-iterator form of equal also compares the lengths, so a code followed by a blank
    // does not match. Only A-Z are folded, independent of the locale.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The decimal number (digits, with an optional fraction) a field starts with; empty when it does
// not start with one. A frequency is never negative, "nan" or "inf": from_chars would read those
// too, so the number must start with a digit or its decimal point.
std::optional<double> LeadingNumber(std::string_view field)
{
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    // from_chars does not accept a leading plus sign, so one is removed here.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty() || ((field.front() < '0' || field.front() > '9') && field.front() != '.'))
        return std::nullopt;
    double value = 0.0;
    // Reading stops at the first character that does not belong to the number, so "60.0Hz" gives
    // 60.0. A lone "." or a value out of range sets error and yields no number.
    const auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    return error == std::errc() ? std::optional<double>(value) : std::nullopt;
}

} // namespace

int BuildPowerCommand(int onFlag, uint8_t* frame, int* length)
{
    // Only the low byte counts: 257 sends PON, while 2 sends POF.
    return BuildTextFrame(LowByte(onFlag) == 1 ? "PON" : "POF", {}, {}, frame, length);
}

int BuildGetPowerStateCommand(uint8_t* frame, int* length)
{
    return BuildTextFrame("QPW", {}, {}, frame, length);
}

int BuildSetInputChangeCommand(int index, uint8_t* frame, int* length)
{
    const std::span<const std::string_view> codes = GetInputCodeList(GetInputFamily());
    // Without this check a family that has no list would be reported as a bad index (-1) instead
    // of -700.
    if (codes.empty())
        return kCommandTextMalformed;
    return BuildWordCommand("IMS", {}, codes, index, frame, length);
}

int BuildSetAudioMuteCommand(int value, uint8_t* frame, int* length)
{
    // 259 is sent as 3; -1 becomes 255, exceeds 9 and is refused.
    return BuildDigitCommand("AMT", {}, LowByte(value), 9, frame, length);
}

int BuildSetAspectChangeCommand(int index, uint8_t* frame, int* length)
{
    // The index is not reduced to its low byte, so 256 is refused rather than taken as 0.
    return BuildWordCommand("DAM", {}, kAspectWords, index, frame, length);
}

int BuildGetModelNameCommand(uint8_t* frame, int* length)
{
    return BuildTextFrame("QMN", {}, {}, frame, length);
}

int BuildGetSoftVersionCommand(uint8_t* frame, int* length)
{
    return BuildTextFrame("QRV", {}, {}, frame, length);
}

int BuildClearOnScreenDisplayCommand(uint8_t* frame, int* length)
{
    return BuildTextFrame("VDO", {}, {}, frame, length);
}

int BuildStartAutoIdSettingCommand(int firstId, int networkFlag, int serialFlag, uint8_t* frame,
                                   int* length)
{
    if (firstId < -1 || firstId > kMaxDisplayId)
        return kCommandInvalidArgument;
    // First ID 5 with the network flag set and the serial flag clear gives "00510". The range
    // check above keeps the number within its three digits, so the result of AppendDecimalField is
    // not needed.
    std::string parameter;
    if (firstId == -1)
        parameter = "AUT";
    else
        AppendDecimalField(&parameter, firstId, 3, false);
    // The two flags are read differently: any nonzero network flag counts as set, but the serial
    // flag needs a low byte of 1. A 2 therefore gives "1" for the first and "0" for the second.
    parameter.push_back(networkFlag != 0 ? '1' : '0');
    parameter.push_back(LowByte(serialFlag) == 1 ? '1' : '0');
    return BuildTextFrame("AID", {}, parameter, frame, length);
}

int BuildSetSerialIdFunctionCommand(int /*unused*/, uint8_t* frame, int* length)
{
    return BuildTextFrame("SID", "SID", "1", frame, length);
}

int ParseGetPowerStateReply(const uint8_t* reply, int length, int* powerState)
{
    if (powerState == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("QPW", {}, reply, length, &parameter);
    if (result < 0)
        return result;
    // The state is the wire digit plus one, so 0 is not a state this parser reports. The whole
    // parameter must be that single digit.
    if (parameter == "0")
        *powerState = 1;
    else if (parameter == "1")
        *powerState = 2;
    else
        return kCommandTextMalformed;
    return kCommandSuccess;
}

int ParseSetInputChangeFrame(const uint8_t* frame, int length, int* index)
{
    if (frame == nullptr || length <= 0 || index == nullptr)
        return kCommandInvalidArgument;
    std::string_view text(reinterpret_cast<const char*>(frame), static_cast<size_t>(length));
    text = text.substr(0, text.find('\0'));
    std::string before;
    std::string after;
    // Text before "IMS:" is split off and not examined. The test for an empty rest must come
    // before pop_back, which is undefined on an empty string.
    if (!SplitAtDelimiter(text, "IMS:", &before, &after) || after.empty())
        return kCommandTextMalformed;
    after.pop_back();  // the ETX
    const int found = GetInputCodeIndex(after);
    // The rest is empty here when nothing but the ETX followed "IMS:"; that is rejected whatever
    // the lookup returned.
    if (after.empty() || found < 0)
        return kCommandTextMalformed;
    *index = found;
    return kCommandSuccess;
}

int ParseGetInputChangeReply(const uint8_t* reply, int length, int* index)
{
    if (index == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("QMI", {}, reply, length, &parameter);
    if (result < 0)
        return result;
    // Characters after the third are ignored here, whereas the set-frame parser looks up the
    // entire remaining text.
    const int found = GetInputCodeIndex(CutField(parameter, 0, 3));
    if (found < 0)
        return kCommandTextMalformed;
    *index = found;
    return kCommandSuccess;
}

int ParseGetModelNameReply(const uint8_t* reply, int length, std::string* modelName)
{
    if (modelName == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("QMN", {}, reply, length, &parameter);
    if (result < 0)
        return result;
    modelName->assign(CutField(parameter, 0, kModelNameMaxLength));
    return kCommandSuccess;
}

int ParseGetSoftVersionReply(const uint8_t* reply, int length, std::string* version)
{
    if (version == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("QRV", {}, reply, length, &parameter);
    if (result < 0)
        return result;
    // Exactly six characters pass this check and give an empty version with success.
    if (parameter.size() < 6)
        return kCommandTextMalformed;
    version->assign(CutField(parameter, 6, kSoftVersionMaxLength));
    return kCommandSuccess;
}

int ParseGetFrequencyReply(const uint8_t* reply, int length, double* horizontal,
                           double* vertical)
{
    if (horizontal == nullptr || vertical == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("QFR", {}, reply, length, &parameter);
    if (result < 0)
        return result;
    const FrequencyLayout layout = ModelType.load() == 4 ? FrequencyLayout{5, 1, 7}
                                                       : FrequencyLayout{6, 1, 8};
    // One character of the vertical field is enough to pass: at least 8 characters for model type
    // 4 and 9 otherwise. CutField then returns a shortened field.
    if (parameter.size() <= layout.verticalStart)
        return kCommandTextMalformed;
    // A field that is no number is no frequency the display gave.
    const std::optional<double> h = LeadingNumber(CutField(parameter, layout.horizontalStart, layout.width));
    const std::optional<double> v = LeadingNumber(CutField(parameter, layout.verticalStart, layout.width));
    // Both fields are converted before either output is written, so a bad vertical value leaves
    // horizontal unchanged too.
    if (!h || !v)
        return kCommandTextMalformed;
    *horizontal = *h;
    *vertical = *v;
    return kCommandSuccess;
}

int NormalizeModelName(std::string* text)
{
    if (text == nullptr)
        return 1;
    for (std::string_view code : kModelCodes) {
        // The name is built from the table's spelling, so "55pe" becomes "OV-55PE". A name that
        // already has the prefix matches no code and returns 1 unchanged.
        if (EqualIgnoringCase(*text, code)) {
            std::string name(kModelNamePrefix);
            name.append(code);
            *text = name.substr(0, kModelNameMaxLength);
            return 0;
        }
    }
    return 1;
}
