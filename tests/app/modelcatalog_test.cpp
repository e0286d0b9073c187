/*
 * Holds the model catalogue to a table written out by model type. The catalogue functions take no
 * argument and answer for the global model type, so the tests set it through a scoped value, ask,
 * and let the scope put the old value back. The main test compares each row's columns and yes/no
 * answers with the functions. Others cover unknown types, names, starting values, nested scopes
 * and the maps from codes to bytes. The test of the starting values passes only because the tests
 * before it restore what they change.
 */
#include "app/appglobals.h"
#include "app/modelcatalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Predicate = bool (*)();

// Pairs a predicate with its name, so that a mismatch names the function and not just its
// position.
struct NamedPredicate {
    const char* name;
    Predicate function;
};

// The order of the answer strings in kCatalogue below.
const NamedPredicate kPredicates[] = {
    {"IsFirstGenerationModel", IsFirstGenerationModel},
    {"UsesBinaryCommandSet", UsesBinaryCommandSet},
    {"IsFirstGenerationSeries", IsFirstGenerationSeries},
    {"IsSecondGenerationModel", IsSecondGenerationModel},
    {"ModelSupportsAllNewAdjustmentData", ModelSupportsAllNewAdjustmentData},
    {"ModelHasLocalDimming", ModelHasLocalDimming},
    {"ModelHasDynamicBacklightControl", ModelHasDynamicBacklightControl},
    {"ModelHasBeamtag", ModelHasBeamtag},
    {"ModelHasDviInput", ModelHasDviInput},
    {"ModelHasSecondDviInput", ModelHasSecondDviInput},
    {"ModelHasHdmi2Input", ModelHasHdmi2Input},
    {"ModelHasHdmi3AndUsbCInputs", ModelHasHdmi3AndUsbCInputs},
    {"ModelHasDisplayPortInput", ModelHasDisplayPortInput},
    {"ModelHasVeltrunkInput", ModelHasVeltrunkInput},
    {"ModelHasSlotInput", ModelHasSlotInput},
    {"ModelHasPcInput", ModelHasPcInput},
    {"ModelHasBackupInput", ModelHasBackupInput},
    {"ModelHasBackupChangingMode", ModelHasBackupChangingMode},
    {"ModelHasExtendedBackupInput", ModelHasExtendedBackupInput},
    {"ModelSupportsDisplayIdAutoSetup", ModelSupportsDisplayIdAutoSetup},
    {"ModelHasFrameControl", ModelHasFrameControl},
    {"ModelHasReverseScan", ModelHasReverseScan},
    {"ModelStoresDisplayName", ModelStoresDisplayName},
    {"ModelHasColorMatching", ModelHasColorMatching},
    {"ModelHasPowerSave", ModelHasPowerSave},
    {"ModelHasExtendedStandbyPower", ModelHasExtendedStandbyPower},
    {"ModelHasOneToOnePixelMode", ModelHasOneToOnePixelMode},
    {"ModelHasPcInputMode", ModelHasPcInputMode},
    {"ModelHasFullYuvRgbSelect", ModelHasFullYuvRgbSelect},
    {"ModelHasOptionRemoteKey", ModelHasOptionRemoteKey},
    {"ModelHasNoSignalImageFunction", ModelHasNoSignalImageFunction},
    {"ModelHasDisplayOrientation", ModelHasDisplayOrientation},
    {"ModelHasLongLifeMode", ModelHasLongLifeMode},
    {"ModelSupportsMeterCalibration", ModelSupportsMeterCalibration},
    {"ModelHasLuminanceLimit", ModelHasLuminanceLimit},
};

// What one model type must answer. The 35 digits in answers follow the order of kPredicates, so a
// new predicate needs a digit at the same place in each row. Rows 0 and 35 lie just outside the
// known types and show the answers for no model.
struct CatalogueRow {
    int modelType;
    // generation, group, input family, picture-mode family, white-balance form, present-time
    // variant, other-settings variant, layout feature set, tiling limit
    int columns[9];
    // one answer per predicate of kPredicates, in groups of five
    const char* answers;
};

// One row per model type, written out type by type (the catalogue itself holds the predicates
// as sets of types), so that a slip on either side shows as a mismatch.
const CatalogueRow kCatalogue[] = {
    {0, { 1, -1, -1, -1, -1, -1, -1, -1, 10}, "00011 00010 00000 10000 00101 01010 01010"},
    {1, { 0,  0,  0,  0,  0, -1,  0,  0,  5}, "11100 10010 00000 10000 00000 01010 00011"},
    {2, { 0,  0,  0,  0,  0, -1,  0,  0,  5}, "11100 10010 00000 10000 00000 01010 00011"},
    {3, { 0,  0,  0,  0,  0, -1,  0,  0,  5}, "11100 10010 00000 10000 00000 01010 00011"},
    {4, { 1,  1,  1,  1,  1,  1,  0,  1, 10}, "00011 10011 00000 11001 00101 01011 01011"},
    {5, { 1,  4,  4,  4,  4,  4,  4,  1, 10}, "00011 01010 10010 11100 00101 01011 01011"},
    {6, { 1,  4,  3,  4,  4,  4,  4,  1, 10}, "00011 01010 10000 11100 00101 01011 01011"},
    {7, { 1,  4,  4,  4,  4,  4,  4,  1, 10}, "00011 01010 10010 11100 00101 01011 01011"},
    {8, { 1,  4, 11,  4,  4,  8, 11,  1, 10}, "00011 01010 10010 11100 00101 11011 11011"},
    {9, { 1,  4, 11,  4,  4,  8, 11,  1, 10}, "00011 01110 10010 11100 00101 11011 11010"},
    {10, { 1,  4,  3,  4,  4,  4,  4,  5, 10}, "00011 10010 10000 11101 11101 01011 01011"},
    {11, { 1,  4,  3,  4,  4,  4,  4,  5, 10}, "00011 10010 10000 11101 11101 01011 01011"},
    {12, { 1,  4,  6,  4,  4,  4,  4,  1, 10}, "00011 01010 10000 11100 00101 01011 01011"},
    {13, { 1,  4,  7,  4,  4,  7,  4,  1, 10}, "00011 01010 10000 11100 00001 01011 01011"},
    {14, { 1,  1,  2,  2,  4,  8,  4,  1,  5}, "00011 00010 10000 10000 00101 01011 01011"},
    {15, { 1,  1,  2,  2,  4,  8,  4,  1,  5}, "00011 10010 10000 10000 00101 01011 10011"},
    {16, { 1,  1,  2,  2,  4,  8,  4,  1,  5}, "00011 10010 10000 10000 00101 01011 11011"},
    {17, { 1,  1,  2,  2,  4,  8,  4,  1,  5}, "00011 00010 10000 10000 00101 01011 11011"},
    {18, { 1,  1,  2,  2,  4,  8,  4,  1,  5}, "00011 00010 10000 10000 00101 01001 01001"},
    {19, { 1,  4, 12,  4,  4,  8, 11,  1,  5}, "00011 01010 10000 11100 00101 10110 11010"},
    {20, { 1,  4, 17,  4,  4,  8, 11, 16, 10}, "00011 01000 11001 11010 10111 10100 11000"},
    {21, { 1,  4, 13,  4,  4,  8, 11,  1, 10}, "00011 01010 10110 11100 00111 10010 11010"},
    {22, { 1,  4, 14,  4,  4,  8, 11,  1, 10}, "00011 01010 10110 11100 00111 10010 11010"},
    {23, { 1,  4, 16,  4,  4,  8, 11, 16, 10}, "00011 01010 10110 01100 10111 10010 11100"},
    {24, { 1,  4, 16,  4,  4,  8, 11, 16, 10}, "00011 01110 10110 01100 10111 10010 11100"},
    {25, { 1,  4, 17,  4,  4,  8, 11, 16, 10}, "00011 01000 11001 11010 10111 10100 11000"},
    {26, { 1,  4, 16,  4,  4,  8, 11, 16, 10}, "00011 01010 10110 01100 10111 10010 11100"},
    {27, { 1,  4, 16,  4,  4,  8, 11, 16, 10}, "00011 01110 10110 01100 10111 10010 11100"},
    {28, { 1,  4,  4,  4,  4,  8,  4,  1, 10}, "00011 01110 10010 11100 00101 01011 01011"},
    {29, { 1,  4,  1,  4,  4,  8, 10,  5, 10}, "00011 10011 00010 11101 11100 11011 01111"},
    {30, { 1,  4, 15,  4,  4,  8, 10,  5, 10}, "00011 10011 00010 11101 11100 11011 01111"},
    {31, { 1,  4, 15,  4,  4,  8, 10,  5, 10}, "00011 10011 00010 11101 11100 11011 01111"},
    {32, { 1,  1,  2,  2,  4,  4,  4,  1,  5}, "00011 00010 10000 10000 00101 01011 01011"},
    {33, {-1,  0,  0, -1, -1, -1,  0,  0, 10}, "11100 00010 00000 10000 00000 01010 00001"},
    {34, {-1,  0,  0, -1, -1, -1,  0,  0, 10}, "11100 00010 00000 10000 00000 01010 00001"},
    {35, { 1, -1, -1, -1, -1, -1, -1, -1, 10}, "00011 00010 00000 10000 00101 01010 01010"},
};

// Turns the digits into answers and skips everything else, so the blanks between the groups of
// five are only for reading.
std::vector<bool> Answers(const char* text)
{
    std::vector<bool> answers;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '0' || *c == '1') {
            answers.push_back(*c == '1');
        }
    }
    return answers;
}

}  // namespace

TEST(ModelCatalog, EveryModelTypeAnswersItsRowForEveryColumnAndPredicate)
{
    for (const CatalogueRow& row : kCatalogue) {
        // Sets the global model type for this round only. The functions below would otherwise
        // answer for whatever type was set before.
        ScopedModelType scoped(row.modelType);
        SCOPED_TRACE("model type " + std::to_string(row.modelType));
        EXPECT_EQ(GetModelGeneration(), row.columns[0]);
        EXPECT_EQ(GetModelGroup(), row.columns[1]);
        EXPECT_EQ(GetInputFamily(), row.columns[2]);
        // Backup input shares the column of the normal input family, so the two functions must
        // agree for each type.
        EXPECT_EQ(GetInputFamilyForBackupInput(), row.columns[2]);
        EXPECT_EQ(GetPictureModeFamily(), row.columns[3]);
        EXPECT_EQ(GetWhiteBalanceCommandForm(), row.columns[4]);
        EXPECT_EQ(GetPresentTimeVariant(), row.columns[5]);
        EXPECT_EQ(GetOtherPanelVariant(), row.columns[6]);
        EXPECT_EQ(GetLayoutFeatureSet(), row.columns[7]);
        // Built after the model type is set, since the limit takes no argument and has to follow
        // the current type.
        const TilingMatrixLimit limit;
        EXPECT_EQ(limit.maxHorizontal, row.columns[8]);
        EXPECT_EQ(limit.maxVertical, row.columns[8]);

        const std::vector<bool> answers = Answers(row.answers);
        // Stops at a row with a digit too many or too few. Without this the loop could read past
        // the end of kPredicates, or silently skip its last entries.
        ASSERT_EQ(answers.size(), std::size(kPredicates));
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(kPredicates[i].function(), answers[i]) << kPredicates[i].name;
        }
    }
}

// An unknown type is handled as second generation with a tiling limit of 10, but belongs to no
// group or input family. The values lie just outside the known range of 1 to 34 and far from it.
TEST(ModelCatalog, ValuesOutsideTheCatalogueAnswerLikeNoModel)
{
    for (int modelType : {-1, 0, 35, 1000}) {
        ScopedModelType scoped(modelType);
        EXPECT_EQ(GetModelTypeName(modelType), "ModelType_Unknown");
        EXPECT_FALSE(IsFirstGenerationModel());
        EXPECT_TRUE(IsSecondGenerationModel());
        EXPECT_EQ(GetModelGeneration(), 1);
        EXPECT_EQ(GetModelGroup(), -1);
        EXPECT_EQ(GetInputFamily(), -1);
        EXPECT_EQ(TilingMatrixLimit().maxHorizontal, 10);
    }
}

TEST(ModelCatalog, ReverseScanIsFrameControlWithoutTheFrameDelayModels)
{
    // Type 20 shows the difference directly, as it has frame control but no reverse scan. The
    // scope also covers the loop below, which assigns the global itself, and restores the old
    // value at the end.
    ScopedModelType scoped(20);
    EXPECT_TRUE(ModelHasFrameControl());
    EXPECT_FALSE(ModelHasReverseScan());
    for (int modelType = 1; modelType <= 34; ++modelType) {
        ModelType = modelType;
        // The types left out are 20 and 23 to 27. For the rest the two predicates must give the
        // same answer, yes or no.
        const bool frameDelayModel = modelType == 20 || (modelType >= 23 && modelType <= 27);
        EXPECT_EQ(ModelHasReverseScan(), ModelHasFrameControl() && !frameDelayModel) << modelType;
    }
}

TEST(ModelCatalog, EveryModelTypeHasItsOwnName)
{
    std::set<std::string> names;
    for (int modelType = 1; modelType <= 34; ++modelType) {
        const std::string name = GetModelTypeName(modelType);
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name, "ModelType_Unknown");
        // insert reports false in second when the name is already in the set, so two types sharing
        // a name fail here.
        EXPECT_TRUE(names.insert(name).second) << name;
    }
}

// Type 3 is a first-generation model, so before a device is connected the program answers as for
// that generation.
TEST(ModelCatalog, StartsOnModelTypeThreeBeforeAnyConnection)
{
    EXPECT_EQ(ModelType.load(), 3);
    EXPECT_EQ(ConnectionMode.load(), 0);
    EXPECT_EQ(ServiceMode.load(), 0);
    EXPECT_TRUE(IsFirstGenerationModel());
    EXPECT_EQ(GetModelGeneration(), 0);
}

// Scopes nest: leaving the inner block brings back type 20 and not the starting value, and only
// the end of the outer block returns to 3. The connection mode is restored independently of the
// model type.
TEST(ModelCatalog, ScopedValuesRestoreWhatWasThere)
{
    {
        ScopedModelType outer(20);
        {
            ScopedModelType inner(33);
            ScopedConnectionMode offline(kConnectionModeOffline);
            EXPECT_EQ(ModelType.load(), 33);
            EXPECT_EQ(ConnectionMode.load(), 3);
        }
        EXPECT_EQ(ModelType.load(), 20);
        EXPECT_EQ(ConnectionMode.load(), 0);
    }
    EXPECT_EQ(ModelType.load(), 3);
}

namespace {

// Expected bytes for each code. The A maps of picture mode, gamma and colour temperature belong to
// the first generation, where code and byte are equal; the B maps serve the other types.
const CodeByteMap kPictureModeMapA{{1, 1}, {3, 3}, {4, 4}, {5, 5}};
const CodeByteMap kPictureModeMapB{{6, 0}, {7, 1}, {8, 2}, {9, 3}, {10, 4}, {11, 5}, {12, 6}};
const CodeByteMap kGammaMapA{{1, 1}, {4, 4}, {7, 7}, {8, 8}};
// Here the byte is the code minus 9, so 13 gives 4.
const CodeByteMap kGammaMapB{{9, 0}, {10, 1}, {11, 2}, {12, 3}, {13, 4}};
const CodeByteMap kColorTemperatureMapA{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
// These bytes follow no fixed offset: 9 gives 0 but 10 gives 3, so the map cannot be replaced by a
// subtraction.
const CodeByteMap kColorTemperatureMapB{{9, 0}, {10, 3}, {11, 4}, {12, 6}};
const ZoomByteMap kAspectMapA{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
// The byte is the code minus 4, and code 5 is left out, so byte 1 does not occur.
const ZoomByteMap kAspectMapB{{4, 0}, {6, 2}, {7, 3}, {8, 4}, {9, 5}};

}  // namespace

// Three of the maps are selected by generation, while the aspect map is selected by the Dravin
// types. The loop includes 0 and 35, so unknown types are covered too: they get the B maps, except
// for aspect, where they get A.
TEST(ModelCatalog, CodeMapsFollowTheirSelectingFamily)
{
    for (int modelType = 0; modelType <= 35; ++modelType) {
        ScopedModelType scoped(modelType);
        SCOPED_TRACE("model type " + std::to_string(modelType));
        // Spelled out as types 1 to 3, because IsFirstGenerationModel also answers yes for 33 and
        // 34, which nevertheless use the B maps here.
        const bool firstGeneration = modelType >= 1 && modelType <= 3;
        const bool dravin = modelType == 33 || modelType == 34;
        EXPECT_EQ(GetPictureModeCodeMap(), firstGeneration ? kPictureModeMapA : kPictureModeMapB);
        EXPECT_EQ(GetGammaCodeMap(), firstGeneration ? kGammaMapA : kGammaMapB);
        EXPECT_EQ(GetColorTemperatureCodeMap(), firstGeneration ? kColorTemperatureMapA : kColorTemperatureMapB);
        EXPECT_EQ(GetAspectCodeMap(), dravin ? kAspectMapB : kAspectMapA);
    }
}

TEST(ModelCatalog, CodeMapEdgeCases)
{
    {
        // A Dravin type takes the B map for gamma as well as for aspect, although the two are
        // selected by different rules.
        ScopedModelType dravin(33);
        EXPECT_EQ(GetGammaCodeMap().count(1), 0u);  // generation -1 is not the first generation
        EXPECT_EQ(GetGammaCodeMap().at(13), 4);
        EXPECT_EQ(GetAspectCodeMap().at(9), 5);
    }
    {
        // The reverse case: a first-generation type gets the A maps, so aspect code 4, the first
        // one of the B map, must be absent.
        ScopedModelType firstGeneration(2);
        EXPECT_EQ(GetAspectCodeMap().count(4), 0u);
        EXPECT_EQ(GetColorTemperatureCodeMap().at(0), 0);  // user is a real code, not "unknown"
    }
    // The maps are built once; callers may keep the reference.
    EXPECT_EQ(&GetGammaCodeMap(), &GetGammaCodeMap());
}

TEST(ModelCatalog, LayoutTitleKeyFollowsTheCommandSet)
{
    for (int modelType = 0; modelType <= 35; ++modelType) {
        ScopedModelType scoped(modelType);
        // The five types of the binary command set share one title. Unlike the gamma map, the
        // title puts 33 and 34 together with types 1 to 3, and the unknown types 0 and 35 take the
        // other key.
        const bool binary = (modelType >= 1 && modelType <= 3) || modelType == 33 || modelType == 34;
        // Compares the characters, since two equal C strings may have different addresses.
        EXPECT_STREQ(GetLayoutTitleKey(), binary ? "Layout.Title_Orvel" : "Layout.Title_Pellar") << modelType;
    }
}
