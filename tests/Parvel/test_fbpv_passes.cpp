// Later passes: the step of a monitor that overshot, the limits, the last passes and the best
// pass, each set up as the previous pass would have left the work folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Parvel/parvel.h"
#include "tests/Parvel/wallfixture.h"

namespace {

struct Monitor2 {
    int backlight;
    double measured;  // after the gamma
};

// Two displays side by side (grid shape 1), the first the reference.
FixtureWall PairWall(Monitor2 reference, Monitor2 other)
{
    FixtureWall wall;
    wall.columns = 2;
    wall.rows = 1;
    wall.gridShape = 1;
    wall.reference = 1;
    wall.imageHeight = 40;
    for (const Monitor2& spec : {reference, other}) {
        FixtureMonitor m;
        m.column = int(wall.monitors.size());
        m.left = 5 + 50 * m.column;
        m.top = 5;
        m.width = 40;
        m.height = 30;
        m.backlight = spec.backlight;
        const uint16_t sample = SampleFor(spec.measured);
        m.sample = {sample, sample, sample};
        wall.monitors.push_back(m);
    }
    return wall;
}

// What pass n - 1 left: this pass's b_Param and its own b_GeoPro and bright.flp.
void WritePreviousPass(const CWorkFolder& folder, const FixtureWall& wall, int pass, int autoReference,
                       const std::vector<double>& steps, const std::vector<double>& previousRatios,
                       double bestWorst, int bestPass)
{
    char name[64];
    std::snprintf(name, sizeof name, "b_test/b_test%03d.nef", pass);
    std::string text = folder.File(name) + "\n";
    text += std::to_string(wall.monitors.size()) + "\n2\n1\n0.975000\n0.500000\n0.100000\n1\n1\n" +
            std::to_string(autoReference) + "\n";
    for (size_t i = 0; i < wall.monitors.size(); ++i) {
        const FixtureMonitor& m = wall.monitors[i];
        text += std::to_string(m.column) + "\n0\n" + std::to_string(m.left) + "\n" + std::to_string(m.top) + "\n40\n30\n" +
                std::to_string(m.backlight) + "\n" + std::to_string(m.upper) + "\n" + std::to_string(m.lower) +
                "\n0.10\n" + FormatDouble("%.2f", steps[i]) + "\n0\n";
    }
    std::snprintf(name, sizeof name, "b_test/b_ParamW%02d.dat", pass);
    folder.WriteText(name, text);

    text.clear();
    for (size_t i = 0; i < previousRatios.size(); ++i) {
        text += "Correction value of FP0" + std::to_string(i) + "\n50\n" + FormatDouble("%lf", previousRatios[i]) +
                "\n1.000000\n";
    }
    text += "0\n50\n90\n1\n" + std::to_string(autoReference) + "\n" + FormatDouble("%lf", bestWorst) + "\n" +
            std::to_string(bestPass) + "\n";
    std::snprintf(name, sizeof name, "b_test/b_GeoProW%02d.csv", pass - 1);
    folder.WriteText(name, text);
    folder.WriteText("bright.flp", "Backlight_001=" + std::to_string(wall.monitors[0].backlight) + "\nBacklight_002=" +
                                       std::to_string(wall.monitors[1].backlight) + "\nBacklight_Target=50\n");
    folder.WriteText("bright_best.flp", "Backlight_001=11\nBacklight_002=22\nBacklight_Target=11\n");
}

struct Outcome {
    int code;
    std::string out;
};

Outcome RunPassNumber(const CWorkFolder& folder, int pass)
{
    const std::string text = (pass < 10 ? "0" : "") + std::to_string(pass);
    testing::internal::CaptureStdout();
    const int code = FB_PV(text.c_str(), folder.InitPath().c_str(), folder.Path().c_str());
    std::fflush(stdout);
    return {code, testing::internal::GetCapturedStdout()};
}

void Prepare(const CWorkFolder& folder, FixtureWall& wall, int pass, int autoReference,
             const std::vector<double>& steps, const std::vector<double>& previousRatios, double bestWorst = 1.2,
             int bestPass = 1)
{
    folder.WriteInit(wall);
    folder.WriteImage(wall, pass);
    WritePreviousPass(folder, wall, pass, autoReference, steps, previousRatios, bestWorst, bestPass);
}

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

TEST(FbPvStep, StaysAfterOvershootFromBrightToDark)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {40, 20000 / 1.05});
    Prepare(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 0.97});
    EXPECT_EQ(RunPassNumber(folder, 2).code, 4006);
    EXPECT_EQ(folder.ReadLines("b_test/b_ParamW02.dat")[10 + 12 + 10], "1.000000");
}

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
    EXPECT_EQ(next[10 + 10], "0.50");
}

TEST(FbPvLimits, MonitorAtLowerLimitNeedingLessReturns4008)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {0, 26000});
    Prepare(folder, wall, 2, 0, {1.0, 1.0}, {1.0, 0.8});
    const Outcome outcome = RunPassNumber(folder, 2);
    EXPECT_EQ(outcome.code, 4008);
    EXPECT_NE(outcome.out.find("LOWER LIMIT OVER!\n"), std::string::npos);
    EXPECT_EQ(folder.ReadLines("b_test/b_GeoProW02.csv")[5], "0");
}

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
        for (FixtureMonitor& m : wall.monitors) {
            m.upper = upper;
        }
        folder.WriteInit(wall);
        folder.WriteBefore(wall);
        folder.WriteImage(wall, 1);
        EXPECT_EQ(RunPassNumber(folder, 1).code, 4006);
        EXPECT_EQ(folder.ReadLines("b_test/b_GeoProW01.csv")[5], upper == 100 ? "58" : "23") << "upper " << upper;
    }
}

}  // namespace
