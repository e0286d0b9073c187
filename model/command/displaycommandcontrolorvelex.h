#pragma once
// The controller of the first command generation (binary frames; model types 1-3 and 33, 34).
// Every operation runs on its caller's thread and keeps no state between calls: getters hand
// back what they read and store nothing, setters store the sent value after a successful send,
// and offline (ConnectionMode 3) getters answer from the device and setters only store into it.
// A failure after a command record was prepared is logged once; argument failures and offline
// results are not.

#include <cstdint>
#include <string>

#include "model/command/orvelcommandsupport.h"
#include "model/displaycommandcontrol.h"
#include "model/tilinginfo.h"

class COrvelDisplayDevice;

class CDisplayCommandControlOrvelEx : public CDisplayCommandControl {
public:
    CDisplayCommandControlOrvelEx() = default;
    ~CDisplayCommandControlOrvelEx() override = default;
    CDisplayCommandControlOrvelEx(const CDisplayCommandControlOrvelEx&) = delete;
    CDisplayCommandControlOrvelEx& operator=(const CDisplayCommandControlOrvelEx&) = delete;

    // Interface operations.
    int GetPowerState(CDisplayDevice* device, int* state) override;
    int PowerOn(CDisplayDevice* device) override;
    int PowerOff(CDisplayDevice* device) override;
    int GetModelName(CDisplayDevice* device, std::string* text) override;
    int GetDisplayId(CDisplayDevice* device, std::string* text) override;
    int GetSerialNumber(CDisplayDevice* device, std::string* text) override;
    int GetSoftVersion(CDisplayDevice* device, std::string* text) override;
    int GetFrequency(CDisplayDevice* device, double* horizontal, double* vertical) override;
    int GetMonitorUsedTime(CDisplayDevice* device, int* hours) override;
    int GetMultiDisplaySetup(CDisplayDevice* device, tagTilingInfo* tiling) override;
    int SetMultiDisplaySetup(CDisplayDevice* device, const tagTilingInfo& tiling) override;
    int GetInput(CDisplayDevice* device, int* inputCode) override;
    int SetInput(CDisplayDevice* device, int inputCode, bool refresh) override;
    int GetPictureMode(CDisplayDevice* device, int* pictureModeCode) override;
    int SetPictureMode(CDisplayDevice* device, int pictureModeCode) override;
    int GetColorTemperature(CDisplayDevice* device, int* code) override;
    int AppendLayoutCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list) override;
    int AppendAllSettingCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                 bool flag) override;
    int SetTestPattern(CDisplayDevice* device, int on, int pattern, float level) override;
    int CheckCommandInfo(_CommandInfo* record) override;
    int AppendPictureCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                              bool flag) override;
    int AppendColorMatchingCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list,
                                    int flag) override;
    int AppendOtherCommands(CDisplayDevice* target, CDisplayDevice* source, CommandInfoList& list) override;

    // Picture, white-balance and other settings.
    int GetPictureStyle(CDisplayDevice* device, int* pictureModeCode);
    int SetPictureStyle(CDisplayDevice* device, int pictureModeCode);
    int GetColorTemperatureCode(CDisplayDevice* device, int* code) override;
    int SetColorTemperature(CDisplayDevice* device, int code) override;
    int GetVideoParameters(CDisplayDevice* device, int* brightness, int* contrast, int* sharpness, int* tint,
                           int* color) override;
    int SetVideoParameters(CDisplayDevice* device, int brightness, int contrast, int sharpness, int tint, int color,
                           int refresh);
    int GetVideoParameters2(CDisplayDevice* device, int* colorTemperatureCode, int* gamma, int* blackLevel) override;
    int SetVideoParameters2(CDisplayDevice* device, int colorTemperatureCode, int gamma, int blackLevel) override;
    int SetVideoParameters2ShownGamma(CDisplayDevice* device, int colorTemperatureCode, int gammaByte,
                                      int blackLevel) override;
    int GetColorTempRgb(CDisplayDevice* device, ColorRecord* gains, ColorRecord* offsets) override;
    int SendColorTempRgb(CDisplayDevice* device, int colorTemperatureCode, const ColorRecord& gains,
                         const ColorRecord& offsets) override;
    int GetColorGain(CDisplayDevice* device, ColorRecord* gains) override;
    int SetColorGain(CDisplayDevice* device, const ColorRecord& gains);
    int GetColorCutoff(CDisplayDevice* device, ColorRecord* gains, ColorRecord* offsets) override;
    int SetColorCutoff(CDisplayDevice* device, const ColorRecord& gains, const ColorRecord& offsets);
    int GetGamma(CDisplayDevice* device, int* gamma) override;
    int SetGamma(CDisplayDevice* device, int gamma);
    int GetBacklightLevel(CDisplayDevice* device, int* level) override;
    int SetBacklightLevel(CDisplayDevice* device, int level);
    int VideoAlignment(CDisplayDevice* device);
    int GetHPosition(CDisplayDevice* device, int* position) override;
    int SetHPosition(CDisplayDevice* device, int position);
    int GetVPosition(CDisplayDevice* device, int* position) override;
    int SetVPosition(CDisplayDevice* device, int position);
    int GetPictureFormat(CDisplayDevice* device, uint8_t* aspect) override;
    int SetPictureFormat(CDisplayDevice* device, int aspect);
    int GetVolume(CDisplayDevice* device, int* volume) override;
    int SetVolume(CDisplayDevice* device, int volume);
    int GetAudioParameters(CDisplayDevice* device, int* treble, int* bass) override;
    int SetAudioParameters(CDisplayDevice* device, int treble, int bass);
    int GetUserInputControl(CDisplayDevice* device, int* remoteControlLock, int* consoleButtonLock) override;
    int SetUserInputControl(CDisplayDevice* device, int remoteControlLock, int consoleButtonLock);
    int GetInitialInput(CDisplayDevice* device, int* initialInput) override;
    int SetInitialInput(CDisplayDevice* device, int initialInput);
    int SetVideoParametersCached(CDisplayDevice* device, int brightness, int contrast, int sharpness, int tint,
                                 int color);

    // Calibration commands (model types 1-3).
    int StartCalibration(CDisplayDevice* device) override;
    int EndCalibration(CDisplayDevice* device) override;
    int SetPattern(CDisplayDevice* device, int patternCode);
    int SendGammaTableData(CDisplayDevice* device, uint16_t position, uint16_t count, const uint16_t* values);
    int SetGammaTable(CDisplayDevice* device, int gammaCode);

    // Brings the device in line with a sent set command; the record's key must be filled.
    int ApplyCommandInfo(CDisplayDevice* device, const _CommandInfo& record) override;

private:
    // listedGamma: the gamma must be one the program lists; else any byte the frame carries.
    int SendVideoParameters2(CDisplayDevice* device, int colorTemperatureCode, int gamma, int blackLevel,
                             bool listedGamma);
    // Stores the value a sent set command carried; -1 for a request it does not accept.
    int ApplyRequest(COrvelDisplayDevice& device, const _CommandInfo& record);
};

// The program's first-generation command control.
extern CDisplayCommandControlOrvelEx theDisplayCommandControlOrvel;
