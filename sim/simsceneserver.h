#pragma once
// Serves what a camera would see of a simulated wall to a simulated camera in another process,
// over loopback only. The displays are laid out in a grid, each with its own luminance and colour
// factors, in a CSimWallScene.
//
// One request per connection, a line of at most kMaxRequestLine bytes ending in "\n":
//   "JPEG <iso> <shutter seconds> <f-number>"  ->  "IMAGE <length>\n" and the JPEG's bytes
//   "RAW <iso> <shutter seconds> <f-number>"   ->  "IMAGE <length>\n" and the 16-bit PPM's bytes
//   "METER <iso> <shutter seconds> <f-number>" ->  "EV <exposure status>\n"
//   "LIGHT"  ->  "XYZ <X> <Y> <Z>\n": a colour meter's reading in cd/m2 of the display under
//                measurement (sim/simwallmeter.h)
// Anything else gets "ERROR\n". The connection closes after the answer.

#include "sim/camera/simcameracontrol.h"
#include "sim/simwallmeter.h"
#include "sim/simwallscene.h"
#include "sim/simworker.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSimDisplay;

class CSimSceneServer {
public:
    static constexpr size_t kMaxRequestLine = 96;

    enum class RequestKind { Jpeg, Raw, Meter, Light };
    struct Request {
        RequestKind kind = RequestKind::Jpeg;
        SimCameraShot shot;
    };

    // A scene of the displays in a grid (4: 2 x 2) served on address:port (0: any free port).
    CSimSceneServer(std::string address, int port, const std::vector<CSimDisplay*>& displays);
    ~CSimSceneServer();
    CSimSceneServer(const CSimSceneServer&) = delete;
    CSimSceneServer& operator=(const CSimSceneServer&) = delete;

    // Binds and starts serving; false (with a reason) when the address is not loopback or busy.
    bool Start(std::string& error);
    void Stop();

    const std::string& Address() const { return m_address; }
    int Port() const { return m_port; }
    CSimWallScene& Scene() { return *m_scene; }
    CSimWallMeter& Meter() { return *m_meter; }

    // A request line without its "\n"; nothing when it is malformed or out of range.
    static std::optional<Request> ParseRequest(const std::string& line);
    // The answer to a request line, header and body.
    std::vector<uint8_t> Answer(const std::string& line) const;

private:
    void Run();
    void Serve(int fd);

    std::string m_address;
    int m_port;
    std::unique_ptr<CSimWallScene> m_scene;
    std::unique_ptr<CSimWallMeter> m_meter;
    int m_listenFd = -1;
    CSimWorker m_worker;
};
