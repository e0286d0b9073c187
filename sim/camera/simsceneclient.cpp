/*
 * Talks to a scene server over loopback TCP to fetch rendered images, exposure readings and light
 * values for the simulated camera. Each request opens its own connection, sends one text line and
 * reads one header line; only an image request goes on to read bytes from the same socket. One
 * deadline, set when the request starts, covers connecting, sending and receiving together.
 * Failures of any kind, from a refused connection to a malformed answer, come back as an empty
 * vector or an empty optional.
 */
#include "sim/camera/simsceneclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxHeader = 64;

using Deadline = std::chrono::steady_clock::time_point;

std::string ShotWords(const SimCameraShot& shot)
{
    return SimSceneNumber(shot.iso) + " " + SimSceneNumber(shot.shutterSeconds) + " " + SimSceneNumber(shot.fNumber);
}

// Waits until the socket is ready for events or the deadline has passed; false then (or on an
// error). The wait is for what is left of the whole request, not a fresh period per byte.
bool WaitReady(int fd, short events, Deadline deadline)
{
    for (;;) {
        // Rounded up, so a remaining 0.3 ms becomes a 1 ms wait instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, events, 0};
        // The cap keeps the cast to int in range. A poll that returns 0 goes round again, and the
        // remaining time decides whether to stop.
        const int ready = poll(&entry, 1, int(std::min<long long>(left.count(), 60000)));
        // Also true when poll reports an error or hang-up on the socket; the caller's next socket
        // call finds that out.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool ReceiveAll(int fd, uint8_t* data, size_t size, Deadline deadline)
{
    size_t got = 0;
    while (got < size) {
        if (!WaitReady(fd, POLLIN, deadline))
            return false;
        const ssize_t n = recv(fd, data + got, size - got, MSG_DONTWAIT);
        // Zero means the peer closed before size bytes arrived. errno has meaning only for a
        // negative result.
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            return false;
        }
        got += size_t(n);
    }
    return true;
}

bool SendAll(int fd, const std::string& text, Deadline deadline)
{
    size_t sent = 0;
    while (sent < text.size()) {
        if (!WaitReady(fd, POLLOUT, deadline))
            return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the process. A send may take only part of the text, hence the loop.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return false;
        }
        sent += size_t(n);
    }
    return true;
}

// count finite numbers separated by one blank, from offset to the end of the line.
template <size_t count>
std::optional<std::array<double, count>> ReadNumbers(const std::string& line, size_t offset)
{
    std::array<double, count> numbers{};
    const char* first = line.data() + offset;
    const char* last = line.data() + line.size();
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (first == last || *first != ' ')
                return std::nullopt;
            ++first;
        }
        // Fixed format takes no exponent: "1e3" parses as 1 and stops at the 'e', which the
        // separator or end check then rejects. "inf" and "nan" do parse, so finiteness is tested
        // separately.
        const auto [end, error] = std::from_chars(first, last, numbers[i], std::chars_format::fixed);
        if (error != std::errc() || !std::isfinite(numbers[i]))
            return std::nullopt;
        first = end;
    }
    if (first != last)
        return std::nullopt;
    return numbers;
}

class Connection {
public:
    // Holds a reference because the socket is opened later, in Ask; the destructor sees whatever
    // value fd has by then, and -1 means nothing to close. The fd variable must be declared before
    // this object.
    explicit Connection(int& fd) : m_fd(fd) {}
    ~Connection()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    int& m_fd;
};

}  // namespace

std::optional<CSimSceneClient> CSimSceneClient::FromEnvironment()
{
    const char* text = std::getenv(kVariable);
    if (text == nullptr)
        return std::nullopt;
    return FromText(text);
}

std::optional<CSimSceneClient> CSimSceneClient::FromText(const std::string& text)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 >= text.size() || text.size() > 32)
        return std::nullopt;
    in_addr address{};
    if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127)
        return std::nullopt;
    unsigned port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, port);
    if (error != std::errc() || end != last || port == 0 || port > 65535)
        return std::nullopt;
    return CSimSceneClient(ntohl(address.s_addr), uint16_t(port));
}

// Returns the header without its newline. The socket stays open on success and on failure alike,
// so the caller must own fd through a Connection; deadline is handed back so that a body can be
// read within the same limit.
std::optional<std::string> CSimSceneClient::Ask(const std::string& request, int& fd, Deadline& deadline) const
{
    deadline = std::chrono::steady_clock::now() + m_limit;
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(m_address);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS || !WaitReady(fd, POLLOUT, deadline))
            return std::nullopt;
        // A non-blocking connect makes the socket writable on failure too; SO_ERROR tells the two
        // apart.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return std::nullopt;
    }
    if (!SendAll(fd, request + "\n", deadline))
        return std::nullopt;
    std::string header;
    char c = 0;
    // Read byte by byte so that no image data after the newline is consumed. A header of 64
    // characters still fits; a 65th gives up.
    while (header.size() <= kMaxHeader) {
        if (!ReceiveAll(fd, reinterpret_cast<uint8_t*>(&c), 1, deadline))
            return std::nullopt;
        if (c == '\n')
            return header;
        header.push_back(c);
    }
    return std::nullopt;
}

std::vector<uint8_t> CSimSceneClient::Render(const SimCameraShot& shot) const
{
    int fd = -1;
    Connection connection(fd);
    Deadline deadline;
    const std::optional<std::string> header = Ask((shot.raw ? "RAW " : "JPEG ") + ShotWords(shot), fd, deadline);
    if (!header || header->rfind("IMAGE ", 0) != 0)
        return {};
    size_t length = 0;
    const char* first = header->data() + 6;
    const char* last = header->data() + header->size();
    const auto [end, error] = std::from_chars(first, last, length);
    // The announced length is bounded before the buffer is allocated. "IMAGE 2048" yields 2048,
    // while "IMAGE 2048 " fails because parsing stops short of the end.
    if (error != std::errc() || end != last || first == last || length == 0 || length > kMaxImageBytes)
        return {};
    std::vector<uint8_t> bytes(length);
    if (!ReceiveAll(fd, bytes.data(), length, deadline))
        return {};
    return bytes;
}

std::optional<double> CSimSceneClient::ExposureStatus(const SimCameraShot& shot) const
{
    int fd = -1;
    Connection connection(fd);
    Deadline deadline;
    const std::optional<std::string> header = Ask("METER " + ShotWords(shot), fd, deadline);
    if (!header || header->rfind("EV ", 0) != 0)
        return std::nullopt;
    // Offset 3 skips "EV ", so "EV -0.5" gives -0.5.
    const auto numbers = ReadNumbers<1>(*header, 3);
    if (!numbers)
        return std::nullopt;
    return (*numbers)[0];
}

std::optional<std::array<double, 3>> CSimSceneClient::Light() const
{
    int fd = -1;
    Connection connection(fd);
    Deadline deadline;
    const std::optional<std::string> header = Ask("LIGHT", fd, deadline);
    if (!header || header->rfind("XYZ ", 0) != 0)
        return std::nullopt;
    return ReadNumbers<3>(*header, 4);
}
