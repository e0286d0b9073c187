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
};

// The one second-generation controller; the display command manager hands it out.
extern CDisplayCommandControlPellarEx theDisplayCommandControlPellar;
