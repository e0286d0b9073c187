/*
 * Turns the light of a simulated display into colour meter readings. Measure and ZeroCalibrate
 * need a successful Open first, and Close clears the zero calibration along with the open state.
 */
#include "sim/meter/fakemeter.h"

#include "model/calibrationtargets.h"
#include "platform/devicefailure.h"

CFakeMeter::CFakeMeter(int sensorType, SimPhotometricDisplay& display)
    : CCalibrationSensorControl(sensorType), m_display(display)
{
}

int CFakeMeter::Open()
{
    // Checked ahead of m_openFails, so a meter that is already open keeps answering success.
    if (m_opened)
        return 0;
    if (m_openFails) {
        // What a real back-end says when nothing answers at its port.
        NoteDeviceFailure("No instrument: no simulated meter is attached.");
        return -1;
    }
    m_opened = 1;
    return 0;
}

int CFakeMeter::Close()
{
    m_opened = 0;
    m_zeroCalibrated = 0;
    return 0;
}

int CFakeMeter::NeedsZeroCalibration()
{
    return SensorTypeNeedsZeroCalibration(m_sensorType);
}

int CFakeMeter::IsZeroCalibrated()
{
    return m_zeroCalibrated;
}

int CFakeMeter::ZeroCalibrate()
{
    // A refused attempt also cancels an earlier zero calibration; a sensor type that needs none is
    // refused too.
    if (!NeedsZeroCalibration() || !m_opened || m_zeroFails) {
        m_zeroCalibrated = 0;
        return -1;
    }
    m_zeroCalibrated = 1;
    return 0;
}

int CFakeMeter::GetMeasureDuration()
{
    return NeedsZeroCalibration() ? 100 : 300;
}

int CFakeMeter::Measure(SensorMeasurement* measurement)
{
    if (!m_opened)
        return -1;
    // With a limit of 2 the first two readings pass and the rest fail; a refused call isn't
    // counted.
    if (m_failAfter >= 0 && m_readings >= m_failAfter)
        return -1;
    ++m_readings;
    if (m_beforeReading)
        m_beforeReading();
    const SimXyz light = m_display.Measure();
    // Without a result buffer the reading still counts and the hook has run.
    if (!measurement)
        return 0;
    if (m_zeros) {
        *measurement = SensorMeasurement{};
        return 0;
    }
    double x = 0.0, y = 0.0;
    SimPhotometricDisplay::ToChromaticity(light, x, y);
    double cct = -1.0, duv = -1.0;
    ComputeCctAndDuv(x, y, &cct, &duv);
    measurement->Lv = static_cast<float>(light.Y);
    measurement->T = static_cast<int>(cct);
    measurement->duv = static_cast<float>(duv);
    measurement->x = static_cast<float>(x);
    measurement->y = static_cast<float>(y);
    return 0;
}
