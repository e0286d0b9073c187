#pragma once
// A TCP client to one display's control port, connected afresh for every transaction.
// Results are CommandResult values.
//
// A transaction (connect, greeting, request and reply) has one overall deadline of
// kTransactionTimeoutFactor times its time-out on the program's clock: a peer that trickles bytes
// just inside the time-out of each read cannot hold the caller for longer. BeginTransaction
// starts it; a call made outside a begun transaction gets a deadline of its own.

#include "platform/tcpsocket.h"

#include <cstdint>

inline constexpr int kTransactionTimeoutFactor = 3;

class CTcpClient {
public:
    // Starts the deadline of one transaction; Close ends it.
    void BeginTransaction(int timeoutMs);
    // 0, -1 for a missing address, -104 on any failure (no socket is left open). Always tried: past
    // the deadline it only looks whether the connection completes at once.
    int Connect(const char* address, int port, int timeoutMs);
    // Whether the last Connect failed because the connection did not complete in its time (also
    // when that time had run out before the attempt, and the connection was not complete at once).
    bool LastConnectTimedOut() const { return m_connectTimedOut; }
    // Sends the request and reads one reply (CR alone, STX..ETX, or a binary "!" frame).
    // 0; -1 missing buffer or capacity outside 1-512; -102 time-out or deadline; -103 closed;
    // -101 I/O error or a reply that overruns its budget or the buffer.
    int SendAndReceive(const uint8_t* request, int length, uint8_t* reply, int* replyLength, int timeoutMs);
    // Connect, then the greeting up to its CR (at most 512 bytes, however many packets it comes
    // in); bytes that cannot begin a greeting are handed over at once for the caller to refuse.
    // 0; -104, -102 (also for a greeting cut short by the time-out), -103, -101; the socket is
    // closed on every failure. Outside a begun transaction the connect and the greeting share one
    // deadline, counted from the call.
    int ConnectAndReadGreeting(const char* address, int port, uint8_t* greeting, int* length, int timeoutMs);
    void Close();
    bool IsConnected() const { return m_socket.IsOpen(); }

private:
    // The deadline of the running transaction, or one starting now for a lone call.
    uint64_t DeadlineFor(int timeoutMs) const;
    // Waits for data up to the time-out, never past the deadline; past it, only looks.
    int WaitForData(uint32_t timeoutMs, uint64_t deadline);

    CTcpSocket m_socket;
    uint64_t m_deadline = 0;  // 0: no transaction begun
    bool m_connectTimedOut = false;
};
