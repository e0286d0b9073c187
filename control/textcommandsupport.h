#pragma once
// Pieces that the builders and parsers of the text command set share: framing into the
// caller's 512-byte buffer, fixed-width fields, word lists and parameter reading.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "control/commandresult.h"

// Frames the command into frame (at least 512 bytes); -1 and nothing written on failure.
int BuildTextFrame(std::string_view command, std::string_view subCommand,
                   std::string_view parameter, uint8_t* frame, int* length);

// Appends the value zero-padded to exactly width characters ("%0<width>d"). False, text
// unchanged, when it does not fit the width or is negative while no sign is allowed.
bool AppendDecimalField(std::string* text, int value, int width, bool allowSign);

// The value's low byte, as the displays' one-byte fields take it.
int LowByte(int value);

// A frame whose parameter is one decimal digit 0..maxValue; -1 for any other value.
int BuildDigitCommand(std::string_view command, std::string_view subCommand, int value,
                      int maxValue, uint8_t* frame, int* length);

// A frame whose parameter is the word at the index; -1 for an index outside the list.
int BuildWordCommand(std::string_view command, std::string_view subCommand,
                     std::span<const std::string_view> words, int index, uint8_t* frame,
                     int* length);

// The index of the word equal in full to text; -1 when none is.
int FindWord(std::span<const std::string_view> words, std::string_view text);

// The parameter after "command:sub-command" in a reply or sent frame; -1 for missing bytes,
// else the result of ParseTextReply.
int ReadTextParameter(std::string_view command, std::string_view subCommand,
                      const uint8_t* bytes, int length, std::string* parameter);

// The field of at most width characters at position; shorter when the text ends sooner.
std::string_view CutField(std::string_view text, size_t position, size_t width);

// A one-character on/off field: "0" false, "1" true; -700 otherwise or when empty.
int ReadOnOffCharacter(std::string_view parameter, bool* value);
