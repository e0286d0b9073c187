#include "model/calibrationca210control.h"
#include "model/calibrationca410control.h"
#include "platform/clock.h"
#include "sim/simphotometricdisplay.h"
#include "sim/vendors/simcasdk2backend.h"
#include "sim/vendors/simcasdkserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct KonicaFixture : testing::Test {
    SimPhotometricDisplay display{SimPhotometricDisplay::Generation::Second};
    CSimCaSdkServer server{display};
    CSimCasdk2Backend casdk2{display};

    // A CA-210 measurement into record that the meter does not answer: still waiting after 29 s
    // on the fake clock, given up with -1 at 30 s; the job stays blocked in the meter.
    void MeasureUntilGivenUp(FakeClock& clock, CKonicaMinoltaMeterControl& meter, SensorMeasurement* record)
    {
        server.Faults().SilentAt("Measure");
        auto answer = std::async(std::launch::async, [&] { return meter.Measure(record); });
        while (!server.Faults().IsBlocked())
            std::this_thread::yield();
        // The give-up is 30 s on the program's clock: not a millisecond earlier.
        clock.Advance(29999);
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(60)), std::future_status::timeout);
        clock.Advance(1);
        const bool gaveUp = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(gaveUp) << "no give-up at 30 s";
        if (!gaveUp)
            clock.Advance(3600000);  // a longer give-up ends too, so that the test ends
        EXPECT_EQ(answer.get(), -1);
    }
};

bool Contains(const std::vector<std::string>& steps, const std::string& step)
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

}  // namespace

using CA210Meter = KonicaFixture;
using CA410Meter = KonicaFixture;

TEST_F(CA210Meter, OpensMeasuresAndClosesWithRemoteModeAroundIt)
{
    FakeClock clock;
    ScopedClock scoped(clock);
    CCalibrationCA210Control meter(SensorTypeCA210);
    ASSERT_EQ(meter.Open(), 0);
    EXPECT_EQ(meter.IsOpen(), 1);
    EXPECT_EQ(meter.Open(), 0);
    EXPECT_EQ(meter.ZeroCalibrate(), 0);
    EXPECT_EQ(meter.IsZeroCalibrated(), 1);

    SensorMeasurement reading;
    ASSERT_EQ(meter.Measure(&reading), 0);
    EXPECT_GT(reading.Lv, 100.0f);
    EXPECT_GT(reading.T, 5000);
    EXPECT_GT(reading.x, 0.2f);
    EXPECT_EQ(server.Faults().CountOf("Measure 0"), 2u);
    EXPECT_EQ(clock.TotalSlept(), 100u);

    EXPECT_EQ(meter.Measure(nullptr), 0);
    EXPECT_EQ(server.Faults().CountOf("Measure 0"), 4u);

    EXPECT_EQ(meter.Close(), 0);
    EXPECT_EQ(meter.IsOpen(), 0);
    EXPECT_EQ(meter.IsZeroCalibrated(), 0);
    EXPECT_EQ(server.LiveObjects(), 0);
    const auto steps = server.Faults().Steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "SetRemoteMode 2"), 1);
    EXPECT_EQ(steps.back(), "SetRemoteMode 0");
}

TEST_F(CA210Meter, WrongModelFailsOpenReleasesEverythingAndLeavesRemoteModeOff)
{
    server.Faults().SetTypeName("CA-310");
    CCalibrationCA210Control meter(SensorTypeCA210);
    EXPECT_EQ(meter.Open(), -1);
    EXPECT_EQ(meter.IsOpen(), 0);
    EXPECT_EQ(server.LiveObjects(), 0);
    const auto steps = server.Faults().Steps();
    EXPECT_FALSE(Contains(steps, "SetRemoteMode 2"));
    EXPECT_EQ(steps.back(), "SetRemoteMode 0");

    CCalibrationCA210Control ca310(SensorTypeCA310);
    EXPECT_EQ(ca310.Open(), 0);
    EXPECT_EQ(ca310.Close(), 0);
}

TEST_F(CA210Meter, FailedStepsOfOpenAreFailuresWithNothingHeld)
{
    for (const char* step : {"AutoConnect", "GetItem", "GetOutputProbes", "Add", "GetProbe", "GetTypeName",
                             "SetRemoteMode"}) {
        SCOPED_TRACE(step);
        server.Faults().FailStep(step);
        CCalibrationCA210Control meter(SensorTypeCA210);
        EXPECT_EQ(meter.Open(), -1);
        EXPECT_EQ(server.LiveObjects(), 0);
    }
    server.Faults().FailStep("");
    server.Faults().SetAbsent(true);
    CCalibrationCA210Control meter(SensorTypeCA210);
    EXPECT_EQ(meter.Open(), -1);
    EXPECT_EQ(server.LiveObjects(), 0);
}

TEST_F(CA210Meter, ClosedMeterNeitherZeroCalibratesNorMeasures)
{
    CCalibrationCA210Control meter(SensorTypeCA210);
    EXPECT_EQ(meter.ZeroCalibrate(), 0);
    EXPECT_EQ(meter.IsZeroCalibrated(), 0);
    EXPECT_EQ(meter.Measure(nullptr), -1);
    EXPECT_EQ(meter.Close(), 0);
    EXPECT_TRUE(server.Faults().Steps().empty());
}

TEST_F(CA210Meter, FailingReadLeavesEarlierFieldsWritten)
{
    CCalibrationCA210Control meter(SensorTypeCA210);
    ASSERT_EQ(meter.Open(), 0);
    server.Faults().FailStep("Read");
    FakeClock clock;
    ScopedClock scoped(clock);
    SensorMeasurement reading{-5.0f, -5, -5.0f, -5.0f, -5.0f};
    EXPECT_EQ(meter.Measure(&reading), -1);
    EXPECT_EQ(reading.Lv, -5.0f);
    server.Faults().FailStep("Measure");
    EXPECT_EQ(meter.Measure(&reading), -1);
    server.Faults().FailStep("SetRemoteMode");
    EXPECT_EQ(meter.Close(), -1);
    EXPECT_EQ(meter.IsOpen(), 0);
    EXPECT_EQ(server.LiveObjects(), 0);
}

TEST(KonicaMeterEvents, EachObjectTakesTwoNumbersOfItsClassInTurn)
{
    auto number = [](const std::string& name) { return std::stoi(name.substr(name.size() - 5)); };
    auto first = std::make_unique<CCalibrationCA210Control>(SensorTypeCA210);
    const int base = number(first->Thread().ThreadBeginName());
    EXPECT_EQ(first->Thread().ThreadBeginName(), MakeMeterEventName("CalibrationCA210Control.ThreadBegin_", base));
    EXPECT_EQ(first->Thread().ThreadEndName(), MakeMeterEventName("CalibrationCA210Control.ThreadEnd_", base));
    EXPECT_EQ(first->Thread().CommandName(), MakeMeterEventName("CalibrationCA210Control.Command_", base + 1));
    EXPECT_EQ(first->Thread().ResponseName(), MakeMeterEventName("CalibrationCA210Control.Response_", base + 1));
    first.reset();
    CCalibrationCA210Control second(SensorTypeCA210);
    EXPECT_EQ(number(second.Thread().ThreadBeginName()), base + 2);
    EXPECT_EQ(number(second.Thread().CommandName()), base + 3);

    CCalibrationCA410Control other(SensorTypeCA410);
    EXPECT_EQ(other.Thread().ThreadBeginName().rfind("CalibrationCA410Control.ThreadBegin_", 0), 0u);
    EXPECT_EQ(MakeMeterEventName("CalibrationCA210Control.ThreadBegin_", 0), "CalibrationCA210Control.ThreadBegin_00000");
    EXPECT_EQ(MakeMeterEventName("CalibrationCA210Control.Command_", 3), "CalibrationCA210Control.Command_00003");
}

TEST_F(CA210Meter, SilentMeterAnswersMinusOneAtTheBoundAndStaysBusyUntilItReturns)
{
    FakeClock clock;
    ScopedClock scoped(clock);
    CCalibrationCA210Control meter(SensorTypeCA210);
    ASSERT_EQ(meter.Open(), 0);
    MeasureUntilGivenUp(clock, meter, nullptr);

    // The job still hangs in the meter: the next one is refused at once.
    EXPECT_EQ(meter.Measure(nullptr), -1);
    server.Faults().Wake();
    while (server.Faults().IsBlocked())
        std::this_thread::yield();
    // Once the hung job has returned, the meter takes jobs again.
    int closed = -1;
    for (int attempt = 0; attempt < 10000 && closed != 0; ++attempt) {
        closed = meter.Close();
        if (closed != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(closed, 0);
}

// A meter that answers after the 30 s give-up: the answer lands in the job's own record, never in
// the caller's, and the next measurement gets the reading of its own time.
TEST_F(CA210Meter, LateAnswerIsDroppedAndTheNextMeasurementGetsItsOwn)
{
    FakeClock clock;
    ScopedClock scoped(clock);
    CCalibrationCA210Control meter(SensorTypeCA210);
    ASSERT_EQ(meter.Open(), 0);
    display.SetPattern(true, 1023, 1023, 1023);
    SensorMeasurement first{-5.0f, -5, -5.0f, -5.0f, -5.0f};
    MeasureUntilGivenUp(clock, meter, &first);

    // The meter answers now, reading a dimmer screen, and its reading goes nowhere.
    display.SetPattern(true, 512, 512, 512);
    server.Faults().AnswerLate();
    while (server.Faults().CountOf("Read") < 5)
        std::this_thread::yield();
    display.SetPattern(true, 256, 256, 256);
    const float own = static_cast<float>(display.Measure().Y);
    SensorMeasurement second;
    int measured = -1;
    for (int attempt = 0; attempt < 10000 && measured != 0; ++attempt) {
        measured = meter.Measure(&second);
        if (measured != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(measured, 0);
    EXPECT_FLOAT_EQ(second.Lv, own);
    EXPECT_EQ(first.Lv, -5.0f);
    EXPECT_EQ(first.T, -5);
    EXPECT_EQ(first.y, -5.0f);
    EXPECT_EQ(meter.Close(), 0);
}

// The program's fake clock, with a count of the readings one thread took of it: a thread that
// waits on the clock reads it when it starts its wait and again each time it looks whether its
// bound has passed, so the count shows a wait that has begun and a wait that goes on.
class WatchedClock final : public IClock {
public:
    explicit WatchedClock(FakeClock& clock) : m_clock(clock) {}

    uint64_t TickCount64() override
    {
        const uint64_t now = m_clock.TickCount64();
        if (std::this_thread::get_id() == m_watched.load()) {
            const std::lock_guard lock(m_mutex);
            m_readings.push_back(now);
            m_changed.notify_all();
        }
        return now;
    }
    void Sleep(uint32_t milliseconds) override { m_clock.Sleep(milliseconds); }
    LocalTime GetLocalTime() override { return m_clock.GetLocalTime(); }

    // The calling thread's readings are counted from now on.
    void WatchThisThread() { m_watched.store(std::this_thread::get_id()); }
    // Waits until the watched thread has read the clock at least count times at `at` or later, or
    // until done() holds; true for the readings.
    template <class Done>
    bool WaitForReadings(size_t count, uint64_t at, Done done)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (std::count_if(m_readings.begin(), m_readings.end(), [at](uint64_t t) { return t >= at; }) >=
                static_cast<long>(count))
                return true;
            if (done())
                return false;
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

private:
    FakeClock& m_clock;
    std::atomic<std::thread::id> m_watched{};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint64_t> m_readings;
};

// Releasing a meter whose job hangs waits for the job one second on the program's clock, not a
// millisecond longer; the job, left behind, ends by itself when the meter answers, with
// everything it touches still there, and releases the meter. The clock moves only once the
// release waits (it has read its start), so a busy machine that starts the release late changes
// nothing, and the release is held to the second it promises.
TEST_F(CA210Meter, ReleasingAHungMeterEndsAndLeavesTheJobSafelyBehind)
{
    // The bound the program promises for the release (CMeterThread::kStopTimeout).
    constexpr uint64_t kPromisedMs = 1000;
    FakeClock fake;
    WatchedClock clock(fake);
    ScopedClock scoped(clock);
    auto meter = std::make_unique<CCalibrationCA210Control>(SensorTypeCA210);
    ASSERT_EQ(meter->Open(), 0);
    SensorMeasurement reading;
    MeasureUntilGivenUp(fake, *meter, &reading);

    const uint64_t start = fake.TickCount64();
    auto released = std::async(std::launch::async, [&] {
        clock.WatchThisThread();
        meter.reset();
    });
    const auto ended = [&] { return released.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    // The release has read its start (the clock has not moved since).
    ASSERT_TRUE(clock.WaitForReadings(1, start, ended)) << "the release ended without waiting for the job";
    // 999 ms later it still waits: it looks at the clock twice more without ending.
    fake.Advance(kPromisedMs - 1);
    EXPECT_TRUE(clock.WaitForReadings(2, start + kPromisedMs - 1, ended))
        << "the release ended before its bound";
    // At one second it ends: it does not look at the clock twice at its bound and go on waiting.
    fake.Advance(1);
    const bool waitedOn = clock.WaitForReadings(2, start + kPromisedMs, ended);
    EXPECT_FALSE(waitedOn) << "the release still waits after its bound of " << kPromisedMs << " ms";
    if (waitedOn)
        server.Faults().Wake();  // lets the longer wait end rather than hang the test
    released.get();
    EXPECT_GT(server.LiveObjects(), 0);

    server.Faults().AnswerLate();
    for (int wait = 0; wait < 5000 && server.LiveObjects() > 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(server.LiveObjects(), 0);
    EXPECT_EQ(server.Faults().CountOf("Read"), 5u);
    EXPECT_EQ(reading.Lv, 0.0f);
}

TEST_F(CA410Meter, AcceptsProbesThatBeginWithAListedName)
{
    struct Case {
        const char* typeName;
        int sensorType;
        int result;
    };
    for (const Case& c : {Case{"CA-P427H", 3, 0}, Case{"CA-VP410T", 3, 0}, Case{"CA-DP40x", 3, 0},
                          Case{"CA-P42", 3, -1}, Case{"CA-410", 3, -1}, Case{"CA-P427", 2, -1}}) {
        SCOPED_TRACE(c.typeName);
        casdk2.Faults().SetTypeName(c.typeName);
        CCalibrationCA410Control meter(c.sensorType);
        const size_t before = casdk2.Faults().CountOf("put_RemoteMode 0");
        EXPECT_EQ(meter.Open(), c.result);
        EXPECT_EQ(meter.IsOpen(), c.result == 0 ? 1 : 0);
        if (c.result != 0) {
            EXPECT_EQ(casdk2.Faults().CountOf("put_RemoteMode 0"), before + 1);
            EXPECT_EQ(casdk2.LiveConnections(), 0);
        }
        EXPECT_EQ(meter.Close(), 0);
        EXPECT_EQ(casdk2.LiveConnections(), 0);
    }
}

TEST_F(CA410Meter, MeasuresTwiceAndStoresTheProbeValues)
{
    FakeClock clock;
    ScopedClock scoped(clock);
    CCalibrationCA410Control meter(SensorTypeCA410);
    ASSERT_EQ(meter.Open(), 0);
    EXPECT_EQ(meter.ZeroCalibrate(), 0);
    EXPECT_EQ(meter.IsZeroCalibrated(), 1);
    SensorMeasurement reading;
    ASSERT_EQ(meter.Measure(&reading), 0);
    EXPECT_EQ(casdk2.Faults().CountOf("Measure"), 2u);
    EXPECT_GT(reading.Lv, 100.0f);
    EXPECT_GT(reading.T, 5000);

    casdk2.Faults().FailStep("Measure");
    EXPECT_EQ(meter.Measure(nullptr), -1);
    EXPECT_EQ(casdk2.Faults().CountOf("Measure"), 4u);
    casdk2.Faults().FailStep("get_duv");
    reading.duv = 7.0f;
    reading.Lv = -1.0f;
    EXPECT_EQ(meter.Measure(&reading), -1);
    EXPECT_EQ(reading.duv, 7.0f);
    EXPECT_GT(reading.Lv, 100.0f);

    casdk2.Faults().FailStep("CalZero");
    EXPECT_EQ(meter.ZeroCalibrate(), -1);
    EXPECT_EQ(meter.IsZeroCalibrated(), 0);
    casdk2.Faults().FailStep("put_RemoteMode");
    EXPECT_EQ(meter.Close(), -1);
    EXPECT_EQ(meter.IsOpen(), 0);
    EXPECT_EQ(casdk2.LiveConnections(), 0);
}

TEST_F(CA410Meter, AbsentMeterFailsOpenAndClosedMeterDoesNothing)
{
    casdk2.Faults().SetAbsent(true);
    CCalibrationCA410Control meter(SensorTypeCA410);
    EXPECT_EQ(meter.Open(), -1);
    EXPECT_EQ(meter.ZeroCalibrate(), 0);
    EXPECT_EQ(meter.IsZeroCalibrated(), 0);
    EXPECT_EQ(meter.Measure(nullptr), -1);
    EXPECT_EQ(casdk2.LiveConnections(), 0);
}

TEST(KonicaMeterWithoutSdk, NeitherModelOpens)
{
    CCalibrationCA210Control ca210(SensorTypeCA210);
    EXPECT_EQ(ca210.Open(), -1);
    CCalibrationCA410Control ca410(SensorTypeCA410);
    EXPECT_EQ(ca410.Open(), -1);
}
