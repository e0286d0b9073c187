/*
 * Builds and parses the text frames for the colour-matching test pattern, the 6- and 12-segment
 * colour corrections and the colour-matching values. Each public setter checks its ranges and
 * hands over to a shared builder or frames the pattern itself, while the public parsers pass
 * command names, code width and sign position to three shared parsers. A value parameter is a
 * colour or axis code followed by three four-character fields. Set frames and get replies use
 * different command words (VWB and QWB, CTP and QTP), but the same layout.
 */
#include "control/textcolormatching.h"

#include <array>
#include <span>
#include <string>

#include "control/textcommandsupport.h"
#include "control/textframe.h"

namespace {


// Only the 6-segment hue has this wide range; the 12-segment hue shares the limit of 127 with
// saturation and value.
constexpr int kMaxHue6Segment = 511;
constexpr int kMaxColorSegmentValue = 127;
constexpr int kMaxColorMatchingValue = 2048;
// The widest permitted values, such as -511 and 2048, just fill four characters. A larger limit
// would need a wider field in both the builders and the parsers.
constexpr int kValueFieldWidth = 4;

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Does no range check of its own and ignores the result of AppendDecimalField, so callers must
// limit the values first.
int BuildColorValues(std::string_view command, std::string_view subCommand, std::string_view code,
                     int v1, int v2, int v3, uint8_t* frame, int* length)
{
    std::string parameter(code);
    for (int v : {v1, v2, v3})
        AppendDecimalField(&parameter, v, kValueFieldWidth, true);
    return BuildTextFrame(command, subCommand, parameter, frame, length);
}

// Serves both the sent frame and the reply, which differ only in the command word. Characters
// after the second are ignored.
int ParsePattern(std::string_view command, const uint8_t* bytes, int length, int* pattern)
{
    if (pattern == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, "CGP", bytes, length, &parameter);
    if (result < 0)
        return result;
    if (parameter.size() < 2)
        return kCommandTextMalformed;
    const char digit = parameter[1];
    // The digit is tested before the letter because pattern off has no colour of its own: any
    // first character followed by 0 is accepted as off.
    if (digit == '0') {
        *pattern = kColorMatchingPatternOff;
        return kCommandSuccess;
    }
    if (digit != '1')
        return kCommandTextMalformed;
    // Patterns are the colour's index plus one, the reverse of the pattern - 1 in the builder. An
    // unknown letter still writes *pattern, so callers must go by the result code.
    const int color = FindWord(ColorLetterCodes, parameter.substr(0, 1));
    *pattern = color + 1;
    return color < 0 ? kCommandTextMalformed : kCommandSuccess;
}

// Reads the three four-character fields after a code of codeWidth characters, writing each
// valid one; stops at the first invalid field.
bool ReadValueFields(std::string_view parameter, size_t codeWidth, int signPosition, int* v1,
                     int* v2, int* v3)
{
    int* outputs[] = {v1, v2, v3};
    for (size_t i = 0; i < 3; ++i) {
        // A one-character code puts the fields at 1, 5 and 9, a two-character code at 2, 6 and 10.
        const size_t position = codeWidth + i * kValueFieldWidth;
        // A missing field is caught here, before anything is cut from beyond the end of the text.
        if (position >= parameter.size())
            return false;
        int number = 0;
        if (!CheckNumericField(kValueFieldWidth, signPosition,
                               CutField(parameter, position, kValueFieldWidth), &number))
            return false;
        *outputs[i] = number;
    }
    return true;
}

// Also reports which colour or axis the frame names, as an index into codes. The outputs are
// filled step by step, so after a malformed value field *index and the earlier values have already
// changed.
int ParseSetColorValues(std::string_view command, std::string_view subCommand,
                        std::span<const std::string_view> codes, int signPosition,
                        const uint8_t* bytes, int length, int* index, int* v1, int* v2, int* v3)
{
    if (index == nullptr || v1 == nullptr || v2 == nullptr || v3 == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, subCommand, bytes, length, &parameter);
    if (result < 0)
        return result;
    // The first code's length stands for the whole list, so codes must not be empty and its
    // entries must be equally long.
    const size_t codeWidth = codes[0].size();
    const int found = FindWord(codes, CutField(parameter, 0, codeWidth));
    if (found < 0)
        return kCommandTextMalformed;
    *index = found;
    return ReadValueFields(parameter, codeWidth, signPosition, v1, v2, v3) ? kCommandSuccess
                                                                          : kCommandTextMalformed;
}

// The code at the start is skipped by width and not compared with anything. The caller has to know
// which colour or axis it asked for.
int ParseGetColorValues(std::string_view command, std::string_view subCommand, size_t codeWidth,
                        int signPosition, const uint8_t* bytes, int length, int* v1, int* v2,
                        int* v3)
{
    if (v1 == nullptr || v2 == nullptr || v3 == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, subCommand, bytes, length, &parameter);
    if (result < 0)
        return result;
    return ReadValueFields(parameter, codeWidth, signPosition, v1, v2, v3) ? kCommandSuccess
                                                                          : kCommandTextMalformed;
}

} // namespace

int BuildSetColorMatchingTestPatternCommand(int pattern, uint8_t* frame, int* length)
{
    if (pattern < 0 || pattern >= kColorMatchingPatternCount)
        return kCommandInvalidArgument;
    // Off is sent with the letter R as a filler. Pattern 2 takes the letter at index 1 and appends
    // 1.
    std::string parameter = pattern == kColorMatchingPatternOff
                                ? "R0"
                                : std::string(ColorLetterCodes[static_cast<size_t>(pattern - 1)]) + "1";
    return BuildTextFrame("CTP", "CGP", parameter, frame, length);
}

int BuildSet6SegmentColorValueCommand(int color, int hue, int saturation, int value,
                                      uint8_t* frame, int* length)
{
    // The colour is checked along with the values because it indexes ColorLetterCodes below.
    if (!Within(hue, -kMaxHue6Segment, kMaxHue6Segment) ||
        !Within(saturation, -kMaxColorSegmentValue, kMaxColorSegmentValue) ||
        !Within(value, -kMaxColorSegmentValue, kMaxColorSegmentValue) || !Within(color, 0, 5))
        return kCommandInvalidArgument;
    return BuildColorValues("VWB", "CML", ColorLetterCodes[static_cast<size_t>(color)], hue,
                            saturation, value, frame, length);
}

int BuildSet12SegmentColorValueCommand(int axis, int hue, int saturation, int value,
                                       uint8_t* frame, int* length)
{
    for (int v : {hue, saturation, value}) {
        if (!Within(v, -kMaxColorSegmentValue, kMaxColorSegmentValue))
            return kCommandInvalidArgument;
    }
    // Keeps the index into ColorAxisCodes within its twelve axes, 0 to 11.
    if (!Within(axis, 0, 11))
        return kCommandInvalidArgument;
    return BuildColorValues("VWB", "CWL", ColorAxisCodes[static_cast<size_t>(axis)], hue, saturation,
                            value, frame, length);
}

int BuildSetColorMatchingValueCommand(int color, int red, int green, int blue, uint8_t* frame,
                                      int* length)
{
    // These values have no negative range, unlike the segment corrections; that is why their
    // parsers pass sign position 0 instead of 1.
    for (int v : {red, green, blue}) {
        if (!Within(v, 0, kMaxColorMatchingValue))
            return kCommandInvalidArgument;
    }
    if (!Within(color, 0, 5))
        return kCommandInvalidArgument;
    return BuildColorValues("CTP", "CMG", ColorLetterCodes[static_cast<size_t>(color)], red, green,
                            blue, frame, length);
}

int ParseSetColorMatchingTestPatternFrame(const uint8_t* frame, int length, int* pattern)
{
    return ParsePattern("CTP", frame, length, pattern);
}

int ParseGetColorMatchingTestPatternReply(const uint8_t* reply, int length, int* pattern)
{
    return ParsePattern("QTP", reply, length, pattern);
}

int ParseSet6SegmentColorValueFrame(const uint8_t* frame, int length, int* color, int* hue,
                                    int* saturation, int* value)
{
    // The 1 is the sign position that goes with signed values; the code width is taken from
    // ColorLetterCodes.
    return ParseSetColorValues("VWB", "CML", ColorLetterCodes, 1, frame, length, color, hue,
                               saturation, value);
}

int ParseSet12SegmentColorValueFrame(const uint8_t* frame, int length, int* axis, int* hue,
                                     int* saturation, int* value)
{
    return ParseSetColorValues("VWB", "CWL", ColorAxisCodes, 1, frame, length, axis, hue, saturation,
                               value);
}

int ParseSetColorMatchingValueFrame(const uint8_t* frame, int length, int* color, int* red,
                                    int* green, int* blue)
{
    return ParseSetColorValues("CTP", "CMG", ColorLetterCodes, 0, frame, length, color, red, green,
                               blue);
}

int ParseGet6SegmentColorValueReply(const uint8_t* reply, int length, int* hue, int* saturation,
                                    int* value)
{
    // The first 1 is the code width, the second the sign position.
    return ParseGetColorValues("QWB", "CML", 1, 1, reply, length, hue, saturation, value);
}

int ParseGet12SegmentColorValueReply(const uint8_t* reply, int length, int* hue,
                                     int* saturation, int* value)
{
    // Axis codes take two characters, so the first value starts at index 2.
    return ParseGetColorValues("QWB", "CWL", 2, 1, reply, length, hue, saturation, value);
}

int ParseGetColorMatchingValueReply(const uint8_t* reply, int length, int* red, int* green,
                                    int* blue)
{
    return ParseGetColorValues("QTP", "CMG", 1, 0, reply, length, red, green, blue);
}
