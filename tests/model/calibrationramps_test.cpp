// Luminance adjustment, ramp measurement and the solution up to the drive levels.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/model/calibrationsimfixture.h"

namespace {

using Generation = SimPhotometricDisplay::Generation;

// These tests drive luminance adjustment, ramp measurement and the solution up to the gamma tables
// against a simulated panel. Most of them build a rig, attach a calculator to a meter, run one
// step and then check its result code, the commands recorded by the port and the values left in
// Data(). A calculator has to be attached before it can measure. The later tests share a fixture
// whose scripted meter supplies chosen readings, and the solver tests write ideal readings
// straight into Data(), so that SolveChannelTargets and then BuildGammaTables run without a ramp
// being measured.
SimPhotometricDisplay::Panel PanelOfWhite(double luminance)
{
    SimPhotometricDisplay::Panel panel = SecondGenerationPanel();
    panel.whiteLuminance = luminance;
    return panel;
}

TEST(CalibrationRampsTest, AdjustLuminanceSettlesOnTheSettingNearestTheTarget)
{
    // The targets run 250, 257 and so on to 250 + 14 * 7 = 348, all within reach of a 500 panel. A
    // new rig for each one starts the search, the command record and the clock afresh.
    for (double target = 250.0; target <= 350.0; target += 7.0) {
        CalibrationRig rig(21, Generation::Second, PanelOfWhite(500));
        CCalculateCalibrationPellar calc(rig.port, nullptr);
        ASSERT_EQ(calc.Attach(nullptr, &rig.meter), 0);
        // Whatever attaching sent is dropped, so that front() below is the first command of the
        // search itself.
        rig.port.ClearCommands();
        double share = 0.0;
        ASSERT_EQ(calc.AdjustLuminance(target, &share, 0), 0);
        EXPECT_DOUBLE_EQ(share, 8.5);
        EXPECT_EQ(rig.port.Commands().front(), "SetBackLight 100");
        // Each setting but one must be given at least 500 on the clock to settle: six SetBackLight
        // commands, for example, ask for 2500 or more.
        EXPECT_GE(rig.clock.TotalSlept(), 500u * (rig.port.CountOf("SetBackLight") - 1));
        // The control stays where the reading was taken, and neither neighbour comes closer.
        const int reached = calc.ReachedLuminanceControl();
        EXPECT_EQ(rig.display.GetLuminanceControl(), reached);
        const float lv = calc.Data().adjustedWhite.Lv;
        EXPECT_NEAR(lv, rig.display.CurrentLight().Y, 1e-3);
        // The neighbours are set on the display directly, so no command is recorded and no search
        // runs. A tie is accepted, since a target midway between two settings has two equally good
        // answers.
        for (const int neighbour : {reached - 1, reached + 1}) {
            rig.display.SetLuminanceControl(neighbour);
            EXPECT_LE(std::abs(lv - target), std::abs(rig.display.CurrentLight().Y - target)) << target;
        }
    }
}

TEST(CalibrationRampsTest, AdjustLuminanceAtFullControlAcceptsTheTolerance)
{
    // The panel reaches 96 percent of the target.
    for (auto [tolerance, expected] : {std::pair{5, 0}, {0, -1}}) {
        CalibrationRig rig(21, Generation::Second, PanelOfWhite(480));
        CCalculateCalibrationPellar calc(rig.port, nullptr);
        ASSERT_EQ(calc.Attach(nullptr, &rig.meter), 0);
        double share = 0.0;
        EXPECT_EQ(calc.AdjustLuminance(500.0, &share, tolerance), expected) << tolerance;
        // Only an accepted result leaves the control at 100; the refusal puts it back to 70.
        EXPECT_EQ(rig.port.Commands().back(), expected == 0 ? "SetBackLight 100" : "SetBackLight 70");
    }
}

TEST(CalibrationRampsTest, AdjustLuminanceFailuresLeaveTheControlAt70)
{
    {
        CalibrationRig rig(21, Generation::Second, PanelOfWhite(480));
        CCalculateCalibrationPellar calc(rig.port, nullptr);
        ASSERT_EQ(calc.Attach(nullptr, &rig.meter), 0);
        EXPECT_EQ(calc.AdjustLuminance(10.0, nullptr, 0), -2);  // darker than control 0 gives
        EXPECT_EQ(rig.port.Commands().back(), "SetBackLight 70");
        // NaN makes every ordered comparison false, so it belongs neither to the targets that are
        // too dark nor to those that are too bright, and it has a result of its own, -10.
        EXPECT_EQ(calc.AdjustLuminance(std::nan(""), nullptr, 0), -10);
    }
    {
        CalibrationRig rig(21, Generation::Second, PanelOfWhite(480));
        CCalculateCalibrationPellar calc(rig.port, nullptr);
        ASSERT_EQ(calc.Attach(nullptr, &rig.meter), 0);
        rig.port.FailOperation("SetBackLight", -200);
        // The port's own error code comes back unchanged here, unlike a failed reading, which is
        // reported as -6.
        EXPECT_EQ(calc.AdjustLuminance(300.0, nullptr, 0), -200);
    }
    CalibrationRig rig(1, Generation::First, FirstGenerationPanel());
    CCalculateCalibrationOrvel calc(rig.port, nullptr);
    ASSERT_EQ(calc.Attach(&rig.windows, &rig.meter), 0);
    // On this generation the control is the first value of SetVideoParameters. The other values
    // are made distinct so that the last check shows them kept: 80 becomes 70 while 41 to 44 and 0
    // stay.
    rig.port.SetVideoParameters(nullptr, 80, 41, 42, 43, 44, 0);
    // Two readings succeed and the next one fails, which breaks off a search that is already under
    // way.
    rig.meter.SetFailAfter(2);
    EXPECT_EQ(calc.AdjustLuminance(300.0, nullptr, 0), -6);
    EXPECT_EQ(rig.port.Commands().back(), "SetVideoParameters 70 41 42 43 44 0");
}

TEST(CalibrationRampsTest, FirstGenerationPaintsEachRampInTheColourWindows)
{
    CalibrationRig rig(1, Generation::First, FirstGenerationPanel());
    CCalculateCalibrationOrvel calc(rig.port, nullptr);
    ASSERT_EQ(calc.Attach(&rig.windows, &rig.meter), 0);
    double share = 0.0;
    ASSERT_EQ(calc.MeasureBlueRamp(&share), 0);
    EXPECT_EQ(rig.windows.GetMode(), kColorModeSolid);
    // The colour keeps red in the low byte, green in the next and blue above them, so 255 shifted
    // by 16 is full blue. It is still showing after the ramp because the brightest level comes
    // last.
    EXPECT_EQ(rig.windows.GetColour(), 255u << 16);
    EXPECT_DOUBLE_EQ(share, 7.0);
    // Four readings of each level: the first once the patch has settled, the others each after
    // the meter's own wait.
    EXPECT_EQ(rig.meter.ReadingCount(), 40);
    // One level takes 700 + 3 * 100 = 1000 on the clock, so ten levels take 10000.
    EXPECT_EQ(rig.clock.TotalSlept(), 10 * (700u + 3 * 100u));
    // Every primary is read on the grey ramp's levels, green to the top as well.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::vector<int>(calc.Data().levels[c + 1], calc.Data().levels[c + 1] + 10),
                  std::vector<int>(calc.Data().levels[kRampW], calc.Data().levels[kRampW] + 10));
    ASSERT_EQ(calc.MeasureGreenRamp(&share), 0);
    EXPECT_EQ(rig.windows.GetColour(), 255u << 8);
    // The meter's count is never reset, so the second ramp brings it from 40 to 80.
    EXPECT_EQ(rig.meter.ReadingCount(), 80);
}

TEST(CalibrationRampsTest, FailedPatternEndsTheRamp)
{
    CalibrationRig rig(21, Generation::Second, SecondGenerationPanel());
    CCalculateCalibrationPellar calc(rig.port, nullptr);
    ASSERT_EQ(calc.Attach(nullptr, &rig.meter), 0);
    rig.port.FailOperation("SetPattern", -3);
    // The port fails with -3, but the ramp reports -6, the same result as for a failed reading.
    // The meter must not be read at all, because the patch it would see is not the one asked for.
    EXPECT_EQ(calc.MeasureRedRamp(nullptr), -6);
    EXPECT_EQ(rig.meter.ReadingCount(), 0);
}

// The calculator is attached to the scripted meter in place of the rig's own, so a test decides
// what every ramp reads. Members are built in the order they are declared, and rig has to stand
// before calc, which takes its port.
struct CalibrationScriptedRampTest : testing::Test {
    CalibrationScriptedRampTest() : rig(21, Generation::Second, SecondGenerationPanel()), calc(rig.port, nullptr)
    {
        calc.Attach(nullptr, &meter);
        rig.port.ClearCommands();
    }
    CalibrationRig rig;
    CCalculateCalibrationPellar calc;
    ScriptedMeter meter;
};

TEST_F(CalibrationScriptedRampTest, NegativeReadingsAreStoredAsNoLightAndNeutralChromaticity)
{
    meter.Answer(-0.5f, -0.1f, -0.2f);
    ASSERT_EQ(calc.MeasureRedRamp(nullptr), 0);
    // With one pattern command for each level, index 9 is the tenth and brightest: red at 1023
    // with the other two channels off.
    EXPECT_EQ(rig.port.Commands()[9], "SetPattern 1 1023 0 0");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(calc.Data().Y[kRampR][i], 0.0);
        // The stored value is the float 0.333f widened to double, which differs from the double
        // 0.333, so an exact comparison needs the cast.
        EXPECT_EQ(calc.Data().x[kRampR][i], static_cast<double>(0.333f));
        EXPECT_EQ(calc.Data().y[kRampR][i], static_cast<double>(0.333f));
    }
}

TEST_F(CalibrationScriptedRampTest, TopGreyMustMatchTheAdjustedWhiteWithinThreePercent)
{
    struct Case {
        float top;
        int expected;
    };
    // The adjusted white is 100, so 96.9 and 103.2 lie more than 3 percent away and fail, while
    // 97.1 and 102.9 are 2.9 percent away and pass.
    const Case cases[] = {{96.9f, -6}, {97.1f, 0}, {102.9f, 0}, {103.2f, -6}};
    for (const Case& c : cases) {
        calc.Data().adjustedWhite.Lv = 100.0f;
        // The script is emptied first, so that an answer from the case before cannot be read in
        // place of this one.
        meter.script.clear();
        meter.Answer(c.top, 0.28f, 0.29f);
        double share = 0.0;
        EXPECT_EQ(calc.MeasureGreyRamp(&share), c.expected) << c.top;
    }
    // A grey ramp that saw no light at all cannot be compared.
    meter.script.clear();
    meter.Answer(0.0f, 0.28f, 0.29f);
    calc.Data().adjustedWhite.Lv = 0.0f;
    // Reading and reference are both 0 and therefore equal, yet the result must be a failure,
    // since a relative difference from zero has no meaning.
    EXPECT_EQ(calc.MeasureGreyRamp(nullptr), -6);
}

TEST_F(CalibrationScriptedRampTest, FailedReadingEndsTheRampWithoutStoringIt)
{
    meter.fails = true;
    // The value 12 is a marker in the first level's place: it survives only if the failed reading
    // is not written there.
    calc.Data().Y[kRampB][0] = 12.0;
    EXPECT_EQ(calc.MeasureBlueRamp(nullptr), -6);
    EXPECT_EQ(calc.Data().Y[kRampB][0], 12.0);
}

// Readings of an ideal display whose grey already has the reference chromaticity: no channel is
// corrected, so the solution only reshapes the grey to the 2.2 power.
void IdealReadings(CalibrationData& d, const double ratios[9])
{
    const double primaries[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    for (int i = 0; i < 10; ++i) {
        // The grey takes its chromaticity from row 6 of the target table, so SetTargetTable must
        // have been called before this function.
        d.x[kRampW][i] = d.targets[6][0];
        d.y[kRampW][i] = d.targets[6][1];
        for (int c = 0; c < 3; ++c) {
            d.x[c + 1][i] = primaries[c][0];
            d.y[c + 1][i] = primaries[c][1];
        }
    }
    const double top = 300.0;
    for (int i = 0; i < 10; ++i) {
        const double ideal = std::pow(d.levels[kRampW][i] / 255.0, 2.2) * top;
        // Dividing by the ratio makes the solution multiply it back: a ratio of 1.25 gives a grey
        // at 0.8 of the ideal light. The two ends are fixed, which also keeps index 9 away from an
        // array of only nine ratios.
        d.dY[kRampW][i] = i == 0 ? 0.0 : i == 9 ? top : ideal / ratios[i];
        // The shares 0.2, 0.7 and 0.1 add up to 1, so the three primaries together give the grey
        // at every level.
        d.dY[kRampR][i] = d.dY[kRampW][i] * 0.2;
        d.dY[kRampG][i] = d.dY[kRampW][i] * 0.7;
        d.dY[kRampB][i] = d.dY[kRampW][i] * 0.1;
    }
}

// Solves an ideal display whose grey already follows the 2.2 power.
int SolveIdealGrey(CCalculateCalibration& calc)
{
    double targets[7][2];
    DefaultTargets(targets);
    calc.SetTargetTable(targets);
    const double ratios[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    IdealReadings(calc.Data(), ratios);
    return calc.SolveChannelTargets();
}

TEST_F(CalibrationScriptedRampTest, RatiosAreNormalisedOnlyWhenLevelEightExceedsOne)
{
    double targets[7][2];
    DefaultTargets(targets);
    calc.SetTargetTable(targets);
    for (double eighth : {1.25, 0.9}) {
        const double ratios[9] = {1, 1.1, 1.2, 1.05, 1.0, 0.95, 1.1, 1.15, eighth};
        IdealReadings(calc.Data(), ratios);
        ASSERT_EQ(calc.SolveChannelTargets(), 0);
        // With 1.25 at level 8 every ratio is divided by it, so 0.95 at level 5 becomes 0.76. With
        // 0.9 nothing is scaled, even though level 2 stays at 1.2.
        const double scale = eighth > 1.0 ? eighth : 1.0;
        for (int j = 1; j <= 8; ++j)
            EXPECT_NEAR(calc.Data().ratio[j], ratios[j] / scale, 1e-9) << eighth << " " << j;
        EXPECT_EQ(calc.Data().ratio[9], 1.0);
        EXPECT_NEAR(calc.Data().kR[5], 1.0, 1e-9);
        EXPECT_NEAR(calc.Data().channelTarget[1][5], calc.Data().dY[kRampG][5] * ratios[5] / scale, 1e-9);
    }
}

TEST_F(CalibrationScriptedRampTest, LevelIntervalIncludesItsUpperBound)
{
    const double dy[10] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // 20.0 is the upper bound of the interval from 10 to 20 and belongs to interval 1; 20.5 falls
    // into interval 2. A value below the first level still gives 0.
    EXPECT_EQ(calc.FindLevelInterval(20.0, dy), 1);
    EXPECT_EQ(calc.FindLevelInterval(20.5, dy), 2);
    EXPECT_EQ(calc.FindLevelInterval(-1.0, dy), 0);
    EXPECT_EQ(calc.FindLevelInterval(90.0, dy), 8);
    // The valid intervals are 0 to 8, so 10 marks a value above the last level, and NaN, which
    // lies in no interval, gets the same answer.
    EXPECT_EQ(calc.FindLevelInterval(90.5, dy), 10);
    EXPECT_EQ(calc.FindLevelInterval(std::nan(""), dy), 10);
}

TEST_F(CalibrationScriptedRampTest, ChannelTargetAboveTheBrightestLevelFailsBeforeAnyTable)
{
    ScopedModelType model(14);
    ASSERT_EQ(SolveIdealGrey(calc), 0);
    // Table entries have 12 bits, at most 4095. 0xABCD is larger than that in either byte order,
    // so it cannot be mistaken for a computed entry.
    for (auto& kind : calc.Data().gammaTables)
        for (auto& channel : kind)
            std::fill(std::begin(channel), std::end(channel), uint16_t{0xABCD});
    // Green's target at the top is set just 0.01 above its brightest reading. All tables must keep
    // the marker, those of the other channels too, so no table may be written before every channel
    // has been checked.
    calc.Data().channelTarget[1][9] = calc.Data().dY[kRampG][9] + 0.01;
    EXPECT_EQ(calc.BuildGammaTables(), -5);
    for (auto& kind : calc.Data().gammaTables)
        for (auto& channel : kind)
            for (uint16_t entry : channel)
                ASSERT_EQ(entry, 0xABCD);
}

TEST_F(CalibrationScriptedRampTest, DarkEndThatCannotBeFittedFails)
{
    // The solution has to succeed first, so that the -5 below can only come from building the
    // tables.
    ASSERT_EQ(SolveIdealGrey(calc), 0);
    // Level 1 of blue reads darker than its black: no power law passes through it.
    calc.Data().dY[kRampB][1] = -0.01;
    EXPECT_EQ(calc.BuildGammaTables(), -5);
}

}  // namespace
