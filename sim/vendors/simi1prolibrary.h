#pragma once
// A simulated i1Pro library with one device reading a SimPhotometricDisplay (or a fixed XYZ).
// Installs itself as the library while it lives.

#include "platform/meters/i1pro.h"
#include "sim/simphotometricdisplay.h"
#include "sim/vendors/simmeterfaults.h"

#include <optional>

class CSimI1ProLibrary : public II1ProLibrary {
public:
    explicit CSimI1ProLibrary(SimPhotometricDisplay& display);
    ~CSimI1ProLibrary() override;

    int GetDevices(I1_DeviceHandle** devices, int* count) override;
    int OpenDevice(I1_DeviceHandle device) override;
    int CloseDevice(I1_DeviceHandle device) override;
    int SetOption(I1_DeviceHandle device, const char* key, const char* value) override;
    int Calibrate(I1_DeviceHandle device) override;
    int TriggerMeasurement(I1_DeviceHandle device) override;
    int GetTriStimulus(I1_DeviceHandle device, float* xyz, int index) override;

    // Steps as the function names without "I1_".
    CSimMeterFaults& Faults() { return m_faults; }
    void SetFixedXyz(std::optional<SimXyz> xyz) { m_fixed = xyz; }
    bool IsDeviceOpen() const { return m_open; }

private:
    bool Known(I1_DeviceHandle device) const { return device == m_handles[0]; }

    SimPhotometricDisplay& m_display;
    CSimMeterFaults m_faults;
    std::optional<SimXyz> m_fixed;
    int m_device = 0;
    I1_DeviceHandle m_handles[1] = {&m_device};
    bool m_open = false;
    SimXyz m_light;
};
