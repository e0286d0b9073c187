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
    // Non-zero: the request is its own undo frame (one of the values below).
    int undoFlag = 0;
};

// The request is its own undo frame.
constexpr int kUndoReplaysItself = 1;
// The request opens or closes a bracket around values (the suspend list and the calibration start
// before a white balance; the calibration end, the menu and the restore list after it). Undo keeps
// the bracket around the values it puts back, so that the display ends as the change left it.
constexpr int kUndoOpensBracket = 2;
constexpr int kUndoClosesBracket = 3;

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
