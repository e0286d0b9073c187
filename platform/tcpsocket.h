#pragma once
// One IPv4 TCP stream socket with time-outs measured on the program's clock.

#include <cstddef>
#include <cstdint>
#include <string>

class CTcpSocket {
public:
    enum class Status { Ok, Refused, TimedOut, Closed, Error };

    CTcpSocket() = default;
    ~CTcpSocket();
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    // Connects to the dotted address within the time-out; the socket stays blocking afterwards.
    Status Connect(const std::string& address, int port, uint32_t timeoutMs);
    bool IsOpen() const { return m_fd >= 0; }
    // Sends every byte (never raises SIGPIPE); false when the peer is gone or sending fails.
    bool SendAll(const uint8_t* bytes, size_t count);
    // Ok when data (or the peer's close) is waiting, TimedOut, or Error.
    Status WaitReadable(uint32_t timeoutMs) const;
    // One receive of at most count bytes once data waits: Ok with received set, Closed, Error.
    Status Receive(uint8_t* bytes, size_t count, size_t& received);
    void Close();

private:
    int m_fd = -1;
};
