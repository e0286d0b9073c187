// Backup input of the second-generation controller: the input change mode, the backup inputs
// of each mode, the auto switch back and the changing mode. One query ("QBI") answers for the
// display's current mode only.

#include <array>

#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "control/texttimercommands.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/optionalvalue.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {

// The mode words as the display echoes them in a "QBI" reply.
constexpr std::array<std::string_view, 4> kModeEchoes{"OFF", "QIC", "NOR", "ON "};

using DetailReplyParser = int (*)(const uint8_t*, int, bool*, int*, int*);
using DetailFrameBuilder = int (*)(int, int, int, uint8_t*, int*);

// Indexed by input change mode, in the order of kModeEchoes. The entry for the mode off is null
// and must not be called; the mode off has its own getter and setter below.
constexpr std::array<DetailReplyParser, 4> kDetailParsers{nullptr, &ParseGetInputChangeModeQuickReply,
                                                          &ParseGetInputChangeModeNormalReply,
                                                          &ParseGetInputChangeModeOnReply};
// Same index as the parsers, so a new mode needs an entry at the same place in both tables and in
// kModeEchoes.
constexpr std::array<DetailFrameBuilder, 4> kDetailBuilders{nullptr, &BuildSetInputChangeModeQuickCommand,
                                                            &BuildSetInputChangeModeNormalCommand,
                                                            &BuildSetInputChangeModeOnCommand};

// Returns the frame builder that Exchange calls. The request names no mode, so each getter that
// uses it sends the same bytes and differs only in how it parses the reply.
auto QueryBackupInput()
{
    return [](uint8_t* frame, int* length) { return FrameTextCommand("QBI", {}, {}, frame, length); };
}

// Reduces any nonzero flag to 1 for the frame builders.
int OnOff(int flag) { return flag != 0 ? 1 : 0; }

}  // namespace

// Finds the mode by trying the four echoes on the reply. Offline, the answer is the mode held by
// the device, or E_UNEXPECTED when none is held.
int CDisplayCommandControlPellarEx::GetInputChangeMode(CDisplayDevice* device, int* value)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || value == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        const auto mode = pellar->GetInputChangeMode();
        if (!mode)
            return E_UNEXPECTED;
        *value = static_cast<int>(*mode);
        return 0;
    }
    _CommandInfo record;
    // Filled by the reply parser and copied out only after success, so the caller's value stays
    // untouched when the exchange fails.
    int mode = 0;
    const int result = Exchange(device, record, QueryBackupInput(), [&](const uint8_t* reply, int length) {
        for (size_t index = 0; index < kModeEchoes.size(); ++index) {
            std::string parameter;
            // The mode word stands where a sub-item would, so a successful read means that this is
            // the mode. A "NOR" reply fails for the first two words and matches at index 2, which
            // becomes the mode.
            if (ReadTextParameter("QBI", kModeEchoes[index], reply, length, &parameter) >= 0) {
                mode = static_cast<int>(index);
                return 0;
            }
        }
        // No echo matched, so the reply is reported as malformed instead of being taken for mode
        // 0.
        return static_cast<int>(kCommandTextMalformed);
    });
    if (result < 0)
        return result;
    *value = mode;
    return 0;
}

int CDisplayCommandControlPellarEx::SetInputChangeMode(CDisplayDevice* device, int mode)
{
    // The first function builds the frame and the second files the value on the device. Only the
    // mode is filed; the backup inputs and the flag are not passed on.
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetInputChangeModeCommand(mode, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetInputChangeMode(mode); });
}

int CDisplayCommandControlPellarEx::GetInputChangeModeOff(CDisplayDevice* device, int* autoSwitchBack)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || autoSwitchBack == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        const std::optional<int> flag = pellar->GetAutoSwitchBackMode();
        // The mode must be held too, although it is not returned: a flag without a mode counts as
        // not yet read.
        if (!pellar->GetInputChangeMode() || !flag)
            return E_UNEXPECTED;
        *autoSwitchBack = *flag;
        return 0;
    }
    _CommandInfo record;
    bool flag = false;
    const int result = Exchange(device, record, QueryBackupInput(), [&](const uint8_t* reply, int length) {
        return ParseGetInputChangeModeOffReply(reply, length, &flag);
    });
    if (result < 0)
        return result;
    *autoSwitchBack = flag ? 1 : 0;
    return 0;
}

int CDisplayCommandControlPellarEx::SetInputChangeModeOff(CDisplayDevice* device, int autoSwitchBack)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        // Offline only the flag is filed; the mode and the backup inputs are not set here.
        pellar->SetAutoSwitchBackMode(autoSwitchBack);
        return 0;
    }
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) {
            return BuildSetInputChangeModeOffCommand(OnOff(autoSwitchBack), frame, length);
        },
        [=](CPellarDisplayDevice& target) {
            // Switching off leaves no backup inputs, so both are filed as 0 along with the mode,
            // matching what ApplyBackupInput files for a sent off frame.
            target.SetInputChangeMode(kInputChangeModeOff);
            target.SetBackupInputSetting(kInputChangeModeOff, 0, 0);
            target.SetAutoSwitchBackMode(autoSwitchBack);
        });
}

// Shared by the quick, normal and on getters. The mode serves as an index into kDetailParsers and
// is not checked, so it must be one of these three.
int CDisplayCommandControlPellarEx::GetBackupDetail(CDisplayDevice* device, int mode, int* primary, int* secondary,
                                                    int* autoSwitchBack)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || primary == nullptr || secondary == nullptr || autoSwitchBack == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        // The inputs are looked up under the mode asked for, not the current one. All four values
        // must be held, otherwise nothing is written and the caller gets E_UNEXPECTED.
        const auto [cachedPrimary, cachedSecondary] = pellar->GetBackupInputSetting(mode);
        const std::optional<int> flag = pellar->GetAutoSwitchBackMode();
        if (!pellar->GetInputChangeMode() || !flag || !cachedPrimary || !cachedSecondary)
            return E_UNEXPECTED;
        *primary = *cachedPrimary;
        *secondary = *cachedSecondary;
        *autoSwitchBack = *flag;
        return 0;
    }
    _CommandInfo record;
    bool flag = false;
    int readPrimary = -1;
    // Starts outside the valid range, so a parser that succeeds without filling the secondary
    // input still ends as malformed.
    int readSecondary = -1;
    const int result = Exchange(device, record, QueryBackupInput(), [&](const uint8_t* reply, int length) {
        const int parsed =
            kDetailParsers[static_cast<size_t>(mode)](reply, length, &flag, &readPrimary, &readSecondary);
        // A secondary word outside the table is as unreadable as a primary one.
        return parsed >= 0 && !InRange(readSecondary, 0, kBackupInputSourceCount - 1)
                   ? static_cast<int>(kCommandTextMalformed)
                   : parsed;
    });
    if (result < 0)
        return result;
    *primary = readPrimary;
    *secondary = readSecondary;
    *autoSwitchBack = flag ? 1 : 0;
    return 0;
}

// Counterpart of GetBackupDetail, with the same condition on the mode, which selects the builder.
int CDisplayCommandControlPellarEx::SetBackupDetail(CDisplayDevice* device, int mode, int primary, int secondary,
                                                    int autoSwitchBack)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        // Filed under the given mode without switching the current one, so an offline
        // GetBackupDetail for the same mode finds these inputs again.
        pellar->SetBackupInputSetting(mode, primary, secondary);
        pellar->SetAutoSwitchBackMode(autoSwitchBack);
        return 0;
    }
    return SetValue(
        device,
        [=](uint8_t* frame, int* length) {
            // The builders take the flag first and then the inputs, unlike this method's own
            // parameters, where the flag comes last.
            return kDetailBuilders[static_cast<size_t>(mode)](OnOff(autoSwitchBack), primary, secondary, frame, length);
        },
        [=](CPellarDisplayDevice& target) {
            // The mode is filed before the inputs because the two input setters take no mode of
            // their own.
            target.SetInputChangeMode(mode);
            target.SetPrimaryBackupInput(primary);
            target.SetSecondaryBackupInput(secondary);
            target.SetAutoSwitchBackMode(autoSwitchBack);
        });
}

// This and the five methods after it only fix the mode, which keeps the table index in the shared
// methods within the entries that are not null.
int CDisplayCommandControlPellarEx::GetInputChangeModeQuick(CDisplayDevice* device, int* primary, int* secondary,
                                                            int* autoSwitchBack)
{
    return GetBackupDetail(device, kInputChangeModeQuick, primary, secondary, autoSwitchBack);
}

int CDisplayCommandControlPellarEx::SetInputChangeModeQuick(CDisplayDevice* device, int primary, int secondary,
                                                            int autoSwitchBack)
{
    return SetBackupDetail(device, kInputChangeModeQuick, primary, secondary, autoSwitchBack);
}

int CDisplayCommandControlPellarEx::GetInputChangeModeNormal(CDisplayDevice* device, int* primary, int* secondary,
                                                             int* autoSwitchBack)
{
    return GetBackupDetail(device, kInputChangeModeNormal, primary, secondary, autoSwitchBack);
}

int CDisplayCommandControlPellarEx::SetInputChangeModeNormal(CDisplayDevice* device, int primary, int secondary,
                                                             int autoSwitchBack)
{
    return SetBackupDetail(device, kInputChangeModeNormal, primary, secondary, autoSwitchBack);
}

int CDisplayCommandControlPellarEx::GetInputChangeModeOn(CDisplayDevice* device, int* primary, int* secondary,
                                                         int* autoSwitchBack)
{
    return GetBackupDetail(device, kInputChangeModeOn, primary, secondary, autoSwitchBack);
}

int CDisplayCommandControlPellarEx::SetInputChangeModeOn(CDisplayDevice* device, int primary, int secondary,
                                                         int autoSwitchBack)
{
    return SetBackupDetail(device, kInputChangeModeOn, primary, secondary, autoSwitchBack);
}

// Reads "CHM" from the same "QBI" query. The first function gives the value held by the device,
// empty if there is none, and the second converts the parameter of a reply.
int CDisplayCommandControlPellarEx::GetChangingMode(CDisplayDevice* device, int* value)
{
    return GetValue(
        device, value,
        [](CPellarDisplayDevice& pellar) {
            const auto mode = pellar.GetChangingMode();
            return mode ? std::optional<int>(static_cast<int>(*mode)) : std::nullopt;
        },
        "QBI", "CHM",
        [](const std::string& parameter, int* mode) {
            const std::string_view first = CutField(parameter, 0, 1);
            // Only the first character counts. The display's words are one higher than the
            // program's values, so "1" gives 0 and "2" gives 1, as kChangingModeWords does for
            // sent frames; anything else is malformed.
            if (first != "1" && first != "2")
                return static_cast<int>(kCommandTextMalformed);
            *mode = first == "2" ? 1 : 0;
            return 0;
        });
}

// The value is in the program's numbering, 0 or 1 as GetChangingMode returns it, and goes
// unchanged to both the frame builder and the device.
int CDisplayCommandControlPellarEx::SetChangingMode(CDisplayDevice* device, int value)
{
    return SetValue(
        device, [=](uint8_t* frame, int* length) { return BuildSetChangingModeCommand(value, frame, length); },
        [=](CPellarDisplayDevice& pellar) { pellar.SetChangingMode(value); });
}
