#pragma once
// The i1Pro2 meter (sensor type 7) through the i1Pro library, called on the caller's thread. It
// reads CIE XYZ in emission mode and computes the rest itself.

#include "model/calibrationsensorcontrol.h"
#include "platform/meters/i1pro.h"

class CCalibrationI1ProControl : public CCalibrationSensorControl {
public:
    explicit CCalibrationI1ProControl(int sensorType) : CCalibrationSensorControl(sensorType) {}
    ~CCalibrationI1ProControl() override;

    int Open() override;
    // -1 with the meter still open when the library refuses to close the device.
    int Close() override;
    int NeedsZeroCalibration() override { return 1; }
    int IsZeroCalibrated() override { return m_zeroCalibrated; }
    int ZeroCalibrate() override;
    int GetMeasureWait() override { return 100; }
    int GetMeasureDuration() override { return 100; }
    int Measure(SensorMeasurement* measurement) override;

private:
    I1_DeviceHandle m_device = nullptr;
    int m_zeroCalibrated = 0;
};
