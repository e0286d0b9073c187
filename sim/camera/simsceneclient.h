#pragma once
// What the simulated camera asks a scene server (quilvane-sim --scene-port) for: the picture of
// a shot and the exposure status; and what a simulated colour meter reads there. One request per
// connection over loopback. The server is named
// by the environment variable QUILVANE_SIM_SCENE as "<loopback address>:<port>".

#include "sim/camera/simcameracontrol.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A number as both ends of the scene protocol write it: plain decimal, six places, whatever the
// process's locale.
inline std::string SimSceneNumber(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

class CSimSceneClient {
public:
    static constexpr char kVariable[] = "QUILVANE_SIM_SCENE";
    // The largest picture taken from a server.
    static constexpr size_t kMaxImageBytes = 64u << 20;

    // The server the environment names; nothing when it names none or one off loopback.
    static std::optional<CSimSceneClient> FromEnvironment();
    // "127.x.y.z:port"; nothing when malformed or not loopback.
    static std::optional<CSimSceneClient> FromText(const std::string& text);

    // The file of the shot (JPEG, or the 16-bit PPM of a raw file); empty when the server fails.
    std::vector<uint8_t> Render(const SimCameraShot& shot) const;
    // The exposure status of the shot; nothing when the server fails.
    std::optional<double> ExposureStatus(const SimCameraShot& shot) const;
    // A colour meter's reading of the display under measurement: X, Y, Z in cd/m2; nothing when
    // the server fails.
    std::optional<std::array<double, 3>> Light() const;

    // The time a whole request may take, from connecting to the last byte of the answer; a server
    // that has not answered completely by then has failed.
    void SetAnswerLimit(std::chrono::milliseconds limit) { m_limit = limit; }

private:
    using Deadline = std::chrono::steady_clock::time_point;

    CSimSceneClient(uint32_t address, uint16_t port) : m_address(address), m_port(port) {}
    // Sends the request line and returns the answer's header line; fd is the open connection and
    // deadline the end of the whole request.
    std::optional<std::string> Ask(const std::string& request, int& fd, Deadline& deadline) const;

    uint32_t m_address;  // host order
    uint16_t m_port;
    // A scene server answers at once; the limit only ends a wait on one that hangs or dawdles.
    std::chrono::milliseconds m_limit{10000};
};
