#pragma once
// The CA-410 meter (sensor type 3) through CASDK2, called from the object's meter thread only.

#include <memory>

#include "model/konicaminoltametercontrol.h"
#include "platform/meters/casdk2.h"

class CCalibrationCA410Control : public CKonicaMinoltaMeterControl {
public:
    explicit CCalibrationCA410Control(int sensorType);
    ~CCalibrationCA410Control() override;

    // Whether a probe type name begins with one of the CA-410 probe names.
    static bool IsKnownProbe(const char* typeName);

protected:
    int Connect() override;
    bool HasMeter() const override { return m_ca != nullptr; }
    int SetRemoteMode(int mode) override;
    int CalZero() override;
    int MeasureBody(SensorMeasurement* measurement) override;
    void ReleaseAll() override;

private:
    std::unique_ptr<CASDK2Ca200> m_ca200;
    // Owned by the library through m_ca200.
    CASDK2Cas* m_cas = nullptr;
    CASDK2Ca* m_ca = nullptr;
    CASDK2OutputProbes* m_outputProbes = nullptr;
    CASDK2Probe* m_probe = nullptr;
    CASDK2Memory* m_memory = nullptr;
};
