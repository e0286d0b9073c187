// Energy, signal, on-screen display, clock, sound and picture-geometry settings of the
// second-generation controller.

#include <algorithm>
#include <array>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/commandinfo.h"
#include "control/textcommands.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "control/textsetupcommands.h"
#include "control/texttimercommands.h"
#include "model/command/pellarsettingwords.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {

using Pellar = CDisplayCommandControlPellar;

// The position of a word is the state number, so the order matters: OK is 0, NG is 1, OF is 2 and
// NW is 3.
constexpr std::array<std::string_view, 4> kAutoSetupWords{"OK", "NG", "OF", "NW"};
// Width handed to the word decoder for the setting tables. The auto-setup words are two characters
// long and are cut separately in GetAutoSetup.
constexpr size_t kWordWidth = 3;
// Same number as the position of NG in kAutoSetupWords, so an unreadable reply and a reported
// failure look alike to the caller. Reordering that table means changing this constant too.
constexpr int kAutoSetupFailed = 1;
// Online, SetDateAndTime turns this model type away before a frame is built.
constexpr int kNoDateAndTimeModelType = 13;
constexpr int kUnloggedVeltrunkModelType = 8;
// The clock reply holds hour and minute as one four-digit number, so 09:30 arrives as 0930.
constexpr int kTimeFieldWidth = 4;

// Every non-zero value, negative ones included, becomes 1, so a flag such as 5 still makes a valid
// one-digit parameter.
int OnOff(int value) { return value != 0 ? 1 : 0; }

// Adapts device getters whose optional holds another type to the optional int that the
// cached-value callbacks return. An empty optional stays empty and is never turned into 0, so "not
// known" survives the conversion.
template <typename T>
std::optional<int> ToInt(const std::optional<T>& value)
{
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// Makes a decoder that turns a reply word into its position in the table. The capture copies only
// the span, not the words behind it, so the table has to outlive the decoder.
auto Words(std::span<const std::string_view> words)
{
    return [=](const std::string& parameter, int* value) { return Pellar::DecodeWord(parameter, words, kWordWidth, value); };
}

// Decoder for plain switches, with 0 and 1 as its bounds. DecodeOneIsOn is the looser variant for
// queries that may answer with other digits.
auto OnOffDigit()
{
    return [](const std::string& parameter, int* value) { return Pellar::DecodeDigit(parameter, 0, 1, value); };
}

// Makes the frame builder for a plain switch; the value is reduced to 0 or 1 here, so callers may
// pass any flag. The two names are captured as views and have to point at text that outlives the
// builder, which the string literals used here do.
auto OnOffFrame(std::string_view command, std::string_view subItem, int value)
{
    return [=](uint8_t* frame, int* length) { return BuildDigitCommand(command, subItem, OnOff(value), 1, frame, length); };
}

// One digit where only "1" means on.
int DecodeOneIsOn(const std::string& parameter, int* value)
{
    // Decoded into a local first, so that the caller's value stays untouched when the parameter
    // cannot be read.
    int digit = 0;
    // No upper bound is given, so a digit such as 2 is read without an error and then counts as
    // off.
    const int result = Pellar::DecodeNumber(parameter, 1, false, &digit);
    if (result < 0)
        return result;
    *value = digit == 1 ? 1 : 0;
    return 0;
}

}  // namespace

// Saves a round trip when the device object already holds the wanted value: with 1 cached, a call
// with 1 returns 0 and sends nothing. Offline the comparison is skipped and the call goes on to
// SetValue. The comparison uses the value as passed in, before a builder such as OnOffFrame
// reduces it to 0 or 1.
int CDisplayCommandControlPellarEx::SetValueOnChange(CDisplayDevice* device, int value, CachedInt cached,
                                                     const FrameBuilder& build, const StoreValue& store)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    // The null test has to come first because the cached getter is called through this pointer. A
    // device that is not of this kind falls through to SetValue, which decides what to return for
    // it.
    if (pellar != nullptr && !IsOffline() && (pellar->*cached)() == value)
        return 0;
    return SetValue(device, build, store);
}

// Counterpart of GetValue for settings whose reply is read by a parser of its own instead of a
// command, sub-item and decoder. Offline it answers from the device object, online it runs one
// exchange. In both cases the caller's value is written only on success.
int CDisplayCommandControlPellarEx::GetParsed(CDisplayDevice* device, int* value, const CachedValue& cached,
                                              const FrameBuilder& build,
                                              const std::function<int(const uint8_t*, int, int*)>& parse)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || value == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        // An empty cache is reported as an error, because a default number could not be told apart
        // from a real setting.
        const std::optional<int> known = cached(*pellar);
        if (!known)
            return E_UNEXPECTED;
        *value = *known;
        return 0;
    }
    _CommandInfo record;
    // The parse callback fills this local by reference while the exchange runs; it is copied out
    // only after the result has been checked.
    int parsed = 0;
    const int result = Exchange(device, record, build,
                                [&](const uint8_t* reply, int length) { return parse(reply, length, &parsed); });
    if (result < 0)
        return result;
    *value = parsed;
    return 0;
}

// Hands the frame straight to the command manager instead of going through Exchange, so a failure
// is only returned to the caller. The record comes back with the raw reply, which the caller has
// to unpack and check itself.
int CDisplayCommandControlPellarEx::SendUnlogged(CDisplayDevice* device, _CommandInfo& record,
                                                 const FrameBuilder& build)
{
    PrepareCommandInfo(record);
    // Works in both directions: it goes in as the room available in the request buffer and comes
    // out as the length of the frame that was built.
    int length = kCommandFrameCapacity;
    const int built = build(record.request.data(), &length);
    // A builder that rejects its value ends the call here, before anything reaches the display,
    // and its own error code is passed on.
    if (built < 0)
        return built;
    // AddressCommand works on the record, so the request bytes and their length have to be in
    // place before it is called.
    record.requestLength = length;
    if (AddressCommand(device, record) < 0)
        return kCommandInvalidArgument;
    // The same path as every other send: it waits for a running batch and holds the transport.
    record.replyLength = kCommandFrameCapacity;
    record.result = GetDisplayCommandManager().SendCommand(&record, device, true);
    // Callers pass this length on together with the reply buffer, so it is kept between 0 and the
    // buffer's capacity. A parser then cannot be told to read beyond the end.
    record.replyLength = std::clamp(record.replyLength, 0, kCommandFrameCapacity);
    return record.result;
}

// Energy.

int CDisplayCommandControlPellarEx::GetEcoMode(CDisplayDevice* device, int* value)
{
    // The digit is taken as it is and not limited to 0 and 1, which matches SetEcoMode, where the
    // value goes to the builder without being reduced to a flag.
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetEcoMode(); }, "QSU", "ECS",
        [](const std::string& parameter, int* mode) { return DecodeNumber(parameter, 1, false, mode); });
}

int CDisplayCommandControlPellarEx::SetEcoMode(CDisplayDevice* device, int value)
{
    return SetValueOnChange(
        device, value, &CPellarDisplayDevice::GetEcoMode,
        [=](uint8_t* frame, int* length) { return BuildSetEcoModeCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetEcoMode(value); });
}

// Generates the getter and setter of one on/off setting. Name is the controller's method, Cached
// is the matching getter and setter pair on the device object, and Sub is the sub-item used by
// both the QSU query and the SSU command. The frame carries 0 or 1, while the device object
// receives the value as the caller gave it.
#define QV_ON_OFF_SETUP_VALUE(Name, Cached, Sub)                                                                \
    int CDisplayCommandControlPellarEx::Get##Name(CDisplayDevice* device, int* value)                           \
    {                                                                                                           \
        return GetValue(                                                                                        \
            device, value, [](CPellarDisplayDevice& pellar) { return pellar.Get##Cached(); }, "QSU", Sub,      \
            OnOffDigit());                                                                                      \
    }                                                                                                           \
    int CDisplayCommandControlPellarEx::Set##Name(CDisplayDevice* device, int value)                            \
    {                                                                                                           \
        return SetValueOnChange(device, value, &CPellarDisplayDevice::Get##Cached, OnOffFrame("SSU", Sub, value), \
                                [=](CPellarDisplayDevice& pellar) { pellar.Set##Cached(value); });             \
    }

// A further on/off setting needs only a row here, provided the device object has a getter and
// setter of the given name. The D1L setting below is written out by hand because one model type
// needs a different send path for it.
QV_ON_OFF_SETUP_VALUE(NoSignalPowerOff, NoSignalPowerOff, "AOF")
QV_ON_OFF_SETUP_VALUE(HDMIPowerManagement, HDMIPowerManagement, "D1H")
QV_ON_OFF_SETUP_VALUE(HDMI2PowerManagement, HDMI2PowerManagement, "D2H")
QV_ON_OFF_SETUP_VALUE(HDMI3PowerManagement, HDMI3PowerManagement, "D3H")
QV_ON_OFF_SETUP_VALUE(USBCPowerManagement, USBCPowerManagement, "D1C")
QV_ON_OFF_SETUP_VALUE(DVI1PowerManagement, DVI1PowerManagement, "D1V")
QV_ON_OFF_SETUP_VALUE(DVI2PowerManagement, DVI2PowerManagement, "D2V")
QV_ON_OFF_SETUP_VALUE(PCPowerManagement, PCPowerManagement, "DPM")
QV_ON_OFF_SETUP_VALUE(DisplayPortPowerManagement, DisplayPortPowerManagement, "D1P")
QV_ON_OFF_SETUP_VALUE(SLOTPowerManagement, SLOTPowerManagement, "D1S")
#undef QV_ON_OFF_SETUP_VALUE

// Model type 8 reports no long-reach link; its failures are expected and kept out of the log.
int CDisplayCommandControlPellarEx::GetVeltrunkPowerManagement(CDisplayDevice* device, int* value)
{
    // The pointer and offline checks are part of the condition so that these cases drop through to
    // GetValue and are handled as for every other setting.
    if (AsPellar(device) != nullptr && value != nullptr && !IsOffline() &&
        ModelType.load() == kUnloggedVeltrunkModelType) {
        _CommandInfo record;
        const int sent = SendUnlogged(device, record, [](uint8_t* frame, int* length) {
            return FrameTextCommand("QSU", "D1L", {}, frame, length);
        });
        if (sent < 0)
            return sent;
        // Unpacking takes two steps here because SendUnlogged leaves the reply raw: first the
        // parameter is taken out of the reply to this query, then the digit is decoded.
        std::string parameter;
        const int read = ReadTextParameter("QSU", "D1L", record.reply.data(), record.replyLength, &parameter);
        if (read < 0)
            return read;
        // Same bounds as OnOffDigit, so both paths accept the same answers.
        return DecodeDigit(parameter, 0, 1, value);
    }
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetVELTRUNKPowerManagement(); }, "QSU", "D1L",
        OnOffDigit());
}

int CDisplayCommandControlPellarEx::SetVeltrunkPowerManagement(CDisplayDevice* device, int value)
{
    // Shared by both paths below, so the device object is updated in the same way whichever one
    // sends the command.
    const auto store = [=](CPellarDisplayDevice& pellar) { pellar.SetVELTRUNKPowerManagement(value); };
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar != nullptr && !IsOffline() && ModelType.load() == kUnloggedVeltrunkModelType) {
        // Repeats the check of SetValueOnChange, which this branch bypasses.
        if (pellar->GetVELTRUNKPowerManagement() == value)
            return 0;
        _CommandInfo record;
        const int sent = SendUnlogged(device, record, OnOffFrame("SSU", "D1L", value));
        // Stored only after the send succeeded. If a failed attempt to switch from 0 to 1 were
        // stored, the next call with 1 would match the cache and return without sending anything.
        if (sent >= 0)
            store(*pellar);
        return sent;
    }
    return SetValueOnChange(device, value, &CPellarDisplayDevice::GetVELTRUNKPowerManagement,
                            OnOffFrame("SSU", "D1L", value), store);
}

int CDisplayCommandControlPellarEx::GetPowerSave(CDisplayDevice* device, int* value)
{
    // A connected model without this setting is not asked at all and reads as off. Null pointers
    // and the offline case go on to GetValue, so offline the cached value is reported whatever the
    // model.
    if (AsPellar(device) != nullptr && value != nullptr && !IsOffline() && !ModelHasPowerSave()) {
        *value = 0;
        return 0;
    }
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetPowerSave(); }, "QSU", "ECO", OnOffDigit());
}

int CDisplayCommandControlPellarEx::SetPowerSave(CDisplayDevice* device, int value)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    // Reports success without sending or storing anything, so callers need not know which models
    // have the setting. Offline the value is still passed on to SetValue.
    if (pellar != nullptr && !IsOffline() && !ModelHasPowerSave())
        return 0;
    return SetValueOnChange(
        device, value, &CPellarDisplayDevice::GetPowerSave,
        [=](uint8_t* frame, int* length) { return BuildSetPowerSaveCommand(OnOff(value), frame, length); },
        [=](CPellarDisplayDevice& target) { target.SetPowerSave(value); });
}

int CDisplayCommandControlPellarEx::GetStandbyPowerExtended(CDisplayDevice* device, int* value)
{
    // Three levels, 0 to 2, so the on/off decoder would not do here.
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetStandbyPowerExtended(); }, "QSU", "ESM",
        [](const std::string& parameter, int* level) { return DecodeDigit(parameter, 0, 2, level); });
}

int CDisplayCommandControlPellarEx::SetStandbyPowerExtended(CDisplayDevice* device, int value)
{
    return SetValueOnChange(
        device, value, &CPellarDisplayDevice::GetStandbyPowerExtended,
        [=](uint8_t* frame, int* length) { return BuildSetStandbyPowerExtendedCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetStandbyPowerExtended(value); });
}

// Signal, on-screen display, clock and sound.

int CDisplayCommandControlPellarEx::SetLocalDimming(CDisplayDevice* device, int value)
{
    // Uses SetValue and not SetValueOnChange, so the command goes out even when the cached state
    // already matches. The store callback serves the offline case as well, which is why it has to
    // tell the two apart.
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetLocalDimmingCommand(0, OnOff(value), frame, length); },
        [=](CPellarDisplayDevice& pellar) {
            // What went through is the display's state now, and the one to fall back on where
            // the display does not answer the local-dimming query.
            if (IsOffline())
                pellar.SetLocalDimmingState(value);
            else
                pellar.RecordSentLocalDimming(OnOff(value));
        });
}

int CDisplayCommandControlPellarEx::GetLocalDimming(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetLocalDimmingState(); }, "QSP", "LDM",
        OnOffDigit());
}

int CDisplayCommandControlPellarEx::GetYUVRGBinSelect(CDisplayDevice* device, int* value)
{
    // The reply word is turned into its position in kYuvRgbWords. The cached value that answers
    // offline has to follow the same numbering, so the order of the table is part of the setting's
    // meaning.
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetYUVRGBinSelect(); }, "QSU", "DYR",
        Words(kYuvRgbWords));
}

int CDisplayCommandControlPellarEx::SetYUVRGBinSelect(CDisplayDevice* device, int value)
{
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetYUVRGBinSelectCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetYUVRGBinSelect(value); });
}

int CDisplayCommandControlPellarEx::GetVeltrunkOutSelect(CDisplayDevice* device, int* value)
{
    // ToInt brings the device object's stored type to int while keeping an unset value unset.
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return ToInt(pellar.GetVeltrunkOutSelect()); }, "QSU",
        "VKO", Words(kVeltrunkOutWords));
}

int CDisplayCommandControlPellarEx::SetVeltrunkOutSelect(CDisplayDevice* device, int value)
{
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetVeltrunkOutSelectCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetVeltrunkOutSelect(value); });
}

int CDisplayCommandControlPellarEx::GetPowerOnScreenDelay(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetPowerOnScreenDelay(); }, "QSP", "POD",
        [](const std::string& parameter, int* delay) {
            // The delay arrives either as two digits or as the letters AT. The number is tried
            // first: "07" gives 7, while "AT" fails as a number and is examined below.
            if (DecodeNumber(parameter, 2, false, delay) >= 0)
                return 0;
            // Any other text is reported as malformed. The cast is needed because all return
            // statements of a lambda without a declared return type must agree on one type, here
            // int.
            if (CutField(parameter, 0, 2) != "AT")
                return static_cast<int>(kCommandTextMalformed);
            *delay = -1;
            // The -1 just stored is a setting value, not an error code, so the decoder still
            // reports success. Callers have to judge failure by the return value and not by the
            // sign of the delay.
            return 0;
        });
}

int CDisplayCommandControlPellarEx::SetPowerOnScreenDelay(CDisplayDevice* device, int value)
{
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetPowerOnScreenDelayCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetPowerOnScreenDelay(value); });
}

int CDisplayCommandControlPellarEx::GetOsdLanguage(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return ToInt(pellar.GetOsdLanguage()); }, "QSU", "LNG",
        Words(kOsdLanguageWords));
}

int CDisplayCommandControlPellarEx::SetOsdLanguage(CDisplayDevice* device, int value)
{
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetOsdLanguageCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetOsdLanguage(value); });
}

int CDisplayCommandControlPellarEx::GetPcInputMode(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetPcInputMode(); }, "QSU", "PCM",
        OnOffDigit());
}

int CDisplayCommandControlPellarEx::SetPcInputMode(CDisplayDevice* device, int value)
{
    // Skips the send when the cached mode already matches, unlike most of the neighbouring display
    // settings, which use SetValue and are sent on every call.
    return SetValueOnChange(
        device, value, &CPellarDisplayDevice::GetPcInputMode,
        [=](uint8_t* frame, int* length) { return BuildSetPcInputModeCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetPcInputMode(value); });
}

int CDisplayCommandControlPellarEx::GetPresentDay(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return ToInt(pellar.GetPresentDay()); }, "QIM", "DAY",
        Words(kPresentDayWords));
}

int CDisplayCommandControlPellarEx::SetPresentDay(CDisplayDevice* device, int value)
{
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetPresentDayCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetPresentDay(value); });
}

int CDisplayCommandControlPellarEx::GetDateAndTime(CDisplayDevice* device, int* year, int* month, int* day, int* hour,
                                                   int* minute)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || year == nullptr || month == nullptr || day == nullptr || hour == nullptr ||
        minute == nullptr)
        return E_POINTER;
    // Both branches fill this array in the order year, month, day, hour, minute. The outputs are
    // written only at the end, so the caller receives all five values or none.
    std::array<int, 5> values{};
    if (IsOffline()) {
        const std::array<std::optional<int>, 5> cached{pellar->GetPresentYear(), pellar->GetPresentMonth(),
                                                       pellar->GetPresentDate(), pellar->GetPresentHour(),
                                                       pellar->GetPresentMinute()};
        for (size_t i = 0; i < cached.size(); ++i) {
            // One unknown part is enough to fail the whole call, since a date put together from
            // known and default parts would be misleading.
            if (!cached[i])
                return E_UNEXPECTED;
            values[i] = *cached[i];
        }
    } else {
        _CommandInfo record;
        const int result = Exchange(
            device, record, [](uint8_t* frame, int* length) { return FrameTextCommand("QIM", "DAT", {}, frame, length); },
            [&](const uint8_t* reply, int length) {
                // The slots have to follow the same order as the cached list above, because the
                // assignments at the end serve both branches.
                return ParseGetDateAndTimeReply(reply, length, &values[0], &values[1], &values[2], &values[3],
                                                &values[4]);
            });
        if (result < 0)
            return result;
    }
    *year = values[0];
    *month = values[1];
    *day = values[2];
    *hour = values[3];
    *minute = values[4];
    return 0;
}

int CDisplayCommandControlPellarEx::GetPresentTime(CDisplayDevice* device, int* hour, int* minute)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || hour == nullptr || minute == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        const std::optional<int> cachedHour = pellar->GetPresentHour();
        const std::optional<int> cachedMinute = pellar->GetPresentMinute();
        // Hour and minute are only useful together, so a single missing one counts as no time at
        // all.
        if (!cachedHour || !cachedMinute)
            return E_UNEXPECTED;
        *hour = *cachedHour;
        *minute = *cachedMinute;
        return 0;
    }
    _CommandInfo record;
    // Holds hour times 100 plus minute, which is split by division and remainder below: 1405 gives
    // 14 and 5, and five past midnight arrives as 0005 and gives 0 and 5.
    int time = 0;
    // The reply carries a zero between the sub-item and the time.
    const int result = Exchange(
        device, record, [](uint8_t* frame, int* length) { return FrameTextCommand("QIM", "NOW", {}, frame, length); },
        [&](const uint8_t* reply, int length) {
            std::string parameter;
            // The extra zero is matched as part of the sub-item, so "NOW00930" leaves "0930". Left
            // in the parameter, it would shift the four-digit field by one place.
            const int read = ReadTextParameter("QIM", "NOW0", reply, length, &parameter);
            if (read < 0)
                return read;
            return DecodeNumber(parameter, kTimeFieldWidth, false, &time);
        });
    if (result < 0)
        return result;
    *hour = time / 100;
    *minute = time % 100;
    return 0;
}

int CDisplayCommandControlPellarEx::SetPresentTime(CDisplayDevice* device, int hour, int minute)
{
    // Packs the time the way GetPresentTime takes it apart: 14:05 becomes 1405. The device object
    // receives hour and minute separately.
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) { return BuildSetPresentTimeCommand(hour * 100 + minute, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetPresentTime(hour, minute); });
}

int CDisplayCommandControlPellarEx::SetDateAndTime(CDisplayDevice* device, int year, int month, int day, int hour,
                                                   int minute)
{
    // This model keeps its clock by the day and the time alone.
    if (AsPellar(device) != nullptr && !IsOffline() && ModelType.load() == kNoDateAndTimeModelType)
        return kCommandInvalidArgument;
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) {
            // Month and day are packed like the time: 7 March becomes 307 and 14:05 becomes 1405,
            // with the year passed on its own.
            return BuildSetDateAndTimeCommand(year, month * 100 + day, hour * 100 + minute, frame, length);
        },
        [=](CPellarDisplayDevice& pellar) { pellar.SetDateAndTime(year, month, day, hour, minute); });
}

int CDisplayCommandControlPellarEx::GetAudioMute(CDisplayDevice* device, int* value)
{
    // This query has no sub-item, so the whole parameter is the answer.
    return GetValue(
        device, value, [](CPellarDisplayDevice& pellar) { return pellar.GetAudioMute(); }, "QAM", {},
        [](const std::string& parameter, int* mute) {
            // Compared as complete text, so an empty parameter or one with extra characters, such
            // as "01", is malformed and is not read as a mute state.
            if (parameter != "0" && parameter != "1")
                return static_cast<int>(kCommandTextMalformed);
            *mute = parameter == "1" ? 1 : 0;
            return 0;
        });
}

int CDisplayCommandControlPellarEx::SetAudioMute(CDisplayDevice* device, int value)
{
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetAudioMuteCommand(OnOff(value), frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetAudioMute(value); });
}

int CDisplayCommandControlPellarEx::GetOnScreenDisplay(CDisplayDevice* device, int* value)
{
    // Offline the answer is a fixed 0 and does not come from the device object.
    return GetValue(
        device, value, [](CPellarDisplayDevice&) { return std::optional<int>(0); }, "QSP", "OSD", DecodeOneIsOn);
}

int CDisplayCommandControlPellarEx::GetCalibration(CDisplayDevice* device, int* value)
{
    // The device keeps no calibration state: offline there is nothing to answer.
    return GetValue(
        device, value, [](CPellarDisplayDevice&) { return std::optional<int>(); }, "QWB", "CAL", DecodeOneIsOn);
}

int CDisplayCommandControlPellarEx::SetOnScreenDisplay(CDisplayDevice* device, int value)
{
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetOnScreenDisplayCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) {
            // The callback is not limited to the offline case, hence the test: with a display
            // connected, the device object is left as it is.
            if (IsOffline())
                pellar.SetOnScreenDisplay(value);
        });
}

int CDisplayCommandControlPellarEx::GetNoSignalImageFunction(CDisplayDevice* device, int* value)
{
    // Offline the function is reported as on, again as a fixed answer.
    return GetValue(
        device, value, [](CPellarDisplayDevice&) { return std::optional<int>(1); }, "QCI", "NIM", DecodeOneIsOn);
}

int CDisplayCommandControlPellarEx::SetNoSignalImageFunction(CDisplayDevice* device, int value)
{
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) { return BuildSetNoSignalImageFunctionCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) {
            if (IsOffline())
                pellar.SetNoSignalImageFunction(value);
        });
}

// Picture geometry.

int CDisplayCommandControlPellarEx::AutoSetup(CDisplayDevice* device)
{
    // Only starts the adjustment. There is no setting to remember, so the store step is empty;
    // GetAutoSetup asks how it is going.
    return SetValue(
        device, [](uint8_t* frame, int* length) { return BuildDigitCommand("DGE", "ASU", 1, 1, frame, length); },
        [](CPellarDisplayDevice&) {});
}

int CDisplayCommandControlPellarEx::GetAutoSetup(CDisplayDevice* device, int* value)
{
    if (AsPellar(device) == nullptr || value == nullptr)
        return E_POINTER;
    // Offline there is no adjustment to wait for, so the value is 0, the number that stands for OK
    // in kAutoSetupWords.
    if (IsOffline()) {
        *value = 0;
        return 0;
    }
    _CommandInfo record;
    // Sent without a parse callback, unlike the getters based on Exchange, because an unreadable
    // answer gets its own treatment below.
    const int sent = SendCommand(device, record, [](uint8_t* frame, int* length) {
        return FrameTextCommand("QGE", "ASU", {}, frame, length);
    });
    if (sent < 0)
        return sent;
    std::string parameter;
    // A reply that does not belong to this query and a word missing from the table both come out
    // negative, so one test covers them. Only the first two characters are compared, which is the
    // length of the words in the table.
    const int state = ReadTextParameter("QGE", "ASU", record.reply.data(), record.replyLength, &parameter) < 0
                          ? -1
                          : FindWord(kAutoSetupWords, CutField(parameter, 0, 2));
    // A progress reply that cannot be read counts as a failed setup, not as an error code.
    return state < 0 ? Fail(device, record, kAutoSetupFailed) : state;
}

// Generates the getter and setter of one geometry value. Name is used for the controller's methods
// and for the device object's, so both classes need the same spelling. Item tells the shared
// builders and the parser which value is meant. The getter goes through GetParsed because the
// reply has its own parser, and the setter sends on every call without comparing with the cache.
#define QV_GEOMETRY_VALUE(Name, Item)                                                                            \
    int CDisplayCommandControlPellarEx::Get##Name(CDisplayDevice* device, int* value)                            \
    {                                                                                                            \
        return GetParsed(                                                                                        \
            device, value, [](CPellarDisplayDevice& pellar) { return pellar.Get##Name(); },                      \
            [](uint8_t* frame, int* length) { return BuildGetPositionSizeCommand(Item, frame, length); },        \
            [](const uint8_t* reply, int length, int* parsed) {                                                  \
                return ParseGetPositionSizeReply(Item, reply, length, parsed);                                   \
            });                                                                                                  \
    }                                                                                                            \
    int CDisplayCommandControlPellarEx::Set##Name(CDisplayDevice* device, int value)                             \
    {                                                                                                            \
        return SetValue(                                                                                         \
            device, [=](uint8_t* frame, int* length) { return BuildSetPositionSizeCommand(Item, value, frame, length); }, \
            [=](CPellarDisplayDevice& pellar) { pellar.Set##Name(value); });                                     \
    }

// The compiler does not check that a name and its item belong together: with two items swapped,
// the code would still build, but the horizontal methods would act on the vertical value.
QV_GEOMETRY_VALUE(HorizontalPosition, kGeometryHorizontalPosition)
QV_GEOMETRY_VALUE(VerticalPosition, kGeometryVerticalPosition)
QV_GEOMETRY_VALUE(HorizontalSize, kGeometryHorizontalSize)
QV_GEOMETRY_VALUE(VerticalSize, kGeometryVerticalSize)
#undef QV_GEOMETRY_VALUE

#define QV_CLOCK_VALUE(Name, Item)                                                                               \
    int CDisplayCommandControlPellarEx::Get##Name(CDisplayDevice* device, int* value)                            \
    {                                                                                                            \
        return GetParsed(                                                                                        \
            device, value, [](CPellarDisplayDevice& pellar) { return pellar.Get##Name(); },                      \
            [](uint8_t* frame, int* length) { return BuildGetClockCommand(Item, frame, length); },               \
            [](const uint8_t* reply, int length, int* parsed) { return ParseGetClockReply(Item, reply, length, parsed); }); \
    }                                                                                                            \
    int CDisplayCommandControlPellarEx::Set##Name(CDisplayDevice* device, int value)                             \
    {                                                                                                            \
        return SetValue(                                                                                         \
            device, [=](uint8_t* frame, int* length) { return BuildSetClockCommand(Item, value, frame, length); }, \
            [=](CPellarDisplayDevice& pellar) { pellar.Set##Name(value); });                                     \
    }

QV_CLOCK_VALUE(ClockPhase, kClockPhase)
QV_CLOCK_VALUE(DotClock, kDotClock)
#undef QV_CLOCK_VALUE

#define QV_SCAN_VALUE(Name, Item)                                                                                \
    int CDisplayCommandControlPellarEx::Get##Name(CDisplayDevice* device, int* value)                            \
    {                                                                                                            \
        return GetParsed(                                                                                        \
            device, value, [](CPellarDisplayDevice& pellar) { return pellar.Get##Name(); },                      \
            [](uint8_t* frame, int* length) { return BuildGetScanModeCommand(Item, frame, length); },            \
            [](const uint8_t* reply, int length, int* parsed) {                                                  \
                bool on = false;                                                                                 \
                const int result = ParseGetScanModeReply(Item, reply, length, &on);                             \
                *parsed = on ? 1 : 0;                                                                            \
                return result;                                                                                   \
            });                                                                                                  \
    }                                                                                                            \
    int CDisplayCommandControlPellarEx::Set##Name(CDisplayDevice* device, int value)                             \
    {                                                                                                            \
        return SetValue(                                                                                         \
            device, [=](uint8_t* frame, int* length) { return BuildSetScanModeCommand(Item, OnOff(value), frame, length); }, \
            [=](CPellarDisplayDevice& pellar) { pellar.Set##Name(value); });                                     \
    }

QV_SCAN_VALUE(11PixelMode, kScanOneToOnePixel)
QV_SCAN_VALUE(OverScan, kScanOverScan)
#undef QV_SCAN_VALUE
