#pragma once
// One simulated display on its own loopback address with a device connected to it over LAN.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/connectionsettings.h"
#include "model/displaydevice.h"
#include "sim/simdisplaywall.h"

// Null (with the failure reported) when the display does not start or the device cannot connect.
inline std::unique_ptr<CSimDisplayWall> ConnectToSimDisplay(CDisplayDevice& device, const std::string& address,
                                                            int modelType,
                                                            int timeoutMs = kDisplayReplyTimeoutMs)
{
    SimWallConfig config;
    config.firstAddress = address;
    config.port = 0;
    config.udpPort = -1;
    config.modelType = modelType;
    auto wall = std::make_unique<CSimDisplayWall>(config);
    std::string error;
    if (!wall->Start(error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    ConnectionSettings settings;
    settings.SetLan(address, wall->Endpoint(0).Port(), "", "", timeoutMs);
    if (device.OpenLan(settings) != 0) {
        ADD_FAILURE() << "no connection to " << address;
        return nullptr;
    }
    return wall;
}
