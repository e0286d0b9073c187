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
    // Where a list's request stands in a bracket: it switches the display away from what it
    // showed (kBracketOpens) or puts that back (kBracketCloses); the requests of one bracket share
    // bracketId (0: none). A list whose sending is cancelled still sends the closing requests of
    // each bracket whose opening reached the display, and nothing else.
    int bracketRole = 0;
    int bracketId = 0;
    // A first-generation set whose frame carries values besides the one it is for: bit i set, data
    // byte i is taken from what the display shows as the request goes out (the read its undo
    // frame is built from), not from what the program held when it built the frame.
    uint32_t shownDataBytes = 0;
};

// The request is its own undo frame.
constexpr int kUndoReplaysItself = 1;
// The request opens or closes a bracket around values (the suspend list and the calibration start
// before a white balance; the calibration end, the menu and the restore list after it). Undo keeps
// the bracket around the values it puts back, so that the display ends as the change left it.
constexpr int kUndoOpensBracket = 2;
constexpr int kUndoClosesBracket = 3;

using CommandInfoList = std::vector<_CommandInfo>;

constexpr int kBracketOpens = 1;
constexpr int kBracketCloses = 2;

// An id no bracket of the list has yet.
inline int NewBracketId(const CommandInfoList& list)
{
    int id = 0;
    for (const _CommandInfo& record : list)
        id = record.bracketId > id ? record.bracketId : id;
    return id + 1;
}

// Gives the records from index from on that open or close a bracket (by their undo flag) the
// bracket id; returns it.
inline int MarkUndoBracket(CommandInfoList& list, size_t from)
{
    const int id = NewBracketId(list);
    for (size_t i = from; i < list.size(); ++i) {
        if (list[i].undoFlag == kUndoOpensBracket || list[i].undoFlag == kUndoClosesBracket) {
            list[i].bracketRole = list[i].undoFlag == kUndoOpensBracket ? kBracketOpens : kBracketCloses;
            list[i].bracketId = id;
        }
    }
    return id;
}

// Marks the record at index as opening or closing bracket id.
inline void MarkBracket(CommandInfoList& list, size_t index, int role, int id)
{
    if (index < list.size()) {
        list[index].bracketRole = role;
        list[index].bracketId = id;
    }
}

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
