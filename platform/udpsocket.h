#pragma once
// One IPv4 datagram socket bound to any local address and a free port.

#include <cstddef>
#include <cstdint>

class CUdpSocket {
public:
    CUdpSocket() = default;
    ~CUdpSocket();
    CUdpSocket(const CUdpSocket&) = delete;
    CUdpSocket& operator=(const CUdpSocket&) = delete;

    bool Open();
    // addressNetworkOrder: the IPv4 address in network byte order; port in host order.
    bool SendTo(uint32_t addressNetworkOrder, int port, const uint8_t* bytes, size_t count);
    // 1 a datagram waits, 0 time-out, -1 error (time-out on the program's clock).
    int WaitReadable(uint32_t timeoutMs) const;
    // The datagram's full length (only count bytes are stored), -1 on error.
    long Receive(uint8_t* bytes, size_t count);
    void Close();

private:
    int m_fd = -1;
};
