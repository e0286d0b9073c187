/*
 * Turns a sensor type code into a closed meter object, through either the built-in factory or one
 * installed in its place. A single global pointer makes the choice at each lookup, and null
 * selects the built-in one.
 */
#include "model/calibrationsensorfactory.h"

#include <atomic>

#include "model/calibrationca210control.h"
#include "model/calibrationca410control.h"
#include "model/calibrationi1procontrol.h"
#include "model/calibrationspyder4control.h"
#include "model/calibrationspyder5control.h"
#include "model/calibrationspyderxcontrol.h"

namespace {

// The meter classes over the vendor interfaces; a meter whose vendor component is not installed
// exists but does not open.
class VendorSensorFactory final : public CCalibrationSensorFactory {
public:
    std::unique_ptr<CCalibrationSensorControl> CreateSensorControl(int sensorType) override
    {
        switch (sensorType) {
        // Two types share one class; the code passed to the constructor keeps them apart.
        case SensorTypeCA210:
        case SensorTypeCA310: return std::make_unique<CCalibrationCA210Control>(sensorType);
        case SensorTypeCA410: return std::make_unique<CCalibrationCA410Control>(sensorType);
        case SensorTypeSpyder4: return std::make_unique<CCalibrationSpyder4Control>(sensorType);
        case SensorTypeSpyder5: return std::make_unique<CCalibrationSpyder5Control>(sensorType);
        case SensorTypeSpyderX: return std::make_unique<CCalibrationSpyderXControl>(sensorType);
        case SensorTypeI1Pro2: return std::make_unique<CCalibrationI1ProControl>(sensorType);
        default: return nullptr;
        }
    }
};

VendorSensorFactory g_vendorFactory;
std::atomic<CCalibrationSensorFactory*> g_factory{nullptr};

}  // namespace

CCalibrationSensorFactory& GetCalibrationSensorFactory()
{
    // Loaded once, so the null test and the dereference see the same pointer even when another
    // thread installs a factory in between.
    CCalibrationSensorFactory* factory = g_factory.load();
    return factory ? *factory : g_vendorFactory;
}

void SetCalibrationSensorFactory(CCalibrationSensorFactory* factory)
{
    // Only the pointer is kept: the caller owns the factory and must keep it alive while it is
    // installed or in use.
    g_factory.store(factory);
}
