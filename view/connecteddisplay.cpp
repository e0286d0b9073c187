/*
 * Names a newly connected display, appends it to the device manager and registers it for sending.
 * The name comes first because reading it can fail, and then nothing has been moved.
 */
#include "view/connecteddisplay.h"

#include "app/modelcatalog.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"

#include <string>

bool NameAndAddConnectedDisplay(std::unique_ptr<CDisplayDevice>& device,
                                const std::function<void(CDisplayDevice*)>& registerDisplay)
{
    std::string name;
    if (!ModelStoresDisplayName()) {
        // Serial number 0 gives "Display1".
        name = "Display" + std::to_string(device->GetSerialNumber() + 1);
    } else {
        auto* pellar = dynamic_cast<CDisplayCommandControlPellarEx*>(device->GetCommandControl());
        if (pellar == nullptr || pellar->GetDisplayName(device.get(), &name) < 0) {
            return false;
        }
    }
    device->SetDisplayName(name);
    // Ownership moves to the manager here; device is empty afterwards, so registration uses the
    // returned pointer.
    CDisplayDevice* appended = GetDisplayDeviceManager().AppendDevice(std::move(device));
    if (registerDisplay) {
        registerDisplay(appended);
    } else {
        GetDisplayCommandManager().GetSendMgr().RegisterDisplay(appended);
    }
    return true;
}
