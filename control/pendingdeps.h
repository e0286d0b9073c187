#pragma once
// Stand-ins for what the foundation and frame code will provide (settings, COM device table,
// MD5, reply checks). Replaced by those when they are merged.

#include <cstddef>
#include <cstdint>
#include <string>

int CurrentSendCommandInterval();
int CurrentRs232cWaitTime();
int CurrentRs232cPortClose();
std::string ComPortDevicePath(int portNumber);
int ComputeMd5(const uint8_t* data, size_t length, uint8_t digest[16]);
int CheckBinaryReplyStatus(const uint8_t* reply, int length);
int CheckTextErrorReply(const uint8_t* reply, int length);
std::string AppendColon(const std::string& text);
