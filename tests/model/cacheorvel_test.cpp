/*
 * Checks which queries the Orvel cache control sends to a display and what it stores from the
 * answers. Each test sets up a device that knows some values, scripts the fake display control
 * with results and values, runs one cache call, and then compares the recorded calls and the
 * device's state. A scripted -3 stands for a query that fails, and an empty call list shows that
 * known values were not asked again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appglobals.h"
#include "cachetestcontrol.h"
#include "model/cachecontrolorvel.h"
#include "model/orveldisplaydevice.h"

namespace {

using Calls = std::vector<std::string>;

// Members are built in the order they are declared: the model type is set before the device
// exists, and display comes before the reference into it. The constructor body then selects an
// input and a mode, so the values a test sets have a current picture setting.
struct OrvelFixture {
    explicit OrvelFixture(int modelType, int input = 4, int mode = 4) : model(modelType), device(modelType, 0)
    {
        device.SelectInput(input);
        device.SelectPictureMode(mode);
    }
    ScopedModelType model;
    ScopedDisplayControl display{true};
    DisplayLikeControl& control = display.control;
    COrvelDisplayDevice device;
    CCacheControlOrvel cache;
};

TEST(CacheControlOrvel, PictureValuesAreAskedTogetherWhenOneIsUnknown)
{
    OrvelFixture f(2);
    f.device.SetBrightness(1);
    f.device.SetContrast(2);
    f.device.SetSharpness(3);
    f.device.SetTint(4);
    // Colour is the one value not set above, yet the single query refreshes the known ones too:
    // brightness goes from 1 to 10. The second read then finds nothing unknown and sends nothing.
    f.control.values["GetVideoParameters"] = {10, 20, 30, 40, 50};
    EXPECT_EQ(f.cache.ReadPictureValues(&f.device), 1);
    EXPECT_EQ(f.control.calls, (Calls{"GetVideoParameters"}));
    EXPECT_EQ(f.device.GetBrightness(), 10);
    EXPECT_EQ(f.device.GetColor(), 50);
    f.control.calls.clear();
    EXPECT_EQ(f.cache.ReadPictureValues(&f.device), 0);
    EXPECT_TRUE(f.control.calls.empty());
}

TEST(CacheControlOrvel, Type33WhiteBalanceHasZeroOffsetsEvenWhenTheGainQueryFails)
{
    OrvelFixture f(33, 4, 6);
    f.device.SetColorTemperature(9);
    f.control.Answer("GetColorGain", -3);
    // The result is 0 because no gain was read, although the offsets are stored as 0. The gains
    // stay unknown rather than taking a made-up value.
    EXPECT_EQ(f.cache.ReadWhiteBalance(&f.device), 0);
    EXPECT_EQ(f.device.GetOffsetR(), 0);
    EXPECT_EQ(f.device.GetOffsetB(), 0);
    EXPECT_FALSE(f.device.GetGainR());
}

TEST(CacheControlOrvel, Type34WhiteBalanceAsksCutoffUnlessAllSixAreKnown)
{
    struct Case {
        const char* name;
        bool gains;
        bool offsets;
        int expectedCalls;
    };
    // Knowing the gains alone does not save the query, since one cutoff query is still needed for
    // the offsets.
    for (const Case& c : {Case{"nothing known", false, false, 1}, Case{"gains only", true, false, 1},
                          Case{"all six", true, true, 0}}) {
        SCOPED_TRACE(c.name);
        OrvelFixture f(34, 4, 6);
        f.device.SetColorTemperature(9);
        if (c.gains) {
            f.device.SetGainR(1);
            f.device.SetGainG(2);
            f.device.SetGainB(3);
        }
        if (c.offsets) {
            f.device.SetOffsetR(1);
            f.device.SetOffsetG(2);
            f.device.SetOffsetB(3);
        }
        f.cache.ReadWhiteBalance(&f.device);
        EXPECT_EQ(f.control.Count("GetColorCutoff"), c.expectedCalls);
    }
}

TEST(CacheControlOrvel, ColorTempRgbFailsWhenTheGainsCannotBeRead)
{
    OrvelFixture f(1);
    f.control.values["GetVideoParameters2"] = {2, 1, 5};
    f.control.Answer("GetColorTempRgb", -3);
    EXPECT_EQ(f.cache.ReadWhiteBalance(&f.device), 0);
    // The colour temperature the display shows is asked, not switched to.
    EXPECT_EQ(f.control.calls, (Calls{"GetVideoParameters2", "GetColorTempRgb"}));

    f.control.calls.clear();
    f.control.Answer("GetColorTempRgb", 0);
    // Three gains followed by three offsets, each in the order red, green, blue: 150 is the green
    // gain and 3 the blue offset.
    f.control.values["GetColorTempRgb"] = {200, 150, 100, 1, 2, 3};
    EXPECT_EQ(f.cache.ReadWhiteBalance(&f.device), 1);
    EXPECT_EQ(f.device.GetGainG(), 150);
    EXPECT_EQ(f.device.GetOffsetB(), 3);
}

TEST(CacheControlOrvel, OtherSettingsOnAKnownDisplaySendNothingAndType33SkipsSeriesValues)
{
    {
        OrvelFixture f(2);
        f.device.SetVirtualDefaults();
        EXPECT_EQ(f.cache.ReadOtherSettings(&f.device), 0);
        EXPECT_EQ(f.cache.ReadPictureValues(&f.device), 0);
        EXPECT_TRUE(f.control.calls.empty()) << ::testing::PrintToString(f.control.calls);
    }
    {
        // Nothing is known here, so the exact list proves which queries type 33 gets. The result
        // is still 0.
        OrvelFixture f(33, 4, 6);
        EXPECT_EQ(f.cache.ReadOtherSettings(&f.device), 0);
        EXPECT_EQ(f.control.calls, (Calls{"GetPictureFormat", "GetVolume", "GetAudioParameters",
                                          "GetUserInputControl", "GetMultiDisplaySetup"}));
        EXPECT_TRUE(f.device.GetTilingInfo());
    }
}

TEST(CacheControlOrvel, ReloadOnADisplayThatKnowsNothingSendsNothing)
{
    // Reload refreshes only values the device already holds, so a fresh device gives it nothing to
    // ask.
    for (const int type : {1, 33, 34}) {
        SCOPED_TRACE(type);
        OrvelFixture f(type);
        EXPECT_EQ(f.cache.ReloadOtherSettings(&f.device), 0);
        EXPECT_EQ(f.cache.ReloadPictureSettings(&f.device), 0);
        EXPECT_TRUE(f.control.calls.empty()) << ::testing::PrintToString(f.control.calls);
    }
}

TEST(CacheControlOrvel, Type34ReloadWithoutWhiteBalanceValuesDoesNotReadThem)
{
    OrvelFixture f(34, 4, 6);
    f.device.SetColorTemperature(9);
    f.cache.ReloadPictureSettings(&f.device);
    // The colour temperature is known and is asked again; gains and offsets are not, so no cutoff
    // query follows.
    EXPECT_EQ(f.control.calls, (Calls{"GetColorTemperatureCode"}));
}

TEST(CacheControlOrvel, SelectColorTemperatureWithoutGammaSendsNoSwitch)
{
    OrvelFixture f(1);
    // The switch depends on this query: when it fails, the call returns -1 before anything is set
    // on the display.
    f.control.Answer("GetVideoParameters2", -3);
    EXPECT_EQ(f.cache.SelectColorTemperature(&f.device, 3), -1);
    EXPECT_EQ(f.control.calls, (Calls{"GetVideoParameters2"}));
}

}  // namespace
