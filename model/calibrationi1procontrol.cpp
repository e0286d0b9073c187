/*
 * Drives an i1Pro meter through its library: opening takes the first device listed, and that
 * handle then serves calibration, readings and closing. The open flag guards these calls, so
 * calibrating or measuring before Open returns -1. A reading is passed on only when all three XYZ
 * values are accepted.
 */
#include "model/calibrationi1procontrol.h"

#include "model/cctfromxyz.h"
#include "platform/meters/meterreading.h"

namespace {
constexpr char kMeasurementMode[] = "MeasurementMode";
constexpr char kEmissionSpot[] = "EmissionSpot";
}  // namespace

CCalibrationI1ProControl::~CCalibrationI1ProControl()
{
    // Tries the close again when Close was refused and left the meter open; after a successful
    // Close m_opened is 0 and nothing is sent.
    if (m_opened && m_device && I1_CloseDevice(m_device) == 0) {
        m_device = nullptr;
        m_opened = 0;
    }
}

int CCalibrationI1ProControl::Open()
{
    if (m_opened)
        return 0;
    I1_DeviceHandle* devices = nullptr;
    int count = 0;
    if (I1_GetDevices(&devices, &count) != 0 || count <= 0 || !devices)
        return -1;
    if (I1_OpenDevice(devices[0]) != 0)
        return -1;
    m_device = devices[0];
    m_opened = 1;
    return 0;
}

int CCalibrationI1ProControl::Close()
{
    if (!m_opened)
        return 0;
    if (m_device) {
        if (I1_CloseDevice(m_device) != 0)
            return -1;
        m_device = nullptr;
    }
    m_opened = 0;
    m_zeroCalibrated = 0;
    return 0;
}

int CCalibrationI1ProControl::ZeroCalibrate()
{
    if (!m_opened)
        return -1;
    // Cleared first so that a failed recalibration does not leave the earlier success standing.
    m_zeroCalibrated = 0;
    if (I1_SetOption(m_device, kMeasurementMode, kEmissionSpot) != 0 || I1_Calibrate(m_device) != 0)
        return -1;
    m_zeroCalibrated = 1;
    return 0;
}

int CCalibrationI1ProControl::Measure(SensorMeasurement* measurement)
{
    if (!m_opened)
        return -1;
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    // The chain stops at the first failing call. The mode is set before the trigger, and XYZ is
    // selected before the values are fetched.
    if (I1_SetOption(m_device, kMeasurementMode, kEmissionSpot) != 0 || I1_TriggerMeasurement(m_device) != 0 ||
        I1_SetOption(m_device, "ColorSpaceDescription.Type", "CIEXYZ") != 0 ||
        I1_GetTriStimulus(m_device, xyz, 0) != 0)
        return -1;
    // A value no meter reads fails the reading, as it does on every meter path.
    if (!IsMeterReading(xyz[0]) || !IsMeterReading(xyz[1]) || !IsMeterReading(xyz[2]))
        return -1;
    if (measurement)
        StoreXyzReading(xyz[0], xyz[1], xyz[2], *measurement);
    return 0;
}
