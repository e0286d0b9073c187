#include "model/calibrationmanager.h"

#include <new>

#include "model/calibrationsensorfactory.h"

CCalibrationManager::~CCalibrationManager()
{
    ReleaseSensor();
}

HRESULT CCalibrationManager::CreateSensor(int sensorType)
{
    if (m_sensor)
        return E_UNEXPECTED;
    if (sensorType < kFirstSensorType || sensorType > kLastSensorType)
        return E_INVALIDARG;
    std::unique_ptr<CCalibrationSensorControl> sensor;
    try {
        sensor = GetCalibrationSensorFactory().CreateSensorControl(sensorType);
    } catch (const std::bad_alloc&) {
        sensor.reset();
    }
    if (!sensor)
        return E_OUTOFMEMORY;
    if (sensor->Open() < 0)
        return E_ACCESSDENIED;
    m_sensor = std::move(sensor);
    return S_OK;
}

void CCalibrationManager::ReleaseSensor()
{
    if (!m_sensor)
        return;
    m_sensor->Close();
    m_sensor.reset();
}
