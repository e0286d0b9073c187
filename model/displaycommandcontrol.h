#pragma once
// What the device model needs of a command generation's controller. Each generation has exactly
// one controller object, owned by the display command manager, which registers both here when it
// is built. Results: 0 (or a non-negative count) on success, a negative CommandResult on failure,
// 0x80004003 for a null device or out pointer; out values are written only on success.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CDisplayDevice;
struct tagTilingInfo;
struct _CommandInfo;
using CommandInfoList = std::vector<_CommandInfo>;

// Elements 1-3 are red, green and blue; element 0 is unused.
using ColorRecord = std::array<int, 4>;

class CDisplayCommandControl {
public:
    virtual ~CDisplayCommandControl() = default;

    // Command records.
    virtual int CheckCommandInfo(_CommandInfo* record) = 0;
    virtual int ApplyCommandInfo(CDisplayDevice* device, const _CommandInfo& record) = 0;
    virtual int SplitCommandFrame(const _CommandInfo& record, std::string& mnemonic, std::string& subCommand) = 0;
    virtual bool IsInputChangeTo(const uint8_t* request, int requestLength, const std::string& inputCode) = 0;

    // Batches that give the target display the source device's settings of one group.
    virtual int AppendLayoutCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list) = 0;
    virtual int AppendAllSettingCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                         bool flag) = 0;
    virtual int AppendPictureCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                      bool flag) = 0;
    virtual int AppendColorMatchingCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                            int flag) = 0;
    virtual int AppendOtherCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list) = 0;
    virtual int AppendSuspendCommands(CDisplayDevice* device, CommandInfoList& list) = 0;
    virtual int AppendRestoreCommands(CDisplayDevice* device, CommandInfoList& list) = 0;

    // Calibration and measurement support.
    virtual int SuspendDisturbingFeatures(CDisplayDevice* device, int* switched) = 0;
    virtual int RestoreDisturbingFeatures(CDisplayDevice* device) = 0;
    virtual int StartCalibration(CDisplayDevice* device) = 0;
    virtual int EndCalibration(CDisplayDevice* device) = 0;
    virtual int ClearOnScreenDisplay(CDisplayDevice* device) = 0;
    virtual int SetTestPattern(CDisplayDevice* device, int pattern) = 0;

    // Getters of one int.
    virtual int GetPowerState(CDisplayDevice* device, int* value) = 0;
    virtual int GetMonitorUsedTime(CDisplayDevice* device, int* value) = 0;
    virtual int GetInput(CDisplayDevice* device, int* value) = 0;
    virtual int GetPictureMode(CDisplayDevice* device, int* value) = 0;
    virtual int GetColorTemperature(CDisplayDevice* device, int* value) = 0;
    virtual int GetColorTemperatureCode(CDisplayDevice* device, int* value) = 0;
    virtual int GetGamma(CDisplayDevice* device, int* value) = 0;
    virtual int GetBacklightLevel(CDisplayDevice* device, int* value) = 0;
    virtual int GetHPosition(CDisplayDevice* device, int* value) = 0;
    virtual int GetVPosition(CDisplayDevice* device, int* value) = 0;
    virtual int GetPictureFormat(CDisplayDevice* device, uint8_t* value) = 0;
    virtual int GetVolume(CDisplayDevice* device, int* value) = 0;
    virtual int GetInitialInput(CDisplayDevice* device, int* value) = 0;
    virtual int GetAspect(CDisplayDevice* device, int* value) = 0;
    virtual int GetHorizontalPosition(CDisplayDevice* device, int* value) = 0;
    virtual int GetBackLight(CDisplayDevice* device, int* value) = 0;
    virtual int GetContrast(CDisplayDevice* device, int* value) = 0;
    virtual int GetBrightness(CDisplayDevice* device, int* value) = 0;
    virtual int GetColor(CDisplayDevice* device, int* value) = 0;
    virtual int GetSharpness(CDisplayDevice* device, int* value) = 0;
    virtual int GetTint(CDisplayDevice* device, int* value) = 0;
    virtual int GetDynamicContrast(CDisplayDevice* device, int* value) = 0;
    virtual int GetColorEnhancement(CDisplayDevice* device, int* value) = 0;
    virtual int GetColorEnhancementLevel(CDisplayDevice* device, int* value) = 0;
    virtual int GetRefineEnhancer(CDisplayDevice* device, int* value) = 0;
    virtual int GetGradationSmoother(CDisplayDevice* device, int* value) = 0;
    virtual int GetEnhanceLevel(CDisplayDevice* device, int* value) = 0;
    virtual int GetColorManagementFunction(CDisplayDevice* device, int* value) = 0;
    virtual int GetDynamicBacklight(CDisplayDevice* device, int* value) = 0;
    virtual int GetBeamtagFunction(CDisplayDevice* device, int* value) = 0;
    virtual int GetBeamtagBacklight(CDisplayDevice* device, int* value) = 0;
    virtual int GetAmbientLightSensor(CDisplayDevice* device, int* value) = 0;
    virtual int GetRedDrive(CDisplayDevice* device, int* value) = 0;
    virtual int GetGreenDrive(CDisplayDevice* device, int* value) = 0;
    virtual int GetBlueDrive(CDisplayDevice* device, int* value) = 0;
    virtual int GetRedCutoff(CDisplayDevice* device, int* value) = 0;
    virtual int GetGreenCutoff(CDisplayDevice* device, int* value) = 0;
    virtual int GetBlueCutoff(CDisplayDevice* device, int* value) = 0;
    virtual int GetColorMatchingTestPattern(CDisplayDevice* device, int* value) = 0;
    virtual int GetInputChangeMode(CDisplayDevice* device, int* value) = 0;
    virtual int GetChangingMode(CDisplayDevice* device, int* value) = 0;
    virtual int GetEcoMode(CDisplayDevice* device, int* value) = 0;
    virtual int GetNoSignalPowerOff(CDisplayDevice* device, int* value) = 0;
    virtual int GetHDMIPowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetHDMI2PowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetHDMI3PowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetUSBCPowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetVeltrunkPowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetDVI1PowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetDVI2PowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetPCPowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetDisplayPortPowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetSLOTPowerManagement(CDisplayDevice* device, int* value) = 0;
    virtual int GetPowerSave(CDisplayDevice* device, int* value) = 0;
    virtual int GetStandbyPowerExtended(CDisplayDevice* device, int* value) = 0;
    virtual int GetYUVRGBinSelect(CDisplayDevice* device, int* value) = 0;
    virtual int GetVeltrunkOutSelect(CDisplayDevice* device, int* value) = 0;
    virtual int GetPowerOnScreenDelay(CDisplayDevice* device, int* value) = 0;
    virtual int GetOsdLanguage(CDisplayDevice* device, int* value) = 0;
    virtual int GetPcInputMode(CDisplayDevice* device, int* value) = 0;
    virtual int GetPresentDay(CDisplayDevice* device, int* value) = 0;
    virtual int GetVerticalPosition(CDisplayDevice* device, int* value) = 0;
    virtual int GetHorizontalSize(CDisplayDevice* device, int* value) = 0;
    virtual int GetVerticalSize(CDisplayDevice* device, int* value) = 0;
    virtual int GetClockPhase(CDisplayDevice* device, int* value) = 0;
    virtual int GetDotClock(CDisplayDevice* device, int* value) = 0;
    virtual int Get11PixelMode(CDisplayDevice* device, int* value) = 0;
    virtual int GetOverScan(CDisplayDevice* device, int* value) = 0;
    virtual int GetAudioMute(CDisplayDevice* device, int* value) = 0;
    virtual int GetOnScreenDisplay(CDisplayDevice* device, int* value) = 0;
    virtual int GetNoSignalImageFunction(CDisplayDevice* device, int* value) = 0;
    virtual int GetLongLifeMode(CDisplayDevice* device, int* value) = 0;

    // Getters of several values.
    virtual int GetModelName(CDisplayDevice* device, std::string* text) = 0;
    virtual int GetSerialNumber(CDisplayDevice* device, std::string* text) = 0;
    virtual int GetSoftVersion(CDisplayDevice* device, std::string* text) = 0;
    virtual int GetFrequency(CDisplayDevice* device, double* horizontal, double* vertical) = 0;
    virtual int GetMultiDisplaySetup(CDisplayDevice* device, tagTilingInfo* tiling) = 0;
    virtual int GetPresentTime(CDisplayDevice* device, int* hour, int* minute) = 0;
    virtual int GetDateAndTime(CDisplayDevice* device, int* year, int* month, int* date, int* hour,
                               int* minute) = 0;
    virtual int GetInputChangeModeOff(CDisplayDevice* device, int* autoSwitchBack) = 0;
    virtual int GetInputChangeModeQuick(CDisplayDevice* device, int* primary, int* secondary,
                                        int* autoSwitchBack) = 0;
    virtual int GetInputChangeModeNormal(CDisplayDevice* device, int* primary, int* secondary,
                                         int* autoSwitchBack) = 0;
    virtual int GetInputChangeModeOn(CDisplayDevice* device, int* primary, int* secondary,
                                     int* autoSwitchBack) = 0;
    virtual int Get6SegmentColorValue(CDisplayDevice* device, int index, int* a, int* b, int* c) = 0;
    virtual int Get12SegmentColorValue(CDisplayDevice* device, int index, int* a, int* b, int* c) = 0;
    virtual int GetColorMatchingValue(CDisplayDevice* device, int index, int* a, int* b, int* c) = 0;
    virtual int GetVideoParameters(CDisplayDevice* device, int* brightness, int* contrast, int* sharpness,
                                   int* tint, int* color) = 0;
    virtual int GetVideoParameters2(CDisplayDevice* device, int* colorTemperatureCode, int* gamma,
                                    int* blackLevel) = 0;
    virtual int GetAudioParameters(CDisplayDevice* device, int* treble, int* bass) = 0;
    virtual int GetUserInputControl(CDisplayDevice* device, int* remoteControlLock, int* consoleButtonLock) = 0;
    virtual int GetColorTempRgb(CDisplayDevice* device, ColorRecord* gains, ColorRecord* offsets) = 0;
    virtual int GetColorGain(CDisplayDevice* device, ColorRecord* gains) = 0;
    virtual int GetColorCutoff(CDisplayDevice* device, ColorRecord* gains, ColorRecord* offsets) = 0;

    // Setters.
    virtual int SetInput(CDisplayDevice* device, int inputCode, bool readBack) = 0;
    virtual int SetPictureMode(CDisplayDevice* device, int pictureModeCode) = 0;
    virtual int SetColorTemperature(CDisplayDevice* device, int code) = 0;
    virtual int SetVideoParameters2(CDisplayDevice* device, int colorTemperatureCode, int gamma, int blackLevel) = 0;
    virtual int SendColorTempRgb(CDisplayDevice* device, int colorTemperatureCode, const ColorRecord& gains,
                                 const ColorRecord& offsets) = 0;
    virtual int SetRedDrive(CDisplayDevice* device, int value) = 0;
    virtual int SetGreenDrive(CDisplayDevice* device, int value) = 0;
    virtual int SetBlueDrive(CDisplayDevice* device, int value) = 0;
    virtual int SetColorManagementFunction(CDisplayDevice* device, int value) = 0;
    virtual int SetInputChangeMode(CDisplayDevice* device, int mode) = 0;
    virtual int SetEcoMode(CDisplayDevice* device, int value) = 0;
    virtual int SetOnScreenDisplay(CDisplayDevice* device, int value) = 0;
};

// The one controller of each generation; null until the command manager registers them.
void SetGenerationCommandControls(CDisplayCommandControl* orvel, CDisplayCommandControl* pellar);
CDisplayCommandControl* GetOrvelCommandControl();
CDisplayCommandControl* GetPellarCommandControl();
