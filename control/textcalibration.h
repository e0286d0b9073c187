#pragma once
// Text frames of the colour-meter calibration: calibration mode, gamma-table state and
// gamma-table data (VWB:CAL, VWB:GMS, VWB:GMD).

#include <cstdint>

#include "control/commandresult.h"

// Values of the gamma-table state flag of VWB:GMS.
constexpr int kGammaTableStart = 0;
constexpr int kGammaTableEnd = 1;

constexpr int kGammaTableMaxCount = 99;
constexpr int kGammaTableMaxValue = 9999;

// VWB:CAL1 and VWB:CAL0. On entry *length is the buffer's capacity. -1 for a missing buffer,
// a capacity of 0 or a frame that does not fit.
int BuildStartCalibrationCommand(uint8_t* frame, int* length);
int BuildEndCalibrationCommand(uint8_t* frame, int* length);

// The calibration flag of a VWB:CAL reply or sent frame: "0" gives 0, "1" gives 1; -700 for
// anything else; -1 for a missing reply or length 0.
int ParseCalibrationReply(const uint8_t* reply, int length, int* flag);

// The gamma-table state of a VWB:GMS reply or sent frame: "0" gives kGammaTableStart, "1"
// kGammaTableEnd; failures as ParseCalibrationReply.
int ParseGammaTableStateReply(const uint8_t* reply, int length, int* flag);

// VWB:GMD with count "%02d", start index "%04d", channel "%02d" (R/r 0, G/g 1, B/b 2), each
// value "%04d" and the checksum "%04d" (sum of x / 100 + x % 100 over all those numbers,
// modulo 10000). On entry *length is the buffer's capacity. -1 for a missing buffer or
// values, a capacity of 0, another channel letter, a count above 99, a start index or value
// above 9999, or a frame that does not fit.
int BuildSendGammaTableDataCommand(uint16_t startIndex, char channel, uint16_t count,
                                   const uint16_t* values, uint8_t* frame, int* length);
