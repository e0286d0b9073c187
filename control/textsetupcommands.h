#pragma once
// Text commands of picture geometry (DGE, QGE), the set-up menu (SSU, QSU), on-screen and
// signalling options (OSP, SCI:NIM, BTG). Conventions as in textcommands.h.

#include <cstdint>

#include "control/commandresult.h"

// Geometry items of BuildSetPositionSizeCommand: HPO, HSZ, VPO, VSZ.
constexpr int kGeometryHorizontalPosition = 0;
constexpr int kGeometryHorizontalSize = 1;
constexpr int kGeometryVerticalPosition = 2;
constexpr int kGeometryVerticalSize = 3;
// Clock items: CLK clock phase, DCL dot clock.
constexpr int kClockPhase = 0;
constexpr int kDotClock = 1;
// Scan items: DBD 1:1 pixel mode, OVS overscan.
constexpr int kScanOneToOnePixel = 0;
constexpr int kScanOverScan = 1;

// SetupSwitchItem: the on/off set-up items read by ParseSetSetupItemFrame and
// ParseGetSetupItemReply. Item 0 is OSP/QSP WOB, the others SSU/QSU.
enum SetupSwitchItem : int {
    kSetupWob = 0,
    kSetupNao = 1,
    kSetupNoSignalPowerOff = 2,
    kSetupPcPowerManagement = 3,
    kSetupDpd = 4,
    kSetupDvi1PowerManagement = 5,
    kSetupDvi2PowerManagement = 6,
    kSetupHdmiPowerManagement = 7,
    kSetupVeltrunkPowerManagement = 8,
    kSetupDisplayPortPowerManagement = 9,
    kSetupAdd = 10,
    kSetupCrv = 11,
    kSetupExp = 12,
    kSetupHdmi2PowerManagement = 13,
    kSetupSlotPowerManagement = 14,
    kSetupHdmi3PowerManagement = 15,
    kSetupUsbCPowerManagement = 16,
    kSetupSwitchItemCount = 17,
};

// DGE:<item>%04d, value -124..124; -1 for an item outside 0-3 or a value outside the range.
int BuildSetPositionSizeCommand(int item, int value, uint8_t* frame, int* length);
int BuildGetPositionSizeCommand(int item, uint8_t* frame, int* length);
// DGE:CLK/DCL%02d, value -5..63 (checked first, -1); -700 for an item other than 0 and 1.
int BuildSetClockCommand(int item, int value, uint8_t* frame, int* length);
int BuildGetClockCommand(int item, uint8_t* frame, int* length);
// DGE:DBD/OVS<digit of the low byte>; -1 for an item other than 0 and 1.
int BuildSetScanModeCommand(int item, int value, uint8_t* frame, int* length);
int BuildGetScanModeCommand(int item, uint8_t* frame, int* length);
// SSU:LNG<word>, OSDLanguage 0-8 ("ENG" ... "RUS"); -1 otherwise.
int BuildSetOsdLanguageCommand(int language, uint8_t* frame, int* length);
int BuildSetPowerSaveCommand(int value, uint8_t* frame, int* length);              // 0-1
int BuildSetStandbyPowerExtendedCommand(int value, uint8_t* frame, int* length);   // 0-2
int BuildSetPcInputModeCommand(int value, uint8_t* frame, int* length);            // 0-1
// SSU:DYR YUV/RGB/AUT by index 0-2; -1 otherwise.
int BuildSetYUVRGBinSelectCommand(int index, uint8_t* frame, int* length);
int BuildSetEcoModeCommand(int value, uint8_t* frame, int* length);                // one digit
int BuildSetAmbientLightSensorCommand(int value, uint8_t* frame, int* length);     // 0-3
// SSU:VKO<word>, VeltrunkOutSelect 0-6 ("OFF" ... "DV2"); -1 otherwise.
int BuildSetVeltrunkOutSelectCommand(int output, uint8_t* frame, int* length);
// SSU:DOR "0" for 0 and 2, "1" for 1; -1 otherwise.
int BuildSetDisplayOrientationCommand(int value, uint8_t* frame, int* length);
int BuildGetDisplayOrientationCommand(uint8_t* frame, int* length);
int BuildSetOnScreenDisplayCommand(int value, uint8_t* frame, int* length);        // one digit
// OSP:LDM<digit of the value's low byte>; the first argument is not used.
int BuildSetLocalDimmingCommand(int unused, int value, uint8_t* frame, int* length);
// OSP:POD "AT" for -1, else "%02d" (0-99).
int BuildSetPowerOnScreenDelayCommand(int value, uint8_t* frame, int* length);
int BuildSetNoSignalImageFunctionCommand(int value, uint8_t* frame, int* length);  // one digit
int BuildSetBeamtagFunctionCommand(int value, uint8_t* frame, int* length);        // one digit
int BuildSetBeamtagBacklightCommand(int value, uint8_t* frame, int* length);       // one digit

// Signed four-character geometry value -124..124; -1 for an item outside 0-3, -700 for
// another form or range.
int ParseSetPositionSizeFrame(int item, const uint8_t* frame, int length, int* value);
int ParseGetPositionSizeReply(int item, const uint8_t* reply, int length, int* value);
// Two characters, unsigned for CLK and signed for DCL, within -5..63.
int ParseSetClockFrame(int item, const uint8_t* frame, int length, int* value);
int ParseGetClockReply(int item, const uint8_t* reply, int length, int* value);
// First character "0" false, "1" true.
int ParseSetScanModeFrame(int item, const uint8_t* frame, int length, bool* value);
int ParseGetScanModeReply(int item, const uint8_t* reply, int length, bool* value);
// -700 for an item outside 0-16 or a first character other than "0" and "1".
int ParseSetSetupItemFrame(int item, const uint8_t* frame, int length, bool* value);
int ParseGetSetupItemReply(int item, const uint8_t* reply, int length, bool* value);
// First character "0", "1" or "2"; -700 otherwise.
int ParseGetDisplayOrientationReply(const uint8_t* reply, int length, int* value);
