#pragma once
// Text commands of the clock (TIM, QIM), the backup input (SBI, QBI) and the multi-screen
// functions (MDC, QDC). Conventions as in textcommands.h. Input codes follow the current
// model's input family.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/commandresult.h"

// Present day word index: WeekDays 0-6, and this for every day.
constexpr int kEveryDay = 7;

// InputChangeMode of BuildSetInputChangeModeCommand.
constexpr int kInputChangeModeOff = 0;
constexpr int kInputChangeModeQuick = 1;
constexpr int kInputChangeModeNormal = 2;
constexpr int kInputChangeModeOn = 3;

constexpr int kBackupInputSourceCount = 18;
constexpr int kMultiInputSoundWordLength = 3;

// TIM:DAY<word> by day index 0-7 ("MON" ... "SUN", "EVD"); -1 otherwise.
int BuildSetPresentDayCommand(int day, uint8_t* frame, int* length);
// TIM:NOW0%04d of hour * 100 + minute; -1 for a value that is not four digits.
int BuildSetPresentTimeCommand(int time, uint8_t* frame, int* length);
// TIM:DAT%04d%04d%04d (year, month * 100 + day, hour * 100 + minute); -1 when a value is not
// four digits.
int BuildSetDateAndTimeCommand(int year, int monthDay, int hourMinute, uint8_t* frame,
                               int* length);
// SBI:<mode word> ("OFF", "QIC", "NOR", "ON"); -1 for a mode outside 0-3.
int BuildSetInputChangeModeCommand(int mode, uint8_t* frame, int* length);
// SBI:OFFNONNON<digit of the low byte>; -1 when that is not one digit.
int BuildSetInputChangeModeOffCommand(int autoSwitchBack, uint8_t* frame, int* length);
// SBI:QIC/NOR/ON <primary code><secondary code><"1" when the flag's low byte is 1, else "0">,
// codes from BackupInputSource 0-17; -1 for another index.
int BuildSetInputChangeModeQuickCommand(int autoSwitchBack, int primary, int secondary,
                                        uint8_t* frame, int* length);
int BuildSetInputChangeModeNormalCommand(int autoSwitchBack, int primary, int secondary,
                                         uint8_t* frame, int* length);
int BuildSetInputChangeModeOnCommand(int autoSwitchBack, int primary, int secondary,
                                     uint8_t* frame, int* length);
// SBI:CHM "2" for 1 (high speed), "1" for any other value.
int BuildSetChangingModeCommand(int mode, uint8_t* frame, int* length);
// MDC:EXP%01d%02d%02d%03d%03d%03d, enable's low byte first; -1 when a value does not fit its
// field unsigned.
int BuildSetMultiDisplaySetupCommand(int enable, int horizontalDisplays, int verticalDisplays,
                                     int bezelHorizontal, int bezelVertical, int position,
                                     uint8_t* frame, int* length);
// MDC:MSC0<word>; -1 unless the word has exactly three characters. The first argument is not
// used.
int BuildSetMultiSettingCurrentCommand(int unused, std::string_view modeWord, uint8_t* frame,
                                       int* length);
// MDC with the parameter "0" and no sub-item: the multi-screen display switched off, its mode's
// settings kept.
int BuildSetMultiScreenOffCommand(uint8_t* frame, int* length);
// MDC:4IN1<four input codes><sound word>; -1 for a sound word that is not three characters or
// a list that does not hold exactly four inputs; -700 for an input without code in the current
// family. The first argument (multi-input type) is not used.
int BuildSet4InputCommand(int unused, std::string_view soundWord, const std::vector<int>& inputs,
                          uint8_t* frame, int* length);
// MDC:PIP/PBP 1<position><first two input codes><sound word>; -1 for a sound word that is
// not three characters or fewer than two inputs; -700 for an input without code.
int BuildSetPictureInPictureCommand(int unused, char position, std::string_view soundWord,
                                    const std::vector<int>& inputs, uint8_t* frame, int* length);
int BuildSetPictureByPictureCommand(int unused, char position, std::string_view soundWord,
                                    const std::vector<int>& inputs, uint8_t* frame, int* length);
// MDC:FCT<0-5>; -1 otherwise.
int BuildSetFrameDelayCommand(int value, uint8_t* frame, int* length);
// MDC:RVS<0 or 1>; -1 otherwise.
int BuildSetReverseScanCommand(int value, uint8_t* frame, int* length);

// QIM:DAT reply: year (4), month, day, hour, minute (2 each); each valid field is written;
// -700 unless all five are valid.
int ParseGetDateAndTimeReply(const uint8_t* reply, int length, int* year, int* month, int* day,
                             int* hour, int* minute);
// TIM:DAT frame: the three four-digit numbers; -700 unless all are valid.
int ParseSetDateAndTimeFrame(const uint8_t* frame, int length, int* year, int* monthDay,
                             int* hourMinute);
// SBI:OFF frame: 1 for a frame without parameter (flag untouched); the seventh character
// must be the last and 0 or 1; -700 otherwise.
int ParseSetInputChangeModeOffFrame(const uint8_t* frame, int length, bool* autoSwitchBack);
// QBI:OFF reply: as the frame, but an empty parameter gives -700, and a parameter beginning
// with "O" whose remainder is not one digit gives false and 0.
int ParseGetInputChangeModeOffReply(const uint8_t* reply, int length, bool* autoSwitchBack);
// SBI:QIC/NOR/ON frames (1 without parameter) and QBI:QIC/NOR/"ON " replies: primary code
// required (-700), secondary and flag written only when valid.
int ParseSetInputChangeModeQuickFrame(const uint8_t* frame, int length, bool* autoSwitchBack,
                                      int* primary, int* secondary);
int ParseGetInputChangeModeQuickReply(const uint8_t* reply, int length, bool* autoSwitchBack,
                                      int* primary, int* secondary);
int ParseSetInputChangeModeNormalFrame(const uint8_t* frame, int length, bool* autoSwitchBack,
                                       int* primary, int* secondary);
int ParseGetInputChangeModeNormalReply(const uint8_t* reply, int length, bool* autoSwitchBack,
                                       int* primary, int* secondary);
int ParseSetInputChangeModeOnFrame(const uint8_t* frame, int length, bool* autoSwitchBack,
                                   int* primary, int* secondary);
int ParseGetInputChangeModeOnReply(const uint8_t* reply, int length, bool* autoSwitchBack,
                                   int* primary, int* secondary);
// QDC:EXP reply: fields written as they are read; -5 at the first malformed one.
int ParseGetMultiDisplaySetupReply(const uint8_t* reply, int length, bool* enable,
                                   int* horizontalDisplays, int* verticalDisplays,
                                   int* bezelHorizontal, int* bezelVertical, int* position);
// MDC:EXP frame: as the QDC:EXP reply.
int ParseSetMultiDisplaySetupFrame(const uint8_t* frame, int length, bool* enable,
                                   int* horizontalDisplays, int* verticalDisplays,
                                   int* bezelHorizontal, int* bezelVertical, int* position);
// QDC:MSC reply: the digit, then the three-letter mode word of a four-character parameter;
// -5 otherwise.
int ParseGetMultiSettingCurrentReply(const uint8_t* reply, int length, int* digit,
                                     std::string* modeWord);
// MDC:MSC frame: as the QDC:MSC reply.
int ParseSetMultiSettingCurrentFrame(const uint8_t* frame, int length, int* digit, std::string* modeWord);
// Whether a frame is the one BuildSetMultiScreenOffCommand builds.
bool IsSetMultiScreenOffFrame(const uint8_t* frame, int length);
// The parameter text of a QDC:4IN reply (16 characters, else -1; -5 when the first is not a
// digit). *inputs is replaced by the InputCodes of the known codes, unknown ones skipped.
int ParseGet4InputReply(std::string_view parameter, int* digit, std::string* soundWord,
                        std::vector<int>* inputs);
// The parameter text of a QDC:PIP or QDC:PBP reply (11 characters, else -1).
int ParseGetPictureInPictureReply(std::string_view parameter, int* digit, char* position,
                                  std::string* soundWord, std::vector<int>* inputs);
// QDC:FCT reply: 0-5 from the first character; -700 otherwise.
int ParseGetFrameDelayReply(const uint8_t* reply, int length, int* value);
