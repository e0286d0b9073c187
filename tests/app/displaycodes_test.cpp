/*
 * Checks the numeric codes for inputs, colour temperatures, gammas and picture modes against
 * values written out here. An input family owns a run of codes that starts at its base, and the
 * tests go from family to code and back, including the gaps between runs. Only the test over model
 * types depends on the global model type, which it sets through a scoped value.
 */
#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"

#include <gtest/gtest.h>

namespace {

// A family owns the codes from base up to, but not including, base + count.
struct FamilyCase {
    int family;
    int base;
    int count;
};

// The numbering of families has gaps: 5, 8, 9 and 10 have no row. From 900 on the bases lie 20
// apart, so a list there can hold at most 20 codes before it runs into the next.
const FamilyCase kFamilies[] = {
    {1, 100, 9},   {2, 200, 6},   {3, 300, 7},   {4, 400, 8},   {6, 500, 8},
    {7, 600, 8},   {11, 700, 8},  {12, 800, 7},  {13, 900, 9},  {14, 920, 10},
    {15, 940, 7},  {16, 960, 9},  {17, 980, 10},
};

}  // namespace

TEST(DisplayCodes, InputFamilyBasesAndListLengths)
{
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE("family " + std::to_string(c.family));
        EXPECT_EQ(GetInputFamilyBase(c.family), c.base);
        EXPECT_EQ(GetInputFamilyInputCount(c.family), c.count);
        // The first and last code of each list pin both ends: family 13 covers 900 to 908.
        EXPECT_EQ(GetInputFamilyOfCode(c.base), c.family);
        EXPECT_EQ(GetInputFamilyOfCode(c.base + c.count - 1), c.family);
    }
}

// Callers can tell a missing list by either answer, a base of -1 or a count of 0.
TEST(DisplayCodes, FamiliesWithoutListHaveNoBase)
{
    for (int family : {-1, 0, 5, 8, 9, 10, 18}) {
        EXPECT_EQ(GetInputFamilyBase(family), -1) << family;
        EXPECT_EQ(GetInputFamilyInputCount(family), 0) << family;
    }
}

TEST(DisplayCodes, CodesBetweenFamilyListsBelongToNoFamily)
{
    // Just past each list, and the first-generation codes.
    for (int code : {-1, 0, 5, 9, 11, 99, 109, 206, 307, 408, 508, 608, 708, 807, 909, 919, 930, 947, 969, 979, 990}) {
        EXPECT_EQ(GetInputFamilyOfCode(code), -1) << code;
    }
}

// GetInputFamily takes no argument and follows the global model type, so each round sets it first
// and restores it on leaving.
TEST(DisplayCodes, EverySecondGenerationModelHasAnInputList)
{
    for (int modelType = 4; modelType <= 32; ++modelType) {
        ScopedModelType scoped(modelType);
        EXPECT_GT(GetInputFamilyInputCount(GetInputFamily()), 0) << modelType;
    }
}

TEST(DisplayCodes, SecondGenerationFlagTellsTheGeneration)
{
    // Stepping by one relies on the enumerators being consecutive.
    for (int code = ColorTempG2_3200K; code <= ColorTempG2_User2; ++code) {
        EXPECT_TRUE(HasSecondGenerationFlag(code)) << code;
    }
    for (int code = GammaG2_20; code <= GammaG2_Dicom; ++code) {
        EXPECT_TRUE(HasSecondGenerationFlag(code)) << code;
    }
    EXPECT_FALSE(HasSecondGenerationFlag(ColorTempCustom));  // code 9 is the Dravin series'
    EXPECT_FALSE(HasSecondGenerationFlag(ColorTempUser));
    EXPECT_FALSE(HasSecondGenerationFlag(GammaDravinDicom));
    EXPECT_FALSE(HasSecondGenerationFlag(ColorTempUnknown));
}

TEST(DisplayCodes, PictureModeFamilyBases)
{
    EXPECT_EQ(GetPictureModeFamilyBase(1), 100);
    EXPECT_EQ(GetPictureModeFamilyBase(2), 200);
    EXPECT_EQ(GetPictureModeFamilyBase(4), 300);
    for (int family : {-1, 0, 3, 5}) {
        EXPECT_EQ(GetPictureModeFamilyBase(family), -1) << family;
    }
}

// These numbers are what the enumerators stand for outside the program, so inserting or reordering
// an enumerator must not shift them.
TEST(DisplayCodes, ScopedEnumerationsKeepTheirWireValues)
{
    EXPECT_EQ(EnumCode(InputChangeMode::On), 3);
    EXPECT_EQ(EnumCode(ChangingMode::HighSpeed), 1);
    EXPECT_EQ(EnumCode(BackupInputSource::Slot), 17);
    EXPECT_EQ(EnumCode(BackupInputSource::Sdi), 15);
    EXPECT_EQ(EnumCode(VeltrunkOutSelect::Dvi2), 6);
    EXPECT_EQ(EnumCode(OSDLanguage::Russian), 8);
    EXPECT_EQ(EnumCode(WeekDays::Sunday), 6);
    EXPECT_EQ(EnumCode(EnhanceLevelState::High), 1);
    EXPECT_EQ(EnumCode(RefineEnhancerState::High), 3);
    EXPECT_EQ(EnumCode(ColorEnhancementState::Mid), 2);
}
