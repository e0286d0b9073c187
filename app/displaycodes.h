#pragma once
// The int codes in which the device model, the command controls, the settings pages, the
// display-information file and the operation log exchange display settings.
//
// First-generation codes are small numbers. Second-generation input codes carry a family base
// (100 ... 980) and second-generation colour temperatures and gammas carry bit 0x100, so a code
// alone tells its generation. -1 is an unknown code wherever a lookup returns one.
//
// The four code sets below are arithmetic codes (base plus place, flag bit), so they are plain
// enums on int; the small closed sets further down are scoped enums on int. A value outside an
// enumeration's list can still be held (and is refused by whoever checks it).

#include <type_traits>

inline constexpr int kUnknownCode = -1;
inline constexpr int kSecondGenerationCodeFlag = 0x100;

// A display input. Second-generation codes: the family base (GetInputFamilyBase) plus the
// input's place in the family's list.
enum InputCode : int {
    InputUnknown = -1,
    InputOff = 0,  // used only as a name
    InputVideo = 1,
    InputDvdHd = 2,  // component
    InputPc = 3,
    InputHdmi = 4,
    InputDvi = 5,
    InputHdmi2 = 7,         // model types 33 and 34 only
    InputDisplayPort = 9,   // model types 33 and 34 only
    InputUsb = 11,          // a name only; no list offers it
};

// Base code of an input family's list; -1 for a family without a list (0, 5, 8, 9, 10, other).
// The base is not the family number: family 6 has base 500, family 11 base 700.
int GetInputFamilyBase(int inputFamily);
// Number of inputs in a family's list; 0 for a family without a list.
int GetInputFamilyInputCount(int inputFamily);
// The family whose list holds a second-generation input code; -1 for any other code.
int GetInputFamilyOfCode(int inputCode);

// A picture mode; the key of a picture setting.
enum PictureModeCode : int {
    PictureModeUnknown = -1,
    // first generation
    PictureModeSrgb = 1,
    PictureModeHighBright = 3,
    PictureModeStandard = 4,
    PictureModeCinema = 5,
    // model types 33, 34
    PictureModeDravinPersonal = 6,
    PictureModeDravinVivid = 7,
    PictureModeDravinNatural = 8,
    PictureModeDravinStandard = 9,
    PictureModeDravinMovie = 10,
    PictureModeDravinPhoto = 11,
    PictureModeDravinEnergySaving = 12,
    // picture-mode family 1
    PictureModeF1Standard = 100,
    PictureModeF1Dynamic = 101,
    PictureModeF1Cinema = 102,
    // picture-mode family 2 (listed in the order dynamic, standard, cinema)
    PictureModeF2Standard = 200,
    PictureModeF2Dynamic = 201,
    PictureModeF2Cinema = 202,
    // picture-mode family 4
    PictureModeF4Signage1 = 300,
    PictureModeF4Signage2 = 301,
    PictureModeF4Standard = 302,
    PictureModeF4Surveillance = 303,
    PictureModeF4Graphic = 304,
    PictureModeF4DicomSimulation = 305,
};

// First picture-mode code of a second-generation picture-mode family (1: 100, 2: 200, 4: 300);
// -1 for any other family. A mode's index in its command is its code less this base.
int GetPictureModeFamilyBase(int pictureModeFamily);

// A colour temperature; the key of a white-balance setting.
enum ColorTemperatureType : int {
    ColorTempUnknown = -1,
    // model types 1-3; 0 (user) is a valid code, not "unknown"
    ColorTempUser = 0,
    ColorTemp3000K = 1,
    ColorTemp4000K = 2,
    ColorTemp5000K = 3,
    ColorTemp6500K = 4,
    ColorTemp7500K = 5,
    ColorTemp9300K = 6,
    ColorTemp10000K = 7,
    ColorTempNative = 8,
    // model types 33, 34 (the model list offers Custom alone; the setter accepts all four)
    ColorTempCustom = 9,
    ColorTempCool = 10,
    ColorTempNormal = 11,
    ColorTempWarm = 12,
    // second generation
    ColorTempG2_3200K = 256,
    ColorTempG2_4000K = 257,
    ColorTempG2_5000K = 258,
    ColorTempG2_6500K = 259,
    ColorTempG2_7500K = 260,
    ColorTempG2_9300K = 261,
    ColorTempG2_10700K = 262,
    ColorTempG2_Native = 263,
    ColorTempG2_User1 = 264,
    ColorTempG2_User2 = 265,
};

// A gamma curve.
enum GammaType : int {
    GammaUnknown = -1,
    // model types 1-3
    GammaNative = 1,
    Gamma22 = 4,
    GammaS = 7,
    Gamma24 = 8,
    // model types 33, 34
    GammaDravinNative = 9,
    GammaDravin22 = 10,
    GammaDravin24 = 11,
    GammaDravinS = 12,
    GammaDravinDicom = 13,
    // second generation
    GammaG2_20 = 256,
    GammaG2_22 = 257,
    GammaG2_24 = 258,
    GammaG2_26 = 259,
    GammaG2_Native = 260,
    GammaG2_Dicom = 261,
};

// True for a code that carries the second-generation flag (colour temperature or gamma).
constexpr bool HasSecondGenerationFlag(int code)
{
    return code >= 0 && (code & kSecondGenerationCodeFlag) != 0;
}

// Aspect of an input (second generation).
enum AspectCode : int {
    AspectFull = 0,
    AspectNormal = 1,  // 4:3
    AspectZoom1 = 2,
    AspectZoom2 = 3,
    AspectNative = 4,
    AspectHFit = 5,
    AspectVFit = 6,
};

// Zoom mode of a first-generation display (one byte).
enum ZoomModeCode : int {
    ZoomNormal = 0,  // model types 1-3 from here ...
    ZoomCustom = 1,
    ZoomReal = 2,
    ZoomFull = 3,
    Zoom4To3 = 4,  // ... model types 33, 34 from here
    ZoomUnscaled = 6,
    ZoomWideScreen = 7,
    ZoomMovieExpand16To9 = 8,
    ZoomAuto = 9,
};

// Initial input of a first-generation display; its own numbering, not InputCode.
enum InitialInputCode : int {
    InitialInputOff = 0,
    InitialInputPc = 1,
    InitialInputDvdHd = 2,
    InitialInputHdmi = 3,
    InitialInputDvi = 4,
    InitialInputVideo = 5,
};

// Remote-control and console-button locks of a first-generation display.
enum LockState : int {
    LockNormal = 0,
    LockLocked = 1,
};

enum PowerState : int {
    PowerOff = 1,  // standby
    PowerOn = 2,
};

// The device's test-pattern type.
enum TestPatternCode : int {
    TestPatternUnknown = 0,
    TestPatternNone = 1,  // the display shows its input
    TestPatternExternal = 2,
    TestPatternRed = 3,
    TestPatternGreen = 4,
    TestPatternBlue = 5,
    TestPatternCyan = 6,
    TestPatternMagenta = 7,
    TestPatternYellow = 8,
    TestPatternVerticalColorBar = 9,
    TestPatternHorizontalColorBar = 10,
    TestPatternVerticalGrayScale = 11,
    TestPatternHorizontalGrayScale = 12,
    TestPatternCrossHatch1 = 13,
    TestPatternCrossHatch2 = 14,
    TestPatternCustom = 15,
    TestPatternBlack = 16,
};

// Colour matching: six colours (index 0-5) and twelve segments (index 0-11), always in this order.
enum ColorMatchingColor : int {
    MatchRed = 0,
    MatchGreen,
    MatchBlue,
    MatchCyan,
    MatchMagenta,
    MatchYellow,
    MatchReddishYellow,
    MatchGreenishYellow,
    MatchGreenishCyan,
    MatchBluishCyan,
    MatchBluishMagenta,
    MatchReddishMagenta,
};
inline constexpr int kColorMatchingColorCount = 6;
inline constexpr int kColorSegmentCount = 12;

// Enumerations of the second generation.
enum class InputChangeMode : int { Off = 0, Quick = 1, Normal = 2, On = 3 };

enum class ChangingMode : int { NormalSpeed = 0, HighSpeed = 1 };

enum class BackupInputSource : int {
    None = 0,
    Hdmi = 1,
    Hdmi2 = 2,
    Hdmi3 = 3,
    UsbC = 4,
    DisplayPort = 5,
    Veltrunk = 6,
    DviD1 = 7,
    DviD2 = 8,
    Pc = 9,
    Component = 10,
    Video = 11,
    UsbDisplay1 = 12,
    UsbDisplay2 = 13,
    UsbDisplay3 = 14,
    Sdi = 15,
    PlatformSlot = 16,
    Slot = 17,
};

enum class VeltrunkOutSelect : int { Off = 0, All = 1, Veltrunk = 2, DisplayPort = 3, Hdmi = 4, Dvi1 = 5, Dvi2 = 6 };

enum class OSDLanguage : int {
    EnglishUK = 0,
    German = 1,
    French = 2,
    Italian = 3,
    Spanish = 4,
    EnglishUS = 5,
    Chinese = 6,
    Japanese = 7,
    Russian = 8,
};

enum class WeekDays : int { Monday = 0, Tuesday = 1, Wednesday = 2, Thursday = 3, Friday = 4, Saturday = 5, Sunday = 6 };

enum class EnhanceLevelState : int { Low = 0, High = 1 };

enum class RefineEnhancerState : int { Off = 0, Low = 1, Mid = 2, High = 3 };

enum class ColorEnhancementState : int { Off = 0, Low = 1, Mid = 2, High = 3 };

// The int code of an enumeration value, for frames, files and names.
template <typename E>
    requires std::is_enum_v<E>
constexpr int EnumCode(E value)
{
    return static_cast<int>(value);
}
