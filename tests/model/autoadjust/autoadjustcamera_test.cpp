/*
 * Drives the camera side of CAutoAdjustment against a fake camera library that records each call
 * as text and answers from lists, current indices, results and exposure readings set by the test.
 * The tests compare the recorded calls, so both order and arguments are fixed. They go from
 * parsing shutter texts and single exposure steps up to the whole setup and the white capture
 * loop. Failures are forced by giving a call the result 0 and, where logged, are looked for in the
 * trace log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/appglobals.h"
#include "app/pendrelhelper.h"
#include "model/autoadjustment.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "tests/model/autoadjust/fakedovetal.h"
#include "tests/model/autoadjust/testimages.h"
#include "tests/platform/tempfolder.h"

namespace {

using Calls = std::vector<std::string>;

// A display the operation log names by its ID, without a serial port behind it.
class SerialDisplay : public CPellarDisplayDevice {
public:
    // The ID 7 is what the trace log checks look for in "SERIAL|7|".
    SerialDisplay() : CPellarDisplayDevice(20, 0) { SetDisplayId(7); }
    bool IsSerial() const override { return true; }
};

// Loads the fake library into a CAutoAdjustment and gives it default lists; a test replaces only
// what it is about. Expected arguments such as "DVT_SetISO 1" are indices into these lists, here
// "200".
struct CameraFixture {
    CameraFixture()
    {
        adjustment.GetCameraLibrary().SetLibraryFolder(fake.Folder());
        EXPECT_EQ(adjustment.GetCameraLibrary().Load(), 1);
        State().lists["DVT_GetFNumberList"] = FakeDovetal::List({"4", "5.6", "8"});
        State().lists["DVT_GetISOList"] = FakeDovetal::List({"100", "200", "400"});
        State().lists["DVT_GetShutterSpeedList"] =
            FakeDovetal::List({"1/2", "1/4", "1/8", "1/15", "1/30", "1/60", "1/80", "1/125"});
        State().lists["DVT_GetWBModeList"] = FakeDovetal::List({"Auto", "Daylight", "Manual"});
        State().lists["DVT_GetFocusAreaMode"] = FakeDovetal::List({"Single", "Auto"});
        State().lists["DVT_GetImageSize"] = FakeDovetal::List({"M(3000*2000)", "L(6000*4000)"});
    }
    // Runs before any member is destroyed, so the shared logger is released while the folder it
    // writes to still exists.
    ~CameraFixture() { GetPendrelHelper().Release(); }
    FakeCameraState& State() { return fake.State(); }
    // Calls after the given number of recorded ones, without the list reads.
    Calls Settings(size_t from = 0)
    {
        Calls settings;
        // Only names that start with DVT_Get are dropped, which removes the exposure readings as
        // well as the list reads.
        for (size_t i = from; i < State().calls.size(); ++i)
            if (State().calls[i].find("DVT_Get") != 0)
                settings.push_back(State().calls[i]);
        return settings;
    }
    // Needs a selected display, because the log entries name one. A failed ASSERT leaves only this
    // function, not the test that called it.
    void StartTraceLog()
    {
        adjustment.SetSelectedDisplays({&display});
        ASSERT_TRUE(GetPendrelHelper().LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
        ASSERT_TRUE(GetPendrelHelper().StartLogger(folder.Path()));
    }
    std::string TraceLog() const { return TempFolder::ReadFile(folder / "trace.log"); }

    // Members are destroyed in reverse order, so adjustment has to stay last: its destructor still
    // calls into the fake library, and it was given a pointer to display. For the same reason
    // clock comes before scopedClock, which refers to it.
    ScopedModelType model{20};
    FakeClock clock;
    ScopedClock scopedClock{clock};
    TempFolder folder;
    FakeDovetal fake;
    SerialDisplay display;
    CAutoAdjustment adjustment;
};

const auto& F = FakeDovetal::List;

}  // namespace

// The text becomes a fraction in thousandths, which keeps decimals exact in integers: "1/2.5"
// gives 1000 / 2500. Without a usable denominator the result is divided by 1, so "1/" and "1/x"
// count as one second.
TEST(ShutterSpeedText, ThousandthsAndTheSixtiethRule)
{
    struct Case {
        const char* text;
        int numerator;
        int denominator;
    };
    const Case cases[] = {{"1/4", 1000, 4000},  {"1/2.5", 1000, 2500}, {"1/8", 1000, 8000}, {"1/80", 1000, 80000},
                          {"2", 2000, 1},       {"1/", 1000, 1},       {"0.5", 500, 1},     {"1/x", 1000, 1},
                          {"", 0, 1}};
    for (const Case& c : cases) {
        // -1 is no valid result, so it would show an output that was never written.
        int numerator = -1;
        int denominator = -1;
        // The denominator is passed before the numerator, unlike the order in the table.
        ParseShutterSpeedText(c.text, denominator, numerator);
        EXPECT_EQ(numerator, c.numerator) << c.text;
        EXPECT_EQ(denominator, c.denominator) << c.text;
    }
    int numerator = 0;
    int denominator = 0;
    ParseShutterSpeedText("1/99999999999999999999999999999", denominator, numerator);
    // Digits beyond the integer range must still leave a positive denominator, since callers
    // divide by it.
    EXPECT_GT(denominator, 0);
}

TEST(CameraConfiguration, ConfigureCameraSetsTheShootingModeAndKeepsTheImageKind)
{
    CameraFixture f;
    f.State().lists["DVT_GetCompressionLevelList"] = F({"JPEG Basic", "JPEG Normal", "jpeg fine", "RAW"});
    // Index 2 is "jpeg fine" in lower case, so the kind is recognised whatever the case.
    f.State().currents["DVT_GetCompressionLevelList"] = 2;
    // Only the last call of the sequence fails, which tells its result apart from that of the
    // earlier ones.
    f.State().results["DVT_SetExposureComp"] = 0;
    EXPECT_EQ(f.adjustment.ConfigureCamera(), 0);  // the result of the last setting
    EXPECT_EQ(f.adjustment.GetSavedImageKind(), CaptureJpegFine);
    EXPECT_EQ(f.State().calls,
              (Calls{"DVT_GetCompressionLevelList", "DVT_SetExposureMode 3", "DVT_SetIsoControl 0",
                     "DVT_SetNoiseReduction 0", "DVT_SetNoiseReductionHighISO 0", "DVT_SetImageColorSpace 1",
                     "DVT_SetActiveDLighting 3", "DVT_SetHDRMode 0", "DVT_SetShootingMode 0",
                     "DVT_SetEnableBracketing 0", "DVT_SetEVInterval 0", "DVT_SetPictureControl 0",
                     "DVT_SetExposureComp 0.0"}));
    // Each list taken from the library has to be given back to it; this counts those still out.
    EXPECT_EQ(f.State().listsOut, 0);

    // An unknown kind leaves the saved one.
    f.State().lists["DVT_GetCompressionLevelList"] = F({"TIFF", "RAW"});
    f.State().currents["DVT_GetCompressionLevelList"] = 0;
    f.State().results.clear();
    EXPECT_EQ(f.adjustment.ConfigureCamera(), 1);
    EXPECT_EQ(f.adjustment.GetSavedImageKind(), CaptureJpegFine);
}

// An adjustment without a loaded library must make no call at all. With one, the destructor sets
// the compression level and unlocks the camera before closing the device, as neither could be sent
// afterwards.
TEST(CameraConfiguration, DestructionGivesTheCameraBack)
{
    // Outlives both adjustments, so the calls made by their destructors can still be read.
    FakeDovetal fake;
    {
        CAutoAdjustment unbound;
        EXPECT_EQ(unbound.ConfigureCamera(), 0);
    }
    EXPECT_TRUE(fake.State().calls.empty());
    {
        CAutoAdjustment adjustment;
        adjustment.GetCameraLibrary().SetLibraryFolder(fake.Folder());
        ASSERT_EQ(adjustment.GetCameraLibrary().Load(), 1);
    }
    EXPECT_EQ(fake.State().calls,
              (Calls{"DVT_SetCompressionLevel 1", "DVT_SetLockCamera 0", "DVT_CloseDevice", "DVT_CloseDevice"}));
}

TEST(CameraExposure, SearchStepsTowardsTheBand)
{
    struct Case {
        const char* what;
        // Readings handed out one after the other; when none is left, the reading fails.
        std::vector<double> statuses;
        int fNumber;  // starting f-number index; ISO index 1, shutter index 1
        int result;
        Calls steps;
        int fNumberAfter;
    };
    // In the third case 0.5 lies 1.16 below the target and the brighter step then reads 2.5, 0.84
    // above it. Stepping back would only repeat this, so the search gives up with 0 and stays on
    // the index it reached.
    const Case cases[] = {
        {"+0.2 EV is taken at once", {1.86}, 0, 1, {}, 0},
        {"+0.5 EV: one darker step", {2.16, 1.7}, 0, 1, {"DVT_SetFNumber 1"}, 1},
        {"0.5 then 2.5: stepped across the band", {0.5, 2.5}, 1, 0, {"DVT_SetFNumber 0"}, 0},
        {"a failed reading", {}, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        CameraFixture f;
        f.State().statuses.assign(c.statuses.begin(), c.statuses.end());
        const CameraModeList fNumbers = F({"4", "5.6", "8"});
        const CameraModeList isos = F({"100", "200", "400"});
        const CameraModeList shutters = F({"1/2", "1/4", "1/8"});
        int fNumber = c.fNumber;
        int iso = 1;
        int shutter = 1;
        EXPECT_EQ(f.adjustment.SearchExposure(fNumbers, fNumber, isos, iso, shutters, shutter, 1.66), c.result)
            << c.what;
        Calls steps;
        for (const std::string& call : f.State().calls)
            if (call != "DVT_GetExposureStatus")
                steps.push_back(call);
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_EQ(fNumber, c.fNumberAfter) << c.what;
    }
}

// A shutter time is used only if it is a whole number of sixtieths of a second: 1/4 is 15 of them,
// while 1/8 is 7.5 and 1/80 is 0.75.
TEST(CameraExposure, ShutterStepsUseOnlyMultiplesOfASixtieth)
{
    CameraFixture f;
    const CameraModeList fNumbers = F({"4", "5.6"});
    const CameraModeList isos = F({"100", "200"});
    const CameraModeList shutters = F({"1/2", "1/4", "1/8", "1/15", "1/30", "1/60", "1/80", "1/125"});
    struct Case {
        int from;
        int to;
        int result;
    };
    // f-number at its first entry and ISO at its last: only the shutter can brighten.
    for (const Case& c : {Case{3, 1, 1}, Case{7, 5, 1}, Case{0, 0, 0}}) {
        f.State().calls.clear();
        int fNumber = 0;
        int iso = 1;
        int shutter = c.from;
        EXPECT_EQ(f.adjustment.StepExposureBrighter(fNumbers, fNumber, isos, iso, shutters, shutter), c.result);
        EXPECT_EQ(shutter, c.to);
        EXPECT_EQ(f.State().calls, c.result != 0 ? Calls{"DVT_SetShutterSpeed " + std::to_string(c.to)} : Calls{});
    }
    // Darker from 1/60 skips 1/80 and takes 1/125 (not a multiple either: nothing is left).
    int fNumber = 1;
    int iso = 0;
    int shutter = 5;
    f.State().calls.clear();
    EXPECT_EQ(f.adjustment.StepExposureDarker(fNumbers, fNumber, isos, iso, shutters, shutter), 1);
    EXPECT_EQ(shutter, 7);
    EXPECT_TRUE(f.State().calls.empty());
    EXPECT_EQ(f.adjustment.StepExposureDarker(fNumbers, fNumber, isos, iso, shutters, shutter), 0);
}

TEST(CameraExposure, SetupCameraRunsTheFixedSequence)
{
    CameraFixture f;
    f.State().currents["DVT_GetFNumberList"] = 1;
    // One reading for each of the two exposure attempts; 1.7 is close enough to the target that
    // neither takes a step.
    f.State().statuses = {1.7, 1.7};
    EXPECT_EQ(f.adjustment.SetupCamera(), 1);
    // The named entries are looked up: "Auto" is focus area 1, the L size is image size 1, "1/4"
    // is shutter 1, "Manual" is white balance 2 and "200" is ISO 1. Each attempt sets metering
    // mode, shutter and ISO, and the last three calls apply the chosen exposure.
    EXPECT_EQ(f.Settings(),
              (Calls{"DVT_SetAutoDistortion 1", "DVT_SetCameraInclinationMode 0", "DVT_SetFocusAreaMode 1",
                     "DVT_SetImageSize 1", "DVT_SetShutterSpeed 1", "DVT_SetWBMode 2", "DVT_SetMeteringMode 1",
                     "DVT_SetShutterSpeed 1", "DVT_SetISO 1", "DVT_SetMeteringMode 0", "DVT_SetShutterSpeed 1",
                     "DVT_SetISO 1", "DVT_SetISO 1", "DVT_SetShutterSpeed 1", "DVT_SetFNumber 1"}));
    EXPECT_EQ(f.State().listsOut, 0);
}

TEST(CameraExposure, MissingItemsInTheSetup)
{
    {
        // No "Auto" focus area, no large image size, no "Manual": the fixed values are sent.
        CameraFixture f;
        f.State().lists["DVT_GetFocusAreaMode"] = F({"Single", "Wide"});
        f.State().lists["DVT_GetImageSize"] = F({"S", "M"});
        f.State().lists["DVT_GetWBModeList"] = F({"Auto"});
        f.State().statuses = {1.7, 1.7};
        EXPECT_EQ(f.adjustment.SetupCamera(), 1);
        const Calls settings = f.Settings();
        // The positions 2, 3 and 5 are those of the full sequence in the test above, so a call
        // added before them shifts these checks.
        EXPECT_EQ(settings[2], "DVT_SetFocusAreaMode 2");
        EXPECT_EQ(settings[3], "DVT_SetImageSize 0");
        EXPECT_EQ(settings[5], "DVT_SetWBMode 0");
    }
    {
        // No "200": the exposure adjustment fails in its first attempt.
        CameraFixture f;
        f.StartTraceLog();
        f.State().lists["DVT_GetISOList"] = F({"100", "400"});
        EXPECT_EQ(f.adjustment.SetupCamera(), 0);
        // The shutter is set before ISO, so it is the last setting that still went out.
        EXPECT_EQ(f.Settings().back(), "DVT_SetShutterSpeed 1");
        const std::string log = f.TraceLog();
        EXPECT_NE(log.find("SERIAL|7|1|"), std::string::npos);
        EXPECT_NE(log.find("|Auto Setup Camera|"), std::string::npos);
        EXPECT_NE(log.find("SERIAL|7|3|"), std::string::npos);
        EXPECT_NE(log.find("|Failed to set iso.|"), std::string::npos);
    }
    {
        CameraFixture f;
        f.StartTraceLog();
        f.State().results["DVT_SetCameraInclinationMode"] = 0;
        EXPECT_EQ(f.adjustment.SetupCamera(), 0);
        EXPECT_NE(f.TraceLog().find("|Failed to set camera inclination mode.|"), std::string::npos);
    }
}

// Both attempts start from the same index, and the one that ends at the higher f-number index
// wins. A reading of 2.16 costs its attempt one step and a second reading, which is why those
// cases need three.
TEST(CameraExposure, AdjustExposureChoosesTheAttemptThatEndedDarker)
{
    struct Case {
        const char* what;
        std::vector<double> statuses;
        const char* applied;
    };
    const Case cases[] = {
        {"same indices: the first attempt's", {1.7, 1.7}, "DVT_SetFNumber 0"},
        {"first attempt one step darker", {2.16, 1.7, 1.7}, "DVT_SetFNumber 1"},
        {"second attempt one step darker", {1.7, 2.16, 1.7}, "DVT_SetFNumber 1"},
    };
    for (const Case& c : cases) {
        CameraFixture f;
        f.State().statuses.assign(c.statuses.begin(), c.statuses.end());
        EXPECT_EQ(f.adjustment.AdjustExposure(), 1) << c.what;
        // The f-number is sent last when the chosen exposure is applied, so the last setting shows
        // which attempt won.
        EXPECT_EQ(f.Settings().back(), c.applied) << c.what;
    }
}

TEST(CameraExposure, AutoFocusModeTwoSelectsTheAutoArea)
{
    CameraFixture f;
    // Entry 0 reads "Auto" as well, yet index 2 is the one that must be sent.
    f.State().lists["DVT_GetFocusAreaMode"] = F({"Auto", "Single", "auto"});
    EXPECT_EQ(f.adjustment.SetAutoFocusMode(2), 1);
    // The fake clock adds up the requested waits, so the pause is checked without spending the
    // time.
    EXPECT_EQ(f.clock.TotalSlept(), 500U);
    EXPECT_EQ(f.Settings(), (Calls{"DVT_SetAFMode 2", "DVT_SetFocusAreaMode 2"}));
    f.State().calls.clear();
    f.State().results["DVT_SetAFMode"] = 0;
    EXPECT_EQ(f.adjustment.SetAutoFocusMode(4), 0);
    // Compared with all calls, not just the settings: after a failed AF mode not even the focus
    // area list may be read.
    EXPECT_EQ(f.State().calls, (Calls{"DVT_SetAFMode 4"}));
}

// Each round steps one f-number darker, captures, and checks the given areas in the image; a
// saturated area starts another round.
TEST(CameraExposure, WhiteCaptureStepsDarkerUntilNoAreaIsSaturated)
{
    CameraFixture f;
    TestImage bright(64, 48, 255, 255, 255);
    TestImage grey(64, 48, 128, 128, 128);
    ASSERT_TRUE(WriteTestJpeg(f.folder / "bright.jpg", bright));
    ASSERT_TRUE(WriteTestJpeg(f.folder / "grey.jpg", grey));
    const std::string captures = f.folder / "captures/";
    std::filesystem::create_directories(captures);
    const std::string capture = "DVT_CaptureImage " + captures + " 2 " + captures + "white.jpg 260";

    // No area to check: one capture, already one step darker.
    f.State().captures = {f.folder / "grey.jpg"};
    EXPECT_EQ(f.adjustment.CaptureWhiteWithExposure(captures, {}), 1);
    EXPECT_EQ(f.Settings(), (Calls{"DVT_SetFNumber 1", "DVT_PreCapture", capture}));
    EXPECT_TRUE(std::filesystem::exists(captures + "white.jpg"));
    // The JPEG is kept, while no bitmap of it may remain in the folder.
    EXPECT_FALSE(std::filesystem::exists(captures + "white.bmp"));

    // A saturated area: one more step and capture.
    f.State().calls.clear();
    f.State().captures = {f.folder / "bright.jpg", f.folder / "grey.jpg"};
    // Both areas lie inside the 64 x 48 image. The first capture is 255 throughout and counts as
    // saturated; the second is 128 and ends the loop.
    const ImageRect areas[] = {{2, 2, 30, 30}, {32, 2, 60, 30}};
    EXPECT_EQ(f.adjustment.CaptureWhiteWithExposure(captures, areas), 1);
    // The f-number starts at 1 again, as the fake's current index stays 0 whatever was set before.
    EXPECT_EQ(f.Settings(),
              (Calls{"DVT_SetFNumber 1", "DVT_PreCapture", capture, "DVT_SetFNumber 2", "DVT_PreCapture", capture}));
    EXPECT_EQ(f.State().listsOut, 0);
}

TEST(CameraExposure, WhiteCaptureFailures)
{
    struct Case {
        const char* what;
        bool cancel;
        int fNumberCurrent;  // 2 is the last entry: no darker f-number
        // Name of the library call made to return 0, or null for none.
        const char* isoAndShutterFailure;
        const char* logged;
    };
    const Case cases[] = {
        {"cancelled", true, 0, nullptr, "SERIAL|7|0|Pellar Model 20|0|It has been canceled.|"},
        {"cannot step darker", false, 2, nullptr, "|Failed to adjust dully.|"},
        {"capture fails", false, 0, "DVT_CaptureImage", "|Failed to capture image.|"},
    };
    for (const Case& c : cases) {
        CameraFixture f;
        f.StartTraceLog();
        // With the shutter at its last entry too and ISO at its first, index 2 leaves no way to
        // step darker, while index 0 still allows an f-number step.
        f.State().currents["DVT_GetFNumberList"] = c.fNumberCurrent;
        f.State().currents["DVT_GetShutterSpeedList"] = 7;
        if (c.isoAndShutterFailure != nullptr)
            f.State().results[c.isoAndShutterFailure] = 0;
        // Requested before the capture begins, so the capture must not clear the request when it
        // starts.
        if (c.cancel)
            f.adjustment.Cancel();
        EXPECT_EQ(f.adjustment.CaptureWhiteWithExposure(f.folder.Path(), {}), 0) << c.what;
        EXPECT_NE(f.TraceLog().find(c.logged), std::string::npos) << c.what << "\n" << f.TraceLog();
    }
}
