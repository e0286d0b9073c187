#pragma once
// A colour meter that reads a SimPhotometricDisplay. It can refuse to open, fail its readings
// (always or after a number of good ones) or report all-zero readings.

#include <functional>

#include "model/calibrationsensorcontrol.h"
#include "sim/simphotometricdisplay.h"

class CFakeMeter : public CCalibrationSensorControl {
public:
    CFakeMeter(int sensorType, SimPhotometricDisplay& display);

    int Open() override;
    int Close() override;
    int NeedsZeroCalibration() override;
    int IsZeroCalibrated() override;
    int ZeroCalibrate() override;
    int GetMeasureDuration() override;
    int Measure(SensorMeasurement* measurement) override;

    void SetOpenFails(bool fails) { m_openFails = fails; }
    void SetZeroCalibrationFails(bool fails) { m_zeroFails = fails; }
    // Readings fail after this many good ones (-1: never).
    void SetFailAfter(int goodReadings) { m_failAfter = goodReadings; }
    void SetReturnsZeros(bool zeros) { m_zeros = zeros; }
    int ReadingCount() const { return m_readings; }
    // Runs before each reading looks at the display (a test brings the display up to date there).
    void SetBeforeReading(std::function<void()> hook) { m_beforeReading = std::move(hook); }

private:
    SimPhotometricDisplay& m_display;
    bool m_openFails = false;
    bool m_zeroFails = false;
    bool m_zeros = false;
    int m_failAfter = -1;
    int m_readings = 0;
    int m_zeroCalibrated = 0;
    std::function<void()> m_beforeReading;
};
