// Later passes: the step of a monitor that overshot, the limits, the last passes and the best
// pass, each set up as the previous pass would have left the work folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Parvel/parvel.h"
#include "tests/Parvel/wallfixture.h"

namespace {

// Result code and trace lines of a later pass; unlike PassRun it keeps no stderr text.
struct Outcome {
    int code;
    std::string out;
};

// Runs the pass with a two-digit number, 2 as "02" and 10 as "10", the form also used in the work
// files' names. Twelve characters hold the longest int with its terminator.
Outcome RunPassNumber(const CWorkFolder& folder, int pass)
{
    char text[12];
    std::snprintf(text, sizeof text, "%02d", pass);
    testing::internal::CaptureStdout();
    const int code = FB_PV(text, folder.InitPath().c_str(), folder.Path().c_str());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    return {code, TakeTraceLines(folder.Path())};
}

// Monitor 1 was too dark before, ratio 1.05, and is too bright now, 0.97. Its step of 0.5 is
// halved in the running pass, so both this pass's b_Param and the next one show 0.25.
TEST(FbPvStep, HalvesAfterOvershootFromDarkToBright)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {60, 20000 / 0.97});
    Prepare(folder, wall, 2, 0, {1.0, 0.5}, {1.0, 1.05});
    EXPECT_EQ(RunPassNumber(folder, 2).code, 4006);
    const auto param = folder.ReadLines("b_test/b_ParamW02.dat");
    EXPECT_EQ(param[10 + 12 + 10], "0.250000");
    EXPECT_EQ(folder.ReadLines("b_test/b_ParamW03.dat")[10 + 12 + 10], "0.25");
}

// The same crossing the other way, from 0.97 to 1.05, leaves the step at 1.
TEST(FbPvStep, StaysAfterOvershootFromBrightToDark)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {40, 20000 / 1.05});
    Prepare(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 0.97});
    EXPECT_EQ(RunPassNumber(folder, 2).code, 4006);
    EXPECT_EQ(folder.ReadLines("b_test/b_ParamW02.dat")[10 + 12 + 10], "1.000000");
}

// Monitor 1 is at its limit of 100 and still needs 1.2 times the light. As the user named the
// reference, the pass changes nothing by itself but recommends a lower setting for it: 80 stands
// for 0.82 of light, 0.82 / 1.2 leads to 64.8, cut to 64, and 2 less makes 62.
TEST(FbPvLimits, MonitorAtUpperLimitWithUserReferenceRecommendsSetting)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({80, 24000}, {100, 20000});
    Prepare(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 1.3});
    const Outcome outcome = RunPassNumber(folder, 2);
    EXPECT_EQ(outcome.code, 4007);
    const double r = MeasuredFrom(SampleFor(24000)) / MeasuredFrom(SampleFor(20000));
    const double k = 0.9 / 100;
    const int recommended = int(((80 * k + 0.1) / r - 0.1) / k) - 2;
    EXPECT_NE(outcome.out.find("UPPER LIMIT OVER!\nRecommended setting is " + std::to_string(recommended) + "\n"),
              std::string::npos)
        << outcome.out;
    const auto geo = folder.ReadLines("b_test/b_GeoProW02.csv");
    EXPECT_EQ(geo[5], "100");
    EXPECT_EQ(geo[8], "1");
    EXPECT_EQ(geo[9], std::to_string(recommended));
    EXPECT_EQ(folder.ReadLines("bright.flp").back(), "Backlight_Target=" + std::to_string(recommended));
}

// The same wall, but the program chose the reference, so it may lower it: the 62 becomes the
// reference's new backlight, the limit flag stays 0 and the pass asks for a retry.
TEST(FbPvLimits, MonitorAtUpperLimitWithChosenReferenceLowersTheReference)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({80, 24000}, {100, 20000});
    Prepare(folder, wall, 2, 1, {1.0, 1.0}, {1.0, 1.3});
    const Outcome outcome = RunPassNumber(folder, 2);
    EXPECT_EQ(outcome.code, 4006);
    const double r = MeasuredFrom(SampleFor(24000)) / MeasuredFrom(SampleFor(20000));
    const double k = 0.9 / 100;
    const int lowered = int(((80 * k + 0.1) / r - 0.1) / k) - 2;
    const auto geo = folder.ReadLines("b_test/b_GeoProW02.csv");
    EXPECT_EQ(geo[1], std::to_string(lowered));
    EXPECT_EQ(geo[8], "0");
    const auto next = folder.ReadLines("b_test/b_ParamW03.dat");
    EXPECT_EQ(next[10 + 6], std::to_string(lowered));
    // Lowering the reference also halves its step, from 1 to 0.5.
    EXPECT_EQ(next[10 + 10], "0.50");
}

TEST(FbPvLimits, MonitorAtLowerLimitNeedingLessReturns4008)
{
    CWorkFolder folder;
    // Already at 0, monitor 1 has a ratio of 20000 / 26000, about 0.77, and cannot go lower.
    FixtureWall wall = PairWall({50, 20000}, {0, 26000});
    Prepare(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 0.8});
    const Outcome outcome = RunPassNumber(folder, 2);
    EXPECT_EQ(outcome.code, 4008);
    EXPECT_NE(outcome.out.find("LOWER LIMIT OVER!\n"), std::string::npos);
    EXPECT_EQ(folder.ReadLines("b_test/b_GeoProW02.csv")[5], "0");
}

TEST(FbPvLimits, RefusesParamLimitsWhoseRangeIsBeyondInt)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {60, 21000});
    Prepare(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 1.05});
    // Changed after Prepare, so the wide limits reach only the files that WritePreviousPass
    // writes. The lowest int is spelled as a difference because 2147483648 does not fit an int.
    wall.monitors[1].upper = 2147483647;
    wall.monitors[1].lower = -2147483647 - 1;
    WritePreviousPass(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 1.05}, 1.2, 1);
    EXPECT_EQ(RunPassNumber(folder, 2).code, 22);
}

// A ratio of 0.95 is outside the usual 1.5 percent but inside the 10 percent granted on pass 10,
// the last one.
TEST(FbPvLastPass, AcceptsTenPercentOnlyOnTheLastPass)
{
    for (const int pass : {9, 10}) {
        CWorkFolder folder;
        FixtureWall wall = PairWall({50, 20000}, {50, 20000 / 0.95});
        Prepare(folder, wall, pass, 0, {1.0, 1.0}, {1.0, 0.96}, 0.99, 3);
        EXPECT_EQ(RunPassNumber(folder, pass).code, pass == 10 ? 0 : 4006) << "pass " << pass;
        char name[64];
        std::snprintf(name, sizeof name, "b_test/b_conv_result%02d.csv", pass);
        EXPECT_EQ(folder.ReadLines(name)[1], pass == 10 ? "Monitor1 FINISH!" : "Monitor1 RETRY!");
        // On the pass before the last, a retry restarts from the best setting so far.
        EXPECT_EQ(folder.ReadLines("bright.flp")[0], pass == 9 ? "Backlight_001=11" : "Backlight_001=50");
    }
}

// At 0.98 this pass is closer to 1 than the 0.9 of pass 1, so it becomes the best. The file gets
// 50 and 55, the settings that were measured.
TEST(FbPvBestPass, BetterPassKeepsTheSettingThatProducedIt)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {55, 20000 / 0.98});
    Prepare(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 0.9}, 0.9, 1);
    EXPECT_EQ(RunPassNumber(folder, 2).code, 4006);
    const auto geo = folder.ReadLines("b_test/b_GeoProW02.csv");
    EXPECT_EQ(geo.back(), "2");
    EXPECT_EQ(folder.ReadText("bright_best.flp"), "Backlight_001=50\nBacklight_002=55\nBacklight_Target=50\n");
    EXPECT_EQ(folder.ReadText("bright_last.flp"), folder.ReadText("bright_best.flp"));
}

// The 11 and 22 of the setup match no monitor here, so a rewritten file would show.
TEST(FbPvBestPass, WorsePassLeavesBestFileAlone)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {55, 20000 / 0.9});
    Prepare(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 0.98}, 0.98, 1);
    EXPECT_EQ(RunPassNumber(folder, 2).code, 4006);
    EXPECT_EQ(folder.ReadLines("b_test/b_GeoProW02.csv").back(), "1");
    EXPECT_EQ(folder.ReadText("bright_best.flp"), "Backlight_001=11\nBacklight_002=22\nBacklight_Target=11\n");
}

TEST(FbPvNewBacklight, FollowsTheLuminanceModelWithMinimumChange)
{
    // Range 100 gives a minimum change of 2, range 40 of 1; ratio about 1.1.
    for (const int upper : {100, 40}) {
        CWorkFolder folder;
        FixtureWall wall = PairWall({50, 22000}, {upper == 100 ? 50 : 20, 20000});
        // With range 40 the setting 20 also stands for 0.55 of light; times 1.1 this gives 22.4,
        // cut to 22, plus 1 is 23. With range 100, 56 plus 2 is 58.
        for (FixtureMonitor& m : wall.monitors) {
            m.upper = upper;
        }
        folder.WriteFirstPass(wall);
        EXPECT_EQ(RunPassNumber(folder, 1).code, 4006);
        EXPECT_EQ(folder.ReadLines("b_test/b_GeoProW01.csv")[5], upper == 100 ? "58" : "23") << "upper " << upper;
    }
}

}  // namespace
