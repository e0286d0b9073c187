#pragma once
// How a simulated display misbehaves. Every failure path of the protocol code is one setting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SimFaultKind {
    None,
    SilentAtConnect,  // LAN: accepts, never greets
    CloseAtConnect,   // LAN: accepts and closes at once
    Silent,           // reads the request, never answers
    Close,            // reads the request, closes without answering (serial: like Silent)
    ErrorReply,       // answers with errorWord ("ER401", "ERR1".."ERR5", "ERRA"; binary: status byte)
    Slow,             // answers after delayMs of real time
    Malformed,        // text: an unreadable value; binary: a wrong checksum
    FailAfterBytes,   // sends only byteCount bytes of the reply, then stops (LAN: closes)
    Raw,              // sends rawReply exactly, whatever was asked
    Trickle,          // sends the reply (rawReply when given) one byte every delayMs of real time
    SplitGreeting,    // LAN: the greeting goes out in two packets, delayMs of real time apart
};

struct SimFault {
    SimFaultKind kind = SimFaultKind::None;
    std::string errorWord = "ER401";
    uint8_t binaryStatus = 1;
    int delayMs = 0;
    size_t byteCount = 0;
    std::vector<uint8_t> rawReply;
    int times = -1;  // requests it applies to; -1 every request
    // Requests answered as usual before the fault begins: a display that goes silent part-way
    // through a long read.
    int afterRequests = 0;
};
