#include "sim/meter/fakemeterfactory.h"

// Keeps the factory's count of living meters, so tests see that a refused meter was deleted.
class CFakeMeterFactory::CountedMeter final : public CFakeMeter {
public:
    CountedMeter(int sensorType, SimPhotometricDisplay& display, int& alive) : CFakeMeter(sensorType, display), m_alive(alive)
    {
        ++m_alive;
    }
    ~CountedMeter() override { --m_alive; }

private:
    int& m_alive;
};

std::unique_ptr<CCalibrationSensorControl> CFakeMeterFactory::CreateSensorControl(int sensorType)
{
    auto meter = std::make_unique<CountedMeter>(sensorType, m_display, m_alive);
    meter->SetOpenFails(m_detached.count(sensorType) != 0);
    meter->SetBeforeReading(m_beforeReading);
    ++m_created;
    return meter;
}
