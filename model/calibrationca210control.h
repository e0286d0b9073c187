#pragma once
// The CA-210 and CA-310 meters (sensor types 1 and 2) through the CA-SDK server, called from the
// object's meter thread only.

#include <memory>

#include "model/konicaminoltametercontrol.h"
#include "platform/meters/casdk.h"

class CCalibrationCA210Control : public CKonicaMinoltaMeterControl {
public:
    explicit CCalibrationCA210Control(int sensorType);
    ~CCalibrationCA210Control() override;

protected:
    int Connect() override;
    bool HasMeter() const override { return m_meter != nullptr; }
    int SetRemoteMode(int mode) override;
    int CalZero() override;
    int MeasureBody(SensorMeasurement* measurement) override;
    void ReleaseAll() override;

private:
    std::shared_ptr<ICaSdkApplication> m_application;
    std::shared_ptr<ICaSdkMeters> m_meters;
    std::shared_ptr<ICaSdkMeter> m_meter;
    std::shared_ptr<ICaSdkOutputProbes> m_probes;
    std::shared_ptr<ICaSdkProbe> m_probe;
};
