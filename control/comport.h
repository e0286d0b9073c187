#pragma once
// The program's one RS-232C port, shared by every display on the daisy chain: opened by COM
// number, one request and one reply per transaction. Callers serialise transactions (the command
// managers' transport lock); the functions themselves keep the port state consistent.

#include <cstdint>
#include <mutex>

// 0 opened; 1 the same port was already open and has been purged; -104 it cannot be opened.
int OpenComPort(int portNumber);
int CloseComPort();
bool IsComPortOpen();
// One write and the read of one reply; a CommandResult (0, -1, -101, -102).
int ComPortTransact(const uint8_t* request, int length, uint8_t* reply, int* replyLength, int timeoutMs);
// Held for a whole RS-232C transaction (open, write, read, close) so that display search,
// connection setup and the command managers never interleave on the one port.
std::recursive_mutex& ComPortTransactionLock();
