#pragma once
// Text commands of power, input selection, audio mute, aspect, identity queries, display-ID
// set-up and on-screen clearing.
//
// Every builder takes its values, then a frame buffer of at least 512 bytes and the frame
// length out; on 0 both are written, on a negative result neither. The frame carries no
// display-ID prefix: callers talking to a display with an ID add it with AddDisplayIdPrefix.
// Every parser takes the bytes and their length, then its outputs; set-frame parsers
// (ParseSet...Frame) read a frame the program sent, reply parsers (ParseGet...Reply) a reply.
// Model-dependent lists follow the current ModelType. Stateless and reentrant.

#include <cstdint>
#include <string>
#include <string_view>

#include "control/commandresult.h"

constexpr int kModelNameMaxLength = 19;
constexpr int kSoftVersionMaxLength = 18;

// "PON" when the flag's low byte is 1, else "POF".
int BuildPowerCommand(int onFlag, uint8_t* frame, int* length);
int BuildGetPowerStateCommand(uint8_t* frame, int* length);
// IMS:<code> with the code at the index of the current input family's list; -700 when the
// family has no list, -1 for an index outside it.
int BuildSetInputChangeCommand(int index, uint8_t* frame, int* length);
// AMT:<digit> of the value's low byte; -1 when that is not one digit.
int BuildSetAudioMuteCommand(int value, uint8_t* frame, int* length);
// DAM:<word> by aspect code 0-6 ("FULL" ... "VFIT"); -1 for any other index.
int BuildSetAspectChangeCommand(int index, uint8_t* frame, int* length);
int BuildGetModelNameCommand(uint8_t* frame, int* length);
int BuildGetSoftVersionCommand(uint8_t* frame, int* length);
int BuildClearOnScreenDisplayCommand(uint8_t* frame, int* length);
// AID:<"AUT" for -1 or "%03d"><network 0/1><serial 0/1>; -1 for a first ID outside -1..100.
int BuildStartAutoIdSettingCommand(int firstId, int networkFlag, int serialFlag, uint8_t* frame,
                                   int* length);
// SID:SID1; the argument is not used.
int BuildSetSerialIdFunctionCommand(int unused, uint8_t* frame, int* length);

// Power state of a QPW reply: "0" gives 1 (off), "1" gives 2 (on); -700 otherwise.
int ParseGetPowerStateReply(const uint8_t* reply, int length, int* powerState);
// The index of the input code of a sent IMS frame in the current family's list.
int ParseSetInputChangeFrame(const uint8_t* frame, int length, int* index);
// The index of the first three characters of a QMI reply in the current family's list.
int ParseGetInputChangeReply(const uint8_t* reply, int length, int* index);
// The QMN reply's parameter, cut to 19 characters.
int ParseGetModelNameReply(const uint8_t* reply, int length, std::string* modelName);
// The QRV reply's characters from position 6 on, at most 18; -700 for fewer than 6.
int ParseGetSoftVersionReply(const uint8_t* reply, int length, std::string* version);
// Horizontal and vertical frequency of a QFR reply; -700 when the parameter does not reach
// the second field.
int ParseGetFrequencyReply(const uint8_t* reply, int length, double* horizontal,
                           double* vertical);

// Replaces a model code (compared without regard to case) by its full model name and
// returns 0; returns 1 and leaves the text as it is for an unknown code.
int NormalizeModelName(std::string* text);
