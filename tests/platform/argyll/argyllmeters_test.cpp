// The meter classes over the back-ends on spotread, with the stand-in spotread in its place.

#include "model/calibrationi1procontrol.h"
#include "model/calibrationspyder4control.h"
#include "model/calibrationspyderxcontrol.h"
#include "platform/meters/argyll/argylli1prolibrary.h"
#include "platform/devicefailure.h"
#include "platform/meters/argyllbackend.h"
#include "platform/meters/spyderentries.h"
#include "platform/programfolder.h"
#include "tests/platform/argyll/standinfixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>

namespace {

// Matches whole lines only, so counting "key k" in a transcript does not pick up "key <LF>".
size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// A panel whose white is D65 (X 95.047, Y 100, Z 108.883) at 100 cd/m2.
SimPhotometricDisplay::Panel D65Panel()
{
    // Dividing by the sum turns XYZ into chromaticity: 95.047 / 303.93 = 0.3127 and 100 / 303.93 =
    // 0.3290, the x and y the tests expect back from the meters.
    const double sum = 95.047 + 100.0 + 108.883;
    SimPhotometricDisplay::Panel panel;
    panel.white = {95.047 / sum, 100.0 / sum};
    panel.whiteLuminance = 100.0;
    return panel;
}

// The program's own bounds, except the one a fault runs out, which is short so that the fault
// shows within a test's time: steps that do answer never meet a bound on a busy machine.
SpotreadBounds BoundsWithShort(uint32_t SpotreadBounds::*bound, uint32_t milliseconds)
{
    SpotreadBounds bounds;
    // A silent spotread ignores "q" and is killed once this runs out.
    bounds.exitMs = 1000;
    // A null member pointer stands for a fault that answers at once and runs out no bound;
    // following it would be undefined, so the defaults stay.
    if (bound != nullptr) {
        bounds.*bound = milliseconds;
    }
    return bounds;
}

class ArgyllI1Pro : public StandInSpotread {
protected:
    void SetUp() override
    {
        // The base goes first: it sets the environment from which StandIn() takes the path of the
        // spotread to run.
        StandInSpotread::SetUp();
        UseLibrary(SpotreadBounds{});
    }
    void TearDown() override
    {
        SetI1ProLibrary(nullptr);
        m_library.reset();
        StandInSpotread::TearDown();
    }
    void UseLibrary(const SpotreadBounds& bounds)
    {
        // The assignment below destroys the previous library, so it is uninstalled first;
        // otherwise the installed pointer would dangle until the new one is set.
        SetI1ProLibrary(nullptr);
        m_library = std::make_unique<CArgyllI1ProLibrary>(StandIn(), bounds);
        SetI1ProLibrary(m_library.get());
    }

    std::unique_ptr<CArgyllI1ProLibrary> m_library;
};

}  // namespace

TEST_F(ArgyllI1Pro, CalibratesAndMeasuresTheD65White)
{
    SimPhotometricDisplay display(SimPhotometricDisplay::Generation::Second, D65Panel());
    SetReadings({display.Measure()});
    {
        CCalibrationI1ProControl meter(SensorTypeI1Pro2);
        ASSERT_EQ(meter.Open(), 0);
        ASSERT_EQ(meter.ZeroCalibrate(), 0);
        SensorMeasurement m;
        ASSERT_EQ(meter.Measure(&m), 0);
        EXPECT_NEAR(m.Lv, 100.0f, 0.001f);
        // D65 lies slightly off the black body curve, which is why a correlated temperature near
        // 6500 K comes with a duv of about 0.0032 and not 0.
        EXPECT_EQ(m.T, 6503);
        EXPECT_NEAR(m.duv, 0.0032, 0.0002);
        EXPECT_NEAR(m.x, 0.3127, 0.0001);
        EXPECT_NEAR(m.y, 0.3290, 0.0001);
        EXPECT_EQ(meter.Close(), 0);
    }
    // One "args" line shows that a single session served both steps. "k" asks for the calibration,
    // the first line feed answers its prompt, the second triggers the reading, and "q" comes from
    // closing the meter.
    EXPECT_EQ(Transcript(), (std::vector<std::string>{"args -e -x -N -c 1",
                                                      "env ARGYLL_NOT_INTERACTIVE=1 LC_ALL=C", "key k",
                                                      "key <LF>",  // the calibration prompt
                                                      "key <LF>", "reading 1", "key q"}));
    EXPECT_TRUE(NoChildLeft());
}

// A result line that arrives in two reads, cut inside a number, is read whole.
TEST_F(ArgyllI1Pro, AResultLineArrivingInTwoPiecesIsReadWhole)
{
    SimPhotometricDisplay display(SimPhotometricDisplay::Generation::Second, D65Panel());
    SetReadings({display.Measure()});
    SetFault("split-result");
    CCalibrationI1ProControl meter(SensorTypeI1Pro2);
    ASSERT_EQ(meter.Open(), 0);
    ASSERT_EQ(meter.ZeroCalibrate(), 0);
    SensorMeasurement m;
    ASSERT_EQ(meter.Measure(&m), 0);
    EXPECT_NEAR(m.Lv, 100.0f, 0.001f);
    EXPECT_NEAR(m.x, 0.3127, 0.0001);
    EXPECT_NEAR(m.y, 0.3290, 0.0001);
    EXPECT_EQ(meter.Close(), 0);
}

// Goes through the I1_ functions without the meter class, to check the port choice and the options
// the back-end takes.
TEST_F(ArgyllI1Pro, ListsOnlyI1ProPortsAndOpensTheFirst)
{
    // The i1Pro is put last on purpose: it is the only device handed out, yet it must be opened by
    // its place in spotread's list, 3, and not by its place among the i1Pros.
    SetPorts({"/dev/ttyS0 (Spectrolino)", "usb:/bus2/dev7/ (Datacolor SpyderX)", "usb:/bus1/dev4/ (X-Rite i1 Pro 3)"});
    I1_DeviceHandle* devices = nullptr;
    int count = 0;
    ASSERT_EQ(I1_GetDevices(&devices, &count), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(I1_OpenDevice(devices[0]), 0);
    EXPECT_EQ(Transcript().front(), "args -e -x -N -c 3");
    // The device is opened again without a second spotread.
    EXPECT_EQ(I1_OpenDevice(devices[0]), 0);
    EXPECT_EQ(I1_SetOption(devices[0], "MeasurementMode", "EmissionSpot"), 0);
    EXPECT_EQ(I1_SetOption(devices[0], "ColorSpaceDescription.Type", "CIEXYZ"), 0);
    // Only emission and CIEXYZ are accepted; another mode or colour space is refused, not silently
    // ignored.
    EXPECT_NE(I1_SetOption(devices[0], "MeasurementMode", "ReflectanceSpot"), 0);
    EXPECT_NE(I1_SetOption(devices[0], "ColorSpaceDescription.Type", "CIELab"), 0);
    float xyz[3] = {};
    EXPECT_NE(I1_GetTriStimulus(devices[0], xyz, 0), 0);  // nothing read yet
    EXPECT_EQ(I1_CloseDevice(devices[0]), 0);
    // One run listed the ports for I1_GetDevices and one was the session; the second I1_OpenDevice
    // added none.
    EXPECT_EQ(StandInRuns(), 2u);
    EXPECT_TRUE(NoChildLeft());
}

// Without an i1Pro among the ports the library tells the program why.
TEST_F(ArgyllI1Pro, NoI1ProNamesTheReason)
{
    const struct {
        const char* fault;
        std::vector<std::string> ports;
        const char* reason;
    } cases[] = {
        {"no-ports", {}, "No instrument: spotread finds no meter (i1Pro not plugged in"},
        {"", {"usb:/bus2/dev7/ (Datacolor SpyderX)"}, "Wrong model: spotread finds Datacolor SpyderX, no i1Pro."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        SetFault(c.fault);
        SetPorts(c.ports);
        // Drops a reason left over from the case before, so that the one taken below belongs to
        // this search.
        TakeDeviceFailure();
        I1_DeviceHandle* devices = nullptr;
        // Starting at -1 shows that the 0 checked below was written by the call.
        int count = -1;
        // Finding no meter is not an error here: the call succeeds with a count of 0, and the
        // reason travels separately.
        ASSERT_EQ(I1_GetDevices(&devices, &count), 0);
        EXPECT_EQ(count, 0);
        const std::string reason = TakeDeviceFailure();
        // Finding the text at position 0 makes this a check of the beginning only; the message may
        // go on after it.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
}

// Here the calibration prompt is already standing when Open returns. Measuring is refused until it
// is answered, but that refusal does not end the session, so the same meter can still calibrate
// and read.
TEST_F(ArgyllI1Pro, CalibrationAskedForAtOpenIsAnsweredByZeroCalibration)
{
    SetFault("calibration-first");
    SetReadings({{50.0, 50.0, 50.0}});
    CCalibrationI1ProControl meter(SensorTypeI1Pro2);
    ASSERT_EQ(meter.Open(), 0);
    SensorMeasurement m;
    EXPECT_EQ(meter.Measure(&m), -1);  // no key sent: it would calibrate off the tile
    ASSERT_EQ(meter.ZeroCalibrate(), 0);
    ASSERT_EQ(meter.Measure(&m), 0);
    EXPECT_FLOAT_EQ(m.Lv, 50.0f);
    // With the prompt already there, ZeroCalibrate only has to answer it and must not ask for a
    // calibration again.
    EXPECT_EQ(Count(Transcript(), "key k"), 0u);
    EXPECT_EQ(meter.Close(), 0);
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ArgyllI1Pro, EachFaultFailsOnItsBoundAndLeavesNoChild)
{
    // The expected return of each step, 0 or -1. After a failed Open the calibrate and measure
    // columns are not looked at.
    struct Case {
        const char* fault;
        uint32_t SpotreadBounds::*bound;  // the bound the silent step runs out, if any
        uint32_t boundMs;
        int open;
        int calibrate;
        int measure;
        const char* logged;
    };
    // In the silent cases the shortened bound turns up again in the expected log text, 1500 or 300
    // ms, which proves that this bound ended the step and not another.
    const Case cases[] = {
        {"no-ports", nullptr, 0, -1, -1, -1, ""},
        {"no-instrument", nullptr, 0, -1, -1, -1, "spotread: Error - No instrument at port 1"},
        {"silent-open", &SpotreadBounds::openMs, 1500, -1, -1, -1, "no measuring prompt within 1500 ms"},
        {"calibration-fails", nullptr, 0, 0, -1, -1, "Calibration failed with 'Sensor is in wrong position'"},
        {"calibration-retry", nullptr, 0, 0, -1, -1, "Hit any key to retry"},
        {"silent-calibration", &SpotreadBounds::calibrationMs, 1500, 0, -1, -1, "calibration not done within 1500 ms"},
        {"silent-reading", &SpotreadBounds::readingMs, 300, 0, 0, -1, "no reading within 300 ms"},
        {"exit-mid-session", nullptr, 0, 0, 0, -1, "ended while reading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SetFault(c.fault);
        // A new library for each case, so that neither a failed session nor its log lines carry
        // over into the next.
        UseLibrary(BoundsWithShort(c.bound, c.boundMs));
        CCalibrationI1ProControl meter(SensorTypeI1Pro2);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(meter.Open(), c.open);
        if (c.open == 0) {
            EXPECT_EQ(meter.ZeroCalibrate(), c.calibrate);
            SensorMeasurement m;
            EXPECT_EQ(meter.Measure(&m), c.measure);
            // A session that failed stays failed until the meter is connected again.
            EXPECT_EQ(meter.Measure(&m), -1);
        }
        // The log names the bound that ended the session. Waiting out one of the program's own
        // bounds (10 s and more) instead would be a fault; a busy machine takes far less.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
        // Asked before Close: the failing step itself must already have ended and reaped spotread.
        EXPECT_TRUE(NoChildLeft());
        const std::vector<std::string> log = m_library->Log();
        // A case with an empty text makes no demand on the log; otherwise one line containing the
        // text is enough.
        EXPECT_TRUE(!*c.logged || std::any_of(log.begin(), log.end(), [&](const std::string& l) {
            return l.find(c.logged) != std::string::npos;
        }));
        // Closing succeeds even when the session failed or never opened.
        EXPECT_EQ(meter.Close(), 0);
    }
}

using ArgyllSpyder = StandInSpotread;

// A dim first reading makes the meter read once more, and the second value is the one reported.
TEST_F(ArgyllSpyder, Spyder4ReadsADimSpotTwiceAsGenericLcd)
{
    SetPorts({"usb:/bus1/dev4/ (X-Rite i1 Pro 2)", "usb:/bus1/dev5/ (Datacolor Spyder4)"});
    // The two values are far apart so that the result tells them apart: 20 is the second reading
    // alone, while an average would give about 12.
    SetReadings({{3.999, 3.999, 3.999}, {20.0, 20.0, 20.0}});
    {
        CCalibrationSpyder4Control meter(SensorTypeSpyder4);
        ASSERT_EQ(meter.Open(), 0);
        SensorMeasurement m;
        ASSERT_EQ(meter.Measure(&m), 0);
        EXPECT_FLOAT_EQ(m.Lv, 20.0f);
        EXPECT_EQ(meter.Close(), 0);
    }
    const std::vector<std::string> transcript = Transcript();
    ASSERT_FALSE(transcript.empty());
    // Port 2, as the i1 Pro takes place 1 in the list; "-y l" selects the LCD display type.
    EXPECT_EQ(transcript.front(), "args -e -x -N -c 2 -y l");
    // Both line feeds are readings, since the Spyder4 is never asked to calibrate, as the missing
    // "key k" below confirms.
    EXPECT_EQ(Count(transcript, "key <LF>"), 2u);
    EXPECT_EQ(Count(transcript, "reading 2"), 1u);
    EXPECT_EQ(Count(transcript, "key k"), 0u);
    EXPECT_TRUE(NoChildLeft());
}

// No ZeroCalibrate call is made here: Open does the black calibration itself, so "key k" and the
// line feed that answers it are in the transcript before the reading.
TEST_F(ArgyllSpyder, SpyderXCalibratesBlackWhileConnectingAndReadsOnce)
{
    SetPorts({"usb:/bus2/dev7/ (Datacolor SpyderX)"});
    SimPhotometricDisplay display(SimPhotometricDisplay::Generation::Second, D65Panel());
    SetReadings({display.Measure()});
    {
        CCalibrationSpyderXControl meter(SensorTypeSpyderX);
        ASSERT_EQ(meter.Open(), 0);
        SensorMeasurement m;
        ASSERT_EQ(meter.Measure(&m), 0);
        EXPECT_NEAR(m.Lv, 100.0f, 0.001f);
        EXPECT_EQ(m.T, 6503);
        EXPECT_EQ(meter.Close(), 0);
    }
    EXPECT_EQ(Transcript(), (std::vector<std::string>{"args -e -x -N -c 1 -y l",
                                                      "env ARGYLL_NOT_INTERACTIVE=1 LC_ALL=C", "key k", "key <LF>",
                                                      "key <LF>", "reading 1", "key q"}));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(ArgyllSpyder, AbsentModelOrSpotreadGoneFailsAndLeavesNoChild)
{
    // Clears a reason left by an earlier test, so that the exact comparison below sees only this
    // one.
    TakeDeviceFailure();
    SetPorts({"usb:/bus1/dev5/ (Datacolor Spyder4)"});
    {
        CCalibrationSpyderXControl other(SensorTypeSpyderX);
        EXPECT_EQ(other.Open(), -1);
    }
    // Each failure tells the program why.
    EXPECT_EQ(TakeDeviceFailure(), "Wrong model: spotread finds Datacolor Spyder4, no SpyderX.");
    SetFault("no-ports");
    {
        CCalibrationSpyderXControl none(SensorTypeSpyderX);
        EXPECT_EQ(none.Open(), -1);
    }
    // Taken once and kept, because the text is needed both for the check and for the message shown
    // when it fails.
    const std::string none = TakeDeviceFailure();
    EXPECT_EQ(none.rfind("No instrument: spotread finds no meter", 0), 0u) << none;
    // A SpyderX whose black calibration fails does not connect.
    SetPorts({"usb:/bus2/dev7/ (Datacolor SpyderX)"});
    SetFault("calibration-fails");
    {
        CCalibrationSpyderXControl x(SensorTypeSpyderX);
        EXPECT_EQ(x.Open(), -1);
        // Checked while the meter object still exists, so it is the failed Open that ended
        // spotread, not the destructor.
        EXPECT_TRUE(NoChildLeft());
    }
    EXPECT_EQ(TakeDeviceFailure(), "The SpyderX did not calibrate black: keep its sensor covered while it connects.");
    SetPorts({"usb:/bus1/dev5/ (Datacolor Spyder4)"});
    // The Spyder4 still connects with this fault; spotread goes away only when a reading is asked
    // for.
    SetFault("exit-mid-session");
    CCalibrationSpyder4Control meter(SensorTypeSpyder4);
    ASSERT_EQ(meter.Open(), 0);
    SensorMeasurement m;
    EXPECT_EQ(meter.Measure(&m), -1);
    EXPECT_TRUE(NoChildLeft());
    EXPECT_EQ(meter.Close(), 0);
}

// The bridge's entries hand a reading out in thousandths in an int: what does not fit, and what no
// meter reads (negative, not finite), is a failed reading, never a wrapped number.
TEST_F(ArgyllSpyder, ReadingsThatDoNotFitOrAreNegativeFail)
{
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // bridge's names from serving other libraries.
    void* bridge = dlopen((GetProgramFolder() + kSpyder4Folder + kSpyderLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bridge, nullptr) << dlerror();
    const auto startup = reinterpret_cast<SpyderStartupFunction>(dlsym(bridge, "DC_Startup"));
    const auto read = reinterpret_cast<SpyderGetXyzFunction>(dlsym(bridge, "DC_GetXYZ"));
    const auto shutdown = reinterpret_cast<SpyderShutdownFunction>(dlsym(bridge, "DC_Shutdown"));
    ASSERT_TRUE(startup != nullptr && read != nullptr && shutdown != nullptr);
    SetPorts({"usb:/bus1/dev5/ (Datacolor Spyder4)"});
    // An int ends at 2147483647. 3000000.0 would become 3000000000 and fails, while 2147483.0
    // becomes 2147483000 and just fits. In the second and third cases X is a good 1.0, yet x stays
    // 0: one bad component fails the whole reading.
    const struct {
        SimXyz reading;
        uint8_t result;
        int x;
    } cases[] = {
        {{3000000.0, 1.0, 1.0}, 0, 0},
        {{1.0, -5.0, 1.0}, 0, 0},
        {{1.0, 1.0, 1.0e300}, 0, 0},
        {{2147483.0, 0.0, 1.0}, 1, 2147483000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading.X);
        SetReadings({c.reading});
        uint8_t block[kSpyderStartupBlockSize] = {};
        // The bridge's entries return 1 for success and 0 for failure, the reverse of the meter
        // classes, where 0 is success.
        ASSERT_EQ(startup(block, 0x400), 1);
        int x = 0;
        int y = 0;
        int z = 0;
        EXPECT_EQ(read(100, &x, &y, &z), c.result);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(shutdown(), 1);
    }
    // Unloaded only after the last shutdown, since the three function pointers are dead from here
    // on.
    dlclose(bridge);
    EXPECT_TRUE(NoChildLeft());
}

using ArgyllStartup = StandInSpotread;

TEST_F(ArgyllStartup, InstallsTheI1ProBackEndOnlyWhenSpotreadExists)
{
    // Set before the install call, which looks for spotread at the path given in the environment.
    setenv("QUILVANE_SPOTREAD", (m_folder / "no-such-spotread").c_str(), 1);
    EXPECT_FALSE(InstallArgyllI1ProLibrary());
    I1_DeviceHandle* devices = nullptr;
    int count = -1;
    // With no library installed the call itself fails, unlike an installed library that finds no
    // meter, which returns 0. The count is set to 0 in both cases.
    EXPECT_EQ(I1_GetDevices(&devices, &count), kI1ErrorNoDevice);
    EXPECT_EQ(count, 0);

    setenv("QUILVANE_SPOTREAD", SIM_SPOTREAD, 1);
    ASSERT_TRUE(InstallArgyllI1ProLibrary());
    EXPECT_EQ(I1_GetDevices(&devices, &count), 0);
    EXPECT_EQ(count, 1);
    // The installed library would outlive this test and be met by the next one, so it is taken out
    // by hand; this fixture does not do it.
    SetI1ProLibrary(nullptr);
    EXPECT_TRUE(NoChildLeft());
}
