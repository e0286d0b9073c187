#pragma once
// Text commands of picture adjustment and white balance (VPC, QPC, VWB, QWB, SSG:DBC).
// Conventions as in textcommands.h. Picture-mode words follow GetPictureModeFamily of the
// current ModelType; the DICOM gamma follows GetModelGroup.

#include <cstdint>

#include "control/commandresult.h"

// White-balance channels of drive, gain, cutoff and bias.
constexpr int kChannelRed = 0;
constexpr int kChannelGreen = 1;
constexpr int kChannelBlue = 2;

// Picture values 0-100 are sent as three digits; this value asks the display for its default.
constexpr int kPictureValueDefault = -1;

// VPC:MEN<word> by index in the current picture-mode family's list (0-2 for families 1 and
// 2, 0-5 for family 4); -700 for a family without list, -1 for an index outside the list.
int BuildSetPictureModeCommand(int index, uint8_t* frame, int* length);
// VPC:<item>%03d for 0-100, VPC:<item>DEF for -1; -1 for any other value.
int BuildSetBackLightCommand(int value, uint8_t* frame, int* length);
int BuildSetContrastCommand(int value, uint8_t* frame, int* length);
int BuildSetBrightnessCommand(int value, uint8_t* frame, int* length);
int BuildSetSharpnessCommand(int value, uint8_t* frame, int* length);
int BuildSetColorCommand(int value, uint8_t* frame, int* length);
int BuildSetTintCommand(int value, uint8_t* frame, int* length);
// VPC:TMP<word>, index 0-9 ("032" ... "U02"); -1 outside.
int BuildSetColorTemperatureCommand(int index, uint8_t* frame, int* length);
// VPC:DCO%02d; -1 for a value that is not two digits.
int BuildSetDynamicContrastCommand(int value, uint8_t* frame, int* length);
// VPC:PAJ<digit of the low byte>; -1 when that is not one digit.
int BuildSetColorEnhancementCommand(int value, uint8_t* frame, int* length);
// VPC:PAJ<0-3>; -1 otherwise.
int BuildSetColorEnhancementCheckedCommand(int state, uint8_t* frame, int* length);
int BuildGetColorEnhancementCommand(uint8_t* frame, int* length);
// VPC:SRC<0-3>; -1 otherwise.
int BuildSetRefineEnhancerCommand(int state, uint8_t* frame, int* length);
// VPC:GRS<digit of the low byte>.
int BuildSetGradationSmootherCommand(int value, uint8_t* frame, int* length);
// VPC:SHE1 for 0 (low), VPC:SHE2 for 1 (high); -1 otherwise.
int BuildSetEnhanceLevelCommand(int state, uint8_t* frame, int* length);
// VWB:<channel word>%03d; drive and gain 0-511, cutoff and bias 0-255; -1 for a value or
// channel out of range (the value is checked first).
int BuildSetDriveCommand(int channel, int value, uint8_t* frame, int* length);
int BuildSetGainCommand(int channel, int value, uint8_t* frame, int* length);
int BuildSetCutoffCommand(int channel, int value, uint8_t* frame, int* length);
int BuildSetBiasCommand(int channel, int value, uint8_t* frame, int* length);
// VWB:GMM<word>, index 0-4 ("20" ... "NT"), 5 ("DC") only in model group 4; -1 otherwise.
int BuildSetGammaCommand(int index, uint8_t* frame, int* length);
// VWB:CMF<digit>; -1 for a value that is not one digit.
int BuildSetColorManagementFunctionCommand(int value, uint8_t* frame, int* length);
// SSG:DBC<digit of the low byte>.
int BuildSetDynamicBacklightCommand(int value, uint8_t* frame, int* length);

// The index of the parameter in the current picture-mode family's list (whole parameter,
// exact case); -700 when no word is equal or the family has no list.
int ParseSetPictureModeFrame(const uint8_t* frame, int length, int* index);
int ParseGetPictureModeReply(const uint8_t* reply, int length, int* index);
// The first three characters as an unsigned number up to 511 (drive, gain) or 255 (cutoff,
// bias); -1 for a channel outside 0-2, -700 for another form or a larger value.
int ParseSetDriveFrame(int channel, const uint8_t* frame, int length, int* value);
int ParseGetDriveReply(int channel, const uint8_t* reply, int length, int* value);
int ParseSetGainFrame(int channel, const uint8_t* frame, int length, int* value);
int ParseGetGainReply(int channel, const uint8_t* reply, int length, int* value);
int ParseSetCutoffFrame(int channel, const uint8_t* frame, int length, int* value);
int ParseGetCutoffReply(int channel, const uint8_t* reply, int length, int* value);
int ParseSetBiasFrame(int channel, const uint8_t* frame, int length, int* value);
int ParseGetBiasReply(int channel, const uint8_t* reply, int length, int* value);
