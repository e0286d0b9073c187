#pragma once
// Frames of the binary command set of the first-generation displays.
//
// Request: A6 ID 00 00 00 len 01 code data... xor   (len = data count + 3)
// Reply:   21 ID 00 00 L 01 code|00 data|status... xor   (L + 5 bytes, XOR of all is 0)
//
// Stateless: any thread may call any function.

#include <cstdint>

#include "control/commandresult.h"

constexpr uint8_t kBinaryRequestHeader = 0xA6;
constexpr uint8_t kBinaryReplyHeader = 0x21;
constexpr int kBinaryMaxDataLength = 252;
constexpr int kBinaryMinReplyLength = 8;

// First-generation command codes. A readable setting has an even set code and get = set + 1.
enum BinaryCommandCode : uint8_t {
    kBinaryTestPattern = 0x0A,
    kBinaryGetMiscellaneousInfo = 0x0F,
    kBinaryGetSerialCode = 0x15,
    kBinarySetPowerState = 0x18,
    kBinaryGetPowerState = 0x19,
    kBinarySetUserInputControl = 0x1C,
    kBinaryGetUserInputControl = 0x1D,
    kBinarySetTiling = 0x22,
    kBinaryGetTiling = 0x23,
    kBinarySetBacklightLevel = 0x30,
    kBinaryGetBacklightLevel = 0x31,
    kBinarySetVideoParameters = 0x32,
    kBinaryGetVideoParameters = 0x33,
    kBinarySetColorTemperature = 0x34,
    kBinaryGetColorTemperature = 0x35,
    kBinarySetColorParameters = 0x36,
    kBinaryGetColorParameters = 0x37,
    kBinarySetPictureFormat = 0x3A,
    kBinaryGetPictureFormat = 0x3B,
    kBinarySetAudioParameters = 0x42,
    kBinaryGetAudioParameters = 0x43,
    kBinarySetVolume = 0x44,
    kBinaryGetVolume = 0x45,
    kBinarySetPictureMode = 0x50,
    kBinaryGetPictureMode = 0x51,
    kBinarySetVideoParameters2 = 0x52,
    kBinaryGetVideoParameters2 = 0x53,
    kBinarySetUserColor = 0x54,
    kBinaryGetUserColor = 0x55,
    kBinarySendColorTempRgb = 0x56,
    kBinaryGetColorTempRgb = 0x57,
    kBinarySetHPosition = 0x58,
    kBinaryGetHPosition = 0x59,
    kBinarySetVPosition = 0x5A,
    kBinaryGetVPosition = 0x5B,
    kBinarySetInitialInput = 0x5C,
    kBinaryGetInitialInput = 0x5D,
    kBinaryGetHVFreq = 0x5E,
    kBinarySetPictureStyle = 0x64,
    kBinaryGetPictureStyle = 0x65,
    kBinarySetGamma = 0x66,
    kBinaryGetGamma = 0x67,
    kBinaryVideoAlignment = 0x70,
    kBinaryGetLabel = 0xA2,
    kBinarySetPowerStateAtColdStart = 0xA3,
    kBinarySetInputSource = 0xAC,
    kBinaryGetCurrentSource = 0xAD,
    kBinarySetVolumeLimits = 0xB8,
    kBinaryCalibration = 0xE0,
};

// First data byte of a kBinaryCalibration frame, and the sub-functions of kCalibrationFunctionF.
constexpr uint8_t kCalibrationFunctionF = 0x46;           // "F"
constexpr uint8_t kCalibrationFunctionGammaData = 0x66;   // "f": SendGammaTableData
constexpr uint8_t kCalibrationSubPatternState0 = 0;
constexpr uint8_t kCalibrationSubPatternState1 = 1;
constexpr uint8_t kCalibrationSubPattern = 2;
constexpr uint8_t kCalibrationSubGammaTable = 5;
constexpr uint8_t kCalibrationSubGammaTableStart = 6;
constexpr uint8_t kCalibrationSubGammaTableEnd = 7;
constexpr uint8_t kCalibrationSubCalibrationMode = 8;

// Acknowledgement status bytes of a reply.
constexpr uint8_t kBinaryStatusAccepted = 0;
constexpr uint8_t kBinaryStatusInvalidCommand = 2;
constexpr uint8_t kBinaryStatusStandby = 3;
constexpr uint8_t kBinaryStatusInvalidCommand2 = 4;

// XOR of count bytes; 0 for count 0.
uint8_t ComputeXorChecksum(const uint8_t* bytes, int count);

// Writes the request frame (dataCount + 9 bytes) into frame. On entry *length holds the
// buffer's capacity (1-512), on success the frame's length. With data == nullptr the data
// bytes are zero. -1, nothing written, for a missing buffer or length, a capacity outside
// 1-512, a data count outside 0-252, or a frame that does not fit the capacity.
int BuildBinaryFrame(uint8_t displayId, uint8_t commandCode, const uint8_t* data, int dataCount,
                     uint8_t* frame, int* length);

// Checks a reply frame addressed from displayId. Returns the length byte L of a data reply
// (*isDataReply = true) or the status byte of an acknowledgement (*isDataReply = false);
// -1 for a missing reply or one shorter than 8 bytes; -500 for wrong fixed bytes, a frame
// longer than the bytes received, or (verify set) a checksum that does not come out 0.
int ParseBinaryReply(uint8_t displayId, const uint8_t* reply, int length, bool* isDataReply,
                     bool verify);

// The reply's result as the transport sees it: 0 for a data reply or an accepting
// acknowledgement, -501/-502/-503 by status, -500 malformed, -1 missing or shorter than 2 bytes.
int CheckBinaryReplyStatus(const uint8_t* reply, int length);

// The CommandResult of an acknowledgement status byte.
int BinaryStatusToResult(uint8_t status);
