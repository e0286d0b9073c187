// Measurement support of the second-generation controller: the calibration bracket, full-screen
// colours and test patterns, and the lists that switch off and restore the features that would
// disturb a measurement.

#include "model/command/displaycommandcontrolpellarex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/textcalibration.h"
#include "control/textcommands.h"
#include "control/textframe.h"
#include "control/textsetupcommands.h"
#include "model/cachecontrol.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/pellarexlist.h"
#include "model/optionalvalue.h"
#include "model/pellardisplaydevice.h"
#include "platform/hresult.h"

namespace {


constexpr int kPatternMax = 1023;

struct PatternColor {
    int code;
    int red;
    int green;
    int blue;
};

constexpr std::array<PatternColor, 9> kTestPatterns{{
    {1, 0, 0, 0},
    {2, 1023, 1023, 1023},
    {3, 1023, 0, 0},
    {4, 0, 1023, 0},
    {5, 0, 0, 1023},
    {6, 0, 1023, 1023},
    {7, 1023, 0, 1023},
    {8, 1023, 1023, 0},
    {16, 0, 0, 0},
}};

// Models whose no-signal image would cover a full-screen colour.
bool HidesPatternBehindNoSignalImage(int modelType)
{
    return IsModelIn(modelType, {{8, 9}, {15, 17}, {19, 27}});
}

// Sends the records in order, already addressed, through the command manager (which holds the
// transport for each and lets no queued batch start meanwhile); stops at the first failure,
// logs nothing. sentCount: the records that reached the display.
int SendCommandList(CDisplayDevice* device, CommandInfoList& list, size_t* sentCount)
{
    *sentCount = 0;
    for (_CommandInfo& record : list)
        record.replyLength = kCommandFrameCapacity;
    const int result = GetDisplayCommandManager().SendCommandList(&list, device);
    const auto failed = std::find_if(list.begin(), list.end(), [](const _CommandInfo& record) { return record.result < 0; });
    *sentCount = static_cast<size_t>(failed - list.begin());
    for (_CommandInfo& record : list)
        record.replyLength = std::clamp(record.replyLength, 0, kCommandFrameCapacity);
    return result;
}

}  // namespace


int CDisplayCommandControlPellarEx::SendFrame(CDisplayDevice* device, const FrameBuilder& build)
{
    if (device == nullptr)
        return E_POINTER;
    _CommandInfo record;
    const int result = SendCommand(device, record, build);
    return result < 0 ? result : 0;
}

int CDisplayCommandControlPellarEx::ClearOnScreenDisplay(CDisplayDevice* device)
{
    return SendFrame(device, BuildClearOnScreenDisplayCommand);
}

int CDisplayCommandControlPellarEx::StartCalibration(CDisplayDevice* device)
{
    return SendFrame(device, BuildStartCalibrationCommand);
}

int CDisplayCommandControlPellarEx::EndCalibration(CDisplayDevice* device)
{
    return SendFrame(device, BuildEndCalibrationCommand);
}

int CDisplayCommandControlPellarEx::SetScreenPattern(CDisplayDevice* device, bool flag)
{
    return SendFrame(device, [=](uint8_t* frame, int* length) {
        return FrameTextCommand("OSP", "PTN", flag ? "08" : "00", frame, length);
    });
}

int CDisplayCommandControlPellarEx::SetPattern(CDisplayDevice* device, bool on, int red, int green, int blue)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    // Checked before anything is sent, so a refused colour never leaves the no-signal image off.
    if (static_cast<unsigned>(red) > kPatternMax || static_cast<unsigned>(green) > kPatternMax ||
        static_cast<unsigned>(blue) > kPatternMax) {
        _CommandInfo record;
        PrepareCommandInfo(record);
        return Fail(device, record, kCommandInvalidArgument);
    }
    const bool noSignalImageOn = pellar->GetNoSignalImageFunction() == 1;
    const bool coveringModel = HidesPatternBehindNoSignalImage(ModelType.load());
    if (on && coveringModel && noSignalImageOn) {
        const int result = SendFrame(device, BindValue(BuildSetNoSignalImageFunctionCommand, 0));
        if (result < 0)
            return result;
    }
    int result = SendFrame(device, [=](uint8_t* frame, int* length) {
        std::array<char, 32> parameter{};
        if (on)
            std::snprintf(parameter.data(), parameter.size(), "1%04d%04d%04d", red, green, blue);
        else
            std::snprintf(parameter.data(), parameter.size(), "0");
        return FrameTextCommand("$SP", "PTN", parameter.data(), frame, length);
    });
    if (result < 0)
        return result;
    if (!on && ModelHasNoSignalImageFunction() && noSignalImageOn)
        result = SendFrame(device, BindValue(BuildSetNoSignalImageFunctionCommand, 1));
    return result;
}

int CDisplayCommandControlPellarEx::SetTestPattern(CDisplayDevice* device, int on, int pattern, float level)
{
    if (AsPellar(device) == nullptr)
        return E_POINTER;
    if (IsOffline()) {
        device->SetPatternType(pattern);
        return 0;
    }
    const auto found = std::find_if(kTestPatterns.begin(), kTestPatterns.end(),
                                    [=](const PatternColor& color) { return color.code == pattern; });
    if (found == kTestPatterns.end())
        return E_INVALIDARG;
    const auto scaled = [=](int component) {
        return static_cast<int>(std::trunc(static_cast<float>(component) * level));
    };
    return SetPattern(device, on != 0, scaled(found->red), scaled(found->green), scaled(found->blue));
}

bool CDisplayCommandControlPellarEx::AskShownBeforeMeasurement(CDisplayDevice* device)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || IsOffline())
        return false;
    int value = -1;
    if (GetEcoMode(device, &value) >= 0 && value >= 0)
        pellar->SetEcoMode(value);
    value = -1;
    // Where the program's own failed job left the display at this value, the user's value is the
    // one from before that job: the bracket puts that back.
    if (GetOnScreenDisplay(device, &value) >= 0 && (value == 0 || value == 1))
        pellar->SetOnScreenDisplay(pellar->OnScreenDisplayBeforeOwnJob(value).value_or(value));
    value = -1;
    // Calibration mode the program's own failed job left on is no value of the user's: the bracket
    // starts and ends it, as the whole job would have left the display.
    return GetCalibration(device, &value) >= 0 && value == 1 && !pellar->CalibrationLeftByOwnJob();
}

int CDisplayCommandControlPellarEx::AppendSuspendCommands(CDisplayDevice* device, CommandInfoList& list)
{
    int switched = 0;
    return AppendSuspendCommands(device, &switched, list);
}

namespace {

// The eco and power-management features that are on now, each set in into: to its "off" value,
// or (keepValue) to the value it has now, which puts back what the "off" values changed. True
// when any is on.
bool CollectDisturbingFeatures(const CPellarDisplayDevice& pellar, CPellarDisplayDevice& into, bool keepValue)
{
    using D = CPellarDisplayDevice;
    const int modelType = pellar.GetModelType();
    bool anything = false;
    const auto switchOff = [&](bool on, void (D::*setter)(int), std::optional<int> (D::*getter)() const) {
        if (!on)
            return;
        (into.*setter)(keepValue ? *(pellar.*getter)() : 0);
        anything = true;
    };
    const auto isOne = [](std::optional<int> value) { return value == 1; };
    const std::optional<int> eco = pellar.GetEcoMode();
    switchOff(eco && *eco != 0, &D::SetEcoMode, &D::GetEcoMode);
    switchOff(isOne(pellar.GetNoSignalPowerOff()), &D::SetNoSignalPowerOff, &D::GetNoSignalPowerOff);
    switchOff(isOne(pellar.GetHDMIPowerManagement()), &D::SetHDMIPowerManagement, &D::GetHDMIPowerManagement);
    switchOff(isOne(pellar.GetHDMI2PowerManagement()) && IsModelIn(modelType, {{5, 28}, {32, 32}}),
              &D::SetHDMI2PowerManagement, &D::GetHDMI2PowerManagement);
    const bool slotModel = modelType == 20 || modelType == 25;
    switchOff(isOne(pellar.GetHDMI3PowerManagement()) && slotModel, &D::SetHDMI3PowerManagement, &D::GetHDMI3PowerManagement);
    switchOff(isOne(pellar.GetUSBCPowerManagement()) && slotModel, &D::SetUSBCPowerManagement, &D::GetUSBCPowerManagement);
    switchOff(isOne(pellar.GetVELTRUNKPowerManagement()) && ModelHasVeltrunkInput(),
              &D::SetVELTRUNKPowerManagement, &D::GetVELTRUNKPowerManagement);
    switchOff(isOne(pellar.GetDVI1PowerManagement()) && !slotModel, &D::SetDVI1PowerManagement, &D::GetDVI1PowerManagement);
    switchOff(isOne(pellar.GetDVI2PowerManagement()) && IsModelIn(modelType, {{4, 4}, {29, 31}}),
              &D::SetDVI2PowerManagement, &D::GetDVI2PowerManagement);
    switchOff(isOne(pellar.GetPCPowerManagement()) && ModelHasPcInput(), &D::SetPCPowerManagement, &D::GetPCPowerManagement);
    switchOff(isOne(pellar.GetDisplayPortPowerManagement()) && ModelHasDisplayPortInput(),
              &D::SetDisplayPortPowerManagement, &D::GetDisplayPortPowerManagement);
    switchOff(isOne(pellar.GetSLOTPowerManagement()) && slotModel, &D::SetSLOTPowerManagement, &D::GetSLOTPowerManagement);
    switchOff(isOne(pellar.GetPowerSave()), &D::SetPowerSave, &D::GetPowerSave);
    const std::optional<int> standby = pellar.GetStandbyPowerExtended();
    switchOff(standby && *standby != 0, &D::SetStandbyPowerExtended, &D::GetStandbyPowerExtended);
    return anything;
}

}  // namespace

int CDisplayCommandControlPellarEx::AppendSuspendCommands(CDisplayDevice* device, int* switched,
                                                         CommandInfoList& list)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr || switched == nullptr)
        return E_POINTER;
    *switched = 0;
    // The eco values the device does not hold yet come from the display first; without a
    // cache the list works from what the device holds.
    if (CCacheControl* cache = device->GetCacheControl()) {
        const int read = cache->ReadEcoSettings(device);
        if (read < 0)
            return read;
        // So is the on-screen display's state, so that its menu is off while the display is
        // measured and the restore puts back what was read. Offline there is no display to ask.
        if (!IsOffline())
            cache->ReadOnScreenDisplay(device);
    }
    CommandInfoList own;
    // An on-screen display whose state is still not known (the display refused or garbled the
    // question) is left as it is: nothing could put it back.
    const bool osdKnown = pellar->GetOnScreenDisplay().has_value();
    int result = osdKnown ? AppendPellarFrame(device, own, BindValue(BuildSetOnScreenDisplayCommand, 0)) : 0;
    if (result < 0)
        return result;

    // A settings container that holds only the "off" values of what is on now.
    CPellarDisplayDevice off(pellar->GetModelType(), -1);
    const bool anything = CollectDisturbingFeatures(*pellar, off, false);

    result = AppendPowerManagementCommands(device, &off, own);
    if (result < 0)
        return result;
    result = AppendPellarFrame(device, own, BuildClearOnScreenDisplayCommand);
    if (result < 0)
        return result;
    AppendOwnUndoRecords(own, list, kUndoOpensBracket);
    *switched = anything ? 1 : 0;
    return 0;
}

int CDisplayCommandControlPellarEx::AppendRestoreCommands(CDisplayDevice* device, CommandInfoList& list)
{
    CPellarDisplayDevice* pellar = AsPellar(device);
    if (pellar == nullptr)
        return E_POINTER;
    CommandInfoList own;
    const std::optional<int> osd = pellar->GetOnScreenDisplay();
    int result = osd ? AppendPellarFrame(device, own, BindValue(BuildSetOnScreenDisplayCommand, 0)) : 0;
    // Only what the suspend switched off goes back: the values it left alone were never changed.
    CPellarDisplayDevice back(pellar->GetModelType(), -1);
    CollectDisturbingFeatures(*pellar, back, true);
    if (result >= 0)
        result = AppendPowerManagementCommands(device, &back, own);
    if (result >= 0 && osd && *osd != 0)
        result = AppendPellarFrame(device, own, BindValue(BuildSetOnScreenDisplayCommand, 1));
    if (result >= 0)
        result = AppendPellarFrame(device, own, BuildClearOnScreenDisplayCommand);
    if (result < 0)
        return result;
    AppendOwnUndoRecords(own, list, kUndoClosesBracket);
    return 0;
}

int CDisplayCommandControlPellarEx::SuspendDisturbingFeatures(CDisplayDevice* device, int* switched)
{
    return SuspendDisturbingFeaturesTelling(device, switched, nullptr);
}

int CDisplayCommandControlPellarEx::SuspendDisturbingFeaturesTelling(CDisplayDevice* device, int* switched,
                                                                     std::optional<std::vector<std::string>>* wentOut)
{
    if (wentOut != nullptr)
        wentOut->emplace();
    if (device == nullptr || switched == nullptr)
        return E_POINTER;
    CommandInfoList list;
    int result = AppendSuspendCommands(device, switched, list);
    if (result < 0 || *switched != 1)
        return result;
    *switched = 0;
    size_t sent = 0;
    const uint64_t wiredBefore = device->SentCount();
    result = SendCommandList(device, list, &sent);
    // Once any record reached the display it may be partly switched: the caller must restore.
    if (result >= 0 || sent > 0)
        *switched = 1;
    if (wentOut != nullptr) {
        // The record whose link failed as it went out may have been taken; one the display
        // refused, or one never sent, was not.
        const bool lostGoingOut =
            sent < list.size() && device->SentCount() - wiredBefore > sent && device->TransportLinkFailed();
        for (size_t i = 0; i < sent + (lostGoingOut ? 1 : 0); ++i) {
            CheckCommandInfo(&list[i]);
            (*wentOut)->emplace_back(list[i].commandKey.data());
        }
    }
    return result;
}

int CDisplayCommandControlPellarEx::RestoreDisturbingFeatures(CDisplayDevice* device)
{
    return RestoreDisturbingFeaturesTelling(device, nullptr);
}

int CDisplayCommandControlPellarEx::RestoreDisturbingFeaturesTelling(CDisplayDevice* device,
                                                                     std::optional<std::vector<std::string>>* untaken)
{
    if (untaken != nullptr)
        untaken->reset();
    if (device == nullptr)
        return E_POINTER;
    CommandInfoList list;
    const int result = AppendRestoreCommands(device, list);
    if (result < 0)
        return result;
    size_t sent = 0;
    const int sentResult = SendCommandList(device, list, &sent);
    if (untaken == nullptr)
        return sentResult;
    // A failure no record carries tells nothing of what the display took.
    if (sentResult >= 0) {
        untaken->emplace();
    } else if (sent < list.size()) {
        untaken->emplace();
        for (size_t i = sent; i < list.size(); ++i) {
            CheckCommandInfo(&list[i]);
            (*untaken)->emplace_back(list[i].commandKey.data());
        }
    }
    return sentResult;
}
