#pragma once
// A TCP client to one display's control port, connected afresh for every transaction.
// Results are CommandResult values.

#include "platform/tcpsocket.h"

#include <cstdint>

class CTcpClient {
public:
    // 0, -1 for a missing address, -104 on any failure (no socket is left open).
    int Connect(const char* address, int port, int timeoutMs);
    // Sends the request and reads one reply (CR alone, STX..ETX, or a binary "!" frame).
    // 0; -1 missing buffer or capacity outside 1-512; -102 time-out; -103 closed; -101 I/O error
    // or a reply that overruns its budget or the buffer.
    int SendAndReceive(const uint8_t* request, int length, uint8_t* reply, int* replyLength, int timeoutMs);
    // Connect, then the first packet (at most 512 bytes). 0; -104, -102, -103, -101; the socket is
    // closed on every failure.
    int ConnectAndReadGreeting(const char* address, int port, uint8_t* greeting, int* length, int timeoutMs);
    void Close();
    bool IsConnected() const { return m_socket.IsOpen(); }

private:
    CTcpSocket m_socket;
};
