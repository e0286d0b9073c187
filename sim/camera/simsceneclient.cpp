#include "sim/camera/simsceneclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A scene server answers at once; this only ends a wait on a server that hangs.
constexpr int kAnswerLimitSeconds = 10;
constexpr size_t kMaxHeader = 64;

std::string ShotWords(const SimCameraShot& shot)
{
    return SimSceneNumber(shot.iso) + " " + SimSceneNumber(shot.shutterSeconds) + " " + SimSceneNumber(shot.fNumber);
}

bool ReceiveAll(int fd, uint8_t* data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(fd, data + got, size - got, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        got += size_t(n);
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

std::optional<std::string> CSimSceneClient::Ask(const std::string& request, int& fd) const
{
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    const timeval limit{kAnswerLimitSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(m_address);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::nullopt;
    const std::string line = request + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        return std::nullopt;
    std::string header;
    char c = 0;
    while (header.size() <= kMaxHeader) {
        if (!ReceiveAll(fd, reinterpret_cast<uint8_t*>(&c), 1))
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
    const std::optional<std::string> header = Ask((shot.raw ? "RAW " : "JPEG ") + ShotWords(shot), fd);
    if (!header || header->rfind("IMAGE ", 0) != 0)
        return {};
    size_t length = 0;
    const char* first = header->data() + 6;
    const char* last = header->data() + header->size();
    const auto [end, error] = std::from_chars(first, last, length);
    if (error != std::errc() || end != last || first == last || length == 0 || length > kMaxImageBytes)
        return {};
    std::vector<uint8_t> bytes(length);
    if (!ReceiveAll(fd, bytes.data(), length))
        return {};
    return bytes;
}

std::optional<double> CSimSceneClient::ExposureStatus(const SimCameraShot& shot) const
{
    int fd = -1;
    Connection connection(fd);
    const std::optional<std::string> header = Ask("METER " + ShotWords(shot), fd);
    if (!header || header->rfind("EV ", 0) != 0)
        return std::nullopt;
    const auto numbers = ReadNumbers<1>(*header, 3);
    if (!numbers)
        return std::nullopt;
    return (*numbers)[0];
}

std::optional<std::array<double, 3>> CSimSceneClient::Light() const
{
    int fd = -1;
    Connection connection(fd);
    const std::optional<std::string> header = Ask("LIGHT", fd);
    if (!header || header->rfind("XYZ ", 0) != 0)
        return std::nullopt;
    return ReadNumbers<3>(*header, 4);
}
