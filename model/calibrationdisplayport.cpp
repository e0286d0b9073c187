#include "model/calibrationdisplayport.h"

#include "model/displaydevice.h"

std::optional<int> FormerLocalDimming(ICalibrationDisplayPort& port, CDisplayDevice* device)
{
    if (device == nullptr) {
        return std::nullopt;
    }
    if (const std::optional<int> known = device->GetLocalDimmingState()) {
        return known;
    }
    int on = 0;
    if (port.GetLocalDimming(device, &on) < 0) {
        return std::nullopt;
    }
    device->SetLocalDimmingState(on);
    return on;
}
