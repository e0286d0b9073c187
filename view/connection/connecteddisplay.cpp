/*
 * Holds two steps of a connect run: deciding whether a display's J answer fits the run, and
 * naming, appending and registering an accepted display. The decision lives in the rule object, so
 * one object must serve a whole run.
 */
#include "view/connection/connecteddisplay.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/displaydevicemanager.h"
#include "platform/textfile.h"

#include <string>

bool NameAndAddConnectedDisplay(std::unique_ptr<CDisplayDevice>& device,
                                const std::function<void(CDisplayDevice*)>& registerDisplay)
{
    std::string name;
    if (!ModelStoresDisplayName()) {
        name = "Display" + std::to_string(device->GetSerialNumber() + 1);
    } else {
        auto* pellar = dynamic_cast<CDisplayCommandControlPellarEx*>(device->GetCommandControl());
        // Failing here leaves device untouched with the caller, since the move comes later.
        if (pellar == nullptr || pellar->GetDisplayName(device.get(), &name) < 0) {
            return false;
        }
    }
    device->SetDisplayName(name);
    CDisplayDevice* appended = GetDisplayDeviceManager().AppendDevice(std::move(device));
    if (registerDisplay) {
        registerDisplay(appended);
    } else {
        GetDisplayCommandManager().GetSendMgr().RegisterDisplay(appended);
    }
    return true;
}

bool CJVariantRule::Passes(CDisplayDevice& device, int variantType, int adding, int& tabModelType)
{
    std::string variantText;
    // An unreadable id refuses this display but leaves the run undecided for the next one.
    if (device.GetCommandControl()->GetDisplayId(&device, &variantText) < 0) {
        return false;
    }
    const bool isJ = EqualsIgnoreAsciiCase(variantText, "J");
    if (m_decision == Decision::Undecided) {
        // When adding to a wall whose ModelType equals variantType, J becomes required even if
        // this first display is not J and is refused below. When connecting, a first answer of "J"
        // or "j" requires J from the rest.
        const bool required = adding == 0 ? isJ : ModelType.load() == variantType;
        m_decision = required ? Decision::Required : Decision::Refused;
        if (required) {
            tabModelType = variantType;
        }
    }
    if (m_decision == Decision::Required) {
        if (!isJ) {
            return false;
        }
        device.SetModelType(variantType);
        return true;
    }
    return !isJ;
}
