/*
 * Drives a CA-210 or CA-310 through the CA-SDK, turning SDK results into 0 or -1. Connect walks
 * from the application object down to one probe and keeps what it obtains in shared pointers; zero
 * calibration, remote mode and measuring then work on those, so it has to come first. The
 * constructor at the end hands such a meter to the common base class.
 */
#include "model/calibrationca210control.h"

#include <memory>

#include "platform/clock.h"
#include "platform/meters/casdk.h"

namespace {

std::atomic<int> g_eventCounter{0};

constexpr char kProbeName[] = "P1";

bool Ok(HRESULT result)
{
    return Succeeded(result);
}

// The CA-SDK objects of one meter and the calls on them.
class Ca210Meter final : public CKonicaMinoltaMeterControl::Meter {
public:
    explicit Ca210Meter(int sensorType) : m_sensorType(sensorType) {}
    ~Ca210Meter() override { ReleaseAll(); }

    int Connect() override;
    bool HasMeter() const override { return m_meter != nullptr; }
    int SetRemoteMode(int mode) override;
    int CalZero() override;
    int MeasureBody(SensorMeasurement* measurement) override;
    void ReleaseAll() override;

private:
    int m_sensorType;
    std::shared_ptr<ICaSdkApplication> m_application;
    std::shared_ptr<ICaSdkMeters> m_meters;
    std::shared_ptr<ICaSdkMeter> m_meter;
    std::shared_ptr<ICaSdkOutputProbes> m_probes;
    std::shared_ptr<ICaSdkProbe> m_probe;
};

void Ca210Meter::ReleaseAll()
{
    // Released in the reverse of the order Connect obtained them, the application last; HasMeter
    // is false afterwards.
    m_probe.reset();
    m_probes.reset();
    m_meter.reset();
    m_meters.reset();
    m_application.reset();
}

// A failed step returns at once and keeps the objects obtained so far, so HasMeter can be true
// after -1 until ReleaseAll runs.
int Ca210Meter::Connect()
{
    if (!Ok(CreateCaSdkApplication(&m_application)) || !m_application)
        return -1;
    if (!Ok(m_application->AutoConnect()) || !Ok(m_application->GetCas(&m_meters)) || !m_meters)
        return -1;
    if (!Ok(m_meters->GetItem(1, &m_meter)) || !m_meter)
        return -1;
    if (!Ok(m_meter->GetOutputProbes(&m_probes)) || !m_probes)
        return -1;
    if (!Ok(m_probes->RemoveAll()) || !Ok(m_probes->Add(kProbeName)))
        return -1;
    // An item without the probe interface leaves the probe empty.
    if (!Ok(m_probes->GetItem(kProbeName, &m_probe)) || !m_probe)
        return -1;
    std::string typeName;
    if (!Ok(m_probe->GetTypeName(&typeName)))
        return -1;
    // Six characters decide: type CA310 accepts any name starting with "CA-310" and refuses
    // "CA-210". Other sensor types have no expected name and fail.
    const char* expected = m_sensorType == SensorTypeCA210 ? "CA-210" : m_sensorType == SensorTypeCA310 ? "CA-310" : nullptr;
    if (!expected || typeName.compare(0, 6, expected) != 0)
        return -1;
    return SetRemoteMode(2);
}

int Ca210Meter::SetRemoteMode(int mode)
{
    return Ok(m_meter->SetRemoteMode(mode)) ? 0 : -1;
}

int Ca210Meter::CalZero()
{
    return Ok(m_meter->CalZero()) ? 0 : -1;
}

int Ca210Meter::MeasureBody(SensorMeasurement* measurement)
{
    if (!Ok(m_meter->Measure(0)))
        return -1;
    // The values read below follow the second measurement, 100 ms after the first.
    GetClock().Sleep(100);
    if (!Ok(m_meter->Measure(0)))
        return -1;
    if (!measurement)
        return 0;
    // Reading stops at the first getter that fails, so earlier fields may already be overwritten
    // when -1 is returned.
    if (!m_probe || !Ok(m_probe->GetLv(&measurement->Lv)) || !Ok(m_probe->GetT(&measurement->T)) ||
        !Ok(m_probe->GetDuv(&measurement->duv)) || !Ok(m_probe->GetX(&measurement->x)) ||
        !Ok(m_probe->GetY(&measurement->y)))
        return -1;
    return 0;
}

}  // namespace

CCalibrationCA210Control::CCalibrationCA210Control(int sensorType)
    : CKonicaMinoltaMeterControl(sensorType, std::make_shared<Ca210Meter>(sensorType), "CalibrationCA210Control.",
                                 g_eventCounter)
{
}
