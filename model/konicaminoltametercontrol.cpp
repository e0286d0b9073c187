/*
 * Runs the meter operations as lambdas that RunGuarded hands to the meter thread, and gives
 * callers plain int results. Control passes from the caller's thread to the job and back through
 * an optional answer; a timeout, a busy thread and a caught exception all end as -1. The opened
 * and zeroCalibrated flags change inside the jobs, so they follow the vendor calls in the order
 * the jobs run.
 */
#include "model/konicaminoltametercontrol.h"

#include <exception>

CKonicaMinoltaMeterControl::CKonicaMinoltaMeterControl(int sensorType, std::shared_ptr<Meter> meter,
                                                       const std::string& eventPrefix, std::atomic<int>& eventCounter)
    : CCalibrationSensorControl(sensorType), m_meter(std::move(meter)),
      m_thread(std::make_unique<CMeterThread>(eventPrefix, eventCounter))
{
}

CKonicaMinoltaMeterControl::~CKonicaMinoltaMeterControl()
{
    // A job still hanging in the vendor component keeps the meter; the last owner releases it.
    m_thread.reset();
}

int CKonicaMinoltaMeterControl::RunGuarded(std::function<int(Meter&)> body, bool* answered)
{
    const std::optional<int> answer = m_thread->Run([meter = m_meter, body = std::move(body)] {
        try {
            return body(*meter);
        } catch (const std::exception&) {
            return -1;
        }
    });
    // A -1 can come from the body, from an exception or from no answer at all; answered tells the
    // last case apart, which Measure needs before it reads its record.
    if (answered)
        *answered = answer.has_value();
    return answer.value_or(-1);
}

int CKonicaMinoltaMeterControl::Open()
{
    return RunGuarded([](Meter& meter) {
        if (meter.opened)
            return 0;
        int result = -1;
        // Caught here, not left to RunGuarded, so that the clean-up below still runs when Connect
        // throws.
        try {
            result = meter.Connect();
        } catch (const std::exception&) {
            result = -1;
        }
        if (result != 0) {
            if (meter.HasMeter()) {
                try {
                    meter.SetRemoteMode(0);
                } catch (const std::exception&) {
                }
            }
            meter.ReleaseAll();
            return -1;
        }
        meter.opened = 1;
        return 0;
    });
}

int CKonicaMinoltaMeterControl::Close()
{
    return RunGuarded([](Meter& meter) {
        int result = 0;
        if (meter.opened) {
            try {
                if (!meter.HasMeter() || meter.SetRemoteMode(0) != 0)
                    result = -1;
            } catch (const std::exception&) {
                result = -1;
            }
            meter.ReleaseAll();
        }
        meter.opened = 0;
        meter.zeroCalibrated = 0;
        return result;
    });
}

int CKonicaMinoltaMeterControl::ZeroCalibrate()
{
    return RunGuarded([](Meter& meter) {
        // Dropped first, so that a failed or throwing calibration leaves the meter uncalibrated.
        meter.zeroCalibrated = 0;
        if (!meter.HasMeter())
            return 0;
        if (meter.CalZero() != 0)
            return -1;
        meter.zeroCalibrated = 1;
        return 0;
    });
}

int CKonicaMinoltaMeterControl::Measure(SensorMeasurement* measurement)
{
    // Starts as a copy of the caller's record, so fields the model leaves alone come back
    // unchanged.
    const auto record = std::make_shared<SensorMeasurement>(measurement ? *measurement : SensorMeasurement{});
    const bool wanted = measurement != nullptr;
    bool answered = false;
    const int result = RunGuarded(
        [record, wanted](Meter& meter) {
            return meter.HasMeter() ? meter.MeasureBody(wanted ? record.get() : nullptr) : -1;
        },
        &answered);
    if (answered && wanted)
        *measurement = *record;
    return result;
}
