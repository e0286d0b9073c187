#pragma once
// Makes CFakeMeters on one simulated display; chosen types are "not attached" and fail to open.

#include <set>

#include "model/calibrationsensorfactory.h"
#include "sim/meter/fakemeter.h"

class CFakeMeterFactory : public CCalibrationSensorFactory {
public:
    explicit CFakeMeterFactory(SimPhotometricDisplay& display) : m_display(display) {}

    std::unique_ptr<CCalibrationSensorControl> CreateSensorControl(int sensorType) override;

    void SetDetached(int sensorType) { m_detached.insert(sensorType); }
    // Given to every meter made from now on (CFakeMeter::SetBeforeReading).
    void SetBeforeReading(std::function<void()> hook) { m_beforeReading = std::move(hook); }
    int CreatedCount() const { return m_created; }
    int AliveCount() const { return m_alive; }

private:
    class CountedMeter;

    SimPhotometricDisplay& m_display;
    std::set<int> m_detached;
    int m_created = 0;
    int m_alive = 0;
    std::function<void()> m_beforeReading;
};
