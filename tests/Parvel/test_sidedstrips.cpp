// Strips, regions and the edge chain on pictures whose sides differ (tests/Parvel/sidedfixture.h):
// every strip is checked against the pixels of its own side, and every direction of the edge
// chain against the strips that face each other across that edge.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Parvel/analysis/edgechain.h"
#include "Parvel/analysis/regionwork.h"
#include "Parvel/analysis/wallmeasurement.h"
#include "platform/raw/ppmrawdecoder.h"
#include "tests/Parvel/sidedfixture.h"
#include "tests/Parvel/wallfixture.h"

namespace {

void ExpectRgb(const Rgb& actual, const std::array<double, 3>& expected, double scale, const char* what)
{
    for (size_t ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(actual[ch], expected[ch] / scale, 1e-9) << what << " channel " << ch;
    }
}

}  // namespace

TEST(SidedStrips, EachStripIsMeasuredOnItsOwnSide)
{
    // A lone 20 x 20 monitor (flags 15), strip fraction 0.2: left and right strips are 4 columns
    // over rows 2 to 18, upper and lower 4 rows over columns 2 to 18.
    const sided::Place monitor{0, 0, 20, 20, 0};
    const auto pixels = sided::Image(20, 20, {monitor});
    StripTriples means{}, maxima{}, minima{};
    StripTriples bounds;
    bounds.fill(Rgb{65536, 65536, 65536});
    testing::internal::CaptureStdout();
    MeasureStrips(1, 1, 0, pixels.data(), 20, 20, means, maxima, minima, 15, CSampleCurve(1.0), bounds, 0.2);
    testing::internal::GetCapturedStdout();

    struct Side {
        StripSide side;
        sided::Rect rect;
        const char* name;
    };
    const Side sides[] = {{kStripLeft, {0, 4, 2, 18}, "left"},
                          {kStripRight, {16, 20, 2, 18}, "right"},
                          {kStripUpper, {2, 18, 0, 4}, "upper"},
                          {kStripLower, {2, 18, 16, 20}, "lower"}};
    for (const Side& s : sides) {
        const sided::Figures expected = sided::Over(monitor, {s.rect});
        ExpectRgb(means[s.side], expected.Mean(), 1.0, s.name);
        ExpectRgb(maxima[s.side], expected.maximum, 1.0, s.name);
        ExpectRgb(minima[s.side], expected.minimum, 1.0, s.name);
    }
    // The fixture does tell the sides apart.
    EXPECT_GT(means[kStripRight][0], means[kStripLeft][0] + 1000);
    EXPECT_GT(means[kStripLower][1], means[kStripUpper][1] + 1000);
    EXPECT_LT(minima[kStripLeft][2], minima[kStripRight][2]);
}

TEST(SidedStrips, BorderTakesOnlyTheStripsOfItsNeighbours)
{
    const sided::Place monitor{0, 0, 20, 20, 0};
    const auto pixels = sided::Image(20, 20, {monitor});
    struct Case {
        int flags;
        std::vector<sided::Rect> rects;
    };
    const Case cases[] = {
        {kNeighbourRight, {{16, 20, 2, 18}}},
        {kNeighbourLeft, {{0, 4, 2, 18}}},
        {kNeighbourAbove, {{2, 18, 0, 4}}},
        {kNeighbourBelow, {{2, 18, 16, 20}}},
        {kNeighbourRight | kNeighbourBelow, {{16, 20, 2, 18}, {2, 18, 16, 20}}},
    };
    for (const Case& c : cases) {
        Rgb mean{}, maximum{}, minimum{};
        testing::internal::CaptureStdout();
        MeasureBorder(2, 2, 0, pixels.data(), 20, 20, mean, maximum, minimum, c.flags, CSampleCurve(1.0),
                      Rgb{65536, 65536, 65536}, 0.2);
        testing::internal::GetCapturedStdout();
        const sided::Figures expected = sided::Over(monitor, c.rects);
        ExpectRgb(mean, expected.Mean(), 1.0, "mean");
        ExpectRgb(maximum, expected.maximum, 1.0, "maximum");
        ExpectRgb(minimum, expected.minimum, 1.0, "minimum");
    }
}

// A 2 x 2 wall of 40 x 30 monitors placed off the diagonal (left differs from top), measured by
// the workers: every monitor's five averages come from its own rectangle and its own sides.
TEST(SidedStrips, WallAveragesHoldEachMonitorsOwnSides)
{
    CWorkFolder folder;
    const std::vector<sided::Place> places = {
        {5, 7, 40, 30, 0}, {52, 7, 40, 30, 800}, {5, 45, 40, 30, 1600}, {52, 45, 40, 30, 2400}};
    WallGeometry geometry;
    geometry.imagePath = folder.File("wall.nef");
    geometry.count = 4;
    geometry.columns = 2;
    geometry.rows = 2;
    geometry.stripFraction = 0.1;
    for (int i = 0; i < 4; ++i) {
        const sided::Place& p = places[size_t(i)];
        geometry.rects[i] = {p.left, p.top, p.height, p.width, 15, i % 2, i / 2};
    }
    ASSERT_TRUE(WriteSyntheticImage(geometry.imagePath, 100, 80, sided::Image(100, 80, places)));
    WallMeasurement measurement;
    testing::internal::CaptureStdout();
    ASSERT_EQ(MeasureWall(geometry, 1.0, 1, 4005, measurement), 0);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const sided::Place& p = places[size_t(i)];
        const MonitorAverages& a = measurement.averages[i];
        ExpectRgb(a.left, sided::Over(p, {sided::kLeft40x30}).Mean(), 256.0, "left");
        ExpectRgb(a.right, sided::Over(p, {sided::kRight40x30}).Mean(), 256.0, "right");
        ExpectRgb(a.upper, sided::Over(p, {sided::kUpper40x30}).Mean(), 256.0, "upper");
        ExpectRgb(a.lower, sided::Over(p, {sided::kLower40x30}).Mean(), 256.0, "lower");
        const auto all = sided::Over(p, {sided::kLeft40x30, sided::kRight40x30, sided::kUpper40x30, sided::kLower40x30});
        ExpectRgb(a.region, all.Mean(), 256.0, "region");
    }
}

namespace {

// Strip averages of one monitor, each side its own value; green and blue are twice and three
// times red, so that a channel taken for another shows too.
MonitorAverages Sides(double left, double right, double upper, double lower)
{
    auto rgb = [](double v) { return Rgb{v, 2 * v, 3 * v}; };
    return {rgb(1000), rgb(right), rgb(left), rgb(upper), rgb(lower)};
}

}  // namespace

// Levels walk across the facing strips: right edge of one monitor against the left edge of its
// right neighbour, lower edge against the upper edge of the one below; the unused sides hold
// figures that would show if they were taken.
TEST(SidedStrips, EdgeChainStepsAcrossTheFacingStripsInEveryDirection)
{
    const MonitorAverages wall[4] = {
        Sides(/*left*/ 7, /*right*/ 100, /*upper*/ 9, /*lower*/ 200),
        Sides(130, 11, 13, 150),
        Sides(17, 50, 260, 19),
        Sides(80, 23, 170, 29),
    };
    struct Case {
        int reference;
        double levels[4];
    };
    const Case cases[] = {
        // From the top left: 1 = 130 - 100; 2 = 260 - 200; 3 = ((80 - 50 + 60) + (170 - 150 + 30)) / 2.
        {0, {0, 30, 60, 70}},
        // From the bottom right: 1 = 150 - 170; 2 = 50 - 80; 0 = ((100 - 130 - 20) + (200 - 260 - 30)) / 2.
        {3, {-70, -20, -30, 0}},
        // From the top right: 0 = 100 - 130; 3 = 170 - 150; 2 = ((50 - 80 + 20) + (260 - 200 - 30)) / 2.
        {1, {-30, 0, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        Rgb levels[4];
        ComputeEdgeLevels(wall, 4, 2, c.reference, levels);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(levels[i][0], c.levels[i]) << i;
            EXPECT_DOUBLE_EQ(levels[i][1], 2 * c.levels[i]) << i;
            EXPECT_DOUBLE_EQ(levels[i][2], 3 * c.levels[i]) << i;
        }
    }
}
