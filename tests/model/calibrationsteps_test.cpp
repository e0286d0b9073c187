// White-point comparisons, white-balance steps and the adjustment loops.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/model/calibrationsimfixture.h"

namespace {

using Generation = SimPhotometricDisplay::Generation;

// Luminance is fixed at 100 because these tests turn on chromaticity alone. The coordinates are
// narrowed to float, so a reading may differ from the written double in its last digits.
SensorMeasurement At(double x, double y)
{
    return {100.0f, 0, 0.0f, static_cast<float>(x), static_cast<float>(y)};
}

// Both calculators share the rig's port and the same seven targets. The rig is declared first
// because its model scope must be in force before DefaultTargets reads the table, whose codes
// start at 256 or at 1 depending on the model. Nothing is attached here, so a test that measures
// has to attach a meter itself.
struct CalibrationWhitePointTest : testing::Test {
    CalibrationWhitePointTest() : rig(21, Generation::Second, SecondGenerationPanel()), orvel(rig.port, nullptr), pellar(rig.port, nullptr)
    {
        DefaultTargets(targets);
        orvel.SetTargetTable(targets);
        pellar.SetTargetTable(targets);
    }

    CalibrationRig rig;
    double targets[7][2];
    CCalculateCalibrationOrvel orvel;
    CCalculateCalibrationPellar pellar;
};

TEST_F(CalibrationWhitePointTest, CompareWithTargetUsesAStrictWindowPerIndex)
{
    // The low digit names the quadrant of the reading seen from the target: 1 for x and y both
    // high, 2 for x high and y low, 3 for both low, 4 for x low and y high. Indexes 5 and 6 add
    // 0x100, which StepWhiteBalance takes as its cue to move red and green. Inside the window the
    // result is 0.
    struct Case {
        int index;
        double dx, dy;
        int expected;
    };
    const Case cases[] = {
        {5, 0.004, 0.001, 0},           // 0.005 for the two coolest targets
        {4, 0.004, 0.001, 1},           // 0.003 for the others
        {2, 0.003, 0.001, 1},           // exactly on the bound is outside
        {2, 0.0029, 0.0029, 0},
        {3, 0.01, -0.01, 2},
        {3, -0.01, -0.01, 3},
        {3, -0.01, 0.01, 4},
        {3, 0.0, 0.01, -1},             // no direction
        {6, 0.01, 0.01, 0x101},
        {5, -0.01, 0.01, 0x104},
        {6, 0.0, 0.01, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pellar.CompareWithTarget(At(targets[c.index][0] + c.dx, targets[c.index][1] + c.dy), c.index),
                  c.expected)
            << c.index << " " << c.dx << " " << c.dy;
    // Only indexes 0 to 6 name a target, so the neighbours on either side are refused with -10.
    EXPECT_EQ(pellar.CompareWithTarget(At(0.3, 0.3), 7), -10);
    EXPECT_EQ(pellar.CompareWithTarget(At(0.3, 0.3), -1), -10);
    // A NaN compares false with every bound, so the reading is neither inside the window nor in a
    // quadrant and ends as having no direction.
    EXPECT_EQ(pellar.CompareWithTarget(At(std::nan(""), 0.3), 3), -1);
}

TEST_F(CalibrationWhitePointTest, CompareWithTargetAtLimitsAddsTheDrivesAtTheirTop)
{
    const WhiteBalanceValues cutoffs{0, 127, 127, 127};
    // The high digit collects the drives standing at 511: blue counts 1, green 2 and red 4. Red
    // and blue at the top give 5, and a reading high in x and y gives 1, hence 0x51.
    EXPECT_EQ(pellar.CompareWithTargetAtLimits(At(0.31, 0.32), 0.3, 0.31, {0, 511, 300, 511}, cutoffs), 0x51);
    EXPECT_EQ(pellar.CompareWithTargetAtLimits(At(0.29, 0.30), 0.3, 0.31, {0, 100, 511, 100}, cutoffs), 0x23);
    // A reading inside the window gives 0 even with all three drives at 511, so the limit bits
    // appear only beside a direction.
    EXPECT_EQ(pellar.CompareWithTargetAtLimits(At(0.302, 0.308), 0.3, 0.31, {0, 511, 511, 511}, cutoffs), 0);
    EXPECT_EQ(pellar.CompareWithTargetAtLimits(At(0.3, 0.32), 0.3, 0.31, {0, 511, 511, 511}, cutoffs), -1);
    // The target itself is checked first: 0.19 and 0.61 are refused for x, 0.19 and 0.51 for y,
    // and so is a NaN.
    for (auto [tx, ty] : {std::pair{0.19, 0.3}, {0.61, 0.3}, {0.3, 0.19}, {0.3, 0.51}, {std::nan(""), 0.3}})
        EXPECT_EQ(pellar.CompareWithTargetAtLimits(At(0.3, 0.3), tx, ty, {}, cutoffs), -10) << tx << " " << ty;
}

TEST_F(CalibrationWhitePointTest, FirstGenerationStepUsesTheOffsetBelowAZeroGain)
{
    WhiteBalanceValues gains{0, 100, 0, 60};
    WhiteBalanceValues offsets{0, 128, 128, 128};
    // Code 4 lowers green. With the gain already at 0 the offset has to carry the step: the first
    // one takes it from neutral 128 to 127, the next one a full 2 further to 125.
    ASSERT_EQ(orvel.StepWhiteBalance(4, gains, offsets), 0);  // G -2 from gain 0
    EXPECT_EQ(gains.G, 0);
    EXPECT_EQ(offsets.G, 127);
    ASSERT_EQ(orvel.StepWhiteBalance(4, gains, offsets), 0);
    EXPECT_EQ(offsets.G, 125);
    // Code 2 raises green and must undo the offset before the gain may move: 125, 127, then 128,
    // and only the third call lifts the gain from 0 to 2.
    ASSERT_EQ(orvel.StepWhiteBalance(2, gains, offsets), 0);
    ASSERT_EQ(orvel.StepWhiteBalance(2, gains, offsets), 0);
    EXPECT_EQ(offsets.G, 128);  // 129 stops at neutral
    EXPECT_EQ(gains.G, 0);
    ASSERT_EQ(orvel.StepWhiteBalance(2, gains, offsets), 0);
    EXPECT_EQ(gains.G, 2);

    ASSERT_EQ(orvel.StepWhiteBalance(1, gains, offsets), 0);
    EXPECT_EQ(gains.B, 62);
    // Blue at 127 would go to 129, past the gain's top of 128, so the step reports -4.
    WhiteBalanceValues full{0, 128, 128, 127};
    WhiteBalanceValues neutral{0, 128, 128, 128};
    EXPECT_EQ(orvel.StepWhiteBalance(1, full, neutral), -4);
    // Gain 0 and offset 1 leave no room for a step of 2 downwards, so this end reports -4 as well.
    WhiteBalanceValues low{0, 0, 0, 0};
    WhiteBalanceValues lowOffsets{0, 1, 1, 1};
    EXPECT_EQ(orvel.StepWhiteBalance(3, low, lowOffsets), -4);
    EXPECT_EQ(orvel.StepWhiteBalance(0, low, lowOffsets), -10);
    EXPECT_EQ(orvel.StepWhiteBalance(5, low, lowOffsets), -10);
}

TEST_F(CalibrationWhitePointTest, CoolTargetsStepRedThenGreen)
{
    // With 0x100 set, blue stays put and red and green take the step. Code 0x101 means x and y are
    // both too high, so both fall from 100 to 98; 0x102 lowers red and raises green.
    struct Case {
        int code;
        int r, g;
    };
    const Case cases[] = {{0x101, 98, 98}, {0x102, 98, 102}, {0x103, 102, 102}, {0x104, 102, 98}};
    for (const Case& c : cases) {
        WhiteBalanceValues gains{0, 100, 100, 100};
        WhiteBalanceValues offsets{0, 128, 128, 128};
        ASSERT_EQ(orvel.StepWhiteBalance(c.code, gains, offsets), 0) << c.code;
        EXPECT_EQ(gains.R, c.r) << c.code;
        EXPECT_EQ(gains.G, c.g) << c.code;
        EXPECT_EQ(gains.B, 100) << c.code;
    }
    // A failing red step leaves green alone.
    WhiteBalanceValues gains{0, 128, 100, 100};
    WhiteBalanceValues offsets{0, 128, 128, 128};
    // Red would go from 128 to 130, above its top, and the step returns before green's turn.
    EXPECT_EQ(orvel.StepWhiteBalance(0x103, gains, offsets), -4);
    EXPECT_EQ(gains.G, 100);
}

TEST_F(CalibrationWhitePointTest, SecondGenerationStepIgnoresTheRedGreenBitAndLowersTheCutoffBelowZeroDrive)
{
    WhiteBalanceValues drives{0, 511, 1, 511};
    WhiteBalanceValues cutoffs{0, 127, 127, 127};
    // 0x104 acts as plain 4 here. Green at 1 cannot give 2, so the drive stops at 0 and the cutoff
    // takes a whole step from 127 to 125.
    ASSERT_EQ(pellar.StepWhiteBalance(0x104, drives, cutoffs), 0);
    EXPECT_EQ(drives.G, 0);
    EXPECT_EQ(cutoffs.G, 125);
    EXPECT_EQ(drives.R, 511);
    // On the way back the cutoff returns to its neutral 127 first while the drive stays at 0.
    ASSERT_EQ(pellar.StepWhiteBalance(2, drives, cutoffs), 0);
    EXPECT_EQ(cutoffs.G, 127);
    EXPECT_EQ(pellar.StepWhiteBalance(1, drives, cutoffs), -4);  // B above 511
    WhiteBalanceValues low{0, 0, 0, 0};
    WhiteBalanceValues lowCutoffs{0, 1, 1, 1};
    EXPECT_EQ(pellar.StepWhiteBalance(3, low, lowCutoffs), -4);
    EXPECT_EQ(pellar.StepWhiteBalance(6, low, lowCutoffs), -10);
}

TEST_F(CalibrationWhitePointTest, StepDrivesFollowsTheLimitTable)
{
    struct Case {
        int code;
        WhiteBalanceValues before;
        int result;
        WhiteBalanceValues after;
    };
    // The high digit carries the limit bits, the low digit the direction. Rising past 511 is
    // clipped and still succeeds, but falling below 0 stores 0 and returns -4. In 0x22 green is at
    // its limit, so red and blue drop by 2 instead; with all three at the limit, 0x74 lowers green
    // itself.
    const Case cases[] = {
        {0x03, {0, 510, 200, 200}, 0, {0, 511, 202, 200}},   // R stops at 511
        {0x11, {0, 300, 300, 511}, 0, {0, 298, 298, 511}},   // B stays at its limit
        {0x22, {0, 300, 511, 300}, 0, {0, 298, 511, 298}},
        {0x74, {0, 511, 511, 511}, 0, {0, 511, 509, 511}},
        {0x23, {0, 300, 511, 1}, -4, {0, 300, 511, 0}},      // B below 0
        {0x11, {0, 1, 300, 511}, -4, {0, 0, 300, 511}},      // R fails first: G and B untouched
        {0x05, {0, 300, 300, 300}, 0, {0, 300, 300, 300}},   // no direction: nothing
        {0x00, {0, 300, 300, 300}, 0, {0, 300, 300, 300}},
        {0x81, {0, 300, 300, 300}, -10, {0, 300, 300, 300}},
    };
    for (const Case& c : cases) {
        WhiteBalanceValues drives = c.before;
        EXPECT_EQ(pellar.StepDrives(c.code, drives), c.result) << std::hex << c.code;
        EXPECT_EQ(drives.R, c.after.R) << std::hex << c.code;
        EXPECT_EQ(drives.G, c.after.G) << std::hex << c.code;
        EXPECT_EQ(drives.B, c.after.B) << std::hex << c.code;
    }
}

// The calculator of a user preset, reading a scripted meter.
struct CalibrationUserPresetTest : CalibrationWhitePointTest {
    CalibrationUserPresetTest()
    {
        pellar.Attach(nullptr, &meter);
        // Attaching may leave commands on the port; clearing them makes the first one recorded
        // belong to the preset.
        rig.port.ClearCommands();
        // The rows belong to codes 264 and 265, in that order.
        const double users[2][2] = {{0.30, 0.31}, {0.32, 0.33}};
        pellar.SetUserTargets(users);
        for (int c = 0; c < 3; ++c) {
            // The fraction shows that a stored gain is cut, not rounded, on its way to the drive:
            // 400.7 is sent as 400.
            pellar.Data().userGain[c][1] = 400.7;
            pellar.Data().userSecond[c][1] = 127;
        }
    }
    ScriptedMeter meter;
};

TEST_F(CalibrationUserPresetTest, UserPresetGivesUpBeforeATwelfthStep)
{
    meter.Answer(100, 0.34, 0.35);  // always warmer than the target
    EXPECT_EQ(pellar.WriteUserPreset(265), -4);
    EXPECT_EQ(rig.port.Commands().front(), "SetColorTemperature 265");
    EXPECT_EQ(rig.port.Commands()[1], "SetRedDrive 400");
    // Twelve writes are the starting value and eleven corrections. The cutoff is written once,
    // with the starting values.
    EXPECT_EQ(rig.port.CountOf("SetRedDrive"), 12u);
    EXPECT_EQ(rig.port.CountOf("SetRedCutoff"), 1u);
}

TEST_F(CalibrationUserPresetTest, UserPresetReachingItsTargetOnTheEleventhStepSucceeds)
{
    // Eleven misses use up the eleven corrections, and the twelfth reading, 0.001 from the target
    // on each axis, still counts.
    for (int i = 0; i < 11; ++i)
        meter.Answer(100, 0.34, 0.35);
    meter.Answer(100, 0.321, 0.331);
    EXPECT_EQ(pellar.WriteUserPreset(265), 0);
    meter.script = {At(0.30, 0.35)};
    EXPECT_EQ(pellar.WriteUserPreset(264), -10);  // x on the target: no direction
}

TEST_F(CalibrationUserPresetTest, FailedReadingEndsTheAdjustment)
{
    meter.fails = true;
    // The meter's own -1 does not come through; the caller sees -6 for a failed reading.
    EXPECT_EQ(pellar.WriteUserPreset(264), -6);
}

TEST(CalibrationStepsTest, WhiteMissingTheReferenceAfterTheNewTableFails)
{
    {
        // The inner block ends this rig, with its clock and model scopes, before the second one is
        // built.
        CalibrationRig rig(1, Generation::First, FirstGenerationPanel());
        CCalculateCalibrationOrvel calc(rig.port, nullptr);
        double targets[7][2];
        DefaultTargets(targets);
        calc.SetTargetTable(targets);
        ASSERT_EQ(calc.Attach(&rig.windows, &rig.meter), 0);
        EXPECT_EQ(calc.WriteWhiteBalance(0x7F, nullptr), -3);
        EXPECT_EQ(rig.port.Commands().back(), "SetGammaTable 1");
    }
    SimPhotometricDisplay::Panel warm = SecondGenerationPanel();
    warm.white = {0.31, 0.32};
    CalibrationRig rig(21, Generation::Second, warm);
    CCalculateCalibrationPellar calc(rig.port, nullptr);
    double targets[7][2];
    DefaultTargets(targets);
    calc.SetTargetTable(targets);
    ASSERT_EQ(calc.Attach(nullptr, &rig.meter), 0);
    // Column 6 gets full drives and neutral cutoffs by hand, so the panel's own white shows
    // through and no measured calculation is needed first.
    for (int c = 0; c < 3; ++c) {
        calc.Data().wbGain[c][6] = 511;
        calc.Data().wbSecond[c][6] = 127;
    }
    EXPECT_EQ(calc.WriteWhiteBalance(0x7F, nullptr), -3);
    // The gamma selection being the last command shows that nothing more was written after the
    // white failed.
    EXPECT_EQ(rig.port.Commands().back(), "SetGamma 260");
}

TEST(CalibrationStepsTest, UserWhiteBalanceNeedsAKnownSourceTemperature)
{
    CalibrationRig rig(1, Generation::First, FirstGenerationPanel());
    CCalculateCalibrationOrvel calc(rig.port, nullptr);
    // First-generation target codes run from 1 to 7, so 0 and 8 are the nearest wrong ones. They
    // are refused before the port receives anything.
    for (int code : {0, 8, -1})
        EXPECT_EQ(calc.WriteUserWhiteBalance(code, 0), static_cast<int>(0x80070057)) << code;
    EXPECT_TRUE(rig.port.Commands().empty());
}

}  // namespace
