/*
 * Puts checks and per-context storage in front of setting handlers that are already in a command
 * table. Each wrapper keeps a copy of the handler it replaces, refuses bad parameters with an
 * error word and passes the rest on, some of them rewritten to one stored form; so the basic
 * handlers must be in the table first. The values map holds what is in force now. When the input,
 * picture mode or colour temperature changes, the values tied to the old one are put aside in
 * named stores and those of the new one brought in, from defaults on the first visit.
 */
#include "sim/simstrictsettings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "sim/simmodelfeatures.h"
#include "sim/simothersettinghandlers.h"
#include "sim/simphotometricdisplay.h"
#include "sim/simsettinghandlers.h"

namespace {

constexpr size_t kSubItemLength = 3;

// Kept per picture mode of an input.
constexpr std::array<const char*, 14> kModeItems{"QPC:BLT", "QPC:PIC", "QPC:BLK", "QPC:COL", "QPC:TIN",
                                                 "QPC:SHP", "QPC:DCO", "QPC:PAJ", "QPC:SRC", "QPC:GRS",
                                                 "QPC:SHE", "QPC:TMP", "QWB:GMM", "QWB:CMF"};
// Kept per picture mode too, one value per colour or axis behind the sub-item.
constexpr std::array<const char*, 2> kModePrefixes{"QWB:CML", "QWB:CWL"};
// Kept per input.
constexpr std::array<const char*, 3> kInputItems{"QAS", "QPC:MEN", "QSG:DBC"};
// Kept per colour temperature.
constexpr std::array<const char*, 12> kWhiteBalanceItems{"QWB:RDR", "QWB:GDR", "QWB:BDR", "QWB:RCT",
                                                         "QWB:GCT", "QWB:BCT", "QWB:RGN", "QWB:GGN",
                                                         "QWB:BGN", "QWB:RBS", "QWB:GBS", "QWB:BBS"};

constexpr std::array<const char*, 10> kColorTemperatureWords{"032", "040", "050", "065", "075",
                                                             "093", "107", "NTV", "U01", "U02"};
constexpr std::array<const char*, 7> kAspectWords{"FULL", "NORM", "ZOOM", "ZOM2", "NATV", "HFIT", "VFIT"};

// Keys that move together when the context changes: items match exactly, prefixes match longer
// keys. It only points at the constant arrays above and owns nothing.
struct ScopeItems {
    const char* const* items;
    size_t count;
    const char* const* prefixes;
    size_t prefixCount;
};

// The scopes form a chain: the input's values include the picture mode (QPC:MEN), the mode's
// include the colour temperature (QPC:TMP), and that temperature picks the white balance. Switch
// depends on this order.
constexpr ScopeItems kModeScope{kModeItems.data(), kModeItems.size(), kModePrefixes.data(), kModePrefixes.size()};
constexpr ScopeItems kInputScope{kInputItems.data(), kInputItems.size(), nullptr, 0};
constexpr ScopeItems kWhiteBalanceScope{kWhiteBalanceItems.data(), kWhiteBalanceItems.size(), nullptr, 0};

bool InScope(const ScopeItems& scope, const std::string& key)
{
    for (size_t i = 0; i < scope.count; ++i) {
        if (key == scope.items[i])
            return true;
    }
    for (size_t i = 0; i < scope.prefixCount; ++i) {
        // A key must go on past the prefix: "QWB:CMLR" is in scope, "QWB:CML" is not.
        if (key.rfind(scope.prefixes[i], 0) == 0 && key.size() > std::string(scope.prefixes[i]).size())
            return true;
    }
    return false;
}

// Moves the values of the scope out of the current view into the named store.
void Save(SimDisplayState& s, const ScopeItems& scope, const std::string& name)
{
    auto& store = s.scopedValues[name];
    // Emptied first, so a key gone from the view does not live on in the store. The values are
    // only copied; they stay in s.values until Load takes them out.
    store.clear();
    for (const auto& [key, value] : s.values) {
        if (InScope(scope, key))
            store[key] = value;
    }
}

// Makes the named store the current view of the scope; a store never seen starts from the
// defaults.
void Load(SimDisplayState& s, const ScopeItems& scope, const std::string& name,
          const std::map<std::string, std::string>& defaults)
{
    // Without this, a key the arriving store lacks would keep the value of the context just left.
    // A store that exists is taken as it is, with no gaps filled from the defaults.
    std::erase_if(s.values, [&](const auto& entry) { return InScope(scope, entry.first); });
    const auto stored = s.scopedValues.find(name);
    const auto& source = stored != s.scopedValues.end() ? stored->second : defaults;
    for (const auto& [key, value] : source) {
        if (InScope(scope, key))
            s.values[key] = value;
    }
}

std::string Current(const SimDisplayState& s, const std::string& key, const std::map<std::string, std::string>& defaults)
{
    auto found = s.values.find(key);
    if (found != s.values.end())
        return found->second;
    found = defaults.find(key);
    return found != defaults.end() ? found->second : std::string();
}

SimTextResult Error(const char* word)
{
    SimTextResult result;
    result.error = word;
    return result;
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}

// A signed decimal of exactly the width ("-127", "0128"); false when it is not one.
bool ReadSigned(const std::string& text, size_t width, int* value)
{
    if (text.size() != width)
        return false;
    // The sign takes up one place of the width: at width 4 "-127" and "0128" pass, "-12" is too
    // short and "+127" fails on its plus. *value is left alone on failure.
    const bool negative = text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (!AllDigits(digits))
        return false;
    *value = std::atoi(digits.c_str()) * (negative ? -1 : 1);
    return true;
}

std::string Format(int value, int width)
{
    char text[16];
    // Pads with zeros but does not cut: at width 3, 5 gives "005" and 1000 would give "1000".
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

template <size_t N>
bool IsWord(const std::array<const char*, N>& words, const std::string& word)
{
    for (const char* candidate : words) {
        if (word == candidate)
            return true;
    }
    return false;
}

// An unsigned value of exactly the width within low..high: "" when accepted, else the error word.
const char* CheckNumber(const std::string& value, size_t width, int low, int high)
{
    // Form comes before range: with width 3 and 0..100, "50" gives ERR3 and "150" gives ERR2.
    // Callers test the first character of the word, so success must be an empty string and not
    // null.
    if (value.size() != width || !AllDigits(value))
        return "ERR3";
    const int number = std::atoi(value.c_str());
    return number < low || number > high ? "ERR2" : "";
}

// Holds the model type and its defaults, fixed at construction and shared read-only by the
// wrappers, and derives store names from what is in force.
class StrictRules {
public:
    explicit StrictRules(int modelType) : m_modelType(modelType), m_defaults(SimModelDefaults(modelType)) {}

    std::string ModeScopeName(const SimDisplayState& s) const
    {
        // With the defaults this gives "input HM1 mode STD", so a mode of the same name has
        // separate values on each input.
        return "input " + Current(s, "QMI", m_defaults) + " mode " + Current(s, "QPC:MEN", m_defaults);
    }
    std::string InputScopeName(const SimDisplayState& s) const { return "input " + Current(s, "QMI", m_defaults); }
    std::string WhiteBalanceScopeName(const SimDisplayState& s) const
    {
        // The name has no input or mode in it, so they share one white balance per temperature.
        return "temperature " + Current(s, "QPC:TMP", m_defaults);
    }

    // Runs a change of the current input, picture mode or colour temperature with the stores of
    // what it leaves saved and those of where it arrives loaded; a colour temperature never
    // shown before starts from its factory white balance.
    template <typename Change>
    void Switch(SimDisplayState& s, bool input, bool mode, Change change) const
    {
        // Names are worked out from the values in force, so saving has to come before change() and
        // loading after it. If the handler changes nothing, the names stay the same and the saved
        // values are loaded straight back.
        Save(s, kWhiteBalanceScope, WhiteBalanceScopeName(s));
        if (mode)
            Save(s, kModeScope, ModeScopeName(s));
        if (input)
            Save(s, kInputScope, InputScopeName(s));
        change();
        // The input goes first because it brings in QPC:MEN, which names the mode store; the mode
        // brings in QPC:TMP, which names the white balance store. In another order the values of
        // the wrong mode or temperature would be loaded.
        if (input)
            Load(s, kInputScope, InputScopeName(s), m_defaults);
        if (mode)
            Load(s, kModeScope, ModeScopeName(s), m_defaults);
        Load(s, kWhiteBalanceScope, WhiteBalanceScopeName(s),
             SimFactoryWhiteBalance(m_modelType, Current(s, "QPC:TMP", m_defaults)));
    }

    // The parameter a picture-value set command is to store, or an error word.
    std::pair<std::string, const char*> PictureValue(const std::string& subItem, const std::string& value) const
    {
        static const std::map<std::string, std::array<int, 3>> kRanges{
            {"BLT", {3, 0, 100}}, {"PIC", {3, 0, 100}}, {"BLK", {3, 0, 100}}, {"COL", {3, 0, 100}},
            {"TIN", {3, 0, 100}}, {"SHP", {3, 0, 100}}, {"DCO", {2, 0, 10}},  {"PAJ", {1, 0, 3}},
            {"SRC", {1, 0, 3}},   {"GRS", {1, 0, 1}},   {"SHE", {1, 1, 2}},
        };
        const auto range = kRanges.find(subItem);
        // A sub-item with no range passes unchecked and is left to the handler.
        if (range == kRanges.end())
            return {value, ""};
        // For "BLT", "DEF" becomes "050"; for the two-digit "DCO" it fails the number check with
        // ERR3. at() needs a default for each three-digit sub-item listed, or it throws.
        const auto& [width, low, high] = range->second;
        // "DEF" puts the default back; the display then answers its number.
        if (width == 3 && value == "DEF")
            return {m_defaults.at("QPC:" + subItem), ""};
        return {value, CheckNumber(value, static_cast<size_t>(width), low, high)};
    }

    // Coarse "%03d" and fine "%04d" forms of one drive (gain) or cutoff (bias) value.
    static std::pair<std::string, const char*> WhiteBalanceValue(const std::string& subItem, const std::string& value)
    {
        const bool drive = subItem == "RDR" || subItem == "GDR" || subItem == "BDR" || subItem == "RGN" ||
                           subItem == "GGN" || subItem == "BGN";
        const int high = drive ? 511 : 255;
        // The length picks the form. Three digits are coarse and stored unchanged, up to 511 for a
        // drive and 255 for a cutoff.
        if (value.size() == 3) {
            const char* error = CheckNumber(value, 3, 0, high);
            return {value, error};
        }
        int fine = 0;
        if (!ReadSigned(value, 4, &fine))
            return {value, "ERR3"};
        // Fine drive is half the coarse value; fine cutoff is the coarse value less 127.
        const int coarse = drive ? fine * 2 : fine + 127;
        // Checked on the fine value, before formatting. Drive "0128" becomes "256" and cutoff
        // "-027" becomes "100"; the cutoff limits -127 and 128 map to 0 and 255. The largest fine
        // drive, 255, gives 510, so 511 can be set only in coarse form.
        if ((drive && (fine < 0 || fine > 255)) || (!drive && (fine < -127 || fine > 128)))
            return {value, "ERR2"};
        return {Format(coarse, 3), ""};
    }

    const char* GammaValue(const std::string& value) const
    {
        static const std::array<const char*, 5> kWords{"20", "22", "24", "26", "NT"};
        if (IsWord(kWords, value) || (value == "DC" && SimModelGroup(m_modelType) == 4))
            return "";
        return "ERR2";
    }

    int ModelType() const { return m_modelType; }
    const std::map<std::string, std::string>& Defaults() const { return m_defaults; }

private:
    int m_modelType;
    std::map<std::string, std::string> m_defaults;
};

// One-digit switches and selections outside the picture: "<command>:<sub-item>" (or the bare
// command) -> the highest value taken (the lowest is 0).
const std::map<std::string, int>& DigitItems()
{
    static const std::map<std::string, int> items{
        {"SSU:AOF", 1}, {"SSU:D1H", 1}, {"SSU:D2H", 1}, {"SSU:D3H", 1}, {"SSU:D1C", 1}, {"SSU:D1L", 1},
        {"SSU:D1V", 1}, {"SSU:D2V", 1}, {"SSU:DPM", 1}, {"SSU:D1P", 1}, {"SSU:D1S", 1}, {"SSU:ECO", 1},
        {"SSU:ECS", 2}, {"SSU:ALS", 3}, {"SSU:DOR", 2}, {"SSU:PCM", 1}, {"OSP:OSD", 2}, {"OSP:LDM", 1},
        {"SCI:NIM", 1}, {"MDC:FCT", 5}, {"MDC:RVS", 1}, {"AMT", 1},
    };
    return items;
}

// Three signed four-digit fields after a selector of the given length, each within -limit..limit
// (0..limit when unsigned): "" when they are, else the error word.
const char* CheckTriple(const std::string& fields, int limit, bool allowNegative)
{
    // Three fields of four characters with nothing between them: "0010-0200127" reads as 10, -20
    // and 127. The first bad field decides the word, and a negative where none is allowed counts
    // as out of range, ERR2.
    if (fields.size() != 12)
        return "ERR3";
    for (size_t i = 0; i < 3; ++i) {
        int value = 0;
        if (!ReadSigned(fields.substr(i * 4, 4), 4, &value))
            return "ERR3";
        if (value > limit || value < (allowNegative ? -limit : 0))
            return "ERR2";
    }
    return "";
}

// The colour-matching values: six colours, twelve axes, the device values per colour.
const char* CheckColorMatching(const std::string& subItem, const std::string& value)
{
    static const std::string kColors = "RGBCMY";
    static const std::array<const char*, 12> kAxes{"RR", "GG", "BB", "CC", "MM", "YY",
                                                   "RY", "YG", "GC", "CB", "BM", "MR"};
    if (subItem == "CML" || subItem == "CMG") {
        if (value.empty() || kColors.find(value[0]) == std::string::npos)
            return "ERR2";
        if (subItem == "CMG")
            return CheckTriple(value.substr(1), 2048, false);
        // Hue -511..511, saturation and value -127..127.
        const char* error = CheckTriple(value.substr(1), 511, true);
        if (*error != '\0')
            return error;
        // Second pass for the tighter limit: substr(5) drops the colour letter and the hue, and
        // "0000" fills the hue's place to keep three fields. "R0300-0500200" passes the first
        // check but fails here, as 200 is above 127. The first check has also proved the length,
        // so substr(5) is in range.
        return CheckTriple("0000" + value.substr(5), 127, true);
    }
    if (subItem == "CWL") {
        if (value.size() < 2 || !IsWord(kAxes, value.substr(0, 2)))
            return "ERR2";
        return CheckTriple(value.substr(2), 127, true);
    }
    return "";
}

// Checks the one-digit items of the command before its handler stores them.
void WrapDigitItems(std::map<std::string, SimTextHandler>& table, const std::string& command)
{
    // Copied before the entry is replaced, so the new handler calls the old one and not itself.
    const SimTextHandler handler = table[command];
    table[command] = [command, handler](SimDisplayState& s, const SimTextRequest& r) {
        const bool plain = DigitItems().count(command) != 0;
        const std::string subItem = plain ? std::string() : r.parameter.substr(0, kSubItemLength);
        const auto item = DigitItems().find(plain ? command : command + ":" + subItem);
        if (item != DigitItems().end()) {
            // "SSU:ECS3" is split into "ECS" and "3" and gets ERR2, as 2 is the highest; "SSU:ECS"
            // leaves no digit and gets ERR3. An item not listed goes through unchecked.
            const char* error = CheckNumber(r.parameter.substr(subItem.size()), 1, 0, item->second);
            if (*error != '\0')
                return Error(error);
        }
        return handler ? handler(s, r) : Error("ERR1");
    };
}

SimTextRequest WithParameter(const SimTextRequest& request, const std::string& parameter)
{
    SimTextRequest copy = request;
    copy.parameter = parameter;
    // The text is rebuilt with the parameter so a handler reading either one sees the same value.
    copy.text = request.command + ":" + parameter;
    return copy;
}

SimTextResult Run(const SimTextHandler& handler, SimDisplayState& s, const SimTextRequest& request)
{
    // Calling an empty std::function would throw; a command that had no handler answers ERR1
    // instead.
    return handler ? handler(s, request) : Error("ERR1");
}

}  // namespace

std::map<std::string, std::string> SimFactoryWhiteBalance(int modelType, const std::string& temperature)
{
    // The nominal temperature of each preset; the native one shows the panel's own white, and the
    // user presets start as 6500 K and 9300 K.
    static const std::map<std::string, double> kKelvin{{"032", 3200.0}, {"040", 4000.0}, {"050", 5000.0},
                                                       {"065", 6500.0}, {"075", 7500.0}, {"093", 9300.0},
                                                       {"107", 10700.0}, {"U01", 6500.0}, {"U02", 9300.0}};
    constexpr int kFactoryCutoff = 128;
    constexpr int kNeutralCutoff = 127;
    constexpr int kFullDrive = 511;
    // A temperature without an entry in the map, such as "NTV", keeps all three at 1.0.
    std::array<double, 3> multipliers{1.0, 1.0, 1.0};
    if (const auto kelvin = kKelvin.find(temperature); kelvin != kKelvin.end()) {
        // Drives that turn the meter's view of the panel (SimPhotometricDisplay's default panel)
        // into the preset's white, the strongest channel at full drive.
        const std::array<double, 2> white = SimPhotometricDisplay::WhiteAt(kelvin->second);
        multipliers = SimPhotometricDisplay::BalanceFor(SimPhotometricDisplay::Panel{}, white[0], white[1]);
    }
    const bool driveForm = SimWhiteBalanceForm(modelType) == 1;
    const std::array<const char*, 3> drives = driveForm ? std::array<const char*, 3>{"RDR", "GDR", "BDR"}
                                                        : std::array<const char*, 3>{"RGN", "GGN", "BGN"};
    const std::array<const char*, 3> cutoffs = driveForm ? std::array<const char*, 3>{"RCT", "GCT", "BCT"}
                                                         : std::array<const char*, 3>{"RBS", "GBS", "BBS"};
    std::map<std::string, std::string> values;
    for (size_t c = 0; c < 3; ++c) {
        // The photometric model adds a cutoff's step above neutral to the drive.
        const long drive = std::lround(kFullDrive * multipliers[c]) - (kFactoryCutoff - kNeutralCutoff);
        // A multiplier of 1.0 gives 511 - 1 = 510, which the cutoff's step brings back to 511; 0.8
        // gives 409 - 1 = 408. The clamp keeps a multiplier of zero from ending at -1.
        values[std::string("QWB:") + drives[c]] = Format(std::clamp(static_cast<int>(drive), 0, kFullDrive), 3);
        values[std::string("QWB:") + cutoffs[c]] = Format(kFactoryCutoff, 3);
    }
    return values;
}

std::map<std::string, std::string> SimModelDefaults(int modelType)
{
    std::map<std::string, std::string> defaults = SimSettingDefaults();
    defaults.erase("QID");
    // These name the contexts a fresh display starts in. QPC:TMP has to be set before the loop,
    // which reads it to pick the white balance.
    defaults["QPC:MEN"] = "STD";
    defaults["QPC:TMP"] = "065";
    defaults["QAS"] = "FULL";
    defaults["QMI"] = "HM1";
    for (const auto& [key, value] : SimFactoryWhiteBalance(modelType, defaults["QPC:TMP"]))
        defaults[key] = value;
    return defaults;
}

void AddSimStrictSettingRules(std::map<std::string, SimTextHandler>& table, int modelType)
{
    const auto rules = std::make_shared<const StrictRules>(modelType);

    const SimTextHandler setPicture = table["VPC"];
    table["VPC"] = [rules, setPicture](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter.size() < kSubItemLength)
            return Error("ERR3");
        const std::string subItem = r.parameter.substr(0, kSubItemLength);
        const std::string value = r.parameter.substr(kSubItemLength);
        if (subItem == "MEN") {
            // Checked before Switch, so a refused word moves no values.
            if (!SimHasPictureModeWord(rules->ModelType(), value))
                return Error("ERR2");
            SimTextResult result;
            rules->Switch(s, false, true, [&] { result = Run(setPicture, s, r); });
            return result;
        }
        if (subItem == "TMP") {
            if (!IsWord(kColorTemperatureWords, value))
                return Error("ERR2");
            SimTextResult result;
            // Neither input nor mode is left; just the white balance is exchanged, and the new
            // temperature stays with the current mode.
            rules->Switch(s, false, false, [&] { result = Run(setPicture, s, r); });
            return result;
        }
        const auto [stored, error] = rules->PictureValue(subItem, value);
        if (*error != '\0')
            return Error(error);
        // Passes on the number worked out for "DEF", so "VPC:BLTDEF" reaches the handler as
        // "VPC:BLT050".
        return Run(setPicture, s, WithParameter(r, subItem + stored));
    };

    const SimTextHandler setWhiteBalance = table["VWB"];
    table["VWB"] = [rules, setWhiteBalance](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter.size() < kSubItemLength)
            return Error("ERR3");
        const std::string subItem = r.parameter.substr(0, kSubItemLength);
        const std::string value = r.parameter.substr(kSubItemLength);
        if (subItem == "GMM") {
            const char* error = rules->GammaValue(value);
            return *error != '\0' ? Error(error) : Run(setWhiteBalance, s, r);
        }
        // Only CML, CMG and CWL can fail here; CMF and the drives and cutoffs get an empty word
        // and are checked below.
        if (const char* error = CheckColorMatching(subItem, value); *error != '\0')
            return Error(error);
        if (subItem == "CMF") {
            const char* error = CheckNumber(value, 1, 0, 2);
            return *error != '\0' ? Error(error) : Run(setWhiteBalance, s, r);
        }
        if (IsWord(kWhiteBalanceItems, "QWB:" + subItem)) {
            const auto [stored, error] = StrictRules::WhiteBalanceValue(subItem, value);
            if (*error != '\0')
                return Error(error);
            // Fine and coarse input end up in the same three-digit form: "RDR0128" is passed on as
            // "RDR256".
            return Run(setWhiteBalance, s, WithParameter(r, subItem + stored));
        }
        return Run(setWhiteBalance, s, r);
    };

    const SimTextHandler setColorMatching = table["CTP"];
    table["CTP"] = [setColorMatching](SimDisplayState& s, const SimTextRequest& r) {
        const std::string subItem = r.parameter.substr(0, kSubItemLength);
        // The length test keeps substr from throwing on a parameter shorter than three characters,
        // which then matches no colour sub-item and is left to the handler.
        const char* error = CheckColorMatching(subItem, r.parameter.size() > kSubItemLength ? r.parameter.substr(kSubItemLength) : "");
        return *error != '\0' ? Error(error) : Run(setColorMatching, s, r);
    };
    for (const char* command : {"SSU", "OSP", "SCI", "MDC", "AMT"})
        WrapDigitItems(table, command);

    const SimTextHandler setInput = table["IMS"];
    table["IMS"] = [rules, setInput](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter.size() != kSubItemLength)
            return Error("ERR3");
        SimTextResult result;
        // Only the length is checked here. On the first visit to an input the defaults bring mode
        // STD, and then that mode's store is looked up.
        rules->Switch(s, true, true, [&] { result = Run(setInput, s, r); });
        return result;
    };

    const SimTextHandler setAspect = table["DAM"];
    table["DAM"] = [setAspect](SimDisplayState& s, const SimTextRequest& r) {
        return IsWord(kAspectWords, r.parameter) ? Run(setAspect, s, r) : Error("ERR2");
    };

    // "MDC" with the parameter "0" alone switches the multi-screen display off.
    const SimTextHandler setMultiScreen = table["MDC"];
    // Placed over the digit check added above, so "0" is taken before it and the other parameters
    // still go through it.
    table["MDC"] = [setMultiScreen](SimDisplayState& s, const SimTextRequest& r) {
        if (r.parameter != "0")
            return Run(setMultiScreen, s, r);
        SwitchSimMultiScreenOff(s);
        return SimTextResult{};
    };

    // The auto setup runs for a number of progress queries before it reports "OK".
    const SimTextHandler setGeometry = table["DGE"];
    table["DGE"] = [setGeometry](SimDisplayState& s, const SimTextRequest& r) {
        // Position and size: a signed four-character value within -124..124.
        const std::string subItem = r.parameter.substr(0, kSubItemLength);
        if (subItem == "HPO" || subItem == "VPO" || subItem == "HSZ" || subItem == "VSZ") {
            int value = 0;
            // The sub-item matched, so three characters are there and substr cannot throw.
            // "HPO-124" passes, "HPO0125" gets ERR2 and "HPO12" ERR3.
            if (!ReadSigned(r.parameter.substr(kSubItemLength), 4, &value))
                return Error("ERR3");
            if (value < -124 || value > 124)
                return Error("ERR2");
        }
        if (r.parameter.rfind("ASU", 0) == 0) {
            if (r.parameter != "ASU1")
                return Error("ERR2");
            s.autoSetupPending = s.autoSetupPolls;
        }
        return Run(setGeometry, s, r);
    };
    const SimTextHandler queryGeometry = table["QGE"];
    table["QGE"] = [queryGeometry](SimDisplayState& s, const SimTextRequest& r) {
        // With autoSetupPolls at 3, the next three ASU queries answer the busy word and the fourth
        // reaches the stored handler; at 0 the first one does. Other geometry queries do not
        // count.
        if (r.parameter == "ASU" && s.autoSetupPending > 0) {
            --s.autoSetupPending;
            SimTextResult result;
            result.query = true;
            result.value = "ASU" + s.autoSetupBusyWord;
            return result;
        }
        return Run(queryGeometry, s, r);
    };
}
