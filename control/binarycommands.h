#pragma once
// Builders and parsers of the first-generation commands that several callers share. Every
// builder takes the display ID first, then its values, then a frame buffer of at least 512
// bytes and the frame length out; on success it returns 0 with both written, on failure it
// writes neither. Every parser verifies the reply's checksum.

#include <cstdint>
#include <string>

#include "control/binaryframe.h"

// Power state byte of SetPowerState.
constexpr uint8_t kBinaryPowerOn = 2;
constexpr uint8_t kBinaryPowerStandby = 1;

constexpr int kBinaryInputSourceCount = 13;
constexpr int kBinaryPlatformLabelMaxLength = 32;

int BuildSetPowerStateFrame(uint8_t displayId, uint8_t state, uint8_t* frame, int* length);
int BuildGetPowerStateFrame(uint8_t displayId, uint8_t* frame, int* length);
// -2 when the reply is not the power-state data reply.
int ParseBinaryGetPowerStateReply(uint8_t displayId, const uint8_t* reply, int length,
                                  uint8_t* state);

// inputCode is a first-generation InputCode, 0-12.
int BuildSetInputSourceFrame(uint8_t displayId, int inputCode, uint8_t* frame, int* length);
int BuildSetPictureModeFrame(uint8_t displayId, uint8_t mode, uint8_t* frame, int* length);
// Each value 0-100.
int BuildSetVideoParametersFrame(uint8_t displayId, uint8_t v1, uint8_t v2, uint8_t v3,
                                 uint8_t v4, uint8_t v5, uint8_t* frame, int* length);
// a and b 0-8, c 0-100.
int BuildSetVideoParameters2Frame(uint8_t displayId, uint8_t a, uint8_t b, uint8_t c,
                                  uint8_t* frame, int* length);
int BuildGetVideoParameters2Frame(uint8_t displayId, uint8_t* frame, int* length);
// Returns the reply's length byte (positive) with a, b, c written; -500 with the outputs
// untouched for an acknowledgement, which carries no data; -4 for another command's data reply.
int ParseBinaryGetVideoParameters2Reply(uint8_t displayId, const uint8_t* reply, int length,
                                        uint8_t* a, uint8_t* b, uint8_t* c);
int BuildSetHPositionFrame(uint8_t displayId, uint8_t value, uint8_t* frame, int* length);
int BuildSetVPositionFrame(uint8_t displayId, uint8_t value, uint8_t* frame, int* length);
int BuildSetAudioParametersFrame(uint8_t displayId, uint8_t a, uint8_t b, uint8_t* frame,
                                 int* length);
int BuildSetVolumeFrame(uint8_t displayId, uint8_t value, uint8_t* frame, int* length);
int BuildSetTilingFrame(uint8_t displayId, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
                        uint8_t* frame, int* length);
int BuildSetUserInputControlFrame(uint8_t displayId, uint8_t state, uint8_t* frame, int* length);
int BuildSetInitialInputFrame(uint8_t displayId, uint8_t code, uint8_t* frame, int* length);
int BuildGetPlatformLabelFrame(uint8_t displayId, uint8_t* frame, int* length);
// The label (at most 32 bytes) replaces *label; 0 on success, -500 for an acknowledgement
// (label untouched), -4 for another command's data reply, -1 for a label length outside 0-32.
int ParseBinaryGetPlatformLabelReply(uint8_t displayId, const uint8_t* reply, int length,
                                     std::string* label);
// The seven bytes in argument order. These three builders report a failed build as -500.
int BuildSendColorTempRgbFrame(uint8_t displayId, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
                               uint8_t b5, uint8_t b6, uint8_t b7, uint8_t* frame, int* length);
int BuildStartCalibrationFrame(uint8_t displayId, uint8_t* frame, int* length);
int BuildEndCalibrationFrame(uint8_t displayId, uint8_t* frame, int* length);
