/*
 * Runs the colour temperature calculation, the Spyder and i1Pro meter classes and the sensor
 * factory against simulated libraries. In the Spyder tests, SpyderSim and the meter object share
 * the state of one loaded library: the test attaches a light and scripts readings or failures
 * through the control interface, drives the meter through Open, Measure and Close, then compares
 * the stored measurement and the library's call log. The i1Pro tests do the same through a library
 * object held by the fixture. The last test takes its light from a served display wall instead, so
 * the reading has to follow the settings of the display being measured.
 */
#include "model/calibrationi1procontrol.h"
#include "model/calibrationmanager.h"
#include "model/calibrationspyder4control.h"
#include "model/calibrationspyder5control.h"
#include "model/calibrationspyderxcontrol.h"
#include "model/calibrationtargets.h"
#include "model/cctfromxyz.h"
#include "platform/dllloader.h"
#include "platform/meters/spyderentries.h"
#include "sim/simdisplaywall.h"
#include "sim/simphotometricbridge.h"
#include "sim/simsceneserver.h"
#include "sim/vendors/simi1prolibrary.h"
#include "sim/vendors/simdisplaylight.h"
#include "sim/vendors/simspydercontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Holds the simulated library the meter class loads, so that its state outlives the meter object.
class SpyderSim {
public:
    explicit SpyderSim(const SpyderModel& model)
    {
        // Load must come first, because the control function is looked up in the library it loads.
        // The reset that follows clears whatever an earlier test left in the library's state.
        EXPECT_EQ(SpyderMeter::Load(m_library, model), S_OK) << model.folder;
        const auto control = m_library.GetFunction<SimSpyderControlFunction>(kSimSpyderControlSymbol);
        m_control = control ? control() : nullptr;
        if (m_control)
            m_control->Reset();
    }
    // The destructor body runs before the members are destroyed, so the library is still loaded
    // while its control object is reset. The object belongs to the library and is not deleted
    // here.
    ~SpyderSim()
    {
        if (m_control)
            m_control->Reset();
    }
    ISimSpyderControl& operator*() { return *m_control; }
    ISimSpyderControl* operator->() { return m_control; }

private:
    CDllLoader m_library;
    ISimSpyderControl* m_control = nullptr;
};

size_t Count(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

SimXyz D65{95.047, 100.0, 108.883};

// X, Y, Z of a CIE 1960 (u, v) point at luminance Y.
SimXyz FromUv(double u, double v, double Y)
{
    // Inverts the 1960 u, v projection to x, y and then scales to Y. For u 0.36, v 0.36 and Y 100,
    // d is 1.84, x is 0.587 and y is 0.391, which gives X 150, Y 100 and Z about 5.6. A v of zero
    // would make y zero and the divisions below meaningless.
    const double d = 2.0 * u - 8.0 * v + 4.0;
    const double x = 3.0 * u / d;
    const double y = 2.0 * v / d;
    return {x / y * Y, Y, (1.0 - x - y) / y * Y};
}

// The point of an isotemperature line at distance d from its locus point (positive above it).
SimXyz OffLocus(int line, double d)
{
    const IsotemperatureLine& l = IsotemperatureLineTable[line];
    // Dividing by n makes (t, 1) a step of length 1, so d is a true distance in the u, v plane.
    // With t at -0.75, n is 1.25, and a d of 0.02 moves u by -0.012 and v by +0.016.
    const double n = std::sqrt(1.0 + l.t * l.t);
    return FromUv(l.u + d * l.t / n, l.v + d / n, 100.0);
}

}  // namespace

// Accepted points are checked first, then points outside the limits, where both results must be
// -1. A distance of 0.019 from the locus is still accepted and 0.03 is not, on either side.
TEST(CctFromXyz, FollowsTheLocusWithinItsLimits)
{
    double t = 0.0;
    double duv = 0.0;
    ComputeCctAndDuvFromXYZ(D65.X, D65.Y, D65.Z, &t, &duv);
    EXPECT_EQ(static_cast<int>(t), 6503);
    EXPECT_NEAR(duv, 0.0032, 0.0002);

    // The 9300K target chromaticity x 0.2831, y 0.2971 at Y 100.
    const double Y = 100.0;
    // X is x / y * Y and Z is (1 - x - y) / y * Y, here about 95.3 and 141.3.
    ComputeCctAndDuvFromXYZ(0.2831 / 0.2971 * Y, Y, (1.0 - 0.2831 - 0.2971) / 0.2971 * Y, &t, &duv);
    EXPECT_NEAR(t, 9306.0, 5.0);

    // 150 mired is 6667 K.
    const SimXyz near = OffLocus(15, 0.019);
    ComputeCctAndDuvFromXYZ(near.X, near.Y, near.Z, &t, &duv);
    EXPECT_NEAR(t, 6667.0, 1.0);
    EXPECT_NEAR(duv, 0.019, 0.0005);

    struct Case {
        const char* what;
        SimXyz xyz;
    };
    for (const Case& c : {Case{"0.03 off the locus", OffLocus(15, 0.03)},
                          Case{"0.03 below the locus", OffLocus(15, -0.03)},
                          Case{"redder than 1562 K", FromUv(0.36, 0.36, Y)},
                          Case{"above 100 000 K", FromUv(0.18035, 0.26475, Y)}}) {
        SCOPED_TRACE(c.what);
        ComputeCctAndDuvFromXYZ(c.xyz.X, c.xyz.Y, c.xyz.Z, &t, &duv);
        EXPECT_EQ(t, -1.0);
        EXPECT_EQ(duv, -1.0);
    }
    // Black has no chromaticity, since X + Y + Z is zero and x and y would be 0 / 0. It must give
    // the same -1 as a point out of range.
    ComputeCctAndDuvFromXYZ(0.0, 0.0, 0.0, &t, &duv);
    EXPECT_EQ(t, -1.0);
}

TEST(CctFromXyz, AllZeroReadingStoresDarkWithoutTemperature)
{
    // Starting from fives shows that each field checked below was really written: zero for the
    // luminance and chromaticity, -1 for the temperature and duv.
    SensorMeasurement m{5.0f, 5, 5.0f, 5.0f, 5.0f};
    StoreXyzReading(0.0, 0.0, 0.0, m);
    EXPECT_EQ(m.Lv, 0.0f);
    EXPECT_EQ(m.T, -1);
    EXPECT_EQ(m.duv, -1.0f);
    EXPECT_EQ(m.x, 0.0f);
    EXPECT_EQ(m.y, 0.0f);
}

// The light is built from the display, so the display has to be declared first. Both outlive the
// meter and SpyderSim objects, which are local to the test bodies.
struct SpyderMeterTest : testing::Test {
    SimPhotometricDisplay display{SimPhotometricDisplay::Generation::Second};
    CSimDisplayLight light{display};
};

// The limit for a second reading is a Y of 4.0, itself excluded: 3.999 is read at 120 and again at
// 300, and the second value, 20, is stored. At 4.0 the first value is kept and the scripted 20 is
// not used.
TEST_F(SpyderMeterTest, DimReadingIsReadAgainAtTheLongerIntegration)
{
    SpyderSim sim(kSpyder4Model);
    sim->Attach(&light, 0x400);
    CCalibrationSpyder4Control meter(SensorTypeSpyder4);
    ASSERT_EQ(meter.Open(), 0);
    EXPECT_TRUE(sim->IsLedOn());
    struct Case {
        double firstY;
        size_t reads;
        float storedY;
    };
    for (const Case& c : {Case{3.999, 2, 20.0f}, Case{4.0, 1, 4.0f}}) {
        SCOPED_TRACE(c.firstY);
        sim->ScriptReadings({{c.firstY, c.firstY, c.firstY}, {20.0, 20.0, 20.0}});
        // The call log runs on through the whole test, so its length is noted here to cut out the
        // calls of this one Measure.
        const size_t before = sim->Calls().size();
        SensorMeasurement m;
        ASSERT_EQ(meter.Measure(&m), 0);
        const std::vector<std::string> all = sim->Calls();
        const std::vector<std::string> calls(all.begin() + static_cast<long>(before), all.end());
        // One call selects the calibration, and the rest are the readings.
        ASSERT_EQ(calls.size(), 1 + c.reads);
        EXPECT_EQ(calls[0], "DC_UseCalibration 2");
        EXPECT_EQ(calls[1], "DC_GetXYZ 120");
        if (c.reads == 2) {
            EXPECT_EQ(calls[2], "DC_GetXYZ 300");
        }
        EXPECT_FLOAT_EQ(m.Lv, c.storedY);
    }
    EXPECT_EQ(meter.Close(), 0);
    EXPECT_FALSE(sim->IsLedOn());
    EXPECT_FALSE(sim->IsStarted());
    const std::vector<std::string> calls = sim->Calls();
    // The startup argument is 0x400, the number given to Attach. The LED can be switched only
    // between startup and shutdown, so it goes on second and off next to last.
    EXPECT_EQ(calls[0], "DC_Startup 1024");
    EXPECT_EQ(calls[1], "DC_SetLED 1 255");
    EXPECT_EQ(calls[calls.size() - 2], "DC_SetLED 0 0");
    EXPECT_EQ(calls.back(), "DC_Shutdown");
}

// Unlike the Spyder4, this meter does not read a dim display twice. The first scripted reading has
// a Y of 1.0, and two Measure calls still make two readings in total; a repeat would have used up
// the D65 value early and made a third.
TEST_F(SpyderMeterTest, SpyderXReadsOnceAndComputesItsValues)
{
    SpyderSim sim(kSpyderXModel);
    sim->Attach(&light, 0xA00);
    CCalibrationSpyderXControl meter(SensorTypeSpyderX);
    EXPECT_EQ(meter.NeedsZeroCalibration(), 0);
    EXPECT_EQ(meter.ZeroCalibrate(), -1);
    EXPECT_EQ(meter.GetMeasureDuration(), 300);
    ASSERT_EQ(meter.Open(), 0);
    sim->ScriptReadings({{1.0, 1.0, 1.0}, D65});
    SensorMeasurement m;
    ASSERT_EQ(meter.Measure(&m), 0);
    ASSERT_EQ(meter.Measure(&m), 0);
    EXPECT_EQ(Count(sim->Calls(), "DCX_GetXYZ"), 2u);
    EXPECT_EQ(Count(sim->Calls(), "DCX_UseCalibration 1"), 2u);
    EXPECT_FLOAT_EQ(m.Lv, 100.0f);
    EXPECT_EQ(m.T, 6503);
    EXPECT_NEAR(m.duv, 0.0032, 0.0002);
    EXPECT_NEAR(m.x, 0.3127, 0.0001);
    EXPECT_NEAR(m.y, 0.3290, 0.0001);

    sim->ScriptReadings({{0.0, 0.0, 0.0}});
    // Nines in the record show that the dark reading overwrites the old values instead of leaving
    // them.
    m = SensorMeasurement{9.0f, 9, 9.0f, 9.0f, 9.0f};
    ASSERT_EQ(meter.Measure(&m), 0);
    EXPECT_EQ(m.Lv, 0.0f);
    EXPECT_EQ(m.T, -1);
    EXPECT_EQ(meter.Close(), 0);
    EXPECT_EQ(Count(sim->Calls(), "DCX_Shutdown"), 1u);
}

// Goes through the failures in the order a user could meet them: no meter, the wrong meter, one
// that stops answering, a refused calibration and a refused shutdown. Each failed Open uses a
// meter object in its own scope, so it is gone before the next one is opened.
TEST_F(SpyderMeterTest, FaultsOfTheLibraryFailOpenOrMeasure)
{
    SpyderSim sim(kSpyder5Model);
    {
        CCalibrationSpyder5Control absent(SensorTypeSpyder5);
        EXPECT_EQ(absent.Open(), -1);
        // A meter that did not open must return -1 here, even with a null record.
        EXPECT_EQ(absent.Measure(nullptr), -1);
    }
    sim->Attach(&light, 0x400);  // a Spyder4 on the Spyder5 library
    {
        CCalibrationSpyder5Control other(SensorTypeSpyder5);
        EXPECT_EQ(other.Open(), -1);
    }
    sim->Attach(&light, 0x500);
    CCalibrationSpyder5Control meter(SensorTypeSpyder5);
    ASSERT_EQ(meter.Open(), 0);
    // The LED command seen on the Spyder4 is not sent to a Spyder5.
    EXPECT_EQ(Count(sim->Calls(), "DC_SetLED 1 255"), 0u);
    SensorMeasurement m;
    EXPECT_EQ(meter.Measure(&m), 0);
    EXPECT_GT(m.Lv, 100.0f);
    sim->SetSilent(true);
    EXPECT_EQ(meter.Measure(&m), -1);
    // The meter answers again before the next failure is set, so that the -1 below can come only
    // from the calibration call.
    sim->SetSilent(false);
    sim->FailEntry("DC_UseCalibration");
    EXPECT_EQ(meter.Measure(&m), -1);
    // A failed shutdown is not reported: Close returns 0 and the meter counts as closed. The i1Pro
    // class differs, as it stays open when its close fails.
    sim->FailEntry("DC_Shutdown");
    EXPECT_EQ(meter.Close(), 0);
    EXPECT_EQ(meter.IsOpen(), 0);
}

// Switching on the LED is part of opening a Spyder4. When it is refused, Open fails as a whole and
// the meter is left closed, though the startup before it was not made to fail.
TEST_F(SpyderMeterTest, Spyder4WhoseLedRefusesDoesNotOpen)
{
    SpyderSim sim(kSpyder4Model);
    sim->Attach(&light, 0x400);
    sim->FailEntry("DC_SetLED");
    CCalibrationSpyder4Control meter(SensorTypeSpyder4);
    EXPECT_EQ(meter.Open(), -1);
    EXPECT_EQ(meter.IsOpen(), 0);
}

TEST(SpyderLibraryMissing, OpenAndMeasureFailCloseSucceeds)
{
    CCalibrationSpyder4Control meter(SensorTypeSpyder4);
    // Freeing the library leaves the meter with no functions to call. The calls that need one must
    // report failure, while Close has nothing to undo and succeeds.
    meter.Library().Free();
    EXPECT_FALSE(meter.SetLed(1, 255));
    EXPECT_EQ(meter.Open(), -1);
    EXPECT_EQ(meter.Measure(nullptr), -1);
    EXPECT_EQ(meter.Close(), 0);
}

// The library is a fixture member, so it outlives the meter made in a test body and can still be
// asked about the device after that meter is destroyed.
struct I1ProMeter : testing::Test {
    SimPhotometricDisplay display{SimPhotometricDisplay::Generation::Second};
    CSimI1ProLibrary library{display};
};

// Before Open, both calibrating and measuring are refused. After one calibration and one
// measurement the emission mode has been set twice, but the colour space once.
TEST_F(I1ProMeter, ZeroCalibratesAndMeasuresInEmissionMode)
{
    CCalibrationI1ProControl meter(SensorTypeI1Pro2);
    EXPECT_EQ(meter.ZeroCalibrate(), -1);
    EXPECT_EQ(meter.Measure(nullptr), -1);
    ASSERT_EQ(meter.Open(), 0);
    ASSERT_EQ(meter.ZeroCalibrate(), 0);
    EXPECT_EQ(meter.IsZeroCalibrated(), 1);
    library.SetFixedXyz(SimXyz{D65.X, D65.Y, D65.Z});
    SensorMeasurement m;
    ASSERT_EQ(meter.Measure(&m), 0);
    EXPECT_FLOAT_EQ(m.Lv, 100.0f);
    EXPECT_EQ(m.T, 6503);
    EXPECT_EQ(library.Faults().CountOf("SetOption ColorSpaceDescription.Type=CIEXYZ"), 1u);
    EXPECT_EQ(library.Faults().CountOf("SetOption MeasurementMode=EmissionSpot"), 2u);

    library.Faults().FailStep("TriggerMeasurement");
    EXPECT_EQ(meter.Measure(&m), -1);
    library.Faults().FailStep("Calibrate");
    // A calibration that fails also cancels the earlier good one, so the flag checked below falls
    // from 1 to 0.
    EXPECT_EQ(meter.ZeroCalibrate(), -1);
    EXPECT_EQ(meter.IsZeroCalibrated(), 0);
}

// What no meter reads (not a number, infinite, negative, or beyond what a reading can carry) is a
// failed reading, as on the Spyder path, and leaves the record as it was; the largest value a
// reading carries and a dark reading are measured.
TEST_F(I1ProMeter, ReadingsNoMeterMakesFailTheMeasurement)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limit on a reading lies between the two large Y values: 2.0e6 is measured and 3.0e6 is
    // refused. Each component is tried with a bad value while the other two stay ordinary, so one
    // unchecked component would show.
    const struct {
        SimXyz reading;
        int result;
    } cases[] = {
        {{nan, 100.0, 100.0}, -1},  {{100.0, nan, 100.0}, -1},   {{100.0, 100.0, nan}, -1},
        {{inf, 100.0, 100.0}, -1},  {{100.0, -inf, 100.0}, -1},  {{100.0, 100.0, inf}, -1},
        {{100.0, -5.0, 100.0}, -1}, {{-0.5, 100.0, 100.0}, -1},  {{100.0, 100.0, 1.0e30}, -1},
        {{100.0, 3.0e6, 100.0}, -1}, {{100.0, 2.0e6, 100.0}, 0}, {{0.0, 0.0, 0.0}, 0},
        {{D65.X, D65.Y, D65.Z}, 0},
    };
    CCalibrationI1ProControl meter(SensorTypeI1Pro2);
    ASSERT_EQ(meter.Open(), 0);
    ASSERT_EQ(meter.ZeroCalibrate(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reading.X << ' ' << c.reading.Y << ' ' << c.reading.Z);
        library.SetFixedXyz(c.reading);
        SensorMeasurement m;
        // No accepted case has a Y of -7, so finding it afterwards proves that a failed reading
        // did not touch the record.
        m.Lv = -7.0f;
        EXPECT_EQ(meter.Measure(&m), c.result);
        EXPECT_FLOAT_EQ(m.Lv, c.result == 0 ? static_cast<float>(c.reading.Y) : -7.0f);
    }
    EXPECT_EQ(meter.Close(), 0);
}

// After a failed close the meter still holds its device. Opening it again succeeds at once, and
// the count of one search shows that the held device was used.
TEST_F(I1ProMeter, MeterWhoseCloseFailsStaysOpenAndReopensWithoutSearch)
{
    CCalibrationI1ProControl meter(SensorTypeI1Pro2);
    ASSERT_EQ(meter.Open(), 0);
    library.Faults().FailStep("CloseDevice");
    EXPECT_EQ(meter.Close(), -1);
    EXPECT_EQ(meter.IsOpen(), 1);
    EXPECT_EQ(meter.Open(), 0);
    EXPECT_EQ(library.Faults().CountOf("GetDevices"), 1u);
    library.Faults().FailStep("");
    EXPECT_EQ(meter.Close(), 0);
    EXPECT_FALSE(library.IsDeviceOpen());
}

TEST_F(I1ProMeter, NoDeviceOrRefusedOpenLeavesItClosed)
{
    library.Faults().SetAbsent(true);
    CCalibrationI1ProControl meter(SensorTypeI1Pro2);
    EXPECT_EQ(meter.Open(), -1);
    // The device is made present again so that the second attempt gets past the search and fails
    // at the opening step.
    library.Faults().SetAbsent(false);
    library.Faults().FailStep("OpenDevice");
    EXPECT_EQ(meter.Open(), -1);
    EXPECT_EQ(meter.IsOpen(), 0);
}

// The inner scope ends the meter's life without a call to Close, so the destructor alone has to
// release the device.
TEST_F(I1ProMeter, DestructorClosesTheDevice)
{
    {
        CCalibrationI1ProControl meter(SensorTypeI1Pro2);
        ASSERT_EQ(meter.Open(), 0);
    }
    EXPECT_FALSE(library.IsDeviceOpen());
}

// The dynamic casts check the class actually created, not just that some sensor exists. The first
// sensor is released, and its device found closed, before the second is made.
TEST(MeterFactory, CreateSensorMakesTheMeterClassOfEachType)
{
    SimPhotometricDisplay display(SimPhotometricDisplay::Generation::Second);
    CSimI1ProLibrary library(display);
    CCalibrationManager manager;
    ASSERT_EQ(manager.CreateSensor(SensorTypeI1Pro2), S_OK);
    EXPECT_NE(dynamic_cast<CCalibrationI1ProControl*>(manager.GetSensor()), nullptr);
    manager.ReleaseSensor();
    EXPECT_FALSE(library.IsDeviceOpen());

    SpyderSim sim(kSpyderXModel);
    CSimDisplayLight light(display);
    sim->Attach(&light, 0xA00);
    ASSERT_EQ(manager.CreateSensor(SensorTypeSpyderX), S_OK);
    EXPECT_NE(dynamic_cast<CCalibrationSpyderXControl*>(manager.GetSensor()), nullptr);
}

TEST(SpyderMeterOnServedWall, ReadsTheDisplayUnderMeasurementWithItsSettings)
{
    SimWallConfig config;
    config.count = 4;
    config.firstAddress = "127.0.147.1";
    config.port = 0;
    config.udpPort = -1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    std::vector<CSimDisplay*> displays;
    // The wall's order is kept, so the index the server reports can be used directly with
    // wall.Display.
    for (size_t i = 0; i < wall.Count(); ++i)
        displays.push_back(&wall.Display(i));
    CSimSceneServer server(config.firstAddress, 0, displays);
    ASSERT_TRUE(server.Start(error)) << error;
    // What the same photometric model shows of a display with its settings now.
    const auto expectedY = [&](size_t index) {
        // A new model is synchronised on each call, so the expected value follows settings changed
        // later in the test.
        SimPhotometricDisplay local(SimPhotometricDisplay::Generation::Second);
        CSimPhotometricBridge(wall.Display(index), local).Sync();
        return local.CurrentLight().Y;
    };

    SpyderSim sim(kSpyder5Model);
    {
        // No light attached and no wall named: no meter.
        CCalibrationSpyder5Control absent(SensorTypeSpyder5);
        EXPECT_EQ(absent.Open(), -1);
    }
    // Port 0 was requested, so the port really in use is asked of the running server. The variable
    // has to be set before the meter is opened, as it names the wall to read.
    setenv("QUILVANE_SIM_SCENE", (server.Address() + ":" + std::to_string(server.Port())).c_str(), 1);
    sim->Reset();
    CCalibrationSpyder5Control meter(SensorTypeSpyder5);
    ASSERT_EQ(meter.Open(), 0);
    SensorMeasurement m;
    ASSERT_EQ(meter.Measure(&m), 0);
    EXPECT_NEAR(m.Lv, expectedY(0), expectedY(0) * 0.02);
    // A fixed floor is needed as well: the tolerance above is relative, so two nearly dark values
    // would also agree.
    EXPECT_GT(m.Lv, 10.0f);

    // The third display is given a lower backlight and a grey patch: the meter follows the patch.
    wall.Display(2).UpdateState([](SimDisplayState& s) {
        s.values["QPC:BLT"] = "030";
        s.values["$SP"] = "PTN1051205120512";
    });
    // The same open meter is used, so the change of display must be picked up without reopening.
    ASSERT_EQ(meter.Measure(&m), 0);
    EXPECT_EQ(server.Meter().MeasuredIndex(), 2u);
    EXPECT_NEAR(m.Lv, expectedY(2), expectedY(2) * 0.02);
    EXPECT_LT(m.Lv, expectedY(0) * 0.5);

    // The wall gone, a reading fails instead of reading nothing.
    server.Stop();
    EXPECT_NE(meter.Measure(&m), 0);
    EXPECT_EQ(meter.Close(), 0);
    // The environment belongs to the whole process, so the name is removed before other tests run.
    unsetenv("QUILVANE_SIM_SCENE");
}
