/*
 * Checks how CDisplayRetoucher lowers or raises single colour gains and later puts the original
 * ones back. For each device it keeps an entry with the correction now applied. The base gain is
 * the current gain plus that correction, so a new retouch replaces the last one instead of adding
 * to it. A fake display control records the commands sent and can be told to fail, which shows
 * what is kept after a partial send.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appglobals.h"
#include "cachetestcontrol.h"
#include "model/displayretoucher.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"

namespace {

using Calls = std::vector<std::string>;

// Each channel has a byte of its own, red lowest and blue highest, so magenta marks red and blue
// together.
constexpr int kRed = 0x000001;
constexpr int kGreen = 0x000100;
constexpr int kMagenta = 0x010001;

// Sets up a device with known gains. Members are built in the order declared, so the model type
// and the fake control are in force before the device is made and until after it is destroyed.
template <typename Device>
struct RetouchFixture {
    RetouchFixture(int modelType, int input, int mode, int temperature, int r, int g, int b)
        : model(modelType), display(modelType <= 3 || modelType >= 33), device(modelType, 0)
    {
        device.SelectInput(input);
        device.SelectPictureMode(mode);
        device.SetColorTemperature(temperature);
        device.SetGainR(r);
        device.SetGainG(g);
        device.SetGainB(b);
    }
    // Reads the gains without a check, which holds because the constructor sets all three.
    std::vector<int> Gains() const { return {*device.GetGainR(), *device.GetGainG(), *device.GetGainB()}; }
    // An empty result means no entry at all, unlike {0, 0, 0}, which is an entry with no
    // correction in force. The channels sit at indexes 1 to 3.
    std::vector<int> Applied() const
    {
        const RetouchEntry* entry = retoucher.FindEntry(&device);
        if (entry == nullptr)
            return {};
        return {entry->appliedCorrection[1], entry->appliedCorrection[2], entry->appliedCorrection[3]};
    }

    ScopedModelType model;
    ScopedDisplayControl display;
    Device device;
    CDisplayRetoucher retoucher;
};

TEST(DisplayRetoucher, FirstGenerationRetouchStartsFromTheBaseGains)
{
    RetouchFixture<COrvelDisplayDevice> f(1, 4, 4, 2, 200, 150, 100);
    // The first three numbers are the gains. The last three must come back unchanged in the send
    // command.
    f.display.control.values["GetColorTempRgb"] = {200, 150, 100, 7, 8, 9};
    EXPECT_EQ(f.retoucher.Retouch(&f.device, kRed, 3), 1);
    EXPECT_EQ(f.Gains(), (std::vector<int>{197, 150, 100}));
    EXPECT_EQ(f.Applied(), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(f.display.control.calls, (Calls{"GetColorTempRgb", "SendColorTempRgb 2 197,150,100 7,8,9"}));

    EXPECT_EQ(f.retoucher.Retouch(&f.device, kGreen, 3), 1);
    // Red returns to 197 + 3 = 200 before green drops to 150 - 3 = 147.
    EXPECT_EQ(f.Gains(), (std::vector<int>{200, 147, 100}));
    EXPECT_EQ(f.Applied(), (std::vector<int>{0, 3, 0}));

    EXPECT_EQ(f.retoucher.Retouch(&f.device, kMagenta, 3), 1);
    EXPECT_EQ(f.Gains(), (std::vector<int>{197, 150, 97}));
}

TEST(DisplayRetoucher, SecondGenerationClampsAndRestoreSendsTheBaseGainsAgain)
{
    RetouchFixture<CPellarDisplayDevice> f(5, 400, 300, 257, 4, 300, 510);
    EXPECT_EQ(f.retoucher.Retouch(&f.device, kRed, 3), 1);
    EXPECT_EQ(f.Gains(), (std::vector<int>{0, 300, 510}));
    // The correction stored is what was really taken off, 4, not the larger step asked for. Adding
    // it to the clamped 0 gives back the exact base.
    EXPECT_EQ(f.Applied(), (std::vector<int>{4, 0, 0}));

    f.display.control.calls.clear();
    EXPECT_EQ(f.retoucher.RestoreDisplay(&f.device), 1);
    EXPECT_EQ(f.display.control.calls, (Calls{"SetRedDrive 4", "SetGreenDrive 300", "SetBlueDrive 510"}));
    // A complete restore drops the entry.
    EXPECT_EQ(f.retoucher.FindEntry(&f.device), nullptr);

    // Upwards the gain stops at the top of the range.
    EXPECT_EQ(f.retoucher.Retouch(&f.device, 0x010000, -3), 1);
    EXPECT_EQ(f.Gains(), (std::vector<int>{4, 300, 511}));
    // Base minus sent gain: 510 - 511 = -1, so a raised gain has a negative correction.
    EXPECT_EQ(f.Applied(), (std::vector<int>{0, 0, -1}));
}

TEST(DisplayRetoucher, PartlyFailedSendKeepsTheBaseGainsAndRestoreOfAnUntouchedDisplaySendsNothing)
{
    RetouchFixture<CPellarDisplayDevice> f(5, 400, 300, 257, 100, 100, 100);
    // Without an entry there is nothing to put back, and that counts as success.
    EXPECT_EQ(f.retoucher.RestoreDisplay(&f.device), 1);
    EXPECT_TRUE(f.display.control.calls.empty());

    ASSERT_EQ(f.retoucher.Retouch(&f.device, kRed, 3), 1);
    // Makes the fake refuse green. Red is sent before it, so the retouch stops halfway.
    f.display.control.Answer("SetGreenDrive", -3);
    EXPECT_EQ(f.retoucher.Retouch(&f.device, kGreen, 3), 0);
    // Red went back to its base before green failed: the entry says so.
    EXPECT_EQ(f.Gains(), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(f.Applied(), (std::vector<int>{0, 0, 0}));
    // Green still fails, so the entry must stay for a later attempt.
    EXPECT_EQ(f.retoucher.RestoreDisplay(&f.device), 0);
    EXPECT_NE(f.retoucher.FindEntry(&f.device), nullptr);

    f.display.control.Answer("SetGreenDrive", 0);
    f.display.control.calls.clear();
    EXPECT_EQ(f.retoucher.RestoreDisplay(&f.device), 1);
    // The retry sends all three channels, including red, which had already gone through.
    EXPECT_EQ(f.display.control.calls, (Calls{"SetRedDrive 100", "SetGreenDrive 100", "SetBlueDrive 100"}));
}

// No gains are set on this device, so the calculation has to ask the display for them.
TEST(DisplayRetoucher, UnknownGainsAreReadFromTheDisplay)
{
    ScopedModelType model(5);
    ScopedDisplayControl display(false);
    CPellarDisplayDevice device(5, 0);
    device.SelectInput(400);
    device.SelectPictureMode(300);
    display.control.Answer("GetRedDrive", 0, 50);
    display.control.Answer("GetGreenDrive", 0, 60);
    display.control.Answer("GetBlueDrive", 0, 70);
    CDisplayRetoucher retoucher;
    ColorRecord gains{};
    ColorRecord applied{};
    ASSERT_TRUE(retoucher.ComputeRetouchGains(&device, kGreen, 5, gains, applied));
    // Level 5 takes 10 off green, 60 to 50. Red and blue keep the values read, and index 0 stays
    // 0.
    EXPECT_EQ(gains, (ColorRecord{0, 50, 50, 70}));

    // Failing here shows that green is read again: the first call did not leave its value on the
    // device.
    display.control.Answer("GetGreenDrive", -3);
    EXPECT_FALSE(retoucher.ComputeRetouchGains(&device, kGreen, 5, gains, applied));
}

}  // namespace
