#include "model/konicaminoltametercontrol.h"

#include <exception>

CKonicaMinoltaMeterControl::CKonicaMinoltaMeterControl(int sensorType, const std::string& eventPrefix,
                                                       std::atomic<int>& eventCounter)
    : CCalibrationSensorControl(sensorType), m_thread(std::make_unique<CMeterThread>(eventPrefix, eventCounter))
{
}

CKonicaMinoltaMeterControl::~CKonicaMinoltaMeterControl() = default;

int CKonicaMinoltaMeterControl::RunGuarded(const std::function<int()>& body)
{
    return m_thread->Run([&body] {
        try {
            return body();
        } catch (const std::exception&) {
            return -1;
        }
    });
}

int CKonicaMinoltaMeterControl::Open()
{
    return RunGuarded([this] {
        if (m_opened)
            return 0;
        int result = -1;
        try {
            result = Connect();
        } catch (const std::exception&) {
            result = -1;
        }
        if (result != 0) {
            if (HasMeter()) {
                try {
                    SetRemoteMode(0);
                } catch (const std::exception&) {
                }
            }
            ReleaseAll();
            return -1;
        }
        m_opened = 1;
        return 0;
    });
}

int CKonicaMinoltaMeterControl::Close()
{
    return RunGuarded([this] {
        int result = 0;
        if (m_opened) {
            try {
                if (!HasMeter() || SetRemoteMode(0) != 0)
                    result = -1;
            } catch (const std::exception&) {
                result = -1;
            }
            ReleaseAll();
        }
        m_opened = 0;
        m_zeroCalibrated = 0;
        return result;
    });
}

int CKonicaMinoltaMeterControl::ZeroCalibrate()
{
    return RunGuarded([this] {
        m_zeroCalibrated = 0;
        if (!HasMeter())
            return 0;
        if (CalZero() != 0)
            return -1;
        m_zeroCalibrated = 1;
        return 0;
    });
}

int CKonicaMinoltaMeterControl::Measure(SensorMeasurement* measurement)
{
    return RunGuarded([this, measurement] { return HasMeter() ? MeasureBody(measurement) : -1; });
}
