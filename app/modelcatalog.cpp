/*
 * Answers model-dependent questions from two kinds of constant data: a row of family numbers per
 * model type and a bit mask per capability. A query for the current model loads ModelType, uses a
 * fixed answer when the value lies outside the catalogue, and otherwise reads its row or bit; the
 * code-map getters use such answers to pick one of two maps. Nothing here writes ModelType, and
 * each query loads it anew, so two calls in a row can answer for different models if it changes
 * between them. A new type needs a row, its range entries and a higher kModelTypeLast.
 */
#include "app/modelcatalog.h"

#include "app/stringtable.h"

#include "app/appglobals.h"

#include <array>
#include <initializer_list>

namespace {

// The model type is the index of its row. Rows are filled by position and the integer fields would
// accept each other's values without a compile error, so a field added or moved here has to be
// moved in all 35 rows too.
struct ModelRow {
    const char* name;
    int generation;
    int group;
    // Types 20 and 25 are the ones with 17 here, the same two that kInputFamily17Models lists, so
    // the rows and that set have to change together.
    int inputFamily;
    int pictureModeFamily;
    int whiteBalanceForm;
    int presentTimeVariant;
    int otherPanelVariant;
    // The types with 5 or 16 here are exactly those in kFrameControl, and the types with 5 are
    // exactly those in kReverseScan.
    int layoutFeatureSet;
    // Serves as the limit for both directions of the matrix; the rows hold either 5 or 10.
    int tilingLimit;
};

// Row 0 holds the answers for any value outside 1-34.
constexpr std::array<ModelRow, 35> kModelRows{{
    {"ModelType_Unknown", 1, -1, -1, -1, -1, -1, -1, -1, 10},
    {"Orvel Model 1", 0, 0, 0, 0, 0, -1, 0, 0, 5},
    {"Orvel Model 2", 0, 0, 0, 0, 0, -1, 0, 0, 5},
    {"Orvel Model 3", 0, 0, 0, 0, 0, -1, 0, 0, 5},
    {"Pellar Model 4", 1, 1, 1, 1, 1, 1, 0, 1, 10},
    {"Pellar Model 5", 1, 4, 4, 4, 4, 4, 4, 1, 10},
    {"Pellar Model 6", 1, 4, 3, 4, 4, 4, 4, 1, 10},
    {"Pellar Model 7", 1, 4, 4, 4, 4, 4, 4, 1, 10},
    {"Pellar Model 8", 1, 4, 11, 4, 4, 8, 11, 1, 10},
    {"Pellar Model 9", 1, 4, 11, 4, 4, 8, 11, 1, 10},
    {"Pellar Model 10", 1, 4, 3, 4, 4, 4, 4, 5, 10},
    {"Pellar Model 11", 1, 4, 3, 4, 4, 4, 4, 5, 10},
    {"Pellar Model 12", 1, 4, 6, 4, 4, 4, 4, 1, 10},
    {"Pellar Model 13", 1, 4, 7, 4, 4, 7, 4, 1, 10},
    {"Pellar Model 14", 1, 1, 2, 2, 4, 8, 4, 1, 5},
    {"Pellar Model 15", 1, 1, 2, 2, 4, 8, 4, 1, 5},
    {"Pellar Model 16", 1, 1, 2, 2, 4, 8, 4, 1, 5},
    {"Pellar Model 17", 1, 1, 2, 2, 4, 8, 4, 1, 5},
    {"Pellar Model 18", 1, 1, 2, 2, 4, 8, 4, 1, 5},
    {"Pellar Model 19", 1, 4, 12, 4, 4, 8, 11, 1, 5},
    {"Pellar Model 20", 1, 4, 17, 4, 4, 8, 11, 16, 10},
    {"Pellar Model 21", 1, 4, 13, 4, 4, 8, 11, 1, 10},
    {"Pellar Model 22", 1, 4, 14, 4, 4, 8, 11, 1, 10},
    {"Pellar Model 23", 1, 4, 16, 4, 4, 8, 11, 16, 10},
    {"Pellar Model 24", 1, 4, 16, 4, 4, 8, 11, 16, 10},
    {"Pellar Model 25", 1, 4, 17, 4, 4, 8, 11, 16, 10},
    {"Pellar Model 26", 1, 4, 16, 4, 4, 8, 11, 16, 10},
    {"Pellar Model 27", 1, 4, 16, 4, 4, 8, 11, 16, 10},
    {"Pellar Model 28", 1, 4, 4, 4, 4, 8, 4, 1, 10},
    {"Pellar Model 29", 1, 4, 1, 4, 4, 8, 10, 5, 10},
    {"Pellar Model 30", 1, 4, 15, 4, 4, 8, 10, 5, 10},
    {"Pellar Model 31", 1, 4, 15, 4, 4, 8, 10, 5, 10},
    {"Pellar Model 32", 1, 1, 2, 2, 4, 4, 4, 1, 5},
    {"Dravin Model 33", -1, 0, 0, -1, -1, -1, 0, 0, 10},
    {"Dravin Model 34", -1, 0, 0, -1, -1, -1, 0, 0, 10},
}};

bool IsCatalogued(int modelType)
{
    return modelType >= kModelTypeFirst && modelType <= kModelTypeLast;
}

const ModelRow& RowOf(int modelType)
{
    // The range test comes before the cast, so a negative type cannot become a huge index: -1, 0
    // and 35 all land on row 0.
    return kModelRows[IsCatalogued(modelType) ? static_cast<size_t>(modelType) : 0];
}

const ModelRow& CurrentRow()
{
    return RowOf(ModelType.load());
}

struct TypeRange {
    int first;
    int last;
};

// The model types for which a predicate holds, one bit per type, and its answer outside 1-34.
struct Capability {
    // Bit t stands for model type t, so bit 0 stays clear and the mask has room for types up to
    // 63.
    uint64_t types;
    // Kept apart from the mask because the answer out there differs by capability:
    // kSecondGeneration says true, in line with the generation 1 of row 0, while kFirstGeneration
    // says false.
    bool outside;
};

// Builds the mask from inclusive ranges. {{1, 3}, {33, 34}} sets bits 1, 2, 3, 33 and 34, which
// makes 0x60000000E. Overlapping ranges are harmless, since bits are only ever set.
constexpr Capability Types(std::initializer_list<TypeRange> ranges, bool outside)
{
    uint64_t mask = 0;
    for (const TypeRange& range : ranges) {
        for (int t = range.first; t <= range.last; ++t) {
            // The one has to be 64 bits wide before the shift; a 32-bit int cannot be shifted by
            // 33.
            mask |= uint64_t{1} << t;
        }
    }
    return {mask, outside};
}

bool Holds(const Capability& capability)
{
    // One load serves both the range test and the shift. With two, a change in between could turn
    // an untested value into the shift count.
    const int modelType = ModelType.load();
    if (!IsCatalogued(modelType)) {
        return capability.outside;
    }
    // For kFirstGeneration, type 33 shifts the mask down to binary 11 and gives true; type 4
    // leaves the lowest bit clear and gives false.
    return ((capability.types >> modelType) & 1u) != 0;
}

constexpr Capability kFirstGeneration = Types({{1, 3}, {33, 34}}, false);
constexpr Capability kSecondGeneration = Types({{4, 32}}, true);
constexpr Capability kLocalDimming = Types({{1, 4}, {10, 11}, {15, 16}, {29, 31}}, false);
constexpr Capability kDynamicBacklight = Types({{5, 9}, {12, 13}, {19, 28}}, false);
constexpr Capability kBeamtag = Types({{9, 9}, {24, 24}, {27, 28}}, false);
// All of 1-34 except 20 and 25, the types of kInputFamily17Models. It is not that set's plain
// opposite outside the range, where this one answers true and that one false.
constexpr Capability kDviInput = Types({{1, 19}, {21, 24}, {26, 34}}, true);
constexpr Capability kSecondDviInput = Types({{4, 4}, {29, 31}}, false);
constexpr Capability kHdmi2Input = Types({{5, 28}, {32, 32}}, false);
constexpr Capability kInputFamily17Models = Types({{20, 20}, {25, 25}}, false);
constexpr Capability kDisplayPortInput = Types({{21, 24}, {26, 27}}, false);
constexpr Capability kVeltrunkInput = Types({{5, 5}, {7, 9}, {21, 24}, {26, 31}}, false);
// Leaves out 23, 24, 26 and 27, the types whose input family is 16.
constexpr Capability kPcInput = Types({{1, 22}, {25, 25}, {28, 34}}, true);
constexpr Capability kBackupInput = Types({{4, 13}, {19, 31}}, false);
// This is kBackupInput without 4, 20 and 25; the last two answer true to
// ModelHasExtendedBackupInput.
constexpr Capability kBackupChangingMode = Types({{5, 13}, {19, 19}, {21, 24}, {26, 31}}, false);
constexpr Capability kDisplayIdAutoSetup = Types({{4, 4}, {10, 11}, {29, 31}}, false);
constexpr Capability kFrameControl = Types({{10, 11}, {20, 20}, {23, 27}, {29, 31}}, false);
constexpr Capability kReverseScan = Types({{10, 11}, {29, 31}}, false);
constexpr Capability kStoresDisplayName = Types({{4, 12}, {14, 32}}, true);
constexpr Capability kColorMatching = Types({{20, 27}}, false);
constexpr Capability kPowerSave = Types({{4, 28}, {32, 32}}, true);
constexpr Capability kExtendedStandbyPower = Types({{8, 9}, {19, 27}, {29, 31}}, false);
constexpr Capability kOneToOnePixelMode = Types({{1, 18}, {28, 34}}, true);
constexpr Capability kPcInputMode = Types({{19, 20}, {25, 25}}, false);
constexpr Capability kFullYuvRgbSelect = Types({{1, 17}, {19, 19}, {21, 24}, {26, 34}}, true);
constexpr Capability kOptionRemoteKey = Types({{4, 18}, {28, 32}}, false);
constexpr Capability kNoSignalImage = Types({{8, 9}, {15, 17}, {19, 27}}, false);
constexpr Capability kDisplayOrientation = Types({{4, 14}, {16, 32}}, true);
// Lists the same types as kDisplayPortInput, but as its own set, so an edit to one does not reach
// the other.
constexpr Capability kMultiInput = Types({{21, 24}, {26, 27}}, false);
constexpr Capability kLongLifeMode = Types({{23, 24}, {26, 27}, {29, 31}}, false);
constexpr Capability kMeterCalibration = Types({{1, 17}, {19, 19}, {21, 22}, {28, 32}}, true);
constexpr Capability kLuminanceLimit = Types({{1, 8}, {10, 18}, {28, 34}}, false);

// Tells 33 and 34 apart from types 1-3, which kFirstGeneration lumps together with them.
bool IsDravinSeries()
{
    const int modelType = ModelType.load();
    return modelType == 33 || modelType == 34;
}

}  // namespace

CModelService::~CModelService() = default;

std::string GetModelTypeName(int modelType)
{
    return RowOf(modelType).name;
}

int GetModelGeneration() { return CurrentRow().generation; }
int GetModelGroup() { return CurrentRow().group; }
int GetInputFamily() { return CurrentRow().inputFamily; }
int GetInputFamilyForBackupInput() { return GetInputFamily(); }
int GetPictureModeFamily() { return CurrentRow().pictureModeFamily; }
int GetWhiteBalanceCommandForm() { return CurrentRow().whiteBalanceForm; }
int GetPresentTimeVariant() { return CurrentRow().presentTimeVariant; }
int GetOtherPanelVariant() { return CurrentRow().otherPanelVariant; }
int GetLayoutFeatureSet() { return CurrentRow().layoutFeatureSet; }

// Takes a snapshot: both limits come from a single row, and an existing object keeps its numbers
// when the model type changes later.
TilingMatrixLimit::TilingMatrixLimit()
{
    const int limit = CurrentRow().tilingLimit;
    maxHorizontal = limit;
    maxVertical = limit;
}

// Not interchangeable with GetModelGeneration() == 0: for type 33 this is true while the
// generation is -1. The next two predicates read the same set, so an edit to it changes all three.
bool IsFirstGenerationModel() { return Holds(kFirstGeneration); }
bool UsesBinaryCommandSet() { return Holds(kFirstGeneration); }
bool IsFirstGenerationSeries() { return Holds(kFirstGeneration); }
bool IsSecondGenerationModel() { return Holds(kSecondGeneration); }
bool ModelSupportsAllNewAdjustmentData() { return Holds(kSecondGeneration); }
bool ModelHasLocalDimming() { return Holds(kLocalDimming); }
bool ModelHasDynamicBacklightControl() { return Holds(kDynamicBacklight); }
bool ModelHasBeamtag() { return Holds(kBeamtag); }
bool ModelHasDviInput() { return Holds(kDviInput); }
bool ModelHasSecondDviInput() { return Holds(kSecondDviInput); }
bool ModelHasHdmi2Input() { return Holds(kHdmi2Input); }
// Shares its set with ModelHasSlotInput and ModelHasExtendedBackupInput; a type that has only one
// of these features would need a set of its own.
bool ModelHasHdmi3AndUsbCInputs() { return Holds(kInputFamily17Models); }
bool ModelHasDisplayPortInput() { return Holds(kDisplayPortInput); }
bool ModelHasVeltrunkInput() { return Holds(kVeltrunkInput); }
bool ModelHasSlotInput() { return Holds(kInputFamily17Models); }
bool ModelHasPcInput() { return Holds(kPcInput); }
bool ModelHasBackupInput() { return Holds(kBackupInput); }
bool ModelHasBackupChangingMode() { return Holds(kBackupChangingMode); }
bool ModelHasExtendedBackupInput() { return Holds(kInputFamily17Models); }
bool ModelSupportsDisplayIdAutoSetup() { return Holds(kDisplayIdAutoSetup); }
bool ModelHasFrameControl() { return Holds(kFrameControl); }
bool ModelHasReverseScan() { return Holds(kReverseScan); }
bool ModelStoresDisplayName() { return Holds(kStoresDisplayName); }
bool ModelHasColorMatching() { return Holds(kColorMatching); }
bool ModelHasPowerSave() { return Holds(kPowerSave); }
bool ModelHasExtendedStandbyPower() { return Holds(kExtendedStandbyPower); }
bool ModelHasOneToOnePixelMode() { return Holds(kOneToOnePixelMode); }
bool ModelHasPcInputMode() { return Holds(kPcInputMode); }
bool ModelHasFullYuvRgbSelect() { return Holds(kFullYuvRgbSelect); }
bool ModelHasOptionRemoteKey() { return Holds(kOptionRemoteKey); }
bool ModelHasNoSignalImageFunction() { return Holds(kNoSignalImage); }
bool ModelHasDisplayOrientation() { return Holds(kDisplayOrientation); }
bool ModelHasLongLifeMode() { return Holds(kLongLifeMode); }
bool ModelHasMultiInput() { return Holds(kMultiInput); }
bool ModelSupportsMeterCalibration() { return Holds(kMeterCalibration); }
bool ModelHasLuminanceLimit() { return Holds(kLuminanceLimit); }

namespace {

// Two alternative code tables for one setting; the public getters choose between them by the
// current model on each call.
template <typename Map>
struct MapPair {
    Map a;
    Map b;
};

// Both maps of a pair are built together on first use; function-local statics make that safe
// against concurrent first calls.
const MapPair<CodeByteMap>& PictureModeMaps()
{
    // Bytes are distinct within each map, which a search from byte back to code relies on. Code 8
    // is byte 2 in the second map and does not exist in the first.
    static const MapPair<CodeByteMap> maps{
        {{1, 1}, {3, 3}, {4, 4}, {5, 5}},
        {{6, 0}, {7, 1}, {8, 2}, {9, 3}, {10, 4}, {11, 5}, {12, 6}},
    };
    return maps;
}

const MapPair<CodeByteMap>& GammaMaps()
{
    static const MapPair<CodeByteMap> maps{
        {{1, 1}, {4, 4}, {7, 7}, {8, 8}},
        {{9, 0}, {10, 1}, {11, 2}, {12, 3}, {13, 4}},
    };
    return maps;
}

const MapPair<CodeByteMap>& ColorTemperatureMaps()
{
    // Byte 3 means code 3 in the first map but code 10 in the second, so a byte has to be decoded
    // with the map of the model it belongs to.
    static const MapPair<CodeByteMap> maps{
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}},
        {{9, 0}, {10, 3}, {11, 4}, {12, 6}},
    };
    return maps;
}

const MapPair<ZoomByteMap>& AspectMaps()
{
    // The second map has neither code 5 nor byte 1, so a lookup in either direction has to allow
    // for a miss.
    static const MapPair<ZoomByteMap> maps{
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
        {{4, 0}, {6, 2}, {7, 3}, {8, 4}, {9, 5}},
    };
    return maps;
}

}  // namespace

// The reference stays valid for the program's run, but one held across a model change still names
// the earlier model's map.
const CodeByteMap& GetPictureModeCodeMap()
{
    const auto& maps = PictureModeMaps();
    // Only types 1-3 have family 0. Types 33 and 34 have -1 and so take the second map, as do
    // values outside the catalogue.
    return GetPictureModeFamily() == 0 ? maps.a : maps.b;
}

const CodeByteMap& GetGammaCodeMap()
{
    const auto& maps = GammaMaps();
    // Compares the generation instead of calling IsFirstGenerationModel, which is also true for 33
    // and 34 and would hand them the first map.
    return GetModelGeneration() == 0 ? maps.a : maps.b;
}

const CodeByteMap& GetColorTemperatureCodeMap()
{
    const auto& maps = ColorTemperatureMaps();
    return GetModelGeneration() == 0 ? maps.a : maps.b;
}

const ZoomByteMap& GetAspectCodeMap()
{
    const auto& maps = AspectMaps();
    // Splits differently from the other code maps: second-generation types and values outside the
    // catalogue share the first map with types 1-3 here.
    return IsDravinSeries() ? maps.b : maps.a;
}

const char* GetLayoutTitleKey()
{
    // Types 4-32 get the second key, and so does a value outside the catalogue, because both tests
    // are false for it.
    return IsFirstGenerationModel() || IsDravinSeries() ? StringKey("Layout.Title_Orvel") : StringKey("Layout.Title_Pellar");
}

// The key is chosen at the time of the call, so a title already loaded does not follow a later
// model change.
void LoadLayoutTitle(std::string& text)
{
    LoadStringByKey(GetLayoutTitleKey(), text);
}
