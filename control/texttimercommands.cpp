/*
 * Turns clock, backup-input and multi-screen settings into text command frames, and reads the same
 * settings back from set frames and query replies. On the way out, a public builder checks its
 * arguments, assembles the parameter text and hands it to BuildTextFrame or one of the shared word
 * and digit helpers. On the way in, ReadTextParameter isolates the text behind the command and
 * sub-item, and fixed character offsets then split it up, so a builder's layout and the matching
 * parser's offsets must change together. Set and query variants share one reader and differ mainly
 * in the command word. No state is kept here, but input codes depend on the current model's input
 * family.
 */
#include "control/texttimercommands.h"

#include <initializer_list>
#include <iterator>
#include <span>

#include "control/inputcodetable.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"

namespace {

// The position in the table is the day index callers pass, so the order is part of the interface;
// "EVD" must stay at 7 to match kEveryDay.
constexpr std::string_view kDayWords[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN", "EVD"};
// Indexed by kInputChangeModeOff to kInputChangeModeOn (0-3), so the words must keep the order of
// those constants.
constexpr std::string_view kInputChangeModeWords[] = {"OFF", "QIC", "NOR", "ON"};
// The index is the source number that callers pass in and that the parsers hand back, so
// reordering would silently change the meaning of stored numbers. For example "HM1" is 1 and "DP1"
// is 5.
constexpr std::string_view kBackupInputCodes[] = {"NON", "HM1", "HM2", "HM3", "UC1", "DP1",
                                                  "VK1", "DV1", "DV2", "PC1", "YP1", "VD1",
                                                  "UD1", "MV1", "WB1", "SD1", "QN1", "SL1"};
// Catches an entry added or dropped without adjusting the count that BuildBackupModeCommand uses
// as its index bound. It does not notice a changed order.
static_assert(std::size(kBackupInputCodes) == kBackupInputSourceCount);

constexpr size_t kBackupCodeWidth = 3;
// Two three-character input codes come before the flag, which puts it at offset 6.
constexpr size_t kOffModeFlagPosition = 6;

// Common builder of the quick, normal and on modes, which differ only in the mode word. Primary 1,
// secondary 2 and flag 1 give the parameter "HM1HM21", the layout ParseBackupMode takes apart.
int BuildBackupModeCommand(std::string_view mode, int autoSwitchBack, int primary, int secondary,
                           uint8_t* frame, int* length)
{
    // Both numbers index the code table directly below, so negative and too large values have to
    // be turned away first.
    if (primary < 0 || primary >= kBackupInputSourceCount || secondary < 0 ||
        secondary >= kBackupInputSourceCount)
        return kCommandInvalidArgument;
    std::string parameter(kBackupInputCodes[static_cast<size_t>(primary)]);
    parameter.append(kBackupInputCodes[static_cast<size_t>(secondary)]);
    // Only a low byte of exactly 1 switches the flag on; 2 gives '0' here, whereas
    // BuildSetInputChangeModeOffCommand would send the digit 2 as it is.
    parameter.push_back(LowByte(autoSwitchBack) == 1 ? '1' : '0');
    return BuildTextFrame("SBI", mode, parameter, frame, length);
}

// Reads the switch-back flag of the off mode for set frames and replies alike. isSetFrame selects
// the two differences: a set frame may come without a parameter, and a reply may carry the mode
// word instead of input codes. The flag is written only when success is returned.
int ParseOffMode(std::string_view command, bool isSetFrame, const uint8_t* bytes, int length,
                 bool* autoSwitchBack)
{
    if (autoSwitchBack == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, "OFF", bytes, length, &parameter);
    if (result < 0)
        return result;
    // The bare mode command from BuildSetInputChangeModeCommand has no parameter, so this is a
    // legal frame that simply says nothing about the flag. The result is positive, not an error,
    // and the caller's flag keeps its value.
    if (parameter.empty() && isSetFrame)
        return kCommandNoParameter;
    // Guarantees that the substr below starts inside or exactly at the end of the text, and that
    // parameter[0] exists for the later test.
    if (parameter.size() < kOffModeFlagPosition)
        return kCommandTextMalformed;
    // Takes everything from offset 6 to the end, not one character, so trailing text makes the
    // flag invalid. "NONNON1" leaves "1" and yields true, while "NONNON12" leaves "12" and does
    // not count as a flag.
    const std::string_view flag = std::string_view(parameter).substr(kOffModeFlagPosition);
    int digit = 0;
    if (CheckNumericField(1, 0, flag, &digit)) {
        // A digit from 2 to 9 is rejected at once, even in a reply beginning with 'O'; the
        // fallback below is only for a remainder that is not a single digit.
        if (digit > 1)
            return kCommandTextMalformed;
        *autoSwitchBack = digit == 1;
        return kCommandSuccess;
    }
    // Some displays answer the off mode with the mode word in place of the input codes.
    if (!isSetFrame && parameter[0] == 'O') {
        *autoSwitchBack = false;
        return kCommandSuccess;
    }
    return kCommandTextMalformed;
}

// Reads primary code, secondary code and flag of one backup mode. Success promises only a valid
// primary: the secondary and the flag may be left untouched, so callers should set them to
// sensible defaults beforehand. "HM1HM21" gives primary 1, secondary 2 and true.
int ParseBackupMode(std::string_view command, std::string_view mode, bool isSetFrame,
                    const uint8_t* bytes, int length, bool* autoSwitchBack, int* primary,
                    int* secondary)
{
    if (autoSwitchBack == nullptr || primary == nullptr || secondary == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, mode, bytes, length, &parameter);
    if (result < 0)
        return result;
    // As in the off mode, a set frame holding just the mode word is reported as having no
    // parameter. An empty reply goes on and fails at the primary code.
    if (parameter.empty() && isSetFrame)
        return kCommandNoParameter;
    const int primaryIndex = FindWord(kBackupInputCodes, CutField(parameter, 0, kBackupCodeWidth));
    if (primaryIndex < 0)
        return kCommandTextMalformed;
    *primary = primaryIndex;
    // The primary has already been stored at this point, so a malformed result can still come with
    // a changed *primary.
    if (parameter.size() < 2 * kBackupCodeWidth)
        return kCommandTextMalformed;
    const int secondaryIndex =
        FindWord(kBackupInputCodes, CutField(parameter, kBackupCodeWidth, kBackupCodeWidth));
    // An unknown secondary code is tolerated, which keeps the primary usable; the caller's old
    // value stays in place.
    if (secondaryIndex >= 0)
        *secondary = secondaryIndex;
    // The flag is optional: a parameter of exactly six characters succeeds without it. Unlike in
    // the off mode, characters after the seventh are ignored.
    if (parameter.size() > 2 * kBackupCodeWidth) {
        const char flag = parameter[2 * kBackupCodeWidth];
        if (flag == '1' || flag == '0')
            *autoSwitchBack = flag == '1';
    }
    return kCommandSuccess;
}

// Assembles the digit "1", an optional position character, the input codes and the sound word. The
// caller must make sure that inputs holds at least inputCount entries, because the loop indexes it
// without a check. A null position leaves the character out, as the four-input layout requires.
int BuildMultiInputCommand(std::string_view subCommand, const char* position,
                           std::string_view soundWord, const std::vector<int>& inputs,
                           size_t inputCount, uint8_t* frame, int* length)
{
    std::string parameter = "1";
    if (position != nullptr)
        parameter.push_back(*position);
    for (size_t i = 0; i < inputCount; ++i) {
        const std::string code = GetInputCodeText(inputs[i]);
        // Skipping an input without a code would shift the following codes and the sound word, so
        // the whole command is given up before a frame is built.
        if (code.empty())
            return kCommandTextMalformed;
        parameter.append(code);
    }
    parameter.append(soundWord);
    return BuildTextFrame("MDC", subCommand, parameter, frame, length);
}

// Shared by picture-in-picture and picture-by-picture. A longer input list is accepted, but only
// its first two entries are sent.
int BuildTwoInputCommand(std::string_view subCommand, char position, std::string_view soundWord,
                         const std::vector<int>& inputs, uint8_t* frame, int* length)
{
    if (soundWord.size() != kMultiInputSoundWordLength || inputs.size() < 2)
        return kCommandInvalidArgument;
    return BuildMultiInputCommand(subCommand, &position, soundWord, inputs, 2, frame, length);
}

// Reads the leading digit, the input codes at the given positions and the trailing sound
// word of a multi-input reply parameter of the expected length.
int ParseMultiInput(std::string_view parameter, size_t expectedLength,
                    std::initializer_list<size_t> codePositions, int* digit,
                    std::string* soundWord, std::vector<int>* inputs)
{
    // The codes and the sound word are found by position alone, so a parameter of another length
    // cannot be split reliably. Checking this first also keeps the indexing and substr calls below
    // in range, and leaves the outputs untouched on a mismatch.
    if (parameter.size() != expectedLength)
        return kCommandInvalidArgument;
    if (parameter[0] < '0' || parameter[0] > '9')
        return kCommandMalformedField;
    *digit = parameter[0] - '0';
    // Clears what the caller had in the list, so results do not pile up when the same vector is
    // reused.
    inputs->clear();
    for (size_t position : codePositions) {
        const int code = GetInputCodeNumber(parameter.substr(position, 3));
        // Unknown codes are dropped without a placeholder. The list can therefore be shorter than
        // codePositions, and an entry's index does not tell which window it belongs to: if the
        // second of four codes is unknown, the third lands at index 1.
        if (code >= 0)
            inputs->push_back(code);
    }
    // The sound word is the last three characters: offset 13 of the 16 in a four-input reply,
    // offset 8 of the 11 in a two-picture reply.
    soundWord->assign(parameter.substr(expectedLength - kMultiInputSoundWordLength));
    return kCommandSuccess;
}

} // namespace

int BuildSetPresentDayCommand(int day, uint8_t* frame, int* length)
{
    return BuildWordCommand("TIM", "DAY", kDayWords, day, frame, length);
}

// The time is one number, hour * 100 + minute, padded to four digits: 9:05 is passed as 905 and
// sent as "0905". The fixed "0" in front belongs to the command text, not to the time.
int BuildSetPresentTimeCommand(int time, uint8_t* frame, int* length)
{
    std::string parameter;
    if (!AppendDecimalField(&parameter, time, 4, false))
        return kCommandInvalidArgument;
    return BuildTextFrame("TIM", "NOW0", parameter, frame, length);
}

int BuildSetDateAndTimeCommand(int year, int monthDay, int hourMinute, uint8_t* frame,
                               int* length)
{
    std::string parameter;
    // The three numbers run together without separators, so each needs its full four digits to
    // keep the next in place: 2025, 307 and 905 become "202503070905". A value that does not fit
    // ends the call before a frame is built.
    for (int value : {year, monthDay, hourMinute}) {
        if (!AppendDecimalField(&parameter, value, 4, false))
            return kCommandInvalidArgument;
    }
    return BuildTextFrame("TIM", "DAT", parameter, frame, length);
}

// Sends the mode word alone, without input codes or flag. The set-frame parsers answer such a
// frame with kCommandNoParameter.
int BuildSetInputChangeModeCommand(int mode, uint8_t* frame, int* length)
{
    return BuildWordCommand("SBI", {}, kInputChangeModeWords, mode, frame, length);
}

int BuildSetInputChangeModeOffCommand(int autoSwitchBack, uint8_t* frame, int* length)
{
    // "NON" twice stands where the other modes carry their two input codes, which places the flag
    // at the offset ParseOffMode expects.
    std::string parameter = "NONNON";
    // The low byte must be a single digit, so -1, whose low byte is 255, is refused.
    if (!AppendDecimalField(&parameter, LowByte(autoSwitchBack), 1, false))
        return kCommandInvalidArgument;
    return BuildTextFrame("SBI", "OFF", parameter, frame, length);
}

int BuildSetInputChangeModeQuickCommand(int autoSwitchBack, int primary, int secondary,
                                        uint8_t* frame, int* length)
{
    return BuildBackupModeCommand("QIC", autoSwitchBack, primary, secondary, frame, length);
}

int BuildSetInputChangeModeNormalCommand(int autoSwitchBack, int primary, int secondary,
                                         uint8_t* frame, int* length)
{
    return BuildBackupModeCommand("NOR", autoSwitchBack, primary, secondary, frame, length);
}

int BuildSetInputChangeModeOnCommand(int autoSwitchBack, int primary, int secondary,
                                     uint8_t* frame, int* length)
{
    return BuildBackupModeCommand("ON", autoSwitchBack, primary, secondary, frame, length);
}

// The digits sent are one higher than the mode: 1 becomes "2", and everything else falls back to
// "1" without an error.
int BuildSetChangingModeCommand(int mode, uint8_t* frame, int* length)
{
    return BuildTextFrame("SBI", "CHM", mode == 1 ? "2" : "1", frame, length);
}

int BuildSetMultiDisplaySetupCommand(int enable, int horizontalDisplays, int verticalDisplays,
                                     int bezelHorizontal, int bezelVertical, int position,
                                     uint8_t* frame, int* length)
{
    std::string parameter;
    // The fields add up to 14 characters and must keep the order and widths that
    // ReadMultiDisplaySetup reads. Enable 1, 3 by 2 displays, bezels 10 and 12 and position 4 give
    // "10302010012004". The || chain stops at the first value that does not fit.
    if (!AppendDecimalField(&parameter, LowByte(enable), 1, false) ||
        !AppendDecimalField(&parameter, horizontalDisplays, 2, false) ||
        !AppendDecimalField(&parameter, verticalDisplays, 2, false) ||
        !AppendDecimalField(&parameter, bezelHorizontal, 3, false) ||
        !AppendDecimalField(&parameter, bezelVertical, 3, false) ||
        !AppendDecimalField(&parameter, position, 3, false))
        return kCommandInvalidArgument;
    return BuildTextFrame("MDC", "EXP", parameter, frame, length);
}

// Has no sub-item, only the parameter "0"; IsSetMultiScreenOffFrame recognises exactly this form.
int BuildSetMultiScreenOffCommand(uint8_t* frame, int* length)
{
    return BuildTextFrame("MDC", {}, "0", frame, length);
}

int BuildSetMultiSettingCurrentCommand(int /*unused*/, std::string_view modeWord, uint8_t* frame,
                                       int* length)
{
    // Together with the leading "0" the word must make four characters, the only length
    // ReadMultiSettingCurrent accepts.
    if (modeWord.size() != 3)
        return kCommandInvalidArgument;
    std::string parameter = "0";
    parameter.append(modeWord);
    return BuildTextFrame("MDC", "MSC", parameter, frame, length);
}

int BuildSet4InputCommand(int /*unused*/, std::string_view soundWord,
                          const std::vector<int>& inputs, uint8_t* frame, int* length)
{
    // The exact count matters twice: the builder reads four entries without a check, and the
    // finished parameter has a fixed length of 1 + 4 * 3 + 3 = 16 characters.
    if (soundWord.size() != kMultiInputSoundWordLength || inputs.size() != 4)
        return kCommandInvalidArgument;
    return BuildMultiInputCommand("4IN", nullptr, soundWord, inputs, 4, frame, length);
}

int BuildSetPictureInPictureCommand(int /*unused*/, char position, std::string_view soundWord,
                                    const std::vector<int>& inputs, uint8_t* frame, int* length)
{
    return BuildTwoInputCommand("PIP", position, soundWord, inputs, frame, length);
}

int BuildSetPictureByPictureCommand(int /*unused*/, char position, std::string_view soundWord,
                                    const std::vector<int>& inputs, uint8_t* frame, int* length)
{
    return BuildTwoInputCommand("PBP", position, soundWord, inputs, frame, length);
}

int BuildSetFrameDelayCommand(int value, uint8_t* frame, int* length)
{
    // The 5 is the largest digit accepted, the same limit ParseGetFrameDelayReply applies to the
    // reply.
    return BuildDigitCommand("MDC", "FCT", value, 5, frame, length);
}

int BuildSetReverseScanCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("MDC", "RVS", value, 1, frame, length);
}

// Splits the reply into five separate values, while ParseSetDateAndTimeFrame keeps month with day
// and hour with minute. "202503070905" is read as year 2025, month 3, day 7, hour 9 and minute 5.
int ParseGetDateAndTimeReply(const uint8_t* reply, int length, int* year, int* month, int* day,
                             int* hour, int* minute)
{
    if (year == nullptr || month == nullptr || day == nullptr || hour == nullptr ||
        minute == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("QIM", "DAT", reply, length, &parameter);
    if (result < 0)
        return result;
    if (parameter.size() < 10)
        return kCommandTextMalformed;
    struct Field {
        size_t position;
        int width;
        int* output;
    };
    const Field fields[] = {{0, 4, year}, {4, 2, month}, {6, 2, day}, {8, 2, hour}, {10, 2, minute}};
    bool allValid = true;
    // The loop carries on after an invalid field so that the remaining valid ones are still
    // delivered. With a malformed result some outputs are therefore new and others old.
    for (const Field& field : fields) {
        int number = 0;
        if (CheckNumericField(field.width, 0,
                              CutField(parameter, field.position, static_cast<size_t>(field.width)),
                              &number))
            *field.output = number;
        else
            allValid = false;
    }
    return allValid ? kCommandSuccess : kCommandTextMalformed;
}

int ParseSetDateAndTimeFrame(const uint8_t* frame, int length, int* year, int* monthDay,
                             int* hourMinute)
{
    if (year == nullptr || monthDay == nullptr || hourMinute == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("TIM", "DAT", frame, length, &parameter);
    if (result < 0)
        return result;
    if (parameter.size() < 8)
        return kCommandTextMalformed;
    int* outputs[] = {year, monthDay, hourMinute};
    // Stops at the first invalid number, unlike the query reply; numbers before it have already
    // been stored. The values stay combined, so 7 March comes back as monthDay 307.
    for (size_t i = 0; i < 3; ++i) {
        int number = 0;
        if (!CheckNumericField(4, 0, CutField(parameter, i * 4, 4), &number))
            return kCommandTextMalformed;
        *outputs[i] = number;
    }
    return kCommandSuccess;
}

int ParseSetInputChangeModeOffFrame(const uint8_t* frame, int length, bool* autoSwitchBack)
{
    return ParseOffMode("SBI", true, frame, length, autoSwitchBack);
}

int ParseGetInputChangeModeOffReply(const uint8_t* reply, int length, bool* autoSwitchBack)
{
    return ParseOffMode("QBI", false, reply, length, autoSwitchBack);
}

int ParseSetInputChangeModeQuickFrame(const uint8_t* frame, int length, bool* autoSwitchBack,
                                      int* primary, int* secondary)
{
    return ParseBackupMode("SBI", "QIC", true, frame, length, autoSwitchBack, primary, secondary);
}

int ParseGetInputChangeModeQuickReply(const uint8_t* reply, int length, bool* autoSwitchBack,
                                      int* primary, int* secondary)
{
    return ParseBackupMode("QBI", "QIC", false, reply, length, autoSwitchBack, primary, secondary);
}

int ParseSetInputChangeModeNormalFrame(const uint8_t* frame, int length, bool* autoSwitchBack,
                                       int* primary, int* secondary)
{
    return ParseBackupMode("SBI", "NOR", true, frame, length, autoSwitchBack, primary, secondary);
}

int ParseGetInputChangeModeNormalReply(const uint8_t* reply, int length, bool* autoSwitchBack,
                                       int* primary, int* secondary)
{
    return ParseBackupMode("QBI", "NOR", false, reply, length, autoSwitchBack, primary, secondary);
}

int ParseSetInputChangeModeOnFrame(const uint8_t* frame, int length, bool* autoSwitchBack,
                                   int* primary, int* secondary)
{
    return ParseBackupMode("SBI", "ON", true, frame, length, autoSwitchBack, primary, secondary);
}

int ParseGetInputChangeModeOnReply(const uint8_t* reply, int length, bool* autoSwitchBack,
                                   int* primary, int* secondary)
{
    // The display pads the two-letter mode word to three characters in its reply.
    return ParseBackupMode("QBI", "ON ", false, reply, length, autoSwitchBack, primary, secondary);
}

namespace {

// The fields of a tiling set frame or query reply, written as they are read.
int ReadMultiDisplaySetup(std::string_view command, const uint8_t* bytes, int length, bool* enable,
                          int* horizontalDisplays, int* verticalDisplays, int* bezelHorizontal,
                          int* bezelVertical, int* position)
{
    // All six outputs are mandatory, and they are checked before parsing so that a missing one
    // cannot leave the others half filled.
    if (enable == nullptr || horizontalDisplays == nullptr || verticalDisplays == nullptr ||
        bezelHorizontal == nullptr || bezelVertical == nullptr || position == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, "EXP", bytes, length, &parameter);
    if (result < 0)
        return result;
    int enableDigit = 0;
    // A digit other than 1 is not an error here; it just reads as disabled.
    if (!CheckNumericField(1, 0, CutField(parameter, 0, 1), &enableDigit))
        return kCommandMalformedField;
    *enable = enableDigit == 1;
    struct Field {
        size_t position;
        int width;
        int* output;
    };
    // Offsets follow from the widths of the preceding fields: 1 + 2 = 3, 3 + 2 = 5, 5 + 3 = 8 and
    // 8 + 3 = 11. Changing one width moves every field after it, here and in
    // BuildSetMultiDisplaySetupCommand.
    const Field fields[] = {{1, 2, horizontalDisplays}, {3, 2, verticalDisplays},
                            {5, 3, bezelHorizontal},    {8, 3, bezelVertical},
                            {11, 3, position}};
    // Fields are stored one by one, so a failure at the horizontal bezel leaves enable and both
    // display counts already replaced. Callers that need all or nothing should parse into
    // temporaries.
    for (const Field& field : fields) {
        int number = 0;
        if (!CheckNumericField(field.width, 0,
                               CutField(parameter, field.position, static_cast<size_t>(field.width)),
                               &number))
            return kCommandMalformedField;
        *field.output = number;
    }
    return kCommandSuccess;
}

}  // namespace

int ParseGetMultiDisplaySetupReply(const uint8_t* reply, int length, bool* enable,
                                   int* horizontalDisplays, int* verticalDisplays,
                                   int* bezelHorizontal, int* bezelVertical, int* position)
{
    return ReadMultiDisplaySetup("QDC", reply, length, enable, horizontalDisplays, verticalDisplays,
                                 bezelHorizontal, bezelVertical, position);
}

int ParseSetMultiDisplaySetupFrame(const uint8_t* frame, int length, bool* enable,
                                   int* horizontalDisplays, int* verticalDisplays,
                                   int* bezelHorizontal, int* bezelVertical, int* position)
{
    return ReadMultiDisplaySetup("MDC", frame, length, enable, horizontalDisplays, verticalDisplays,
                                 bezelHorizontal, bezelVertical, position);
}

namespace {

// The digit and mode word of a multi-screen mode set frame or query reply.
int ReadMultiSettingCurrent(std::string_view command, const uint8_t* bytes, int length, int* digit,
                            std::string* modeWord)
{
    if (digit == nullptr || modeWord == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, "MSC", bytes, length, &parameter);
    if (result < 0)
        return result;
    // The empty test has to come first, since parameter[0] holds no digit to examine otherwise.
    if (parameter.empty() || parameter[0] < '0' || parameter[0] > '9')
        return kCommandMalformedField;
    *digit = parameter[0] - '0';
    // Comes after the digit is stored, so a wrong length can return an error with *digit changed
    // and *modeWord untouched.
    if (parameter.size() != 4)
        return kCommandMalformedField;
    modeWord->assign(parameter.substr(1, 3));
    return kCommandSuccess;
}

}  // namespace

bool IsSetMultiScreenOffFrame(const uint8_t* frame, int length)
{
    std::string parameter;
    // The whole parameter must equal "0", since other commands share the same command word and
    // carry further text.
    return ReadTextParameter("MDC", {}, frame, length, &parameter) == kCommandSuccess && parameter == "0";
}

int ParseGetMultiSettingCurrentReply(const uint8_t* reply, int length, int* digit,
                                     std::string* modeWord)
{
    return ReadMultiSettingCurrent("QDC", reply, length, digit, modeWord);
}

int ParseSetMultiSettingCurrentFrame(const uint8_t* frame, int length, int* digit, std::string* modeWord)
{
    return ReadMultiSettingCurrent("MDC", frame, length, digit, modeWord);
}

int ParseGet4InputReply(std::string_view parameter, int* digit, std::string* soundWord,
                        std::vector<int>* inputs)
{
    if (digit == nullptr || soundWord == nullptr || inputs == nullptr)
        return kCommandInvalidArgument;
    // One digit, four codes of three characters and the sound word make 16 characters; the codes
    // start at 1, 4, 7 and 10.
    return ParseMultiInput(parameter, 16, {1, 4, 7, 10}, digit, soundWord, inputs);
}

int ParseGetPictureInPictureReply(std::string_view parameter, int* digit, char* position,
                                  std::string* soundWord, std::vector<int>* inputs)
{
    if (digit == nullptr || position == nullptr || soundWord == nullptr || inputs == nullptr)
        return kCommandInvalidArgument;
    // The position character at offset 1 moves the first code to offset 2: 1 + 1 + 2 * 3 + 3 = 11
    // characters.
    const int result = ParseMultiInput(parameter, 11, {2, 5}, digit, soundWord, inputs);
    // Reading parameter[1] waits for success because only then is the length known to be 11; on
    // failure *position is left alone.
    if (result == kCommandSuccess)
        *position = parameter[1];
    return result;
}

int ParseGetFrameDelayReply(const uint8_t* reply, int length, int* value)
{
    if (value == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("QDC", "FCT", reply, length, &parameter);
    if (result < 0)
        return result;
    // Only the first character is judged, so text after a valid digit is ignored.
    if (parameter.empty() || parameter[0] < '0' || parameter[0] > '5')
        return kCommandTextMalformed;
    *value = parameter[0] - '0';
    return kCommandSuccess;
}
