#pragma once
// Text commands of colour matching: the test pattern (CTP:CGP), six-segment colour values
// (VWB:CML), twelve-segment colour values (VWB:CWL) and colour-matching values (CTP:CMG).
// Conventions as in textcommands.h.

#include <cstdint>
#include <array>
#include <string_view>

#include "control/commandresult.h"

// Colour letters by colour index 0-5.
inline constexpr std::array<std::string_view, 6> ColorLetterCodes{"R", "G", "B", "C", "M", "Y"};
// The twelve colour axes of the twelve-segment colour management, by axis index 0-11.
inline constexpr std::array<std::string_view, 12> ColorAxisCodes{
    "RR", "GG", "BB", "CC", "MM", "YY", "RY", "YG", "GC", "CB", "BM", "MR"};

// Test pattern index: 0 off, 1-6 the colours of ColorLetterCodes.
constexpr int kColorMatchingPatternOff = 0;
constexpr int kColorMatchingPatternCount = 7;

// CTP:CGP R0 for 0, <letter>1 for 1-6; -1 otherwise.
int BuildSetColorMatchingTestPatternCommand(int pattern, uint8_t* frame, int* length);
// VWB:CML<letter><hue><saturation><value>, each "%04d"; hue -511..511, saturation and value
// -127..127, colour 0-5; -1 otherwise.
int BuildSet6SegmentColorValueCommand(int color, int hue, int saturation, int value,
                                      uint8_t* frame, int* length);
// VWB:CWL<axis code><hue><saturation><value>; each -127..127, axis 0-11; -1 otherwise.
int BuildSet12SegmentColorValueCommand(int axis, int hue, int saturation, int value,
                                       uint8_t* frame, int* length);
// CTP:CMG<letter><red><green><blue>, each 0-2048, colour 0-5; -1 otherwise.
int BuildSetColorMatchingValueCommand(int color, int red, int green, int blue, uint8_t* frame,
                                      int* length);

// Pattern index from letter and digit; -700 for a malformed parameter (an unknown colour
// letter with digit 1 writes index 0 before failing).
int ParseSetColorMatchingTestPatternFrame(const uint8_t* frame, int length, int* pattern);
int ParseGetColorMatchingTestPatternReply(const uint8_t* reply, int length, int* pattern);
// Set frames: the colour or axis index and three four-character fields (signed for hue,
// saturation and value, unsigned for colour matching). Outputs are written as they are
// read; 0 only when the code and all three fields are valid, else -700.
int ParseSet6SegmentColorValueFrame(const uint8_t* frame, int length, int* color, int* hue,
                                    int* saturation, int* value);
int ParseSet12SegmentColorValueFrame(const uint8_t* frame, int length, int* axis, int* hue,
                                     int* saturation, int* value);
int ParseSetColorMatchingValueFrame(const uint8_t* frame, int length, int* color, int* red,
                                    int* green, int* blue);
// Replies: the leading letter or axis code is skipped; the three fields as above.
int ParseGet6SegmentColorValueReply(const uint8_t* reply, int length, int* hue, int* saturation,
                                    int* value);
int ParseGet12SegmentColorValueReply(const uint8_t* reply, int length, int* hue,
                                     int* saturation, int* value);
int ParseGetColorMatchingValueReply(const uint8_t* reply, int length, int* red, int* green,
                                    int* blue);
