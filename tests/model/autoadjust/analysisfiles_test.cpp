/*
 * Checks the text files exchanged with the analysis step: two init files and a starting-values
 * file that are written, two result files that are read back, and a CSV log that grows pass by
 * pass. Every test works in a temp folder of its own, and those that need displays build a Wall.
 * Where the model type matters it is set for a scope, because it selects the gain scale and one
 * value of the backlight file. Refused input must leave no file behind, and a failed write must
 * leave the earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/appglobals.h"
#include "model/analysisfiles.h"
#include "model/pellardisplaydevice.h"
#include "platform/atomicfilewriter.h"
#include "tests/platform/tempfolder.h"

namespace {

// Line ends are part of the comparisons, since file contents are compared whole: Lines({"6", "3"})
// gives "6\r\n3\r\n", with a CRLF after the last line too.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A 3 x 2 wall: display k at tiling position k + 1, area {100k, 50, 100k + 80, 110}.
struct Wall {
    explicit Wall(int count = 6)
    {
        for (int k = 0; k < count; ++k) {
            // Held by pointer so that the raw pointers in indexMap stay valid while this vector
            // grows.
            displays.push_back(std::make_unique<CPellarDisplayDevice>(20, k));
            tagTilingInfo tiling;
            tiling.position = k + 1;
            displays.back()->SetTilingInfo(&tiling);
            indexMap[k] = displays.back().get();
            auto figure = std::make_unique<DisplayAreaFigure>();
            // The edges are left, top, right and bottom, while the init files hold a size: 100k +
            // 80 - 100k = 80 wide and 110 - 50 = 60 high.
            figure->area = {100 * k, 50, 100 * k + 80, 110};
            figures.push_back(std::move(figure));
            backlights.push_back(70);
            // Red, green and blue are the last three numbers; the writers leave the first one out.
            gains.push_back({0, 300, 128, 511});
        }
    }

    std::vector<std::unique_ptr<CPellarDisplayDevice>> displays;
    // Owns nothing: its pointers lead into displays, keyed by k from 0, so the map must not
    // outlive the Wall.
    DisplayIndexMap indexMap;
    DisplayAreaFigureList figures;
    std::vector<int> backlights;
    std::vector<GainItem> gains;
};

}  // namespace

TEST(AnalysisFiles, BacklightInitFileDescribesTheWall)
{
    // The two model types differ in one expected value, the last line of each display's block.
    for (const int modelType : {20, 2}) {
        ScopedModelType model(modelType);
        TempFolder folder;
        Wall wall;
        ASSERT_TRUE(WriteBacklightInitFile(folder.Path(), wall.indexMap, 3, 2, 0, wall.backlights, wall.figures, 10, 10));
        std::string expected = Lines({"6", "3", "2", "1.5", "1.0", "0.1", "250", "0", "0"});
        // Displays are laid out row by row: k = 4 gives column 4 % 3 = 1, row 4 / 3 = 1 and left
        // edge 400.
        for (int k = 0; k < 6; ++k)
            expected += Lines({std::to_string(k % 3), std::to_string(k / 3), std::to_string(100 * k), "50", "80", "60",
                               "70", "100", "0", modelType == 2 ? "0.3" : "0.1"});
        // Written once, after the last display, not as part of a block.
        expected += Lines({"10"});
        EXPECT_EQ(TempFolder::ReadFile(folder / "InitializeBR.dat"), expected) << modelType;
    }
}

// Each case spoils one thing in a wall that would otherwise be accepted, and both writers must
// then return false and create nothing. A file with some displays left out would no longer match
// the count in its first line.
TEST(AnalysisFiles, InitFilesRefuseADisplayWithoutArea)
{
    ScopedModelType model(20);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture and must reach everything
        // through the Wall.
        void (*spoil)(Wall&);
    };
    const Case cases[] = {
        {"no figure", [](Wall& wall) { wall.figures.pop_back(); }},
        {"null figure", [](Wall& wall) { wall.figures[2].reset(); }},
        {"empty area", [](Wall& wall) { wall.figures[0]->area = {}; }},
        {"no tiling position", [](Wall& wall) {
             tagTilingInfo none;
             wall.displays[1]->SetTilingInfo(&none);
         }},
        {"short backlight and gain lists", [](Wall& wall) {
             wall.backlights.pop_back();
             wall.gains.pop_back();
         }},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // Built anew for each case, because spoil changes it and the cases must not add up.
        Wall wall;
        c.spoil(wall);
        EXPECT_FALSE(WriteBacklightInitFile(folder.Path(), wall.indexMap, 3, 2, 0, wall.backlights, wall.figures, 10, 10))
            << c.what;
        EXPECT_FALSE(WriteWhiteBalanceInitFile(folder.Path(), wall.indexMap, 3, 2, 0, wall.gains, wall.figures, 10, 20))
            << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder / "InitializeBR.dat")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder / "Initialize.dat")) << c.what;
    }
    // The wall is intact here, so only the folder that does not exist can make the write fail.
    TempFolder folder;
    Wall wall;
    EXPECT_FALSE(WriteBacklightInitFile(folder / "missing/", wall.indexMap, 3, 2, 0, wall.backlights, wall.figures, 10, 10));
}

// The gain range depends on the model type, while the file uses one scale in which 2048 is the
// nominal value, so each generation has its own conversion.
TEST(AnalysisFiles, WhiteBalanceInitFileScalesTheGains)
{
    struct Case {
        int modelType;
        GainItem gains;
        std::initializer_list<std::string> written;
    };
    // Model type 1 writes gain * 12 + 512: 128 gives 2048, 0 gives 512 and 255 gives 3572. Model
    // type 20 writes gain * 2048 / 511 with the fraction dropped: 300 gives 1202 and 511 gives
    // 2048.
    const Case cases[] = {{1, {0, 128, 0, 255}, {"2048", "512", "3572"}},
                          {20, {0, 300, 0, 511}, {"1202", "0", "2048"}}};
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        TempFolder folder;
        Wall wall(1);
        wall.gains = {c.gains};
        ASSERT_TRUE(WriteWhiteBalanceInitFile(folder.Path(), wall.indexMap, 1, 1, 1, wall.gains, wall.figures, 10, 20));
        // The ninth line is 1 here and 0 in the backlight test, like the argument after the wall
        // size. The display's block ends with its three gains, and no closing line follows.
        std::string expected = Lines({"1", "1", "1", "1.5", "1.0", "0.1", "250", "0", "1", "0", "0", "0", "50", "80", "60"});
        expected += Lines(c.written);
        EXPECT_EQ(TempFolder::ReadFile(folder / "Initialize.dat"), expected) << c.modelType;
    }
}

TEST(AnalysisFiles, BeforeFileHoldsTheStartingValues)
{
    TempFolder folder;
    EXPECT_EQ(WriteBeforeFile(folder.Path(), "PV", 2, {70, 65}, {{0, 1, 2, 3}, {0, 4, 5, 6}}), 1);
    // After the count, each display takes four lines: its backlight, then red, green and blue.
    EXPECT_EQ(TempFolder::ReadFile(folder / "Before_PV.dat"), Lines({"2", "70", "1", "2", "3", "65", "4", "5", "6"}));
    EXPECT_EQ(WriteBeforeFile(folder / "missing/", "TN", 0, {}, {}), 0);
}

// The reader collects the values in file order, so the gap between 001 and 003 does no harm. A
// value must be digits only and at most 100; one bad line turns the whole result into 0.
TEST(AnalysisFiles, BacklightResult)
{
    struct Case {
        const char* what;
        std::string content;
        int result;
        std::vector<int> backlights;
        // Expected target; -1 stands for a file that was read but has no Backlight_Target line.
        int recommended;
    };
    const Case cases[] = {
        {"values and target", Lines({"Backlight_001=70", "Backlight_003=75", "Backlight_Target=90", "end"}), 1,
         {70, 75}, 90},
        {"no target line", Lines({"Backlight_001=100"}), 1, {100}, -1},
        {"not digits", Lines({"Backlight_001=7x"}), 0, {}, -1},
        {"over 100", Lines({"Backlight_001=101"}), 0, {}, -1},
        {"nothing after the sign", Lines({"Backlight_001="}), 0, {}, -1},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        TempFolder::WriteFile(folder / "bright.flp", c.content);
        // Filled beforehand to show that a successful read replaces the old values instead of
        // appending to them, and that a missing target line resets the 5 to -1.
        std::vector<int> backlights{1, 2, 3};
        int recommended = 5;
        EXPECT_EQ(ReadBacklightResult(folder.Path(), backlights, &recommended), c.result) << c.what;
        // The outputs are checked only after success; what a failed read leaves in them is not
        // fixed here.
        if (c.result == 1) {
            EXPECT_EQ(backlights, c.backlights) << c.what;
            EXPECT_EQ(recommended, c.recommended) << c.what;
        }
    }
    // No file: nothing changes.
    TempFolder folder;
    std::vector<int> backlights{1};
    int recommended = 5;
    EXPECT_EQ(ReadBacklightResult(folder.Path(), backlights, &recommended), 1);
    EXPECT_EQ(backlights, std::vector<int>{1});
    EXPECT_EQ(recommended, 5);
}

// Reading reverses the scaling of the init file and drops the fraction. Model type 20 takes value
// * 511 / 2048, so 1024 gives 255 and 512 gives 127. Model type 1 takes (value - 512) / 12, so
// 1024 gives 42, 512 gives 0 and 100 gives -34.
TEST(AnalysisFiles, WhiteBalanceResult)
{
    const std::string colours = Lines({"Color_R_001=2048", "Color_G_001=1024", "Color_B_001=512", "Color_R_002=2048",
                                       "Color_G_002=2048", "Color_B_002=2048"});
    // One flag per display of the two-display wall, returned in display order as {0, 1}.
    const std::string flags = Lines({"OverLimit_001=0", "OverLimit_002=1"});
    struct Case {
        const char* what;
        int modelType;
        std::string content;
        int result;
        std::vector<GainItem> gains;
    };
    // TID_ is the number of the target display, counted from 1: with two displays 0 and 3 are
    // refused, and so is a file without that line.
    const Case cases[] = {
        {"second generation", 20, colours + Lines({"TID_=2"}) + flags, 1, {{0, 511, 255, 127}, {0, 511, 511, 511}}},
        {"first generation", 1, colours + Lines({"TID_=2"}) + flags, 1, {{0, 128, 42, 0}, {0, 128, 128, 128}}},
        {"no TID_ line", 20, colours + flags, 0, {}},
        {"TID 0", 20, colours + Lines({"TID_=0"}) + flags, 0, {}},
        {"TID beyond the wall", 20, colours + Lines({"TID_=3"}) + flags, 0, {}},
        {"an OverLimit_ line missing", 20, colours + Lines({"TID_=1", "OverLimit_001=0"}), 0, {}},
        {"a value not digits", 20, Lines({"Color_R_001=20x8", "Color_G_001=1", "Color_B_001=1", "TID_=1"}) + flags, 0, {}},
        {"gain beyond the range", 20, Lines({"Color_R_001=4000", "Color_G_001=1", "Color_B_001=1", "TID_=1"}) + flags,
         0, {}},
        // Below 0 is for the run to clamp to 0 (and to stop on when it comes twice).
        {"first-generation gain below 0", 1,
         Lines({"Color_R_001=100", "Color_G_001=600", "Color_B_001=600", "Color_R_002=2048", "Color_G_002=2048",
                "Color_B_002=2048", "TID_=2"}) +
             flags,
         1, {{0, -34, 7, 7}, {0, 128, 128, 128}}},
        {"second-generation gain below 0", 20, Lines({"Color_R_001=-8", "Color_G_001=1", "Color_B_001=1", "TID_=1"}) + flags,
         0, {}},
    };
    Wall wall(2);
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        TempFolder folder;
        TempFolder::WriteFile(folder / "color.flp", c.content);
        std::vector<GainItem> gains;
        std::vector<int> overLimits;
        // Starts at 1 so that the 2 expected below can only come from the TID_ line.
        int target = 1;
        EXPECT_EQ(ReadWhiteBalanceResult(folder.Path(), gains, target, wall.indexMap, overLimits), c.result) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(gains, c.gains) << c.what;
            EXPECT_EQ(target, 2) << c.what;
            EXPECT_EQ(overLimits, (std::vector<int>{0, 1})) << c.what;
        }
    }
}

// Two passes go into one log. Each row joins what the caller passes in (gains and backlight) with
// what is read from the pass's two CSV files (signals and ratios).
TEST(AnalysisFiles, PassLogGathersTheLibrariesResults)
{
    TempFolder folder;
    Wall wall(2);
    const int red[] = {500, 501};
    const int green[] = {400, 401};
    const int blue[] = {300, 301};
    const int backlight[] = {70, 71};
    // Writes one pass's result files. Folder and file number change together: pass 1 is in b_test
    // with W01, pass 2 in b_test01 with W02.
    auto results = [&](const std::string& sub, int pass, double signal) {
        std::filesystem::create_directories(folder / sub);
        char name[64];
        std::snprintf(name, sizeof name, "b_ResultW%02d.csv", pass);
        // The reader has to find the rows by their FP number: a head line comes first, and FP01
        // carries a surplus column that must be ignored.
        TempFolder::WriteFile(folder / sub + "/" + name,
                              Lines({"head,x", "FP00's WB average:," + std::to_string(signal) + ",100,100",
                                     "FP01's WB average:,1.5,2.5,3.5,extra"}));
        std::snprintf(name, sizeof name, "b_GeoProW%02d.csv", pass);
        // Four lines per display, of which the third and fourth are the maximum and minimum ratio:
        // 1.25 and 0.75 for FP00, 1.5 and 0.5 for FP01.
        TempFolder::WriteFile(folder / sub + "/" + name, Lines({"a", "b", "1.25", "0.75", "c", "d", "1.5", "0.5"}));
    };
    results("b_test", 1, 100);
    results("b_test01", 2, 200);
    ASSERT_TRUE(AppendBacklightLog(folder.Path(), 0, wall.indexMap, red, green, blue, backlight, 0, false, 1));
    ASSERT_TRUE(AppendBacklightLog(folder.Path(), 1, wall.indexMap, red, green, blue, backlight, 1, true, 2));
    // Luminance is 0.299 R + 0.587 G + 0.11 B. The weights add up to 0.996, so 100, 100, 100 gives
    // 99.6; raising R to 200 adds 29.9 and gives 129.5. The column heads appear once, and the
    // second pass is set off by an empty line and "Retry".
    EXPECT_EQ(TempFolder::ReadFile(folder / "AutoAdjustmentLog.csv"),
              Lines({"Backlight Control",
                     "FP,R_signal,G_signal,B_signal,R_gain,G_gain,B_gain,Backlight,Max_ratio,Min_ratio,Luminance",
                     "FP00_01,100.000000,100.000000,100.000000,500,400,300,70,1.250000,0.750000,99.600000",
                     "FP01_01,1.500000,2.500000,3.500000,501,401,301,71,1.500000,0.500000,2.301000", "", "Retry",
                     "FP00_02,200.000000,100.000000,100.000000,500,400,300,70,1.250000,0.750000,129.500000",
                     "FP01_02,1.500000,2.500000,3.500000,501,401,301,71,1.500000,0.500000,2.301000"}));

    // A missing result file fails the append after its head.
    EXPECT_FALSE(AppendBacklightLog(folder.Path(), 2, wall.indexMap, red, green, blue, backlight, 0, false, 9));
}

TEST(AnalysisFiles, WhiteBalanceLogStartsEveryPassWithAnEmptyLine)
{
    TempFolder folder;
    Wall wall(1);
    const int gain[] = {500};
    const int backlight[] = {70};
    std::filesystem::create_directories(folder / "test001");
    TempFolder::WriteFile(folder / "test001/ResultW01.csv", Lines({"FP00's WB average:,100,100,100"}));
    // Two head lines come before the pair that ends up in conv_bright and conv_dark.
    TempFolder::WriteFile(folder / "test001/conv_result01.csv", Lines({"x", "y", "0.02", "0.03"}));
    ASSERT_TRUE(AppendWhiteBalanceLog(folder.Path(), 0, wall.indexMap, gain, gain, gain, backlight));
    EXPECT_EQ(TempFolder::ReadFile(folder / "AutoAdjustmentLog.csv"),
              Lines({"", "WhiteBarance Control",
                     "FP,R_signal,G_signal,B_signal,R_gain,G_gain,B_gain,Backlight,conv_bright,conv_dark,Luminance",
                     "FP00_01,100.000000,100.000000,100.000000,500,500,500,70,0.020000,0.030000,99.600000"}));
    // A value that is not a number must fail the append rather than be logged as 0.
    TempFolder::WriteFile(folder / "test001/conv_result01.csv", Lines({"x", "y", "n/a", "0.03"}));
    EXPECT_FALSE(AppendWhiteBalanceLog(folder.Path(), 0, wall.indexMap, gain, gain, gain, backlight));
}

// The arguments are ones that succeed in the tests above, so the injected fault is the only reason
// for the failures.
TEST(AnalysisFiles, FailedWriteKeepsTheEarlierFile)
{
    ScopedModelType model(20);
    TempFolder folder;
    Wall wall;
    TempFolder::WriteFile(folder / "InitializeBR.dat", "earlier");
    TempFolder::WriteFile(folder / "Before_TN.dat", "earlier");
    {
        // Lives only in this block, so the fault is gone before the files are read back.
        const ScopedWriteFault fault(20);
        EXPECT_FALSE(WriteBacklightInitFile(folder.Path(), wall.indexMap, 3, 2, 0, wall.backlights, wall.figures, 10, 10));
        EXPECT_EQ(WriteBeforeFile(folder.Path(), "TN", 6, wall.backlights, wall.gains), 0);
    }
    EXPECT_EQ(TempFolder::ReadFile(folder / "InitializeBR.dat"), "earlier");
    EXPECT_EQ(TempFolder::ReadFile(folder / "Before_TN.dat"), "earlier");
}
