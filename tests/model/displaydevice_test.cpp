/*
 * Checks the record a display device keeps of its display, without opening a connection. Selecting
 * an input and then a picture mode picks the records that later setters fill and getters read, so
 * most tests select before they set. Other tests compare the code lists, default modes and virtual
 * defaults that follow from a model type, and the last one checks which command and cache controls
 * a device uses. A ScopedModelType is declared ahead of each device, so the model type is in place
 * when the device is built and is still there when it is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "app/appglobals.h"
#include "fakecontrols.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"

namespace {

// Both ends are included: Range(400, 407) gives the eight codes 400 to 407. A first above last
// gives an empty list.
std::vector<int> Range(int first, int last)
{
    std::vector<int> values;
    for (int value = first; value <= last; ++value)
        values.push_back(value);
    return values;
}

// An unread value has to differ from a real zero, so the checks ask whether a getter holds a value
// at all and not what it holds. Each generation is tried with two model types on its own device
// class.
TEST(DisplayDevice, NewDeviceKnowsNothingOfItsDisplay)
{
    for (const int type : {1, 33}) {
        ScopedModelType model(type);
        COrvelDisplayDevice device(type, 0);
        // The getters are grouped into lambdas so that one loop can run them. They capture the
        // device by reference, so they may run only while this pass's device lives.
        const std::vector<std::function<bool()>> unknown = {
            [&] { return !device.GetDisplayName() && !device.GetDisplayId() && !device.GetModelName(); },
            [&] { return !device.GetVersion() && !device.GetSerialCode() && !device.GetAccumulatedTime(); },
            [&] { return !device.GetHorizontalFrequency() && !device.GetVerticalFrequency(); },
            [&] { return !device.GetPowerState() && !device.GetLocalDimmingState() && !device.GetTilingInfo(); },
            [&] { return device.GetCurrentInput() == nullptr && device.GetCurrentPictureSetting() == nullptr; },
            [&] { return !device.GetBrightness() && !device.GetBackLight() && !device.GetColorTemperature(); },
            [&] { return !device.GetGainR() && !device.GetOffsetB() && !device.GetZoomMode(); },
            [&] { return !device.GetRemoteControlLock() && !device.GetInitialInput() && !device.GetBass(); },
        };
        // A failure names the model type and the index of the group, counted from 0; the getter at
        // fault is then one of those in that group.
        for (size_t i = 0; i < unknown.size(); ++i)
            EXPECT_TRUE(unknown[i]()) << "model type " << type << ", check " << i;
        EXPECT_TRUE(device.IsDeviceInfoIncomplete());
        EXPECT_TRUE(device.IsPictureInfoIncomplete());
        EXPECT_TRUE(device.IsWhiteBalanceIncomplete());
        EXPECT_TRUE(device.IsOtherInfoIncomplete());
        EXPECT_FALSE(device.IsColorMatchingIncomplete());  // the first generation has no colour matching
        EXPECT_FALSE(device.HasAnySettings());
        // The pattern flag and type are not unknown in a new device, unlike the readings above:
        // both start at 1.
        EXPECT_EQ(device.GetInternalPatternFlag(), 1);
        EXPECT_EQ(device.GetPatternType(), 1);
        EXPECT_EQ(device.GetSerialNumber(), 0);
        EXPECT_EQ(device.GetModelType(), type);
    }
    // Serial number 7 in place of 0 shows that the constructor's second argument is kept, which a
    // default of zero could not show.
    for (const int type : {4, 22}) {
        ScopedModelType model(type);
        CPellarDisplayDevice device(type, 7);
        const std::vector<std::function<bool()>> unknown = {
            [&] { return !device.GetDisplayName() && !device.GetModelName() && !device.GetTilingInfo(); },
            [&] { return !device.GetBackLight() && !device.GetGamma() && !device.GetColorTemperature(); },
            [&] { return !device.GetGainR() && !device.GetAspect() && !device.GetYUVRGBinSelect(); },
            [&] { return !device.GetInputChangeMode() && !device.GetPrimaryBackupInput(); },
            [&] { return !device.GetAutoSwitchBackMode() && !device.GetChangingMode() && !device.GetEcoMode(); },
            [&] { return !device.GetPresentDay() && !device.GetPresentYear() && !device.GetPresentHour(); },
            [&] { return !device.GetHorizontalPosition() && !device.GetDotClock() && !device.GetClockPhase(); },
            [&] { return !device.GetMultiInputInfo() && !device.GetOnScreenDisplay() && !device.GetLongLifeMode(); },
            [&] { return !device.GetNoSignalImageFunction() && !device.GetStandbyPowerExtended(); },
            [&] { return !device.GetColorMatchingRedR() && !device.GetRedHue() && !device.GetVeltrunkOutSelect(); },
            [&] { return !device.GetVELTRUNKPowerManagement() && !device.GetOsdLanguage(); },
        };
        for (size_t i = 0; i < unknown.size(); ++i)
            EXPECT_TRUE(unknown[i]()) << "model type " << type << ", check " << i;
        EXPECT_TRUE(device.IsDeviceInfoIncomplete());
        EXPECT_TRUE(device.IsPictureInfoIncomplete());
        EXPECT_TRUE(device.IsWhiteBalanceIncomplete());
        EXPECT_TRUE(device.IsOtherInfoIncomplete());
        // Both types here report colour matching as still to be read, while the types of the first
        // loop report nothing missing.
        EXPECT_TRUE(device.IsColorMatchingIncomplete());
        EXPECT_FALSE(device.HasAnySettings());
        EXPECT_EQ(device.GetSerialNumber(), 7);
    }
}

// Going back to input 400 must find its old record: the count stays 2, not 3. The back light of 42
// returns without another SelectPictureMode, so an input's record also remembers which picture
// mode was current in it.
TEST(DisplayDevice, SelectingAnInputTwiceKeepsOneRecord)
{
    ScopedModelType model(5);
    CPellarDisplayDevice device(5, 0);
    device.SelectInput(400);
    device.SelectPictureMode(300);
    device.SetBackLight(42);
    device.SelectInput(401);
    device.SelectInput(400);
    EXPECT_EQ(device.GetInputCount(), 2);
    ASSERT_NE(device.GetCurrentInput(), nullptr);
    EXPECT_EQ(device.GetCurrentInput()->code, 400);
    EXPECT_EQ(device.GetBackLight(), 42);
}

// White balance values belong to a colour temperature, not directly to a picture mode. A mode that
// has no colour temperature yet leaves the current white balance in place, so its gain can still
// be read while the mode's own colour temperature is unknown.
TEST(DisplayDevice, PictureModeWithUnknownColourTemperatureKeepsTheWhiteBalance)
{
    ScopedModelType model(5);
    CPellarDisplayDevice device(5, 0);
    device.SelectInput(400);
    device.SelectPictureMode(300);
    // Makes 259 the current white balance, so the gain of 300 set next is stored under it.
    device.SetColorTemperature(259);
    device.SetGainR(300);
    device.SelectPictureMode(301);  // new, no colour temperature
    device.SelectPictureMode(302);
    device.SelectPictureMode(301);  // exists, colour temperature still unknown
    EXPECT_EQ(device.GetGainR(), 300);
    EXPECT_FALSE(device.GetColorTemperature());

    // A mode whose colour temperature is known brings its own white balance back.
    device.SetColorTemperature(261);
    // 261 has had no gain set, so the gain is unknown here; the 300 stored under 259 must not show
    // through.
    EXPECT_FALSE(device.GetGainR());
    device.SelectPictureMode(300);
    // Mode 300 still carries colour temperature 259, and selecting it makes that white balance
    // current again with its gain of 300.
    EXPECT_EQ(device.GetGainR(), 300);
}

// Positions count from 0 in the order the inputs were first selected: 400 is at 0 and 401 at 1, so
// 2 is just past the end.
TEST(DisplayDevice, InputAtIsNullWithoutCurrentInputOrOutsideTheList)
{
    ScopedModelType model(5);
    CPellarDisplayDevice device(5, 0);
    device.SelectInput(400);
    device.SelectInput(401);
    EXPECT_EQ(device.GetInputAt(1)->code, 401);
    EXPECT_EQ(device.GetInputAt(2), nullptr);
    EXPECT_EQ(device.GetInputAt(-1), nullptr);
    device.ClearDeviceInfo();  // drops the current input
    EXPECT_EQ(device.GetInputAt(0), nullptr);
}

TEST(DisplayDevice, ClearDeviceInfoKeepsNameIdModelAndPowerState)
{
    ScopedModelType model(5);
    CPellarDisplayDevice device(5, 0);
    device.SetDisplayName("Lobby 1");
    device.SetDisplayId(4);
    device.SetModelName("X");
    device.SetVersion("1.0");
    device.SetSerialCode("S");
    device.SetHorizontalFrequency(67.5);
    device.SetVerticalFrequency(60.0);
    device.SetAccumulatedTime(10);
    device.SetPowerState(2);
    device.SelectInput(400);
    // The values set so far are enough for the device info to count as complete. Without this
    // check, the incomplete result after the clear would not show that the clear caused it.
    EXPECT_FALSE(device.IsDeviceInfoIncomplete());

    device.ClearDeviceInfo();
    EXPECT_EQ(device.GetDisplayName(), "Lobby 1");
    EXPECT_EQ(device.GetDisplayId(), 4);
    EXPECT_EQ(device.GetModelName(), "X");
    EXPECT_EQ(device.GetPowerState(), 2);
    EXPECT_FALSE(device.GetVersion());
    EXPECT_FALSE(device.GetSerialCode());
    EXPECT_FALSE(device.GetHorizontalFrequency());
    EXPECT_FALSE(device.GetAccumulatedTime());
    EXPECT_EQ(device.GetCurrentInput(), nullptr);
    EXPECT_TRUE(device.IsDeviceInfoIncomplete());
}

// One row for the three list tests below. The input matters only for picture modes and is 0
// elsewhere; expected is compared in order, so {4, 2, 1, 5, 3} and its sorted form are different
// results.
struct ListCase {
    int modelType;
    int input;
    std::vector<int> expected;
};

// The list depends on the model type and not on the device class: types 1 and 33 are asked through
// a CPellarDisplayDevice too and still get their own short codes. Type 40 belongs to no family, so
// it adds nothing, yet the call still returns 0.
TEST(DisplayDevice, ListsInputCodesByInputFamily)
{
    const std::vector<ListCase> cases = {
        {1, 0, {4, 2, 1, 5, 3}},  {33, 0, {4, 2, 1, 5, 3, 7, 9}}, {4, 0, Range(100, 108)},
        {14, 0, Range(200, 205)}, {6, 0, Range(300, 306)},         {5, 0, Range(400, 407)},
        {12, 0, Range(500, 507)}, {13, 0, Range(600, 607)},        {8, 0, Range(700, 707)},
        {19, 0, Range(800, 806)}, {21, 0, Range(900, 908)},        {22, 0, Range(920, 929)},
        {30, 0, Range(940, 946)}, {23, 0, Range(960, 968)},        {20, 0, Range(980, 989)},
        {40, 0, {}},
    };
    for (const ListCase& c : cases) {
        ScopedModelType model(c.modelType);
        CPellarDisplayDevice device(c.modelType, 0);
        std::vector<int> codes{-5};  // appended to, never cleared
        EXPECT_EQ(device.ListInputCodes(codes), 0);
        // The marker -5 must stay in front: type 4 gives -5, 100, ..., 108, and type 40 leaves -5
        // alone.
        std::vector<int> expected{-5};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(codes, expected) << "model type " << c.modelType;
    }
}

// The input can change the answer within one model type: type 33 offers modes 6 to 12 on input 4
// but only 6 on input 5. Type 3 on input 9 and the unknown type 40 get an empty list.
TEST(DisplayDevice, ListsPictureModesByFamilyAndInput)
{
    const std::vector<ListCase> cases = {
        {1, 4, {4, 5, 3}},   {2, 5, {4, 1, 3}},       {3, 9, {}},
        {33, 4, Range(6, 12)}, {34, 9, Range(6, 12)}, {33, 5, {6}},
        {4, 100, {100, 101, 102}}, {14, 200, {201, 200, 202}}, {5, 400, Range(300, 305)},
        {40, 100, {}},
    };
    for (const ListCase& c : cases) {
        ScopedModelType model(c.modelType);
        COrvelDisplayDevice device(c.modelType, 0);
        std::vector<int> modes;
        device.ListPictureModes(c.input, modes);
        EXPECT_EQ(modes, c.expected) << "model type " << c.modelType << ", input " << c.input;
    }
}

// Type 40 gets the same codes as type 5, 256 to 265, although its input and picture mode lists are
// empty. Type 34 has the single code 9.
TEST(DisplayDevice, ListsColourTemperaturesByGeneration)
{
    const std::vector<ListCase> cases = {{1, 0, Range(0, 8)}, {34, 0, {9}}, {5, 0, Range(256, 265)}, {40, 0, Range(256, 265)}};
    for (const ListCase& c : cases) {
        ScopedModelType model(c.modelType);
        CPellarDisplayDevice device(c.modelType, 0);
        std::vector<int> codes;
        device.ListColorTemperatures(codes);
        EXPECT_EQ(codes, c.expected) << "model type " << c.modelType;
    }
}

// The two modes are looked up separately and may differ: type 5 defaults to 300 but adjusts in
// 302. Either can be -1 on its own, as with type 1 (4 and -1) and type 17 (-1 and 201).
TEST(DisplayDevice, DefaultAndAdjustmentPictureModesFollowTheModelType)
{
    struct Case {
        int modelType;
        int defaultMode;
        int adjustmentMode;
    };
    const Case cases[] = {{1, 4, -1},     {4, 100, 100},  {5, 300, 302},  {12, 302, 302}, {13, 300, 302},
                          {10, 301, 301}, {31, 301, 301}, {14, 201, 201}, {17, -1, 201},  {18, 201, 201},
                          {19, 300, -1},  {28, 300, 302}, {32, 201, 201}, {33, -1, -1},   {40, -1, -1}};
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        CPellarDisplayDevice device(c.modelType, 0);
        EXPECT_EQ(device.GetDefaultPictureMode(), c.defaultMode) << "model type " << c.modelType;
        EXPECT_EQ(device.GetAdjustmentPictureMode(), c.adjustmentMode) << "model type " << c.modelType;
    }
}

// The defaults are known values even for type 40: an empty optional would equal neither "" nor
// 0.0, so these checks also prove that the name and the frequency were set.
TEST(DisplayDevice, VirtualDefaultsOfAnUnknownModelGiveEmptyNameAndPlainTiling)
{
    ScopedModelType model(40);
    CPellarDisplayDevice device(40, 0);
    device.SetVirtualDefaults();
    EXPECT_EQ(device.GetModelName(), "");
    // Apart from position 1, the tiling must match a newly built tagTilingInfo.
    tagTilingInfo expected;
    expected.position = 1;
    EXPECT_EQ(device.GetTilingInfo(), expected);
    EXPECT_EQ(device.GetPowerState(), 2);
    EXPECT_EQ(device.GetHorizontalFrequency(), 0.0);
}

TEST(DisplayDevice, VirtualTilingFollowsTheLayoutFeatureSet)
{
    struct Case {
        int modelType;
        int vDisplays;
        int hDisplays;
    };
    for (const Case c : {Case{1, 1, 1}, Case{5, 1, 2}, Case{10, 1, 2}, Case{20, 1, 2}}) {
        ScopedModelType model(c.modelType);
        // Types up to 3 need the other device class, so the base pointer lets one set of checks
        // serve both.
        std::unique_ptr<CDisplayDevice> device;
        if (c.modelType <= 3)
            device = std::make_unique<COrvelDisplayDevice>(c.modelType, 0);
        else
            device = std::make_unique<CPellarDisplayDevice>(c.modelType, 0);
        device->SetVirtualDefaults();
        const std::optional<tagTilingInfo> tiling = device->GetTilingInfo();
        // Ends the test when there is no tiling, because the lines below dereference it.
        ASSERT_TRUE(tiling);
        EXPECT_EQ(tiling->enable, 0);
        EXPECT_EQ(tiling->position, 1);
        EXPECT_EQ(tiling->vDisplays, c.vDisplays) << "model type " << c.modelType;
        EXPECT_EQ(tiling->hDisplays, c.hDisplays) << "model type " << c.modelType;
        EXPECT_FALSE(device->GetModelName().value_or("").empty());
        // The current input's record carries the tiling values too.
        EXPECT_EQ(device->GetCurrentInput()->position, 1);
    }
}

TEST(DisplayDevice, TilingReachesTheCurrentInputWithTheFieldsOfItsGeneration)
{
    // The values nearly all differ, so a field copied to the wrong place shows up: 2 is the frame
    // compensation, 3 and 4 the bezels, 5 the frame control, 6 the reverse scan, and 7, 8 and 9
    // the position and the display counts.
    tagTilingInfo tiling{1, 2, 3, 4, 1, 5, 6, 7, 8, 9};
    {
        ScopedModelType model(1);
        COrvelDisplayDevice device(1, 0);
        device.ApplyTilingInfo(tiling);  // no current input: nothing
        device.SelectInput(4);
        device.ApplyTilingInfo(tiling);
        const PictureAdjustment& input = *device.GetCurrentInput();
        EXPECT_EQ(input.tilingEnable, 1);
        EXPECT_EQ(input.frameCompensation, 2);
        EXPECT_FALSE(input.bezelH);
        EXPECT_FALSE(input.frameControl);
        EXPECT_EQ(input.position, 7);
        EXPECT_EQ(input.vDisplays, 8);
        EXPECT_EQ(input.hDisplays, 9);
    }
    {
        ScopedModelType model(10);
        CPellarDisplayDevice device(10, 0);
        device.SelectInput(300);
        device.ApplyTilingInfo(tiling);
        const PictureAdjustment& input = *device.GetCurrentInput();
        // The reverse of type 1: frame compensation stays unset here, while the bezels, frame
        // control and reverse scan are filled.
        EXPECT_FALSE(input.frameCompensation);
        EXPECT_EQ(input.bezelH, 3);
        EXPECT_EQ(input.bezelV, 4);
        EXPECT_EQ(input.frameControl, 5);
        EXPECT_EQ(input.reverseScan, 6);
        EXPECT_EQ(input.hDisplays, 9);
    }
}

// The same calls are made for both types, so only the model type decides. The false for type 5
// also shows that selecting an input and a picture mode does not count as having settings.
TEST(DisplayDevice, TwelveSegmentValuesCountAsSettingsOnlyOnColourMatchingModels)
{
    for (const auto& [type, input, expected] : {std::tuple{5, 400, false}, std::tuple{22, 920, true}}) {
        ScopedModelType model(type);
        CPellarDisplayDevice device(type, 0);
        device.SelectInput(input);
        device.SelectPictureMode(300);
        device.Set12SegmentColorValue(7, 1, 5);
        EXPECT_EQ(device.HasAnySettings(), expected) << "model type " << type;
    }
}

// Forwarding follows the device's class and not the current model type, which stays 5 even while
// the Orvel device is called. One call against two makes a swap of the generations visible in the
// counts.
TEST(DisplayDevice, ForwardsCommandRecordsToItsOwnGeneration)
{
    // Declared first, so the fakes are in place before either device is built and outlive both.
    ScopedFakeControls fakes;
    ScopedModelType model(5);
    CPellarDisplayDevice pellar(5, 0);
    COrvelDisplayDevice orvel(1, 1);
    pellar.CheckCommandInfo(nullptr);
    orvel.CheckCommandInfo(nullptr);
    orvel.CheckCommandInfo(nullptr);
    EXPECT_EQ(fakes.pellarCommands.Count("CheckCommandInfo"), 1);
    EXPECT_EQ(fakes.orvelCommands.Count("CheckCommandInfo"), 2);
    EXPECT_EQ(pellar.GetCommandControl(), &fakes.pellarCommands);
    EXPECT_EQ(orvel.GetCacheControl(), &fakes.orvelCache);
}

}  // namespace
