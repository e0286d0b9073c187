// The camera-raw path proven on a raw file written here: a DNG of a known scene goes through
// the raw converter and, as a wall image, through a whole backlight pass.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Parvel/analysis/decodenef.h"
#include "Parvel/parvel.h"
#include "platform/raw/librawdecoder.h"
#include "platform/raw/rawdecoder.h"
#include "tests/Parvel/dngwriter.h"
#include "tests/Parvel/wallfixture.h"

namespace {

struct Patch {
    int left, top;
    std::array<uint16_t, 3> linear;
};

// 64 x 48 image of four flat patches of 32 x 24.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
const Patch kPatches[] = {
    {0, 0, {20000, 20000, 20000}},
    {32, 0, {40000, 10000, 5000}},
    {0, 24, {3000, 30000, 12000}},
    {32, 24, {8000, 8000, 45000}},
};

std::vector<uint16_t> PatchScene()
{
    std::vector<uint16_t> scene(size_t(kWidth) * kHeight * 3);
    for (const Patch& patch : kPatches) {
        for (int y = patch.top; y < patch.top + 24; ++y) {
            for (int x = patch.left; x < patch.left + 32; ++x) {
                for (size_t ch = 0; ch < 3; ++ch) {
                    scene[(size_t(y) * kWidth + size_t(x)) * 3 + ch] = patch.linear[ch];
                }
            }
        }
    }
    return scene;
}

}  // namespace

TEST(DngDecoding, LibRawDevelopsEachFlatPatchOfTheScene)
{
    CWorkFolder folder;
    const std::string path = folder.File("scene.dng");
    ASSERT_TRUE(WriteDng(path, kWidth, kHeight, PatchScene()));
    auto decoder = CreateRawDecoder(path);
    ASSERT_NE(dynamic_cast<CLibRawDecoder*>(decoder.get()), nullptr);
    ASSERT_TRUE(decoder->Open(path));
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->GetImageSize(width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(decoder->GetEmbeddedCount(), 0);
    for (const Patch& patch : kPatches) {
        // The patch's centre, away from the edges the demosaic blends.
        std::vector<uint16_t> rect(16 * 8 * 3);
        ASSERT_TRUE(decoder->ReadRect(patch.left + 8, patch.top + 8, patch.left + 24, patch.top + 16, rect.data(),
                                      rect.size()));
        for (size_t ch = 0; ch < 3; ++ch) {
            double sum = 0;
            for (size_t i = ch; i < rect.size(); i += 3) {
                sum += rect[i];
            }
            const double mean = sum / double(rect.size() / 3);
            // White balance, the colour matrix (the identity here) and the tone curve; within
            // 0.2 % of full scale.
            EXPECT_NEAR(mean, DevelopedSample(patch.linear[ch]), 131.0)
                << "patch at " << patch.left << "," << patch.top << " channel " << ch;
        }
    }
}

TEST(DngDecoding, FullSizeJpegPreviewIsDecodedAndPreferred)
{
    CWorkFolder folder;
    const std::string path = folder.File("preview.dng");
    DngOptions options;
    options.previewRgb.resize(size_t(kWidth) * kHeight * 3);
    for (size_t i = 0; i < options.previewRgb.size(); ++i) {
        const size_t pixel = i / 3;
        // Left half one colour, right half another: blocks of 8 keep the JPEG exact enough.
        options.previewRgb[i] = (pixel % kWidth) < kWidth / 2 ? uint8_t(60 + 40 * (i % 3)) : uint8_t(200 - 50 * (i % 3));
    }
    ASSERT_TRUE(WriteDng(path, kWidth, kHeight, PatchScene(), options));
    auto decoder = CreateRawDecoder(path);
    ASSERT_TRUE(decoder->Open(path));
    ASSERT_EQ(decoder->GetEmbeddedCount(), 1);
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->GetEmbeddedSize(1, width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    std::vector<uint8_t> rgb(2 * 1 * 3);
    ASSERT_TRUE(decoder->ReadEmbeddedRect(1, 12, 20, 14, 21, rgb.data(), rgb.size()));
    EXPECT_NEAR(rgb[0], 60, 3);
    EXPECT_NEAR(rgb[1], 100, 3);
    EXPECT_NEAR(rgb[2], 140, 3);
    EXPECT_FALSE(decoder->ReadEmbeddedRect(1, 60, 20, 70, 21, rgb.data(), rgb.size()));

    // The region reader takes the preview of the full size, the camera's sRGB samples in the tone
    // curve of the raw samples (200, 150, 100 within the JPEG's error of 3).
    DecodeNef reader(path);
    std::vector<uint16_t> samples(3);
    ASSERT_TRUE(reader.CopyPixels(samples.data(), samples.size(), 50, 30, 51, 31));
    for (size_t ch = 0; ch < 3; ++ch) {
        const double srgb = 200.0 - 50.0 * double(ch);
        EXPECT_GE(samples[ch], PreviewSample(srgb - 3)) << ch;
        EXPECT_LE(samples[ch], PreviewSample(srgb + 3)) << ch;
    }
}

namespace {

// A 2 x 2 wall of 200 x 150 displays with differing greys.
FixtureWall LargeWall()
{
    FixtureWall wall = TwoByTwoWall();
    wall.imageWidth = 460;
    wall.imageHeight = 360;
    const double measured[4] = {20000, 23000, 18500, 21500};
    for (size_t i = 0; i < 4; ++i) {
        FixtureMonitor& m = wall.monitors[i];
        m.left = 20 + m.column * 220;
        m.top = 20 + m.row * 170;
        m.width = 200;
        m.height = 150;
        const uint16_t sample = SampleFor(measured[i]);
        m.sample = {sample, uint16_t(sample - 600), uint16_t(sample + 400)};
    }
    return wall;
}

int RunQuietPass(const CWorkFolder& folder)
{
    testing::internal::CaptureStdout();
    const int code = FB_PV("01", folder.InitPath().c_str(), folder.Path().c_str());
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    return code;
}

}  // namespace

TEST(DngWall, PassGivesTheVerdictsAndBacklightsOfTheSyntheticImage)
{
    const FixtureWall wall = LargeWall();
    CWorkFolder synthetic;
    synthetic.WriteFirstPass(wall);
    CWorkFolder raw;
    raw.WriteInit(wall);
    raw.WriteBefore(wall);
    // The same wall as the camera's mosaic: linear values that develop to the synthetic samples.
    std::vector<uint16_t> scene = WallPixels(wall);
    for (uint16_t& value : scene) {
        value = uint16_t(std::lround(LinearFor(value)));
    }
    ASSERT_TRUE(WriteDng(raw.File("b_test/b_test001.nef"), wall.imageWidth, wall.imageHeight, scene));

    const int syntheticCode = RunQuietPass(synthetic);
    EXPECT_EQ(RunQuietPass(raw), syntheticCode);
    EXPECT_EQ(syntheticCode, 4006);
    for (const char* name : {"bright.flp", "bright_best.flp", "b_test/b_conv_result01.csv"}) {
        EXPECT_EQ(raw.ReadText(name), synthetic.ReadText(name)) << name;
    }
    const auto syntheticGeo = synthetic.ReadLines("b_test/b_GeoProW01.csv");
    const auto rawGeo = raw.ReadLines("b_test/b_GeoProW01.csv");
    ASSERT_EQ(rawGeo.size(), syntheticGeo.size());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rawGeo[4 * i + 1], syntheticGeo[4 * i + 1]) << "backlight of monitor " << i;
        EXPECT_NEAR(std::stod(rawGeo[4 * i + 2]), std::stod(syntheticGeo[4 * i + 2]), 0.002) << "ratio of " << i;
    }
    // Limit flag, reference backlight, peak level (within one step), reference index.
    EXPECT_EQ(rawGeo[16], syntheticGeo[16]);
    EXPECT_EQ(rawGeo[17], syntheticGeo[17]);
    EXPECT_NEAR(std::stoi(rawGeo[18]), std::stoi(syntheticGeo[18]), 1);
    EXPECT_EQ(rawGeo[19], syntheticGeo[19]);
}
