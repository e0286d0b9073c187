/*
 * Turns typed arguments into request frames of the first-generation binary command set and picks
 * values out of the replies. A builder checks the ranges it knows, then passes its command code
 * and data bytes through BuildFrame to BuildBinaryFrame, which adds header, length byte and
 * checksum. A parser first lets ParseBinaryReply check the frame, then compares the code in
 * reply[6] and the data count, and writes its outputs last. Nothing is kept between calls.
 */
#include "control/binarycommands.h"

#include <array>
#include <initializer_list>

namespace {

// Source bytes of SetInputSource by first-generation input code.
constexpr std::array<std::array<uint8_t, 2>, kBinaryInputSourceCount> kInputSourceBytes{{
    {0x00, 0x00},
    {0x01, 0x00},
    {0x03, 0x00},
    {0x05, 0x00},
    {0x09, 0x00},
    {0x09, 0x01},
    {0x01, 0x01},
    {0x05, 0x01},
    {0x07, 0x00},
    {0x07, 0x01},
    {0x08, 0x00},
    {0x08, 0x01},
    {0x0A, 0x00},
}};

constexpr int kMaxPercent = 100;

// Adapts the in-and-out length of BuildBinaryFrame to builders whose length is output only: the
// capacity goes in through a local, so *length keeps its old value on failure. One data byte gives
// a frame of 10 bytes, no data gives 9.
int BuildFrame(uint8_t displayId, uint8_t code, std::initializer_list<uint8_t> data,
               uint8_t* frame, int* length)
{
    // Tested here because BuildBinaryFrame gets the address of the local and could not notice a
    // missing length.
    if (length == nullptr)
        return kCommandInvalidArgument;
    int capacity = kCommandFrameCapacity;
    // begin() of an empty list need not be null, so null is passed explicitly when there is no
    // data.
    const int result = BuildBinaryFrame(displayId, code, data.size() ? data.begin() : nullptr,
                                        static_cast<int>(data.size()), frame, &capacity);
    if (result == kCommandSuccess)
        *length = capacity;
    return result;
}

// An empty list passes. The values are unsigned, so the upper limit is the one bound to test.
bool AllWithin(std::initializer_list<uint8_t> values, uint8_t limit)
{
    for (uint8_t value : values) {
        if (value > limit)
            return false;
    }
    return true;
}

// Checks a data reply for the expected code with at least dataCount data bytes. Returns 0
// for a fitting data reply, else the result the parser passes on. An acknowledgement carries
// no data: where data is expected it is a malformed reply, since an accepting one's status 0
// would read as success.
int CheckDataReply(uint8_t displayId, const uint8_t* reply, int length, uint8_t code,
                   int dataCount, int* lengthByte)
{
    bool dataReply = false;
    const int result = ParseBinaryReply(displayId, reply, length, &dataReply, true);
    if (result < 0)
        return result;
    // Has to come before the code test: an acknowledgement has 0 in reply[6] and would otherwise
    // be reported as a wrong code.
    if (!dataReply)
        return kCommandBinaryMalformed;
    if (reply[6] != code)
        return kCommandWrongCode;
    // The length byte counts the fixed 0x01, the code, the data and the checksum, so the data
    // count is 3 less: a length byte of 6 means three data bytes, reply[7] to reply[9].
    if (result - 3 < dataCount)
        return kCommandBinaryMalformed;
    *lengthByte = result;
    return kCommandSuccess;
}

} // namespace

int BuildSetPowerStateFrame(uint8_t displayId, uint8_t state, uint8_t* frame, int* length)
{
    return BuildFrame(displayId, kBinarySetPowerState, {state}, frame, length);
}

int BuildGetPowerStateFrame(uint8_t displayId, uint8_t* frame, int* length)
{
    return BuildFrame(displayId, kBinaryGetPowerState, {}, frame, length);
}

int ParseBinaryGetPowerStateReply(uint8_t displayId, const uint8_t* reply, int length,
                                  uint8_t* state)
{
    if (state == nullptr)
        return kCommandInvalidArgument;
    bool dataReply = false;
    const int result = ParseBinaryReply(displayId, reply, length, &dataReply, true);
    if (result < 0)
        return result;
    // An acknowledgement has 0 here, so it too ends as kCommandOtherCommand, whatever its status
    // says.
    if (reply[6] != kBinaryGetPowerState)
        return kCommandOtherCommand;
    if (result < 4)  // no state byte inside the frame
        return kCommandBinaryMalformed;
    *state = reply[7];
    return kCommandSuccess;
}

int BuildSetInputSourceFrame(uint8_t displayId, int inputCode, uint8_t* frame, int* length)
{
    // Both ends are tested because inputCode is signed and indexes the table next.
    if (inputCode < 0 || inputCode >= kBinaryInputSourceCount)
        return kCommandInvalidArgument;
    // Input code 5 selects 0x09, 0x01, so the data is 09 01 01 00 and the frame is 13 bytes long.
    const auto& source = kInputSourceBytes[static_cast<size_t>(inputCode)];
    return BuildFrame(displayId, kBinarySetInputSource, {source[0], source[1], 0x01, 0x00}, frame,
                      length);
}

int BuildSetPictureModeFrame(uint8_t displayId, uint8_t mode, uint8_t* frame, int* length)
{
    return BuildFrame(displayId, kBinarySetPictureMode, {mode}, frame, length);
}

int BuildSetVideoParametersFrame(uint8_t displayId, uint8_t v1, uint8_t v2, uint8_t v3,
                                 uint8_t v4, uint8_t v5, uint8_t* frame, int* length)
{
    if (!AllWithin({v1, v2, v3, v4, v5}, kMaxPercent))
        return kCommandInvalidArgument;
    return BuildFrame(displayId, kBinarySetVideoParameters, {v1, v2, v3, v4, v5}, frame, length);
}

int BuildSetVideoParameters2Frame(uint8_t displayId, uint8_t a, uint8_t b, uint8_t c,
                                  uint8_t* frame, int* length)
{
    // The limits differ by position: 8, 8, 100 passes, while 9, 0, 0 is turned down before the
    // frame is touched.
    if (!AllWithin({a, b}, 8) || c > kMaxPercent)
        return kCommandInvalidArgument;
    return BuildFrame(displayId, kBinarySetVideoParameters2, {a, b, c}, frame, length);
}

int BuildGetVideoParameters2Frame(uint8_t displayId, uint8_t* frame, int* length)
{
    return BuildFrame(displayId, kBinaryGetVideoParameters2, {}, frame, length);
}

int ParseBinaryGetVideoParameters2Reply(uint8_t displayId, const uint8_t* reply, int length,
                                        uint8_t* a, uint8_t* b, uint8_t* c)
{
    // Tested before the reply is read, so the three outputs are written together or not at all.
    if (a == nullptr || b == nullptr || c == nullptr)
        return kCommandInvalidArgument;
    int lengthByte = 0;
    const int result =
        CheckDataReply(displayId, reply, length, kBinaryGetVideoParameters2, 3, &lengthByte);
    if (result != kCommandSuccess)
        return result;
    *a = reply[7];
    *b = reply[8];
    *c = reply[9];
    // At least 6 here, so success is a positive number: callers test for a negative result, not
    // for equality with kCommandSuccess.
    return lengthByte;
}

int BuildSetHPositionFrame(uint8_t displayId, uint8_t value, uint8_t* frame, int* length)
{
    if (value > kMaxPercent)
        return kCommandInvalidArgument;
    return BuildFrame(displayId, kBinarySetHPosition, {value}, frame, length);
}

int BuildSetVPositionFrame(uint8_t displayId, uint8_t value, uint8_t* frame, int* length)
{
    if (value > kMaxPercent)
        return kCommandInvalidArgument;
    return BuildFrame(displayId, kBinarySetVPosition, {value}, frame, length);
}

int BuildSetAudioParametersFrame(uint8_t displayId, uint8_t a, uint8_t b, uint8_t* frame,
                                 int* length)
{
    if (!AllWithin({a, b}, kMaxPercent))
        return kCommandInvalidArgument;
    return BuildFrame(displayId, kBinarySetAudioParameters, {a, b}, frame, length);
}

int BuildSetVolumeFrame(uint8_t displayId, uint8_t value, uint8_t* frame, int* length)
{
    if (value > kMaxPercent)
        return kCommandInvalidArgument;
    return BuildFrame(displayId, kBinarySetVolume, {value}, frame, length);
}

int BuildSetTilingFrame(uint8_t displayId, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
                        uint8_t* frame, int* length)
{
    // The four bytes go into the frame as given; their ranges are the caller's responsibility.
    return BuildFrame(displayId, kBinarySetTiling, {b1, b2, b3, b4}, frame, length);
}

int BuildSetUserInputControlFrame(uint8_t displayId, uint8_t state, uint8_t* frame, int* length)
{
    return BuildFrame(displayId, kBinarySetUserInputControl, {state}, frame, length);
}

int BuildSetInitialInputFrame(uint8_t displayId, uint8_t code, uint8_t* frame, int* length)
{
    return BuildFrame(displayId, kBinarySetInitialInput, {code}, frame, length);
}

int BuildGetPlatformLabelFrame(uint8_t displayId, uint8_t* frame, int* length)
{
    return BuildFrame(displayId, kBinaryGetLabel, {0x01}, frame, length);
}

int ParseBinaryGetPlatformLabelReply(uint8_t displayId, const uint8_t* reply, int length,
                                     std::string* label)
{
    if (label == nullptr)
        return kCommandInvalidArgument;
    bool dataReply = false;
    const int result = ParseBinaryReply(displayId, reply, length, &dataReply, true);
    if (result < 0)
        return result;
    if (!dataReply)
        return kCommandBinaryMalformed;  // no label in an acknowledgement, accepting or not
    if (reply[6] != kBinaryGetLabel)
        return kCommandWrongCode;
    // A length byte of 35 gives the longest label accepted, 32 bytes, and 3 gives an empty one.
    // Below 3 the count is negative, which the next test must stop before the cast to size_t makes
    // it huge.
    const int labelLength = result - 3;
    if (labelLength < 0 || labelLength > kBinaryPlatformLabelMaxLength)
        return kCommandInvalidArgument;
    // Copied by count, since no zero byte ends the label: the byte after it is the checksum.
    label->assign(reinterpret_cast<const char*>(reply + 7), static_cast<size_t>(labelLength));
    return kCommandSuccess;
}

int BuildSendColorTempRgbFrame(uint8_t displayId, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
                               uint8_t b5, uint8_t b6, uint8_t b7, uint8_t* frame, int* length)
{
    const int result = BuildFrame(displayId, kBinarySendColorTempRgb, {b1, b2, b3, b4, b5, b6, b7},
                                  frame, length);
    // Seven data bytes fit the frame, so what can fail is a null frame or length, and that comes
    // back as -500 instead of the -1 of the other builders.
    return result == kCommandSuccess ? result : kCommandBinaryMalformed;
}

int BuildStartCalibrationFrame(uint8_t displayId, uint8_t* frame, int* length)
{
    // The start and end frames differ in the last data byte alone: 0x00 starts, 0x01 ends.
    const int result =
        BuildFrame(displayId, kBinaryCalibration,
                   {kCalibrationFunctionF, kCalibrationSubCalibrationMode, 0x00}, frame, length);
    return result == kCommandSuccess ? result : kCommandBinaryMalformed;
}

int BuildEndCalibrationFrame(uint8_t displayId, uint8_t* frame, int* length)
{
    const int result =
        BuildFrame(displayId, kBinaryCalibration,
                   {kCalibrationFunctionF, kCalibrationSubCalibrationMode, 0x01}, frame, length);
    return result == kCommandSuccess ? result : kCommandBinaryMalformed;
}
