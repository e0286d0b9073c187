#pragma once
// Makes the meter object of a sensor type. By default the meter classes over the vendor interfaces
// (platform/meters/); a meter whose vendor component is not there does not open. Tests may install
// a factory of simulated meters.

#include <memory>

#include "model/calibrationsensorcontrol.h"

class CCalibrationSensorFactory {
public:
    virtual ~CCalibrationSensorFactory() = default;
    // A closed meter object of the type (1-7), or null when it cannot be made.
    virtual std::unique_ptr<CCalibrationSensorControl> CreateSensorControl(int sensorType) = 0;
};

CCalibrationSensorFactory& GetCalibrationSensorFactory();
void SetCalibrationSensorFactory(CCalibrationSensorFactory* factory);  // nullptr restores the default

class ScopedCalibrationSensorFactory {
public:
    explicit ScopedCalibrationSensorFactory(CCalibrationSensorFactory& factory)
    {
        SetCalibrationSensorFactory(&factory);
    }
    ~ScopedCalibrationSensorFactory() { SetCalibrationSensorFactory(nullptr); }
    ScopedCalibrationSensorFactory(const ScopedCalibrationSensorFactory&) = delete;
    ScopedCalibrationSensorFactory& operator=(const ScopedCalibrationSensorFactory&) = delete;
};
