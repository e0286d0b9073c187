/*
 * Builds and checks the binary frames of the first-generation displays. BuildBinaryFrame lays out
 * a request and closes it with the XOR checksum; ParseBinaryReply checks a reply and returns its
 * length byte or status; CheckBinaryReplyStatus builds on it and turns the status into a
 * CommandResult through BinaryStatusToResult. No function keeps state.
 */
#include "control/binaryframe.h"

#include <array>
#include <cstring>

namespace {

constexpr int kBinaryHeaderLength = 8;  // bytes before the data
constexpr int kBinaryReplyOverhead = 5; // bytes outside the length byte's count

} // namespace

uint8_t ComputeXorChecksum(const uint8_t* bytes, int count)
{
    uint8_t sum = 0;
    if (bytes == nullptr)
        return sum;
    for (int i = 0; i < count; ++i)
        sum ^= bytes[i];
    return sum;
}

int BuildBinaryFrame(uint8_t displayId, uint8_t commandCode, const uint8_t* data, int dataCount,
                     uint8_t* frame, int* length)
{
    if (frame == nullptr || length == nullptr)
        return kCommandInvalidArgument;
    const int capacity = *length;
    if (capacity < 1 || capacity > kCommandFrameCapacity)
        return kCommandInvalidArgument;
    if (dataCount < 0 || dataCount > kBinaryMaxDataLength)
        return kCommandInvalidArgument;
    // One data byte gives 10 bytes, the full 252 give 261.
    const int frameLength = dataCount + kBinaryHeaderLength + 1;
    if (frameLength > capacity)
        return kCommandInvalidArgument;

    // The frame is built aside and copied out at the end, so data may point into frame itself.
    std::array<uint8_t, kBinaryMaxDataLength + kBinaryHeaderLength + 1> work{};
    work[0] = kBinaryRequestHeader;
    work[1] = displayId;
    // Counts the fixed 0x01, the code, the data and the checksum; 252 data bytes give 255, the
    // most a byte can hold.
    work[5] = static_cast<uint8_t>(dataCount + 3);
    work[6] = 0x01;
    work[7] = commandCode;
    if (data != nullptr && dataCount > 0)
        std::memcpy(&work[kBinaryHeaderLength], data, static_cast<size_t>(dataCount));
    work[kBinaryHeaderLength + dataCount] =
        ComputeXorChecksum(work.data(), kBinaryHeaderLength + dataCount);

    std::memcpy(frame, work.data(), static_cast<size_t>(frameLength));
    *length = frameLength;
    return kCommandSuccess;
}

int ParseBinaryReply(uint8_t displayId, const uint8_t* reply, int length, bool* isDataReply,
                     bool verify)
{
    if (reply == nullptr || length < kBinaryMinReplyLength)
        return kCommandInvalidArgument;
    if (reply[0] != kBinaryReplyHeader || reply[1] != displayId || reply[2] != 0x00 ||
        reply[3] != 0x00 || reply[5] != 0x01)
        return kCommandBinaryMalformed;
    // The length byte must not claim more bytes than arrived: callers read data up to it.
    const int frameLength = reply[4] + kBinaryReplyOverhead;
    if (frameLength > length)
        return kCommandBinaryMalformed;
    // The last byte is the XOR of those before it, so XOR over the whole frame cancels to 0. Bytes
    // received after the frame are left out.
    if (verify && ComputeXorChecksum(reply, frameLength) != 0)
        return kCommandBinaryMalformed;

    const bool dataReply = reply[6] != 0;
    if (isDataReply != nullptr)
        *isDataReply = dataReply;
    // Either value is a byte, 0 to 255, so a negative result is an error and cannot be mistaken
    // for a status.
    return dataReply ? reply[4] : reply[7];
}

int BinaryStatusToResult(uint8_t status)
{
    switch (status) {
    case kBinaryStatusAccepted:
        return kCommandSuccess;
    case kBinaryStatusInvalidCommand:
    case kBinaryStatusInvalidCommand2:
        return kCommandInvalidCommand;
    case kBinaryStatusStandby:
        return kCommandStandby;
    default:
        return kCommandResponseError;
    }
}

int CheckBinaryReplyStatus(const uint8_t* reply, int length)
{
    if (reply == nullptr || length < 2)
        return kCommandInvalidArgument;
    bool dataReply = false;
    // The reply's own ID byte is passed as the expected one, so the ID test cannot fail here; the
    // caller has no ID to compare with.
    const int result = ParseBinaryReply(reply[1], reply, length, &dataReply, true);
    if (result < 0)
        return result;
    if (dataReply)
        return kCommandSuccess;
    return BinaryStatusToResult(static_cast<uint8_t>(result));
}
