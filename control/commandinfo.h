#pragma once
// One command as the command controls, the command send manager and the command log pass it
// around: the request to send, the reply that came back and the result of the exchange.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "control/commandresult.h"

struct _CommandInfo {
    int result = 0;
    // Serial number of the device the command belongs to.
    int serialNumber = 0;
    // ASCII text followed by zero bytes; readers stop at the first zero byte.
    std::array<char, 12> commandKey{};
    int requestLength = kCommandFrameCapacity;
    std::array<uint8_t, kCommandFrameCapacity> request{};
    int replyLength = kCommandFrameCapacity;
    std::array<uint8_t, kCommandFrameCapacity> reply{};
    // Non-zero: the request is its own undo frame.
    int undoFlag = 0;
};

using CommandInfoList = std::vector<_CommandInfo>;

// All bytes zero, both lengths at their capacity, result 0: the state every builder starts from.
inline void PrepareCommandInfo(_CommandInfo& record) { record = _CommandInfo{}; }

// The key up to its first zero byte (at most the 12 bytes of the field).
inline std::string CommandKeyText(const _CommandInfo& record)
{
    size_t length = 0;
    while (length < record.commandKey.size() && record.commandKey[length] != '\0')
        ++length;
    return std::string(record.commandKey.data(), length);
}
