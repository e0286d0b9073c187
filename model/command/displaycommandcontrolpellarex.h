#pragma once
// The controller of the second-generation displays (text command set): the interface
// operations first, then the per-setting getters and setters. A getter hands back what it read
// and stores nothing; a setter stores the sent value once the send succeeded. Offline getters
// answer from the device model and setters only store into it.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/command/displaycommandcontrolpellar.h"
#include "model/multiinputinfo.h"
#include "model/pictureadjustment.h"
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

    // ---- White balance, colour matching, measurement support, remote page and the list
    // builders of the batches ----

    // White balance of the current colour temperature: drives (gains) 0-511, cutoffs (offsets)
    // 0-255. The fine setters send drive / 2 or cutoff - 127 as four characters and store the
    // value given.
    int GetRedDrive(CDisplayDevice* device, int* value) override;
    int GetGreenDrive(CDisplayDevice* device, int* value) override;
    int GetBlueDrive(CDisplayDevice* device, int* value) override;
    int GetRedCutoff(CDisplayDevice* device, int* value) override;
    int GetGreenCutoff(CDisplayDevice* device, int* value) override;
    int GetBlueCutoff(CDisplayDevice* device, int* value) override;
    int SetRedDrive(CDisplayDevice* device, int value) override;
    int SetGreenDrive(CDisplayDevice* device, int value) override;
    int SetBlueDrive(CDisplayDevice* device, int value) override;
    int SetRedCutoff(CDisplayDevice* device, int value);
    int SetGreenCutoff(CDisplayDevice* device, int value);
    int SetBlueCutoff(CDisplayDevice* device, int value);
    int SetRedDriveFine(CDisplayDevice* device, int value);
    int SetGreenDriveFine(CDisplayDevice* device, int value);
    int SetBlueDriveFine(CDisplayDevice* device, int value);
    int SetRedCutoffFine(CDisplayDevice* device, int value);
    int SetGreenCutoffFine(CDisplayDevice* device, int value);
    int SetBlueCutoffFine(CDisplayDevice* device, int value);

    // Colour matching: 6 colours (hue -511..511, saturation and value -127..127), 12 axes
    // (-127..127 each) and the device colour-matching values (R, G, B 0-2048 per colour).
    int Set6SegmentColorValue(CDisplayDevice* device, int color, int hue, int saturation, int value);
    int Get6SegmentColorValue(CDisplayDevice* device, int color, int* hue, int* saturation, int* value) override;
    int Set12SegmentColorValue(CDisplayDevice* device, int axis, int hue, int saturation, int value);
    int Get12SegmentColorValue(CDisplayDevice* device, int axis, int* hue, int* saturation, int* value) override;
    int SetColorMatchingValue(CDisplayDevice* device, int color, int red, int green, int blue);
    int GetColorMatchingValue(CDisplayDevice* device, int color, int* red, int* green, int* blue) override;
    // Whether a "CTP:CMG" frame of the colour may be built from the source's components,
    // completed from the target's; with check set the merged values must lie in the colour's ranges.
    static bool CheckColorMatchingValues(std::optional<int> sourceRed, std::optional<int> sourceGreen,
                                         std::optional<int> sourceBlue, std::optional<int> targetRed,
                                         std::optional<int> targetGreen, std::optional<int> targetBlue, int check,
                                         int color);

    // Measurement support. These send whatever the connection mode.
    int ClearOnScreenDisplay(CDisplayDevice* device) override;
    int StartCalibration(CDisplayDevice* device) override;
    int EndCalibration(CDisplayDevice* device) override;
    int GetCalibration(CDisplayDevice* device, int* value) override;
    // A full-screen colour of 10-bit components; "on" false removes it.
    int SetPattern(CDisplayDevice* device, bool on, int red, int green, int blue);
    // The display's own test image pattern.
    int SetScreenPattern(CDisplayDevice* device, bool flag);
    // switched: 1 when the list switches an eco or power-management item off (or, after a
    // failed send, once any record reached the display), so the caller knows to restore.
    int SuspendDisturbingFeatures(CDisplayDevice* device, int* switched) override;
    int SuspendDisturbingFeaturesTelling(CDisplayDevice* device, int* switched,
                                         std::optional<std::vector<std::string>>* wentOut) override;
    int RestoreDisturbingFeatures(CDisplayDevice* device) override;
    int RestoreDisturbingFeaturesTelling(CDisplayDevice* device,
                                         std::optional<std::vector<std::string>>* untaken) override;
    int AppendSuspendCommands(CDisplayDevice* device, int* switched, CommandInfoList& list);
    // Once a job, before the measurement bracket opens: asks the display the eco mode and the
    // on-screen display it shows and files what it answers as held, so that the bracket switches
    // off and puts back what the display shows (it may have been switched at its remote since the
    // program last asked); a value it does not answer stays as held. True when the display shows
    // calibration mode on: the bracket then neither starts nor ends it.
    bool AskShownBeforeMeasurement(CDisplayDevice* device);
    // Whether a list of source's picture settings (AppendPictureCommands with flag, and the lists
    // that hold it) writes white-balance values inside a calibration bracket.
    static bool BracketsWhiteBalance(CDisplayDevice* source, bool flag);
    int AppendSuspendCommands(CDisplayDevice* device, CommandInfoList& list) override;
    int AppendRestoreCommands(CDisplayDevice* device, CommandInfoList& list) override;

    // Remote page and special commands. Nothing here stores into the device model; offline
    // the getters answer 0 and the setters send nothing.
    int GetAacOut(CDisplayDevice* device, int* value);
    int SetAacOut(CDisplayDevice* device, int index);
    int GetSsgNrs(CDisplayDevice* device, int* value);
    int SetSsgNrs(CDisplayDevice* device, int index);
    int GetSsgDcr(CDisplayDevice* device, int* value);
    int SetSsgDcr(CDisplayDevice* device, int value);
    int SetUSBMediaPlayer(CDisplayDevice* device, int flag);
    int SetUSBMemoryViewer(CDisplayDevice* device, int flag);
    int Recall(CDisplayDevice* device);
    // The typed text as one whole command; the reply without its framing, also when the display
    // refused the command (its error word), empty when it did not answer. Never logged; sent, when
    // given, gets the record with the send's result for the caller's own log line.
    int SendRawCommand(CDisplayDevice* device, const std::string& text, std::string* reply,
                       _CommandInfo* sent = nullptr);
    int GetLongLifeMode(CDisplayDevice* device, int* value) override;
    int SetQXRBeginEnd(CDisplayDevice* device, int value);
    int PressRemoteReturnKey(CDisplayDevice* device);
    int PressRemoteVolumeKey(CDisplayDevice* device, int up);

    // List builders of the other-settings batch (also the power part of the suspend and
    // restore lists). Each appends only what the source knows; 0 or the first refusal.
    int AppendInputChangeModeCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list);
    int AppendChangingModeCommand(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list);
    int AppendPowerManagementCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list);
    int AppendSignalSetupCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list);
    int AppendPresentTimeCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list);
    int AppendPositionSizeCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list);

private:
    using TripleReader = std::optional<int> (CPellarDisplayDevice::*)(int index, int component) const;
    using TripleParser = int (*)(const uint8_t* reply, int length, int* a, int* b, int* c);

    int GetWhiteBalance(CDisplayDevice* device, int* value, bool drive, int channel);
    int SetWhiteBalance(CDisplayDevice* device, int value, bool drive, int channel, bool fine);
    // Getter of three values of a colour or axis, queried with the index's word.
    static int GetColorTriple(CDisplayDevice* device, int index, std::span<const std::string_view> words,
                              TripleReader read, std::string_view command, std::string_view subItem,
                              TripleParser parse, int* a, int* b, int* c);
    // Frames of one operation that needs no answer: prepare, build, address, send, log a failure.
    static int SendFrame(CDisplayDevice* device, const FrameBuilder& build);
    // The remote page's setters: offline 0 and nothing sent.
    static int SendOnline(CDisplayDevice* device, const FrameBuilder& build);
    // The remote page's getters: offline out 0.
    static int QueryOnline(CDisplayDevice* device, int* value, std::string_view command, std::string_view subItem,
                           const ParameterDecoder& decode);
    int AppendWhiteBalanceBlock(CDisplayDevice* target, const WhiteBalanceSetting& values, bool bracket,
                                CommandInfoList& list);
    int AppendPictureRows(CDisplayDevice* target, CPellarDisplayDevice& source, CommandInfoList& list);
    // The frame that sets the multi-input record (also what the layout batch appends for it).
    static int BuildMultiInputFrame(const MultiInputInfo& info, uint8_t* frame, int* length);

public:
    // ---- end of white balance, colour matching, measurement, remote and list builders ----

    // --- Tiling, multi input, input, picture mode, colour temperature and aspect; backup
    // input; energy; signal, on-screen display, clock and sound; picture geometry. ---
    int GetDisplayOrientation(CDisplayDevice* device, int* value);
    // Tiling and orientation without the frame control; waits one second before storing.
    int SetMultiDisplayExpansion(CDisplayDevice* device, const tagTilingInfo& tiling);
    // A failed read leaves type -1, no inputs and sound source 0.
    int GetMultiInput(CDisplayDevice* device, MultiInputInfo* info);
    // Whether the display shows a multi-screen mode (four inputs, picture in picture or by
    // picture switched on): the current-mode question alone, nothing filed.
    int GetMultiScreenShown(CDisplayDevice* device, bool* shown);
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
    // "QSP:LDM"; offline the device's own state.
    int GetLocalDimming(CDisplayDevice* device, int* value) override;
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

// One job's white-balance brackets on one display. Before the job builds a list that writes white
// balance inside a bracket, Ask puts the bracket's questions to the display once
// (AskShownBeforeMeasurement): its eco mode and on-screen display are filed as held, so that the
// bracket switches off and puts back what the display shows (a remote may have switched them since
// the program last asked), and a display that shows calibration mode on is left in it by every
// bracket built while the object lives. A display of another generation, offline or that does not
// answer gets the bracket as the held values make it.
class CWhiteBalanceBracketJob {
public:
    CWhiteBalanceBracketJob(CDisplayCommandControl* control, CDisplayDevice* target);
    ~CWhiteBalanceBracketJob();
    CWhiteBalanceBracketJob(const CWhiteBalanceBracketJob&) = delete;
    CWhiteBalanceBracketJob& operator=(const CWhiteBalanceBracketJob&) = delete;

    // Before a list of source's settings is built (flag as the builder takes it).
    void Ask(CDisplayDevice* source, bool flag);
    // Whether a job in progress found the display in calibration mode.
    static bool KeepsCalibration(const CDisplayDevice* target);

private:
    CDisplayCommandControlPellarEx* m_control;
    CDisplayDevice* m_target;
    bool m_asked = false;
    bool m_keeps = false;
};
