/*
 * Answers requests for pictures, exposure and light readings over loopback TCP, one connection at
 * a time on a worker thread. Start binds the socket and hands Run to the worker; Run accepts a
 * connection, Serve collects one line within a time limit, and Answer parses it and asks the scene
 * or the meter for the reply. The worker's wake descriptor is polled beside the sockets, so Stop
 * can interrupt a wait. Run uses the listening socket, so the worker has to end before that socket
 * is closed.
 */
#include "sim/simsceneserver.h"

#include "sim/camera/simsceneclient.h"
#include "sim/simdisplay.h"
#include "sim/simframes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// A slow or silent client holds up the next one for no longer than this.
constexpr int kRequestLimitMs = 2000;

// Panel pitch and size on the sensor; 2 x 2 panels make a 480 x 320 picture.
constexpr int kLeft = 30;
constexpr int kTop = 20;
constexpr int kPanelWidth = 200;
constexpr int kPanelHeight = 130;
// The pitch is the panel size plus a gap of 15 in both directions, so a larger panel needs a
// larger pitch to stay clear of its neighbour.
constexpr int kPitchX = 215;
constexpr int kPitchY = 145;

// Panels of one wall differ a little, so that an adjustment has something to even out.
constexpr double kLuminance[4] = {1.0, 0.9, 0.85, 0.95};
constexpr std::array<double, 3> kColour[4] = {{1.0, 1.0, 1.0}, {1.0, 0.97, 1.03}, {0.96, 1.0, 1.0}, {1.0, 1.0, 0.95}};

// The smallest square grid that holds the count: 4 gives 2 columns, 5 gives 3, and 0 still gives
// 1, which keeps the divisions in GridScene valid.
int Columns(size_t count)
{
    int columns = 1;
    while (size_t(columns) * size_t(columns) < count)
        ++columns;
    return columns;
}

std::unique_ptr<CSimWallScene> GridScene(const std::vector<CSimDisplay*>& displays)
{
    const int columns = Columns(displays.size());
    // Rounds up so that a part-filled last row counts: 5 displays in 3 columns give (5 + 2) / 3 =
    // 2 rows.
    const int rows = displays.empty() ? 1 : int((displays.size() + size_t(columns) - 1) / size_t(columns));
    auto scene = std::make_unique<CSimWallScene>(2 * kLeft - 10 + kPitchX * columns, 2 * kTop - 10 + kPitchY * rows);
    for (size_t i = 0; i < displays.size(); ++i) {
        const int column = int(i % size_t(columns));
        const int row = int(i / size_t(columns));
        // The factors repeat after four panels, so the fifth display looks like the first.
        scene->AddPanel({displays[i], kLeft + kPitchX * column, kTop + kPitchY * row, kPanelWidth, kPanelHeight,
                         kLuminance[i % 4], kColour[i % 4]});
    }
    return scene;
}

// A plain decimal number within [lowest, highest]; no signs, exponents, spaces or words.
bool ReadNumber(const std::string& text, double lowest, double highest, double& out)
{
    // The character filter keeps out signs, exponents and words such as "inf" that the parser
    // might otherwise accept.
    if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The whole text must be used up: "1.2.3" stops at the second dot and is refused. On failure
    // out keeps its old value.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < lowest ||
        value > highest)
        return false;
    out = value;
    return true;
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a SIGPIPE, which by default would end the
        // process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        sent += size_t(n);
    }
    return true;
}

}  // namespace

CSimSceneServer::CSimSceneServer(std::string address, int port, const std::vector<CSimDisplay*>& displays)
    : m_address(std::move(address)), m_port(port), m_scene(GridScene(displays)),
      m_meter(std::make_unique<CSimWallMeter>(displays))
{
}

CSimSceneServer::~CSimSceneServer()
{
    Stop();
}

bool CSimSceneServer::Start(std::string& error)
{
    // Checked before a socket is opened, so a refused address leaves nothing to clean up.
    if (!SimIsLoopbackAddress(m_address)) {
        error = "refusing non-loopback address " + m_address;
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    inet_pton(AF_INET, m_address.c_str(), &address.sin_addr);
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (m_listenFd >= 0)
        setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 8) != 0) {
        // The message is built before Stop, whose close could overwrite errno.
        error = "cannot listen on " + m_address + ":" + std::to_string(m_port) + ": " + std::strerror(errno);
        Stop();
        return false;
    }
    // Reads the port back because a request for port 0 lets the system choose one; Port then
    // returns the real number.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.sin_port);
    // Started last, since Run reads m_listenFd as soon as it begins.
    m_worker.Start([this] { Run(); });
    return true;
}

void CSimSceneServer::Stop()
{
    // The worker goes first, so Run is not left polling a closed descriptor. The -1 afterwards
    // keeps a second Stop, such as the destructor's, from closing it again.
    m_worker.Stop();
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
    }
}

void CSimSceneServer::Run()
{
    while (!m_worker.Stopping()) {
        // There is no timeout, so an idle server leaves this wait through the wake descriptor.
        pollfd fds[2] = {{m_worker.WakeFd(), POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        if ((fds[1].revents & POLLIN) == 0)
            continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if ((ntohl(peer.sin_addr.s_addr) >> 24) == 127)
            Serve(fd);
        close(fd);
    }
}

void CSimSceneServer::Serve(int fd)
{
    const timeval sendLimit{kRequestLimitMs / 1000, 0};
    // This limit holds for a single send call, so a long picture may take more time in total as
    // long as the client keeps reading.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::string line;
    // One deadline covers the whole line, so a client sending a byte at a time cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestLimitMs);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || line.size() > kMaxRequestLine)
            return;
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_worker.WakeFd(), POLLIN, 0}};
        // After an interrupted poll the revents are still 0, so the loop goes round again with the
        // time that is left.
        if (poll(fds, 2, int(left.count())) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents == 0)
            continue;
        char chunk[128];
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        line.append(chunk, size_t(got));
    }
    const size_t end = line.find('\n');
    // One request per connection: anything after the line is a bad request.
    const bool single = end + 1 == line.size() && end <= kMaxRequestLine;
    // An empty line does not parse, so passing one yields the "ERROR" answer.
    SendAll(fd, single ? Answer(line.substr(0, end)) : Answer(std::string()));
}

std::optional<CSimSceneServer::Request> CSimSceneServer::ParseRequest(const std::string& line)
{
    if (line.size() > kMaxRequestLine)
        return std::nullopt;
    if (line == "LIGHT")
        return Request{RequestKind::Light, {}};
    std::vector<std::string> words;
    size_t start = 0;
    // Stopping at five words is enough to tell that a line is too long. A doubled space produces
    // an empty word, which upsets the count or fails in ReadNumber.
    while (words.size() < 5) {
        const size_t space = line.find(' ', start);
        words.push_back(line.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    if (words.size() != 4)
        return std::nullopt;
    Request request;
    if (words[0] == "JPEG")
        request.kind = RequestKind::Jpeg;
    else if (words[0] == "RAW")
        request.kind = RequestKind::Raw;
    else if (words[0] == "METER")
        request.kind = RequestKind::Meter;
    else
        return std::nullopt;
    request.shot.raw = request.kind == RequestKind::Raw;
    if (!ReadNumber(words[1], 1.0, 1000000.0, request.shot.iso) ||
        !ReadNumber(words[2], 0.00001, 3600.0, request.shot.shutterSeconds) ||
        !ReadNumber(words[3], 0.5, 128.0, request.shot.fNumber))
        return std::nullopt;
    return request;
}

std::vector<uint8_t> CSimSceneServer::Answer(const std::string& line) const
{
    const std::optional<Request> request = ParseRequest(line);
    std::string head;
    if (!request) {
        head = "ERROR\n";
        return std::vector<uint8_t>(head.begin(), head.end());
    }
    if (request->kind == RequestKind::Light) {
        const SimXyz light = m_meter->Measure();
        head = "XYZ " + SimSceneNumber(light.X) + " " + SimSceneNumber(light.Y) + " " + SimSceneNumber(light.Z) + "\n";
        return std::vector<uint8_t>(head.begin(), head.end());
    }
    if (request->kind == RequestKind::Meter) {
        head = "EV " + SimSceneNumber(m_scene->ExposureStatus(request->shot)) + "\n";
        return std::vector<uint8_t>(head.begin(), head.end());
    }
    const std::vector<uint8_t> image = m_scene->Render(request->shot);
    // The length goes ahead of the picture because the bytes are binary and may themselves contain
    // "\n".
    head = "IMAGE " + std::to_string(image.size()) + "\n";
    std::vector<uint8_t> answer(head.begin(), head.end());
    answer.insert(answer.end(), image.begin(), image.end());
    return answer;
}
