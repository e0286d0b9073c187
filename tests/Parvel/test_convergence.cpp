// A scripted run of passes as the host drives them, on a simulated wall whose displays differ
// in brightness and respond to the backlight values the library writes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Parvel/parvel.h"
#include "tests/Parvel/wallfixture.h"

namespace {

// Luminance of a display: its own efficiency times the backlight model the library assumes.
double Luminance(double efficiency, int backlight, double lowEnd)
{
    return efficiency * (lowEnd + (1.0 - lowEnd) * backlight / 100.0);
}

struct ReferenceCase {
    const char* name;
    int reference;  // in the init file, 0 = the analysis chooses
    double efficiency[4];
    int expected;
};

// Runs passes as the host does until the wall matches its reference.
void RunToConvergence(const ReferenceCase& c)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    wall.reference = c.reference;
    const double* efficiency = c.efficiency;
    for (FixtureMonitor& m : wall.monitors) {
        m.backlight = 80;
    }
    folder.WriteInit(wall);
    folder.WriteBefore(wall);

    int code = -1;
    int pass = 1;
    for (; pass <= wall.lastPass; ++pass) {
        for (size_t i = 0; i < 4; ++i) {
            FixtureMonitor& m = wall.monitors[i];
            const uint16_t sample = SampleFor(30000.0 * Luminance(efficiency[i], m.backlight, m.lowEnd));
            m.sample = {sample, sample, sample};
        }
        folder.WriteImage(wall, pass);
        char text[12];
        std::snprintf(text, sizeof text, "%02d", pass);
        testing::internal::CaptureStdout();
        code = FB_PV(text, folder.InitPath().c_str(), folder.Path().c_str());
        std::fflush(stdout);
        // Nothing on the terminal: the progress lines go to the work folder's trace file, the
        // pass's verdict last, for the program to take into its trace log.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const auto trace = folder.ReadLines("AnalysisTrace.txt");
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), code == 4006 ? "RETRY!" : "FINISH!");
        if (code != 4006) {
            break;
        }
        // The host applies bright.flp ("Backlight_NNN=" and the value) to every display.
        const auto lines = folder.ReadLines("bright.flp");
        ASSERT_EQ(lines.size(), 5u);
        for (size_t i = 0; i < 4; ++i) {
            wall.monitors[i].backlight = std::stoi(lines[i].substr(14));
        }
        // The target line is the reference's own backlight.
        EXPECT_EQ(lines[4], "Backlight_Target=" + std::to_string(wall.monitors[size_t(c.expected - 1)].backlight));
    }
    ASSERT_EQ(code, 0) << "after pass " << pass;
    EXPECT_LE(pass, 5);

    // The reference is the one expected, and all displays now match it within 1.5%.
    const auto geo = folder.ReadLines("b_test/b_GeoProW" + std::string(pass < 10 ? "0" : "") +
                                      std::to_string(pass) + ".csv");
    ASSERT_GT(geo.size(), size_t(4 * 4 + 3));
    EXPECT_EQ(geo[4 * 4 + 3], std::to_string(c.expected));
    const size_t ref = size_t(c.expected - 1);
    const double target = Luminance(efficiency[ref], wall.monitors[ref].backlight, 0.1);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(Luminance(efficiency[i], wall.monitors[i].backlight, 0.1) / target, 1.0, 0.016)
            << "display " << i;
    }
    EXPECT_EQ(wall.monitors[ref].backlight, 80);
}

// The reference is chosen by the analysis (the darkest display, also where that is the wall's last
// one) or set by the host, as the last display.
TEST(BacklightRun, ConvergesOnWallWithDifferingDisplays)
{
    const ReferenceCase cases[] = {
        {"chosen: the second display", 0, {1.0, 0.86, 0.93, 1.12}, 2},
        {"chosen: the last display", 0, {1.0, 0.93, 1.12, 0.86}, 4},
        {"set by the host: the last display", 4, {1.0, 0.93, 1.12, 0.86}, 4},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunToConvergence(c);
    }
}

}  // namespace
