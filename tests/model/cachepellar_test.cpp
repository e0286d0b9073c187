/*
 * Checks the Pellar cache control, whose reads often have to change the display before they can
 * ask it something. The tests script a fake display, run one cache call and compare the full
 * ordered list of commands, because a setting that was switched for a read must be put back
 * afterwards. Others check that known values are not asked again, that refused or out-of-range
 * answers stay unknown or take a fixed default, and that the model type and input decide which
 * queries are sent.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "cachetestcontrol.h"
#include "model/cachecontrolpellar.h"
#include "model/pellardisplaydevice.h"

namespace {

using Calls = std::vector<std::string>;

// The model type is set first and the device is built for the same type, so model checks such as
// ModelHasPowerSave agree with the device. There is no default input or mode, as the valid codes
// differ between types.
struct PellarFixture {
    explicit PellarFixture(int modelType, int input, int mode) : model(modelType), device(modelType, 0)
    {
        device.SelectInput(input);
        device.SelectPictureMode(mode);
    }
    ScopedModelType model;
    ScopedDisplayControl display{false};
    DisplayLikeControl& control = display.control;
    CPellarDisplayDevice device;
    CCacheControlPellar cache;
};

// Turns an optional enum into an optional int, so that it can be compared with a plain number. An
// empty value stays empty and therefore never equals a number.
template <typename E>
std::optional<int> Code(const std::optional<E>& value)
{
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

TEST(CacheControlPellar, EcoSettingsAreReadWithEcoModeOffAndItIsSwitchedBack)
{
    PellarFixture f(5, 400, 300);
    // The on-screen display is known to be on: it goes off for the reads and on again.
    f.device.SetOnScreenDisplay(1);
    // The display starts in eco mode 2. The read has to set 0 for the queries and then send this 2
    // again, not a fixed value.
    f.control.Answer("GetEcoMode", 0, 2);
    EXPECT_EQ(f.cache.ReadEcoSettings(&f.device), 1);

    Calls expected = {"SetOnScreenDisplay 0", "GetEcoMode", "SetEcoMode 0", "GetNoSignalPowerOff",
                      "GetHDMIPowerManagement", "GetDVI1PowerManagement", "GetPCPowerManagement",
                      "GetHDMI2PowerManagement"};
    // These three queries depend on the model, so the expected list asks the same model checks and
    // keeps their order.
    if (ModelHasVeltrunkInput())
        expected.push_back("GetVeltrunkPowerManagement");
    if (ModelHasPowerSave())
        expected.push_back("GetPowerSave");
    if (ModelHasExtendedStandbyPower())
        expected.push_back("GetStandbyPowerExtended");
    // Restoring runs in reverse: eco mode was switched last and goes back first, then the
    // on-screen display.
    expected.insert(expected.end(), {"SetEcoMode 2", "SetOnScreenDisplay 1", "ClearOnScreenDisplay"});
    EXPECT_EQ(f.control.calls, expected);
    EXPECT_EQ(f.device.GetEcoMode(), 2);
    EXPECT_EQ(f.device.GetHDMIPowerManagement(), 0);
}

TEST(CacheControlPellar, EcoSettingsWithOnlyDisplayPortUnknownSendNothing)
{
    // Everything this read covers is filled in except the DisplayPort value. The assertion below
    // makes sure that gap really exists; otherwise an empty call list would prove nothing about
    // it.
    PellarFixture f(22, 400, 300);
    f.device.SetEcoMode(0);
    f.device.SetNoSignalPowerOff(0);
    f.device.SetHDMIPowerManagement(0);
    f.device.SetDVI1PowerManagement(0);
    f.device.SetPCPowerManagement(0);
    f.device.SetHDMI2PowerManagement(0);
    f.device.SetVELTRUNKPowerManagement(0);
    f.device.SetPowerSave(0);
    f.device.SetStandbyPowerExtended(0);
    ASSERT_FALSE(f.device.GetDisplayPortPowerManagement());
    EXPECT_EQ(f.cache.ReadEcoSettings(&f.device), 0);
    EXPECT_TRUE(f.control.calls.empty()) << ::testing::PrintToString(f.control.calls);
}

TEST(CacheControlPellar, AllWhiteBalancesInDicomModeReadOnly6500And9300AndRestoreTheStart)
{
    PellarFixture f(5, 400, 305);
    f.device.SetColorTemperature(257);
    // Only the red gain is scripted, to 300, so the check on setting 259 below can tell a value
    // read from the display from a default one.
    f.control.Answer("GetRedDrive", 0, 300);
    EXPECT_EQ(f.cache.ReadAllWhiteBalances(&f.device), 1);

    const Calls reads = {"GetRedDrive", "GetGreenDrive", "GetBlueDrive", "GetRedCutoff", "GetGreenCutoff",
                         "GetBlueCutoff"};
    // The walk puts back the colour temperature the display shows, asked first.
    Calls expected = {"GetColorTemperature", "SuspendDisturbingFeatures", "StartCalibration", "SetColorTemperature 259"};
    expected.insert(expected.end(), reads.begin(), reads.end());
    expected.push_back("SetColorTemperature 261");
    expected.insert(expected.end(), reads.begin(), reads.end());
    expected.insert(expected.end(), {"EndCalibration", "SetColorTemperature 257"});
    EXPECT_EQ(f.control.calls, expected);
    EXPECT_EQ(f.device.GetColorTemperature(), 257);
    const auto lock = f.device.Lock();
    ASSERT_NE(f.device.GetCurrentWhiteBalanceSetting(259), nullptr);
    EXPECT_EQ(f.device.GetCurrentWhiteBalanceSetting(259)->gainR, 300);
    EXPECT_TRUE(f.device.GetCurrentWhiteBalanceSetting(261)->IsComplete());
    EXPECT_FALSE(f.device.GetCurrentWhiteBalanceSetting(257)->HasAnyValue());
}

TEST(CacheControlPellar, CalibrationBracketRestoresOsdOffAndSwitchedFeatures)
{
    PellarFixture f(5, 400, 300);
    f.device.SetColorTemperature(257);
    f.device.SetOnScreenDisplay(0);
    // The value 1 reports that a feature was switched off, which is what makes
    // RestoreDisturbingFeatures appear at the end. The DICOM test above scripts no such value and
    // expects no restore.
    f.control.Answer("SuspendDisturbingFeatures", 0, 1);
    f.control.Answer("GetRedDrive", -3);  // a failing query does not stop the others
    EXPECT_EQ(f.cache.ReadWhiteBalance(&f.device), 1);
    // The colour temperature is already known and current, so unlike the full walk this read sends
    // no SetColorTemperature. The on-screen display is sent 0 after EndCalibration because it was
    // known to be off.
    EXPECT_EQ(f.control.calls,
              (Calls{"SuspendDisturbingFeatures", "StartCalibration", "GetRedDrive", "GetGreenDrive", "GetBlueDrive",
                     "GetRedCutoff", "GetGreenCutoff", "GetBlueCutoff", "EndCalibration", "SetOnScreenDisplay 0",
                     "RestoreDisturbingFeatures"}));
    // The failed red query leaves only that gain unknown; the read still returns 1 for the five
    // others.
    EXPECT_FALSE(f.device.GetGainR());
    EXPECT_TRUE(f.device.GetGainG());
}

TEST(CacheControlPellar, SegmentValuesOnType22WalkBothFunctionsAndSwitchBack)
{
    PellarFixture f(22, 400, 300);
    f.device.SetColorMatchingFunction(0);
    f.control.values["Get6SegmentColorValue"] = {-20, 5, 600};  // value out of range
    f.control.values["Get12SegmentColorValue"] = {1, 2, 3};
    EXPECT_EQ(f.cache.ReadSegmentColorValues(&f.device), 1);

    // Function 1 gives access to the six-segment values and function 2 to the twelve-segment ones,
    // one query per colour. Function 0, the one known at the start, is sent last.
    Calls expected = {"SetColorManagementFunction 1"};
    expected.insert(expected.end(), 6, "Get6SegmentColorValue");
    expected.push_back("SetColorManagementFunction 2");
    expected.insert(expected.end(), 12, "Get12SegmentColorValue");
    expected.insert(expected.end(), {"SetColorManagementFunction 0", "ClearOnScreenDisplay"});
    EXPECT_EQ(f.control.calls, expected);
    // Each of the three numbers is judged by itself: the hue of -20 is stored although the 600 in
    // the same answer is dropped.
    EXPECT_EQ(f.device.GetRedHue(), -20);
    EXPECT_FALSE(f.device.GetRedValue());
    EXPECT_EQ(f.device.GetColorMatchingFunction(), 0);
}

TEST(CacheControlPellar, SegmentValuesStopAndSwitchBackWhenTheFunctionCannotBeSwitched)
{
    PellarFixture f(22, 400, 300);
    f.device.SetColorMatchingFunction(1);
    for (int color = 0; color < 6; ++color)
        f.device.Set6SegmentColorValue(color, 3, 0);
    // Only twelve-segment values are missing: the display goes to function 2, which fails.
    f.control.Answer("SetColorManagementFunction", -3);
    EXPECT_EQ(f.cache.ReadSegmentColorValues(&f.device), 0);
    // The refused switch is the only command: no segment is asked, as the answers would belong to
    // another function, and the display is still on function 1, so nothing has to be put back.
    EXPECT_EQ(f.control.calls, (Calls{"SetColorManagementFunction 2"}));
}

TEST(CacheControlPellar, BackupInputsOnType20ProbeOffAndOnAndRestoreTheStartingMode)
{
    PellarFixture f(20, 400, 300);
    f.device.SetOnScreenDisplay(1);
    f.control.Answer("GetInputChangeMode", 0, 2);
    // Off and on values can only be asked while the display is in the matching mode. The read
    // therefore visits mode 0 and mode 3 before it returns to mode 2.
    f.control.values["GetInputChangeModeOff"] = {1};
    f.control.values["GetInputChangeModeOn"] = {3, 4, 0};
    EXPECT_EQ(f.cache.ReadBackupInputSettings(&f.device), 1);
    EXPECT_EQ(f.control.calls,
              (Calls{"GetInputChangeMode", "SetOnScreenDisplay 0", "SetInputChangeMode 0", "GetInputChangeModeOff",
                     "SetInputChangeMode 3", "GetInputChangeModeOn", "SetInputChangeMode 2", "SetOnScreenDisplay 1",
                     "ClearOnScreenDisplay"}));
    EXPECT_EQ(Code(f.device.GetInputChangeMode()), 2);
    // The backup values were probed in mode 3, so the device is put in that mode before they are
    // looked up. Of the answer 3, 4, 0 the first is the primary input and the last the switch-back
    // mode.
    f.device.SetInputChangeMode(3);
    EXPECT_EQ(Code(f.device.GetPrimaryBackupInput()), 3);
    EXPECT_EQ(f.device.GetAutoSwitchBackMode(), 0);
}

TEST(CacheControlPellar, DateAndTimeFallBackToDefaultsWhenTheDisplayDoesNotAnswer)
{
    {
        // Type 23 gets the whole date from one query, while type 4 below asks day and time
        // separately. In both cases the result is 1 even though the display refused, because
        // defaults were stored.
        PellarFixture f(23, 400, 300);
        f.control.Answer("GetDateAndTime", -3);
        EXPECT_EQ(f.cache.ReadDateAndTime(&f.device), 1);
        EXPECT_EQ(f.device.GetPresentYear(), 2020);
        EXPECT_EQ(f.device.GetPresentMonth(), 1);
        EXPECT_EQ(f.device.GetPresentDate(), 1);
        EXPECT_EQ(f.device.GetPresentHour(), 0);
        EXPECT_EQ(f.device.GetPresentMinute(), 0);
    }
    {
        PellarFixture f(4, 100, 100);
        f.control.Answer("GetPresentDay", -3);
        f.control.Answer("GetPresentTime", -3);
        EXPECT_EQ(f.cache.ReadDateAndTime(&f.device), 1);
        EXPECT_EQ(Code(f.device.GetPresentDay()), 6);
        EXPECT_EQ(f.device.GetPresentHour(), 0);
        EXPECT_EQ(f.device.GetPresentMinute(), 0);
    }
}

TEST(CacheControlPellar, PictureValuesKeepModelRulesAndRanges)
{
    {
        // Model group 1 asks the colour-enhancement switch and none of the group-4 values.
        PellarFixture f(14, 100, 100);
        // An answer of 150 is not accepted, so the backlight has to stay unknown instead of being
        // stored or clamped.
        f.control.Answer("GetBackLight", 0, 150);
        f.cache.ReadPictureValues(&f.device);
        EXPECT_EQ(f.control.Count("GetColorEnhancement"), 1);
        EXPECT_EQ(f.control.Count("GetColorEnhancementLevel"), 0);
        EXPECT_EQ(f.control.Count("GetRefineEnhancer"), 0);
        EXPECT_FALSE(f.device.GetBackLight());
        EXPECT_EQ(f.device.GetLocalDimmingState(), 1);
    }
    // Each tuple holds the query's result, the value it delivers and what must be stored. The last
    // one delivers 0 with a failing result, so storing that 0 would be caught.
    for (const auto& [result, value, stored] :
         {std::tuple{0, 0, std::optional<int>(0)}, std::tuple{0, 1, std::optional<int>(1)},
          std::tuple{-3, 0, std::optional<int>()}}) {
        // A model with local dimming keeps what the display answers; a refused question leaves it
        // unknown, never a guessed "on".
        SCOPED_TRACE(result);
        PellarFixture f(4, 100, 100);
        ASSERT_TRUE(ModelHasLocalDimming());
        f.control.Answer("GetLocalDimming", result, value);
        f.cache.ReadPictureValues(&f.device);
        EXPECT_EQ(f.control.Count("GetLocalDimming"), 1);
        EXPECT_EQ(f.device.GetLocalDimmingState(), stored);
    }
    {
        // A USB input has no dynamic backlight to ask: 0 is stored.
        PellarFixture f(5, 407, 300);
        // Without this check the count of 0 below could also come from a model that has no such
        // control at all.
        ASSERT_TRUE(ModelHasDynamicBacklightControl());
        f.cache.ReadPictureValues(&f.device);
        EXPECT_EQ(f.control.Count("GetDynamicBacklight"), 0);
        EXPECT_EQ(f.device.GetDynamicBacklight(), 0);
    }
}

TEST(CacheControlPellar, ReadingAFullyKnownDisplaySendsNothing)
{
    for (const int type : {4, 10, 20, 22, 23}) {
        SCOPED_TRACE(type);
        // Input 0 and mode 0 are placeholders until the defaults are loaded. Real codes are then
        // taken from the device's own lists, the input first because the modes are listed per
        // input.
        PellarFixture f(type, 0, 0);
        f.device.SetVirtualDefaults();
        std::vector<int> inputs;
        f.device.ListInputCodes(inputs);
        f.device.SelectInput(inputs.front());
        std::vector<int> modes;
        f.device.ListPictureModes(inputs.front(), modes);
        f.device.SelectPictureMode(modes.front());

        EXPECT_EQ(f.cache.ReadPictureValues(&f.device), 0);
        EXPECT_EQ(f.cache.ReadAllWhiteBalances(&f.device), 0);
        EXPECT_EQ(f.cache.ReadColorMatching(&f.device), 0);
        EXPECT_EQ(f.cache.ReadOtherSettings(&f.device), 0);
        // The results of these three are not checked; the empty call list below covers them as
        // well.
        f.cache.ReadOnScreenDisplay(&f.device);
        f.cache.ReadNoSignalImageFunction(&f.device);
        f.cache.ReadLongLifeMode(&f.device);
        EXPECT_TRUE(f.control.calls.empty()) << ::testing::PrintToString(f.control.calls);
    }
}

TEST(CacheControlPellar, ReloadingADisplayThatKnowsNothingSendsNothing)
{
    // The counterpart of the test above: there all values are known and a read is silent, here
    // none are known and a reload is silent.
    for (const int type : {4, 10, 20, 22, 23}) {
        SCOPED_TRACE(type);
        PellarFixture f(type, 400, 300);
        EXPECT_EQ(f.cache.ReloadPictureSettings(&f.device), 0);
        EXPECT_EQ(f.cache.ReloadColorMatching(&f.device), 0);
        EXPECT_EQ(f.cache.ReloadOtherSettings(&f.device), 0);
        EXPECT_TRUE(f.control.calls.empty()) << ::testing::PrintToString(f.control.calls);
    }
}

TEST(CacheControlPellar, ReloadAsksAgainOnlyWhatIsKnown)
{
    PellarFixture f(5, 400, 300);
    f.device.SetContrast(40);
    f.device.SetEcoMode(1);
    f.device.SetHorizontalSize(10);
    f.control.Answer("GetContrast", 0, 45);
    EXPECT_EQ(f.cache.ReloadPictureSettings(&f.device), 1);
    EXPECT_EQ(f.cache.ReloadOtherSettings(&f.device), 1);
    // Three values were set, so exactly three queries go out: contrast from the picture reload,
    // the other two from the second call. The known 40 does not block the new answer, and 45
    // replaces it.
    EXPECT_EQ(f.control.calls, (Calls{"GetContrast", "GetEcoMode", "GetHorizontalSize"}));
    EXPECT_EQ(f.device.GetContrast(), 45);
}

}  // namespace
