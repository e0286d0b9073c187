/*
 * Drives a CA-410 through CASDK2, turning library results into 0 or -1. Connect goes from the
 * library's root object to the first meter and its probe, and accepts the probe only if its type
 * name is a known one. Measuring then triggers the meter twice and copies the probe's values into
 * the caller's record. The constructor passes such a meter to the common base class.
 */
#include "model/calibrationca410control.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/clock.h"
#include "platform/meters/casdk2.h"

namespace {

std::atomic<int> g_eventCounter{0};

constexpr const char* kProbeNames[] = {
    "CA-MP410", "CA-MP410H", "CA-P427",  "CA-P427H", "CA-P427C", "CA-P410",   "CA-P410H",
    "CA-P410C", "CA-VP427",  "CA-VP410", "CA-VP402", "CA-VP404", "CA-VP410T", "CA-DP40",
};

constexpr int kTypeNameLength = 17;

// The CASDK2 objects of one meter and the calls on them.
class Ca410Meter final : public CKonicaMinoltaMeterControl::Meter {
public:
    explicit Ca410Meter(int sensorType) : m_sensorType(sensorType) {}
    ~Ca410Meter() override { ReleaseAll(); }

    int Connect() override;
    bool HasMeter() const override { return m_ca != nullptr; }
    int SetRemoteMode(int mode) override;
    int CalZero() override;
    int MeasureBody(SensorMeasurement* measurement) override;
    void ReleaseAll() override;

private:
    int m_sensorType;
    // The one owning pointer here; the raw pointers below become invalid when it is reset.
    std::unique_ptr<CASDK2Ca200> m_ca200;
    // Owned by the library through m_ca200.
    CASDK2Cas* m_cas = nullptr;
    CASDK2Ca* m_ca = nullptr;
    CASDK2OutputProbes* m_outputProbes = nullptr;
    CASDK2Probe* m_probe = nullptr;
    CASDK2Memory* m_memory = nullptr;
};

// Clears the borrowed pointers before destroying their owner, so none is left dangling and
// HasMeter turns false.
void Ca410Meter::ReleaseAll()
{
    m_memory = nullptr;
    m_probe = nullptr;
    m_outputProbes = nullptr;
    m_ca = nullptr;
    m_cas = nullptr;
    m_ca200.reset();
}

int Ca410Meter::Connect()
{
    m_ca200 = std::make_unique<CASDK2Ca200>();
    if (m_ca200->AutoConnect() != 0 || m_ca200->get_Cas(&m_cas) != 0 || !m_cas)
        return -1;
    if (m_cas->get_Item(1, &m_ca) != 0 || !m_ca)
        return -1;
    if (m_ca->get_OutputProbes(&m_outputProbes) != 0 || !m_outputProbes)
        return -1;
    if (m_outputProbes->RemoveAll() != 0 || m_outputProbes->Add("P1") != 0)
        return -1;
    if (m_ca->get_SingleProbe(&m_probe) != 0 || !m_probe || m_ca->get_Memory(&m_memory) != 0)
        return -1;
    // The zeroed extra byte keeps the name terminated even if all 17 characters are filled.
    char typeName[kTypeNameLength + 1] = {};
    int length = kTypeNameLength;
    if (m_probe->get_TypeName(typeName, &length) != 0)
        return -1;
    if (m_sensorType != SensorTypeCA410 || !CCalibrationCA410Control::IsKnownProbe(typeName))
        return -1;
    return SetRemoteMode(2);
}

// Needs the meter from Connect: m_ca is used without a null check, as in CalZero and MeasureBody.
int Ca410Meter::SetRemoteMode(int mode)
{
    return m_ca->put_RemoteMode(mode) == 0 ? 0 : -1;
}

int Ca410Meter::CalZero()
{
    return m_ca->CalZero() == 0 ? 0 : -1;
}

int Ca410Meter::MeasureBody(SensorMeasurement* measurement)
{
    bool ok = m_ca->Measure() == 0;
    GetClock().Sleep(100);
    // The call stands left of && so that the second measurement runs even when the first failed;
    // either failure still makes the result -1.
    ok = m_ca->Measure() == 0 && ok;
    if (!measurement)
        return ok ? 0 : -1;
    if (!m_probe)
        return -1;
    double value = 0.0;
    // Every value is read; one that cannot be read leaves its field as it was.
    auto read = [&](int (CASDK2Probe::*getter)(double*)) {
        value = 0.0;
        const bool done = (m_probe->*getter)(&value) == 0;
        // Accumulates failures without skipping later reads: if only get_T fails, Lv, duv, x and y
        // are still updated and the result is -1.
        ok = done && ok;
        return done;
    };
    if (read(&CASDK2Probe::get_Lv))
        measurement->Lv = static_cast<float>(value);
    // Converting a double outside the int range is undefined, so NaN, infinity and magnitudes from
    // 2.0e9 up become -1. Other values lose their fraction: 6503.7 gives 6503.
    if (read(&CASDK2Probe::get_T))
        measurement->T = std::isfinite(value) && std::fabs(value) < 2.0e9 ? static_cast<int>(value) : -1;
    if (read(&CASDK2Probe::get_duv))
        measurement->duv = static_cast<float>(value);
    if (read(&CASDK2Probe::get_sx))
        measurement->x = static_cast<float>(value);
    if (read(&CASDK2Probe::get_sy))
        measurement->y = static_cast<float>(value);
    return ok ? 0 : -1;
}

}  // namespace

CCalibrationCA410Control::CCalibrationCA410Control(int sensorType)
    : CKonicaMinoltaMeterControl(sensorType, std::make_shared<Ca410Meter>(sensorType), "CalibrationCA410Control.",
                                 g_eventCounter)
{
}

bool CCalibrationCA410Control::IsKnownProbe(const char* typeName)
{
    // Compares only the length of the listed name, so a suffix is accepted: "CA-P427X" matches
    // through "CA-P427", while the shorter "CA-P4" matches nothing.
    for (const char* name : kProbeNames)
        if (std::strncmp(typeName, name, std::strlen(name)) == 0)
            return true;
    return false;
}
