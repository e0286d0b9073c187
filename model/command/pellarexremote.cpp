// Remote-page and special commands of the second-generation controller: remote keys, the free
// command text, the USB switches, recall, the adjustment-run marker and small state queries.

#include "model/command/displaycommandcontrolpellarex.h"

#include <algorithm>
#include <array>

#include "app/messagemanager.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {

constexpr std::array<std::string_view, 3> kAudioOutputWords{"SPO", "LNO", "EXS"};
constexpr std::array<std::string_view, 5> kNoiseReductionWords{"OFF", "AUT", "LOW", "MID", "HIG"};
constexpr std::string_view kRemoteReturnKey = "A300D4";
constexpr std::string_view kRemoteVolumeUpKey = "A30002";
constexpr std::string_view kRemoteVolumeDownKey = "A30003";

auto Fixed(std::string_view command, std::string_view subItem, std::string_view parameter)
{
    return [=](uint8_t* frame, int* length) { return FrameTextCommand(command, subItem, parameter, frame, length); };
}

// The display answered with its error word (ERR1 to ERRA, or an unframed error text).
bool IsRefusalReply(int result)
{
    return result == kCommandTextUnframed || (result <= kCommandErr1 && result >= kCommandErrA);
}

}  // namespace

int CDisplayCommandControlPellarEx::SendOnline(CDisplayDevice* device, const FrameBuilder& build)
{
    if (device == nullptr)
        return E_POINTER;
    return IsOffline() ? 0 : SendFrame(device, build);
}

int CDisplayCommandControlPellarEx::QueryOnline(CDisplayDevice* device, int* value, std::string_view command,
                                               std::string_view subItem, const ParameterDecoder& decode)
{
    if (device == nullptr || value == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        *value = 0;
        return 0;
    }
    return QueryValue(device, command, subItem, decode, value);
}

int CDisplayCommandControlPellarEx::GetAacOut(CDisplayDevice* device, int* value)
{
    return QueryOnline(device, value, "QAC", "OUT", [](const std::string& parameter, int* index) {
        return DecodeWord(parameter, kAudioOutputWords, 0, index);
    });
}

int CDisplayCommandControlPellarEx::SetAacOut(CDisplayDevice* device, int index)
{
    return SendOnline(device, [=](uint8_t* frame, int* length) {
        return BuildWordCommand("AAC", "OUT", kAudioOutputWords, index, frame, length);
    });
}

int CDisplayCommandControlPellarEx::GetSsgNrs(CDisplayDevice* device, int* value)
{
    return QueryOnline(device, value, "QSG", "NRS", [](const std::string& parameter, int* index) {
        return DecodeWord(parameter, kNoiseReductionWords, 3, index);
    });
}

int CDisplayCommandControlPellarEx::SetSsgNrs(CDisplayDevice* device, int index)
{
    return SendOnline(device, [=](uint8_t* frame, int* length) {
        return BuildWordCommand("SSG", "NRS", kNoiseReductionWords, index, frame, length);
    });
}

int CDisplayCommandControlPellarEx::GetSsgDcr(CDisplayDevice* device, int* value)
{
    return QueryOnline(device, value, "QSG", "DCR", [](const std::string& parameter, int* digit) {
        return DecodeDigit(parameter, 0, 9, digit);
    });
}

int CDisplayCommandControlPellarEx::SetSsgDcr(CDisplayDevice* device, int value)
{
    return SendOnline(device, [=](uint8_t* frame, int* length) {
        return BuildDigitCommand("SSG", "DCR", value, 1, frame, length);
    });
}

int CDisplayCommandControlPellarEx::SetUSBMediaPlayer(CDisplayDevice* device, int flag)
{
    return SendOnline(device, Fixed("SUS", "UMP", flag != 0 ? "1" : "0"));
}

int CDisplayCommandControlPellarEx::SetUSBMemoryViewer(CDisplayDevice* device, int flag)
{
    return SendOnline(device, Fixed("SMS", "MVF", flag != 0 ? "1" : "0"));
}

int CDisplayCommandControlPellarEx::Recall(CDisplayDevice* device) { return SendOnline(device, Fixed("DDS", {}, {})); }

int CDisplayCommandControlPellarEx::SetQXRBeginEnd(CDisplayDevice* device, int value)
{
    return SendOnline(device, [=](uint8_t* frame, int* length) {
        return BuildDigitCommand("$SM", "QXR", value, 9, frame, length);
    });
}

int CDisplayCommandControlPellarEx::GetLongLifeMode(CDisplayDevice* device, int* value)
{
    return QueryOnline(device, value, "QLS", "LLS", [](const std::string& parameter, int* mode) {
        int digit = 0;
        const int result = DecodeDigit(parameter, 0, 9, &digit);
        if (result < 0)
            return result;
        *mode = digit >= 1 ? 1 : 0;
        return 0;
    });
}

int CDisplayCommandControlPellarEx::PressRemoteReturnKey(CDisplayDevice* device)
{
    return SendFrame(device, Fixed("ZRM", {}, kRemoteReturnKey));
}

int CDisplayCommandControlPellarEx::PressRemoteVolumeKey(CDisplayDevice* device, int up)
{
    return SendFrame(device, Fixed("ZRM", {}, up != 0 ? kRemoteVolumeUpKey : kRemoteVolumeDownKey));
}

int CDisplayCommandControlPellarEx::SendRawCommand(CDisplayDevice* device, const std::string& text,
                                                  std::string* reply, _CommandInfo* sent)
{
    if (device == nullptr || reply == nullptr)
        return E_POINTER;
    if (IsOffline())
        return 0;
    // A control byte would let the typed text end the frame and start another command.
    if (text.empty() || !IsSafeFrameText(text))
        return E_INVALIDARG;
    _CommandInfo record;
    PrepareCommandInfo(record);
    int length = kCommandFrameCapacity;
    if (FrameTextCommand(text, {}, {}, record.request.data(), &length) < 0)
        return kCommandInvalidArgument;
    record.requestLength = length;
    if (AddressCommand(device, record) < 0)
        return kCommandInvalidArgument;
    // Through the command manager like every other send: it waits for a running batch and
    // holds the transport while it talks to the display.
    record.replyLength = kCommandFrameCapacity;
    const int result = GetDisplayCommandManager().SendCommand(&record, device, true);
    record.result = result;
    if (sent != nullptr)
        *sent = record;
    reply->clear();
    // A display that refused the command still answered: its error word is what the user asked
    // to see. Without an answer (time-out, lost connection) there is nothing to show.
    if (result < 0 && !IsRefusalReply(result))
        return result;
    std::string stripped;
    const int strippedResult = StripReplyFraming(
        record.reply.data(), std::clamp(record.replyLength, 0, kCommandFrameCapacity), &stripped);
    // Shown to the user like every other display text: without control characters.
    if (strippedResult >= 0)
        *reply = StripControlCharacters(stripped);
    return result < 0 ? result : strippedResult;
}
