/*
 * Turns picture and white-balance settings into text frames and reads some of them back from set
 * frames or query replies. The public functions choose command word, sub-command and limits and
 * leave the work to shared builders and parsers; VPC and VWB stand for setting, QPC and QWB for
 * querying. Positions in the word arrays are the index and channel numbers callers use. The
 * picture-mode list and the highest gamma index are looked up from the current model on every
 * call, so the same index can mean something else after a model change.
 */
#include "control/textpicturecommands.h"

#include <span>
#include <string>
#include <string_view>

#include "app/modelcatalog.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"

namespace {

// The order is part of the interface, since builders and parsers exchange positions, not words.
// "STD" is index 0 here but 2 in the family 4 list.
constexpr std::string_view kPictureModesFamily12[] = {"STD", "DYN", "CNM"};
constexpr std::string_view kPictureModesFamily4[] = {"VIV", "NAT", "STD", "SUV", "GRH", "DCM"};
constexpr std::string_view kColorTemperatures[] = {"032", "040", "050", "065", "075",
                                                   "093", "107", "NTV", "U01", "U02"};
// "DC" has to stay last: the lower of the two index limits below shuts out just this final entry.
constexpr std::string_view kGammas[] = {"20", "22", "24", "26", "NT", "DC"};
constexpr int kMaxGammaIndex = 4;
constexpr int kMaxGammaIndexGroup4 = 5;

// The four channel arrays follow kChannelRed, kChannelGreen and kChannelBlue, so the channel
// number selects the word directly.
constexpr std::string_view kDriveWords[] = {"RDR", "GDR", "BDR"};
constexpr std::string_view kGainWords[] = {"RGN", "GGN", "BGN"};
constexpr std::string_view kCutoffWords[] = {"RCT", "GCT", "BCT"};
constexpr std::string_view kBiasWords[] = {"RBS", "GBS", "BBS"};
constexpr int kMaxDriveGain = 511;
constexpr int kMaxCutoffBias = 255;

// The spans point at constants and stay valid. A family without a list yields an empty span, which
// BuildSetPictureModeCommand checks for.
std::span<const std::string_view> PictureModeWords()
{
    switch (GetPictureModeFamily()) {
    case 1:
    case 2:
        return kPictureModesFamily12;
    case 4:
        return kPictureModesFamily4;
    default:
        return {};
    }
}

int BuildPictureValueCommand(std::string_view item, int value, uint8_t* frame, int* length)
{
    std::string parameter;
    // The default marker is -1 and must be tested before the range, which would refuse it. A
    // normal value is padded: 7 for "BLT" is sent as VPC:BLT007.
    if (value == kPictureValueDefault)
        parameter = "DEF";
    else if (value < 0 || value > 100)
        return kCommandInvalidArgument;
    else
        AppendDecimalField(&parameter, value, 3, false);
    return BuildTextFrame("VPC", item, parameter, frame, length);
}

int BuildWhiteBalanceCommand(std::span<const std::string_view> words, int maxValue, int channel,
                             int value, uint8_t* frame, int* length)
{
    // Both limits in use, 511 and 255, fit the three-digit field, so the result of
    // AppendDecimalField needs no test below. The channel must be checked before it indexes words.
    if (value < 0 || value > maxValue || channel < 0 || channel >= static_cast<int>(words.size()))
        return kCommandInvalidArgument;
    std::string parameter;
    AppendDecimalField(&parameter, value, 3, false);
    return BuildTextFrame("VWB", words[static_cast<size_t>(channel)], parameter, frame, length);
}

int ParsePictureMode(std::string_view command, const uint8_t* bytes, int length, int* index)
{
    if (index == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ReadTextParameter(command, "MEN", bytes, length, &parameter);
    if (result < 0)
        return result;
    // The word is looked up in the current family's list, not in that of the model the frame was
    // made for: "STD" gives 0 or 2 depending on the family, and "DYN" is unknown to family 4.
    const int found = FindWord(PictureModeWords(), parameter);
    if (found < 0)
        return kCommandTextMalformed;
    *index = found;
    return kCommandSuccess;
}

int ParseWhiteBalance(std::string_view command, std::span<const std::string_view> words,
                      int maxValue, int channel, const uint8_t* bytes, int length, int* value)
{
    if (channel < 0 || channel >= static_cast<int>(words.size()) || value == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result =
        ReadTextParameter(command, words[static_cast<size_t>(channel)], bytes, length, &parameter);
    if (result < 0)
        return result;
    int number = 0;
    // Sign position 0 demands three plain digits, so "-12" is refused. "300" is accepted for drive
    // and gain but exceeds the 255 of cutoff and bias. The number is held in a local so that
    // *value stays unchanged on a refusal.
    if (!CheckNumericField(3, 0, CutField(parameter, 0, 3), &number) || number > maxValue)
        return kCommandTextMalformed;
    *value = number;
    return kCommandSuccess;
}

} // namespace

int BuildSetPictureModeCommand(int index, uint8_t* frame, int* length)
{
    const std::span<const std::string_view> words = PictureModeWords();
    // Tested before the index, so that a family without a list is reported differently from a bad
    // index.
    if (words.empty())
        return kCommandTextMalformed;
    return BuildWordCommand("VPC", "MEN", words, index, frame, length);
}

int BuildSetBackLightCommand(int value, uint8_t* frame, int* length)
{
    return BuildPictureValueCommand("BLT", value, frame, length);
}

int BuildSetContrastCommand(int value, uint8_t* frame, int* length)
{
    return BuildPictureValueCommand("PIC", value, frame, length);
}

// "BLK" and the backlight's "BLT" differ in one letter; mixing them up still gives a well-formed
// frame, but for the other setting.
int BuildSetBrightnessCommand(int value, uint8_t* frame, int* length)
{
    return BuildPictureValueCommand("BLK", value, frame, length);
}

int BuildSetSharpnessCommand(int value, uint8_t* frame, int* length)
{
    return BuildPictureValueCommand("SHP", value, frame, length);
}

int BuildSetColorCommand(int value, uint8_t* frame, int* length)
{
    return BuildPictureValueCommand("COL", value, frame, length);
}

int BuildSetTintCommand(int value, uint8_t* frame, int* length)
{
    return BuildPictureValueCommand("TIN", value, frame, length);
}

int BuildSetColorTemperatureCommand(int index, uint8_t* frame, int* length)
{
    return BuildWordCommand("VPC", "TMP", kColorTemperatures, index, frame, length);
}

int BuildSetDynamicContrastCommand(int value, uint8_t* frame, int* length)
{
    std::string parameter;
    // The field width is the only range check here: a value that does not fit two digits makes
    // AppendDecimalField fail, and no frame is built.
    if (!AppendDecimalField(&parameter, value, 2, false))
        return kCommandInvalidArgument;
    return BuildTextFrame("VPC", "DCO", parameter, frame, length);
}

int BuildSetColorEnhancementCommand(int value, uint8_t* frame, int* length)
{
    // Only the low byte counts: 259 is 0x103 and is sent as 3, while 10 is refused because it is
    // more than one digit.
    return BuildDigitCommand("VPC", "PAJ", LowByte(value), 9, frame, length);
}

int BuildSetColorEnhancementCheckedCommand(int state, uint8_t* frame, int* length)
{
    // Same sub-command as above, but the value is passed whole and limited to 3, so 259 is refused
    // here.
    return BuildDigitCommand("VPC", "PAJ", state, 3, frame, length);
}

int BuildGetColorEnhancementCommand(uint8_t* frame, int* length)
{
    return BuildTextFrame("QPC", "PAJ", {}, frame, length);
}

int BuildSetRefineEnhancerCommand(int state, uint8_t* frame, int* length)
{
    return BuildDigitCommand("VPC", "SRC", state, 3, frame, length);
}

int BuildSetGradationSmootherCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("VPC", "GRS", LowByte(value), 9, frame, length);
}

int BuildSetEnhanceLevelCommand(int state, uint8_t* frame, int* length)
{
    // The display counts from 1, callers from 0. The check has to come before the addition,
    // because -1 would otherwise become 0 and lie within the limit of 2.
    if (state != 0 && state != 1)
        return kCommandInvalidArgument;
    return BuildDigitCommand("VPC", "SHE", state + 1, 2, frame, length);
}

int BuildSetDriveCommand(int channel, int value, uint8_t* frame, int* length)
{
    return BuildWhiteBalanceCommand(kDriveWords, kMaxDriveGain, channel, value, frame, length);
}

int BuildSetGainCommand(int channel, int value, uint8_t* frame, int* length)
{
    return BuildWhiteBalanceCommand(kGainWords, kMaxDriveGain, channel, value, frame, length);
}

int BuildSetCutoffCommand(int channel, int value, uint8_t* frame, int* length)
{
    return BuildWhiteBalanceCommand(kCutoffWords, kMaxCutoffBias, channel, value, frame, length);
}

int BuildSetBiasCommand(int channel, int value, uint8_t* frame, int* length)
{
    return BuildWhiteBalanceCommand(kBiasWords, kMaxCutoffBias, channel, value, frame, length);
}

int BuildSetGammaCommand(int index, uint8_t* frame, int* length)
{
    // kGammas holds six words for all models, so the list's size alone would let index 5 through
    // for every group; the limit by model group has to be applied here.
    const int maxIndex = GetModelGroup() == 4 ? kMaxGammaIndexGroup4 : kMaxGammaIndex;
    if (index < 0 || index > maxIndex)
        return kCommandInvalidArgument;
    return BuildWordCommand("VWB", "GMM", kGammas, index, frame, length);
}

int BuildSetColorManagementFunctionCommand(int value, uint8_t* frame, int* length)
{
    // The value is not cut to its low byte, so larger numbers are refused, not wrapped.
    return BuildDigitCommand("VWB", "CMF", value, 9, frame, length);
}

int BuildSetDynamicBacklightCommand(int value, uint8_t* frame, int* length)
{
    return BuildDigitCommand("SSG", "DBC", LowByte(value), 9, frame, length);
}

// Reads back a frame made for sending, hence the set command as echo; the reply variant below
// looks for the query command.
int ParseSetPictureModeFrame(const uint8_t* frame, int length, int* index)
{
    return ParsePictureMode("VPC", frame, length, index);
}

int ParseGetPictureModeReply(const uint8_t* reply, int length, int* index)
{
    return ParsePictureMode("QPC", reply, length, index);
}

// The channel must be the one the frame was built for, because its word is part of the echo
// searched for: VWB:GDR300 read with channel 1 gives 300.
int ParseSetDriveFrame(int channel, const uint8_t* frame, int length, int* value)
{
    return ParseWhiteBalance("VWB", kDriveWords, kMaxDriveGain, channel, frame, length, value);
}

int ParseGetDriveReply(int channel, const uint8_t* reply, int length, int* value)
{
    return ParseWhiteBalance("QWB", kDriveWords, kMaxDriveGain, channel, reply, length, value);
}

int ParseSetGainFrame(int channel, const uint8_t* frame, int length, int* value)
{
    return ParseWhiteBalance("VWB", kGainWords, kMaxDriveGain, channel, frame, length, value);
}

int ParseGetGainReply(int channel, const uint8_t* reply, int length, int* value)
{
    return ParseWhiteBalance("QWB", kGainWords, kMaxDriveGain, channel, reply, length, value);
}

int ParseSetCutoffFrame(int channel, const uint8_t* frame, int length, int* value)
{
    return ParseWhiteBalance("VWB", kCutoffWords, kMaxCutoffBias, channel, frame, length, value);
}

int ParseGetCutoffReply(int channel, const uint8_t* reply, int length, int* value)
{
    return ParseWhiteBalance("QWB", kCutoffWords, kMaxCutoffBias, channel, reply, length, value);
}

int ParseSetBiasFrame(int channel, const uint8_t* frame, int length, int* value)
{
    return ParseWhiteBalance("VWB", kBiasWords, kMaxCutoffBias, channel, frame, length, value);
}

// The bias parsers use the same words and limit as BuildSetBiasCommand, so a change to either has
// to suit both directions.
int ParseGetBiasReply(int channel, const uint8_t* reply, int length, int* value)
{
    return ParseWhiteBalance("QWB", kBiasWords, kMaxCutoffBias, channel, reply, length, value);
}
