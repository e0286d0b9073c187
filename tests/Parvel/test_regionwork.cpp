// The region measurement, the raw reader and the edge chain on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#include "Parvel/analysis/debugtext.h"
#include "Parvel/analysis/decodenef.h"
#include "Parvel/analysis/edgechain.h"
#include "Parvel/analysis/regionwork.h"
#include "platform/raw/jpegdecoder.h"
#include "platform/raw/ppmrawdecoder.h"
#include "tests/Parvel/dngwriter.h"
#include "tests/Parvel/wallfixture.h"

namespace {

// Three interleaved channels per pixel. The sizes are widened before multiplying, so the product
// is not formed in int.
std::vector<uint16_t> Flat(int width, int height, uint16_t value)
{
    return std::vector<uint16_t>(size_t(width) * size_t(height) * 3, value);
}

// Returns the trace text of one border measurement. The process id keeps test processes running
// side by side out of each other's folder, and the file is removed before and after, so that lines
// of an earlier call cannot mix in.
std::string Strips(int columns, int rows, int index, int flags)
{
    const auto pixels = Flat(20, 20, 1000);
    const CSampleCurve curve(1.0);
    Rgb mean{}, maximum{}, minimum{};
    // The strips measured are a progress line of the call's trace file, never on the terminal.
    const std::string folder = testing::TempDir() + "/strips-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + kAnalysisTraceFileName;
    std::remove(path.c_str());
    testing::internal::CaptureStdout();
    {
        const CAnalysisDebugScope trace(folder);
        // The bound of 65536 lies above the largest 16-bit sample, so no sample is left out as an
        // outlier.
        MeasureBorder(columns, rows, index, pixels.data(), 20, 20, mean, maximum, minimum, flags, curve,
                      Rgb{65536, 65536, 65536}, 0.1);
    }
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::ifstream file(path);
    const std::string lines((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return lines;
}

// With flags 0 the grid position decides: index 3 in two columns is (1,1), whose neighbours are to
// the left and above. Given flags win over the position: the middle monitor of three also has a
// right neighbour, but only its left strip is measured.
TEST(MeasureBorder, ChoosesStripsByFlagsOrByGridPosition)
{
    EXPECT_EQ(Strips(1, 1, 0, 15), "(1,1):(0,0)\tleft right upper lower \n");
    EXPECT_EQ(Strips(2, 2, 0, 0), "(2,2):(0,0)\tright lower \n");
    EXPECT_EQ(Strips(2, 2, 3, 0), "(2,2):(1,1)\tleft upper \n");
    EXPECT_EQ(Strips(3, 1, 1, kNeighbourLeft), "(3,1):(1,0)\tleft \n");
}

TEST(MeasureBorder, StripNarrowerThanOnePixelTakesNothing)
{
    const auto pixels = Flat(5, 5, 1000);
    // The mean starts at 1 to show that it is overwritten. With no samples it must become 0
    // instead of 0 / 0, while maximum and minimum keep their starting values 0 and 65535.
    Rgb mean{1, 1, 1}, maximum{}, minimum{};
    testing::internal::CaptureStdout();
    MeasureBorder(1, 1, 0, pixels.data(), 5, 5, mean, maximum, minimum, 15, CSampleCurve(1.0), Rgb{65536, 65536, 65536},
                  0.0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mean, (Rgb{0, 0, 0}));
    EXPECT_EQ(maximum, (Rgb{0, 0, 0}));
    EXPECT_EQ(minimum, (Rgb{65535, 65535, 65535}));
}

TEST(MeasureBorder, AppliesGammaToEverySample)
{
    const auto pixels = Flat(20, 20, 40000);
    Rgb mean{}, maximum{}, minimum{};
    testing::internal::CaptureStdout();
    MeasureBorder(1, 1, 0, pixels.data(), 20, 20, mean, maximum, minimum, 15, CSampleCurve(0.35),
                  Rgb{65536, 65536, 65536}, 0.1);
    testing::internal::GetCapturedStdout();
    // The mean is summed over many samples and gathers rounding errors, so it gets a wider
    // tolerance than the maximum, which is one converted sample.
    EXPECT_NEAR(mean[1], MeasuredFrom(40000), 1e-6);
    EXPECT_NEAR(maximum[1], MeasuredFrom(40000), 1e-9);
}

// One monitor of 30 by 30 pixels with all four strips switched on. Tests write the image they need
// to wall.imagePath and then call Analyze.
class RegionWorker : public testing::Test {
protected:
    void SetUp() override
    {
        wall.imagePath = folder.File("wall.ppm");
        wall.count = 1;
        wall.columns = 1;
        wall.rows = 1;
        wall.stripFraction = 0.1;
        wall.rects[0] = {0, 0, 30, 30, 15, 0, 0};
    }
    // A gamma of 1 leaves the samples as they are, so expected values can be read off the image.
    // The 4005 passed in is the code the worker returns for an image it cannot read. work keeps a
    // pointer to wall, which the fixture owns.
    int Analyze(RegionWork& work, double gamma = 1.0)
    {
        work.params = &wall;
        work.gamma = gamma;
        testing::internal::CaptureStdout();
        const int code = AnalyzeMonitorRegions(work, 4005);
        testing::internal::GetCapturedStdout();
        return code;
    }
    CWorkFolder folder;
    WallGeometry wall;
};

TEST_F(RegionWorker, MeasuresAgainWithoutBrightOutliers)
{
    // Green: two of every three samples 10000, one 40000: mean 20000, so the bound is 30000.
    std::vector<uint16_t> pixels = Flat(30, 30, 5000);
    for (size_t p = 0; p < pixels.size() / 3; ++p) {
        // The width is a multiple of 3, so the bright samples fill whole columns and the border
        // strips contain the same third of them as the image.
        pixels[p * 3 + 1] = p % 3 == 2 ? 40000 : 10000;
    }
    ASSERT_TRUE(WriteSyntheticImage(wall.imagePath, 30, 30, pixels));
    auto work = std::make_unique<RegionWork>();
    ASSERT_EQ(Analyze(*work), 0);
    // Above the mean lie 20000 and below it 10000, and the spread of 30000 is wide enough, so the
    // channel is measured again without the 40000s. Means are divided by 256, maxima are not.
    EXPECT_DOUBLE_EQ(work->mean[0][1], 10000.0 / 256);
    EXPECT_DOUBLE_EQ(work->maximum[0][1], 10000.0);
    EXPECT_DOUBLE_EQ(work->mean[0][0], 5000.0 / 256);
    // Taken from the maxima after the second measurement: 10000 / 256 is 39.06, cut to 39. The
    // first maximum would have given 156.
    EXPECT_EQ(work->peakLevel, 39);
}

TEST_F(RegionWorker, ReadsTheFullSizeEmbeddedImageInstead)
{
    SyntheticPreview preview{30, 30, std::vector<uint8_t>(30 * 30 * 3, 100)};
    SyntheticPreview thumbnail{10, 10, std::vector<uint8_t>(10 * 10 * 3, 7)};
    // The thumbnail is stored first, so simply taking the first embedded image would fail; the one
    // with the raw image's size has to be found. The raw value 1234 would also show in the means.
    ASSERT_TRUE(WriteSyntheticImage(wall.imagePath, 30, 30, Flat(30, 30, 1234), {thumbnail, preview}));
    auto work = std::make_unique<RegionWork>();
    ASSERT_EQ(Analyze(*work), 0);
    // The preview's sRGB 100 in the raw samples' tone curve.
    const double sample = std::round(PreviewSample(100));
    EXPECT_DOUBLE_EQ(work->mean[0][2], sample / 256);
    EXPECT_DOUBLE_EQ(work->stripMean[kStripLeft][0][0], sample / 256);
}

TEST_F(RegionWorker, ReportsUnreadableImageAndBadRectangle)
{
    auto work = std::make_unique<RegionWork>();
    EXPECT_EQ(Analyze(*work), 4005);  // no file at all
    // The image is now readable but 20 by 20, too small for the 30 by 30 rectangle. This gives a
    // code of its own, apart from the unreadable case.
    ASSERT_TRUE(WriteSyntheticImage(wall.imagePath, 20, 20, Flat(20, 20, 1)));
    EXPECT_EQ(Analyze(*work), kWorkerBadRectangle);
}

// The rectangle is given by its left, top, right and bottom, the last two exclusive: 1,1 to 3,3
// covers two by two pixels.
TEST(DecodeNefReader, CopiesRectangleRowByRow)
{
    CWorkFolder folder;
    std::vector<uint16_t> pixels(4 * 3 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The values name their position: 36 of them reach 35000, which still fits 16 bits. Pixel
        // (1,1) starts at (1 * 4 + 1) * 3 = 15.
        pixels[i] = uint16_t(i * 1000);
    }
    ASSERT_TRUE(WriteSyntheticImage(folder.File("a.nef"), 4, 3, pixels));
    DecodeNef decoder(folder.File("a.nef"));
    int width = 0, height = 0;
    ASSERT_TRUE(decoder.GetImageSize(width, height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    std::vector<uint16_t> rect(2 * 2 * 3);
    ASSERT_TRUE(decoder.CopyPixels(rect.data(), rect.size(), 1, 1, 3, 3));
    EXPECT_EQ(rect[0], 15000);  // pixel (1,1)
    EXPECT_EQ(rect[6], 27000);  // pixel (1,2)
    // Right edge 5 in an image 4 wide: refused as a whole, not cut to fit.
    EXPECT_FALSE(decoder.CopyPixels(rect.data(), rect.size(), 3, 1, 5, 3));
}

TEST(JpegDecoder, DecodesWhatLibjpegEncoded)
{
    const std::vector<uint8_t> jpeg = EncodeJpeg(std::vector<uint8_t>(16 * 8 * 3, 200), 16, 8, 95);
    std::vector<uint8_t> decoded;
    int width = 0, height = 0;
    ASSERT_TRUE(DecodeJpegRgb(jpeg.data(), jpeg.size(), decoded, width, height));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    // JPEG is lossy, so the grey of 200 may come back up to 2 off.
    EXPECT_NEAR(decoded[5 * 3 + 1], 200, 2);
    // A stream cut to a third has to be refused, not returned as a partly filled picture.
    EXPECT_FALSE(DecodeJpegRgb(jpeg.data(), jpeg.size() / 3, decoded, width, height));
}

// Averages of an evenly lit monitor: the region and its four strips have the same value, so steps
// between monitors come from the monitors alone.
MonitorAverages Flat(double value)
{
    const Rgb v{value, value, value};
    return {v, v, v, v, v};
}

// Levels add up the steps between neighbours and are counted from the darkest monitor. Monitor 2
// with 90 gets 0, monitor 0 gets 10, monitor 3 gets 5, and monitor 1 gets 20, whichever way round
// the wall it is reached.
TEST(EdgeChain, LevelsAreStepsAcrossSharedEdges)
{
    const MonitorAverages wall[4] = {Flat(100), Flat(110), Flat(90), Flat(95)};
    Rgb levels[4];
    ComputeEdgeLevels(wall, 4, 2, 2, levels);
    EXPECT_DOUBLE_EQ(levels[0][0], 10);
    EXPECT_DOUBLE_EQ(levels[1][1], 20);
    EXPECT_DOUBLE_EQ(levels[2][2], 0);
    EXPECT_DOUBLE_EQ(levels[3][0], 5);
}

TEST(EdgeChain, ChoosesTheMonitorAllOthersAreBrighterThan)
{
    const MonitorAverages row[3] = {Flat(100), Flat(80), Flat(90)};
    EXPECT_EQ(ChooseEdgeReference(row, 3, 3), 1);
    const MonitorAverages darkestFirst[3] = {Flat(70), Flat(80), Flat(90)};
    EXPECT_EQ(ChooseEdgeReference(darkestFirst, 3, 3), 0);
    // ChooseDarkestReference compares the smallest channel: 40 in monitor 1 beats 50 in monitor 0,
    // although the other monitor is lower in blue.
    const MonitorAverages mixed[2] = {{Rgb{50, 60, 70}, {}, {}, {}, {}}, {Rgb{55, 40, 80}, {}, {}, {}, {}}};
    EXPECT_EQ(ChooseDarkestReference(mixed, 2), 1);
}

}  // namespace

TEST(EdgeChain, DarkMonitorIsChosenOnlyWhenAllAreDark)
{
    // A 2 x 2 wall: monitor 0 unlit, 1 lit but darker than 2 and 3.
    MonitorAverages wall[4] = {Flat(0.0), Flat(80.0), Flat(90.0), Flat(95.0)};
    // Lowers one channel of monitor 1 to 70, making it the lowest value among the lit monitors.
    wall[1].region[1] = 70.0;
    EXPECT_EQ(ChooseDarkestReference(wall, 4), 1);
    // The edge chain may settle on another lit monitor here; what matters is that it is not the
    // unlit one.
    EXPECT_NE(ChooseEdgeReference(wall, 4, 2), 0);
    // One channel at 0 is dark as well.
    wall[2].region[2] = 0.0;
    EXPECT_EQ(ChooseDarkestReference(wall, 4), 1);

    // All dark: the choice stays what it has always been.
    const MonitorAverages dark[4] = {Flat(0.0), Flat(0.0), Flat(0.0), Flat(0.0)};
    EXPECT_EQ(ChooseDarkestReference(dark, 4), 0);
    EXPECT_EQ(ChooseEdgeReference(dark, 4, 2), 1);
}

namespace {

// The worker's steps 2 to 4 done the plain way, on a copy of each whole monitor rectangle.
void ReferenceAnalysis(const WallGeometry& wall, const std::vector<uint16_t>& image, int imageWidth, double gamma,
                       RegionWork& work)
{
    const CSampleCurve curve(gamma);
    const Rgb unbounded{65536, 65536, 65536};
    // Keeps the highest level seen over regions and strips, cut to an integer on the 0 to 255
    // scale. It must be called with the final maxima, or outliers that were dropped later would
    // still count.
    auto raise = [&](const Rgb& maximum) {
        for (double value : maximum) {
            work.peakLevel = std::max(work.peakLevel, int(value / 256.0));
        }
    };
    // A channel has outliers when its maximum is further from the mean than its minimum and the
    // spread exceeds 16384. The bound mirrors the lower distance: mean 15000, minimum 12000 and
    // maximum 60000 give 18000. Channels without outliers keep the bound they came with.
    auto outliers = [](const Rgb& mean, const Rgb& maximum, const Rgb& minimum, Rgb& bound) {
        bool any = false;
        for (size_t ch = 0; ch < 3; ++ch) {
            if (maximum[ch] - mean[ch] > mean[ch] - minimum[ch] && maximum[ch] - minimum[ch] > 16384.0) {
                bound[ch] = mean[ch] + (mean[ch] - minimum[ch]);
                any = true;
            }
        }
        return any;
    };
    std::vector<std::vector<uint16_t>> buffers;
    // Copies each rectangle into a buffer without gaps between rows, the layout in which the
    // measuring functions get their pixels.
    for (int i = 0; i < wall.count; ++i) {
        const MonitorRect& r = wall.rects[i];
        std::vector<uint16_t> pixels;
        for (int y = r.top; y < r.top + r.height; ++y) {
            const auto* row = image.data() + (size_t(y) * size_t(imageWidth) + size_t(r.left)) * 3;
            pixels.insert(pixels.end(), row, row + size_t(r.width) * 3);
        }
        buffers.push_back(std::move(pixels));
    }
    for (int i = 0; i < wall.count; ++i) {
        const MonitorRect& r = wall.rects[i];
        // Height goes before width in these calls. The rectangles of the wall test are not square,
        // so swapped arguments would show.
        MeasureBorder(wall.columns, wall.rows, i, buffers[size_t(i)].data(), r.height, r.width, work.mean[i],
                      work.maximum[i], work.minimum[i], r.flags, curve, unbounded, wall.stripFraction);
        Rgb bound = unbounded;
        // The bound is worked out from the first results, so the second measurement may overwrite
        // them.
        if (outliers(work.mean[i], work.maximum[i], work.minimum[i], bound)) {
            MeasureBorder(wall.columns, wall.rows, i, buffers[size_t(i)].data(), r.height, r.width, work.mean[i],
                          work.maximum[i], work.minimum[i], r.flags, curve, bound, wall.stripFraction);
        }
        // Scaled last, because the outlier test compares the mean with maximum and minimum on the
        // 16-bit scale.
        for (double& value : work.mean[i]) {
            value /= 256.0;
        }
        raise(work.maximum[i]);
    }
    for (int i = 0; i < wall.count; ++i) {
        const MonitorRect& r = wall.rects[i];
        StripTriples means{}, maxima{}, minima{}, bounds;
        bounds.fill(unbounded);
        MeasureStrips(wall.columns, wall.rows, i, buffers[size_t(i)].data(), r.height, r.width, means, maxima, minima,
                      r.flags, curve, bounds, wall.stripFraction);
        bool any = false;
        for (size_t side = 0; side < 4; ++side) {
            // The call stands before the "or any": the other way round, the first side with
            // outliers would stop the later sides from getting their bounds.
            any = outliers(means[side], maxima[side], minima[side], bounds[side]) || any;
        }
        // Measures the four strips again together. Sides without outliers still have the unbounded
        // limit, so their figures do not change.
        if (any) {
            MeasureStrips(wall.columns, wall.rows, i, buffers[size_t(i)].data(), r.height, r.width, means, maxima,
                          minima, r.flags, curve, bounds, wall.stripFraction);
        }
        for (size_t side = 0; side < 4; ++side) {
            for (double& value : means[side]) {
                value /= 256.0;
            }
            work.stripMean[side][i] = means[side];
            work.stripMaximum[side][i] = maxima[side];
            work.stripMinimum[side][i] = minima[side];
            raise(maxima[side]);
        }
    }
}

// The strip width and gamma under which the worker is compared with the plain measurement.
struct WallCase {
    const char* name;
    double stripFraction;
    double gamma;
    int flagsOf0;  // neighbour flags of every monitor; 0 lets the grid decide
};

class RegionWorkerWall : public testing::TestWithParam<WallCase> {};

}  // namespace

// However the worker shares out its monitors, every figure is the plain measurement's, bit for bit.
TEST_P(RegionWorkerWall, MeasuresEveryMonitorAsThePlainMeasurementDoes)
{
    const WallCase& c = GetParam();
    CWorkFolder folder;
    constexpr int kImageWidth = 330;
    constexpr int kImageHeight = 250;
    WallGeometry wall;
    wall.imagePath = folder.File("wall.ppm");
    wall.columns = 3;
    wall.rows = 3;
    wall.count = 9;
    wall.stripFraction = c.stripFraction;
    for (int i = 0; i < 9; ++i) {
        // The third and fourth values are height and width. Sizes differ from monitor to monitor,
        // and the last one ends at 221 + 109 = 330, exactly on the right edge of the image.
        wall.rects[i] = {5 + (i % 3) * 108, 4 + (i / 3) * 81, 75 - i, 101 + i, c.flagsOf0, i % 3, i / 3};
    }
    std::vector<uint16_t> image(size_t(kImageWidth) * kImageHeight * 3);
    std::mt19937 random(11);
    // Without spikes a channel spreads over 9000 at most, well below the 16384 needed for a second
    // measurement. At gamma 1 it takes one of the 60000 spikes, about 1 sample in 41, to cause
    // one.
    std::uniform_int_distribution<int> noise(0, 9000);
    std::uniform_int_distribution<int> spike(0, 40);
    for (size_t p = 0; p < image.size() / 3; ++p) {
        for (size_t ch = 0; ch < 3; ++ch) {
            // Bright outliers in a few pixels make some channels be measured a second time.
            image[p * 3 + ch] = uint16_t(spike(random) == 0 ? 60000 : 12000 + 3000 * int(ch) + noise(random));
        }
    }
    ASSERT_TRUE(WriteSyntheticImage(wall.imagePath, kImageWidth, kImageHeight, image));

    auto expected = std::make_unique<RegionWork>();
    testing::internal::CaptureStdout();
    ReferenceAnalysis(wall, image, kImageWidth, c.gamma, *expected);
    const std::string expectedOut = testing::internal::GetCapturedStdout();
    auto work = std::make_unique<RegionWork>();
    work->params = &wall;
    work->gamma = c.gamma;
    testing::internal::CaptureStdout();
    ASSERT_EQ(AnalyzeMonitorRegions(*work, 4005), 0);
    std::fflush(stdout);
    // Both ways of measuring must leave the same text on stdout.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expectedOut);
    EXPECT_EQ(work->peakLevel, expected->peakLevel);
    for (int i = 0; i < 9; ++i) {
        // Compared without tolerance: the worker's sums have to round exactly as the plain ones
        // do, so a change in the order of adding can fail here.
        EXPECT_EQ(work->mean[i], expected->mean[i]) << i;
        EXPECT_EQ(work->maximum[i], expected->maximum[i]) << i;
        EXPECT_EQ(work->minimum[i], expected->minimum[i]) << i;
        for (size_t side = 0; side < 4; ++side) {
            EXPECT_EQ(work->stripMean[side][i], expected->stripMean[side][i]) << i << " side " << side;
            EXPECT_EQ(work->stripMaximum[side][i], expected->stripMaximum[side][i]) << i << " side " << side;
            EXPECT_EQ(work->stripMinimum[side][i], expected->stripMinimum[side][i]) << i << " side " << side;
        }
    }
}

// The three cases cover strips picked by grid position, strips of 30 percent that overlap in the
// corners, and strips that contain no pixel: 0.001 of the largest side, 109, is well under one.
INSTANTIATE_TEST_SUITE_P(Walls, RegionWorkerWall,
                         testing::Values(WallCase{"GridDecidesStrips", 0.1, 0.35, 0},
                                         WallCase{"AllStripsOverlapping", 0.3, 1.0, 15},
                                         WallCase{"StripsNarrowerThanAPixel", 0.001, 0.35, 15}),
                         [](const testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });
