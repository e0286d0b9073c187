#pragma once
// What the device model needs of a command generation's controller. Each generation has exactly
// one controller object, owned by the display command manager, which registers both here when it
// is built. Results: 0 (or a non-negative count) on success, a negative CommandResult on failure,
// 0x80004003 for a null device or out pointer; out values are written only on success.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/commandinfo.h"
#include "platform/hresult.h"

class CDisplayDevice;
struct tagTilingInfo;

// Elements 1-3 are red, green and blue; element 0 is unused.
using ColorRecord = std::array<int, 4>;

class CDisplayCommandControl {
public:
    virtual ~CDisplayCommandControl() = default;

    // The interface operations, in the order every controller declares them first.
    virtual int GetPowerState(CDisplayDevice* device, int* value) = 0;
    virtual int PowerOn(CDisplayDevice* device) = 0;
    virtual int PowerOff(CDisplayDevice* device) = 0;
    virtual int GetModelName(CDisplayDevice* device, std::string* text) = 0;
    virtual int GetDisplayId(CDisplayDevice* device, std::string* text) = 0;
    virtual int GetSerialNumber(CDisplayDevice* device, std::string* text) = 0;
    virtual int GetSoftVersion(CDisplayDevice* device, std::string* text) = 0;
    virtual int GetFrequency(CDisplayDevice* device, double* horizontal, double* vertical) = 0;
    virtual int GetMonitorUsedTime(CDisplayDevice* device, int* value) = 0;
    virtual int GetMultiDisplaySetup(CDisplayDevice* device, tagTilingInfo* tiling) = 0;
    virtual int SetMultiDisplaySetup(CDisplayDevice* device, const tagTilingInfo& tiling) = 0;
    virtual int GetInput(CDisplayDevice* device, int* value) = 0;
    virtual int SetInput(CDisplayDevice* device, int inputCode, bool readBack) = 0;
    virtual int GetPictureMode(CDisplayDevice* device, int* value) = 0;
    virtual int SetPictureMode(CDisplayDevice* device, int pictureModeCode) = 0;
    virtual int GetColorTemperature(CDisplayDevice* device, int* value) = 0;
    virtual int AppendLayoutCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list) = 0;
    // Appends nothing: 0 when both devices are given.
    virtual int AppendAllSettingCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& /*list*/,
                                         bool /*flag*/)
    {
        return target != nullptr && source != nullptr ? 0 : E_POINTER;
    }
    // level (0 to 1) is used by the second generation only.
    virtual int SetTestPattern(CDisplayDevice* device, int on, int pattern, float level) = 0;
    virtual int CheckCommandInfo(_CommandInfo* record) = 0;
    virtual int AppendPictureCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                      bool flag) = 0;
    virtual int AppendColorMatchingCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                            int flag) = 0;
    virtual int AppendOtherCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list) = 0;

    // Operations of one generation only; the other generation answers E_NOTIMPL (or false).

    // Command records: applying a sent set command back to the device model, and the parts of
    // a text command's key.
    virtual int ApplyCommandInfo(CDisplayDevice* /*device*/, const _CommandInfo& /*record*/) { return E_NOTIMPL; }
    virtual int SplitCommandFrame(const _CommandInfo& /*record*/, std::string& /*mnemonic*/,
                                  std::string& /*subCommand*/)
    { return E_NOTIMPL; }
    virtual bool IsInputChangeTo(const uint8_t* /*request*/, int /*requestLength*/, const std::string& /*inputCode*/)
    { return false; }

    // Batches that suspend and restore the features that disturb a measurement.
    virtual int AppendSuspendCommands(CDisplayDevice* /*device*/, CommandInfoList& /*list*/) { return E_NOTIMPL; }
    virtual int AppendRestoreCommands(CDisplayDevice* /*device*/, CommandInfoList& /*list*/) { return E_NOTIMPL; }

    // Calibration and measurement support.
    virtual int SuspendDisturbingFeatures(CDisplayDevice* /*device*/, int* /*switched*/) { return E_NOTIMPL; }
    // The same; wentOut holds the command keys ("OSP:OSD", "SSU:ECS") of its frames that went out,
    // the one whose link failed as it went out too (the display may have taken it), so that the
    // caller names only what the display may have been switched to. Left empty (nullopt) when the
    // controller cannot tell.
    virtual int SuspendDisturbingFeaturesTelling(CDisplayDevice* device, int* switched,
                                                 std::optional<std::vector<std::string>>* wentOut)
    {
        if (wentOut != nullptr)
            wentOut->reset();
        return SuspendDisturbingFeatures(device, switched);
    }
    virtual int RestoreDisturbingFeatures(CDisplayDevice* /*device*/) { return E_NOTIMPL; }
    // The same; after a failed put-back, untaken holds the command keys ("SSU:ECS", "VDO") of its
    // frames that did not reach the display, the refused one first, so that the caller can tell
    // what the display was left with. Left empty (nullopt) when the controller cannot tell.
    virtual int RestoreDisturbingFeaturesTelling(CDisplayDevice* device,
                                                 std::optional<std::vector<std::string>>* untaken)
    {
        if (untaken != nullptr)
            untaken->reset();
        return RestoreDisturbingFeatures(device);
    }
    virtual int StartCalibration(CDisplayDevice* /*device*/) { return E_NOTIMPL; }
    virtual int EndCalibration(CDisplayDevice* /*device*/) { return E_NOTIMPL; }
    // Whether the display is in white-balance calibration mode: 1 or 0.
    virtual int GetCalibration(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int ClearOnScreenDisplay(CDisplayDevice* /*device*/) { return E_NOTIMPL; }

    // Getters of one int.
    virtual int GetColorTemperatureCode(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetGamma(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetBacklightLevel(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetHPosition(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetVPosition(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetPictureFormat(CDisplayDevice* /*device*/, uint8_t* /*value*/) { return E_NOTIMPL; }
    virtual int GetVolume(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetInitialInput(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetAspect(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetHorizontalPosition(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetBackLight(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetContrast(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetBrightness(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetColor(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetSharpness(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetTint(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetDynamicContrast(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetColorEnhancement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetColorEnhancementLevel(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetRefineEnhancer(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetGradationSmoother(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetEnhanceLevel(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetColorManagementFunction(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetDynamicBacklight(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetBeamtagFunction(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetBeamtagBacklight(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetAmbientLightSensor(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetRedDrive(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetGreenDrive(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetBlueDrive(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetRedCutoff(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetGreenCutoff(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetBlueCutoff(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetColorMatchingTestPattern(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetInputChangeMode(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetChangingMode(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetEcoMode(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetNoSignalPowerOff(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetHDMIPowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetHDMI2PowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetHDMI3PowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetUSBCPowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetVeltrunkPowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetDVI1PowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetDVI2PowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetPCPowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetDisplayPortPowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetSLOTPowerManagement(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetPowerSave(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetStandbyPowerExtended(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetYUVRGBinSelect(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetVeltrunkOutSelect(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetPowerOnScreenDelay(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetOsdLanguage(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetPcInputMode(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetPresentDay(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetVerticalPosition(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetHorizontalSize(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetVerticalSize(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetClockPhase(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetDotClock(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int Get11PixelMode(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetOverScan(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetAudioMute(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetOnScreenDisplay(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetNoSignalImageFunction(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    virtual int GetLongLifeMode(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }
    // The local-dimming switch as the display reports it (1 on, 0 off).
    virtual int GetLocalDimming(CDisplayDevice* /*device*/, int* /*value*/) { return E_NOTIMPL; }

    // Getters of several values.
    virtual int GetPresentTime(CDisplayDevice* /*device*/, int* /*hour*/, int* /*minute*/) { return E_NOTIMPL; }
    virtual int GetDateAndTime(CDisplayDevice* /*device*/, int* /*year*/, int* /*month*/, int* /*date*/,
                               int* /*hour*/, int* /*minute*/)
    { return E_NOTIMPL; }
    virtual int GetInputChangeModeOff(CDisplayDevice* /*device*/, int* /*autoSwitchBack*/) { return E_NOTIMPL; }
    virtual int GetInputChangeModeQuick(CDisplayDevice* /*device*/, int* /*primary*/, int* /*secondary*/,
                                        int* /*autoSwitchBack*/)
    { return E_NOTIMPL; }
    virtual int GetInputChangeModeNormal(CDisplayDevice* /*device*/, int* /*primary*/, int* /*secondary*/,
                                         int* /*autoSwitchBack*/)
    { return E_NOTIMPL; }
    virtual int GetInputChangeModeOn(CDisplayDevice* /*device*/, int* /*primary*/, int* /*secondary*/,
                                     int* /*autoSwitchBack*/)
    { return E_NOTIMPL; }
    virtual int Get6SegmentColorValue(CDisplayDevice* /*device*/, int /*index*/, int* /*a*/, int* /*b*/, int* /*c*/)
    { return E_NOTIMPL; }
    virtual int Get12SegmentColorValue(CDisplayDevice* /*device*/, int /*index*/, int* /*a*/, int* /*b*/, int* /*c*/)
    { return E_NOTIMPL; }
    virtual int GetColorMatchingValue(CDisplayDevice* /*device*/, int /*index*/, int* /*a*/, int* /*b*/, int* /*c*/)
    { return E_NOTIMPL; }
    virtual int GetVideoParameters(CDisplayDevice* /*device*/, int* /*brightness*/, int* /*contrast*/,
                                   int* /*sharpness*/, int* /*tint*/, int* /*color*/)
    { return E_NOTIMPL; }
    virtual int GetVideoParameters2(CDisplayDevice* /*device*/, int* /*colorTemperatureCode*/, int* /*gamma*/,
                                    int* /*blackLevel*/)
    { return E_NOTIMPL; }
    virtual int GetAudioParameters(CDisplayDevice* /*device*/, int* /*treble*/, int* /*bass*/) { return E_NOTIMPL; }
    virtual int GetUserInputControl(CDisplayDevice* /*device*/, int* /*remoteControlLock*/, int* /*consoleButtonLock*/)
    { return E_NOTIMPL; }
    virtual int GetColorTempRgb(CDisplayDevice* /*device*/, ColorRecord* /*gains*/, ColorRecord* /*offsets*/)
    { return E_NOTIMPL; }
    virtual int GetColorGain(CDisplayDevice* /*device*/, ColorRecord* /*gains*/) { return E_NOTIMPL; }
    virtual int GetColorCutoff(CDisplayDevice* /*device*/, ColorRecord* /*gains*/, ColorRecord* /*offsets*/)
    { return E_NOTIMPL; }

    // Setters.
    virtual int SetColorTemperature(CDisplayDevice* /*device*/, int /*code*/) { return E_NOTIMPL; }
    virtual int SetVideoParameters2(CDisplayDevice* /*device*/, int /*colorTemperatureCode*/, int /*gamma*/,
                                    int /*blackLevel*/)
    { return E_NOTIMPL; }
    // The same with the gamma as the display's own byte as it reported it, one the program does not
    // list too: a read's switch of the colour temperature leaves the display on its own gamma. A
    // gamma the program does not list is not filed into the device.
    virtual int SetVideoParameters2ShownGamma(CDisplayDevice* device, int colorTemperatureCode, int gammaByte,
                                              int blackLevel)
    { return SetVideoParameters2(device, colorTemperatureCode, gammaByte, blackLevel); }
    virtual int SendColorTempRgb(CDisplayDevice* /*device*/, int /*colorTemperatureCode*/,
                                 const ColorRecord& /*gains*/, const ColorRecord& /*offsets*/)
    { return E_NOTIMPL; }
    virtual int SetRedDrive(CDisplayDevice* /*device*/, int /*value*/) { return E_NOTIMPL; }
    virtual int SetGreenDrive(CDisplayDevice* /*device*/, int /*value*/) { return E_NOTIMPL; }
    virtual int SetBlueDrive(CDisplayDevice* /*device*/, int /*value*/) { return E_NOTIMPL; }
    virtual int SetColorManagementFunction(CDisplayDevice* /*device*/, int /*value*/) { return E_NOTIMPL; }
    virtual int SetInputChangeMode(CDisplayDevice* /*device*/, int /*mode*/) { return E_NOTIMPL; }
    virtual int SetEcoMode(CDisplayDevice* /*device*/, int /*value*/) { return E_NOTIMPL; }
    virtual int SetOnScreenDisplay(CDisplayDevice* /*device*/, int /*value*/) { return E_NOTIMPL; }
};

// The one controller of each generation; null until the command manager registers them.
void SetGenerationCommandControls(CDisplayCommandControl* orvel, CDisplayCommandControl* pellar);
CDisplayCommandControl* GetOrvelCommandControl();
CDisplayCommandControl* GetPellarCommandControl();
