#pragma once
// Command keys, display-ID prefixes, sub-commands and read-back queries of text frames.
// Stateless; the SBI key form reads the current ModelType.

#include <cstdint>
#include <string>
#include <string_view>

#include "control/commandresult.h"

constexpr int kCommandKeyCapacity = 12;

// The command key of a request frame: the three-letter command, the command with ":" and a
// known sub-command (7 characters, e.g. "VPC:BLT"), or "SBI:ON" on models with the extended
// backup input; a frame without ":" gives its whole text without the ETX (at most 12
// characters are kept). The key is written without terminator into key (12 bytes).
// -1 for a missing frame or output, a frame shorter than 5 bytes, an empty text, or a ":"
// that is not the fourth character; -700 for a display-ID prefix that is not at the start,
// and (with the three-letter key written) when fewer than three characters follow the ":".
int ExtractTextCommandKey(const uint8_t* frame, int length, char* key, int* keyLength);

// 13 with *displayId when the frame carries "AD94;RAD:" and three digits; 0 with *displayId
// -1 when it carries no "AD94;RAD:"; -700 when the three characters after it are not
// digits; -1 for a missing frame or output or length 0.
int GetIdPrefixLength(const uint8_t* frame, int length, int* displayId);

// Whether the first three characters of the text after "CMD:" are a known sub-command.
// -1 for a text shorter than 3 characters.
int IsKnownSubCommand(std::string_view text, bool* known);

// Whether the first two characters of the text after "CMD:" are "ON". -1 for a text shorter
// than 2 characters.
int IsOnSubCommand(std::string_view text, bool* isOn);

// The query that reads back what a set command writes, by its first three characters
// (empty for VDO, which has none). -1 for a text shorter than 3 characters or a missing
// output; -700 for a command without query.
int GetQueryCommandName(std::string_view setCommand, std::string* query);
