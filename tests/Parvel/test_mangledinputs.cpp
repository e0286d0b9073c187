// Every file a backlight pass reads, cut short and mangled: the pass ends with a code, never
// with a crash or a sanitizer report, and never claims convergence from a broken file.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Parvel/parvel.h"
#include "tests/Parvel/wallfixture.h"

namespace {

// Builds 52 damaged copies: twelve cut short, from empty up to 11/12 of the length, and forty with
// one to three random edits. The generator's sequence is fixed by its seed, so a failing variant
// comes back on the next run.
std::vector<std::string> Variants(const std::string& original, unsigned seed)
{
    std::vector<std::string> variants;
    for (size_t cut = 0; cut < 12; ++cut) {
        variants.push_back(original.substr(0, original.size() * cut / 12));
    }
    // The zero byte needs the counted constructor; a plain literal would end at it and give an
    // empty piece.
    const std::vector<std::string> pieces = {"-", "9", "\n", " ", "x", std::string(1, '\0'), ".", "e", "+",
                                             "99999999999", "-2147483648", "2147483647", "1e308", "nan", "inf",
                                             "-1", "0", "0.0", "\r\n", "500"};
    std::mt19937 random(seed);
    for (int i = 0; i < 40; ++i) {
        std::string text = original;
        const int edits = 1 + int(random() % 3);
        // An empty text is skipped because the position is taken modulo its size.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            const std::string& piece = pieces[random() % pieces.size()];
            text.replace(at, 1 + random() % 4, piece);
        }
        variants.push_back(text);
    }
    return variants;
}

// Drops code and output on purpose: surviving the call is the whole check. Both captures must be
// closed before the next variant opens new ones.
void RunQuietly(const CWorkFolder& folder, const char* pass)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    FB_PV(pass, folder.InitPath().c_str(), folder.Path().c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

void MangleEach(const std::string& name, int pass, bool firstPass)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {60, 22000});
    // Called again before each variant, since a pass rewrites files in the folder and would
    // otherwise hand its results to the next run.
    auto prepare = [&] {
        if (firstPass) {
            folder.WriteInit(wall);
            folder.WriteBefore(wall);
            folder.WriteImage(wall, 1);
        } else {
            Prepare(folder, wall, pass, 1, {1.0, 1.0}, {1.0, 1.05});
        }
    };
    prepare();
    const std::string original = folder.ReadText(name);
    // An empty original would turn the variants into empty files and test nothing.
    ASSERT_FALSE(original.empty()) << name;
    unsigned seed = 1;
    for (const std::string& variant : Variants(original, seed++)) {
        prepare();
        folder.WriteText(name, variant);
        RunQuietly(folder, pass == 1 ? "01" : "02");
    }
}

TEST(MangledInputs, InitFile)
{
    MangleEach("InitializeBR.dat", 2, false);
}

TEST(MangledInputs, PassParamFile)
{
    MangleEach("b_test/b_ParamW02.dat", 2, false);
}

TEST(MangledInputs, PreviousCorrectionFile)
{
    MangleEach("b_test/b_GeoProW01.csv", 2, false);
}

TEST(MangledInputs, BeforeFile)
{
    MangleEach("Before_PV.dat", 1, true);
}

TEST(MangledInputs, WallImage)
{
    MangleEach("b_test/b_test002.nef", 2, false);
}

TEST(MangledInputs, TruncatedBeforeFileNeverConverges)
{
    CWorkFolder folder;
    FixtureWall wall = PairWall({50, 20000}, {50, 20000});
    folder.WriteInit(wall);
    folder.WriteImage(wall, 1);
    // Promises two monitors and holds values for one. The two are equally bright, so an ignored
    // error could end as convergence.
    folder.WriteText("Before_PV.dat", "2\n50\n1\n2\n3\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FB_PV("01", folder.InitPath().c_str(), folder.Path().c_str()), 22);
    testing::internal::GetCapturedStderr();
}

}  // namespace
