#include "platform/camera/gphoto2/gphotopropertytable.h"

#include "platform/camera/cameramodule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using T = GphotoPropertyTable;

namespace {

struct TextCase {
    uint16_t property;
    const char* raw;
    const char* text;
};

}  // namespace

// Each raw value gets the library's text, and the text leads back to the same raw value.
TEST(GphotoPropertyTable, RawValuesAndTextsMapBothWays)
{
    const TextCase cases[] = {
        {T::kExposureTime, "2500", "1/4"},          {T::kExposureTime, "4000", "1/2.5"},
        {T::kExposureTime, "7692", "1/1.3"},        {T::kExposureTime, "10000", "1\""},
        {T::kExposureTime, "300000", "30\""},       {T::kExposureTime, "5", "1/2000"},
        {T::kExposureTime, "4294967295", "Bulb"},   {T::kFNumber, "560", "5.6"},
        {T::kFNumber, "400", "4"},                  {T::kFNumber, "2200", "22"},
        {T::kFNumber, "710", "7.1"},                {T::kExposureIndex, "200", "200"},
        {T::kExposureIndex, "25600", "25600"},      {T::kWhiteBalance, "2", "Auto"},
        {T::kWhiteBalance, "6", "Incandescent"},    {T::kWhiteBalance, "4", "Sunny"},
        {T::kWhiteBalance, "7", "Flash"},           {T::kWhiteBalance, "32784", "Cloudy"},
        {T::kWhiteBalance, "32785", "Shade"},       {T::kWhiteBalance, "5", "Fluorescent"},
        {T::kWhiteBalance, "32787", "Measure"},     {T::kCompression, "0", "JPEG Basic"},
        {T::kCompression, "2", "JPEG Fine"},        {T::kCompression, "4", "RAW"},
        {T::kCompression, "7", "RAW + JPEG Fine"},  {T::kFocusMetering, "32787", "Auto"},
        {T::kExposureStep, "1", "1/2 step"},
        {T::kImageSize, "5568x3712", "L(5568*3712)"}, {T::kImageSize, "2784x1856", "S(2784*1856)"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.raw) + " -> " + c.text);
        EXPECT_EQ(T::Text(c.property, c.raw, "D7500"), c.text);
        EXPECT_EQ(T::Raw(c.property, c.text, "D7500"), std::optional<std::string>(c.raw));
    }
    // Case does not matter when the library looks an item up by its text.
    EXPECT_EQ(T::Raw(T::kCompression, "jpeg fine", "D7500"), std::optional<std::string>("2"));
}

// The image-size names depend on the model: the same size is large on one and unknown on another.
TEST(GphotoPropertyTable, ImageSizesFollowTheModel)
{
    EXPECT_EQ(T::Text(T::kImageSize, "6000x4000", "D5300"), "L(6000*4000)");
    EXPECT_EQ(T::Text(T::kImageSize, "4496x3000", "D5500"), "M(4496*3000)");
    EXPECT_EQ(T::Text(T::kImageSize, "4928x3264", "D5100"), "L(4928*3264)");
    EXPECT_EQ(T::Text(T::kImageSize, "6000x4000", "D7500"), "(6000x4000)");
    EXPECT_EQ(T::Raw(T::kImageSize, "L(6000*4000)", "D7500"), std::nullopt);
}

// A value we have no text for still gets an item (so that indices stay those of the camera),
// under a text no caller looks for; a text we do not know maps to nothing.
TEST(GphotoPropertyTable, UnknownValuesGetStandInTextsAndUnknownTextsNothing)
{
    EXPECT_EQ(T::Text(T::kWhiteBalance, "32786", "D7500"), "(32786)");
    EXPECT_EQ(T::Text(T::kCompression, "3", "D7500"), "(3)");
    EXPECT_EQ(T::Text(T::kExposureTime, "12345", "D7500"), "(12345)");
    EXPECT_EQ(T::Text(T::kFNumber, "abc", "D7500"), "(abc)");
    EXPECT_EQ(T::Text(T::kFNumber, "0", "D7500"), "(0)");
    EXPECT_EQ(T::Raw(T::kWhiteBalance, "Kelvin", "D7500"), std::nullopt);
    EXPECT_EQ(T::Raw(T::kWhiteBalance, "(32786)", "D7500"), std::nullopt);
    EXPECT_EQ(T::Raw(T::kFNumber, "5.65", "D7500"), std::nullopt);
    EXPECT_EQ(T::Raw(T::kExposureTime, "1/3000", "D7500"), std::nullopt);
}

// The codes the program sends reach the camera through tables; codes outside them are refused.
TEST(GphotoPropertyTable, ProgramCodesMapToRawValuesAndOthersAreRefused)
{
    struct CodeCase {
        uint32_t capability;
        uint32_t code;
        std::optional<int64_t> raw;
    };
    const CodeCase cases[] = {
        {maid::kCapExposureMode, 3, 1},     {maid::kCapExposureMode, 4, std::nullopt},
        {maid::kCapColorSpace, 1, 1},       {maid::kCapColorSpace, 2, std::nullopt},
        {maid::kCapActiveDLighting, 3, 3},  {maid::kCapActiveDLighting, 6, std::nullopt},
        {maid::kCapAfMode, 2, 2},           {maid::kCapAfMode, 4, 4},
        {maid::kCapAfMode, 5, std::nullopt}, {maid::kCapMeteringMode, 0, 2},
        {maid::kCapMeteringMode, 1, 3},     {maid::kCapMeteringMode, 7, std::nullopt},
        {maid::kCapIsoControl, 1, 1},       {maid::kCapIsoControl, 2, 0},
        {maid::kCapIsoControl, 0, std::nullopt}, {maid::kCapHdrMode, 0, 0},
        {maid::kCapLockCamera, 1, std::nullopt},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.capability) + ":" + std::to_string(c.code));
        EXPECT_EQ(T::RawOfCode(c.capability, c.code), c.raw);
        if (c.raw) {
            EXPECT_EQ(T::CodeOfRaw(c.capability, *c.raw), c.code);
        }
    }
    EXPECT_EQ(T::CodeOfRaw(maid::kCapMeteringMode, 1), std::nullopt);
    EXPECT_EQ(T::Codes(maid::kCapExposureMode), (std::vector<uint32_t>{0, 1, 2, 3}));
}

// The exposure indicator counts sixths of a stop; the program's target of 1.66 EV with its band
// of 0.33 EV is met by indicators of 8 to 11 and missed by 7 and 12.
TEST(GphotoPropertyTable, ExposureIndicatorReadsAsEv)
{
    EXPECT_DOUBLE_EQ(T::StatusEv(0), 0.0);
    EXPECT_DOUBLE_EQ(T::StatusEv(-6), -1.0);
    EXPECT_DOUBLE_EQ(T::StatusEv(3), 0.5);
    EXPECT_LT(std::abs(T::StatusEv(8) - 1.66), 0.33);
    EXPECT_LT(std::abs(T::StatusEv(11) - 1.66), 0.33);
    EXPECT_GE(std::abs(T::StatusEv(7) - 1.66), 0.33);
    EXPECT_GE(std::abs(T::StatusEv(12) - 1.66), 0.33);
}

TEST(GphotoPropertyTable, EveryCapabilityHasOneProperty)
{
    for (const T::Mapping& mapping : T::Mappings()) {
        EXPECT_EQ(T::ForCapability(mapping.capability), &mapping);
    }
    EXPECT_EQ(T::ForCapability(maid::kCapLockCamera), nullptr);
    EXPECT_EQ(T::GphotoModelName("D7500"), "Nikon DSC D7500");
}

// libgphoto2 holds a range widget's value as a float: one that no 64-bit integer holds is
// refused, not cast.
TEST(GphotoPropertyTable, RangeValuesOutsideA64BitIntegerAreRefused)
{
    const struct {
        double value;
        std::optional<std::string> text;
    } cases[] = {
        {1000.0, "1000"},
        {-1.5, "-1"},
        {4.0e18, "4000000000000000000"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {9.2234e18, std::nullopt},
        {1.0e30, std::nullopt},
        {-1.0e19, std::nullopt},
        {std::nan(""), std::nullopt},
        {INFINITY, std::nullopt},
        {-INFINITY, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(T::RangeValueText(c.value), c.text);
    }
}
