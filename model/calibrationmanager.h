#pragma once
// The model side of the calibration page: the one open meter of the page and the calculator of
// a running calibration.

#include <memory>

#include "model/calculatecalibration.h"
#include "model/calibrationsensorcontrol.h"
#include "platform/hresult.h"

class CCalibrationManager {
public:
    CCalibrationManager() = default;
    ~CCalibrationManager();
    CCalibrationManager(const CCalibrationManager&) = delete;
    CCalibrationManager& operator=(const CCalibrationManager&) = delete;

    // Makes and opens the meter of the type and holds it: 0; E_UNEXPECTED while a meter is held,
    // E_INVALIDARG outside 1-7, E_ACCESSDENIED when it does not open, E_OUTOFMEMORY when it
    // cannot be made. Only an open meter is ever held.
    HRESULT CreateSensor(int sensorType);
    // Closes and deletes the held meter, if any.
    void ReleaseSensor();
    CCalibrationSensorControl* GetSensor() const { return m_sensor.get(); }

    CCalculateCalibration* GetCalculator() const { return m_calculator.get(); }
    void DeleteCalculator() { m_calculator.reset(); }

protected:
    std::unique_ptr<CCalibrationSensorControl> m_sensor;
    std::unique_ptr<CCalculateCalibration> m_calculator;
};
