/*
 * Builds request and reply frames byte by byte, each ending in the XOR of the bytes before it, and
 * renders lists of frames as text for failure messages. The device overrides SendCommand, so what
 * a controller sends lands in a list and is answered from a queue. The fixture joins that device
 * to a controller, a scoped model type and connection mode, and a recorder hooked into the global
 * message manager. Its device exists only once MakeDevice has run, so a test calls that first.
 */
#pragma once
// Test support for the first-generation controller: frames written out byte by byte, a device
// whose transport records every request and answers from a script, and a recorder of the
// command-result log.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "model/cachecontrol.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/orveldisplaydevice.h"
#include "tests/control/frametestsupport.h"

// Gives 0 for no bytes, and also for a whole frame with its checksum, since the last byte cancels
// the rest.
inline uint8_t Xor(const Bytes& bytes)
{
    uint8_t x = 0;
    for (const uint8_t b : bytes)
        x ^= b;
    return x;
}

// A6 ID 00 00 00 (n+3) 01 code data... checksum
inline Bytes Request(uint8_t id, uint8_t code, const Bytes& data = {})
{
    Bytes frame;
    // Eight header bytes and the checksum around the data.
    frame.reserve(data.size() + 9);
    // The length byte counts all that follows it: 01, the code, the data and the checksum. One
    // data byte gives 04. The cast keeps the low eight bits, so 253 data bytes would wrap to 00.
    for (const uint8_t byte : {uint8_t{0xA6}, id, uint8_t{0x00}, uint8_t{0x00}, uint8_t{0x00},
                               static_cast<uint8_t>(data.size() + 3), uint8_t{0x01}, code})
        frame.push_back(byte);
    frame.insert(frame.end(), data.begin(), data.end());
    // The checksum is worked out before the byte is appended, so it covers the header and data but
    // not itself.
    frame.push_back(Xor(frame));
    return frame;
}

// 21 ID 00 00 (n+3) 01 code data... checksum
inline Bytes DataReply(uint8_t id, uint8_t code, const Bytes& data)
{
    Bytes frame;
    frame.reserve(data.size() + 8);
    // Same length rule as in a request, but the length is the fifth byte here and the sixth there.
    for (const uint8_t byte : {uint8_t{0x21}, id, uint8_t{0x00}, uint8_t{0x00}, static_cast<uint8_t>(data.size() + 3),
                               uint8_t{0x01}, code})
        frame.push_back(byte);
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(Xor(frame));
    return frame;
}

inline Bytes AckReply(uint8_t id, uint8_t status = 0)
{
    // The same bytes as a data reply with code 00 and the status as its one data byte. For ID 1
    // and status 0 the checksum is 21 ^ 01 ^ 04 ^ 01 = 25.
    Bytes frame = {0x21, id, 0x00, 0x00, 0x04, 0x01, 0x00, status};
    frame.push_back(Xor(frame));
    return frame;
}

inline std::string Hex(const std::vector<Bytes>& frames)
{
    std::string text;
    for (const Bytes& frame : frames) {
        text += '[';
        text += Hex(frame);
        text += "] ";
    }
    return text;
}

// Frames must match in number, order and every byte; on a mismatch both lists are printed in hex.
inline ::testing::AssertionResult SameFrames(const std::vector<Bytes>& expected, const std::vector<Bytes>& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n expected: " << Hex(expected) << "\n   actual: " << Hex(actual);
}

inline Bytes RequestOf(const _CommandInfo& record)
{
    // Only the first requestLength bytes belong to the frame, so the rest of the record's buffer
    // is left out of comparisons.
    return Bytes(record.request.begin(), record.request.begin() + record.requestLength);
}

inline std::vector<Bytes> Requests(const CommandInfoList& list)
{
    std::vector<Bytes> frames;
    for (const _CommandInfo& record : list)
        frames.push_back(RequestOf(record));
    return frames;
}

// A first-generation device whose transport is a script: each request is recorded and answered
// by the next scripted reply (or by an accepting acknowledgement when the script is empty).
class RecordingOrvelDevice : public COrvelDisplayDevice {
public:
    struct Answer {
        int result = 0;
        Bytes reply;
    };

    RecordingOrvelDevice(int modelType, int serialNumber) : COrvelDisplayDevice(modelType, serialNumber) {}

    int SendCommand(const uint8_t* request, int length, uint8_t* reply, int* replyLength) override
    {
        // Recorded before the answer is chosen, so requests that fail are in the list too.
        sent.emplace_back(request, request + length);
        Answer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        } else {
            // The acknowledgement carries the device's own display ID, or 0 when none is set.
            answer.reply = AckReply(static_cast<uint8_t>(GetDisplayId().value_or(0)));
        }
        // A negative result reports a reply length of 0 and leaves the caller's reply buffer
        // untouched.
        if (answer.result < 0) {
            *replyLength = 0;
            return answer.result;
        }
        // No buffer size is passed in, so a scripted reply must fit the buffer the caller
        // provides.
        std::copy(answer.reply.begin(), answer.reply.end(), reply);
        *replyLength = static_cast<int>(answer.reply.size());
        return answer.result;
    }

    // Replies and failures share one queue and are used up in the order they were added, one per
    // request.
    void Reply(const Bytes& reply) { answers.push_back({0, reply}); }
    void Fail(int result) { answers.push_back({result, {}}); }

    std::deque<Answer> answers;
    std::vector<Bytes> sent;
};

// Collects every record handed to the command-result log: (serial number, result).
class CommandLogRecorder {
public:
    CommandLogRecorder()
    {
        // The describer is not given a serial number, so the lookup keeps it for the entry that
        // follows. The pairing relies on the lookup running before the describer for each record.
        theMessageManager.SetDeviceLookup([this](int serialNumber, CommandLogSource*) {
            m_pendingSerial = serialNumber;
            return true;
        });
        theMessageManager.SetCommandDescriber([this](_CommandInfo& record, std::string*) {
            entries.push_back({m_pendingSerial, record.result});
            return false;
        });
    }
    ~CommandLogRecorder()
    {
        // Both hooks capture this recorder, so they must be gone before it is destroyed; copying
        // is barred for the same reason.
        theMessageManager.SetDeviceLookup(nullptr);
        theMessageManager.SetCommandDescriber(nullptr);
    }
    CommandLogRecorder(const CommandLogRecorder&) = delete;
    CommandLogRecorder& operator=(const CommandLogRecorder&) = delete;

    struct Entry {
        int serialNumber;
        int result;
    };
    std::vector<Entry> entries;

private:
    // Stays -1 until the first lookup, which marks an entry logged without one.
    int m_pendingSerial = -1;
};

constexpr int kSerial = 7;
constexpr uint8_t kId = 1;

// A controller, a recording device of the chosen model with display ID 1 and a current input
// and picture mode, and the log recorder; online over the LAN unless a test goes offline.
class OrvelFixture : public ::testing::Test {
protected:
    // A negative pictureMode selects the device's own default. Another call destroys the earlier
    // device, so references to it must not be kept.
    RecordingOrvelDevice& MakeDevice(int modelType, int input = 4, int pictureMode = -1)
    {
        device.reset();
        // Assignment alone would construct the new scope first, and the old one's destructor would
        // then undo it.
        m_model.reset();  // restores the earlier model type before the new one is set
        m_model = std::make_unique<ScopedModelType>(modelType);
        device = std::make_unique<RecordingOrvelDevice>(modelType, kSerial);
        device->SetDisplayId(kId);
        device->SelectInput(input);
        device->SelectPictureMode(pictureMode >= 0 ? pictureMode : device->GetDefaultPictureMode());
        return *device;
    }
    void GoOffline() { m_mode = std::make_unique<ScopedConnectionMode>(kConnectionModeOffline); }

    CDisplayCommandControlOrvelEx control;
    CommandLogRecorder log;
    std::unique_ptr<RecordingOrvelDevice> device;

private:
    // Declared before m_mode, so an offline scope ends before this one does.
    ScopedConnectionMode m_lan{kConnectionModeLan};
    std::unique_ptr<ScopedModelType> m_model;
    std::unique_ptr<ScopedConnectionMode> m_mode;
};

// A cache control whose first-generation reads run a test's function (and are counted).
class ScriptedOrvelCache : public CCacheControl {
public:
    using Read = std::function<void(CDisplayDevice*)>;

    // Registers this object by pointer, so it must stay in place while registered; the destructor
    // clears the registration.
    ScriptedOrvelCache() { SetGenerationCacheControls(this, nullptr); }
    ~ScriptedOrvelCache() override { SetGenerationCacheControls(nullptr, nullptr); }
    ScriptedOrvelCache(const ScriptedOrvelCache&) = delete;
    ScriptedOrvelCache& operator=(const ScriptedOrvelCache&) = delete;

    bool FillDeviceInfo(CDisplayDevice*) override { return false; }
    int ReadPictureValues(CDisplayDevice* d) override { return Run(pictureValues, d, "ReadPictureValues"); }
    int ReadOtherSettings(CDisplayDevice*) override { return 0; }
    int ReloadPictureSettings(CDisplayDevice*) override { return 0; }
    int ReloadOtherSettings(CDisplayDevice*) override { return 0; }
    int ReadColorTemperatureAndGamma(CDisplayDevice* d) override
    {
        return Run(colorTemperatureAndGamma, d, "ReadColorTemperatureAndGamma");
    }
    int ReadWhiteBalance(CDisplayDevice* d) override { return Run(whiteBalance, d, "ReadWhiteBalance"); }
    int SelectColorTemperature(CDisplayDevice*, int) override { return 0; }
    int ReadColorMatching(CDisplayDevice*) override { return 0; }
    int ReloadColorMatching(CDisplayDevice*) override { return 0; }
    int ReadAllWhiteBalances(CDisplayDevice*) override { return 0; }
    int ReadOnScreenDisplay(CDisplayDevice*) override { return 0; }
    int ReadNoSignalImageFunction(CDisplayDevice*) override { return 0; }
    int ReadLongLifeMode(CDisplayDevice*) override { return 0; }
    int ReadPositionSize(CDisplayDevice*) override { return 0; }

    Read pictureValues;
    Read colorTemperatureAndGamma;
    Read whiteBalance;
    std::vector<std::string> calls;

private:
    // The call is noted even when no function is set. The result is 1 if one ran and 0 otherwise,
    // whatever it did to the device.
    int Run(const Read& read, CDisplayDevice* device, const char* name)
    {
        calls.emplace_back(name);
        if (read)
            read(device);
        return read ? 1 : 0;
    }
};
