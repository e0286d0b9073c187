#pragma once
// Helpers for frame tests: build into a sentinel-filled 512-byte buffer, compare whole frames
// and show both as hex when they differ.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/commandresult.h"
#include "control/textframe.h"

using Bytes = std::vector<uint8_t>;
using FrameBuilder = std::function<int(uint8_t* frame, int* length)>;

inline Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// STX, text, ETX.
inline Bytes TextFrame(std::string_view text)
{
    Bytes frame;
    frame.reserve(text.size() + 2);
    frame.push_back(kStx);
    frame.insert(frame.end(), text.begin(), text.end());
    frame.push_back(kEtx);
    return frame;
}

// "00", text, CR.
inline Bytes LanReply(std::string_view text)
{
    Bytes reply;
    reply.reserve(text.size() + 3);
    reply.push_back('0');
    reply.push_back('0');
    reply.insert(reply.end(), text.begin(), text.end());
    reply.push_back(kCr);
    return reply;
}

inline std::string Hex(const Bytes& bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02X ", b);
        text += part;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

inline ::testing::AssertionResult SameFrame(const Bytes& expected, const Bytes& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n  expected: " << Hex(expected)
                                         << "\n    actual: " << Hex(actual);
}

struct BuiltFrame {
    int result = 0;
    Bytes bytes;
    bool untouched = true;  // buffer and length left as they were
};

constexpr uint8_t kSentinel = 0xEE;
constexpr int kLengthSentinel = -77;

// Runs a builder on a sentinel-filled 512-byte buffer. Builders with an in/out length get
// their capacity as the initial length.
inline BuiltFrame Build(const FrameBuilder& builder, int initialLength = kLengthSentinel)
{
    std::array<uint8_t, kCommandFrameCapacity> buffer;
    buffer.fill(kSentinel);
    int length = initialLength;
    BuiltFrame built;
    built.result = builder(buffer.data(), &length);
    if (built.result == kCommandSuccess && length > 0 && length <= kCommandFrameCapacity)
        built.bytes.assign(buffer.begin(), buffer.begin() + length);
    built.untouched = length == initialLength;
    for (uint8_t b : buffer)
        built.untouched = built.untouched && b == kSentinel;
    return built;
}

// Checks a builder's frame, or its refusal with nothing written.
inline void ExpectBuilds(const FrameBuilder& builder, int expectedResult, const Bytes& expected,
                         int initialLength = kLengthSentinel)
{
    const BuiltFrame built = Build(builder, initialLength);
    EXPECT_EQ(expectedResult, built.result);
    if (expectedResult == kCommandSuccess)
        EXPECT_TRUE(SameFrame(expected, built.bytes));
    else
        EXPECT_TRUE(built.untouched) << "a refused frame wrote into the buffer";
}

// The frame with the display-ID prefix inserted.
inline Bytes Prefixed(const Bytes& frame, int displayId)
{
    std::array<uint8_t, kCommandFrameCapacity> out{};
    int length = 0;
    if (AddDisplayIdPrefix(displayId, frame.data(), static_cast<int>(frame.size()), out.data(),
                           &length) != kCommandSuccess)
        return {};
    return Bytes(out.begin(), out.begin() + length);
}

// One row of a builder table: the frame text between STX and ETX, or the refusal.
struct BuilderCase {
    const char* name;
    FrameBuilder build;
    int result;
    std::string_view text;  // frame text on success
};

inline void ExpectBuilderTable(std::initializer_list<BuilderCase> cases)
{
    for (const BuilderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBuilds(c.build, c.result, c.result == kCommandSuccess ? TextFrame(c.text) : Bytes{});
    }
}

inline int Size(const Bytes& bytes)
{
    return static_cast<int>(bytes.size());
}
