#include "model/calibrationdisplayport.h"

#include "app/modelcatalog.h"
#include "model/displaydevice.h"

std::optional<int> FormerLocalDimming(ICalibrationDisplayPort& port, CDisplayDevice* device)
{
    if (device == nullptr) {
        return std::nullopt;
    }
    // The display is asked each time: the user may have switched local dimming since the device
    // model learnt it, through this program or at the display itself, and the measurement must
    // put back what the user set, not what was known before.
    int on = 0;
    if (port.GetLocalDimming(device, &on) >= 0) {
        device->SetLocalDimmingState(on);
        return on;
    }
    return device->GetLocalDimmingState();
}

int EndCalibrationKeepingLocalDimming(ICalibrationDisplayPort& port, CDisplayDevice* device,
                                      std::optional<int> former)
{
    const int ended = port.EndCalibration(device);
    if (former != 1 || !ModelHasLocalDimming()) {
        return ended;
    }
    const int started = port.StartCalibration(device);
    return ended < 0 ? ended : started;
}
