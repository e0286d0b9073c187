// The camera-raw path proven on a raw file written here: a DNG of a known scene goes through
// the raw converter and, as a wall image, through a whole backlight pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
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

namespace {

// The mean of each channel over the centre of a patch (away from the edges the demosaic blends),
// as the region reader hands it out.
std::array<double, 3> PatchMean(DecodeNef& reader, const Patch& patch)
{
    std::vector<uint16_t> rect(16 * 8 * 3);
    std::array<double, 3> mean{};
    if (!reader.CopyPixels(rect.data(), rect.size(), patch.left + 8, patch.top + 8, patch.left + 24, patch.top + 16)) {
        ADD_FAILURE() << "patch at " << patch.left << "," << patch.top << " not read";
        return mean;
    }
    for (size_t ch = 0; ch < 3; ++ch) {
        for (size_t i = ch; i < rect.size(); i += 3) {
            mean[ch] += rect[i];
        }
        mean[ch] /= double(rect.size() / 3);
    }
    return mean;
}

// A camera's preview of the scene: the linear light in the sRGB curve, or in a picture style's
// contrast curve (an S around mid grey on top of it), 8 bits.
enum class PreviewCurve { Srgb, Contrast };

std::vector<uint8_t> PreviewOf(const std::vector<uint16_t>& scene, PreviewCurve curve)
{
    std::vector<uint8_t> rgb(scene.size());
    for (size_t i = 0; i < scene.size(); ++i) {
        const double linear = scene[i] / 65535.0;
        double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
        if (curve == PreviewCurve::Contrast) {
            encoded = std::clamp(0.5 + 1.35 * (encoded - 0.5), 0.0, 1.0);
        }
        rgb[i] = uint8_t(std::lround(255.0 * encoded));
    }
    return rgb;
}

// The developed raw samples of a patch within the demosaic's rounding.
void ExpectDevelopedPatches(DecodeNef& reader, const char* label)
{
    for (const Patch& patch : kPatches) {
        const std::array<double, 3> mean = PatchMean(reader, patch);
        for (size_t ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(mean[ch], DevelopedSample(patch.linear[ch]), 131.0)
                << label << ": patch at " << patch.left << "," << patch.top << " channel " << ch;
        }
    }
}

void CutFile(const std::string& path, size_t size)
{
    std::filesystem::resize_file(path, size);
}

}  // namespace

// A raw file that carries a full-size JPEG preview is read from its raw data: the preview is 8-bit
// and in a curve the camera chose, which the analysis cannot undo. Neither an sRGB preview nor a
// picture style's contrast curve reaches the samples, and the decoder reports no embedded image.
TEST(DngDecoding, RawDataIsDevelopedAlthoughTheFileCarriesAFullSizePreview)
{
    for (const PreviewCurve curve : {PreviewCurve::Srgb, PreviewCurve::Contrast}) {
        const char* label = curve == PreviewCurve::Srgb ? "sRGB preview" : "contrast-curve preview";
        CWorkFolder folder;
        const std::string path = folder.File("preview.dng");
        DngOptions options;
        options.previewRgb = PreviewOf(PatchScene(), curve);
        ASSERT_TRUE(WriteDng(path, kWidth, kHeight, PatchScene(), options)) << label;
        auto decoder = CreateRawDecoder(path);
        ASSERT_TRUE(decoder->Open(path)) << label;
        EXPECT_EQ(decoder->GetEmbeddedCount(), 0) << label;
        DecodeNef reader(path);
        ExpectDevelopedPatches(reader, label);
    }
}

// Only a file whose raw data LibRaw cannot develop (here its mosaic is cut off) is read from its
// full-size preview: the camera's sRGB samples put in the tone curve of the raw samples.
TEST(DngDecoding, PreviewIsReadWhenTheRawDataCannotBeDeveloped)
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
    options.previewBeforeMosaic = true;
    DngLayout layout;
    ASSERT_TRUE(WriteDng(path, kWidth, kHeight, PatchScene(), options, layout));
    CutFile(path, layout.mosaicAt + layout.mosaicBytes / 2);
    auto decoder = CreateRawDecoder(path);
    ASSERT_TRUE(decoder->Open(path)) << decoder->OpenError();
    ASSERT_EQ(decoder->GetEmbeddedCount(), 1);
    int width = 0, height = 0;
    ASSERT_TRUE(decoder->GetImageSize(width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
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

// The development is linear: LibRaw does not take the brightest photosite of a bright shot as the
// sensor's white level, which would scale every level up. Each patch reads the value of its light
// in the tone curve, whatever the brightest photosite (80 % to 99 % of the white level).
TEST(DngDecoding, BrightShotIsDevelopedLinearAgainstTheSensorsWhiteLevel)
{
    for (const double brightest : {0.80, 0.90, 0.99}) {
        // The green of the third patch (30000) becomes the brightest photosite: green's neutral is
        // 1, red's and blue's below it.
        std::vector<uint16_t> scene = PatchScene();
        const double scale = brightest * 65535.0 / 30000.0;
        for (uint16_t& value : scene) {
            value = uint16_t(std::min(65535L, std::lround(value * scale)));
        }
        CWorkFolder folder;
        const std::string path = folder.File("bright.dng");
        ASSERT_TRUE(WriteDng(path, kWidth, kHeight, scene));
        DecodeNef reader(path);
        for (const Patch& patch : kPatches) {
            const std::array<double, 3> mean = PatchMean(reader, patch);
            const size_t first = (size_t(patch.top + 12) * kWidth + size_t(patch.left + 16)) * 3;
            for (size_t ch = 0; ch < 3; ++ch) {
                EXPECT_NEAR(mean[ch], DevelopedSample(scene[first + ch]), 8.0)
                    << "brightest " << brightest << ", patch at " << patch.left << "," << patch.top << " channel "
                    << ch;
            }
        }
    }
}

// A shot that cannot be decoded whole does not open, and says why; one whose raw data is whole is
// read from it, whatever became of its preview.
TEST(DngDecoding, DamagedFilesOpenOnlyFromWholeData)
{
    struct Case {
        const char* label;
        bool preview;
        bool previewFirst;
        // Where the file is cut, from the layout; none: whole, but its header says it is 40000 x
        // 30000 pixels.
        size_t (*cut)(const DngLayout&);
        const char* error;  // empty: opens and develops the raw data
    };
    const Case cases[] = {
        {"preview cut off, raw data whole", true, false,
         [](const DngLayout& l) { return l.previewAt + l.previewBytes / 2; }, ""},
        {"raw data cut off, no preview", false, false,
         [](const DngLayout& l) { return l.mosaicAt + l.mosaicBytes / 2; },
         "its raw data is cut off or damaged, and it holds no preview that can be read"},
        // Its last bytes: LibRaw takes it for a JPEG, which does not decode whole.
        {"raw data cut off, preview cut off", true, true,
         [](const DngLayout& l) { return l.previewAt + l.previewBytes - 16; },
         "its raw data is cut off or damaged, and its preview is cut off"},
        {"says it is larger than a camera takes", true, false, nullptr,
         "it says it is 40000 x 30000 pixels, more than a camera takes"},
    };
    for (const Case& c : cases) {
        CWorkFolder folder;
        const std::string path = folder.File("cut.dng");
        DngOptions options;
        if (c.preview) {
            options.previewRgb = PreviewOf(PatchScene(), PreviewCurve::Srgb);
        }
        options.previewBeforeMosaic = c.previewFirst;
        if (c.cut == nullptr) {
            options.statedWidth = 40000;
            options.statedHeight = 30000;
        }
        DngLayout layout;
        ASSERT_TRUE(WriteDng(path, kWidth, kHeight, PatchScene(), options, layout)) << c.label;
        if (c.cut != nullptr) {
            CutFile(path, c.cut(layout));
        }
        auto decoder = CreateRawDecoder(path);
        EXPECT_EQ(decoder->Open(path), *c.error == 0) << c.label;
        EXPECT_EQ(decoder->OpenError(), c.error) << c.label;
        EXPECT_EQ(DescribeImageProblem(path), c.error) << c.label;
        if (*c.error == 0) {
            EXPECT_EQ(decoder->GetEmbeddedCount(), 0) << c.label;
            DecodeNef reader(path);
            ExpectDevelopedPatches(reader, c.label);
        } else {
            DecodeNef reader(path);
            EXPECT_FALSE(reader.Open()) << c.label;
        }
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
