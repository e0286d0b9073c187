// One backlight pass through the export, on generated walls: work files line by line, the
// preparation of pass 1, and every result code.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Parvel/parvel.h"
#include "tests/Parvel/wallfixture.h"

namespace {

// What one pass leaves behind: its result code, the trace lines taken from the work folder, and
// the text it wrote to stderr. Stdout has no field, because RunPass requires it to stay empty.
struct PassRun {
    int code = 0;
    std::string out;
    std::string err;
};

// Captures both streams around a single FB_PV call. Text on stdout marks the test as failed, since
// progress lines belong in the work folder's trace, from where TakeTraceLines brings them into
// out. With a null work folder there is no trace to look for and out stays empty.
PassRun RunPass(const char* pass, const char* init, const char* work)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PassRun run;
    run.code = FB_PV(pass, init, work);
    std::fflush(stdout);
    std::fflush(stderr);
    run.err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    run.out = work != nullptr ? TakeTraceLines(work) : std::string();
    return run;
}

PassRun RunPass(const CWorkFolder& folder, const char* pass)
{
    // The strings behind both pointers live until this full expression ends, so they outlast the
    // pass that reads them.
    return RunPass(pass, folder.InitPath().c_str(), folder.Path().c_str());
}

// Gives the three channels the same sample. A sample is a 16-bit integer, so reading it back can
// differ a little from the value asked for; exact expectations therefore go through MeasuredFrom
// instead of using the round number.
void SetGrey(FixtureMonitor& monitor, double measured)
{
    const uint16_t sample = SampleFor(measured);
    monitor.sample = {sample, sample, sample};
}

// The weights add up to 1, so a grey monitor's luma is simply its measured value.
double Luma(const FixtureMonitor& m)
{
    return 0.299 * MeasuredFrom(m.sample[0]) + 0.587 * MeasuredFrom(m.sample[1]) + 0.114 * MeasuredFrom(m.sample[2]);
}

// Works out the expected setting from a linear model, light = backlight * k + lowEnd: the light is
// multiplied by the ratio and turned back into a setting, cut towards zero. With backlight 50,
// lowEnd 0.1, range 100, step 1 and ratio 0.9, k is 0.009, the light goes from 0.55 to 0.495, and
// 0.395 / 0.009 = 43.9 gives 43. A smaller step raises k and so weakens what lowEnd adds to the
// change.
int ExpectedBacklight(int backlight, double lowEnd, int range, double step, double ratio, int minimumChange)
{
    const double k = (1.0 - lowEnd) / range / step;
    const int value = int(((backlight * k + lowEnd) * ratio - lowEnd) / k);
    // Ratios from 0.985 to 1.015 keep the old setting. The minimum change is added for brighter
    // settings alone: cutting to an integer takes away from a rise but adds to a fall. The
    // monitor's limits are not applied here, so use it for results that lie between them.
    return ratio > 1.015 ? value + minimumChange : ratio < 0.985 ? value : backlight;
}

TEST(FbPvFirstPass, WritesEveryWorkFileInItsLineFormat)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    SetGrey(wall.monitors[0], 20000);  // the darkest becomes the reference
    SetGrey(wall.monitors[1], 24000);
    // Unequal channels test the luma weights: 0.299 * 22000 + 0.587 * 21000 + 0.114 * 20500 is
    // about 21242, a ratio of 0.94 to the reference, which takes the backlight from 50 to 46.
    wall.monitors[2].sample = {SampleFor(22000), SampleFor(21000), SampleFor(20500)};
    SetGrey(wall.monitors[3], 20100);
    folder.WriteFirstPass(wall);

    const PassRun run = RunPass(folder, "01");
    // Monitors 1 and 2 are outside the tolerance, so the pass must ask for another one with 4006.
    // Stop here otherwise: the checks below index into files that a failed pass need not have
    // written.
    ASSERT_EQ(run.code, 4006) << run.err;
    EXPECT_NE(run.out.find("(2,2):(0,0)\tright lower \n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("RETRY!\n"), std::string::npos);

    // b_Param of the pass: rebuilt by the analysis with the chosen reference.
    const auto param = folder.ReadLines("b_test/b_ParamW01.dat");
    // Ten header lines, then twelve per monitor: line n of monitor i is at 10 + 12 * i + n. The
    // size must be asserted before the fixed indexes below are used.
    ASSERT_EQ(param.size(), 10u + 4 * 12);
    EXPECT_EQ(param[0], folder.File("b_test/b_test001.nef"));
    EXPECT_EQ(std::vector<std::string>(param.begin() + 1, param.begin() + 10),
              (std::vector<std::string>{"4", "2", "2", "0.975000", "0.500000", "0.100000", "2", "1", "0"}));
    EXPECT_EQ(param[10 + 11], "5");
    EXPECT_EQ(param[10 + 12 + 11], "6");
    EXPECT_EQ(param[10 + 24 + 11], "9");
    EXPECT_EQ(param[10 + 36 + 11], "10");

    // b_Result: converted averages on the 0 to 255 scale, then the plain values per image.
    const auto result = folder.ReadLines("b_test/b_ResultW01.csv");
    // Dividing by 256 takes the 16-bit measurement to the 0 to 255 scale of the file.
    const double m2[3] = {MeasuredFrom(wall.monitors[2].sample[0]) / 256, MeasuredFrom(wall.monitors[2].sample[1]) / 256,
                          MeasuredFrom(wall.monitors[2].sample[2]) / 256};
    char line[200];
    std::snprintf(line, sizeof line, "FP02's WB average:, %lf, %lf, %lf", m2[0], m2[1], m2[2]);
    ASSERT_GE(result.size(), 4u * 16 + 1);
    EXPECT_EQ(result[2 * 16], line);
    EXPECT_EQ(result[2 * 16 + 1].rfind("Right:, ", 0), 0u);
    EXPECT_EQ(result[2 * 16 + 6], "FP02's WB(no color conversion)");
    // Compared with the same three numbers as the converted average above: for this wall both
    // lines must agree to six decimals.
    std::snprintf(line, sizeof line, "\tWB0:\t, %lf, %lf, %lf", m2[0], m2[1], m2[2]);
    EXPECT_EQ(result[2 * 16 + 7], line);
    EXPECT_EQ(result[2 * 16 + 12].rfind("\tMax:\t, ", 0), 0u);
    EXPECT_EQ(result.back().rfind("Target_FP00's WB average:, ", 0), 0u);

    // b_GeoPro: new backlight, luminance ratio, smallest channel ratio; then the tail.
    const auto geo = folder.ReadLines("b_test/b_GeoProW01.csv");
    // Four lines per monitor and seven in the tail: the new backlight of monitor i is at 4 * i +
    // 1, its luminance ratio one line later, and the tail starts at 16.
    ASSERT_EQ(geo.size(), 4u * 4 + 7);
    EXPECT_EQ(geo[0], "Correction value of FP00");
    EXPECT_EQ(geo[1], "50");
    EXPECT_EQ(geo[2], "1.000000");
    // The ratio is reference over monitor, so a monitor that is too bright gets less than 1. Here
    // 20000 / 24000 is about 0.833, and the model gives 39.8, cut to 39.
    const double r1 = Luma(wall.monitors[0]) / Luma(wall.monitors[1]);
    const int b1 = ExpectedBacklight(50, 0.1, 100, 1.0, r1, 2);
    EXPECT_EQ(geo[5], std::to_string(b1));
    EXPECT_EQ(geo[6], FormatDouble("%lf", r1));
    const int b2 = ExpectedBacklight(50, 0.1, 100, 1.0, Luma(wall.monitors[0]) / Luma(wall.monitors[2]), 2);
    EXPECT_EQ(geo[9], std::to_string(b2));
    EXPECT_EQ(geo[13], "50");  // within 1.5 percent: unchanged
    // The tail opens with the limit flag, the reference's backlight and the peak level, the
    // brightest maximum divided by 256 and cut: 24000 gives 93. The reference comes next, counted
    // from one, so "1" is monitor 0.
    EXPECT_EQ(std::vector<std::string>(geo.begin() + 16, geo.begin() + 21),
              (std::vector<std::string>{"0", "50", std::to_string(int(MeasuredFrom(SampleFor(24000)) / 256)), "1", "1"}));
    EXPECT_EQ(geo[21], FormatDouble("%lf", r1));  // the worst ratio of the only pass so far
    EXPECT_EQ(geo[22], "1");

    EXPECT_EQ(folder.ReadLines("b_test/b_conv_result01.csv"),
              (std::vector<std::string>{"Monitor0 FINISH!", "Monitor1 RETRY!", "Monitor2 RETRY!", "Monitor3 FINISH!"}));
    // The settings for the next pass, with monitors counted from 001. The target is the
    // reference's own backlight.
    EXPECT_EQ(folder.ReadText("bright.flp"), "Backlight_001=50\nBacklight_002=" + std::to_string(b1) +
                                                 "\nBacklight_003=" + std::to_string(b2) +
                                                 "\nBacklight_004=50\nBacklight_Target=50\n");
    // The best file holds the settings that were lit while this pass measured, not the new ones:
    // the ratio it is judged by belongs to the old 50s.
    EXPECT_EQ(folder.ReadText("bright_best.flp"),
              "Backlight_001=50\nBacklight_002=50\nBacklight_003=50\nBacklight_004=50\nBacklight_Target=50\n");

    // The next pass's b_Param names its image, carries the reference and the new backlights.
    const auto next = folder.ReadLines("b_test/b_ParamW02.dat");
    ASSERT_EQ(next.size(), 10u + 4 * 12);
    EXPECT_EQ(next[0], folder.File("b_test/b_test002.nef"));
    EXPECT_EQ(next[8], "1");
    EXPECT_EQ(next[9], "1");
    EXPECT_EQ(next[10 + 12 + 6], std::to_string(b1));
    // Low end and step are written with two decimals here, whereas the b_Param rebuilt by the
    // analysis has six.
    EXPECT_EQ(next[10 + 12 + 9], "0.10");
    EXPECT_EQ(next[10 + 12 + 10], "1.00");
    // No temporary copy of the settings may stay behind in the work folder.
    EXPECT_FALSE(folder.Exists("bright.flp.tmp"));
}

// One wall layout and what the preparation must write for it. The flags stand in the order of the
// monitor list, not in grid order.
struct PreparationCase {
    const char* name;
    std::vector<std::array<int, 2>> positions;  // column, row in list order
    // With 0 the pass works out shape and flags itself; another value is taken over as it is and
    // the flags stay 0.
    int gridShape;
    int columns;
    int rows;
    std::vector<std::string> flags;
    std::string shapeWritten;
    std::string columnsWritten;
};

class FbPvPreparation : public testing::TestWithParam<PreparationCase> {};

TEST_P(FbPvPreparation, SetsNeighbourFlagsAndGridShape)
{
    const PreparationCase& c = GetParam();
    CWorkFolder folder;
    FixtureWall wall;
    wall.gridShape = c.gridShape;
    wall.columns = c.columns;
    wall.rows = c.rows;
    for (const auto& position : c.positions) {
        FixtureMonitor m;
        m.column = position[0];
        m.row = position[1];
        // The monitors share one rectangle on purpose: flags that still differ can come from
        // column and row alone.
        m.left = 100;
        m.top = 50;
        m.width = 200;
        m.height = 100;
        wall.monitors.push_back(m);
    }
    folder.WriteInit(wall);
    // No image: the pass ends in the analysis, after the first b_Param is written.
    const PassRun run = RunPass(folder, "01");
    // A wall of one monitor ends with 22 instead of 4005, but its b_Param has been written by then
    // and is checked like the others.
    EXPECT_EQ(run.code, wall.monitors.size() == 1 ? 22 : 4005);
    const auto param = folder.ReadLines("b_test/b_ParamW01.dat");
    ASSERT_EQ(param.size(), 10 + 12 * wall.monitors.size());
    EXPECT_EQ(param[2], c.columnsWritten);
    EXPECT_EQ(param[7], c.shapeWritten);
    // For the rectangle, left 100 and width 200 lose 2 pixels on both sides and become 102 and
    // 196; top 50 and height 100 become 51 and 98.
    for (size_t i = 0; i < wall.monitors.size(); ++i) {
        EXPECT_EQ(param[10 + 12 * i + 11], c.flags[i]) << "monitor " << i;
        // 1 percent off every side, rounded.
        EXPECT_EQ(std::vector<std::string>(param.begin() + long(10 + 12 * i + 2), param.begin() + long(10 + 12 * i + 6)),
                  (std::vector<std::string>{"102", "51", "196", "98"}));
    }
}

// A full grid is written as shape 2, one with a gap as shape 1. In GapInGrid the cell (1,1) is
// empty, so (1,0) keeps just its left neighbour, flag 2, and (0,1) just its upper one, flag 8. The
// single monitor has no neighbours and gets 15, so that its four sides are measured.
INSTANTIATE_TEST_SUITE_P(
    Walls, FbPvPreparation,
    testing::Values(PreparationCase{"FullGrid", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 0, 2, 2, {"5", "6", "9", "10"}, "2", "2"},
                    PreparationCase{"AnyOrder", {{1, 1}, {0, 0}, {1, 0}, {0, 1}}, 0, 2, 2, {"10", "5", "6", "9"}, "2", "2"},
                    PreparationCase{"GapInGrid", {{0, 0}, {1, 0}, {0, 1}}, 0, 2, 2, {"5", "2", "8"}, "1", "2"},
                    PreparationCase{"SingleMonitor", {{0, 0}}, 0, 1, 1, {"15"}, "2", "1"},
                    PreparationCase{"OneRowFromFile", {{0, 0}, {1, 0}, {2, 0}}, 0, 3, 1, {"1", "3", "2"}, "2", "3"},
                    PreparationCase{"ShapeGivenKeepsFlagsZero", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 2, 4, 1,
                                    {"0", "0", "0", "0"}, "2", "4"}),
    [](const testing::TestParamInfo<PreparationCase>& info) { return std::string(info.param.name); });

// A complete init file as text, with the name of the rule it breaks.
struct InitErrorCase {
    const char* name;
    std::string text;
};

class FbPvInitFile : public testing::TestWithParam<InitErrorCase> {};

TEST_P(FbPvInitFile, RefusesMalformedFileWithFormatError)
{
    CWorkFolder folder;
    folder.WriteText("InitializeBR.dat", GetParam().text);
    const PassRun run = RunPass(folder, "01");
    EXPECT_EQ(run.code, 22);
    // The message names the path that was passed in, and the caller adds its own line after it.
    EXPECT_EQ(run.err, "*E* [" + folder.InitPath() + "] Format Error\nInitialize Error\n");
    // The file has to be refused before the preparation writes anything for the pass.
    EXPECT_FALSE(folder.Exists("b_test/b_ParamW01.dat"));
}

// A valid monitor block, one value per line: column, row, left, top, width, height, backlight,
// upper limit, lower limit, low end. It follows the nine header lines, and the number of the last
// pass closes the file.
const std::string kMonitor = "0\n0\n10\n10\n40\n30\n50\n100\n0\n0.1\n";
// Eleven columns or rows are refused although the monitor itself sits at (0,0), so the header is
// checked in its own right. In LimitRangeBeyondInt both limits fit an int, but their difference,
// 4294967295, does not.
INSTANTIATE_TEST_SUITE_P(
    Files, FbPvInitFile,
    testing::Values(InitErrorCase{"NoMonitors", "0\n1\n1\n1.5\n1.0\n0.1\n250\n0\n0\n10\n"},
                    InitErrorCase{"TooManyMonitors", "101\n10\n10\n1.5\n1.0\n0.1\n250\n0\n0\n" + kMonitor + "10\n"},
                    InitErrorCase{"EndsBeforeLastPass", "1\n1\n1\n1.5\n1.0\n0.1\n250\n0\n0\n" + kMonitor},
                    InitErrorCase{"ReferenceBeyondCount", "1\n1\n1\n1.5\n1.0\n0.1\n250\n0\n2\n" + kMonitor + "10\n"},
                    InitErrorCase{"ElevenColumns", "1\n11\n1\n1.5\n1.0\n0.1\n250\n0\n0\n" + kMonitor + "10\n"},
                    InitErrorCase{"ElevenRows", "1\n1\n11\n1.5\n1.0\n0.1\n250\n0\n0\n" + kMonitor + "10\n"},
                    InitErrorCase{"NotANumber", "1\n1\n1\n1.5\nabc\n0.1\n250\n0\n0\n" + kMonitor + "10\n"},
                    InitErrorCase{"UpperNotAboveLower",
                                  "1\n1\n1\n1.5\n1.0\n0.1\n250\n0\n0\n0\n0\n10\n10\n40\n30\n50\n40\n40\n0.1\n10\n"},
                    InitErrorCase{"EmptyRectangle",
                                  "1\n1\n1\n1.5\n1.0\n0.1\n250\n0\n0\n0\n0\n10\n10\n0\n30\n50\n100\n0\n0.1\n10\n"},
                    InitErrorCase{"ColumnOutsideGrid",
                                  "1\n1\n1\n1.5\n1.0\n0.1\n250\n0\n0\n12\n0\n10\n10\n40\n30\n50\n100\n0\n0.1\n10\n"},
                    InitErrorCase{"RowOutsideGrid",
                                  "1\n1\n1\n1.5\n1.0\n0.1\n250\n0\n0\n0\n12\n10\n10\n40\n30\n50\n100\n0\n0.1\n10\n"},
                    // Limits whose range does not fit an int.
                    InitErrorCase{"LimitRangeBeyondInt", "2\n2\n1\n1.5\n1.0\n0.1\n250\n0\n0\n" + kMonitor +
                                                             "1\n0\n60\n10\n40\n30\n50\n2147483647\n-2147483648\n0.1\n10\n"},
                    InitErrorCase{"IntOverflow", "99999999999\n1\n1\n1.5\n1.0\n0.1\n250\n0\n0\n" + kMonitor + "10\n"}),
    [](const testing::TestParamInfo<InitErrorCase>& info) { return std::string(info.param.name); });

TEST(FbPvArguments, MissingInitFileReturnsSystemError)
{
    CWorkFolder folder;
    const PassRun run = RunPass(folder, "01");
    // The system's error number is handed through as the result code; ENOENT is the 2 in the
    // message.
    EXPECT_EQ(run.code, ENOENT);
    EXPECT_EQ(run.err, "*E* [" + folder.InitPath() + "] Filr Open Error (errno=2)Initialize Error\n");
}

TEST(FbPvArguments, NullArgumentsMeanPassOneAndTheWorkFoldersInitFile)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    folder.WriteFirstPass(wall);
    // The b_GeoProW01 file checked below proves that a null pass number ran as pass 1. The init
    // file is found through the work folder, the one path given.
    const PassRun run = RunPass(nullptr, nullptr, folder.Path().c_str());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(folder.Exists("b_test/b_GeoProW01.csv"));
    // The last eight characters, the length of the text compared. A shorter trace would make
    // substr throw, which also fails the test.
    EXPECT_EQ(run.out.substr(run.out.size() - 8), "FINISH!\n");
}

TEST(FbPvArguments, RefusesWorkFolderLongerThanItsRecordField)
{
    const std::string work(300, 'a');
    // The init path does not exist either, so this result shows that the folder's length is
    // refused before the init file is opened; otherwise the code would be ENOENT.
    const PassRun run = RunPass("01", "/nonexistent/InitializeBR.dat", (work + "/").c_str());
    EXPECT_EQ(run.code, ENAMETOOLONG);
}

TEST(FbPvImage, UnreadableImageEndsWith4005)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    folder.WriteInit(wall);
    folder.WriteBefore(wall);
    // Not a synthetic image: goes to the raw converter, which cannot read it.
    folder.WriteText("b_test/b_test001.nef", "this is no raw file at all");
    const PassRun run = RunPass(folder, "01");
    EXPECT_EQ(run.code, 4005);
    // The analysis reports its own code on stderr, and the pass returns the same number.
    EXPECT_NE(run.err.find("Thread error (4005)\n"), std::string::npos);
    EXPECT_FALSE(folder.Exists("b_test/b_ResultW01.csv"));
}

TEST(FbPvImage, RectangleOutsideImageIsFormatError)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    wall.monitors[3].width = 60;  // reaches past the 100-pixel image
    folder.WriteInit(wall);
    // The width goes back to 40 before the image is drawn, so that the init file alone holds the
    // rectangle that is too wide.
    wall.monitors[3].width = 40;
    folder.WriteImage(wall, 1);
    EXPECT_EQ(RunPass(folder, "01").code, 22);
}

// A black monitor offers nothing to divide by: its ratio is written as 0 and its backlight is left
// alone apart from the limits. It must not pass as finished, since it was not measured.
TEST(FbPvVerdict, BlackMonitorKeepsItsBacklightAndIsRetried)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    wall.gridShape = 1;
    wall.reference = 1;
    wall.monitors[2].sample = {0, 0, 0};
    wall.monitors[2].backlight = 120;  // beyond its upper limit: clamped
    folder.WriteFirstPass(wall);
    const PassRun run = RunPass(folder, "01");
    EXPECT_EQ(run.code, 4006) << run.err;
    const auto geo = folder.ReadLines("b_test/b_GeoProW01.csv");
    EXPECT_EQ(geo[9], "100");
    EXPECT_EQ(geo[10], "0.000000");
    EXPECT_EQ(folder.ReadLines("b_test/b_conv_result01.csv")[2], "Monitor2 RETRY!");
}

struct DarkDisplayCase {
    const char* name;
    int gridShape;  // 0: the pass finds the full grid (edge chain)
    // Counted from one, as the correction file writes it.
    const char* reference;
};

class FbPvDarkDisplay : public testing::TestWithParam<DarkDisplayCase> {};

// An unlit display must not become the chosen reference: every other display would be driven
// to its lower limit.
TEST_P(FbPvDarkDisplay, IsNeverTheChosenReference)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    wall.gridShape = GetParam().gridShape;
    wall.monitors[0].sample = {0, 0, 0};
    for (size_t i = 1; i < 4; ++i) {
        // Monitors 1 to 3 get 20000, 21000 and 22000, so monitor 1 is the darkest display that is
        // lit.
        SetGrey(wall.monitors[i], 19000 + 1000 * double(i));
    }
    folder.WriteFirstPass(wall);
    const PassRun run = RunPass(folder, "01");
    EXPECT_EQ(run.code, 4006) << run.err;
    const auto geo = folder.ReadLines("b_test/b_GeoProW01.csv");
    ASSERT_EQ(geo.size(), 4u * 4 + 7);
    EXPECT_EQ(geo[19], GetParam().reference);
    EXPECT_EQ(geo[1], "50");  // nothing measured: kept
    for (size_t i = 1; i < 4; ++i) {
        // The brightest, at 22000, has a ratio of 0.909 and goes from 50 to 44. With the dark
        // display as reference these would end at the lower limit.
        EXPECT_GT(std::stoi(geo[4 * i + 1]), 40) << "monitor " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FbPvDarkDisplay,
                         testing::Values(DarkDisplayCase{"SmallestChannel", 1, "2"},
                                         DarkDisplayCase{"EdgeChain", 0, "2"}),
                         [](const testing::TestParamInfo<DarkDisplayCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FbPvNextParam, TwoDecimalsRoundExactTiesAwayFromZero)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    // The first three are exact in binary and lie halfway between two decimals. The C library
    // commonly rounds such ties to the even digit, which would give 0.12 and 0.62 where 0.13 and
    // 0.63 are required.
    const double lowEnds[4] = {0.125, 0.625, 0.375, 0.115};
    for (size_t i = 0; i < 4; ++i) {
        wall.monitors[i].lowEnd = lowEnds[i];
        SetGrey(wall.monitors[i], 20000 + 1000 * double(i));
    }
    folder.WriteFirstPass(wall);
    ASSERT_EQ(RunPass(folder, "01").code, 4006);
    const auto next = folder.ReadLines("b_test/b_ParamW02.dat");
    ASSERT_EQ(next.size(), 10u + 4 * 12);
    // 0.115 is not a tie in binary (a little above): it keeps the C library's rounding.
    const char* expected[4] = {"0.13", "0.63", "0.38", "0.12"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(next[10 + 12 * i + 9], expected[i]) << lowEnds[i];
    }
}

TEST(FbPvVerdict, UncreatableVerdictFileIsAnErrorNotConvergence)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    folder.WriteFirstPass(wall);
    // A directory with the verdict's name makes opening the file for writing fail with EISDIR. The
    // wall itself is uniform and would otherwise end with 0, as the test with null arguments
    // shows.
    std::filesystem::create_directory(folder.File("b_test/b_conv_result01.csv"));
    const PassRun run = RunPass(folder, "01");
    EXPECT_EQ(run.code, EISDIR);
    EXPECT_NE(run.err.find("file open error"), std::string::npos);
}

TEST(FbPvVerdict, UnreadableBeforeFileWritesNoBestFile)
{
    CWorkFolder folder;
    FixtureWall wall = TwoByTwoWall();
    folder.WriteInit(wall);
    folder.WriteImage(wall, 1);
    // Announces four monitors but breaks off during the second.
    folder.WriteText("Before_PV.dat", "4\n50\n0\n0\n0\n60\n0\n");
    const PassRun run = RunPass(folder, "01");
    EXPECT_EQ(run.code, 22);
    EXPECT_FALSE(folder.Exists("bright_best.flp"));
}

}  // namespace
