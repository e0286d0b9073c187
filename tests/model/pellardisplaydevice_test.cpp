/*
 * Checks the state that CPellarDisplayDevice keeps for a display: which values its setters accept,
 * which input, picture mode or input change mode a value belongs to, and what defaults, clearing
 * and reloading leave behind. A test builds a PellarDevice for one model type, drives the device
 * through its setters and reads the result back through getters, where an empty optional means
 * "unknown". Picture values can be read once an input and a picture mode are current, so such
 * tests select both or load the virtual defaults first. The reload and refresh tests put fakes in
 * place of the display commands and the cached reads, then check the calls made as well as the
 * values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "fakecontrols.h"
#include "model/pellardisplaydevice.h"

namespace {

// Pairs a device with the model type it runs under. Members are constructed in the order they are
// declared and destroyed in reverse, so model must stay above device: the model type is then in
// force for the device's whole life.
class PellarDevice {
public:
    explicit PellarDevice(int modelType) : model(modelType), device(modelType, 0) {}
    // Selects the family's first input and picture mode 300 (or the given mode).
    void SelectFirst(int input = 400, int mode = 300)
    {
        device.SelectInput(input);
        device.SelectPictureMode(mode);
    }
    ScopedModelType model;
    CPellarDisplayDevice device;
};

// Turns an optional of an enum or number into an optional int, so that a test can compare it with
// a plain number. An empty value stays empty instead of becoming 0.
template <typename E>
std::optional<int> Code(const std::optional<E>& value)
{
    // The first branch names std::optional<int> because a bare int and std::nullopt have no common
    // type for the conditional operator.
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

TEST(PellarDisplayDevice, BackupInputsBelongToTheCurrentInputChangeMode)
{
    PellarDevice d(5);
    // No input change mode is set yet, so there is no mode for these two values to belong to, and
    // both are dropped.
    d.device.SetPrimaryBackupInput(5);
    d.device.SetAutoSwitchBackMode(1);
    EXPECT_FALSE(d.device.GetPrimaryBackupInput());
    EXPECT_FALSE(d.device.GetAutoSwitchBackMode());

    d.device.SetInputChangeMode(2);
    d.device.SetPrimaryBackupInput(5);
    d.device.SetSecondaryBackupInput(18);  // out of range
    EXPECT_EQ(Code(d.device.GetPrimaryBackupInput()), 5);
    EXPECT_FALSE(d.device.GetSecondaryBackupInput());

    // Mode 1 has its own backup input, still unknown. The 5 stored under mode 2 must not show
    // through here, and must be back once mode 2 is current again.
    d.device.SetInputChangeMode(1);
    EXPECT_FALSE(d.device.GetPrimaryBackupInput());
    d.device.SetInputChangeMode(4);  // ignored
    EXPECT_EQ(Code(d.device.GetInputChangeMode()), 1);
    d.device.SetInputChangeMode(2);
    EXPECT_EQ(Code(d.device.GetPrimaryBackupInput()), 5);
}

// One row of the setter table: set acts on a fresh device, get reads one value back. A getter that
// returns an optional int is given as a member pointer, which std::function calls on the device;
// one that needs conversion through Code or takes arguments is wrapped in a lambda.
struct SetterCase {
    const char* name;
    std::function<void(CPellarDisplayDevice&)> set;
    std::function<std::optional<int>(const CPellarDisplayDevice&)> get;
    // Empty means that the setter must refuse the value: the device is new, so nothing older can
    // be read instead.
    std::optional<int> expected;
};

TEST(PellarDisplayDevice, SettersStoreOnlyValuesInTheirRange)
{
    using D = CPellarDisplayDevice;
    // Rows sit at the edges of a range where they can. A call with several arguments is refused as
    // a whole, so 24:30 is checked through its valid minute and 23:60 through its valid hour.
    // Ranges can have gaps: hour 99 passes though 24 does not, and gamma 257 passes though 8 does
    // not. The last index of the 6-colour and 12-segment setters picks the range too: 300 is kept
    // with index 3 but refused with index 1. The gain and offset rows set a colour temperature
    // first, because those values are stored per colour temperature.
    const std::vector<SetterCase> cases = {
        {"present time 99:30 hour", [](D& d) { d.SetPresentTime(99, 30); }, &D::GetPresentHour, 99},
        {"present time 99:30 minute", [](D& d) { d.SetPresentTime(99, 30); }, &D::GetPresentMinute, 30},
        {"present time 24:30", [](D& d) { d.SetPresentTime(24, 30); }, &D::GetPresentMinute, std::nullopt},
        {"present time 23:60", [](D& d) { d.SetPresentTime(23, 60); }, &D::GetPresentHour, std::nullopt},
        {"date 2014", [](D& d) { d.SetDateAndTime(2014, 5, 1, 0, 0); }, &D::GetPresentMonth, std::nullopt},
        {"date 2100", [](D& d) { d.SetDateAndTime(2100, 5, 1, 0, 0); }, &D::GetPresentYear, std::nullopt},
        {"date minute 98", [](D& d) { d.SetDateAndTime(2020, 5, 1, 0, 98); }, &D::GetPresentDate, std::nullopt},
        {"date 2099", [](D& d) { d.SetDateAndTime(2099, 12, 31, 99, 99); }, &D::GetPresentDate, 31},
        {"present day 7", [](D& d) { d.SetPresentDay(7); }, [](const D& d) { return Code(d.GetPresentDay()); },
         std::nullopt},
        {"power-on delay -1", [](D& d) { d.SetPowerOnScreenDelay(-1); }, &D::GetPowerOnScreenDelay, -1},
        {"power-on delay -2", [](D& d) { d.SetPowerOnScreenDelay(-2); }, &D::GetPowerOnScreenDelay, std::nullopt},
        {"power-on delay 31", [](D& d) { d.SetPowerOnScreenDelay(31); }, &D::GetPowerOnScreenDelay, std::nullopt},
        {"dot clock -1", [](D& d) { d.SetDotClock(-1); }, &D::GetDotClock, -1},
        {"dot clock 6", [](D& d) { d.SetDotClock(6); }, &D::GetDotClock, std::nullopt},
        {"H position -100", [](D& d) { d.SetHorizontalPosition(-100); }, &D::GetHorizontalPosition, -100},
        {"V size 101", [](D& d) { d.SetVerticalSize(101); }, &D::GetVerticalSize, std::nullopt},
        {"clock phase 31", [](D& d) { d.SetClockPhase(31); }, &D::GetClockPhase, std::nullopt},
        {"eco 2", [](D& d) { d.SetEcoMode(2); }, &D::GetEcoMode, 2},
        {"eco 3", [](D& d) { d.SetEcoMode(3); }, &D::GetEcoMode, std::nullopt},
        {"VELTRUNK power management 1", [](D& d) { d.SetVELTRUNKPowerManagement(1); },
         &D::GetVELTRUNKPowerManagement, 1},
        {"standby extended 9", [](D& d) { d.SetStandbyPowerExtended(9); }, &D::GetStandbyPowerExtended, 9},
        {"OSD language 9", [](D& d) { d.SetOsdLanguage(9); }, [](const D& d) { return Code(d.GetOsdLanguage()); },
         std::nullopt},
        {"VELTRUNK out 6", [](D& d) { d.SetVeltrunkOutSelect(6); },
         [](const D& d) { return Code(d.GetVeltrunkOutSelect()); }, 6},
        {"OSD 3", [](D& d) { d.SetOnScreenDisplay(3); }, &D::GetOnScreenDisplay, std::nullopt},
        {"ambient sensor 3", [](D& d) { d.SetAmbientLightSensor(3); }, &D::GetAmbientLightSensor, 3},
        {"gamma 8", [](D& d) { d.SetGamma(8); }, [](const D& d) { return Code(d.GetGamma()); }, std::nullopt},
        {"gamma 257", [](D& d) { d.SetGamma(257); }, [](const D& d) { return Code(d.GetGamma()); }, 257},
        {"colour temperature 9", [](D& d) { d.SetColorTemperature(9); }, &D::GetColorTemperature, std::nullopt},
        {"colour temperature 261", [](D& d) { d.SetColorTemperature(261); }, &D::GetColorTemperature, 261},
        {"Beamtag backlight 0", [](D& d) { d.SetBeamtagBacklight(0); }, &D::GetBeamtagBacklight, std::nullopt},
        {"Beamtag backlight 3", [](D& d) { d.SetBeamtagBacklight(3); }, &D::GetBeamtagBacklight, 3},
        {"dynamic contrast 11", [](D& d) { d.SetDynamicContrast(11); }, &D::GetDynamicContrast, std::nullopt},
        {"refine enhancer any", [](D& d) { d.SetRefineEnhancer(9); },
         [](const D& d) { return Code(d.GetRefineEnhancer()); }, 9},
        {"gain R 511", [](D& d) { d.SetColorTemperature(259); d.SetGainR(511); }, &D::GetGainR, 511},
        {"gain R 512", [](D& d) { d.SetColorTemperature(259); d.SetGainR(512); }, &D::GetGainR, std::nullopt},
        {"offset R 256", [](D& d) { d.SetColorTemperature(259); d.SetOffsetR(256); }, &D::GetOffsetR, std::nullopt},
        {"YUV/RGB 3", [](D& d) { d.SetYUVRGBinSelect(3); }, &D::GetYUVRGBinSelect, std::nullopt},
        {"aspect any", [](D& d) { d.SetAspect(-1); }, &D::GetAspect, -1},
        {"6-colour red all 300", [](D& d) { d.Set6SegmentColorValue(0, 3, 300); }, &D::GetRedValue, 300},
        {"6-colour red saturation 300", [](D& d) { d.Set6SegmentColorValue(0, 1, 300); }, &D::GetRedSaturation,
         std::nullopt},
        {"6-colour yellow hue -511", [](D& d) { d.Set6SegmentColorValue(5, 0, -511); }, &D::GetYellowHue, -511},
        {"6-colour colour 6", [](D& d) { d.Set6SegmentColorValue(6, 0, 1); },
         [](const D& d) { return d.Get6SegmentColorValue(6, 0); }, std::nullopt},
        {"12-segment all 128", [](D& d) { d.Set12SegmentColorValue(11, 3, 128); },
         [](const D& d) { return d.Get12SegmentColorValue(11, 2); }, std::nullopt},
        {"12-segment all -127", [](D& d) { d.Set12SegmentColorValue(11, 3, -127); },
         [](const D& d) { return d.Get12SegmentColorValue(11, 2); }, -127},
        {"colour matching 2049", [](D& d) { d.SetColorMatchingValue(0, 0, 2049); }, &D::GetColorMatchingRedR,
         std::nullopt},
        {"colour matching blue G 2048", [](D& d) { d.SetColorMatchingValue(2, 1, 2048); },
         &D::GetColorMatchingBlueG, 2048},
        {"test pattern 7", [](D& d) { d.SetColorMatchingTestPattern(7); }, &D::GetColorMatchingTestPattern,
         std::nullopt},
    };
    for (const SetterCase& c : cases) {
        // A new device for each row keeps a value accepted by one row from hiding a refusal in the
        // next.
        PellarDevice d(20);
        // Input 980 with mode 300 is also what the virtual defaults of model type 20 select.
        // Without a current input and mode the picture getters would be empty, and rows that
        // expect a refusal would pass for the wrong reason.
        d.SelectFirst(980, 300);
        c.set(d.device);
        EXPECT_EQ(c.get(d.device), c.expected) << c.name;
    }
}

TEST(PellarDisplayDevice, DateAndTimeStoreAllOrNothing)
{
    PellarDevice d(22);
    d.device.SetDateAndTime(2014, 5, 6, 7, 8);
    // 2014 lies just below the first accepted year. The other four arguments are valid, so finding
    // one of them stored would mean a half-written date.
    EXPECT_FALSE(d.device.GetPresentYear() || d.device.GetPresentMonth() || d.device.GetPresentDate() ||
                 d.device.GetPresentHour() || d.device.GetPresentMinute());
    d.device.SetDateAndTime(2015, 5, 6, 7, 8);
    EXPECT_EQ(d.device.GetPresentYear(), 2015);
    EXPECT_EQ(d.device.GetPresentMonth(), 5);
    EXPECT_EQ(d.device.GetPresentDate(), 6);
    EXPECT_EQ(d.device.GetPresentHour(), 7);
    EXPECT_EQ(d.device.GetPresentMinute(), 8);
}

TEST(PellarDisplayDevice, ColourMatchingValueOfAWholeColourLiftsItsPrimaries)
{
    PellarDevice d(22);
    // The second 3 addresses the colour as a whole: the amount goes to R, G and B, and the
    // primaries that make up the colour get 2048 more. Cyan consists of green and blue, so 100
    // gives R 100 and G and B 100 + 2048 = 2148.
    d.device.SetColorMatchingValue(3, 3, 100);  // no current input needed
    d.SelectFirst(920, 300);
    EXPECT_EQ(d.device.GetColorMatchingCyanR(), 100);
    EXPECT_EQ(d.device.GetColorMatchingCyanG(), 2148);
    EXPECT_EQ(d.device.GetColorMatchingCyanB(), 2148);

    d.device.SetColorMatchingValue(1, 3, 0);
    EXPECT_EQ(d.device.GetColorMatchingGreenR(), 0);
    EXPECT_EQ(d.device.GetColorMatchingGreenG(), 2048);

    // Reset numbers differ from the setters' indices: 10 resets the cyan that
    // SetColorMatchingValue addresses as 3, and 5 below resets the magenta that
    // Set6SegmentColorValue addresses as 4.
    d.device.ResetColorMatchingColor(10);  // cyan back to neutral
    EXPECT_EQ(d.device.GetColorMatchingCyanR(), 0);
    EXPECT_EQ(d.device.GetColorMatchingCyanB(), 2048);

    // Gives magenta a value other than 0 first, so that the zeros read below can come only from
    // the reset.
    d.device.Set6SegmentColorValue(4, 3, 12);
    d.device.ResetColorMatchingColor(5);  // magenta's hue, saturation and value to 0
    EXPECT_EQ(d.device.GetMagentaHue(), 0);
    EXPECT_EQ(d.device.GetMagentaValue(), 0);
    d.device.ResetColorMatchingColor(13);  // nothing
    EXPECT_EQ(d.device.GetColorMatchingCyanG(), 2048);
}

TEST(PellarDisplayDevice, ColourMatchingValueIsUnknownWithoutCurrentPictureSetting)
{
    PellarDevice d(22);
    // The value is stored on the device at once, but its getter answers only while an input and a
    // picture mode are both current. The input alone is not enough, as the second check shows.
    d.device.SetColorMatchingValue(0, 0, 2048);
    EXPECT_FALSE(d.device.GetColorMatchingRedR());
    d.device.SelectInput(920);
    EXPECT_FALSE(d.device.GetColorMatchingRedR());
    d.device.SelectPictureMode(300);
    EXPECT_EQ(d.device.GetColorMatchingRedR(), 2048);
}

TEST(PellarDisplayDevice, GainReachesEveryOtherInputWithThatColourTemperature)
{
    PellarDevice d(5);
    // Input 400 comes last so that it is the current one when the gain is set. Inputs 401 and 400
    // end up at colour temperature 259, input 402 at 260.
    for (const int input : {401, 402, 400}) {
        d.SelectFirst(input, 300);
        d.device.SetColorTemperature(input == 402 ? 260 : 259);
    }
    // Set on input 400 at 259, the gain also reaches input 401, which has an entry for 259. Input
    // 402 has an entry for 260 alone: that one stays untouched, and none is created for 259.
    d.device.SetGainR(300);
    EXPECT_EQ(d.device.FindWhiteBalanceSetting(401, 259)->gainR, 300);  // unknown before: now set
    EXPECT_FALSE(d.device.FindWhiteBalanceSetting(402, 260)->gainR);    // other colour temperature
    EXPECT_EQ(d.device.FindWhiteBalanceSetting(402, 259), nullptr);
}

TEST(PellarDisplayDevice, VirtualDefaultsOfModelType20)
{
    PellarDevice d(20);
    d.device.SetVirtualDefaults();
    EXPECT_EQ(Code(d.device.GetInputChangeMode()), 3);
    EXPECT_EQ(Code(d.device.GetPrimaryBackupInput()), 1);
    EXPECT_EQ(Code(d.device.GetSecondaryBackupInput()), 1);
    // Modes 0 and 3 both come with backup input 1 by default, while mode 1 has none.
    d.device.SetInputChangeMode(0);
    EXPECT_EQ(Code(d.device.GetPrimaryBackupInput()), 1);
    d.device.SetInputChangeMode(1);
    EXPECT_FALSE(d.device.GetPrimaryBackupInput());
    // Returns to the default mode, so that the completeness checks below judge the defaults as
    // they were set.
    d.device.SetInputChangeMode(3);

    EXPECT_EQ(d.device.GetHDMI3PowerManagement(), 0);
    EXPECT_EQ(d.device.GetUSBCPowerManagement(), 0);
    EXPECT_EQ(d.device.GetSLOTPowerManagement(), 0);
    // Unknown here, like the multi-input record and the long-life mode below, yet the device still
    // counts as complete: a value that this model type does not need must not make it look unread.
    EXPECT_FALSE(d.device.GetDVI1PowerManagement());
    EXPECT_EQ(d.device.GetPresentYear(), 2022);
    EXPECT_FALSE(d.device.GetMultiInputInfo());
    EXPECT_EQ(d.device.GetCurrentInput()->code, 980);
    EXPECT_EQ(d.device.GetCurrentPictureSetting()->code, 300);
    EXPECT_EQ(d.device.GetColorTemperature(), 261);
    EXPECT_EQ(d.device.GetColorMatchingFunction(), 2);
    EXPECT_EQ(d.device.Get12SegmentColorValue(11, 2), 0);
    // The neutral state of colour matching: a colour's own primary is at 2048 and the others at 0.
    EXPECT_EQ(d.device.GetColorMatchingRedR(), 2048);
    EXPECT_EQ(d.device.GetColorMatchingRedG(), 0);
    EXPECT_EQ(d.device.GetNoSignalImageFunction(), 0);
    EXPECT_FALSE(d.device.GetLongLifeMode());
    ASSERT_TRUE(d.device.GetTilingInfo());
    EXPECT_FALSE(d.device.IsOtherInfoIncomplete());
    EXPECT_FALSE(d.device.IsPictureInfoIncomplete());
    EXPECT_FALSE(d.device.IsWhiteBalanceIncomplete());
    EXPECT_FALSE(d.device.IsColorMatchingIncomplete());
}

TEST(PellarDisplayDevice, VirtualDefaultsOfModelType22HoldTheMultiInputRecord)
{
    PellarDevice d(22);
    d.device.SetVirtualDefaults();
    const std::optional<MultiInputInfo> multiInput = d.device.GetMultiInputInfo();
    ASSERT_TRUE(multiInput);
    EXPECT_EQ(multiInput->type, 0);
    // The extra parentheses are needed because the preprocessor would take the commas inside the
    // braces as separators between macro arguments.
    EXPECT_EQ(multiInput->sources, (std::vector<int>{920, 920, 920, 920}));
    EXPECT_EQ(multiInput->sound, 0);
    d.device.ClearEcoSettings();
    EXPECT_FALSE(d.device.IsOtherInfoIncomplete());  // only the multi-input record counts here
    EXPECT_EQ(d.device.GetPresentYear(), 2019);
}

TEST(PellarDisplayDevice, ModelType13IsNeverCompleteInOtherSettings)
{
    PellarDevice d(13);
    d.device.SetVirtualDefaults();
    // Even the full virtual defaults do not make this model type complete, so code must not wait
    // for IsOtherInfoIncomplete to turn false on it.
    EXPECT_TRUE(d.device.IsOtherInfoIncomplete());
    EXPECT_EQ(d.device.GetPresentYear(), 2015);
    EXPECT_EQ(d.device.GetCurrentInput()->code, 600);
    EXPECT_EQ(d.device.GetDynamicBacklight(), 1);
}

TEST(PellarDisplayDevice, VirtualDefaultsOfModelType4UseDayAndTime)
{
    PellarDevice d(4);
    d.device.SetVirtualDefaults();
    // This model type keeps a day and a time instead of a date. 6 is also the highest day
    // possible, as the setter table has 7 refused.
    EXPECT_EQ(Code(d.device.GetPresentDay()), 6);
    EXPECT_EQ(d.device.GetPresentHour(), 0);
    EXPECT_FALSE(d.device.GetPresentYear());
    EXPECT_EQ(d.device.GetLocalDimmingState(), 1);
    EXPECT_EQ(Code(d.device.GetVeltrunkOutSelect()), 4);
    EXPECT_EQ(d.device.GetDVI2PowerManagement(), 0);
    EXPECT_EQ(d.device.GetCurrentPictureSetting()->code, 100);
    EXPECT_EQ(d.device.GetColorEnhancementSwitch(), 1);
    // The switch has a default but the enhancement itself stays unknown, and the picture
    // information still counts as complete.
    EXPECT_FALSE(d.device.GetColorEnhancement());
    EXPECT_FALSE(d.device.GetColorMatchingRedR());
    EXPECT_FALSE(d.device.IsOtherInfoIncomplete());
    EXPECT_FALSE(d.device.IsPictureInfoIncomplete());
}

TEST(PellarDisplayDevice, PictureCompletenessLooksAtTheGroupsPlaces)
{
    {
        PellarDevice d(4);  // group 1: places 1-10
        d.device.SetVirtualDefaults();
        d.device.SetEnhanceLevel(1);
        // GetCurrentPictureSetting gives access to the device's own record, so emptying a place
        // changes what the completeness check sees. Place 16 lies outside this group's 1-10 and
        // does not matter; place 10 is the last that does.
        d.device.GetCurrentPictureSetting()->Place(16).reset();
        EXPECT_FALSE(d.device.IsPictureInfoIncomplete());
        d.device.GetCurrentPictureSetting()->Place(10).reset();
        EXPECT_TRUE(d.device.IsPictureInfoIncomplete());
    }
    {
        PellarDevice d(9);  // group 4 with dynamic backlight and Beamtag
        d.device.SetVirtualDefaults();
        EXPECT_FALSE(d.device.IsPictureInfoIncomplete());
        // The reverse of the case above: for this group place 10 does not count and place 16 does.
        d.device.GetCurrentPictureSetting()->Place(10).reset();
        EXPECT_FALSE(d.device.IsPictureInfoIncomplete());
        d.device.GetCurrentPictureSetting()->Place(16).reset();
        EXPECT_TRUE(d.device.IsPictureInfoIncomplete());
    }
    {
        PellarDevice d(40);  // no group: nothing to read
        EXPECT_FALSE(d.device.IsPictureInfoIncomplete());
    }
}

TEST(PellarDisplayDevice, ClearAllSettingsKeepsNoSignalImageAndLongLifeMode)
{
    PellarDevice d(23);
    d.device.SetVirtualDefaults();
    // Both values must be known before the clearing; otherwise finding them afterwards would not
    // show that they were kept.
    ASSERT_EQ(d.device.GetLongLifeMode(), 0);
    ASSERT_EQ(d.device.GetNoSignalImageFunction(), 0);
    d.device.ClearAllSettings();
    EXPECT_EQ(d.device.GetLongLifeMode(), 0);
    EXPECT_EQ(d.device.GetNoSignalImageFunction(), 0);
    EXPECT_FALSE(d.device.GetOnScreenDisplay());
    EXPECT_FALSE(d.device.GetAmbientLightSensor());
    EXPECT_FALSE(d.device.GetMultiInputInfo());
    EXPECT_FALSE(d.device.GetDotClock());
    EXPECT_EQ(d.device.GetInputCount(), 0);
    EXPECT_TRUE(d.device.GetTilingInfo());
    d.device.SetInputChangeMode(2);
    EXPECT_FALSE(d.device.GetPrimaryBackupInput());  // the mode entries stay, emptied
    // Storing works again at once because mode 2 still has its entry. Had the entry been removed,
    // the value would be dropped as on a new device.
    d.device.SetPrimaryBackupInput(3);
    EXPECT_EQ(Code(d.device.GetPrimaryBackupInput()), 3);
}

TEST(PellarDisplayDevice, ReloadPositionSizeOnASilentDisplayKeepsTheValues)
{
    ScopedFakeControls fakes;
    PellarDevice d(5);
    d.device.SetHorizontalPosition(-1);
    d.device.SetDotClock(2);
    // Reading the horizontal position serves as a probe before anything is discarded. With -102
    // the reload stops there: it returns the code, keeps the old values and does not start the
    // group read.
    fakes.pellarCommands.Answer("GetHorizontalPosition", -102);
    EXPECT_EQ(d.device.ReloadPositionSize(), -102);
    EXPECT_EQ(d.device.GetHorizontalPosition(), -1);
    EXPECT_EQ(d.device.GetDotClock(), 2);
    EXPECT_EQ(fakes.pellarCache.Count("ReadPositionSize"), 0);

    fakes.pellarCommands.Answer("GetHorizontalPosition", 0);
    fakes.pellarCache.Answer("ReadPositionSize", 1);
    EXPECT_EQ(d.device.ReloadPositionSize(), 1);
    // The old dot clock is discarded before the group is read, and the faked read supplies no new
    // one, so it is unknown now.
    EXPECT_FALSE(d.device.GetDotClock());
    EXPECT_EQ(fakes.pellarCache.Count("ReadPositionSize"), 1);
}

// A display that refuses the probe (its error word, ER401) is there: the group is read again on
// the input it shows, without the position it refused, so that the group stays one input's.
TEST(PellarDisplayDevice, ReloadPositionSizeOnADisplayRefusingTheProbeReadsTheGroupAgain)
{
    for (const int refusal : {-711, -715, -701}) {
        // New fakes and a new device for each code, so that the count of reads starts at zero and
        // the old values are there to be discarded.
        ScopedFakeControls fakes;
        PellarDevice d(5);
        d.device.SetHorizontalPosition(-1);
        d.device.SetDotClock(2);
        fakes.pellarCommands.Answer("GetHorizontalPosition", refusal);
        fakes.pellarCache.Answer("ReadPositionSize", 1);
        EXPECT_EQ(d.device.ReloadPositionSize(), 1) << refusal;
        // Unlike with the silent display, the old position goes too: keeping -1 could mix one
        // input's position with values read from another.
        EXPECT_FALSE(d.device.GetHorizontalPosition()) << refusal;
        EXPECT_FALSE(d.device.GetDotClock()) << refusal;
        EXPECT_EQ(fakes.pellarCache.Count("ReadPositionSize"), 1) << refusal;
    }
}

TEST(PellarDisplayDevice, RefreshDeviceInfoAsksTheAspectAndOsdReadsOfTheModel)
{
    ScopedFakeControls fakes;
    PellarDevice d(23);
    d.SelectFirst(960, 300);
    // The first number is the command's result, the second the aspect it hands back.
    fakes.pellarCommands.Answer("GetAspect", 0, 4);
    fakes.pellarCache.Answer("ReadLongLifeMode", 1);
    EXPECT_EQ(d.device.RefreshDeviceInfo(), 1);
    EXPECT_EQ(d.device.GetAspect(), 4);
    EXPECT_EQ(fakes.pellarCache.calls,
              (std::vector<std::string>{"FillDeviceInfo", "ReadOnScreenDisplay", "ReadNoSignalImageFunction",
                                        "ReadLongLifeMode"}));
    // Compares addresses: the read must be given this very device, since a copy would receive the
    // values and lose them.
    EXPECT_EQ(fakes.pellarCache.devices.front(), &d.device);

    // Known aspect: not asked again. A model without those functions reads only the OSD.
    ScopedModelType other(5);
    // The device was built under type 23 and now runs under type 5, so the refresh goes by the
    // model type in force at the call. Only the cache's call list is cleared; the command count
    // runs on, so a GetAspect count of 1 covers both refreshes.
    fakes.pellarCache.calls.clear();
    EXPECT_EQ(d.device.RefreshDeviceInfo(), 0);
    EXPECT_EQ(fakes.pellarCommands.Count("GetAspect"), 1);
    EXPECT_EQ(fakes.pellarCache.calls, (std::vector<std::string>{"FillDeviceInfo", "ReadOnScreenDisplay"}));
}

TEST(PellarDisplayDevice, RefreshDeviceInfoIgnoresAnAspectOfMinusOne)
{
    ScopedFakeControls fakes;
    PellarDevice d(5);
    d.SelectFirst();
    // The command succeeds but hands back -1. SetAspect would store that, as the setter table
    // shows, so the refresh itself has to leave it out and keep the aspect unknown.
    fakes.pellarCommands.Answer("GetAspect", 0, -1);
    d.device.RefreshDeviceInfo();
    EXPECT_FALSE(d.device.GetAspect());
}

}  // namespace
