/*
 * Builds and parses the VWB text frames for calibration mode, gamma-table state and gamma-table
 * data. The start and end commands share one builder and the two flag replies share one parser,
 * differing only in the value or subcommand passed. The data command checks its arguments, then
 * assembles its fields and a running checksum before framing them.
 */
#include "control/textcalibration.h"

#include <string>
#include <string_view>

#include "control/textcommandsupport.h"
#include "control/textframe.h"

namespace {

int BuildCalibrationCommand(std::string_view value, uint8_t* frame, int* length)
{
    if (frame == nullptr || length == nullptr || *length == 0)
        return kCommandInvalidArgument;
    return FrameTextCommand("VWB", "CAL", value, frame, length);
}

// Framing errors are passed on as they come from ParseTextReply; *flag is written only on success.
int ParseFlagReply(std::string_view subCommand, const uint8_t* reply, int length, int* flag)
{
    if (reply == nullptr || length <= 0 || flag == nullptr)
        return kCommandInvalidArgument;
    std::string parameter;
    const int result = ParseTextReply("VWB", subCommand, reply, length, &parameter, true);
    if (result < 0)
        return result;
    bool on = false;
    if (ReadOnOffCharacter(parameter, &on) != kCommandSuccess)
        return kCommandTextMalformed;
    *flag = on ? 1 : 0;
    return kCommandSuccess;
}

int ChannelNumber(char channel)
{
    switch (channel) {
    case 'R':
    case 'r':
        return 0;
    case 'G':
    case 'g':
        return 1;
    case 'B':
    case 'b':
        return 2;
    default:
        return -1;
    }
}

// Adds the part above the last two digits to those digits: 1234 gives 12 + 34 = 46.
int ChecksumPart(int x)
{
    return x / 100 + x % 100;
}

} // namespace

int BuildStartCalibrationCommand(uint8_t* frame, int* length)
{
    return BuildCalibrationCommand("1", frame, length);
}

int BuildEndCalibrationCommand(uint8_t* frame, int* length)
{
    return BuildCalibrationCommand("0", frame, length);
}

int ParseCalibrationReply(const uint8_t* reply, int length, int* flag)
{
    return ParseFlagReply("CAL", reply, length, flag);
}

int ParseGammaTableStateReply(const uint8_t* reply, int length, int* flag)
{
    return ParseFlagReply("GMS", reply, length, flag);
}

int BuildSendGammaTableDataCommand(uint16_t startIndex, char channel, uint16_t count,
                                   const uint16_t* values, uint8_t* frame, int* length)
{
    if (frame == nullptr || length == nullptr || *length == 0)
        return kCommandInvalidArgument;
    const int channelNumber = ChannelNumber(channel);
    if (channelNumber < 0 || count > kGammaTableMaxCount || startIndex > kGammaTableMaxValue)
        return kCommandInvalidArgument;
    // With a count of 0 the values pointer is never read, so it may be null.
    if (count > 0 && values == nullptr)
        return kCommandInvalidArgument;

    // The field order is fixed: count, start index, channel, values, checksum. Count 2, start 10,
    // channel G and values 100 and 1234 give 02 0010 01 0100 1234 (without the spaces), followed
    // by the checksum.
    std::string parameter;
    AppendDecimalField(&parameter, count, 2, false);
    AppendDecimalField(&parameter, startIndex, 4, false);
    AppendDecimalField(&parameter, channelNumber, 2, false);
    int checksum = ChecksumPart(count) + ChecksumPart(startIndex) + ChecksumPart(channelNumber);
    for (int i = 0; i < count; ++i) {
        // A value too large for four digits stops the build before anything is written to the
        // frame.
        if (!AppendDecimalField(&parameter, values[i], 4, false))
            return kCommandInvalidArgument;
        checksum += ChecksumPart(values[i]);
    }
    // The example above sums to 2 + 10 + 1 + 1 + 46 = 60, sent as 0060. The modulo matters for
    // long runs: 99 values of 9999 alone add 19602, which would not fit the field.
    AppendDecimalField(&parameter, checksum % 10000, 4, false);
    return FrameTextCommand("VWB", "GMD", parameter, frame, length);
}
