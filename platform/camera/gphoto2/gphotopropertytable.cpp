/*
 * Translates between the raw values a camera property carries, held as texts, and the texts or
 * numeric codes the program uses. Mappings ties a capability to its PTP property and to a kind.
 * Texts go through Text and Raw, which share the same tables, while codes go through RawOfCode and
 * CodeOfRaw. A value with no translation gives a parenthesised text or an empty optional, not an
 * error. The tables are function-local constants, built at first use and not changed afterwards,
 * so the pointers and references handed out stay valid and no call order is needed.
 */
#include "platform/camera/gphoto2/gphotopropertytable.h"

#include "platform/camera/cameramodule.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace maid;

namespace {

using Pairs = std::vector<std::pair<int64_t, const char*>>;

// Exposure times in 1/10000 s: the camera's 1/3-stop series, named as the camera names them.
const Pairs& ShutterTexts()
{
    // Lookups need an exact key, and the keys are rounded: 1/60 s is 166.67 units and stands as
    // 167. The Bulb key 0xFFFFFFFF needs the 64-bit key type to stay positive and match a raw text
    // of 4294967295.
    static const Pairs texts = {
        {5, "1/2000"},      {6, "1/1600"},      {8, "1/1250"},       {10, "1/1000"},    {13, "1/800"},
        {16, "1/640"},      {20, "1/500"},      {25, "1/400"},       {31, "1/320"},     {40, "1/250"},
        {50, "1/200"},      {63, "1/160"},      {80, "1/125"},       {100, "1/100"},    {125, "1/80"},
        {167, "1/60"},      {200, "1/50"},      {250, "1/40"},       {333, "1/30"},     {400, "1/25"},
        {500, "1/20"},      {667, "1/15"},      {769, "1/13"},       {1000, "1/10"},    {1250, "1/8"},
        {1667, "1/6"},      {2000, "1/5"},      {2500, "1/4"},       {3333, "1/3"},     {4000, "1/2.5"},
        {5000, "1/2"},      {6250, "1/1.6"},    {7692, "1/1.3"},     {10000, "1\""},    {13000, "1.3\""},
        {16000, "1.6\""},   {20000, "2\""},     {25000, "2.5\""},    {30000, "3\""},    {40000, "4\""},
        {50000, "5\""},     {60000, "6\""},     {80000, "8\""},      {100000, "10\""},  {130000, "13\""},
        {150000, "15\""},   {200000, "20\""},   {250000, "25\""},    {300000, "30\""},  {0xFFFFFFFF, "Bulb"},
    };
    return texts;
}

const Pairs& WhiteBalanceTexts()
{
    static const Pairs texts = {
        {2, "Auto"},   {4, "Sunny"},       {5, "Fluorescent"}, {6, "Incandescent"},
        {7, "Flash"},  {0x8010, "Cloudy"}, {0x8011, "Shade"},  {0x8013, "Measure"},
    };
    return texts;
}

const Pairs& CompressionTexts()
{
    static const Pairs texts = {
        {0, "JPEG Basic"}, {1, "JPEG Normal"},      {2, "JPEG Fine"},           {4, "RAW"},
        {5, "RAW + JPEG Basic"}, {6, "RAW + JPEG Normal"}, {7, "RAW + JPEG Fine"},
    };
    return texts;
}

const Pairs& FocusAreaTexts()
{
    // Two raw values share the text "Single-point". Raw takes the first match, so that text is
    // written as 2 even when the camera reported 0x8010; swapping the rows would change what is
    // written.
    static const Pairs texts = {
        {2, "Single-point"}, {0x8010, "Single-point"}, {0x8011, "Dynamic-area"}, {0x8012, "3D-tracking"},
        {0x8013, "Auto"},
    };
    return texts;
}

const Pairs& ExposureStepTexts()
{
    static const Pairs texts = {{0, "1/3 step"}, {1, "1/2 step"}};
    return texts;
}

// Image sizes of each model, large first.
const std::vector<std::pair<std::string, std::vector<std::string>>>& ModelSizes()
{
    // The position in each list carries meaning: Text labels the first size L, the second M and
    // the third S. The sizes must be spelled exactly as the raw value, with a lower-case x.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> sizes = {
        {"D5100", {"4928x3264", "3696x2448", "2464x1632"}},
        {"D5200", {"6000x4000", "4496x3000", "2992x2000"}},
        {"D5300", {"6000x4000", "4496x3000", "2992x2000"}},
        {"D5500", {"6000x4000", "4496x3000", "2992x2000"}},
        {"D7500", {"5568x3712", "4176x2784", "2784x1856"}},
    };
    return sizes;
}

// The program's codes of the unsigned and value-list capabilities and the raw values behind them.
struct CodeTable {
    uint32_t capability;
    // Each pair is the program's code, then the raw value. Codes returns the first members in this
    // order.
    std::vector<std::pair<uint32_t, int64_t>> codes;
};

const std::vector<CodeTable>& CodeTables()
{
    // A mapping of kind Code or ValueList needs an entry here; without one Codes is empty and both
    // conversions find nothing. The two numbers may differ: exposure mode code 3 is raw 1, and raw
    // 3 is code 1.
    static const std::vector<CodeTable> tables = {
        // Program, aperture priority, shutter priority, manual.
        {kCapExposureMode, {{0, 2}, {1, 3}, {2, 4}, {3, 1}}},
        // Centre-weighted, matrix, spot, highlight-weighted.
        {kCapMeteringMode, {{0, 2}, {1, 3}, {2, 4}, {3, 0x8010}}},
        // AF-S, AF-C, AF-A, manual (fixed), manual (selected).
        {kCapAfMode, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // sRGB, Adobe RGB.
        {kCapColorSpace, {{0, 0}, {1, 1}}},
        // High, normal, low, off, extra high, auto.
        {kCapActiveDLighting, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {kCapNoiseReductionHighIso, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {kCapAutoDistortion, {{0, 0}, {1, 1}}},
        {kCapHdrMode, {{0, 0}, {1, 1}}},
    };
    return tables;
}

const CodeTable* CodeTableOf(uint32_t capability)
{
    for (const CodeTable& table : CodeTables()) {
        if (table.capability == capability) {
            return &table;
        }
    }
    return nullptr;
}

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Parses a whole raw text as an integer. Base 0 also accepts prefixes, so "0x8010" gives 32784 and
// "010" is read as octal 8.
std::optional<int64_t> Number(const std::string& raw)
{
    // Without this check an empty text would pass the end test below and count as 0.
    if (raw.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long long value = std::strtoll(raw.c_str(), &end, 0);
    // Trailing characters reject the text, so "12a" is not taken as 12.
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

// Null means the property has no text table; image size, f-number and sensitivity are handled by
// their own branches in Text and Raw.
const Pairs* PairsOf(uint16_t property)
{
    switch (property) {
    case GphotoPropertyTable::kExposureTime:
        return &ShutterTexts();
    case GphotoPropertyTable::kWhiteBalance:
        return &WhiteBalanceTexts();
    case GphotoPropertyTable::kCompression:
        return &CompressionTexts();
    case GphotoPropertyTable::kFocusMetering:
        return &FocusAreaTexts();
    case GphotoPropertyTable::kExposureStep:
        return &ExposureStepTexts();
    default:
        return nullptr;
    }
}

// Marks a raw value that has no name. Raw finds no match for such a text, so it can be shown but
// not converted back.
std::string StandIn(const std::string& raw)
{
    return "(" + raw + ")";
}

}  // namespace

const std::vector<GphotoPropertyTable::Mapping>& GphotoPropertyTable::Mappings()
{
    static const std::vector<Mapping> mappings = {
        {kCapShutterSpeed, kExposureTime, Kind::TextList},
        {kCapAperture, kFNumber, Kind::TextList},
        {kCapSensitivity, kExposureIndex, Kind::TextList},
        {kCapWhiteBalance, kWhiteBalance, Kind::TextList},
        {kCapCompressionLevel, kCompression, Kind::TextList},
        {kCapImageSize, kImageSize, Kind::TextList},
        {kCapFocusAreaMode, kFocusMetering, Kind::TextList},
        {kCapExposureStep, kExposureStep, Kind::TextList},
        {kCapExposureMode, kExposureProgram, Kind::ValueList},
        {kCapExposureComp, kExposureBias, Kind::Range},
        {kCapExposureStatus, kExposureIndicator, Kind::Status},
        {kCapMeteringMode, kMetering, Kind::Code},
        {kCapAfMode, kAutofocusMode, Kind::Code},
        {kCapIsoControl, kIsoAuto, Kind::Flag},
        {kCapNoiseReduction, kNoiseReduction, Kind::Flag},
        {kCapBracketing, kBracketing, Kind::Flag},
        {kCapAutoDistortion, kAutoDistortion, Kind::Code},
        {kCapNoiseReductionHighIso, kNoiseReductionHighIso, Kind::Code},
        {kCapColorSpace, kColorSpace, Kind::Code},
        {kCapActiveDLighting, kActiveDLighting, Kind::Code},
        {kCapHdrMode, kHdrMode, Kind::Code},
    };
    return mappings;
}

// Returns null for a capability that has no row; callers must test for it.
const GphotoPropertyTable::Mapping* GphotoPropertyTable::ForCapability(uint32_t capability)
{
    for (const Mapping& mapping : Mappings()) {
        if (mapping.capability == capability) {
            return &mapping;
        }
    }
    return nullptr;
}

// Never fails: a value that cannot be named comes back in parentheses. Image sizes are handled
// first because they are not numbers and Number would reject them.
std::string GphotoPropertyTable::Text(uint16_t property, const std::string& raw, const std::string& model)
{
    if (property == kImageSize) {
        static const char* const kLetters[] = {"L", "M", "S"};
        for (const auto& [name, sizes] : ModelSizes()) {
            if (name != model) {
                continue;
            }
            // The bound of 3 keeps the index inside kLetters if a model is given more sizes.
            for (size_t i = 0; i < sizes.size() && i < 3; ++i) {
                if (sizes[i] == raw) {
                    // For the D5100, "4928x3264" becomes "L(4928*3264)".
                    std::string text = std::string(kLetters[i]) + "(" + raw + ")";
                    std::replace(text.begin(), text.end(), 'x', '*');
                    return text;
                }
            }
        }
        return StandIn(raw);
    }
    const std::optional<int64_t> value = Number(raw);
    if (!value) {
        return StandIn(raw);
    }
    // The raw f-number is in hundredths: 800 gives "8" and 560 gives "5.6". Zero and negative
    // values fall through to the parenthesised form.
    if (property == kFNumber && *value > 0) {
        char text[48];
        if (*value % 100 == 0) {
            std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(*value / 100));
        } else {
            std::snprintf(text, sizeof(text), "%lld.%lld", static_cast<long long>(*value / 100),
                          static_cast<long long>(*value % 100 / 10));
        }
        return text;
    }
    if (property == kExposureIndex && *value > 0) {
        return std::to_string(*value);
    }
    if (const Pairs* pairs = PairsOf(property)) {
        for (const auto& [number, text] : *pairs) {
            if (number == *value) {
                return text;
            }
        }
    }
    return StandIn(raw);
}

// The inverse of Text, giving an empty optional for a text it does not know. Table texts and image
// sizes match without regard to case; numbers must match exactly.
std::optional<std::string> GphotoPropertyTable::Raw(uint16_t property, const std::string& text,
                                                    const std::string& model)
{
    if (property == kImageSize) {
        for (const auto& [name, sizes] : ModelSizes()) {
            if (name != model) {
                continue;
            }
            for (const std::string& size : sizes) {
                // Formatting each known size through Text keeps both directions on one format. The
                // size is returned in its raw spelling, with the x.
                if (Lower(Text(property, size, model)) == Lower(text)) {
                    return size;
                }
            }
        }
        return std::nullopt;
    }
    if (property == kFNumber || property == kExposureIndex) {
        // Numbers: the text must read back as exactly that value.
        const double number = std::strtod(text.c_str(), nullptr);
        // strtod gives 0 for text that does not start with a number, so this also rejects words
        // and parenthesised values.
        if (number <= 0.0) {
            return std::nullopt;
        }
        // Rounding is needed because a decimal fraction times 100 can land just beside the whole
        // number in binary.
        const long long raw = property == kFNumber ? std::llround(number * 100.0) : std::llround(number);
        const std::string candidate = std::to_string(raw);
        // strtod ignores trailing text, so the result is formatted again and compared: "5.6" gives
        // 560 and passes, while "5.60" and "5.6x" also give 560 but are refused.
        if (Text(property, candidate, model) == text) {
            return candidate;
        }
        return std::nullopt;
    }
    if (const Pairs* pairs = PairsOf(property)) {
        for (const auto& [number, name] : *pairs) {
            if (Lower(name) == Lower(text)) {
                // The result is decimal even where the table is written in hex: "Cloudy" gives
                // "32784".
                return std::to_string(number);
            }
        }
    }
    return std::nullopt;
}

std::optional<int64_t> GphotoPropertyTable::RawOfCode(uint32_t capability, uint32_t code)
{
    const Mapping* mapping = ForCapability(capability);
    if (mapping != nullptr && mapping->kind == Kind::Flag) {
        // Flags have no code table: code 1 is on (raw 1), code 2 is off (raw 0), and other codes,
        // 0 included, are refused.
        if (code == 1 || code == 2) {
            return code == 1 ? 1 : 0;
        }
        return std::nullopt;
    }
    if (const CodeTable* table = CodeTableOf(capability)) {
        for (const auto& [program, raw] : table->codes) {
            if (program == code) {
                return raw;
            }
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> GphotoPropertyTable::CodeOfRaw(uint32_t capability, int64_t raw)
{
    const Mapping* mapping = ForCapability(capability);
    if (mapping != nullptr && mapping->kind == Kind::Flag) {
        // Any non-zero raw value counts as on, so a raw 5 reads as code 1, which RawOfCode turns
        // into 1, not 5.
        return raw != 0 ? 1u : 2u;
    }
    if (const CodeTable* table = CodeTableOf(capability)) {
        for (const auto& [program, value] : table->codes) {
            if (value == raw) {
                return program;
            }
        }
    }
    // A raw value outside the table has no code, for example metering raw 1.
    return std::nullopt;
}

// Empty for a capability without a code table, flags included.
std::vector<uint32_t> GphotoPropertyTable::Codes(uint32_t capability)
{
    std::vector<uint32_t> codes;
    if (const CodeTable* table = CodeTableOf(capability)) {
        for (const auto& entry : table->codes) {
            codes.push_back(entry.first);
        }
    }
    return codes;
}

double GphotoPropertyTable::StatusEv(int64_t raw)
{
    // The raw value counts sixths of a stop, so 3 is 0.5 and -6 is -1. The cast comes before the
    // division to keep the fraction.
    return static_cast<double>(raw) / 6.0;
}

std::string GphotoPropertyTable::GphotoModelName(const std::string& model)
{
    return "Nikon DSC " + model;
}

// Drops the fraction towards zero: 333.9 gives "333" and -333.9 gives "-333". Callers that want
// rounding must round first.
std::optional<std::string> GphotoPropertyTable::RangeValueText(double value)
{
    // 2^63 is exactly representable; every double below it (and at or above -2^63) truncates into
    // a long long.
    constexpr double kLimit = 9223372036854775808.0;
    // The finite test is needed for NaN, which fails both comparisons and would otherwise reach
    // the cast, where the result is undefined. The limits differ because -2^63 fits a long long
    // and 2^63 does not.
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit) {
        return std::nullopt;
    }
    return std::to_string(static_cast<long long>(value));
}
