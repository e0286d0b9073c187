#pragma once
// The controller of the second-generation displays (text command set): the interface
// operations first, then the per-setting getters and setters. A getter hands back what it read
// and stores nothing; a setter stores the sent value once the send succeeded. Offline getters
// answer from the device model and setters only store into it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/command/displaycommandcontrolpellar.h"
#include "model/multiinputinfo.h"
#include "model/tilinginfo.h"

class CDisplayCommandControlPellarEx : public CDisplayCommandControlPellar {
public:
    int GetPowerState(CDisplayDevice* device, int* value) override;
    int PowerOn(CDisplayDevice* device) override;
    int PowerOff(CDisplayDevice* device) override;
    int GetModelName(CDisplayDevice* device, std::string* text) override;
    int GetDisplayId(CDisplayDevice* device, std::string* text) override;
    int GetSerialNumber(CDisplayDevice* device, std::string* text) override;
    int GetSoftVersion(CDisplayDevice* device, std::string* text) override;
    int GetFrequency(CDisplayDevice* device, double* horizontal, double* vertical) override;
    int GetMonitorUsedTime(CDisplayDevice* device, int* value) override;
    int GetMultiDisplaySetup(CDisplayDevice* device, tagTilingInfo* tiling) override;
    int SetMultiDisplaySetup(CDisplayDevice* device, const tagTilingInfo& tiling) override;
    int GetInput(CDisplayDevice* device, int* value) override;
    int SetInput(CDisplayDevice* device, int inputCode, bool readBack) override;
    int GetPictureMode(CDisplayDevice* device, int* value) override;
    int SetPictureMode(CDisplayDevice* device, int pictureModeCode) override;
    int GetColorTemperature(CDisplayDevice* device, int* value) override;
    int AppendLayoutCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list) override;
    // Picture, then colour matching where the model has it, then other settings; stops at the
    // first failure, keeping what was appended before it.
    int AppendAllSettingCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                 bool flag) override;
    int SetTestPattern(CDisplayDevice* device, int on, int pattern, float level) override;
    // Fills the record's key from its request: 0, or -1 / -700 for a malformed request.
    int CheckCommandInfo(_CommandInfo* record) override;
    int AppendPictureCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                              bool flag) override;
    int AppendColorMatchingCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                    int flag) override;
    int AppendOtherCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list) override;

    // Identity.
    int GetDisplayName(CDisplayDevice* device, std::string* text);
    // At most 8 bytes of printable text.
    int SetDisplayName(CDisplayDevice* device, const std::string& name);
    int GetAutoDisplayName(CDisplayDevice* device, int* value);
    int SetAutoDisplayName(CDisplayDevice* device, int flag);

    // Picture values. 0-100 values take -1 for the display's default ("DEF").
    int GetBackLight(CDisplayDevice* device, int* value) override;
    int SetBackLight(CDisplayDevice* device, int value);
    int GetContrast(CDisplayDevice* device, int* value) override;
    int SetContrast(CDisplayDevice* device, int value);
    int GetBrightness(CDisplayDevice* device, int* value) override;
    int SetBrightness(CDisplayDevice* device, int value);
    int GetColor(CDisplayDevice* device, int* value) override;
    int SetColor(CDisplayDevice* device, int value);
    int GetSharpness(CDisplayDevice* device, int* value) override;
    int SetSharpness(CDisplayDevice* device, int value);
    int GetTint(CDisplayDevice* device, int* value) override;
    int SetTint(CDisplayDevice* device, int value);
    // GammaType codes 256-260, and 261 ("DC") on model group 4.
    int GetGamma(CDisplayDevice* device, int* value) override;
    int SetGamma(CDisplayDevice* device, int code);
    int GetDynamicContrast(CDisplayDevice* device, int* value) override;
    int SetDynamicContrast(CDisplayDevice* device, int value);
    int GetColorEnhancement(CDisplayDevice* device, int* value) override;
    int SetColorEnhancement(CDisplayDevice* device, int value);
    int GetColorEnhancementLevel(CDisplayDevice* device, int* value) override;
    int SetColorEnhancementLevel(CDisplayDevice* device, int value);
    int GetRefineEnhancer(CDisplayDevice* device, int* value) override;
    int SetRefineEnhancer(CDisplayDevice* device, int value);
    int GetGradationSmoother(CDisplayDevice* device, int* value) override;
    int SetGradationSmoother(CDisplayDevice* device, int value);
    int GetEnhanceLevel(CDisplayDevice* device, int* value) override;
    int SetEnhanceLevel(CDisplayDevice* device, int value);
    int GetColorManagementFunction(CDisplayDevice* device, int* value) override;
    int SetColorManagementFunction(CDisplayDevice* device, int value) override;
    int GetDynamicBacklight(CDisplayDevice* device, int* value) override;
    int SetDynamicBacklight(CDisplayDevice* device, int value);
    int GetBeamtagFunction(CDisplayDevice* device, int* value) override;
    int SetBeamtagFunction(CDisplayDevice* device, int value);
    int GetBeamtagBacklight(CDisplayDevice* device, int* value) override;
    int SetBeamtagBacklight(CDisplayDevice* device, int value);
    int GetAmbientLightSensor(CDisplayDevice* device, int* value) override;
    // Sends only when the value differs from the cached one.
    int SetAmbientLightSensor(CDisplayDevice* device, int value);
    int GetColorMatchingTestPattern(CDisplayDevice* device, int* value) override;
    int SetColorMatchingTestPattern(CDisplayDevice* device, int value);

    // --- Tiling, multi input, input, picture mode, colour temperature and aspect; backup
    // input; energy; signal, on-screen display, clock and sound; picture geometry. ---
    int GetDisplayOrientation(CDisplayDevice* device, int* value);
    // Tiling and orientation without the frame control; waits one second before storing.
    int SetMultiDisplayExpansion(CDisplayDevice* device, const tagTilingInfo& tiling);
    // A failed read leaves type -1, no inputs and sound source 0.
    int GetMultiInput(CDisplayDevice* device, MultiInputInfo* info);
    int SetMultiInput(CDisplayDevice* device, const MultiInputInfo& info);
    int SetColorTemperature(CDisplayDevice* device, int code) override;
    int GetAspect(CDisplayDevice* device, int* value) override;
    int SetAspect(CDisplayDevice* device, int aspect);

    int GetInputChangeMode(CDisplayDevice* device, int* value) override;
    int SetInputChangeMode(CDisplayDevice* device, int mode) override;
    int GetInputChangeModeOff(CDisplayDevice* device, int* autoSwitchBack) override;
    int SetInputChangeModeOff(CDisplayDevice* device, int autoSwitchBack);
    int GetInputChangeModeQuick(CDisplayDevice* device, int* primary, int* secondary, int* autoSwitchBack) override;
    int SetInputChangeModeQuick(CDisplayDevice* device, int primary, int secondary, int autoSwitchBack);
    int GetInputChangeModeNormal(CDisplayDevice* device, int* primary, int* secondary, int* autoSwitchBack) override;
    int SetInputChangeModeNormal(CDisplayDevice* device, int primary, int secondary, int autoSwitchBack);
    int GetInputChangeModeOn(CDisplayDevice* device, int* primary, int* secondary, int* autoSwitchBack) override;
    int SetInputChangeModeOn(CDisplayDevice* device, int primary, int secondary, int autoSwitchBack);
    int GetChangingMode(CDisplayDevice* device, int* value) override;
    int SetChangingMode(CDisplayDevice* device, int value);

    // Energy setters send only when the value differs from the cached one.
    int GetEcoMode(CDisplayDevice* device, int* value) override;
    int SetEcoMode(CDisplayDevice* device, int value) override;
    int GetNoSignalPowerOff(CDisplayDevice* device, int* value) override;
    int SetNoSignalPowerOff(CDisplayDevice* device, int value);
    int GetHDMIPowerManagement(CDisplayDevice* device, int* value) override;
    int SetHDMIPowerManagement(CDisplayDevice* device, int value);
    int GetHDMI2PowerManagement(CDisplayDevice* device, int* value) override;
    int SetHDMI2PowerManagement(CDisplayDevice* device, int value);
    int GetHDMI3PowerManagement(CDisplayDevice* device, int* value) override;
    int SetHDMI3PowerManagement(CDisplayDevice* device, int value);
    int GetUSBCPowerManagement(CDisplayDevice* device, int* value) override;
    int SetUSBCPowerManagement(CDisplayDevice* device, int value);
    int GetVeltrunkPowerManagement(CDisplayDevice* device, int* value) override;
    int SetVeltrunkPowerManagement(CDisplayDevice* device, int value);
    int GetDVI1PowerManagement(CDisplayDevice* device, int* value) override;
    int SetDVI1PowerManagement(CDisplayDevice* device, int value);
    int GetDVI2PowerManagement(CDisplayDevice* device, int* value) override;
    int SetDVI2PowerManagement(CDisplayDevice* device, int value);
    int GetPCPowerManagement(CDisplayDevice* device, int* value) override;
    int SetPCPowerManagement(CDisplayDevice* device, int value);
    int GetDisplayPortPowerManagement(CDisplayDevice* device, int* value) override;
    int SetDisplayPortPowerManagement(CDisplayDevice* device, int value);
    int GetSLOTPowerManagement(CDisplayDevice* device, int* value) override;
    int SetSLOTPowerManagement(CDisplayDevice* device, int value);
    int GetPowerSave(CDisplayDevice* device, int* value) override;
    int SetPowerSave(CDisplayDevice* device, int value);
    int GetStandbyPowerExtended(CDisplayDevice* device, int* value) override;
    int SetStandbyPowerExtended(CDisplayDevice* device, int value);

    int SetLocalDimming(CDisplayDevice* device, int value);
    int GetYUVRGBinSelect(CDisplayDevice* device, int* value) override;
    int SetYUVRGBinSelect(CDisplayDevice* device, int value);
    int GetVeltrunkOutSelect(CDisplayDevice* device, int* value) override;
    int SetVeltrunkOutSelect(CDisplayDevice* device, int value);
    // -1 is automatic ("AT").
    int GetPowerOnScreenDelay(CDisplayDevice* device, int* value) override;
    int SetPowerOnScreenDelay(CDisplayDevice* device, int value);
    int GetOsdLanguage(CDisplayDevice* device, int* value) override;
    int SetOsdLanguage(CDisplayDevice* device, int value);
    int GetPcInputMode(CDisplayDevice* device, int* value) override;
    int SetPcInputMode(CDisplayDevice* device, int value);
    int GetPresentDay(CDisplayDevice* device, int* value) override;
    int GetDateAndTime(CDisplayDevice* device, int* year, int* month, int* day, int* hour, int* minute) override;
    int SetPresentDay(CDisplayDevice* device, int value);
    int GetPresentTime(CDisplayDevice* device, int* hour, int* minute) override;
    int SetPresentTime(CDisplayDevice* device, int hour, int minute);
    int SetDateAndTime(CDisplayDevice* device, int year, int month, int day, int hour, int minute);
    int GetAudioMute(CDisplayDevice* device, int* value) override;
    int SetAudioMute(CDisplayDevice* device, int value);
    int GetOnScreenDisplay(CDisplayDevice* device, int* value) override;
    int SetOnScreenDisplay(CDisplayDevice* device, int value) override;
    int GetNoSignalImageFunction(CDisplayDevice* device, int* value) override;
    int SetNoSignalImageFunction(CDisplayDevice* device, int value);

    int AutoSetup(CDisplayDevice* device);
    // The progress as the result: 0 done, 1 failed, 2 and 3 still running.
    int GetAutoSetup(CDisplayDevice* device, int* value);
    int GetHorizontalPosition(CDisplayDevice* device, int* value) override;
    int SetHorizontalPosition(CDisplayDevice* device, int value);
    int GetVerticalPosition(CDisplayDevice* device, int* value) override;
    int SetVerticalPosition(CDisplayDevice* device, int value);
    int GetHorizontalSize(CDisplayDevice* device, int* value) override;
    int SetHorizontalSize(CDisplayDevice* device, int value);
    int GetVerticalSize(CDisplayDevice* device, int* value) override;
    int SetVerticalSize(CDisplayDevice* device, int value);
    int GetClockPhase(CDisplayDevice* device, int* value) override;
    int SetClockPhase(CDisplayDevice* device, int value);
    int GetDotClock(CDisplayDevice* device, int* value) override;
    int SetDotClock(CDisplayDevice* device, int value);
    int Get11PixelMode(CDisplayDevice* device, int* value) override;
    int Set11PixelMode(CDisplayDevice* device, int value);
    int GetOverScan(CDisplayDevice* device, int* value) override;
    int SetOverScan(CDisplayDevice* device, int value);
    // --- end of the tiling ... geometry block ---

    ~CDisplayCommandControlPellarEx() override;

private:
    using CachedValue = std::function<std::optional<int>(CPellarDisplayDevice&)>;
    using StoreValue = std::function<void(CPellarDisplayDevice&)>;

    // The common getter: argument test, offline answer from the cache, else the query.
    static int GetValue(CDisplayDevice* device, int* value, const CachedValue& cached, std::string_view command,
                        std::string_view subItem, const ParameterDecoder& decode);
    // The common setter: argument test, offline store, else build, send and store.
    static int SetValue(CDisplayDevice* device, const FrameBuilder& build, const StoreValue& store);
    // Identity texts: offline from the cache, else the query's parameter made fit for display.
    using CachedText = std::optional<std::string> (CDisplayDevice::*)() const;
    static int GetText(CDisplayDevice* device, std::string* text, CachedText cached, std::string_view command, std::string_view subItem,
                       const std::function<std::string(const std::string&)>& shape);

    // --- helpers of the tiling ... geometry block ---
    using CachedInt = std::optional<int> (CPellarDisplayDevice::*)() const;
    // Online, returns 0 without sending while the cached value equals the one given.
    static int SetValueOnChange(CDisplayDevice* device, int value, CachedInt cached, const FrameBuilder& build,
                                const StoreValue& store);
    static int GetBackupDetail(CDisplayDevice* device, int mode, int* primary, int* secondary, int* autoSwitchBack);
    static int SetBackupDetail(CDisplayDevice* device, int mode, int primary, int secondary, int autoSwitchBack);
    // Sends the multi-input query of one mode word and reads its reply into the record.
    static int ReadMultiInputMode(CDisplayDevice* device, const std::string& modeWord, MultiInputInfo* info);
    // Stores a written tiling record and applies it to the current input.
    static void StoreTiling(CDisplayDevice* device, const tagTilingInfo& tiling);
    // A getter whose reply has a dedicated parser: offline the cached value, else the exchange.
    static int GetParsed(CDisplayDevice* device, int* value, const CachedValue& cached, const FrameBuilder& build,
                         const std::function<int(const uint8_t* reply, int length, int* value)>& parse);
    // Prepares, builds, addresses and sends without handing a failure to the command log.
    static int SendUnlogged(CDisplayDevice* device, _CommandInfo& record, const FrameBuilder& build);
};

// The one second-generation controller; the display command manager hands it out.
extern CDisplayCommandControlPellarEx theDisplayCommandControlPellar;
