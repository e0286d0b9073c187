/*
 * Translates between the numeric codes a display device holds and the texts used for them in
 * display-information files, and builds a device from a model code. Constant tables pair codes
 * with texts; one table often holds several model generations, so going from code to text needs
 * only the code, while going from text to code first picks a code range from the current model.
 * The Parse...Name functions look a text up and pass the code to a device setter, leaving the
 * device unchanged when the text is unknown; ParseInputName instead returns the code itself. The
 * model queries are global, so the right model must be selected before a text is parsed.
 */
#include "model/displayinfovalues.h"

#include "app/appglobals.h"
#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "app/utilities.h"
#include "model/modelcodetable.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/textfile.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The codes have gaps (no 6, 8 or 10), so this table is searched by code and cannot be indexed by
// position.
constexpr CodeText kFirstGenerationInputs[] = {
    {1, "VIDEO"}, {2, "DVD/HD"}, {3, "PC"}, {4, "HDMI"}, {5, "DVI"}, {7, "HDMI2"}, {9, "DISPLAYPORT"}, {11, "USB"},
};

// An input code of such a family is base plus the position of its text, so the order of each list
// is part of the data. Inserting a text in the middle shifts the code of every text after it;
// append instead.
struct InputFamilyTexts {
    int base;
    std::span<const char* const> texts;
};

constexpr const char* kInputs100[] = {"HDMI", "DISPLAYPORT", "VELTRUK", "DVI1", "DVI2", "PC", "COMPONENT", "VIDEO", "USB"};
constexpr const char* kInputs200[] = {"HDMI1", "HDMI2", "DVI", "PC", "VIDEO", "USB"};
constexpr const char* kInputs300[] = {"HDMI1", "HDMI2", "DVI", "PC", "COMPONENT", "VIDEO", "USB"};
constexpr const char* kInputs400[] = {"HDMI1", "HDMI2", "VELTRUK", "DVI", "PC", "COMPONENT", "VIDEO", "USB"};
constexpr const char* kInputs500[] = {"HDMI1", "HDMI2", "SDI", "DVI", "PC", "COMPONENT", "VIDEO", "USB"};
constexpr const char* kInputs600[] = {"QN1", "HDMI1", "HDMI2", "DVI", "PC", "COMPONENT", "VIDEO", "USB"};
constexpr const char* kInputs700[] = {"HDMI1", "HDMI2", "VELTRUK", "DVI", "PC", "VIDEO", "USB", "USB_MEMORYVIEWER"};
constexpr const char* kInputs800[] = {"HDMI1", "HDMI2", "DVI", "PC", "VIDEO", "USB", "USB_MEMORYVIEWER"};
constexpr const char* kInputs900[] = {"HDMI1", "HDMI2", "DISPLAYPORT", "VELTRUK", "DVI",
                                      "SLOT",  "PC",    "USB",         "USB_MEMORYVIEWER"};
// Positions differ even between similar families: "USB" is code 907 in the 900 list but 928 here,
// because "CASTBRIDGE" takes position 7.
constexpr const char* kInputs920[] = {"HDMI1", "HDMI2", "DISPLAYPORT", "VELTRUK", "DVI",
                                      "SLOT",  "PC",    "CASTBRIDGE",  "USB",     "USB_MEMORYVIEWER"};
constexpr const char* kInputs940[] = {"HDMI", "DISPLAYPORT", "VELTRUK", "DVI1", "DVI2", "PC", "USB"};
constexpr const char* kInputs960[] = {"HDMI1", "HDMI2",      "DISPLAYPORT", "VELTRUK",         "DVI",
                                      "SLOT",  "CASTBRIDGE", "USB",         "USB_MEMORYVIEWER"};
constexpr const char* kInputs980[] = {"HDMI1", "HDMI2",      "HDMI3", "USB-C",            "SLOT",
                                      "PC",    "CASTBRIDGE", "USB",   "USB_MEMORYVIEWER", "USB_WHITEBAORD"};

// From 900 on the bases are only 20 apart, so a list there must stay within 20 texts or its codes
// would run into the next family.
constexpr InputFamilyTexts kInputFamilies[] = {
    {100, kInputs100}, {200, kInputs200}, {300, kInputs300}, {400, kInputs400}, {500, kInputs500},
    {600, kInputs600}, {700, kInputs700}, {800, kInputs800}, {900, kInputs900}, {920, kInputs920},
    {940, kInputs940}, {960, kInputs960}, {980, kInputs980},
};

// Returns a pointer into the constant table, valid for the whole run, or null for a base without a
// list.
const InputFamilyTexts* FindInputFamily(int base)
{
    for (const InputFamilyTexts& family : kInputFamilies) {
        if (family.base == base)
            return &family;
    }
    return nullptr;
}

// Codes are unique but texts are not: "CINEMA" is 5, 102 and 202. A search by text therefore has
// to be limited to the range of one model family. Spelling counts as well: "STANDERD" and
// "Standard" are different names to the search.
constexpr CodeText kPictureModes[] = {
    {1, "sRGB"},         {3, "HIGH BRIGHT"}, {4, "STANDERD"},  {5, "CINEMA"},       {6, "Personal"},
    {7, "Vivid"},        {8, "Natural"},     {9, "Standard"},  {10, "Movie"},       {11, "Photo"},
    {12, "Energy saving"}, {100, "STANDERD"}, {101, "DYNAMIC"}, {102, "CINEMA"},     {200, "STANDERD"},
    {201, "DYNAMIC"},    {202, "CINEMA"},    {300, "SIGNAGE1"}, {301, "SIGNAGE2"},  {302, "STANDERD"},
    {303, "SURVEILLANCE"}, {304, "GRAPHIC"}, {305, "DICOM SIM"},
};

// Codes below 256 and those from 256 up form two separate sets. "4000" is 2 in the lower one and
// 257 in the upper one, so a text search must name the set.
constexpr CodeText kColorTemperatures[] = {
    {0, "USER"},    {1, "3000"},    {2, "4000"},    {3, "5000"},    {4, "6500"},     {5, "7500"},
    {6, "9300"},    {7, "10000"},   {8, "NATIVE"},  {9, "Custom"},  {10, "Cool"},    {11, "Normal"},
    {12, "Warm"},   {256, "3200"},  {257, "4000"},  {258, "5000"},  {259, "6500"},   {260, "7500"},
    {261, "9300"},  {262, "10700"}, {263, "NATIVE"}, {264, "USER1"}, {265, "USER2"},
};

// 2.6 and DICOM of the second generation are written too, so that no stored gamma is lost.
constexpr CodeText kGammas[] = {
    {1, "Native"},   {4, "2.2"},   {7, "S Gamma"}, {8, "2.4"},    {9, "Native"},   {10, "2.2"},
    {11, "2.4"},     {12, "S Gamma"}, {13, "DICOM"}, {256, "2.0"}, {257, "2.2"},   {258, "2.4"},
    {259, "2.6"},    {260, "Native"}, {261, "DICOM"},
};

// These codes are a numbering of their own, not input codes: "HDMI" is 1 here but 4 in the
// first-generation input table.
constexpr CodeText kBackupInputs[] = {
    {0, "OFF"},        {1, "HDMI"},         {2, "HDMI2"},        {3, "HDMI3"},   {4, "USB-C"},   {5, "DisplayPort"},
    {6, "Veltrunk"},   {7, "DVI1"},         {8, "DVI2"},         {9, "PC"},      {10, "COMPONENT"}, {11, "VIDEO"},
    {12, "USB Display"}, {13, "USB Display2"}, {14, "USB Display3"}, {15, "SDI"}, {16, "QN1"},     {17, "SLOT"},
};
constexpr CodeText kAspects[] = {{0, "Full"}, {1, "4:3"}, {2, "Zoom1"}, {3, "Zoom2"}, {4, "Native"}, {5, "H fit"}, {6, "V fit"}};
constexpr CodeText kLevels[] = {{0, "Off"}, {1, "Low"}, {2, "Mid"}, {3, "High"}};
// Not interchangeable with the level table above: "High" is 1 here and 3 there.
constexpr CodeText kEnhanceLevels[] = {{0, "Low"}, {1, "High"}};
constexpr CodeText kInputChangeModes[] = {{0, "Off"}, {1, "Quick"}, {2, "Normal"}, {3, "On"}};
constexpr CodeText kBackupSettingModes[] = {{0, "OFF"}, {1, "Quick"}, {2, "Normal"}, {3, "ON"}};
constexpr CodeText kChangingModes[] = {{0, "NormalSpeed"}, {1, "HighSpeed"}};
constexpr CodeText kEcoModes[] = {{0, "Custom"}, {1, "ON"}, {2, "InputDetection"}};
constexpr CodeText kVeltrunkOuts[] = {{0, "OFF"}, {1, "All"},  {2, "Veltrunk"}, {3, "DisplayPort"},
                                      {4, "HDMI"}, {5, "DVI1"}, {6, "DVI2"}};
constexpr CodeText kLanguages[] = {{0, "ENG(UK)"}, {1, "DEU"}, {2, "FRA"}, {3, "ITA"},    {4, "ESP"},
                                   {5, "ENG(US)"}, {6, "CHN"}, {7, "JPN"}, {8, "RUS"}};
constexpr CodeText kWeekDays[] = {{0, "MON"}, {1, "TUE"}, {2, "WED"}, {3, "THU"}, {4, "FRI"}, {5, "SAT"}, {6, "SUN"}};
constexpr CodeText kInitialInputs[] = {{0, "OFF"}, {1, "PC"}, {2, "DVD/HD"}, {3, "HDMI"}, {4, "DVI"}, {5, "VIDEO"}};
// Code 5 has no row, so looking it up gives null.
constexpr CodeText kZoomModes[] = {{0, "NORMAL"},   {1, "CUSTOM"},      {2, "REAL"},
                                   {3, "FULL"},     {4, "4:3"},         {6, "Unscaled"},
                                   {7, "Wide Screen"}, {8, "Movie Expand 16:9"}, {9, "Auto"}};
constexpr CodeText kYuvRgb[] = {{0, "YUV"}, {1, "RGB"}};

// These two types use the same device class as types 1 to 3, but have their own ranges in the
// shared tables: picture modes 6 to 12 and gammas 9 to 13. They must be tested before the general
// family or group lookup.
bool IsDravinModel()
{
    const int type = ModelType;
    return type == 33 || type == 34;
}

// The code of the text among the rows whose codes lie in [low, high].
std::optional<int> FindCodeInRange(std::span<const CodeText> table, std::string_view text, int low, int high)
{
    // Both bounds are inclusive and the first matching row wins. Only ASCII case is ignored;
    // blanks around the text are not trimmed here, so they prevent a match.
    for (const CodeText& row : table) {
        if (row.code >= low && row.code <= high && EqualsIgnoreAsciiCase(text, row.text))
            return row.code;
    }
    return std::nullopt;
}

// Shared body of the simple name parsers. A null device and an unknown text both give 0, so the
// caller cannot tell from the result whether anything was stored.
template <typename Device, typename Setter>
int StoreCodeOfText(Device* device, std::span<const CodeText> table, std::string_view text, Setter setter)
{
    if (device == nullptr)
        return 0;
    if (const std::optional<int> code = FindCodeOfText(table, text))
        (device->*setter)(*code);
    return 0;
}

}  // namespace

const std::span<const CodeText> kBackupInputTexts = kBackupInputs;
const std::span<const CodeText> kAspectTexts = kAspects;
const std::span<const CodeText> kLevelTexts = kLevels;
const std::span<const CodeText> kEnhanceLevelTexts = kEnhanceLevels;
const std::span<const CodeText> kInputChangeModeTexts = kInputChangeModes;
const std::span<const CodeText> kBackupSettingModeTexts = kBackupSettingModes;
const std::span<const CodeText> kChangingModeTexts = kChangingModes;
const std::span<const CodeText> kEcoModeTexts = kEcoModes;
const std::span<const CodeText> kVeltrunkOutTexts = kVeltrunkOuts;
const std::span<const CodeText> kLanguageTexts = kLanguages;
const std::span<const CodeText> kWeekDayTexts = kWeekDays;
const std::span<const CodeText> kInitialInputTexts = kInitialInputs;
const std::span<const CodeText> kZoomModeTexts = kZoomModes;
const std::span<const CodeText> kYuvRgbTexts = kYuvRgb;

// Returns null for an unknown code, so callers must check before using the result as a string.
const char* FindTextOfCode(std::span<const CodeText> table, int code)
{
    for (const CodeText& row : table) {
        if (row.code == code)
            return row.text;
    }
    return nullptr;
}

// Searches the whole table, so it suits only tables in which a text occurs once. For picture
// modes, color temperatures and gammas it would return the first generation that shares the text.
std::optional<int> FindCodeOfText(std::span<const CodeText> table, std::string_view text)
{
    return FindCodeInRange(table, text, INT_MIN, INT_MAX);
}

// Codes below 100 are looked up in the sparse table; higher ones are split into a family base and
// a position. For example, 903 in the 900 family is position 3, "VELTRUK". An unknown family or
// position gives null.
const char* GetInputText(int inputCode)
{
    if (inputCode < 100)
        return FindTextOfCode(kFirstGenerationInputs, inputCode);
    const InputFamilyTexts* family = FindInputFamily(GetInputFamilyBase(GetInputFamilyOfCode(inputCode)));
    if (family == nullptr)
        return nullptr;
    // A code can belong to a family and still lie past the end of its list: with base 200, code
    // 208 gives index 8, but there are only six texts.
    const int index = inputCode - family->base;
    if (index < 0 || static_cast<size_t>(index) >= family->texts.size())
        return nullptr;
    return family->texts[static_cast<size_t>(index)];
}

const char* GetPictureModeText(int pictureModeCode) { return FindTextOfCode(kPictureModes, pictureModeCode); }
const char* GetColorTemperatureText(int colorTemperatureCode) { return FindTextOfCode(kColorTemperatures, colorTemperatureCode); }
const char* GetGammaText(int gammaCode) { return FindTextOfCode(kGammas, gammaCode); }

// Models with color matching have more than two functions to tell apart, so the number itself is
// written: 2 becomes "2" there, but "ON" on other models.
std::string GetColorMatchingFunctionText(int function)
{
    if (ModelHasColorMatching())
        return std::to_string(function);
    return function != 0 ? "ON" : "OFF";
}

std::optional<int> ParseFileNumber(std::string_view text)
{
    // Blanks around a number do not change it: " 0" is 0 as " 50" is 50.
    const std::string_view number = TrimWhiteSpace(text);
    if (number.empty())
        return std::nullopt;
    // A malformed number in a file counts as a missing value: the parse error ends here and the
    // caller sees an empty optional.
    try {
        return ParseIntStrict(number);
    } catch (const ParseError&) {
        return std::nullopt;
    }
}

std::optional<double> ParseFileFraction(std::string_view text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
    std::string_view rest = TrimWhiteSpace(text);
    if (!rest.empty() && rest.front() == '+')
        rest.remove_prefix(1);
    // The first character must be able to start a decimal number. This keeps out words such as
    // "inf" and "nan", which std::from_chars would accept.
    if (rest.empty() || !(rest.front() == '-' || rest.front() == '.' || (rest.front() >= '0' && rest.front() <= '9')))
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    // The whole text must be consumed, so "1.5x" is rejected rather than read as 1.5. The finite
    // check catches "-inf", which passes the first-character test.
    if (result.ec != std::errc() || result.ptr != rest.data() + rest.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Reads three fields of four characters. "0100  50abcd" gives 100, 50 and an empty third field,
// and still returns true, because the result only reports the length. With any other length the
// fields stay untouched.
bool SplitTwelveCharacterValue(std::string_view text, std::array<std::optional<int>, 3>& fields)
{
    if (text.size() != 12)
        return false;
    for (size_t field = 0; field < 3; ++field)
        fields[field] = ParseFileNumber(text.substr(field * 4, 4));
    return true;
}

// The inverse of GetInputText, but only within the current model's family: "HDMI2" is 7 for family
// 0 and 201 for base 200. Returns -1 when the name or the family is unknown.
int ParseInputName(std::string_view text)
{
    const int family = GetInputFamily();
    if (family == 0)
        return FindCodeOfText(kFirstGenerationInputs, text).value_or(-1);
    const InputFamilyTexts* row = FindInputFamily(GetInputFamilyBase(family));
    if (row == nullptr)
        return -1;
    for (size_t index = 0; index < row->texts.size(); ++index) {
        if (EqualsIgnoreAsciiCase(text, row->texts[index]))
            return row->base + static_cast<int>(index);
    }
    return -1;
}

// Picks the code range by model before searching, since the same name occurs in several families.
// "CINEMA" selects 5 in family 0, 102 with base 100 and 202 with base 200. An unknown name keeps
// the current mode and still returns 0.
int ParsePictureModeName(CDisplayDevice* device, std::string_view text)
{
    if (device == nullptr)
        return 0;
    std::optional<int> code;
    if (IsDravinModel()) {
        code = FindCodeInRange(kPictureModes, text, 6, 12);
    } else {
        const int family = GetPictureModeFamily();
        if (family == 0) {
            code = FindCodeInRange(kPictureModes, text, 1, 5);
        } else {
            const int base = GetPictureModeFamilyBase(family);
            // A negative base means there is no range to search, so the code stays empty and no
            // mode is selected.
            if (base >= 0)
                code = FindCodeInRange(kPictureModes, text, base, base + 99);
        }
    }
    if (code)
        device->SelectPictureMode(*code);
    return 0;
}

namespace {

// Limits the search to one of the two code sets: "6500" gives 259 for the second generation and 4
// otherwise.
std::optional<int> ColorTemperatureCodeOf(std::string_view text, bool secondGeneration)
{
    return secondGeneration ? FindCodeInRange(kColorTemperatures, text, 256, 511)
                            : FindCodeInRange(kColorTemperatures, text, 0, 255);
}

}  // namespace

int ParseColorTemperatureName(CDisplayDevice* device, std::string_view text)
{
    if (device == nullptr)
        return 0;
    if (const std::optional<int> code = ColorTemperatureCodeOf(text, IsSecondGenerationModel()))
        device->SetColorTemperature(*code);
    return 0;
}

// The same text maps to a different code per model: "2.2" is 10 for types 33 and 34, 4 in group 0
// and 257 in groups 1 and 4. Other groups store nothing. The casts matter because SetGamma is
// called on the concrete device classes.
int ParseGammaName(CDisplayDevice* device, std::string_view text)
{
    if (device == nullptr)
        return 0;
    if (IsDravinModel()) {
        auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
        if (orvel == nullptr)
            return -1;
        if (const std::optional<int> code = FindCodeInRange(kGammas, text, 9, 13))
            orvel->SetGamma(*code);
        return 0;
    }
    const int group = GetModelGroup();
    if (group == 0) {
        auto* orvel = dynamic_cast<COrvelDisplayDevice*>(device);
        const std::optional<int> code = FindCodeInRange(kGammas, text, 1, 8);
        if (orvel != nullptr && code)
            orvel->SetGamma(*code);
    } else if (group == 1 || group == 4) {
        auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
        const std::optional<int> code = FindCodeInRange(kGammas, text, 256, 511);
        if (pellar != nullptr && code)
            pellar->SetGamma(*code);
    }
    return 0;
}

int ApplyWhiteBalanceSetting(CDisplayDevice* device, std::string_view colorTemperature, int gainR, int gainG,
                             int gainB, int offsetR, int offsetG, int offsetB)
{
    if (device == nullptr)
        return 0;
    // Held until return, so that the temporary change of color temperature and the six values are
    // applied as one step for other users of this lock.
    const auto lock = device->Lock();
    // Must be read before the switch below, as it is the value to return to. Without a current
    // picture setting it stays empty and nothing is restored.
    const std::optional<int> current = device->GetCurrentPictureSetting() != nullptr ? device->GetColorTemperature()
                                                                                     : std::nullopt;
    // The color temperature has to be selected before the gains and offsets are set, so that they
    // are applied while it is the active one.
    if (const std::optional<int> code = ColorTemperatureCodeOf(colorTemperature, !IsFirstGenerationModel()))
        device->SetColorTemperature(*code);
    device->SetGainR(gainR);
    device->SetGainG(gainG);
    device->SetGainB(gainB);
    device->SetOffsetR(offsetR);
    device->SetOffsetG(offsetG);
    device->SetOffsetB(offsetB);
    // Puts back the earlier selection, so that loading values for one color temperature does not
    // leave the device switched to it.
    if (current)
        device->SetColorTemperature(*current);
    return 0;
}

int ParseColorEnhancementName(CPellarDisplayDevice* device, std::string_view text)
{
    return StoreCodeOfText(device, kLevels, text, &CPellarDisplayDevice::SetColorEnhancement);
}

int ParseRefineEnhancerName(CPellarDisplayDevice* device, std::string_view text)
{
    return StoreCodeOfText(device, kLevels, text, &CPellarDisplayDevice::SetRefineEnhancer);
}

int ParseEnhanceLevelName(CPellarDisplayDevice* device, std::string_view text)
{
    return StoreCodeOfText(device, kEnhanceLevels, text, &CPellarDisplayDevice::SetEnhanceLevel);
}

// Color must be 0 to 5, and the text must have exactly 12 characters, four for each component.
int ParseColorMatchingValue(CPellarDisplayDevice* device, int color, std::string_view text)
{
    std::array<std::optional<int>, 3> fields;
    if (device == nullptr || color < 0 || color > 5 || !SplitTwelveCharacterValue(text, fields))
        return 0;
    for (int component = 0; component < 3; ++component) {
        const std::optional<int>& value = fields[static_cast<size_t>(component)];
        // Components are checked one by one, so a bad one does not block the others. In "20482049
        // 0" the first and third are stored as 2048 and 0, while 2049 is over the limit and keeps
        // its old value.
        if (value && *value >= 0 && *value <= 2048)
            device->SetColorMatchingValue(color, component, *value);
    }
    return 0;
}

// On other models the text is ignored and 0 returned, the same result as after a successful store.
int ParseInitialInputName(COrvelDisplayDevice* device, std::string_view text)
{
    if (!IsFirstGenerationModel())
        return 0;
    return StoreCodeOfText(device, kInitialInputs, text, &COrvelDisplayDevice::SetInitialInput);
}

int ParseZoomModeName(COrvelDisplayDevice* device, std::string_view text)
{
    if (!IsFirstGenerationModel())
        return 0;
    return StoreCodeOfText(device, kZoomModes, text, &COrvelDisplayDevice::SetZoomMode);
}

// Returns a new device owned by the caller, or null when the model code is unknown. An unusable
// address, display id or name does not fail the call; that part is just left as the constructor
// set it.
std::unique_ptr<CDisplayDevice> CreateDeviceFromModelCode(std::string_view modelCode, std::string_view address,
                                                          int displayId, const std::string* displayName)
{
    const int modelType = FindModelTypeByCode(modelCode);
    if (modelType == 0)
        return nullptr;
    std::unique_ptr<CDisplayDevice> device;
    // The same split by type decides which casts succeed in ParseGammaName, so a new model type
    // has to fit both places.
    if ((modelType >= 1 && modelType <= 3) || modelType == 33 || modelType == 34)
        device = std::make_unique<COrvelDisplayDevice>(modelType, -1);
    else
        device = std::make_unique<CPellarDisplayDevice>(modelType, -1);
    // An empty or overlong address skips OpenLan altogether; it is not shortened to fit.
    if (!address.empty() && address.size() <= kMaxAddressLength) {
        ConnectionSettings settings;
        std::memcpy(settings.address, address.data(), address.size());
        settings.port = 0;
        device->OpenLan(settings);
    }
    // Only ids from 1 to 100 are taken over; 0 or 101, for example, leaves the id as it was.
    if (displayId >= 1 && displayId <= 100)
        device->SetDisplayId(displayId);
    // A null pointer means no name was given, whereas an empty string is passed on as a name.
    if (displayName != nullptr)
        device->SetDisplayName(*displayName);
    return device;
}
