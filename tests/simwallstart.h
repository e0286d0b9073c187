#pragma once
// Starting a wall of simulated displays on loopback and opening the program's devices on it, for
// the tests and the read bench. The displays keep the simulator's own settings (display IDs 1, 2,
// ..., no display name); a device learns of its display only what the program's own connect
// learns, so that a test sees the wall as a user of the simulator sees it.

#include "control/connectionsettings.h"
#include "model/displaydevice.h"
#include "sim/simdisplaywall.h"

#include <cstdlib>
#include <memory>
#include <string>

struct SimWallStart {
    int modelType = 5;
    size_t count = 1;
    // LAN: display i listens on firstAddress + i (any free port, no answer to a search).
    std::string firstAddress = "127.0.0.1";
    // > 0: the displays are on one RS-232C chain instead, reached as COM comPort.
    int comPort = 0;
    // The program's own reply limit: a busy machine must not turn a slow answer into a failure.
    int replyTimeoutMs = kDisplayReplyTimeoutMs;
};

// The variable through which COM comPort reaches a pseudo-terminal.
inline std::string SimComPortVariable(int comPort)
{
    return "QUILVANE_COM" + std::to_string(comPort);
}

// Starts the wall; on a chain the COM port's variable points at it from then on (the caller
// unsets it when done). Null with the reason in error when it cannot start.
inline std::unique_ptr<CSimDisplayWall> StartSimDisplayWall(const SimWallStart& start, std::string& error)
{
    SimWallConfig config;
    config.modelType = start.modelType;
    config.count = static_cast<int>(start.count);
    config.firstAddress = start.firstAddress;
    config.port = 0;
    config.udpPort = -1;
    config.lan = start.comPort <= 0;
    config.serial = start.comPort > 0;
    auto wall = std::make_unique<CSimDisplayWall>(config);
    if (!wall->Start(error)) {
        return nullptr;
    }
    if (config.serial) {
        setenv(SimComPortVariable(start.comPort).c_str(), wall->Chain()->SlavePath().c_str(), 1);
    }
    return wall;
}

// Opens device on display index of the wall: over LAN at the display's address and port, all a
// connect by address knows of it; on the chain with the ID the display itself holds, as the
// RS-232C search finds it. 0, or the open's error.
inline int OpenSimWallDevice(CDisplayDevice& device, CSimDisplayWall& wall, size_t index, const SimWallStart& start)
{
    if (start.comPort > 0) {
        const int result = device.OpenSerial(SerialPortSettings{start.comPort, start.replyTimeoutMs});
        if (result == 0) {
            device.SetDisplayId(wall.Display(index).Config().displayId);
        }
        return result;
    }
    ConnectionSettings settings;
    settings.SetLan(wall.Endpoint(index).Address(), wall.Endpoint(index).Port(), "", "", start.replyTimeoutMs);
    return device.OpenLan(settings);
}
