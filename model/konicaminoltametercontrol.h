#pragma once
// What the CA-210/310 and CA-410 meter classes share: the meter thread that alone calls the
// vendor component, the four operations handed to it as jobs, and the open, close and zero
// calibration sequences around the model's own vendor calls. A vendor exception inside a job
// becomes -1.
//
// The vendor objects live in the model's Meter, which every job holds by shared ownership, and a
// measurement is read into the job's own record: a job that answers after its caller gave up, or
// after the control is gone, writes only into what it owns, and its answer is dropped.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "model/calibrationsensorcontrol.h"
#include "model/meterthread.h"

class CKonicaMinoltaMeterControl : public CCalibrationSensorControl {
public:
    // The model's vendor objects and calls, used on the meter thread only; each call 0 or
    // non-zero for a failure. The derived destructor releases the vendor objects.
    class Meter {
    public:
        virtual ~Meter() = default;
        virtual int Connect() = 0;
        virtual bool HasMeter() const = 0;
        virtual int SetRemoteMode(int mode) = 0;
        virtual int CalZero() = 0;
        virtual int MeasureBody(SensorMeasurement* measurement) = 0;
        virtual void ReleaseAll() = 0;

        // Written by jobs, read by the owner's thread.
        std::atomic<int> opened{0};
        std::atomic<int> zeroCalibrated{0};
    };

    ~CKonicaMinoltaMeterControl() override;

    // Open: the model's connection with remote mode 2; a failure sends remote mode 0 when the
    // meter was reached, releases everything and gives -1.
    int Open() override;
    // Remote mode 0 (a failure gives -1, the close goes on) and everything released.
    int Close() override;
    int IsOpen() override { return m_meter->opened; }
    int NeedsZeroCalibration() override { return 1; }
    int IsZeroCalibrated() override { return m_meter->zeroCalibrated; }
    // 0 with nothing done while no meter is held.
    int ZeroCalibrate() override;
    int GetMeasureWait() override { return 100; }
    int GetMeasureDuration() override { return 100; }
    // -1 while no meter is held. The reading is copied into *measurement only when the job
    // answered in time (with the fields the model wrote, also on a failure).
    int Measure(SensorMeasurement* measurement) override;

    const CMeterThread& Thread() const { return *m_thread; }

protected:
    CKonicaMinoltaMeterControl(int sensorType, std::shared_ptr<Meter> meter, const std::string& eventPrefix,
                               std::atomic<int>& eventCounter);

private:
    // The body's answer, or -1 when it did not answer in time or threw.
    int RunGuarded(std::function<int(Meter&)> body, bool* answered = nullptr);

    std::shared_ptr<Meter> m_meter;
    std::unique_ptr<CMeterThread> m_thread;
};
