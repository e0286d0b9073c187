/*
 * Passes each I1 function on to the installed library and returns its result unchanged. The
 * library is borrowed through one atomic pointer, so it must outlive every call that may still be
 * using it.
 */
#include "platform/meters/i1pro.h"

#include <atomic>

namespace {

std::atomic<II1ProLibrary*> g_library{nullptr};

// The pointer is loaded once per call, so a library uninstalled between the test and the call
// cannot turn it null.
template <class Call>
int Forward(Call call)
{
    II1ProLibrary* library = g_library.load();
    return library ? call(*library) : kI1ErrorNoDevice;
}

}  // namespace

void SetI1ProLibrary(II1ProLibrary* library)
{
    g_library.store(library);
}

int I1_GetDevices(I1_DeviceHandle** devices, int* count)
{
    // Set before forwarding, so a caller sees an empty list even when no library is installed to
    // fill it in.
    if (count)
        *count = 0;
    return Forward([&](II1ProLibrary& l) { return l.GetDevices(devices, count); });
}

int I1_OpenDevice(I1_DeviceHandle device)
{
    return Forward([&](II1ProLibrary& l) { return l.OpenDevice(device); });
}

int I1_CloseDevice(I1_DeviceHandle device)
{
    return Forward([&](II1ProLibrary& l) { return l.CloseDevice(device); });
}

int I1_SetOption(I1_DeviceHandle device, const char* key, const char* value)
{
    return Forward([&](II1ProLibrary& l) { return l.SetOption(device, key, value); });
}

int I1_Calibrate(I1_DeviceHandle device)
{
    return Forward([&](II1ProLibrary& l) { return l.Calibrate(device); });
}

int I1_TriggerMeasurement(I1_DeviceHandle device)
{
    return Forward([&](II1ProLibrary& l) { return l.TriggerMeasurement(device); });
}

int I1_GetTriStimulus(I1_DeviceHandle device, float* xyz, int index)
{
    return Forward([&](II1ProLibrary& l) { return l.GetTriStimulus(device, xyz, index); });
}
