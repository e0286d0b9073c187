/*
 * Checks the binary control frames byte by byte: requests as the builders write them and replies
 * as the parsers read them. Request tests hand lambdas over a buffer and a length to Build or
 * ExpectBuilds. Reply tests assemble their input with Reply and Ack, which share
 * ComputeXorChecksum with the code under test, so that function is itself checked against literal
 * numbers. A request has its length byte L at offset 5 and its code at offset 7, a reply at
 * offsets 4 and 6; in both, L is the data size plus 3.
 */
#include <gtest/gtest.h>

#include "control/binarycommands.h"
#include "control/binaryframe.h"
#include "tests/control/frametestsupport.h"

namespace {

// A reply frame from the display: header, ID, 00 00, L, 01, code, payload, checksum.
Bytes Reply(uint8_t id, uint8_t code, const Bytes& payload)
{
    Bytes reply;
    // Seven fixed bytes stand before the payload and one checksum after it, so a reply without
    // payload is 8 bytes long.
    reply.reserve(payload.size() + 8);
    // L counts the 01, the code, the payload and the checksum. The whole reply is therefore L + 5
    // bytes: payload {2} gives L = 4 and 9 bytes. L is a single byte, so the payload must not
    // exceed 252 bytes or the cast wraps.
    for (const uint8_t byte : {kBinaryReplyHeader, id, uint8_t{0x00}, uint8_t{0x00},
                               static_cast<uint8_t>(payload.size() + 3), uint8_t{0x01}, code})
        reply.push_back(byte);
    reply.insert(reply.end(), payload.begin(), payload.end());
    // Computed over the bytes pushed so far and then appended, so the checksum does not cover
    // itself. The XOR of the finished frame is 0.
    reply.push_back(ComputeXorChecksum(reply.data(), static_cast<int>(reply.size())));
    return reply;
}

// An acknowledgement is as long as a data reply with one value (L = 4, nine bytes); the code 0x00
// at offset 6 is what tells them apart.
Bytes Ack(uint8_t id, uint8_t status)
{
    return Reply(id, 0x00, {status});
}

} // namespace

TEST(BinaryFrame, ChecksumIsXorOfBytes)
{
    const uint8_t bytes[] = {0xA6, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x18, 0x02};
    // Traced: A6 ^ 01 = A7, ^ 04 = A3, ^ 01 = A2, ^ 18 = BA, ^ 02 = B8. The zero bytes change
    // nothing.
    EXPECT_EQ(0xB8, ComputeXorChecksum(bytes, 9));
    EXPECT_EQ(0, ComputeXorChecksum(bytes, 0));
}

TEST(BinaryFrame, BuildsFramesByteExact)
{
    const uint8_t data[] = {0x10, 0x20};
    struct Case {
        const char* name;
        // Takes the frame buffer and an in/out length: BuildBinaryFrame reads the capacity from it
        // and leaves the frame size in it.
        FrameBuilder build;
        Bytes expected;
    };
    // The lambdas that call BuildBinaryFrame directly set *l to 512 first, because it is read as
    // the capacity. A null data pointer with count 2 still gives L = 5 and two zero bytes. Input
    // source 7 becomes the data 05 01 01 00, so L is 7 and the checksum 08.
    const Case cases[] = {
        {"power on to ID 1", [](uint8_t* f, int* l) { return BuildSetPowerStateFrame(1, kBinaryPowerOn, f, l); },
         {0xA6, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x18, 0x02, 0xB8}},
        {"get power to ID 1", [](uint8_t* f, int* l) { return BuildGetPowerStateFrame(1, f, l); },
         {0xA6, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x19, 0xBC}},
        {"no data is nine bytes", [](uint8_t* f, int* l) { *l = 512; return BuildBinaryFrame(5, 0x33, nullptr, 0, f, l); },
         {0xA6, 0x05, 0x00, 0x00, 0x00, 0x03, 0x01, 0x33, 0xA6 ^ 0x05 ^ 0x03 ^ 0x01 ^ 0x33}},
        {"missing data is zeros", [](uint8_t* f, int* l) { *l = 512; return BuildBinaryFrame(0, 0x36, nullptr, 2, f, l); },
         {0xA6, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x36, 0x00, 0x00, 0xA6 ^ 0x05 ^ 0x01 ^ 0x36}},
        {"data copied", [&](uint8_t* f, int* l) { *l = 512; return BuildBinaryFrame(2, 0x22, data, 2, f, l); },
         {0xA6, 0x02, 0x00, 0x00, 0x00, 0x05, 0x01, 0x22, 0x10, 0x20, 0xA6 ^ 0x02 ^ 0x05 ^ 0x01 ^ 0x22 ^ 0x10 ^ 0x20}},
        {"input source HDMI2", [](uint8_t* f, int* l) { return BuildSetInputSourceFrame(1, 7, f, l); },
         {0xA6, 0x01, 0x00, 0x00, 0x00, 0x07, 0x01, 0xAC, 0x05, 0x01, 0x01, 0x00, 0x08}},
        {"start calibration", [](uint8_t* f, int* l) { return BuildStartCalibrationFrame(1, f, l); },
         {0xA6, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0xE0, 0x46, 0x08, 0x00, 0xA6 ^ 0x01 ^ 0x06 ^ 0x01 ^ 0xE0 ^ 0x46 ^ 0x08}},
        {"end calibration", [](uint8_t* f, int* l) { return BuildEndCalibrationFrame(1, f, l); },
         {0xA6, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0xE0, 0x46, 0x08, 0x01, 0xA6 ^ 0x01 ^ 0x06 ^ 0x01 ^ 0xE0 ^ 0x46 ^ 0x08 ^ 0x01}},
        {"platform label", [](uint8_t* f, int* l) { return BuildGetPlatformLabelFrame(3, f, l); },
         {0xA6, 0x03, 0x00, 0x00, 0x00, 0x04, 0x01, 0xA2, 0x01, 0xA6 ^ 0x03 ^ 0x04 ^ 0x01 ^ 0xA2 ^ 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBuilds(c.build, kCommandSuccess, c.expected);
    }
}

TEST(BinaryFrame, EveryBuilderWritesItsCodeAndData)
{
    struct Case {
        FrameBuilder build;
        uint8_t code;
        // The bytes expected from offset 8 on; empty for a query.
        Bytes data;
    };
    // Several values sit on the edge of their range, such as 100 for a volume-like value and 8 for
    // a video parameter. Input source 0 becomes 00 00 01 00 and input source 12 becomes 0A 00 01
    // 00.
    const Case cases[] = {
        {[](uint8_t* f, int* l) { return BuildSetPictureModeFrame(1, 4, f, l); }, 0x50, {4}},
        {[](uint8_t* f, int* l) { return BuildSetVideoParametersFrame(1, 0, 25, 50, 75, 100, f, l); }, 0x32, {0, 25, 50, 75, 100}},
        {[](uint8_t* f, int* l) { return BuildSetVideoParameters2Frame(1, 8, 0, 100, f, l); }, 0x52, {8, 0, 100}},
        {[](uint8_t* f, int* l) { return BuildGetVideoParameters2Frame(1, f, l); }, 0x53, {}},
        {[](uint8_t* f, int* l) { return BuildSetHPositionFrame(1, 100, f, l); }, 0x58, {100}},
        {[](uint8_t* f, int* l) { return BuildSetVPositionFrame(1, 0, f, l); }, 0x5A, {0}},
        {[](uint8_t* f, int* l) { return BuildSetAudioParametersFrame(1, 100, 3, f, l); }, 0x42, {100, 3}},
        {[](uint8_t* f, int* l) { return BuildSetVolumeFrame(1, 55, f, l); }, 0x44, {55}},
        {[](uint8_t* f, int* l) { return BuildSetTilingFrame(1, 0x11, 0x22, 0x33, 0x44, f, l); }, 0x22, {0x11, 0x22, 0x33, 0x44}},
        {[](uint8_t* f, int* l) { return BuildSetUserInputControlFrame(1, 1, f, l); }, 0x1C, {1}},
        {[](uint8_t* f, int* l) { return BuildSetInitialInputFrame(1, 3, f, l); }, 0x5C, {3}},
        {[](uint8_t* f, int* l) { return BuildSetInputSourceFrame(1, 0, f, l); }, 0xAC, {0x00, 0x00, 0x01, 0x00}},
        {[](uint8_t* f, int* l) { return BuildSetInputSourceFrame(1, 12, f, l); }, 0xAC, {0x0A, 0x00, 0x01, 0x00}},
        {[](uint8_t* f, int* l) { return BuildSendColorTempRgbFrame(1, 1, 2, 3, 4, 5, 6, 7, f, l); }, 0x56, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex({c.code}));
        // The ID byte can be fixed at 1 because the builders in the table are all called with ID
        // 1.
        Bytes expected{0xA6, 0x01, 0x00, 0x00, 0x00, static_cast<uint8_t>(c.data.size() + 3), 0x01, c.code};
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        expected.push_back(ComputeXorChecksum(expected.data(), static_cast<int>(expected.size())));
        ExpectBuilds(c.build, kCommandSuccess, expected);
    }
}

TEST(BinaryFrame, RefusesOutOfRangeValuesWithoutWriting)
{
    // Each call has exactly one value out of range, so a refusal can be traced to it. Together
    // with the values accepted in the test above this fixes the limits: 8 passes and 9 fails, 100
    // passes and 101 fails, 12 passes and 13 fails.
    const FrameBuilder refused[] = {
        [](uint8_t* f, int* l) { return BuildSetVideoParametersFrame(1, 0, 0, 101, 0, 0, f, l); },
        [](uint8_t* f, int* l) { return BuildSetVideoParameters2Frame(1, 9, 0, 0, f, l); },
        [](uint8_t* f, int* l) { return BuildSetVideoParameters2Frame(1, 0, 9, 0, f, l); },
        [](uint8_t* f, int* l) { return BuildSetVideoParameters2Frame(1, 0, 0, 101, f, l); },
        [](uint8_t* f, int* l) { return BuildSetHPositionFrame(1, 101, f, l); },
        [](uint8_t* f, int* l) { return BuildSetVPositionFrame(1, 101, f, l); },
        [](uint8_t* f, int* l) { return BuildSetAudioParametersFrame(1, 0, 101, f, l); },
        [](uint8_t* f, int* l) { return BuildSetVolumeFrame(1, 101, f, l); },
        [](uint8_t* f, int* l) { return BuildSetInputSourceFrame(1, 13, f, l); },
        [](uint8_t* f, int* l) { return BuildSetInputSourceFrame(1, -1, f, l); },
    };
    for (const FrameBuilder& build : refused)
        ExpectBuilds(build, kCommandInvalidArgument, {});
}

TEST(BinaryFrame, RefusesCapacityOutside1To512AndFramesThatDoNotFit)
{
    // 252 is the largest data size L can express, as 252 + 3 = 255. The case with 253 must be
    // refused before any copying, since this array has no such byte.
    const uint8_t data[252] = {};
    struct Case {
        int capacity;
        int dataCount;
        int result;
    };
    // A frame needs nine bytes more than its data. Capacity 9 just holds an empty frame and 8 does
    // not; 252 data bytes need 261, so 260 is one short. Capacity 513 is refused although the
    // frame would fit.
    const Case cases[] = {
        {0, 0, kCommandInvalidArgument},   {513, 0, kCommandInvalidArgument},
        {8, 0, kCommandInvalidArgument},   {9, 0, kCommandSuccess},
        {512, 252, kCommandSuccess},       {512, 253, kCommandInvalidArgument},
        {260, 252, kCommandInvalidArgument}, {512, -1, kCommandInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " data " << c.dataCount);
        const BuiltFrame built = Build([&](uint8_t* f, int* l) {
            *l = c.capacity;
            return BuildBinaryFrame(1, 0x30, data, c.dataCount, f, l);
        });
        EXPECT_EQ(c.result, built.result);
        if (c.result == kCommandSuccess) {
            // Header, ID, three zeros, L, 01, code and checksum are the nine bytes around the
            // data.
            EXPECT_EQ(static_cast<size_t>(c.dataCount + 9), built.bytes.size());
            EXPECT_EQ(c.dataCount + 3, built.bytes[5]);
        }
    }
    int length = 512;
    EXPECT_EQ(kCommandInvalidArgument, BuildBinaryFrame(1, 0x30, nullptr, 0, nullptr, &length));
    uint8_t frame[16];
    EXPECT_EQ(kCommandInvalidArgument, BuildBinaryFrame(1, 0x30, nullptr, 0, frame, nullptr));
}

TEST(BinaryFrame, ParsesDataRepliesAndAcknowledgements)
{
    bool dataReply = false;
    const Bytes data = Reply(7, 0x53, {1, 2, 3});
    // A data reply returns its L, here 3 + 3, and an acknowledgement its status. The two ranges
    // overlap, as 4 can be either, so a caller has to look at dataReply before using the number.
    EXPECT_EQ(6, ParseBinaryReply(7, data.data(), static_cast<int>(data.size()), &dataReply, true));
    EXPECT_TRUE(dataReply);

    const Bytes ack = Ack(7, 3);
    EXPECT_EQ(3, ParseBinaryReply(7, ack.data(), static_cast<int>(ack.size()), &dataReply, true));
    EXPECT_FALSE(dataReply);
}

TEST(BinaryFrame, RejectsMalformedReplies)
{
    // The bytes are 21 01 00 00 04 01 19 02 3E: nine of them, with L = 4.
    const Bytes good = Reply(1, 0x19, {2});
    // Overwrites one byte and leaves the old checksum in place, unlike withLength below.
    auto changed = [&](size_t offset, uint8_t value) {
        Bytes bytes = good;
        bytes[offset] = value;
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes reply;
        bool verify;
        int result;
    };
    Bytes badChecksum = good;
    badChecksum.at(good.size() - 1) ^= 0xFF;
    // The length byte changed with the checksum kept right, so only the length check can refuse.
    auto withLength = [&](uint8_t length) {
        Bytes bytes = good;
        bytes[4] = length;
        // XORs the old L out of the checksum and the new one in: for L = 20, 04 ^ 14 = 10 and 3E
        // becomes 2E.
        bytes.at(good.size() - 1) ^= good[4] ^ length;
        return bytes;
    };
    const Bytes longerThanReceived = withLength(20);
    // L + 5 must equal the nine bytes received: L = 5 claims ten and L = 3 claims eight, and both
    // are refused. Seven bytes are fewer than the shortest reply, which counts as a bad argument
    // and not as a malformed frame. With verification off, the wrong checksum is ignored and L = 4
    // comes back.
    const Case cases[] = {
        {"short", Bytes(good.begin(), good.begin() + 7), true, kCommandInvalidArgument},
        {"header", changed(0, 0xA6), true, kCommandBinaryMalformed},
        {"other ID", changed(1, 2), true, kCommandBinaryMalformed},
        {"byte 2", changed(2, 1), true, kCommandBinaryMalformed},
        {"byte 3", changed(3, 1), true, kCommandBinaryMalformed},
        {"byte 5", changed(5, 0), true, kCommandBinaryMalformed},
        {"checksum verified", badChecksum, true, kCommandBinaryMalformed},
        {"checksum not verified", badChecksum, false, 4},
        {"length past end", longerThanReceived, false, kCommandBinaryMalformed},
        {"length one past end", withLength(good[4] + 1), false, kCommandBinaryMalformed},
        {"length one short of the end", withLength(good[4] - 1), true, kCommandBinaryMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool dataReply = false;
        EXPECT_EQ(c.result, ParseBinaryReply(1, c.reply.data(), static_cast<int>(c.reply.size()),
                                             &dataReply, c.verify));
    }
    EXPECT_EQ(kCommandInvalidArgument, ParseBinaryReply(1, nullptr, 10, nullptr, true));
}

TEST(BinaryFrame, MapsAcknowledgementStatusToResults)
{
    struct Case {
        uint8_t status;
        int result;
    };
    // Statuses 2 and 4 share one result; 1, 5 and 255 fall to the general response error.
    const Case cases[] = {{0, kCommandSuccess},        {2, kCommandInvalidCommand},
                          {4, kCommandInvalidCommand}, {3, kCommandStandby},
                          {1, kCommandResponseError},  {5, kCommandResponseError},
                          {255, kCommandResponseError}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        const Bytes ack = Ack(9, c.status);
        EXPECT_EQ(c.result, CheckBinaryReplyStatus(ack.data(), static_cast<int>(ack.size())));
    }
    // The payload 2 would mean an invalid command if it were read as a status. The code is not
    // 0x00, so the reply counts as success.
    const Bytes data = Reply(9, 0x19, {2});
    EXPECT_EQ(kCommandSuccess, CheckBinaryReplyStatus(data.data(), static_cast<int>(data.size())));

    // The status says success but one checksum bit is flipped. The checksum has to be judged
    // before the status, or a damaged acknowledgement would pass.
    Bytes bad = Ack(9, 0);
    bad.back() ^= 1;
    EXPECT_EQ(kCommandBinaryMalformed, CheckBinaryReplyStatus(bad.data(), static_cast<int>(bad.size())));
    // The same damaged buffer with length 1 gives the argument error, so the length is judged
    // before the checksum.
    EXPECT_EQ(kCommandInvalidArgument, CheckBinaryReplyStatus(bad.data(), 1));
    EXPECT_EQ(kCommandInvalidArgument, CheckBinaryReplyStatus(nullptr, 8));
}

TEST(BinaryCommands, ReadsPowerState)
{
    uint8_t state = 0xFF;
    const Bytes reply = Reply(1, 0x19, {2});
    EXPECT_EQ(kCommandSuccess, ParseBinaryGetPowerStateReply(1, reply.data(), static_cast<int>(reply.size()), &state));
    EXPECT_EQ(2, state);

    // This parser gives one result for a foreign code and for an acknowledgement. The video
    // parameter and label parsers below tell the two apart.
    const Bytes other = Reply(1, 0x53, {1});
    EXPECT_EQ(kCommandOtherCommand, ParseBinaryGetPowerStateReply(1, other.data(), static_cast<int>(other.size()), &state));
    const Bytes ack = Ack(1, 0);
    EXPECT_EQ(kCommandOtherCommand, ParseBinaryGetPowerStateReply(1, ack.data(), static_cast<int>(ack.size()), &state));
}

TEST(BinaryCommands, ReadsVideoParameters2AndReturnsLengthByte)
{
    uint8_t a = 0, b = 0, c = 0;
    const Bytes reply = Reply(1, 0x53, {3, 4, 90});
    // Success is reported as L (three values plus 3), not as kCommandSuccess.
    EXPECT_EQ(6, ParseBinaryGetVideoParameters2Reply(1, reply.data(), static_cast<int>(reply.size()), &a, &b, &c));
    EXPECT_EQ(3, a);
    EXPECT_EQ(4, b);
    EXPECT_EQ(90, c);

    // 77 occurs in none of the replies, so it shows that a refused reply leaves the outputs alone.
    a = b = c = 77;
    const Bytes ack = Ack(1, 3);
    EXPECT_EQ(kCommandBinaryMalformed, ParseBinaryGetVideoParameters2Reply(1, ack.data(), static_cast<int>(ack.size()), &a, &b, &c));
    EXPECT_EQ(77, a);
    const Bytes other = Reply(1, 0x33, {1, 2, 3});
    EXPECT_EQ(kCommandWrongCode, ParseBinaryGetVideoParameters2Reply(1, other.data(), static_cast<int>(other.size()), &a, &b, &c));
    // The code is right, but L = 4 announces one value where three are needed.
    const Bytes shortData = Reply(1, 0x53, {1});
    EXPECT_EQ(kCommandBinaryMalformed, ParseBinaryGetVideoParameters2Reply(1, shortData.data(), static_cast<int>(shortData.size()), &a, &b, &c));
    EXPECT_EQ(77, a);
}

// Display 1's plain accepting acknowledgement, checksum right, exactly as received: its status
// 0 once passed for success, and the data parsers read past the frame.
TEST(BinaryCommands, AcceptingAcknowledgementWhereDataIsExpectedIsMalformed)
{
    // 21 ^ 01 ^ 04 ^ 01 = 25, so the checksum gives no reason to refuse. The frame ends at offset
    // 8, while three values would occupy offsets 7 to 9.
    const Bytes ack{0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x25};
    const uint8_t* reply = ack.data();
    const int length = static_cast<int>(ack.size());

    uint8_t a = 77, b = 77, c = 77;
    EXPECT_EQ(kCommandBinaryMalformed, ParseBinaryGetVideoParameters2Reply(1, reply, length, &a, &b, &c));
    EXPECT_EQ(77, a);
    EXPECT_EQ(77, c);
    std::string label = "kept";
    EXPECT_EQ(kCommandBinaryMalformed, ParseBinaryGetPlatformLabelReply(1, reply, length, &label));
    EXPECT_EQ("kept", label);
}

TEST(BinaryCommands, ReadsPlatformLabelUpTo32Bytes)
{
    std::string label = "old";
    const Bytes full = Reply(1, 0xA2, Bytes(32, 'x'));  // L = 35
    EXPECT_EQ(kCommandSuccess, ParseBinaryGetPlatformLabelReply(1, full.data(), static_cast<int>(full.size()), &label));
    EXPECT_EQ(std::string(32, 'x'), label);

    const Bytes tooLong = Reply(1, 0xA2, Bytes(33, 'x'));  // L = 36
    EXPECT_EQ(kCommandInvalidArgument, ParseBinaryGetPlatformLabelReply(1, tooLong.data(), static_cast<int>(tooLong.size()), &label));

    // L = 2 from display 0x80: the frame's own checksum byte lands on offset 6 as 0xA2.
    const Bytes tiny{0x21, 0x80, 0x00, 0x00, 0x02, 0x01, 0xA2, 0x00};
    // The label size is L - 3, here -1, so the reply must be refused before that number serves as
    // a size. The code check would let it through, as offset 6 holds 0xA2.
    label = "kept";
    EXPECT_EQ(kCommandInvalidArgument, ParseBinaryGetPlatformLabelReply(0x80, tiny.data(), static_cast<int>(tiny.size()), &label));
    EXPECT_EQ("kept", label);

    const Bytes empty = Reply(1, 0xA2, {});
    Bytes padded = empty;
    // The XOR of a complete frame is 0, so the added 00 is again a correct checksum for the
    // nine-byte buffer. L stays 3, which means a label of no characters.
    padded.push_back(0x00);
    EXPECT_EQ(kCommandSuccess, ParseBinaryGetPlatformLabelReply(1, padded.data(), static_cast<int>(padded.size()), &label));
    EXPECT_EQ("", label);

    const Bytes ack = Ack(1, 2);
    EXPECT_EQ(kCommandBinaryMalformed, ParseBinaryGetPlatformLabelReply(1, ack.data(), static_cast<int>(ack.size()), &label));
    const Bytes other = Reply(1, 0x19, {1});
    EXPECT_EQ(kCommandWrongCode, ParseBinaryGetPlatformLabelReply(1, other.data(), static_cast<int>(other.size()), &label));
}
