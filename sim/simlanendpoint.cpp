/*
 * Serves simulated displays on one loopback address from a single worker thread, which takes TCP
 * connections one after another and answers UDP probes between them. Start binds the sockets and
 * then launches Run, which hands each loopback peer to ServeConnection; that applies the first
 * display's connect fault and goes on to the text or the binary exchange. A text connection
 * carries one command, a binary one as many frames as the client sends. The worker reads the
 * display list and the descriptors without a lock, so displays are added before Start.
 */
#include "sim/simlanendpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

constexpr int kIdleLimitMs = 3000;

sockaddr_in MakeAddress(const std::string& dotted, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, dotted.c_str(), &address.sin_addr);
    return address;
}

// Asks the kernel for the port really bound, because binding port 0 lets it pick a free one.
int BoundPort(int fd)
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

bool IsLoopbackPeer(const sockaddr_in& peer)
{
    return (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
}

}  // namespace

CSimLanEndpoint::CSimLanEndpoint(std::string address, int port, int udpPort)
    : m_address(std::move(address)), m_port(port), m_udpPort(udpPort)
{
}

CSimLanEndpoint::~CSimLanEndpoint()
{
    Stop();
}

void CSimLanEndpoint::AddDisplay(std::shared_ptr<CSimDisplay> display)
{
    m_displays.push_back(std::move(display));
}

bool CSimLanEndpoint::Start(std::string& error)
{
    if (!SimIsLoopbackAddress(m_address)) {
        error = "refusing non-loopback address " + m_address;
        return false;
    }
    const sockaddr_in tcpAddress = MakeAddress(m_address, m_port);
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Has to come before bind: it lets a restarted endpoint take a port whose old connections
    // still linger in TIME_WAIT.
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<const sockaddr*>(&tcpAddress), sizeof tcpAddress) != 0 ||
        listen(m_listenFd, 16) != 0) {
        // The text is built before Stop, whose close calls could overwrite errno.
        error = "cannot listen on " + m_address + ":" + std::to_string(m_port) + ": " + std::strerror(errno);
        Stop();
        return false;
    }
    m_port = BoundPort(m_listenFd);
    // A negative UDP port leaves discovery off, while 0 asks for a free port.
    if (m_udpPort >= 0) {
        const sockaddr_in udpAddress = MakeAddress(m_address, m_udpPort);
        m_udpFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_udpFd < 0 || bind(m_udpFd, reinterpret_cast<const sockaddr*>(&udpAddress), sizeof udpAddress) != 0) {
            error = "cannot bind UDP " + m_address + ":" + std::to_string(m_udpPort) + ": " + std::strerror(errno);
            Stop();
            return false;
        }
        m_udpPort = BoundPort(m_udpFd);
    }
    // Started last, when both descriptors and both port numbers have their final values for Run.
    m_worker.Start([this] { Run(); });
    return true;
}

void CSimLanEndpoint::Stop()
{
    // The worker is stopped before the descriptors are closed, since Run polls and accepts on
    // them. Setting each to -1 afterwards lets the destructor follow an explicit Stop without
    // closing a number that has since been reused.
    m_worker.Stop();
    for (int* fd : {&m_listenFd, &m_udpFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void CSimLanEndpoint::Run()
{
    while (!m_worker.Stopping()) {
        // The wake descriptor lets a stop end the unlimited poll. The UDP socket stands last so
        // that a count of 2 leaves it out when discovery is off.
        pollfd fds[3] = {{m_worker.WakeFd(), POLLIN, 0}, {m_listenFd, POLLIN, 0}, {m_udpFd, POLLIN, 0}};
        const nfds_t count = m_udpFd >= 0 ? 3 : 2;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        // Probes go first, because serving a connection can hold this thread for seconds.
        if (count == 3 && (fds[2].revents & POLLIN) != 0) {
            AnswerProbe();
        }
        if ((fds[1].revents & POLLIN) != 0) {
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            const int fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            // Counted before the peer check, so a connection that is then dropped counts too.
            ++m_connections;
            if (IsLoopbackPeer(peer)) {
                ServeConnection(fd);
            }
            // The only place a client descriptor is closed; the serving functions just return.
            close(fd);
        }
    }
}

void CSimLanEndpoint::AnswerProbe()
{
    uint8_t buffer[128];
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const ssize_t got = recvfrom(m_udpFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &length);
    // The probe must be exactly these ten bytes. The larger buffer lets a longer datagram show its
    // real size, so eleven bytes are ignored rather than cut to a match.
    if (got != 10 || std::memcmp(buffer, "Z00SEARCH\r", 10) != 0 || !IsLoopbackPeer(peer) || m_displays.empty()) {
        return;
    }
    auto answer = m_displays.front()->ProbeAnswer();
    if (answer) {
        sendto(m_udpFd, answer->data(), answer->size(), 0, reinterpret_cast<const sockaddr*>(&peer), length);
    }
}

void CSimLanEndpoint::ServeConnection(int fd)
{
    if (m_displays.empty()) {
        return;
    }
    CSimDisplay& first = *m_displays.front();
    int greetingPauseMs = 0;
    switch (first.TakeConnectFault()) {
    case SimFaultKind::SplitGreeting:
        // At least 1, because ServeText takes a pause of 0 to mean an unsplit greeting.
        greetingPauseMs = std::max(first.SplitGreetingPauseMs(), 1);
        break;
    case SimFaultKind::CloseAtConnect:
        return;
    case SimFaultKind::SilentAtConnect: {
        std::vector<uint8_t> ignored;
        // Discards input without answering until the client closes, sends nothing for the idle
        // limit, or the endpoint stops.
        while (ReadMore(fd, ignored, kIdleLimitMs)) {
        }
        return;
    }
    default:
        break;
    }
    if (first.UsesBinaryFrames()) {
        ServeBinary(fd);
    } else {
        ServeText(fd, first, greetingPauseMs);
    }
}

// Appends one chunk of at most 512 bytes and returns true, so callers loop until their message is
// complete. False means timeout, close, error or stop. The idle limit starts afresh with each
// call: a client sending one byte every two seconds stays within 3000 ms.
bool CSimLanEndpoint::ReadMore(int fd, std::vector<uint8_t>& buffer, int idleLimitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleLimitMs);
    while (!m_worker.Stopping() && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_worker.WakeFd(), POLLIN, 0}};
        if (poll(fds, 2, 50) < 0 && errno != EINTR) {
            return false;
        }
        if (fds[1].revents != 0) {
            return false;
        }
        // Nothing arrived in this 50 ms slice, or a signal interrupted poll and left revents at
        // zero; the loop then checks the deadline again.
        if (fds[0].revents == 0) {
            continue;
        }
        uint8_t chunk[512];
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        buffer.insert(buffer.end(), chunk, chunk + got);
        return true;
    }
    return false;
}

// The result tells whether the connection may go on. Any action but Reply ends it, Silent only
// after the client has closed or gone idle.
bool CSimLanEndpoint::Send(int fd, const SimResponse& response)
{
    if (response.action != SimResponse::Action::Reply) {
        if (response.action == SimResponse::Action::Silent) {
            std::vector<uint8_t> ignored;
            while (ReadMore(fd, ignored, kIdleLimitMs)) {
            }
        }
        return false;
    }
    SimTakeAnswerTime(response);
    if (response.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
    }
    if (response.byteIntervalMs > 0) {
        // One byte at a time until the reply is out, the client hangs up or the endpoint stops.
        for (size_t i = 0; i < response.bytes.size() && !m_worker.Stopping(); ++i) {
            if (i > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(response.byteIntervalMs));
            }
            // MSG_NOSIGNAL turns a client that hung up into a failed send instead of a SIGPIPE,
            // which would by default end the process.
            if (send(fd, &response.bytes[i], 1, MSG_NOSIGNAL) != 1) {
                return false;
            }
        }
    } else if (!response.bytes.empty()) {
        send(fd, response.bytes.data(), response.bytes.size(), MSG_NOSIGNAL);
    }
    return !response.closeAfter;
}

void CSimLanEndpoint::ServeText(int fd, CSimDisplay& display, int greetingPauseMs)
{
    std::string token;
    const std::string greeting = display.Greeting(token);
    if (greetingPauseMs > 0 && greeting.size() > 1) {
        // Two packets: the peer sees the first half alone before the rest arrives.
        const size_t half = greeting.size() / 2;
        send(fd, greeting.data(), half, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(greetingPauseMs));
        send(fd, greeting.data() + half, greeting.size() - half, MSG_NOSIGNAL);
    } else {
        send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    }
    // The eleventh greeting character decides whether the request must start with a digest made
    // for the token that Greeting filled in.
    const bool protectedMode = greeting.size() > 10 && greeting[10] == '1';

    std::vector<uint8_t> request;
    while (std::find(request.begin(), request.end(), kSimCr) == request.end()) {
        // The size is checked before each read, so a request of 1024 bytes may still grow by one
        // chunk to 1536 before it is given up.
        if (request.size() > 1024 || !ReadMore(fd, request, kIdleLimitMs)) {
            return;
        }
    }
    // Keeps everything up to and including the first carriage return; bytes after it are dropped,
    // as only one command is served.
    request.resize(static_cast<size_t>(std::find(request.begin(), request.end(), kSimCr) - request.begin()) + 1);
    display.RecordRequest(request);

    std::string text(request.begin(), request.end() - 1);
    auto refuse = [&](const char* word) {
        SimResponse response;
        const std::string reply = std::string(word) + "\r";
        response.bytes.assign(reply.begin(), reply.end());
        Send(fd, response);
    };
    if (protectedMode) {
        // The digest takes the first 32 characters, and a shorter text is refused without a
        // comparison.
        if (text.size() < 32 || text.compare(0, 32, display.ExpectedDigest(token)) != 0) {
            refuse("ERRA");
            return;
        }
        text.erase(0, 32);
    }
    SimTextRequest parsed;
    // The "00" test must stay first: it fails for texts under two characters, for which substr(2)
    // would throw.
    if (text.compare(0, 2, "00") != 0 || !SimSplitTextCommand(text.substr(2), parsed)) {
        refuse("ERR1");
        return;
    }
    Send(fd, display.RespondText(parsed, true));
}

// A display configured with the ID wins, even for ID 0. The fallback needs a non-empty list, which
// ServeConnection has checked.
CSimDisplay* CSimLanEndpoint::DisplayForId(int displayId)
{
    for (auto& display : m_displays) {
        if (display->Config().displayId == displayId) {
            return display.get();
        }
    }
    // Frames without an ID reach the display that holds the address.
    return displayId == 0 ? m_displays.front().get() : nullptr;
}

void CSimLanEndpoint::ServeBinary(int fd)
{
    std::vector<uint8_t> buffer;
    while (true) {
        // The length can be computed only from six header bytes, so the size test comes first. A
        // wrong first byte ends the connection instead of waiting for more.
        while (buffer.size() < 6 || buffer.size() < SimBinaryRequestLength(buffer.data())) {
            if (!buffer.empty() && buffer[0] != kSimBinaryRequestHeader) {
                return;
            }
            if (!ReadMore(fd, buffer, kIdleLimitMs)) {
                return;
            }
        }
        const size_t length = SimBinaryRequestLength(buffer.data());
        std::vector<uint8_t> frame(buffer.begin(), buffer.begin() + static_cast<long>(length));
        // Removes just this frame, so that further frames received in the same chunk are served on
        // the next passes.
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(length));
        SimBinaryRequest request;
        if (!SimParseBinaryRequest(frame, request)) {
            // The unreadable frame has already left the buffer, so it is skipped without a reply
            // and the connection stays open.
            continue;
        }
        CSimDisplay* display = DisplayForId(request.displayId);
        if (display == nullptr) {
            return;  // nobody with that ID behind this address: the connection ends
        }
        display->RecordRequest(frame);
        if (!Send(fd, display->RespondBinary(request))) {
            return;
        }
    }
}
