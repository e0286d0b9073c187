// The photometric model of the simulated display.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sim/simphotometricdisplay.h"

namespace {

using Generation = SimPhotometricDisplay::Generation;

struct Chromaticity {
    double x, y;
};

// Turns the two output parameters of ToChromaticity into a value, so that a test can read x or y
// within an expression.
Chromaticity Of(const SimXyz& xyz)
{
    Chromaticity c{};
    SimPhotometricDisplay::ToChromaticity(xyz, c.x, c.y);
    return c;
}

// Round figures keep the expected values easy to work out by hand. With no black light, a dark
// picture measures exactly 0, and a gamma of 2 makes each channel's light the square of its
// signal.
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

    // The control runs in a straight line from 0.2 of the white at 0 to all of it at 100: 400 *
    // 0.2 = 80, and at 50 it is 400 * (0.2 + 0.8 * 0.5) = 240. Values above 100 are clamped.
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
    // Levels run from 0 to 1023, so 512 gives about 0.2505 of full white, or 100.2 cd/m2.
    EXPECT_NEAR(display.Measure().Y, full * std::pow(512.0 / 1023.0, 2.0), 1e-9);
    display.SetPattern(false, 0, 0, 0);
    EXPECT_NEAR(display.Measure().Y, full, 1e-9);  // no pattern: full white
}

TEST(SimPhotometricDisplayTest, TestPatternsLightTheirChannels)
{
    SimPhotometricDisplay::Panel panel = TestPanel();
    SimPhotometricDisplay display(Generation::Second, panel);
    // Pattern 3 lights red alone, 5 blue alone and 16 nothing. Pattern 2 is white at the given
    // level, where 0.5 of 1023 is rounded up to 512. An unsupported number is reported by
    // returning false.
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
    // SetDrive and SetCutoff act on the colour temperature selected at that moment, so the
    // selection has to come first. Code 263 is never adjusted and must still show the original
    // blue.
    display.SetColorTemperature(262);
    display.SetDrive(2, 255);
    EXPECT_NEAR(display.Measure().Y, blue * std::pow(255.0 / 511.0, 2.0), 1e-9);
    // Lowering the cutoff takes the effective value from 255 to 253 out of 511, while the stored
    // drive still reads 255.
    display.SetCutoff(2, 125);  // the cutoff continues below the drive
    EXPECT_NEAR(display.Measure().Y, blue * std::pow(253.0 / 511.0, 2.0), 1e-9);
    EXPECT_EQ(display.GetFirstValues(262)[2], 255);
    display.SetColorTemperature(263);
    EXPECT_NEAR(display.Measure().Y, blue, 1e-9);

    SimPhotometricDisplay first(Generation::First, TestPanel());
    first.ShowPcColor(255, 0, 0);
    const double red = first.Measure().Y;
    // Here the colour temperature is named in the call, so it can be set before it is selected.
    // The two values of a channel add up over 256: 64 + 128 = 192 gives 0.75 squared, or 0.5625 of
    // the red. The second call changes the selected entry and shows at once.
    first.SetWhiteBalance(6, {64, 128, 128}, {128, 128, 128});
    first.SetColorTemperature(6);
    EXPECT_NEAR(first.Measure().Y, red * std::pow(192.0 / 256.0, 2.0), 1e-9);
    first.SetWhiteBalance(6, {0, 128, 128}, {100, 128, 128});
    EXPECT_NEAR(first.Measure().Y, red * std::pow(100.0 / 256.0, 2.0), 1e-9);
}

TEST(SimPhotometricDisplayTest, LoadedGammaTableShapesTheSelectedGamma)
{
    SimPhotometricDisplay display(Generation::Second, TestPanel());
    // Every entry is about half of the 12-bit maximum 4095, so the input level does not matter.
    // The panel's gamma still applies after the table: 400 * (2048 / 4095)^2 is about 100.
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
    // The undimmed reading of the same patch is the reference; dimming must take off more than a
    // fifth, while full white stays untouched.
    EXPECT_LT(dimmed, display.Measure().Y * 0.8);
}

TEST(SimPhotometricDisplayTest, FaultsOscillateAndLoseAChannel)
{
    SimPhotometricDisplay display(Generation::First, TestPanel());
    display.SetOscillation(0.01);
    // Successive readings swing to +0.01 and then -0.01 around the true chromaticity, hence a
    // signed difference of 0.02. The order of the two calls matters. CurrentLight bypasses this
    // meter fault.
    const Chromaticity a = Of(display.Measure());
    const Chromaticity b = Of(display.Measure());
    EXPECT_NEAR(a.x - b.x, 0.02, 1e-9);
    EXPECT_NEAR(a.y - b.y, 0.02, 1e-9);
    EXPECT_NEAR(Of(display.CurrentLight()).x, 0.29, 1e-9);

    display.SetOscillation(0.0);
    display.SetDeadChannel(0);
    display.ShowPcColor(255, 0, 0);
    EXPECT_EQ(display.Measure().Y, 0.0);
    // With no light the XYZ sum is zero, and the conversion must return 0, 0 instead of dividing
    // by it.
    Chromaticity none = Of(display.Measure());
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.y, 0.0);
}

// Each imperfection shows where it should and leaves the rest of the picture alone.
TEST(SimPhotometricDisplayTest, ChannelGammasBlackLevelAndCrosstalk)
{
    SimPhotometricDisplay::Panel panel = TestPanel();
    panel.channelGamma = std::array<double, 3>{2.1, 2.3, 2.5};
    SimPhotometricDisplay ideal(Generation::Second, TestPanel());
    SimPhotometricDisplay uneven(Generation::Second, panel);
    for (int c = 0; c < 3; ++c) {
        // One channel is lit at a time so that its own exponent shows. At full signal the exponent
        // has no effect, as 1 to any power is 1; at 512 red falls to about 0.234 and blue to about
        // 0.177 of their tops.
        const int full[3] = {c == 0 ? 1023 : 0, c == 1 ? 1023 : 0, c == 2 ? 1023 : 0};
        const int half[3] = {c == 0 ? 512 : 0, c == 1 ? 512 : 0, c == 2 ? 512 : 0};
        uneven.SetPattern(true, full[0], full[1], full[2]);
        ideal.SetPattern(true, full[0], full[1], full[2]);
        const double top = uneven.Measure().Y;
        EXPECT_NEAR(top, ideal.Measure().Y, 1e-9) << c;  // same primaries at full signal
        uneven.SetPattern(true, half[0], half[1], half[2]);
        EXPECT_NEAR(uneven.Measure().Y, top * std::pow(512.0 / 1023.0, (*panel.channelGamma)[size_t(c)]), 1e-9) << c;
    }

    // The black level comes through any picture, in its own colour, dimmed with the control.
    panel = TestPanel();
    // This is an absolute luminance added to the picture: 400 becomes 400.5. It scales with the
    // luminance control, so at 0 it is 0.5 * 0.2 = 0.1.
    panel.blackLevel = 0.5;
    SimPhotometricDisplay black(Generation::Second, panel);
    black.SetPattern(true, 0, 0, 0);
    EXPECT_NEAR(black.Measure().Y, 0.5, 1e-12);
    EXPECT_NEAR(Of(black.Measure()).x, panel.blackChromaticity[0], 1e-9);
    EXPECT_NEAR(Of(black.Measure()).y, panel.blackChromaticity[1], 1e-9);
    black.SetLuminanceControl(0);
    EXPECT_NEAR(black.Measure().Y, 0.5 * panel.relativeAtControlZero, 1e-12);
    black.SetLuminanceControl(100);
    black.SetPattern(true, 1023, 1023, 1023);
    EXPECT_NEAR(black.Measure().Y, 400.5, 1e-9);

    // Crosstalk: a lone red lets a little green and blue through; a grey stays as it was.
    panel = TestPanel();
    panel.crosstalk = 0.1;
    SimPhotometricDisplay leaky(Generation::Second, panel);
    ideal.SetPattern(true, 1023, 0, 0);
    leaky.SetPattern(true, 1023, 0, 0);
    const double idealRed = ideal.Measure().Y;
    const SimXyz red = leaky.Measure();
    // The signal is mixed before the gamma: red keeps 0.9 and the other two channels get 0.05
    // each. Squared, that is 0.81 of red's light plus 0.0025 of the light of green and blue. For a
    // grey, 0.9 + 0.05 + 0.05 = 1, so nothing changes.
    EXPECT_NEAR(red.Y, idealRed * std::pow(0.9, 2.0) + (400.0 - idealRed) * std::pow(0.05, 2.0), 1e-9);
    EXPECT_LT(Of(red).x, panel.red[0] - 0.002);
    for (const int level : {300, 700, 1023}) {
        ideal.SetPattern(true, level, level, level);
        leaky.SetPattern(true, level, level, level);
        EXPECT_NEAR(leaky.Measure().Y, ideal.Measure().Y, 1e-9) << level;
    }
}

// Noise moves readings by about its size, the same way for the same seed, and never the light
// itself.
TEST(SimPhotometricDisplayTest, MeterNoiseIsSeededAndOfItsSize)
{
    SimPhotometricDisplay::Panel panel = TestPanel();
    panel.noiseY = 0.002;
    panel.noiseXy = 0.0005;
    panel.noiseSeed = 7;
    SimPhotometricDisplay a(Generation::Second, panel);
    SimPhotometricDisplay b(Generation::Second, panel);
    // The first two displays were built with seed 7 and keep it; only the third gets 8.
    panel.noiseSeed = 8;
    SimPhotometricDisplay other(Generation::Second, panel);
    // With this many readings the mean of Y should stray by about 0.002 / sqrt(4000) = 0.00003,
    // well inside the tolerance of 0.0002. The margin for x is similar.
    constexpr int kReadings = 4000;
    double sumY = 0.0, sumY2 = 0.0, sumX = 0.0, sumX2 = 0.0;
    bool differs = false;
    for (int i = 0; i < kReadings; ++i) {
        const SimXyz reading = a.Measure();
        const SimXyz same = b.Measure();
        // Equality is exact because equal seeds must give the same sequence, provided both
        // displays are read equally often.
        ASSERT_EQ(reading.Y, same.Y);
        ASSERT_EQ(reading.X, same.X);
        differs = differs || other.Measure().Y != reading.Y;
        // The noise in Y is relative to the luminance, while that in x is an absolute offset. Both
        // are taken from the nominal value, so the root of the mean square below is the standard
        // deviation.
        const double dy = reading.Y / 400.0 - 1.0;
        const double dx = Of(reading).x - 0.29;
        sumY += dy;
        sumY2 += dy * dy;
        sumX += dx;
        sumX2 += dx * dx;
    }
    EXPECT_TRUE(differs);
    EXPECT_NEAR(sumY / kReadings, 0.0, 0.0002);
    EXPECT_NEAR(std::sqrt(sumY2 / kReadings), 0.002, 0.0002);
    EXPECT_NEAR(sumX / kReadings, 0.0, 0.00005);
    EXPECT_NEAR(std::sqrt(sumX2 / kReadings), 0.0005, 0.00005);
    EXPECT_NEAR(a.CurrentLight().Y, 400.0, 1e-9);
}

}  // namespace
