#pragma once
// One simulated LAN address: the TCP control port (text greeting and login, or binary frames)
// and the UDP discovery answer, served by one thread. Binds loopback addresses only.

#include "sim/simdisplay.h"
#include "sim/simworker.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CSimLanEndpoint {
public:
    CSimLanEndpoint(std::string address, int port, int udpPort);
    ~CSimLanEndpoint();
    CSimLanEndpoint(const CSimLanEndpoint&) = delete;
    CSimLanEndpoint& operator=(const CSimLanEndpoint&) = delete;

    void AddDisplay(std::shared_ptr<CSimDisplay> display);
    // Binds and starts serving; false (with a reason) when the address is not loopback or busy.
    bool Start(std::string& error);
    void Stop();

    const std::string& Address() const { return m_address; }
    int Port() const { return m_port; }
    int UdpPort() const { return m_udpPort; }
    int ConnectionCount() const { return m_connections.load(); }

private:
    void Run();
    void ServeConnection(int fd);
    void ServeText(int fd, CSimDisplay& display, int greetingPauseMs = 0);
    void ServeBinary(int fd);
    void AnswerProbe();
    CSimDisplay* DisplayForId(int displayId);
    // Reads into buffer until stop, close or the predicate reports a whole message.
    bool ReadMore(int fd, std::vector<uint8_t>& buffer, int idleLimitMs);
    bool Send(int fd, const SimResponse& response);

    std::string m_address;
    int m_port;
    int m_udpPort;
    std::vector<std::shared_ptr<CSimDisplay>> m_displays;
    int m_listenFd = -1;
    int m_udpFd = -1;
    std::atomic<int> m_connections{0};
    CSimWorker m_worker;
};
