// The calibration page's logic without widgets: readings and targets as texts, the target file,
// and the jobs (run, estimate, target measurement) against a recording display port on a
// simulated panel, with simulated or scripted meters and the fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/appglobals.h"
#include "model/calibrationsensorfactory.h"
#include "model/calibrationtargets.h"
#include "model/calibrationtargetserializer.h"
#include "model/displaydevicemanager.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/meter/simcalibrationdisplayport.h"
#include "tests/model/calibrationsimfixture.h"
#include "view/calibration/calibrationpagemodel.h"

namespace {

// Hands out scripted meters whose readings the test sets before the job runs.
class ScriptedMeterFactory : public CCalibrationSensorFactory {
public:
    // Ignores the sensor type. Every meter gets its own copy of the script from its first reading
    // on, so a script changed later reaches only a meter created afterwards; tests disconnect the
    // sensor between cases for that reason.
    std::unique_ptr<CCalibrationSensorControl> CreateSensorControl(int) override
    {
        auto meter = std::make_unique<ScriptedMeter>();
        meter->script = script;
        meter->fails = fails;
        last = meter.get();
        return meter;
    }
    std::deque<SensorMeasurement> script;
    bool fails = false;
    // Not owned: the caller holds the meter, and the pointer dangles once that meter is released.
    // The tests only compare it with null, to see whether a meter was created at all.
    ScriptedMeter* last = nullptr;
};

// Keeps what the model reports, so that a test can look at it after a job. Jobs are called
// directly on the test's thread, hence no locking.
class RecordingSink : public ICalibrationPageSink {
public:
    void ConnectionChanged(bool connected) override { this->connected = connected; }
    void ZeroCalibrationChanged(bool performed) override { zeroPerformed = performed; }
    // Ends a test measurement from inside its own callback: without the stop, the job would go on
    // reading. The count includes readings of earlier jobs unless the test clears the vector.
    void Reading(const SensorMeasurement& reading) override
    {
        readings.push_back(reading);
        if (model && readings.size() >= stopAfter)
            model->StopTestMeasurement();
    }
    void EstimateShown(int estimate) override { shownEstimate = estimate; }
    void ProgressText(const char* key) override { texts.emplace_back(key); }
    void ProgressPosition(int position) override { positions.push_back(position); }
    // Positions from before the reset are dropped, so the vector describes only the latest
    // progress run.
    void ProgressReset(int) override { positions.clear(); }

    CCalibrationPageModel* model = nullptr;
    size_t stopAfter = 3;
    bool connected = false;
    bool zeroPerformed = false;
    std::vector<SensorMeasurement> readings;
    // Starts at a value that no estimate in these tests takes, so a missing notification is
    // noticed.
    int shownEstimate = -100;
    std::vector<std::string> texts;
    std::vector<int> positions;
};

class CalibrationPageModelTest : public ::testing::Test {
protected:
    // The device manager is shared by the whole process, so devices left by another test are
    // removed before each test and its own after it.
    void SetUp() override { GetDisplayDeviceManager().DeleteAllDevices(); }
    void TearDown() override { GetDisplayDeviceManager().DeleteAllDevices(); }

    // Takes the model type in force at the time of the call, so a test that needs another type
    // sets its ScopedModelType first. The manager owns the device; the reference holds until the
    // devices are deleted.
    CPellarDisplayDevice& AddCurrentDisplay()
    {
        auto device = GetDisplayDeviceManager().CreateDevice(ModelType.load());
        device->SetDisplayId(1);
        CDisplayDevice* added = GetDisplayDeviceManager().AppendDevice(std::move(device));
        GetDisplayDeviceManager().SetCurrentDevice(added);
        return static_cast<CPellarDisplayDevice&>(*added);
    }

    // Links model and sink both ways by plain pointer. The sink outlives the model in these tests
    // and uses its pointer only during a job.
    std::unique_ptr<CCalibrationPageModel> MakeModel()
    {
        auto model = std::make_unique<CCalibrationPageModel>(&m_port, GetDisplayDeviceManager());
        model->SetSink(&m_sink);
        m_sink.model = model.get();
        return model;
    }

    // Whether the port saw this exact command line.
    bool Saw(const std::string& line) const
    {
        // Compares whole lines with their arguments: "SetGamma 25" would not find "SetGamma 257".
        const auto& c = m_port.Commands();
        return std::find(c.begin(), c.end(), line) != c.end();
    }
    // The last line of an operation.
    std::string Last(const std::string& operation) const
    {
        const auto& c = m_port.Commands();
        // Searches from the end for a line that starts with the name. It is a prefix match, so
        // "SetGamma" would also accept "SetGammaTable 4".
        for (auto it = c.rbegin(); it != c.rend(); ++it) {
            if (it->rfind(operation, 0) == 0)
                return *it;
        }
        // An empty text means the operation was never sent, which fails any comparison with a
        // command line.
        return {};
    }

    FakeClock m_clock;
    // Declared after the clock it installs, and therefore destroyed before it. The port below
    // depends on the display in the same way.
    ScopedClock m_useClock{m_clock};
    // The default for these tests. A test may nest another ScopedModelType, which then holds until
    // the end of its block.
    ScopedModelType m_model{20};
    SimPhotometricDisplay m_display{SimPhotometricDisplay::Generation::Second, SecondGenerationPanel()};
    CSimCalibrationDisplayPort m_port{m_display};
    RecordingSink m_sink;
};

SensorMeasurement Reading(float lv, float x, float y)
{
    SensorMeasurement m;
    m.Lv = lv;
    m.x = x;
    m.y = y;
    m.T = 9000;
    return m;
}

TEST(CalibrationPageTexts, ReadingShowsOnlyQualifyingValues)
{
    SensorMeasurement m;
    m.Lv = 123.45678f;
    // A value that does not qualify is shown as "--". The texts come in the order Lv, T, duv, x,
    // y.
    m.T = -1;
    m.duv = -1.0f;
    m.x = 0.28312f;
    m.y = 0.29711f;
    EXPECT_EQ(FormatReading(m), (std::array<std::string, 5>{"123.4568", "--", "--", "0.2831", "0.2971"}));
    m.T = 9300;
    m.duv = 0.0012f;
    m.Lv = -1.0f;
    // Zero does not qualify as a coordinate either, so x turns into "--" while y keeps its text.
    m.x = 0.0f;
    EXPECT_EQ(FormatReading(m), (std::array<std::string, 5>{"--", "9300", "0.0012", "--", "0.2971"}));
}

TEST(CalibrationPageTexts, UserTargetIsCutToFourPositiveDecimals)
{
    struct Case {
        float typed;
        bool changes;
        float shown;
    };
    for (const Case& c : {Case{0.31237f, true, 0.3124f}, Case{-0.3f, true, 0.2999f}, Case{0.3f, false, 0.3f},
                          Case{0.12345f, false, 0.1235f}}) {
        float w = 0.0f;
        EXPECT_EQ(NormaliseUserTarget(c.typed, &w), c.changes) << c.typed;
        // The output is looked at only when the call reports a change; in the other cases the
        // typed value stands and w need not have been written.
        if (c.changes) {
            EXPECT_EQ(FormatFourDecimals(w), FormatFourDecimals(c.shown)) << c.typed;
        }
    }
}

TEST(CalibrationPageTexts, UserPresetRangeAndDefaultLuminance)
{
    EXPECT_TRUE(IsUserPresetOutOfRange(0.5, 0.45));  // above sx + sy = 0.9
    EXPECT_FALSE(IsUserPresetOutOfRange(0.2831, 0.2971));
    EXPECT_TRUE(IsUserPresetOutOfRange(0.0, 0.0));
    // Duv on both sides of the curve near 6500 K, just inside and just outside 0.02.
    const struct {
        double y;
        bool out;
    } sides[] = {{0.3630, false}, {0.3650, true}, {0.2880, false}, {0.2860, true}};
    for (const auto& c : sides) {
        double cct = 0.0, duv = 0.0;
        // Only feeds the failure message; the verdict comes from IsUserPresetOutOfRange alone.
        ComputeCctAndDuv(0.3127, c.y, &cct, &duv);
        EXPECT_EQ(IsUserPresetOutOfRange(0.3127, c.y), c.out) << c.y << ": duv " << duv << " at " << cct;
    }
    EXPECT_EQ(DefaultTargetLuminance(3), 640);
    EXPECT_EQ(DefaultTargetLuminance(20), 400);
    EXPECT_EQ(DefaultTargetLuminance(24), 0);
    EXPECT_EQ(DefaultTargetLuminance(99), 0);
}

// Primaries around a white that lies on the 9300K target point.
std::array<SensorMeasurement, 4> TargetWhiteReadings(float lr, float lg, float lb)
{
    // Chromaticities chosen so that the mix of the three at these luminances is (0.2831, 0.2971).
    const double xr = 0.64, yr = 0.33, xg = 0.30, yg = 0.60, xb = 0.15, yb = 0.06;
    // Turns chromaticity and luminance into tristimulus values by X = x / y * Y and Z = (1 - x -
    // y) / y * Y. Red at 200 gives X = 387.9 and Z = 18.2.
    const double Xr = xr / yr * lr, Zr = (1 - xr - yr) / yr * lr;
    const double Xg = xg / yg * lg, Zg = (1 - xg - yg) / yg * lg;
    const double Xb = xb / yb * lb, Zb = (1 - xb - yb) / yb * lb;
    // Light adds up per component, so the white is the sum of the three. For 200, 600 and 100 that
    // is X 937.9, Y 900 and Z 1434.8, a white at about (0.2866, 0.2750). Tests that check the
    // estimate's value replace this point with (0.2831, 0.2971).
    const double X = Xr + Xg + Xb, Y = lr + lg + lb, Z = Zr + Zg + Zb;
    const float wx = static_cast<float>(X / (X + Y + Z));
    const float wy = static_cast<float>(Y / (X + Y + Z));
    // The order is white, red, green, blue, the one in which the estimate reads them.
    return {Reading(static_cast<float>(Y), wx, wy), Reading(lr, 0.64f, 0.33f), Reading(lg, 0.30f, 0.60f),
            Reading(lb, 0.15f, 0.06f)};
}

TEST(CalibrationPageTexts, EstimateAtTargetWhiteIsTheSumLessMargin)
{
    // White measured where the primaries mix: r = b = 1, F = 1.
    std::array<SensorMeasurement, 4> readings = TargetWhiteReadings(200, 600, 100);
    // The white's own chromaticity is the target here.
    const float wx = readings[0].x, wy = readings[0].y;
    auto kr = [&](float xP, float yP) {
        const auto& r = readings[1];
        const auto& g = readings[2];
        const auto& b = readings[3];
        const float den = (xP - r.x) * (yP - b.y) - (yP - r.y) * (xP - b.x);
        return (r.y / g.y) * ((yP - g.y) * (xP - b.x) - (xP - g.x) * (yP - b.y)) / den;
    };
    // Moving the white onto the target: the estimate uses 0.2831, 0.2971; with the white there the
    // ratios equal one and the estimate is the margin of the sum.
    readings[0].x = 0.2831f;
    // The luminances stay 900 in all and 200, 600, 100 apart; only the white point moves. The
    // expected 850 is 95 percent of 900, which is 855, cut down to a multiple of ten.
    readings[0].y = 0.2971f;
    EXPECT_EQ(EstimateMaxLuminance(readings), 850);
    (void)wx;
    (void)wy;
    (void)kr;
    // With y at zero the green can't be scaled to its luminance, and the result is 0 instead of a
    // division by zero.
    std::array<SensorMeasurement, 4> dead = readings;
    dead[2].y = 0.0f;  // no green: not computable
    EXPECT_EQ(EstimateMaxLuminance(dead), 0);
}

TEST_F(CalibrationPageModelTest, DefaultTargetsOfModelThreeCheckOnly9300KAnd22)
{
    ScopedModelType model(3);
    CalibrationPageTargets shown;
    shown.gammaVisible = {false, true, true, false, true, false};
    shown.gammaChecked = {true, false, true, true, true, true};
    // Every row and several gamma boxes start checked, so the test shows that the defaults clear
    // boxes and do not merely set some.
    shown.rowChecked.fill(true);
    const CalibrationPageTargets t = CCalibrationPageModel::DefaultTargets(shown);
    EXPECT_EQ(t.luminance, "640");
    EXPECT_TRUE(t.gammaChecked[kGammaBox22]);
    EXPECT_FALSE(t.gammaChecked[kGammaBox24]);
    EXPECT_FALSE(t.gammaChecked[kGammaBoxS]);
    for (int i = 0; i < kTargetRows; ++i)
        EXPECT_EQ(t.rowChecked[static_cast<size_t>(i)], i == 1) << i;
    double x = 0.0;
    // For model type 3 the 9300K target has code 6; the tests on type 20 use 261 for it.
    GetTargetX(6, &x);
    EXPECT_EQ(t.rowX[1], FormatFourDecimals(x));
    EXPECT_EQ(t.userBaseCode, 6);
    EXPECT_FALSE(t.user1Checked);
}

TEST_F(CalibrationPageModelTest, TargetFileRoundTripsAndRangesRefuse)
{
    CalibrationPageTargets shown = CCalibrationPageModel::DefaultTargets(CalibrationPageTargets{});
    shown.gammaVisible = {true, true, true, true, false, false};
    shown.user2Visible = true;
    shown.user2Checked = true;
    shown.user2X = "0.3000";
    shown.rowChecked[3] = true;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qv_calpage_model";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "t.dsc").string();
    ASSERT_EQ(CCalibrationPageModel::SaveTargetFile(path, CCalibrationPageModel::BuildRecord(shown)), 0);

    CalibrationTarget loaded;
    ASSERT_EQ(CCalibrationPageModel::LoadTargetFile(path, loaded), 0);
    EXPECT_EQ(loaded.ModelType, 20);
    EXPECT_TRUE(CCalibrationPageModel::IsTargetInRange(loaded));
    // Starts out empty, so that each value compared below must have come through the file.
    CalibrationPageTargets back;
    CCalibrationPageModel::ApplyRecord(loaded, back);
    EXPECT_EQ(back.luminance, shown.luminance);
    EXPECT_EQ(back.gammaChecked, shown.gammaChecked);
    EXPECT_EQ(back.rowChecked, shown.rowChecked);
    EXPECT_EQ(back.rowX, shown.rowX);
    EXPECT_TRUE(back.user2Checked);
    EXPECT_EQ(back.user2X, "0.3000");

    // A 9300K x outside its accepted range is refused even when the row is unchecked.
    CalibrationTarget wrong = loaded;
    // Only the 9300K entry is altered, and its check mark is removed as well, so the refusal can
    // come from nothing but the x of 0.5.
    for (auto& entry : wrong.ColorTemperatures) {
        if (entry.Code == 261) {
            entry.Checked = 0;
            entry.Sx = 0.5;
        }
    }
    EXPECT_FALSE(CCalibrationPageModel::IsTargetInRange(wrong));
    CalibrationTarget user = loaded;
    user.UserColorTemperatures[0].Sy = 0.55;
    EXPECT_FALSE(CCalibrationPageModel::IsTargetInRange(user));
    // A coordinate that is no number is refused like one out of range, in the file and in memory.
    {
        std::ifstream saved(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        for (const char* key : {"sx=\"", "sy=\""}) {
            for (const char* bad : {"nan", "inf", "-inf"}) {
                std::string changed = bytes;
                // Finds the first such attribute and steps past its opening quote; the replace
                // then covers everything up to the closing quote. Just one coordinate in the file
                // becomes unreadable as a number.
                const size_t at = changed.find(key) + std::string(key).size();
                changed.replace(at, changed.find('"', at) - at, bad);
                const std::string badPath = (dir / "bad.dsc").string();
                // The stream is a temporary that is flushed and closed at the end of this
                // statement, so the load below sees the complete file.
                std::ofstream(badPath, std::ios::binary | std::ios::trunc) << changed;
                CalibrationTarget read;
                // Loading succeeds: the text is well formed, and it is the range check that must
                // turn the value down.
                ASSERT_EQ(CCalibrationPageModel::LoadTargetFile(badPath, read), 0);
                EXPECT_FALSE(CCalibrationPageModel::IsTargetInRange(read)) << key << bad;
            }
        }
        // NaN compares false with everything, so a check of the form "below minimum or above
        // maximum" would let it through. HUGE_VAL is infinity for a double.
        for (double bad : {std::nan(""), HUGE_VAL}) {
            CalibrationTarget row = loaded;
            row.ColorTemperatures[0].Sy = bad;
            EXPECT_FALSE(CCalibrationPageModel::IsTargetInRange(row));
            CalibrationTarget own = loaded;
            own.UserColorTemperatures[0].Sx = bad;
            EXPECT_FALSE(CCalibrationPageModel::IsTargetInRange(own));
        }
    }

    // A file cut inside a section reads as a failure; a missing one as the file error.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string cutPath = (dir / "cut.dsc").string();
    // Keeps everything before the first closing tag of a colour temperature section, so that
    // section is opened but never ended.
    std::ofstream(cutPath, std::ios::binary) << text.substr(0, text.find("[/ColorTemperature"));
    CalibrationTarget cut;
    EXPECT_LT(CCalibrationPageModel::LoadTargetFile(cutPath, cut), 0);
    EXPECT_EQ(CCalibrationPageModel::LoadTargetFile((dir / "none.dsc").string(), cut), E_DSC_READ_EXCEPTION);

    // A save that cannot be written leaves nothing behind.
    const std::string badPath = (dir / "missing" / "x.dsc").string();
    EXPECT_LT(CCalibrationPageModel::SaveTargetFile(badPath, loaded), 0);
    EXPECT_FALSE(std::filesystem::exists(badPath));
    std::filesystem::remove_all(dir);
}

TEST_F(CalibrationPageModelTest, TestMeasurementRunsUntilStoppedAndReconnectsAfterAFailure)
{
    CFakeMeterFactory factory(m_display);
    ScopedCalibrationSensorFactory use(factory);
    auto model = MakeModel();
    // Type 0 stands for no meter, and the connection is refused.
    EXPECT_EQ(model->ConnectSensor(0), -1);
    // Has to come before the job: it marks the measurement as running, and the job goes on until
    // the mark is taken back, here by the sink at its third reading.
    model->BeginTestMeasurement();
    EXPECT_EQ(model->TestMeasurementJob(SensorTypeSpyder4), 0);
    EXPECT_EQ(m_sink.readings.size(), 3u);
    EXPECT_TRUE(m_sink.connected);
    EXPECT_FALSE(model->IsTestMeasuring());

    // Cancel pressed before the job's thread got going: one reading, and the job ends.
    m_sink.readings.clear();
    m_sink.stopAfter = 5;
    model->BeginTestMeasurement();
    model->StopTestMeasurement();
    EXPECT_EQ(model->TestMeasurementJob(SensorTypeSpyder4), 0);
    // One reading, not none: the job measures first and looks at the stop afterwards. A stop that
    // came early is thus not overwritten when the job starts.
    EXPECT_EQ(m_sink.readings.size(), 1u);

    // The same meter already held is kept; a failing reading releases and reconnects it.
    const int created = factory.CreatedCount();
    EXPECT_EQ(model->ConnectSensor(SensorTypeSpyder4), 0);
    EXPECT_EQ(factory.CreatedCount(), created);
    // The cast holds because the scoped factory hands out nothing but fake meters. The limit of
    // 100 readings set next keeps the sink from ending the job before the meter fails.
    static_cast<CFakeMeter*>(model->Manager().GetSensor())->SetFailAfter(1);
    m_sink.stopAfter = 100;
    model->BeginTestMeasurement();
    EXPECT_LT(model->TestMeasurementJob(SensorTypeSpyder4), 0);
    // Exactly one new meter, and only one alive: the failed one was released and not merely
    // replaced in the manager while still held elsewhere. The job nevertheless returns the
    // failure.
    EXPECT_EQ(factory.CreatedCount(), created + 1);
    EXPECT_EQ(factory.AliveCount(), 1);
    EXPECT_TRUE(m_sink.connected);
}

TEST_F(CalibrationPageModelTest, ZeroCalibrationFailureReconnectsNotPerformed)
{
    CFakeMeterFactory factory(m_display);
    ScopedCalibrationSensorFactory use(factory);
    auto model = MakeModel();
    EXPECT_TRUE(model->NeedsZeroCalibrationFirst(SensorTypeCA210));
    EXPECT_FALSE(model->NeedsZeroCalibrationFirst(SensorTypeSpyder5));
    // No meter was connected before this call, so the job makes the connection itself.
    EXPECT_EQ(model->ZeroCalibrationJob(SensorTypeCA210), 0);
    EXPECT_TRUE(m_sink.zeroPerformed);
    EXPECT_FALSE(model->NeedsZeroCalibrationFirst(SensorTypeCA210));

    // Releases the calibrated meter, so the next part starts with a different type that has no
    // zero calibration yet.
    model->DisconnectSensor();
    ASSERT_EQ(model->ConnectSensor(SensorTypeCA410), 0);
    static_cast<CFakeMeter*>(model->Manager().GetSensor())->SetZeroCalibrationFails(true);
    EXPECT_LT(model->ZeroCalibrationJob(SensorTypeCA410), 0);
    EXPECT_FALSE(m_sink.zeroPerformed);
    // The failure leaves a connected meter behind, so the user can try again without connecting by
    // hand.
    EXPECT_NE(model->Manager().GetSensor(), nullptr);
}

// ---- Run ----

CalibrationPageTargets RunTargets()
{
    CalibrationPageTargets t;
    t.gammaVisible = {true, true, true, true, false, false};
    // The defaults are worked out from the visible gamma boxes, so visibility is set before this
    // call. The luminance of 300 is set after it, or the default would replace it.
    t = CCalibrationPageModel::DefaultTargets(t);
    t.user1Visible = true;
    t.user2Visible = true;
    t.luminance = "300";
    return t;
}

TEST_F(CalibrationPageModelTest, SecondGenerationRunCompletesAndKeepsTheReachedLuminance)
{
    CFakeMeterFactory factory(m_display);
    ScopedCalibrationSensorFactory use(factory);
    AddCurrentDisplay();
    // Stands for the mode the user had chosen; the run must switch back to it at the end.
    m_port.SetPictureModeValue(304);
    auto model = MakeModel();
    CalibrationPageTargets targets = RunTargets();
    targets.gammaChecked[kGammaBox24] = false;
    ASSERT_EQ(model->RunCalibration(SensorTypeCA410, targets, nullptr), 0);
    // The last position must be 100 even though the 2.4 table is left out, which shows that
    // skipped work still counts as progress.
    EXPECT_EQ(m_sink.positions.back(), 100);
    EXPECT_EQ(m_sink.texts.front(), "Calibration.Initializing");
    // The calculator lives for one run only.
    EXPECT_EQ(model->Manager().GetCalculator(), nullptr);
    EXPECT_NE(model->Manager().GetSensor(), nullptr);  // the meter stays connected
    // The 2.4 table is neither opened nor sent; the 2.2 one is.
    int gms1 = 0;
    for (const auto& frame : m_port.SentFrames()) {
        const std::string text = CSimCalibrationDisplayPort::DescribeFrame(frame);
        gms1 += text.find("VWB:GMS1") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(gms1, 1);
    EXPECT_FALSE(Saw("SetGamma 258"));
    EXPECT_TRUE(Saw("SetGamma 257"));
    EXPECT_EQ(Last("SetPictureMode"), "SetPictureMode 304");
    EXPECT_EQ(Last("SetTestPattern"), "SetTestPattern 0 1 1");
    // The user's mode keeps the 9300K white at the backlight the last adjustment reached: the
    // target luminance, as near as a backlight step allows.
    EXPECT_EQ(Last("SetColorTemperature"), "SetColorTemperature 261");
    EXPECT_EQ(m_display.GetColorTemperature(), 261);
    const double reached = m_display.CurrentLight().Y;
    EXPECT_NEAR(reached, 300.0, 3.0);
    // Read before the loop, which changes the backlight. Neither one step down nor one step up may
    // come nearer to 300 than the luminance reached.
    const int backlight = m_display.GetLuminanceControl();
    for (const int neighbour : {backlight - 1, backlight + 1}) {
        m_display.SetLuminanceControl(neighbour);
        EXPECT_LE(std::abs(reached - 300.0), std::abs(m_display.CurrentLight().Y - 300.0)) << neighbour;
    }
}

TEST_F(CalibrationPageModelTest, SkippedGammaKindsSendNothingButKeepTheirShare)
{
    CFakeMeterFactory factory(m_display);
    ScopedCalibrationSensorFactory use(factory);
    AddCurrentDisplay();
    auto model = MakeModel();
    ASSERT_EQ(model->ConnectSensor(SensorTypeCA410), 0);
    // SendGammaTables is called directly here, without the run around it, so the test sets up the
    // meter and calculator that the run would have provided.
    ASSERT_EQ(model->Manager().CreateCalculator(nullptr), 0);
    CalibrationPageTargets targets = RunTargets();  // model group 4: 2.4 and 2.6 unchecked
    // Drops the commands of the setup. The sent frames are compared with their count from before
    // instead.
    m_port.ClearCommands();
    const size_t framesBefore = m_port.SentFrames().size();
    struct Case {
        int code;
        double share;
    };
    // Unchecked kinds still add 6 to the progress, so the bar reaches its end whatever is
    // selected. Code 7 carries no share and leaves it at 0; 261 adds 6 but sends nothing either.
    for (const Case& c : {Case{258, 6.0}, Case{259, 6.0}, Case{7, 0.0}, Case{261, 6.0}}) {
        double progress = 0.0;
        EXPECT_EQ(model->SendGammaTables(c.code, targets, &progress), 0) << c.code;
        EXPECT_EQ(progress, c.share) << c.code;
    }
    EXPECT_EQ(m_port.CountOf("SetGamma"), 0u);
    EXPECT_EQ(m_port.SentFrames().size(), framesBefore);
    // The calculator is finished before it is deleted, by hand here because no run does it.
    model->Manager().GetCalculator()->Finish();
    model->Manager().DeleteCalculator();
}

TEST_F(CalibrationPageModelTest, EmptyLuminanceEndsTheRunWithTheDisplayRestored)
{
    CFakeMeterFactory factory(m_display);
    ScopedCalibrationSensorFactory use(factory);
    AddCurrentDisplay();
    m_display.SetLuminanceControl(45);
    auto model = MakeModel();
    CalibrationPageTargets targets = RunTargets();
    // An empty text gives no target to adjust to. The run has already changed the display by then,
    // so the checks below are about the way back.
    targets.luminance = "";
    EXPECT_EQ(model->RunCalibration(SensorTypeCA410, targets, nullptr), E_UNEXPECTED);
    EXPECT_EQ(Last("SetBackLight"), "SetBackLight 45");  // a failed run keeps the user's backlight
    EXPECT_EQ(Last("SetTestPattern"), "SetTestPattern 0 1 1");
    // The last such command must be the one with 0, so that the display isn't left in the state
    // the run put it in.
    EXPECT_EQ(Last("SetQXRBeginEnd"), "SetQXRBeginEnd 0");
    EXPECT_EQ(model->Manager().GetCalculator(), nullptr);
}

TEST_F(CalibrationPageModelTest, FailedCalculatorCreationStillRestoresTheDisplay)
{
    CFakeMeterFactory factory(m_display);
    ScopedCalibrationSensorFactory use(factory);
    AddCurrentDisplay();
    m_port.SetPictureModeValue(304);
    // The error number is chosen by the test, and the same -5 has to come out of the run: the code
    // is passed on, and a restore that works must not hide it.
    m_port.FailOperation("SetColorTemperature", -5);
    auto model = MakeModel();
    EXPECT_EQ(model->RunCalibration(SensorTypeCA410, RunTargets(), nullptr), -5);
    EXPECT_EQ(Last("SetPictureMode"), "SetPictureMode 304");
    EXPECT_EQ(Last("SetTestPattern"), "SetTestPattern 0 1 1");
}

TEST_F(CalibrationPageModelTest, FirstGenerationRunAlwaysSendsTheTwoTwoTables)
{
    ScopedModelType model3(3);
    SimPhotometricDisplay display(SimPhotometricDisplay::Generation::First, FirstGenerationPanel());
    CSimCalibrationDisplayPort port(display);
    CSimColorPanelWindows windows(display);
    CFakeMeterFactory factory(display);
    ScopedCalibrationSensorFactory use(factory);
    AddCurrentDisplay();
    // Built by hand, since MakeModel would tie the model to the fixture's second-generation port.
    // Display, port, windows and factory are all local ones for the first generation.
    CCalibrationPageModel model(&port, GetDisplayDeviceManager());
    model.SetSink(&m_sink);
    CalibrationPageTargets targets;
    targets.gammaVisible = {false, true, true, false, true, false};
    targets = CCalibrationPageModel::DefaultTargets(targets);
    targets.gammaChecked[kGammaBox22] = false;  // the 2.2 table goes whatever the box says
    targets.luminance = "300";
    ASSERT_EQ(model.RunCalibration(SensorTypeCA410, targets, &windows), 0);
    EXPECT_GE(port.CountOf("SetGammaTable"), 1u);
    EXPECT_TRUE(std::find(port.Commands().begin(), port.Commands().end(), "SetGammaTable 4") !=
                port.Commands().end());
    // The display must have left calibration mode when the run ends.
    EXPECT_EQ(port.CalibrationMode(), 0);
}

// ---- Estimate ----

class EstimateTest : public CalibrationPageModelTest {
protected:
    // Expects white, red, green, blue. Call it before the job creates its meter, because the meter
    // copies the script at that moment.
    void Script(const std::array<SensorMeasurement, 4>& readings)
    {
        m_factory.script.assign(readings.begin(), readings.end());
    }
    ScriptedMeterFactory m_factory;
    ScopedCalibrationSensorFactory m_use{m_factory};
};

TEST_F(EstimateTest, EstimateIsStoredUpToAThousandAndShownAbove)
{
    CPellarDisplayDevice& display = AddCurrentDisplay();
    auto model = MakeModel();
    struct Case {
        float lg;
        int shown;
        bool stored;
    };
    // LR 200 and LB 100 beside a green that brings the sum to 1004.6 and to 1100.
    for (const Case& c : {Case{600.0f, 850, true}, Case{704.6f, 950, true}, Case{800.0f, 1040, false}}) {
        std::array<SensorMeasurement, 4> r = TargetWhiteReadings(200, c.lg, 100);
        r[0].x = 0.2831f;
        r[0].y = 0.2971f;
        // Primaries whose mix at these luminances is the target point.
        Script(r);
        // Forces a new meter, which takes the script just set; the one still held would go on with
        // the readings of the previous case.
        model->DisconnectSensor();
        int estimate = 0;
        ASSERT_EQ(model->EstimateMaxLuminanceJob(SensorTypeSpyder4, &estimate), 0);
        EXPECT_EQ(estimate, c.shown);
        EXPECT_EQ(m_sink.shownEstimate, c.shown);
        EXPECT_EQ(display.GetEstimatedMaxLuminance(), c.stored ? c.shown : 950);
    }
}

TEST_F(EstimateTest, DicomIsMeasuredInStandardAndEverythingReturns)
{
    ScopedModelType model10(10);  // picture-mode family 4 with local dimming
    // Both properties come from the model type. Should the tables change, the test stops here and
    // does not go on with a model that lacks what it is about.
    ASSERT_EQ(GetPictureModeFamily(), 4);
    ASSERT_TRUE(ModelHasLocalDimming());
    CPellarDisplayDevice& display = AddCurrentDisplay();
    // Makes the state known as off, so the restore can put back 0. Compare the target measurement
    // below, where an unknown state ends up as 1.
    display.SetLocalDimmingState(0);
    m_port.SetPictureModeValue(305);
    m_display.SetColorTemperature(258);
    m_display.SetLuminanceControl(40);
    std::array<SensorMeasurement, 4> r = TargetWhiteReadings(200, 600, 100);
    Script(r);
    auto model = MakeModel();
    int estimate = 0;
    ASSERT_EQ(model->EstimateMaxLuminanceJob(SensorTypeSpyder4, &estimate), 0);
    EXPECT_TRUE(Saw("SetPictureMode 302"));
    EXPECT_EQ(Last("SetPictureMode"), "SetPictureMode 305");
    EXPECT_EQ(Last("SetColorTemperature"), "SetColorTemperature 258");
    EXPECT_EQ(Last("SetBackLight"), "SetBackLight 40");
    EXPECT_EQ(Last("SetLocalDimming"), "SetLocalDimming 0");  // as it was, not forced on
    EXPECT_EQ(Last("SetTestPattern"), "SetTestPattern 0 1 1");
}

TEST_F(EstimateTest, UnreadColourTemperatureIsNotWrittenBack)
{
    AddCurrentDisplay();
    // Fails the read of the current value, the first half of save and restore. Without a saved
    // value there is nothing to write back, and writing anyway would change the user's setting.
    m_port.FailOperation("GetColorTemperature", -1);
    auto model = MakeModel();
    EXPECT_EQ(model->EstimateMaxLuminanceJob(SensorTypeSpyder4, nullptr), -1);
    EXPECT_EQ(m_port.CountOf("SetColorTemperature"), 0u);
    EXPECT_EQ(m_port.CountOf("SetBackLight"), 0u);
    // The test pattern is switched off even on this early exit, independently of what could be
    // read.
    EXPECT_EQ(Last("SetTestPattern"), "SetTestPattern 0 1 1");
    EXPECT_EQ(m_factory.last, nullptr);  // no meter was needed
}

// ---- Target measurement ----

TEST_F(EstimateTest, TargetMeasurementFillsTheTargetsFromTheReadings)
{
    AddCurrentDisplay();
    std::vector<int> codes;
    GetOfferedColorTemperatures(codes);
    // One reading for each offered colour temperature, in the order the job measures them, then
    // one for each user preset. Only 261 gets 350, so the luminance in the result shows which row
    // it was taken from.
    for (const int code : codes) {
        double x = 0.0, y = 0.0;
        GetTargetX(code, &x);
        GetTargetY(code, &y);
        m_factory.script.push_back(Reading(code == 261 ? 350.0f : 300.0f, static_cast<float>(x), static_cast<float>(y)));
    }
    m_factory.script.push_back(Reading(300, 0.31f, 0.32f));
    m_factory.script.push_back(Reading(300, 0.33f, 0.34f));
    m_display.SetColorTemperature(259);
    auto model = MakeModel();
    CalibrationPageTargets targets = RunTargets();
    // Emptied so that the texts compared below can only come from the measurement, not from the
    // defaults.
    targets.rowX.fill("");
    ASSERT_EQ(model->MeasureTargetJob(SensorTypeSpyder4, targets), 0);
    EXPECT_EQ(targets.luminance, "350");
    double x = 0.0;
    GetTargetX(codes[3], &x);
    EXPECT_EQ(targets.rowX[3], FormatFourDecimals(static_cast<float>(x)));
    EXPECT_EQ(targets.user1X, "0.3100");
    EXPECT_EQ(targets.user2Y, "0.3400");
    EXPECT_EQ(Last("SetColorTemperature"), "SetColorTemperature 259");
    EXPECT_TRUE(model->MeasureErrorKey().empty());
}

TEST_F(EstimateTest, TargetMeasurementFailuresChangeNoTargetAndRestore)
{
    ScopedModelType model10(10);  // luminance limit, local dimming, picture-mode family 4
    AddCurrentDisplay();
    std::vector<int> codes;
    GetOfferedColorTemperatures(codes);
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    GetTargetX(codes[0], &x0);
    GetTargetY(codes[0], &y0);
    GetTargetX(codes[1], &x1);
    GetTargetY(codes[1], &y1);
    auto model = MakeModel();
    // Kept for comparison: a failing job may have taken some readings already but must not have
    // written any of them into the targets.
    const CalibrationPageTargets before = RunTargets();

    // The 9300K reading not above the 10700K one.
    m_factory.script = {Reading(300, static_cast<float>(x0), static_cast<float>(y0)),
                        Reading(300, static_cast<float>(x0), static_cast<float>(y0))};
    CalibrationPageTargets targets = before;
    EXPECT_EQ(model->MeasureTargetJob(SensorTypeSpyder4, targets), -1);
    EXPECT_EQ(model->MeasureErrorKey(), "Error.FailMeasureOutofRangeColorTemp");
    EXPECT_EQ(targets.rowX, before.rowX);

    // A 9300K brighter than the model allows.
    double minimum = 0.0, maximum = 0.0;
    GetLuminanceRange(&minimum, &maximum);
    m_factory.script = {Reading(300, static_cast<float>(x0), static_cast<float>(y0)),
                        Reading(static_cast<float>(maximum + 50), static_cast<float>(x1), static_cast<float>(y1))};
    m_display.SetColorTemperature(258);
    // The second script has to reach a fresh meter. The targets, by contrast, are carried over,
    // still unchanged after the first failure.
    model->DisconnectSensor();
    EXPECT_EQ(model->MeasureTargetJob(SensorTypeSpyder4, targets), -1);
    EXPECT_EQ(model->MeasureErrorKey(), "Error.FailMeasureOutofRangeLuminance");
    EXPECT_EQ(targets.luminance, before.luminance);
    EXPECT_EQ(Last("SetColorTemperature"), "SetColorTemperature 258");
    EXPECT_EQ(Last("SetTestPattern"), "SetTestPattern 0 1 1");

    // DICOM is refused before anything is measured; local dimming, state unknown, goes on.
    m_port.SetPictureModeValue(305);
    // The earlier attempts also sent restore commands; without clearing them, the checks below
    // could find those old lines.
    m_port.ClearCommands();
    model->DisconnectSensor();
    // Still points to a meter from the attempts above, so it is reset to make a null afterwards
    // mean that none was created.
    m_factory.last = nullptr;
    EXPECT_EQ(model->MeasureTargetJob(SensorTypeSpyder4, targets), -1);
    EXPECT_EQ(model->MeasureErrorKey(), "Error.FailMeasureTargetDicom");
    EXPECT_EQ(m_factory.last, nullptr);
    EXPECT_EQ(Last("SetLocalDimming"), "SetLocalDimming 1");
    // Even a refusal before the first reading goes through the restore.
    EXPECT_EQ(Last("SetColorTemperature"), "SetColorTemperature 258");
}

}  // namespace
