#include "model/calibrationsensorfactory.h"

#include <atomic>

namespace {

// A meter whose vendor library is not attached: it exists, but never opens.
class DetachedSensorControl final : public CCalibrationSensorControl {
public:
    using CCalibrationSensorControl::CCalibrationSensorControl;
    int Open() override { return -1; }
    int Close() override { return 0; }
    int NeedsZeroCalibration() override { return SensorTypeNeedsZeroCalibration(m_sensorType); }
    int IsZeroCalibrated() override { return 0; }
    int ZeroCalibrate() override { return -1; }
    int Measure(SensorMeasurement*) override { return -1; }
};

class DetachedSensorFactory final : public CCalibrationSensorFactory {
public:
    std::unique_ptr<CCalibrationSensorControl> CreateSensorControl(int sensorType) override
    {
        return std::make_unique<DetachedSensorControl>(sensorType);
    }
};

DetachedSensorFactory g_detachedFactory;
std::atomic<CCalibrationSensorFactory*> g_factory{nullptr};

}  // namespace

CCalibrationSensorFactory& GetCalibrationSensorFactory()
{
    CCalibrationSensorFactory* factory = g_factory.load();
    return factory ? *factory : g_detachedFactory;
}

void SetCalibrationSensorFactory(CCalibrationSensorFactory* factory)
{
    g_factory.store(factory);
}
