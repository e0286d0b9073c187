/*
 * Builds and reads the text frames for screen geometry, clocks, scan modes, on-screen display and
 * various setup switches. Callers name items and choices by number, and these numbers are
 * positions in the word arrays at the top, so they are range-checked before use. Set builders turn
 * a value into a parameter field, while query builders send the sub-command with an empty
 * parameter. Set frames and query replies of one group go through the same parse helper and differ
 * only in the command word searched for, such as DGE against QGE.
 */
#include "control/textsetupcommands.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "control/textcommandsupport.h"
#include "control/textframe.h"

namespace {

// The position is the item number for building as well as parsing; new words belong at the end, or
// existing item numbers change their meaning.
constexpr std::string_view kGeometryWords[] = {"HPO", "HSZ", "VPO", "VSZ"};
constexpr std::string_view kClockWords[] = {"CLK", "DCL"};
constexpr std::string_view kScanWords[] = {"DBD", "OVS"};
constexpr std::string_view kOsdLanguages[] = {"ENG", "DEU", "FRA", "ITA", "ESP",
                                              "USA", "CHA", "JPN", "RUS"};
constexpr std::string_view kYuvRgbWords[] = {"YUV", "RGB", "AUT"};
constexpr std::string_view kVeltrunkOutputs[] = {"OFF", "ALL", "VK1", "DP1", "HM1", "DV1", "DV2"};

// Both command words are stored per item because they are not the same for the whole table: the
// first item uses OSP and QSP, the others SSU and QSU.
struct SetupItemForm {
    std::string_view setCommand;
    std::string_view queryCommand;
    std::string_view subCommand;
};

// The row is the item number. The array size comes from kSetupSwitchItemCount: too many rows do
// not compile, but too few leave rows with empty words without any error.
constexpr std::array<SetupItemForm, kSetupSwitchItemCount> kSetupItems{{
    {"OSP", "QSP", "WOB"}, {"SSU", "QSU", "NAO"}, {"SSU", "QSU", "AOF"}, {"SSU", "QSU", "DPM"},
    {"SSU", "QSU", "DPD"}, {"SSU", "QSU", "D1V"}, {"SSU", "QSU", "D2V"}, {"SSU", "QSU", "D1H"},
    {"SSU", "QSU", "D1L"}, {"SSU", "QSU", "D1P"}, {"SSU", "QSU", "ADD"}, {"SSU", "QSU", "CRV"},
    {"SSU", "QSU", "EXP"}, {"SSU", "QSU", "D2H"}, {"SSU", "QSU", "D1S"}, {"SSU", "QSU", "D3H"},
    {"SSU", "QSU", "D1C"},
}};

constexpr int kMaxGeometry = 124;
// Both clock limits fit a two-character field, -5 with its sign and 63 without one.
constexpr int kMinClock = -5;
constexpr int kMaxClock = 63;

// The lower bound matters because callers cast the item to size_t afterwards, which would turn -1
// into a huge index.
bool ValidItem(std::span<const std::string_view> words, int item)
{
    return item >= 0 && item < static_cast<int>(words.size());
}

int ParseGeometry(std::string_view command, int item, const uint8_t* bytes, int length,
                  int* value)
{
    if (!ValidItem(kGeometryWords, item) || value == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, kGeometryWords[static_cast<size_t>(item)], bytes,
                                         length, &parameter);
    if (result < 0)
        return result;
    int number = 0;
    // Four characters are cut off and the first must be '-' or '0': "-012" gives -12 and "0124"
    // gives 124. "+012" fails the form, "0125" the range. The number goes through a local so that
    // a refused field leaves *value alone.
    if (!CheckNumericField(4, 1, CutField(parameter, 0, 4), &number) || number < -kMaxGeometry ||
        number > kMaxGeometry)
        return kCommandTextMalformed;
    *value = number;
    return kCommandSuccess;
}

int ParseClock(std::string_view command, int item, const uint8_t* bytes, int length, int* value)
{
    if (!ValidItem(kClockWords, item) || value == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, kClockWords[static_cast<size_t>(item)], bytes,
                                         length, &parameter);
    if (result < 0)
        return result;
    // The clock phase comes as two plain digits, the dot clock may carry a sign.
    const int signPosition = item == kDotClock ? 1 : 0;
    int number = 0;
    // The lower limit can only matter for the dot clock, where "-5" passes and "-6" is refused;
    // for the clock phase any sign already fails the digit test.
    if (!CheckNumericField(2, signPosition, CutField(parameter, 0, 2), &number) ||
        number < kMinClock || number > kMaxClock)
        return kCommandTextMalformed;
    *value = number;
    return kCommandSuccess;
}

int ParseScanMode(std::string_view command, int item, const uint8_t* bytes, int length,
                  bool* value)
{
    if (!ValidItem(kScanWords, item) || value == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, kScanWords[static_cast<size_t>(item)], bytes,
                                         length, &parameter);
    if (result < 0)
        return result;
    // Which characters count as on or off is decided by ReadOnOffCharacter, and its result is
    // passed on unchanged.
    return ReadOnOffCharacter(parameter, value);
}

int ParseSetupItem(bool query, int item, const uint8_t* bytes, int length, bool* value)
{
    // A bad item is reported as kCommandTextMalformed here, unlike in the other parse helpers, and
    // it is tested before the missing output.
    if (item < 0 || item >= kSetupSwitchItemCount)
        return kCommandTextMalformed;
    if (value == nullptr)
        return kCommandInvalidArgument;
    const SetupItemForm& form = kSetupItems[static_cast<size_t>(item)];
    std::string parameter;
    // For item 0 a set frame is searched for OSP with WOB, a query reply for QSP with WOB.
    const int result = ReadTextParameter(query ? form.queryCommand : form.setCommand,
                                         form.subCommand, bytes, length, &parameter);
    if (result < 0)
        return result;
    return ReadOnOffCharacter(parameter, value);
}

} // namespace

int BuildSetPositionSizeCommand(int item, int value, uint8_t* frame, int* length)
{
    if (!ValidItem(kGeometryWords, item) || value < -kMaxGeometry || value > kMaxGeometry)
        return kCommandInvalidArgument;
    std::string parameter;
    // The width of 4 matches what ParseGeometry cuts out, so the two must change together. Values
    // within 124 either way need at most three digits and a sign, which is why the result is not
    // tested.
    AppendDecimalField(&parameter, value, 4, true);
    return BuildTextFrame("DGE", kGeometryWords[static_cast<size_t>(item)], parameter, frame,
                          length);
}

int BuildGetPositionSizeCommand(int item, uint8_t* frame, int* length)
{
    if (!ValidItem(kGeometryWords, item))
        return kCommandInvalidArgument;
    // A query carries no parameter: item 0 asks with QGE:HPO.
    return BuildTextFrame("QGE", kGeometryWords[static_cast<size_t>(item)], {}, frame, length);
}

int BuildSetClockCommand(int item, int value, uint8_t* frame, int* length)
{
    // The value is tested before the item, and the two failures have different codes: with both
    // wrong the caller gets kCommandInvalidArgument, with only the item wrong
    // kCommandTextMalformed.
    if (value < kMinClock || value > kMaxClock)
        return kCommandInvalidArgument;
    if (!ValidItem(kClockWords, item))
        return kCommandTextMalformed;
    std::string parameter;
    AppendDecimalField(&parameter, value, 2, true);
    return BuildTextFrame("DGE", kClockWords[static_cast<size_t>(item)], parameter, frame, length);
}

int BuildGetClockCommand(int item, uint8_t* frame, int* length)
{
    if (!ValidItem(kClockWords, item))
        return kCommandInvalidArgument;
    return BuildTextFrame("QGE", kClockWords[static_cast<size_t>(item)], {}, frame, length);
}

int BuildSetScanModeCommand(int item, int value, uint8_t* frame, int* length)
{
    if (!ValidItem(kScanWords, item))
        return kCommandInvalidArgument;
    // Any single digit is accepted, not just 0 and 1, and only the low byte of value counts, so
    // 257 is sent as 1.
    return BuildDigitCommand("DGE", kScanWords[static_cast<size_t>(item)], LowByte(value), 9, frame,
                             length);
}

int BuildGetScanModeCommand(int item, uint8_t* frame, int* length)
{
    if (!ValidItem(kScanWords, item))
        return kCommandInvalidArgument;
    return BuildTextFrame("QGE", kScanWords[static_cast<size_t>(item)], {}, frame, length);
}

int BuildSetOsdLanguageCommand(int language, uint8_t* frame, int* length)
{
    // The index is not tested here; BuildWordCommand receives the whole list and with it the
    // bound.
    return BuildWordCommand("SSU", "LNG", kOsdLanguages, language, frame, length);
}

int BuildSetPowerSaveCommand(int value, uint8_t* frame, int* length)
{
    // The number before frame is the highest digit accepted: 1 makes this a plain switch, while
    // the extended standby command below allows 2 and the light sensor 3.
    return BuildDigitCommand("SSU", "ECO", value, 1, frame, length);
}

int BuildSetStandbyPowerExtendedCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("SSU", "ESM", value, 2, frame, length);
}

int BuildSetPcInputModeCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("SSU", "PCM", value, 1, frame, length);
}

int BuildSetYUVRGBinSelectCommand(int index, uint8_t* frame, int* length)
{
    return BuildWordCommand("SSU", "DYR", kYuvRgbWords, index, frame, length);
}

int BuildSetEcoModeCommand(int value, uint8_t* frame, int* length)
{
    // A limit of 9 leaves the choice of meaningful digits to the caller and the display.
    return BuildDigitCommand("SSU", "ECS", value, 9, frame, length);
}

int BuildSetAmbientLightSensorCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("SSU", "ALS", value, 3, frame, length);
}

int BuildSetVeltrunkOutSelectCommand(int output, uint8_t* frame, int* length)
{
    return BuildWordCommand("SSU", "VKO", kVeltrunkOutputs, output, frame, length);
}

int BuildSetDisplayOrientationCommand(int value, uint8_t* frame, int* length)
{
    // Landscape (0) and landscape turned (2) share the display's "0".
    if (value != 0 && value != 1 && value != 2)
        return kCommandInvalidArgument;
    // The test above is needed because this mapping would turn every number other than 1 into 0.
    // Values 0 and 2 produce the same frame, so the set frame does not tell which was asked for.
    return BuildDigitCommand("SSU", "DOR", value == 1 ? 1 : 0, 1, frame, length);
}

int BuildGetDisplayOrientationCommand(uint8_t* frame, int* length)
{
    return BuildTextFrame("QSU", "DOR", {}, frame, length);
}

int BuildSetOnScreenDisplayCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("OSP", "OSD", value, 9, frame, length);
}

// The first argument has no influence on the frame; callers may pass any number.
int BuildSetLocalDimmingCommand(int /*unused*/, int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("OSP", "LDM", LowByte(value), 9, frame, length);
}

int BuildSetPowerOnScreenDelayCommand(int value, uint8_t* frame, int* length)
{
    std::string parameter;
    // -1 stands for the word "AT" and must be handled before the number field. Any other value has
    // to fit two digits: 5 is padded to two characters, 100 is refused.
    if (value == -1)
        parameter = "AT";
    else if (!AppendDecimalField(&parameter, value, 2, false))
        return kCommandInvalidArgument;
    return BuildTextFrame("OSP", "POD", parameter, frame, length);
}

int BuildSetNoSignalImageFunctionCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("SCI", "NIM", value, 9, frame, length);
}

int BuildSetBeamtagFunctionCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("BTG", "MOD", value, 9, frame, length);
}

// "BLT" is also a sub-command of VPC, where it sets the picture backlight; only the command word
// BTG keeps the two apart.
int BuildSetBeamtagBacklightCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("BTG", "BLT", value, 9, frame, length);
}

// item must be the number the frame was built with, since its word is part of the echo: a frame
// for HPO is not found when item 1, HSZ, is asked for.
int ParseSetPositionSizeFrame(int item, const uint8_t* frame, int length, int* value)
{
    return ParseGeometry("DGE", item, frame, length, value);
}

int ParseGetPositionSizeReply(int item, const uint8_t* reply, int length, int* value)
{
    return ParseGeometry("QGE", item, reply, length, value);
}

int ParseSetClockFrame(int item, const uint8_t* frame, int length, int* value)
{
    return ParseClock("DGE", item, frame, length, value);
}

// The item also decides whether a sign may appear, so a wrong one changes the number form as well
// as the word searched for.
int ParseGetClockReply(int item, const uint8_t* reply, int length, int* value)
{
    return ParseClock("QGE", item, reply, length, value);
}

int ParseSetScanModeFrame(int item, const uint8_t* frame, int length, bool* value)
{
    return ParseScanMode("DGE", item, frame, length, value);
}

int ParseGetScanModeReply(int item, const uint8_t* reply, int length, bool* value)
{
    return ParseScanMode("QGE", item, reply, length, value);
}

// The flag picks the command column of kSetupItems: false reads a frame made for sending, true in
// the function below a reply to a query.
int ParseSetSetupItemFrame(int item, const uint8_t* frame, int length, bool* value)
{
    return ParseSetupItem(false, item, frame, length, value);
}

int ParseGetSetupItemReply(int item, const uint8_t* reply, int length, bool* value)
{
    return ParseSetupItem(true, item, reply, length, value);
}

int ParseGetDisplayOrientationReply(const uint8_t* reply, int length, int* value)
{
    if (value == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter("QSU", "DOR", reply, length, &parameter);
    if (result < 0)
        return result;
    // Only the first character decides, and whatever follows it is ignored. An empty parameter or
    // a character such as '3' is refused with *value unchanged. A '2' is accepted here, although
    // BuildSetDisplayOrientationCommand sends only 0 or 1.
    if (parameter.empty() || parameter[0] < '0' || parameter[0] > '2')
        return kCommandTextMalformed;
    *value = parameter[0] - '0';
    return kCommandSuccess;
}
