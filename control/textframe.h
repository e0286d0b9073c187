#pragma once
// Frames of the text command set of the second-generation displays.
//
// Request: STX command [":" sub-command][parameter] ETX, at most 511 bytes (one byte of the
// 512-byte area stays for a terminating zero). On an RS-232C chain a display is addressed by
// "AD94;RAD:nnn;" right after STX. Replies arrive framed (STX text ETX, possibly with the
// prefix), in LAN form ("00" text CR) or as a bare error word followed by CR.
//
// Stateless: any thread may call any function.

#include <cstdint>
#include <string>
#include <string_view>

#include "control/commandresult.h"

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kCr = 0x0D;

constexpr std::string_view kDisplayIdPrefixTag = "AD94;";
constexpr std::string_view kDisplayIdPrefixStart = "AD94;RAD:";
constexpr int kDisplayIdPrefixLength = 13;  // "AD94;RAD:%03d;"
constexpr int kMaxDisplayId = 100;
constexpr std::string_view kLanReplyStart = "00";

// True when the text may go into a frame: no byte below 0x20 and no 0x7F, so that no text
// can end one frame and start another.
bool IsSafeFrameText(std::string_view text);

// Writes STX, command, ":" + sub-command + parameter (the colon only when either is given),
// ETX into buffer and a zero byte after it. On entry *length holds the capacity, which must
// hold the frame and the zero byte; on success the frame's length. -1, nothing written, for a
// missing buffer or length, an empty command, text that is not safe, or a frame that does not
// fit.
int FrameTextCommand(std::string_view command, std::string_view subCommand,
                     std::string_view parameter, uint8_t* buffer, int* length);

// Inserts "AD94;RAD:%03d;" after the frame's first byte (STX). out may be frame itself and
// must hold 512 bytes. -1 for an ID outside 0-100, a missing frame or output, a frame length
// outside 5-511, or a prefixed frame longer than 512 bytes.
int AddDisplayIdPrefix(int displayId, const uint8_t* frame, int frameLength, uint8_t* out,
                       int* outLength);

// 0 when the reply is no error reply, else -710..-715 for "ERR1".."ERR5"/"ERRA", -701 for
// "ER401" or an unframed reply; -1 for a missing reply or length 0.
int CheckTextErrorReply(const uint8_t* reply, int length);

// The reply's text without STX/ETX or the LAN "00"/CR and without a leading display-ID
// prefix. -700 when a LAN reply does not end in CR or "AD94;" stands elsewhere than at the
// start of the text.
int StripReplyFraming(const uint8_t* reply, int length, std::string* text);

// Finds the echo of the command in a reply (or in a sent frame) and returns the text after
// it in *parameter. The echo is the command, then ":" when a sub-command is given or colon
// is false, then the sub-command. A LAN reply that lacks the echo is searched for the
// sub-command alone, or taken whole when there is none. -1 for a missing command, reply or
// output; -700 when the echo is not found or a LAN reply lacks its CR.
int ParseTextReply(std::string_view command, std::string_view subCommand, const uint8_t* reply,
                   int length, std::string* parameter, bool colon);

// True when the field has exactly expectedLength characters, every character from
// signPosition (0 or 1) on is a decimal digit and, with signPosition 1, the first character
// is "-" or "0". *value is written once the length and digit tests have passed.
bool CheckNumericField(int expectedLength, int signPosition, std::string_view field, int* value);

// Splits at the first occurrence of the delimiter. False for an empty text or no occurrence,
// with *before the whole text and *after empty.
bool SplitAtDelimiter(std::string_view text, std::string_view delimiter, std::string* before,
                      std::string* after);

// The text with ":" appended.
std::string AppendColon(std::string_view text);
