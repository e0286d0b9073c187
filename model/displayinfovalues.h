#pragma once
// The value texts of the display-information file (.dsi) in both directions: the writer turns
// codes into texts, the reader turns texts back into codes and stores them through the device's
// own setters. Texts are compared with ASCII letter case ignored, whole text against whole text.
// Every routine that takes a device does nothing when the device is null.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class CDisplayDevice;
class COrvelDisplayDevice;
class CPellarDisplayDevice;

struct CodeText {
    int code;
    const char* text;
};

// The text of a code in a table; null when the code has none.
const char* FindTextOfCode(std::span<const CodeText> table, int code);
// The code of the first row whose text equals the text (letter case ignored).
std::optional<int> FindCodeOfText(std::span<const CodeText> table, std::string_view text);

// Writer-side texts by code; null for a code without text.
const char* GetInputText(int inputCode);
const char* GetPictureModeText(int pictureModeCode);
const char* GetColorTemperatureText(int colorTemperatureCode);
const char* GetGammaText(int gammaCode);
// The colour-matching function of a picture mode: its number (0-2) on models that match colours
// by twelve axes, else "ON" or "OFF".
std::string GetColorMatchingFunctionText(int function);

// Small tables shared by writer and reader.
extern const std::span<const CodeText> kBackupInputTexts;        // BackupInputSource
extern const std::span<const CodeText> kAspectTexts;             // "Full" ... "V fit"
extern const std::span<const CodeText> kLevelTexts;              // "Off", "Low", "Mid", "High"
extern const std::span<const CodeText> kEnhanceLevelTexts;       // "Low", "High"
extern const std::span<const CodeText> kInputChangeModeTexts;    // "Off", "Quick", "Normal", "On"
extern const std::span<const CodeText> kBackupSettingModeTexts;  // "OFF", "Quick", "Normal", "ON"
extern const std::span<const CodeText> kChangingModeTexts;       // "NormalSpeed", "HighSpeed"
extern const std::span<const CodeText> kEcoModeTexts;            // "Custom", "ON", "InputDetection"
extern const std::span<const CodeText> kVeltrunkOutTexts;        // VeltrunkOutSelect
extern const std::span<const CodeText> kLanguageTexts;           // OSDLanguage
extern const std::span<const CodeText> kWeekDayTexts;            // WeekDays
extern const std::span<const CodeText> kInitialInputTexts;       // first-generation initial input
extern const std::span<const CodeText> kZoomModeTexts;           // first-generation zoom mode
extern const std::span<const CodeText> kYuvRgbTexts;             // "YUV", "RGB"

// Numbers of the file. A value that is empty or not a number gives nothing, so a mangled value
// leaves its setting as it was instead of storing 0.
std::optional<int> ParseFileNumber(std::string_view text);
// A decimal fraction (gains): white space around it, optional sign, digits, optional fraction and
// exponent, nothing else; finite values only.
std::optional<double> ParseFileFraction(std::string_view text);
// The three four-character fields of a twelve-character value ("0005-0100000" gives 5, -10, 0).
// False, with nothing filled, for a text of another length; a field that is not a number is empty.
bool SplitTwelveCharacterValue(std::string_view text, std::array<std::optional<int>, 3>& fields);

// Reader routines: the texts the writer writes for the current model's families map back to
// the same codes.
int ParseInputName(std::string_view text);  // InputCode of the current input family, or -1
int ParsePictureModeName(CDisplayDevice* device, std::string_view text);
int ParseColorTemperatureName(CDisplayDevice* device, std::string_view text);
int ParseGammaName(CDisplayDevice* device, std::string_view text);
int ApplyWhiteBalanceSetting(CDisplayDevice* device, std::string_view colorTemperature, int gainR, int gainG,
                             int gainB, int offsetR, int offsetG, int offsetB);
int ParseColorEnhancementName(CPellarDisplayDevice* device, std::string_view text);
int ParseRefineEnhancerName(CPellarDisplayDevice* device, std::string_view text);
int ParseEnhanceLevelName(CPellarDisplayDevice* device, std::string_view text);
int ParseColorMatchingValue(CPellarDisplayDevice* device, int color, std::string_view text);
int ParseInitialInputName(COrvelDisplayDevice* device, std::string_view text);
int ParseZoomModeName(COrvelDisplayDevice* device, std::string_view text);

// Longest IP address text the reader takes.
inline constexpr size_t kMaxAddressLength = 15;

// A free-standing device of the model code's generation, or null for an unknown code. A non-empty
// address (at most kMaxAddressLength characters) opens a LAN connection record with it; a display
// ID of 1-100 and a given name are stored.
std::unique_ptr<CDisplayDevice> CreateDeviceFromModelCode(std::string_view modelCode, std::string_view address,
                                                          int displayId, const std::string* displayName);
