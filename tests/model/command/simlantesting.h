#pragma once
// One simulated display on its own loopback address with a device connected to it over LAN.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>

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

// A text command's handler that answers one sub-item's question wrongly: refused with "ERR2", or
// (garble) answered with a value that is no number; each such question is counted in asked when
// given. Every other question of the command gets what answer gives it.
inline SimTextHandler RefusingSubItem(SimTextHandler answer, std::string subItem, bool garble,
                                      std::shared_ptr<std::atomic<int>> asked = nullptr)
{
    return [answer = std::move(answer), subItem = std::move(subItem), garble,
            asked = std::move(asked)](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter.rfind(subItem, 0) != 0)
            return answer(s, r);
        if (asked)
            ++*asked;
        SimTextResult result;
        if (garble) {
            result.query = true;
            result.value = "#";
        } else {
            result.error = "ERR2";
        }
        return result;
    };
}
