#pragma once
// The model catalogue: everything that depends on the model type of the wall. Apart from
// GetModelTypeName, every function answers for the current ModelType (app/appglobals.h), is a
// plain table lookup and may be called from any thread.
//
// Model types 1-3 are the first-generation series (binary command set), 4-32 the second
// generation (text command set), 33 and 34 the Dravin series, which also speaks the binary
// set but has generation -1.

#include <cstdint>
#include <map>
#include <string>

// Stateless; one program-wide instance exists beside the application object.
class CModelService {
public:
    virtual ~CModelService();
};

inline constexpr int kModelTypeFirst = 1;
inline constexpr int kModelTypeLast = 34;

// The name of a model type for the operation log, messages and files; "ModelType_Unknown"
// outside 1-34. Every type has its own distinct name.
std::string GetModelTypeName(int modelType);

// Family numbers of the current model type; -1 where a model has none (and for every value
// outside 1-34, except GetModelGeneration, which gives 1 there).
int GetModelGeneration();            // 0 first generation, 1 second, -1 Dravin
int GetModelGroup();                 // 0 first-generation pages, 1 second without colour matching, 4 other second
int GetInputFamily();                // input list and codes (app/displaycodes.h)
int GetInputFamilyForBackupInput();  // same as GetInputFamily
int GetPictureModeFamily();          // picture-mode codes (app/displaycodes.h)
int GetWhiteBalanceCommandForm();    // 0 first-generation set, 1 drive commands, 4 gain commands
int GetPresentTimeVariant();         // clock and schedule form; -1 none
int GetOtherPanelVariant();          // other-settings page and DVI-D power-management rows
int GetLayoutFeatureSet();           // tiling features; 16 adds the frame delay 0-4

// Largest tiling matrix of the current model type.
struct TilingMatrixLimit {
    TilingMatrixLimit();
    int maxHorizontal = 0;
    int maxVertical = 0;
};

// Capability predicates of the current model type.
bool IsFirstGenerationModel();
bool UsesBinaryCommandSet();
bool IsFirstGenerationSeries();
bool IsSecondGenerationModel();
bool ModelSupportsAllNewAdjustmentData();
bool ModelHasLocalDimming();
bool ModelHasDynamicBacklightControl();
bool ModelHasBeamtag();
bool ModelHasDviInput();
bool ModelHasSecondDviInput();
bool ModelHasHdmi2Input();
bool ModelHasHdmi3AndUsbCInputs();
bool ModelHasDisplayPortInput();
bool ModelHasVeltrunkInput();
bool ModelHasSlotInput();
bool ModelHasPcInput();
bool ModelHasBackupInput();
bool ModelHasBackupChangingMode();
bool ModelHasExtendedBackupInput();
bool ModelSupportsDisplayIdAutoSetup();
bool ModelHasFrameControl();
bool ModelHasReverseScan();
bool ModelStoresDisplayName();
bool ModelHasColorMatching();
bool ModelHasPowerSave();
bool ModelHasExtendedStandbyPower();
bool ModelHasOneToOnePixelMode();
bool ModelHasPcInputMode();
bool ModelHasFullYuvRgbSelect();
bool ModelHasOptionRemoteKey();
bool ModelHasNoSignalImageFunction();
bool ModelHasDisplayOrientation();
bool ModelHasLongLifeMode();
bool ModelHasMultiInput();
bool ModelSupportsMeterCalibration();
bool ModelHasLuminanceLimit();

// Maps from the program's codes to the one-byte values of the first-generation commands. A code
// missing from the map does not exist for the model; searching a value gives the code back.
using CodeByteMap = std::map<int, uint8_t>;
using ZoomByteMap = std::map<uint8_t, uint8_t>;
const CodeByteMap& GetPictureModeCodeMap();       // PictureModeCode -> byte
const CodeByteMap& GetGammaCodeMap();             // GammaType -> byte
const CodeByteMap& GetColorTemperatureCodeMap();  // ColorTemperatureType -> byte
const ZoomByteMap& GetAspectCodeMap();            // zoom-mode code -> byte

// String-table key of the layout window's title for the current model type; the window loads
// its text with LoadStringByKey.
const char* GetLayoutTitleKey();

// The wall layout window's title text for the current model type.
void LoadLayoutTitle(std::string& text);
