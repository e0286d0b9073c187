/*
 * Asks a display which input it shows and selects that input again, keeping the program's held
 * input as it was when the two differ. The held code is read under the device lock, which is
 * released before a request goes to the display. Reselecting asks first and does nothing when the
 * answer is missing or negative.
 */
#include "model/showninput.h"

#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/pictureadjustment.h"

std::optional<int> HeldInput(CDisplayDevice* device)
{
    if (device == nullptr)
        return std::nullopt;
    const auto lock = device->Lock();
    if (const PictureAdjustment* input = device->GetCurrentInput())
        return input->code;
    return std::nullopt;
}

std::optional<int> AskShownInput(CDisplayCommandControl& control, CDisplayDevice* device)
{
    int shown = -1;
    if (device == nullptr || control.GetInput(device, &shown) < 0 || shown < 0)
        return std::nullopt;
    return shown;
}

std::optional<int> AskShownInput(CDisplayDevice* device)
{
    CDisplayCommandControl* control = device != nullptr ? device->GetCommandControl() : nullptr;
    return control != nullptr ? AskShownInput(*control, device) : std::nullopt;
}

int SelectShownInput(CDisplayCommandControl& control, CDisplayDevice* device, int shown)
{
    const std::optional<int> held = HeldInput(device);
    if (!held || *held == shown) {
        return control.SetInput(device, shown, true);
    }
    // Must be asked before SetInput, so that a record that already existed is not dropped below.
    const bool recorded = device->HoldsInput(shown);
    const int result = control.SetInput(device, shown, false);
    const auto lock = device->Lock();
    // Runs even when SetInput failed, and before the drop, so that the record dropped is no longer
    // the current one.
    device->SelectInput(*held);
    if (!recorded) {
        device->DropEmptyInput(shown);
    }
    return result;
}

void ReselectShownInput(CDisplayCommandControl& control, CDisplayDevice* device, bool anyModel)
{
    const int model = device->GetModelType();
    if (!anyModel && model >= 1 && model <= 3) {
        return;
    }
    if (const std::optional<int> shown = AskShownInput(control, device)) {
        SelectShownInput(control, device, *shown);
    }
}
