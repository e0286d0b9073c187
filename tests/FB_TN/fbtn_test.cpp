// The white-balance correction library on synthetic wall images: what it decides, what it
// leaves for the adjustment run, and what it does with files it cannot use.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FB_TN/fbtn.h"
#include "platform/raw/ppmrawdecoder.h"
#include "tests/platform/tempfolder.h"

namespace {

using Rgb16 = std::array<int, 3>;

// The camera's sample for a linear light level 0..65535 (its tone curve, gamma 0.35).
uint16_t Encode(int light)
{
    // Both ends map onto themselves, 0 to 0 and 65535 to 65535, while the middle is lifted: 30000
    // becomes about 49854. The tests state their colours as linear light, so ratios between
    // displays can be read straight off the numbers.
    return uint16_t(std::lround(65535.0 * std::pow(light / 65535.0, 0.35)));
}

// A 2 x 1 wall: two displays side by side in a 200 x 100 image on black.
struct Wall {
    // Linear light for each display, turned into camera samples only when the image is painted.
    std::vector<Rgb16> colours;
    // Red, green and blue gain for each display. It needs as many entries as colours, because both
    // input files index it by display.
    std::vector<Rgb16> gains;
    // Number of the display to match, counted from 1; with 0 the library chooses one itself.
    int target = 0;
};

// Nine header lines, the first being the display count and the last the target, then nine lines
// for each display. The header's 2 and 1 are fixed, so the text describes a 2 x 1 wall however
// many colours are given.
std::string InitText(const Wall& wall)
{
    std::string text = std::to_string(wall.colours.size()) + "\r\n2\r\n1\r\n1.5\r\n1.0\r\n0.1\r\n250\r\n0\r\n" +
                       std::to_string(wall.target) + "\r\n";
    for (size_t i = 0; i < wall.colours.size(); ++i) {
        // Left, top, width and height: display 0 starts at x = 10 and display 1 at x = 110, both
        // 80 x 80. WriteWall paints the same squares, so the two must change together.
        text += std::to_string(i) + "\r\n0\r\n" + std::to_string(10 + 100 * i) + "\r\n10\r\n80\r\n80\r\n";
        for (int gain : wall.gains[i])
            text += std::to_string(gain) + "\r\n";
    }
    return text;
}

void WriteWall(const TempFolder& folder, const Wall& wall, int pass)
{
    TempFolder::WriteFile(folder / "Initialize.dat", InitText(wall));
    // The count comes first, then four lines for each display: 100 and its three gains.
    std::string before = std::to_string(wall.colours.size()) + "\r\n";
    for (size_t i = 0; i < wall.colours.size(); ++i)
        before += "100\r\n" + std::to_string(wall.gains[i][0]) + "\r\n" + std::to_string(wall.gains[i][1]) + "\r\n" +
                  std::to_string(wall.gains[i][2]) + "\r\n";
    TempFolder::WriteFile(folder / "Before_TN.dat", before);
    char name[32];
    // Pass 1 gives "test001/", pass 2 "test002/"; the image inside is named test001.nef in both.
    std::snprintf(name, sizeof name, "test%03d/", pass);
    std::filesystem::create_directories(folder / name);
    std::vector<uint16_t> rgb(200 * 100 * 3, 0);
    for (size_t i = 0; i < wall.colours.size(); ++i) {
        for (int y = 10; y < 90; ++y) {
            for (int x = 10 + 100 * int(i); x < 90 + 100 * int(i); ++x) {
                for (int c = 0; c < 3; ++c)
                    rgb[size_t(y * 200 + x) * 3 + size_t(c)] = Encode(wall.colours[i][size_t(c)]);
            }
        }
    }
    ASSERT_TRUE(WriteSyntheticImage(folder / (std::string(name) + "test001.nef"), 200, 100, rgb));
}

// The pass number goes in as text, since the mangled-input test also sends strings that are no
// valid number.
int Pass(const TempFolder& folder, const char* pass)
{
    return FB_TN(pass, (folder / "Initialize.dat").c_str(), folder.Path().c_str());
}

// The value after '=' of the line that starts with the key in color.flp; -1 when absent.
int ColorValue(const TempFolder& folder, const std::string& key)
{
    const std::string text = TempFolder::ReadFile(folder / "color.flp");
    // The key is looked for anywhere in the text and the first match wins, so it must not also be
    // the tail of an earlier key. atoi stops at the end of the line.
    const size_t at = text.find(key + "=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 1);
}

}  // namespace

TEST(FbTn, ExportsOnlyItsEntryPoint)
{
    Dl_info info{};
    // Asks the loader which file holds FB_TN, so the test examines the library that is really in
    // use and needs no path of its own.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&FB_TN), &info), 0);
    // The quotes keep a path with spaces together in the shell.
    const std::string command = std::string("nm -D --defined-only '") + info.dli_fname + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        const size_t space = text.find_last_of(' ');
        // A line reads "address kind name", so the kind letter stands just before the last space.
        // Lines too short for that get '?' and are skipped.
        const char kind = text.size() > 2 && space != std::string::npos && space >= 2 ? text[space - 1] : '?';
        // Code, data and zero-initialised symbols, weak ones and unique globals count as exports.
        if (kind == 'T' || kind == 'W' || kind == 'D' || kind == 'B' || kind == 'V' || kind == 'u')
            exported.push_back(text.substr(space + 1, text.find_last_not_of("\r\n") - space));
    }
    // An nm that is missing or fails is reported here rather than as an empty list of exports.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(exported, std::vector<std::string>{"FB_TN"});
}

TEST(FbTn, ATooBlueDisplayGetsLessBlueUntilItMatches)
{
    TempFolder folder;
    // Only the blue of the second display is off, by 10 %, so one gain alone should move.
    Wall wall{{{30000, 30000, 30000}, {30000, 30000, 33000}}, {{1600, 1600, 1600}, {1600, 1600, 1600}}, 0};
    WriteWall(folder, wall, 1);
    ASSERT_EQ(Pass(folder, "01"), 3006);
    EXPECT_EQ(ColorValue(folder, "TID_"), 1);  // the dimmer display leads
    const int blue = ColorValue(folder, "Color_B_002");
    EXPECT_LT(blue, 1600);
    // 1600 x 30000 / 33000 is 1454 in whole numbers; the margin of 2 absorbs the rounding of the
    // image samples.
    EXPECT_NEAR(blue, 1600 * 30000 / 33000, 2);
    EXPECT_EQ(ColorValue(folder, "Color_R_002"), 1600);
    EXPECT_EQ(ColorValue(folder, "Color_R_001"), 1600);
    EXPECT_EQ(ColorValue(folder, "OverLimit_002"), 0);
    const std::string result = TempFolder::ReadFile(folder / "test001/ResultW01.csv");
    // 116.7 is the linear level 30000 on a scale of 255: 30000 x 255 / 65535 = 116.73.
    EXPECT_NE(result.find("FP01's WB average:,116.7"), std::string::npos) << result;
    EXPECT_TRUE(std::filesystem::exists(folder / "test001/conv_result01.csv"));

    // The light follows the new gain: the second pass finds the wall matched.
    wall.gains[1][2] = blue;
    // Light is taken as proportional to gain: a gain of 1454 gives 29988, well within the
    // tolerance around 30000.
    wall.colours[1][2] = 33000 * blue / 1600;
    WriteWall(folder, wall, 2);
    EXPECT_EQ(Pass(folder, "02"), 0);
    EXPECT_EQ(ColorValue(folder, "OverLimit_002"), 0);
}

// The new gain goes to the display as written: rounded to the nearest, not cut (1600 x 30000 /
// 32950 = 1456.75).
TEST(FbTn, TheNewGainIsRoundedToTheNearest)
{
    TempFolder folder;
    Wall wall{{{30000, 30000, 30000}, {30000, 30000, 32950}}, {{1600, 1600, 1600}, {1600, 1600, 1600}}, 0};
    WriteWall(folder, wall, 1);
    ASSERT_EQ(Pass(folder, "01"), 3006);
    // Cutting would give 1456, so this check is exact where the others allow a margin of 2.
    EXPECT_EQ(ColorValue(folder, "Color_B_002"), 1457);
}

// The wall has converged while every channel is within 1.5 % of the target's, on either side.
TEST(FbTn, ConvergenceToleranceHoldsOnBothSides)
{
    // The four values lie 1.2 % and 1.8 % above 30000, then 1.2 % and 1.8 % below. The target is
    // fixed at 1, because a free choice could fall on the second display once its blue is the
    // lower one.
    for (const auto& [blue, result] : {std::pair{30360, 0}, {30540, 3006}, {29640, 0}, {29460, 3006}}) {
        SCOPED_TRACE(blue);
        // A new folder for each value, so no color.flp of the previous one carries over.
        TempFolder folder;
        Wall wall{{{30000, 30000, 30000}, {30000, 30000, blue}}, {{1600, 1600, 1600}, {1600, 1600, 1600}}, 1};
        WriteWall(folder, wall, 1);
        EXPECT_EQ(Pass(folder, "01"), result);
        EXPECT_EQ(ColorValue(folder, "TID_"), 1);
    }
}

// Two things must survive from the first pass through color.flp: the chosen target and the gains
// reached so far.
TEST(FbTn, LaterPassesKeepTheTargetAndStartFromTheLastGains)
{
    TempFolder folder;
    Wall wall{{{30000, 30000, 30000}, {33000, 33000, 33000}}, {{1600, 1600, 1600}, {1600, 1600, 1600}}, 0};
    WriteWall(folder, wall, 1);
    ASSERT_EQ(Pass(folder, "01"), 3006);
    ASSERT_EQ(ColorValue(folder, "TID_"), 1);
    const int gain = ColorValue(folder, "Color_R_002");
    ASSERT_NEAR(gain, 1600 * 30000 / 33000, 2);

    // Initialize.dat still holds the starting gains; the display now shows the new ones and has
    // become the dimmer one by a little: the first display stays the target.
    wall.gains[1] = {1600, 1600, 1600};
    // At 29800 the second display would lead if the target were chosen afresh.
    wall.colours[1] = {29800, 29800, 29800};
    WriteWall(folder, wall, 2);
    EXPECT_EQ(Pass(folder, "02"), 0);
    EXPECT_EQ(ColorValue(folder, "TID_"), 1);
    // A gain of 1454 becomes about 1463 here; starting again from the 1600 in the input files
    // would give about 1610. The gain is refined although the pass already returns 0.
    EXPECT_NEAR(ColorValue(folder, "Color_R_002"), gain * 30000 / 29800, 2);
}

TEST(FbTn, AGainPastTheLimitStaysThereAndIsFlagged)
{
    TempFolder folder;
    // The brighter display is the given target: the other would need 1600 x 1.5.
    Wall wall{{{20000, 20000, 20000}, {30000, 30000, 30000}}, {{1600, 1600, 1600}, {1600, 1600, 1600}}, 2};
    WriteWall(folder, wall, 1);
    // The needed 2400 is beyond 2048, so the pass answers 3007 instead of the 3006 that asks for
    // another round.
    EXPECT_EQ(Pass(folder, "01"), 3007);
    EXPECT_EQ(ColorValue(folder, "Color_R_001"), 2048);
    EXPECT_EQ(ColorValue(folder, "OverLimit_001"), 1);
    EXPECT_EQ(ColorValue(folder, "OverLimit_002"), 0);
    EXPECT_EQ(ColorValue(folder, "TID_"), 2);
}

TEST(FbTn, ATargetTooDarkToMeasureKeepsTheGains)
{
    TempFolder folder;
    // The dimmer display has the lead when no target is given, and here it has almost no light.
    // Its three gains differ, so a mix-up of channels would show as well.
    Wall wall{{{300, 300, 300}, {30000, 30000, 30000}}, {{1600, 1500, 1400}, {1600, 1600, 1600}}, 0};
    WriteWall(folder, wall, 1);
    EXPECT_EQ(Pass(folder, "01"), 3008);
    EXPECT_EQ(ColorValue(folder, "Color_G_001"), 1500);
    EXPECT_EQ(ColorValue(folder, "Color_B_002"), 1600);
}

TEST(FbTn, MangledInputsGiveAnErrorCode)
{
    const Wall wall{{{30000, 30000, 30000}, {30000, 30000, 33000}}, {{1600, 1600, 1600}, {1600, 1600, 1600}}, 0};
    const std::string good = InitText(wall);
    // One broken input set. An empty init or before means that the file is absent, not that it is
    // empty.
    struct Case {
        const char* name;
        std::string init;  // empty: no Initialize.dat
        std::string before;
        const char* pass;
        bool image;
    };
    // The same text WriteWall produces for this wall; it is needed here because the loop removes
    // that file and writes its own.
    const std::string goodBefore = "2\r\n100\r\n1600\r\n1600\r\n1600\r\n100\r\n1600\r\n1600\r\n1600\r\n";
    // Each case spoils one thing and keeps the rest valid. In the area case, 2147483600 + 80 no
    // longer fits an int, so a plain sum of left and width would wrap. The noise is given with its
    // length because it contains a zero byte.
    const std::vector<Case> cases = {
        {"no Initialize.dat", "", goodBefore, "01", true},
        {"no Before_TN.dat", good, "", "01", true},
        {"no image", good, goodBefore, "01", false},
        {"pass not digits", good, goodBefore, "1x", true},
        {"pass 0", good, goodBefore, "00", true},
        {"pass too long", good, goodBefore, "0001", true},
        {"count 0", "0\r\n" + good.substr(good.find('\n') + 1), goodBefore, "01", true},
        {"count beyond 100", "101\r\n" + good.substr(good.find('\n') + 1), goodBefore, "01", true},
        {"cut short", good.substr(0, good.size() / 2), goodBefore, "01", true},
        {"a number beyond int", "2\r\n2\r\n1\r\n1.5\r\n1.0\r\n0.1\r\n250\r\n0\r\n0\r\n0\r\n0\r\n99999999999999999999\r\n",
         goodBefore, "01", true},
        {"area outside the image", "2\r\n2\r\n1\r\n1.5\r\n1.0\r\n0.1\r\n250\r\n0\r\n0\r\n0\r\n0\r\n150\r\n10\r\n80\r\n80\r\n1\r\n1\r\n1\r\n"
                                   "1\r\n0\r\n2147483600\r\n10\r\n80\r\n80\r\n1\r\n1\r\n1\r\n",
         goodBefore, "01", true},
        {"negative width", "1\r\n1\r\n1\r\n1.5\r\n1.0\r\n0.1\r\n250\r\n0\r\n0\r\n0\r\n0\r\n10\r\n10\r\n-5\r\n80\r\n1\r\n1\r\n1\r\n",
         "1\r\n1\r\n1\r\n1\r\n1\r\n", "01", true},
        {"target beyond the wall", "2\r\n2\r\n1\r\n1.5\r\n1.0\r\n0.1\r\n250\r\n0\r\n3\r\n" + good.substr(good.find("0\r\n0\r\n10\r\n")),
         goodBefore, "01", true},
        {"Before_TN.dat of another wall", good, "3\r\n1\r\n1\r\n1\r\n1\r\n", "01", true},
        {"binary noise", std::string("\x01\xff\x00garbage\x7f", 12), goodBefore, "01", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteWall(folder, wall, 1);
        if (!c.image)
            std::filesystem::remove(folder / "test001/test001.nef");
        // Both files go first, so that a case with an empty text really runs without the file.
        std::filesystem::remove(folder / "Initialize.dat");
        std::filesystem::remove(folder / "Before_TN.dat");
        if (!c.init.empty())
            TempFolder::WriteFile(folder / "Initialize.dat", c.init);
        if (!c.before.empty())
            TempFolder::WriteFile(folder / "Before_TN.dat", c.before);
        const int result = Pass(folder, c.pass);
        EXPECT_NE(result, 0);
        // 3006, 3007 and 3008 are outcomes of a completed measurement; unusable input must not be
        // mistaken for one of them.
        EXPECT_TRUE(result != 3006 && result != 3007 && result != 3008) << result;
        // A refused pass must leave no gains behind for the adjustment run to pick up.
        EXPECT_FALSE(std::filesystem::exists(folder / "color.flp"));
    }
    TempFolder folder;
    EXPECT_EQ(FB_TN(nullptr, "x", folder.Path().c_str()), 22);
    EXPECT_EQ(FB_TN("01", nullptr, folder.Path().c_str()), 22);
    EXPECT_EQ(FB_TN("01", (folder / "Initialize.dat").c_str(), nullptr), 22);
    WriteWall(folder, wall, 1);
    // All other arguments are valid here, so the refusal can only come from the folder path, which
    // lacks its last character.
    EXPECT_EQ(FB_TN("01", (folder / "Initialize.dat").c_str(), folder.Path().substr(0, folder.Path().size() - 1).c_str()),
              22);
}
