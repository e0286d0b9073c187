// The photometric model of the simulated display.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/simphotometricdisplay.h"

namespace {

using Generation = SimPhotometricDisplay::Generation;

struct Chromaticity {
    double x, y;
};

Chromaticity Of(const SimXyz& xyz)
{
    Chromaticity c{};
    SimPhotometricDisplay::ToChromaticity(xyz, c.x, c.y);
    return c;
}

SimPhotometricDisplay::Panel TestPanel()
{
    SimPhotometricDisplay::Panel panel;
    panel.whiteLuminance = 400.0;
    panel.blackFraction = 0.0;
    panel.relativeAtControlZero = 0.2;
    panel.nativeGamma = 2.0;
    return panel;
}

TEST(SimPhotometricDisplayTest, FullWhiteIsTheNativeWhite)
{
    SimPhotometricDisplay display(Generation::Second, TestPanel());
    const SimXyz white = display.Measure();
    EXPECT_NEAR(white.Y, 400.0, 1e-9);
    EXPECT_NEAR(Of(white).x, 0.29, 1e-9);
    EXPECT_NEAR(Of(white).y, 0.30, 1e-9);

    display.SetLuminanceControl(0);
    EXPECT_NEAR(display.Measure().Y, 80.0, 1e-9);
    display.SetLuminanceControl(50);
    EXPECT_NEAR(display.Measure().Y, 240.0, 1e-9);
    display.SetLuminanceControl(150);
    EXPECT_EQ(display.GetLuminanceControl(), 100);
}

TEST(SimPhotometricDisplayTest, PatternLevelsFollowTheNativeGamma)
{
    SimPhotometricDisplay display(Generation::Second, TestPanel());
    display.SetPattern(true, 0, 0, 0);
    EXPECT_EQ(display.Measure().Y, 0.0);
    display.SetPattern(true, 1023, 1023, 1023);
    const double full = display.Measure().Y;
    display.SetPattern(true, 512, 512, 512);
    EXPECT_NEAR(display.Measure().Y, full * std::pow(512.0 / 1023.0, 2.0), 1e-9);
    display.SetPattern(false, 0, 0, 0);
    EXPECT_NEAR(display.Measure().Y, full, 1e-9);  // no pattern: full white
}

TEST(SimPhotometricDisplayTest, TestPatternsLightTheirChannels)
{
    SimPhotometricDisplay::Panel panel = TestPanel();
    SimPhotometricDisplay display(Generation::Second, panel);
    ASSERT_TRUE(display.SetTestPattern(true, 3, 1.0));
    EXPECT_NEAR(Of(display.Measure()).x, panel.red[0], 1e-9);
    ASSERT_TRUE(display.SetTestPattern(true, 5, 1.0));
    EXPECT_NEAR(Of(display.Measure()).y, panel.blue[1], 1e-9);
    ASSERT_TRUE(display.SetTestPattern(true, 16, 1.0));
    EXPECT_EQ(display.Measure().Y, 0.0);
    ASSERT_TRUE(display.SetTestPattern(true, 2, 0.5));
    EXPECT_NEAR(display.Measure().Y, 400.0 * std::pow(512.0 / 1023.0, 2.0), 1e-9);
    EXPECT_FALSE(display.SetTestPattern(true, 9, 1.0));
}

TEST(SimPhotometricDisplayTest, WhiteBalanceBelongsToItsColourTemperature)
{
    SimPhotometricDisplay display(Generation::Second, TestPanel());
    display.SetPattern(true, 0, 0, 1023);
    const double blue = display.Measure().Y;
    display.SetColorTemperature(262);
    display.SetDrive(2, 255);
    EXPECT_NEAR(display.Measure().Y, blue * std::pow(255.0 / 511.0, 2.0), 1e-9);
    display.SetCutoff(2, 125);  // the cutoff continues below the drive
    EXPECT_NEAR(display.Measure().Y, blue * std::pow(253.0 / 511.0, 2.0), 1e-9);
    EXPECT_EQ(display.GetFirstValues(262)[2], 255);
    display.SetColorTemperature(263);
    EXPECT_NEAR(display.Measure().Y, blue, 1e-9);

    SimPhotometricDisplay first(Generation::First, TestPanel());
    first.ShowPcColor(255, 0, 0);
    const double red = first.Measure().Y;
    first.SetWhiteBalance(6, {64, 128, 128}, {128, 128, 128});
    first.SetColorTemperature(6);
    EXPECT_NEAR(first.Measure().Y, red * std::pow(192.0 / 256.0, 2.0), 1e-9);
    first.SetWhiteBalance(6, {0, 128, 128}, {100, 128, 128});
    EXPECT_NEAR(first.Measure().Y, red * std::pow(100.0 / 256.0, 2.0), 1e-9);
}

TEST(SimPhotometricDisplayTest, LoadedGammaTableShapesTheSelectedGamma)
{
    SimPhotometricDisplay display(Generation::Second, TestPanel());
    std::vector<uint16_t> half(256, 2048);
    for (int c = 0; c < 3; ++c)
        display.LoadGammaTable(257, c, half, 255.0);
    display.SetPattern(true, 1023, 1023, 1023);
    EXPECT_NEAR(display.Measure().Y, 400.0, 1e-9);  // native until the table is selected
    display.SetGammaCode(257);
    EXPECT_NEAR(display.Measure().Y, 400.0 * std::pow(2048.0 / 4095.0, 2.0), 1e-9);
    EXPECT_TRUE(display.HasGammaTable(257));
    EXPECT_FALSE(display.HasGammaTable(258));
}

TEST(SimPhotometricDisplayTest, LocalDimmingDarkensDarkPatches)
{
    SimPhotometricDisplay display(Generation::Second, TestPanel());
    display.SetPattern(true, 1023, 1023, 1023);
    display.SetLocalDimming(true);
    EXPECT_NEAR(display.Measure().Y, 400.0, 1e-9);
    display.SetPattern(true, 512, 512, 512);
    const double dimmed = display.Measure().Y;
    display.SetLocalDimming(false);
    EXPECT_LT(dimmed, display.Measure().Y * 0.8);
}

TEST(SimPhotometricDisplayTest, FaultsOscillateAndLoseAChannel)
{
    SimPhotometricDisplay display(Generation::First, TestPanel());
    display.SetOscillation(0.01);
    const Chromaticity a = Of(display.Measure());
    const Chromaticity b = Of(display.Measure());
    EXPECT_NEAR(a.x - b.x, 0.02, 1e-9);
    EXPECT_NEAR(a.y - b.y, 0.02, 1e-9);
    EXPECT_NEAR(Of(display.CurrentLight()).x, 0.29, 1e-9);

    display.SetOscillation(0.0);
    display.SetDeadChannel(0);
    display.ShowPcColor(255, 0, 0);
    EXPECT_EQ(display.Measure().Y, 0.0);
    Chromaticity none = Of(display.Measure());
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.y, 0.0);
}

}  // namespace
