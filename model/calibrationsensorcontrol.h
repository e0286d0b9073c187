#pragma once
// The one interface through which everything that measures drives a colour meter. The concrete
// meter classes live behind CCalibrationSensorFactory.

#include "model/sensormeasurement.h"

class CCalibrationSensorControl {
public:
    explicit CCalibrationSensorControl(int sensorType) : m_sensorType(sensorType) {}
    virtual ~CCalibrationSensorControl() = default;
    CCalibrationSensorControl(const CCalibrationSensorControl&) = delete;
    CCalibrationSensorControl& operator=(const CCalibrationSensorControl&) = delete;

    // 0 when the meter is open afterwards (also when it already was); negative and closed on failure.
    virtual int Open() = 0;
    // 0, or -1 when the meter reported a failure while closing; closing a closed meter is 0.
    virtual int Close() = 0;
    virtual int IsOpen() { return m_opened; }
    virtual int NeedsZeroCalibration() = 0;
    virtual int IsZeroCalibrated() = 0;
    virtual int ZeroCalibrate() = 0;
    // Milliseconds to wait before each reading.
    virtual int GetMeasureWait() { return 100; }
    virtual int GetMeasureDuration() { return 100; }
    // One reading into *measurement (null: read and store nothing); 0 or -1.
    virtual int Measure(SensorMeasurement* measurement) = 0;

    int GetSensorType() const { return m_sensorType; }

protected:
    int m_opened = 0;
    int m_sensorType;
};

// Whether the meter model of the code has a zero calibration, answered without a meter.
int SensorTypeNeedsZeroCalibration(int sensorType);
