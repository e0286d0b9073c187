/*
 * Stands in for the i1Pro library with a single handle, the address of a member of this object. A
 * client lists the devices, opens the handle, triggers a measurement and then fetches the stored
 * XYZ; calls other than listing and opening are refused while the device is closed. The fault step
 * is evaluated first in each call, so refused calls are recorded too.
 */
#include "sim/vendors/simi1prolibrary.h"

CSimI1ProLibrary::CSimI1ProLibrary(SimPhotometricDisplay& display) : m_display(display)
{
    SetI1ProLibrary(this);
}

CSimI1ProLibrary::~CSimI1ProLibrary()
{
    SetI1ProLibrary(nullptr);
}

int CSimI1ProLibrary::GetDevices(I1_DeviceHandle** devices, int* count)
{
    // An absent device is no error: the call returns 0 with a count of 0. The array belongs to
    // this object and lives as long as it does.
    if (!m_faults.Step("GetDevices") || !devices || !count)
        return kI1ErrorNoDevice;
    *devices = m_handles;
    *count = m_faults.Absent() ? 0 : 1;
    return 0;
}

int CSimI1ProLibrary::OpenDevice(I1_DeviceHandle device)
{
    if (!m_faults.Step("OpenDevice") || !Known(device))
        return kI1ErrorNoDevice;
    m_open = true;
    return 0;
}

int CSimI1ProLibrary::CloseDevice(I1_DeviceHandle device)
{
    if (!m_faults.Step("CloseDevice") || !Known(device) || !m_open)
        return kI1ErrorNoDevice;
    m_open = false;
    return 0;
}

int CSimI1ProLibrary::SetOption(I1_DeviceHandle device, const char* key, const char* value)
{
    if (!m_faults.Step("SetOption", std::string(key) + "=" + value) || !Known(device) || !m_open)
        return kI1ErrorNoDevice;
    return 0;
}

int CSimI1ProLibrary::Calibrate(I1_DeviceHandle device)
{
    return m_faults.Step("Calibrate") && Known(device) && m_open ? 0 : kI1ErrorNoDevice;
}

int CSimI1ProLibrary::TriggerMeasurement(I1_DeviceHandle device)
{
    if (!m_faults.Step("TriggerMeasurement") || !Known(device) || !m_open)
        return kI1ErrorNoDevice;
    // The light is taken here and not in GetTriStimulus, so a display change after the trigger
    // does not alter the result. A fixed XYZ wins, and the display is then not measured.
    m_light = m_fixed ? *m_fixed : m_display.Measure();
    return 0;
}

int CSimI1ProLibrary::GetTriStimulus(I1_DeviceHandle device, float* xyz, int index)
{
    if (!m_faults.Step("GetTriStimulus") || !Known(device) || !m_open || index != 0)
        return kI1ErrorNoDevice;
    xyz[0] = static_cast<float>(m_light.X);
    xyz[1] = static_cast<float>(m_light.Y);
    xyz[2] = static_cast<float>(m_light.Z);
    return 0;
}
