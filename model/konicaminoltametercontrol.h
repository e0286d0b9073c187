#pragma once
// What the CA-210/310 and CA-410 meter classes share: the meter thread that alone calls the
// vendor component, the four operations handed to it as jobs, and the open, close and zero
// calibration sequences around the model's own vendor calls. A vendor exception inside a job
// becomes -1.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "model/calibrationsensorcontrol.h"
#include "model/meterthread.h"

class CKonicaMinoltaMeterControl : public CCalibrationSensorControl {
public:
    CKonicaMinoltaMeterControl(int sensorType, const std::string& eventPrefix, std::atomic<int>& eventCounter);
    ~CKonicaMinoltaMeterControl() override;

    // Open: the model's connection with remote mode 2; a failure sends remote mode 0 when the
    // meter was reached, releases everything and gives -1.
    int Open() override;
    // Remote mode 0 (a failure gives -1, the close goes on) and everything released.
    int Close() override;
    int NeedsZeroCalibration() override { return 1; }
    int IsZeroCalibrated() override { return m_zeroCalibrated; }
    // 0 with nothing done while no meter is held.
    int ZeroCalibrate() override;
    int GetMeasureWait() override { return 100; }
    int GetMeasureDuration() override { return 100; }
    // -1 while no meter is held.
    int Measure(SensorMeasurement* measurement) override;

    const CMeterThread& Thread() const { return *m_thread; }

protected:
    // The model's vendor calls, run on the meter thread; each 0 or non-zero for a failure.
    virtual int Connect() = 0;
    virtual bool HasMeter() const = 0;
    virtual int SetRemoteMode(int mode) = 0;
    virtual int CalZero() = 0;
    virtual int MeasureBody(SensorMeasurement* measurement) = 0;
    virtual void ReleaseAll() = 0;

    // Ends the meter thread; the derived destructor calls it before its vendor objects go.
    void StopThread() { m_thread.reset(); }

private:
    int RunGuarded(const std::function<int()>& body);

    std::atomic<int> m_zeroCalibrated{0};
    std::unique_ptr<CMeterThread> m_thread;
};
