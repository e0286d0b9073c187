#include "sim/simorvelsettings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "sim/simdisplay.h"
#include "sim/simfirstgenerationpicture.h"

namespace {

SimBinaryResult Ack()
{
    return SimBinaryResult{};
}

SimBinaryResult Data(std::vector<uint8_t> bytes)
{
    SimBinaryResult result;
    result.data = true;
    result.bytes = std::move(bytes);
    return result;
}

std::string Key(uint8_t setCode)
{
    char text[8];
    std::snprintf(text, sizeof text, "bin:%02X", setCode);
    return text;
}

bool IsDravin(int modelType) { return modelType == 33 || modelType == 34; }

// What a fresh display answers: the factory settings of its type. Picture values at their middle
// (sharpness 20), white balance gains and offsets neutral (Dravin 33 has no offsets: it answers its
// gains alone), the 9300 K preset (types 1-3: code 6; Dravin: code 11) with gamma 2.2 (Dravin: its
// first gamma), the widest zoom, both locks open, sound at half, the screen centred; zeros for the
// rest.
std::vector<uint8_t> Defaults(int modelType, uint8_t setCode, size_t count)
{
    constexpr uint8_t kMiddle = 50;
    const bool dravin = IsDravin(modelType);
    constexpr uint8_t kNeutral = 128;
    switch (setCode) {
    case 0x1C: return {0x03};  // set bits: remote control and console buttons not locked
    case 0x30:
    case 0x44:
    case 0x58:
    case 0x5A: return {kMiddle};
    case 0x32: return {kMiddle, kMiddle, kMiddle, 20, kMiddle};  // brightness, colour, contrast, sharpness, tint
    case 0x34: return {uint8_t(dravin ? 4 : 6)};
    case 0x36:
        if (modelType == 33)
            return {kNeutral, kNeutral, kNeutral};
        return {kNeutral, kNeutral, kNeutral, kNeutral, kNeutral, kNeutral};
    case 0x3A: return {uint8_t(dravin ? 5 : 3)};
    case 0x42: return {kMiddle, kMiddle};  // treble, bass
    case 0x50: return {uint8_t(dravin ? 0 : 4)};
    case 0x52: return {6, 4, kMiddle};  // colour temperature, gamma, black level
    case 0x56: return {6, kNeutral, kNeutral, kNeutral, kNeutral, kNeutral, kNeutral};
    case 0x5C: return {uint8_t(dravin ? 0 : 3)};
    case 0x66: return {uint8_t(dravin ? 0 : 4)};
    default: return std::vector<uint8_t>(count, 0);
    }
}

std::vector<uint8_t> Stored(const SimDisplayState& s, int modelType, uint8_t setCode, size_t defaultCount)
{
    const auto found = s.values.find(Key(setCode));
    if (found == s.values.end()) {
        std::vector<uint8_t> defaults = Defaults(modelType, setCode, defaultCount);
        // A colour temperature never given a white balance answers its own code with the
        // factory gains and offsets.
        if (setCode == 0x56 && !IsDravin(modelType)) {
            const auto video2 = s.values.find(Key(0x52));
            if (video2 != s.values.end() && !video2->second.empty())
                defaults[0] = static_cast<uint8_t>(video2->second[0]);
        }
        return defaults;
    }
    return std::vector<uint8_t>(found->second.begin(), found->second.end());
}

// The first byte a setting answers; the factory value's when it was set without data.
uint8_t FirstByte(const SimDisplayState& s, int modelType, uint8_t setCode)
{
    const std::vector<uint8_t> bytes = Stored(s, modelType, setCode, 1);
    return bytes.empty() ? Defaults(modelType, setCode, 1)[0] : bytes[0];
}

// Where the display keeps each value. Types 1-3 keep a picture mode per input, the video
// parameters (brightness, colour, contrast, sharpness, tint) and the video parameters 2 (colour
// temperature, gamma, black level) per input and picture mode, and the white balance per colour
// temperature, for every input alike. Dravin keeps them per input group (4, 7, 9, 2, 1 and 5, 3)
// and picture style, and one set of colour parameters. Everything else is the display's own.
// The current input's, mode's and colour temperature's values are in the free store; the others
// in the scoped store ("input 09 00", "input 09 00 mode 04", "temperature 06").
struct Scopes {
    uint8_t modeCode;
    std::vector<std::string> modeKeys;
    std::vector<std::string> inputKeys;
    bool whiteBalancePerTemperature;
};

const Scopes& ScopesOf(int modelType)
{
    static const Scopes kOrvel{0x50, {"bin:32", "bin:52"}, {"bin:50"}, true};
    static const Scopes kDravin{0x64, {"bin:30", "bin:32", "bin:34", "bin:66"}, {"bin:64"}, false};
    return IsDravin(modelType) ? kDravin : kOrvel;
}

std::string HexByte(uint8_t value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string InputScopeName(const SimDisplayState& s, int modelType)
{
    const uint8_t source = s.inputSource[0];
    const uint8_t variant = s.inputSource[1];
    if (IsDravin(modelType)) {
        // HDMI, HDMI2, DisplayPort, DVD/HD and Video share one record; DVI and PC another.
        static constexpr std::array<std::array<uint8_t, 2>, 5> kFirst{{{9, 0}, {5, 1}, {7, 1}, {3, 0}, {1, 0}}};
        static constexpr std::array<std::array<uint8_t, 2>, 2> kSecond{{{9, 1}, {5, 0}}};
        const std::array<uint8_t, 2> bytes{source, variant};
        if (std::find(kFirst.begin(), kFirst.end(), bytes) != kFirst.end())
            return "input group 1";
        if (std::find(kSecond.begin(), kSecond.end(), bytes) != kSecond.end())
            return "input group 2";
    }
    return "input " + HexByte(source) + " " + HexByte(variant);
}

std::string ModeScopeName(const SimDisplayState& s, int modelType)
{
    return InputScopeName(s, modelType) + " mode " + HexByte(FirstByte(s, modelType, ScopesOf(modelType).modeCode));
}

std::string TemperatureScopeName(uint8_t code) { return "temperature " + HexByte(code); }

// Moves the keys' values out of the current view into the named store.
void SaveScope(SimDisplayState& s, const std::vector<std::string>& keys, const std::string& name)
{
    auto& store = s.scopedValues[name];
    store.clear();
    for (const std::string& key : keys) {
        const auto found = s.values.find(key);
        if (found != s.values.end())
            store[key] = found->second;
    }
}

// Makes the named store the current view of the keys; a store never seen leaves them at the
// factory values.
void LoadScope(SimDisplayState& s, const std::vector<std::string>& keys, const std::string& name)
{
    for (const std::string& key : keys)
        s.values.erase(key);
    const auto stored = s.scopedValues.find(name);
    if (stored == s.scopedValues.end())
        return;
    for (const auto& [key, value] : stored->second)
        s.values[key] = value;
}

// The white balance in view belongs to the colour temperature of its first byte; the one of
// the colour temperature now shown takes its place.
void ShowWhiteBalanceOf(SimDisplayState& s, uint8_t temperature)
{
    static const std::vector<std::string> kKeys{"bin:56"};
    const auto shown = s.values.find("bin:56");
    if (shown != s.values.end() && !shown->second.empty())
        SaveScope(s, kKeys, TemperatureScopeName(static_cast<uint8_t>(shown->second[0])));
    LoadScope(s, kKeys, TemperatureScopeName(temperature));
}

// Runs a change of the current input or picture mode (or of a value that holds the colour
// temperature) with the stores of what it leaves saved and those of where it arrives loaded.
template <typename Change>
void Switch(SimDisplayState& s, int modelType, bool input, bool mode, Change change)
{
    const Scopes& scopes = ScopesOf(modelType);
    const uint8_t temperature = FirstByte(s, modelType, 0x52);
    if (mode)
        SaveScope(s, scopes.modeKeys, ModeScopeName(s, modelType));
    if (input)
        SaveScope(s, scopes.inputKeys, InputScopeName(s, modelType));
    change();
    if (input)
        LoadScope(s, scopes.inputKeys, InputScopeName(s, modelType));
    if (mode)
        LoadScope(s, scopes.modeKeys, ModeScopeName(s, modelType));
    const uint8_t shown = FirstByte(s, modelType, 0x52);
    if (scopes.whiteBalancePerTemperature && shown != temperature)
        ShowWhiteBalanceOf(s, shown);
}

// Keeps the data of a set command where the display keeps that value.
void Keep(SimDisplayState& s, int modelType, uint8_t setCode, const std::vector<uint8_t>& data)
{
    const Scopes& scopes = ScopesOf(modelType);
    const auto store = [&] { s.values[Key(setCode)] = std::string(data.begin(), data.end()); };
    if (setCode == scopes.modeCode) {
        Switch(s, modelType, false, true, store);
    } else if (scopes.whiteBalancePerTemperature && setCode == 0x52) {
        Switch(s, modelType, false, false, store);
    } else if (scopes.whiteBalancePerTemperature && setCode == 0x56 && !data.empty()) {
        // A white balance comes with its colour temperature, which the picture mode then shows.
        if (data[0] != FirstByte(s, modelType, 0x52)) {
            std::vector<uint8_t> video2 = Stored(s, modelType, 0x52, 3);
            const std::vector<uint8_t> factory = Defaults(modelType, 0x52, 3);
            for (size_t i = video2.size(); i < factory.size(); ++i)
                video2.push_back(factory[i]);
            video2[0] = data[0];
            Switch(s, modelType, false, false,
                   [&] { s.values[Key(0x52)] = std::string(video2.begin(), video2.end()); });
        }
        store();
    } else {
        store();
    }
}

bool OneOf(uint8_t value, std::initializer_list<uint8_t> values)
{
    for (const uint8_t accepted : values) {
        if (value == accepted)
            return true;
    }
    return false;
}

// Whether the display takes the data of a set command (its bytes are checked as far as given).
bool Accepts(int modelType, uint8_t setCode, const std::vector<uint8_t>& data)
{
    const bool dravin = IsDravin(modelType);
    const uint8_t matrix = dravin ? 100 : 25;
    const auto allAtMost = [&](uint8_t high) {
        for (const uint8_t value : data) {
            if (value > high)
                return false;
        }
        return true;
    };
    const auto at = [&](size_t index, uint8_t high) { return data.size() <= index || data[index] <= high; };
    switch (setCode) {
    case 0x1C: return allAtMost(3);
    case 0x22: return at(0, 1) && at(1, 1) && at(2, matrix) && at(3, matrix);
    case 0x30:
    case 0x32:
    case 0x42:
    case 0x44:
    case 0x58:
    case 0x5A: return allAtMost(100);
    case 0x34: return data.empty() || (dravin ? OneOf(data[0], {0, 3, 4, 6}) : data[0] <= 8);
    case 0x3A: return data.empty() || (dravin ? OneOf(data[0], {0, 2, 3, 4, 5}) : data[0] <= 3);
    case 0x50: return data.empty() || (dravin ? data[0] <= 6 : OneOf(data[0], {1, 3, 4, 5}));
    case 0x52: return at(0, 8) && at(1, 8) && at(2, 100);
    case 0x56: return dravin || at(0, 8);
    case 0x5C: return allAtMost(5);
    case 0x66: return data.empty() || (dravin ? data[0] <= 4 : OneOf(data[0], {1, 4, 7, 8}));
    default: return true;
    }
}

// Set code, the number of data bytes it takes, and what its query answers before any set.
struct Setting {
    uint8_t setCode;
    size_t count;
};

constexpr std::array<Setting, 17> kSettings{{
    {0x1C, 1}, {0x22, 4}, {0x30, 1}, {0x32, 5}, {0x34, 1}, {0x36, 6}, {0x3A, 1}, {0x42, 2}, {0x44, 1},
    {0x50, 1}, {0x52, 3}, {0x56, 7}, {0x58, 1}, {0x5A, 1}, {0x5C, 1}, {0x64, 1}, {0x66, 1},
}};

// Whether the model has the input of a set-input frame's source and variant bytes: types 1-3
// Video, DVD/HD, PC, HDMI and DVI; Dravin HDMI2 and DisplayPort too.
bool HasInput(int modelType, uint8_t source, uint8_t variant)
{
    static constexpr std::array<std::array<uint8_t, 2>, 5> kOrvel{{{1, 0}, {3, 0}, {5, 0}, {9, 0}, {9, 1}}};
    static constexpr std::array<std::array<uint8_t, 2>, 2> kDravinMore{{{5, 1}, {7, 1}}};
    const std::array<uint8_t, 2> bytes{source, variant};
    return std::find(kOrvel.begin(), kOrvel.end(), bytes) != kOrvel.end() ||
           (IsDravin(modelType) && std::find(kDravinMore.begin(), kDravinMore.end(), bytes) != kDravinMore.end());
}

// The current-source byte of the source and variant bytes of a set-input frame.
uint8_t CurrentSourceByte(uint8_t source, uint8_t variant)
{
    static constexpr struct {
        uint8_t source;
        uint8_t variant;
        uint8_t current;
    } kTable[] = {{1, 0, 1},  {1, 1, 2},  {3, 0, 6},  {5, 0, 8},  {5, 1, 9},  {9, 0, 10},
                  {9, 1, 11}, {7, 1, 13}, {8, 0, 14}, {8, 1, 15}, {10, 0, 16}};
    for (const auto& entry : kTable) {
        if (entry.source == source && entry.variant == variant)
            return entry.current;
    }
    return 0;
}

// A gamma table load of the calibration function: "F" 6 with a table selector and channel
// opens it, "f" frames bring big-endian entries at a position, "F" 7 with the same selector and
// channel keeps the table.
void LoadGammaTable(SimDisplayState& s, const std::vector<uint8_t>& data)
{
    constexpr char kLoadTarget[] = "bin:gamma-load-target";
    constexpr char kLoad[] = "bin:gamma-load";
    if (data.size() == 4 && data[0] == 'F' && data[1] == 6) {
        s.values[kLoadTarget] = std::string{char(data[2]), char(data[3])};
        s.values[kLoad].clear();
    } else if (data.size() >= 5 && data[0] == 'f' && s.values.count(kLoadTarget)) {
        const size_t position = size_t(data[1]) << 8 | data[2];
        const size_t count = size_t(data[3]) << 8 | data[4];
        if (data.size() != 5 + 2 * count)
            return;
        std::string& load = s.values[kLoad];
        if (load.size() < 2 * (position + count))
            load.resize(2 * (position + count), '\0');
        std::copy(data.begin() + 5, data.end(), load.begin() + ptrdiff_t(2 * position));
    } else if (data.size() == 4 && data[0] == 'F' && data[1] == 7) {
        const auto target = s.values.find(kLoadTarget);
        if (target != s.values.end() && target->second == std::string{char(data[2]), char(data[3])} && data[2] <= 3)
            s.values[SimFirstGenerationPicture::GammaTableKey(data[2], char(data[3]))] = s.values[kLoad];
        s.values.erase(kLoadTarget);
        s.values.erase(kLoad);
    }
}

}  // namespace

void InstallOrvelSettingHandlers(CSimDisplay& display)
{
    const int modelType = display.Config().modelType;
    for (const Setting& setting : kSettings) {
        const Setting copy = setting;
        display.SetBinaryHandler(copy.setCode, [copy, modelType](SimDisplayState& s, const SimBinaryRequest& r) {
            // Too many bytes, or a value the model does not take: refused as an invalid command.
            SimBinaryResult result;
            if (r.data.size() > copy.count || !Accepts(modelType, copy.setCode, r.data)) {
                result.status = 4;
                return result;
            }
            Keep(s, modelType, copy.setCode, r.data);
            return Ack();
        });
        display.SetBinaryHandler(static_cast<uint8_t>(copy.setCode + 1),
                                 [copy, modelType](SimDisplayState& s, const SimBinaryRequest&) {
                                     return Data(Stored(s, modelType, copy.setCode, copy.count));
                                 });
    }
    // The input switch brings the input's picture mode and that mode's values into view.
    display.SetBinaryHandler(0xAC, [modelType](SimDisplayState& s, const SimBinaryRequest& r) {
        // An input the model does not have is refused as an invalid command.
        SimBinaryResult result;
        if (r.data.size() != 4 || !HasInput(modelType, r.data[0], r.data[1])) {
            result.status = 4;
            return result;
        }
        Switch(s, modelType, true, true, [&] { s.inputSource = {r.data[0], r.data[1]}; });
        return result;
    });
    display.SetBinaryHandler(0xAD, [](SimDisplayState& s, const SimBinaryRequest&) {
        return Data({0xFD, CurrentSourceByte(s.inputSource[0], s.inputSource[1])});
    });
    display.SetBinaryHandler(0x15, [](SimDisplayState& s, const SimBinaryRequest&) {
        const std::string serial = s.values.count("bin:serial") ? s.values["bin:serial"] : "SIM000000000001";
        return Data(std::vector<uint8_t>(serial.begin(), serial.end()));
    });
    display.SetBinaryHandler(0x0F, [](SimDisplayState&, const SimBinaryRequest& r) {
        if (r.data.size() != 1 || r.data[0] != 2) {
            SimBinaryResult result;
            result.status = 4;
            return result;
        }
        return Data({0x01, 0x2C});
    });
    display.SetBinaryHandler(0x5E, [](SimDisplayState&, const SimBinaryRequest&) { return Data({67, 60}); });
    for (const uint8_t code : {uint8_t{0x0A}, uint8_t{0x70}, uint8_t{0xE0}}) {
        display.SetBinaryHandler(code, [code](SimDisplayState& s, const SimBinaryRequest& r) {
            s.values[Key(code)] = std::string(r.data.begin(), r.data.end());
            // The calibration function's pattern: "F" 0/1 switches it off and on, "F" 2 with
            // three 10-bit levels sets its colour. Both are kept, for what the screen shows.
            if (code == 0xE0 && r.data.size() >= 2 && r.data[0] == 'F') {
                if (r.data[1] <= 1)
                    s.values["bin:pattern-on"] = std::string(1, char(r.data[1]));
                else if (r.data[1] == 2 && r.data.size() == 8)
                    s.values["bin:pattern"] = std::string(r.data.begin() + 2, r.data.end());
                // "F" 8 0 starts calibration, which switches local dimming off; "F" 8 1 ends it.
                else if (r.data[1] == 8 && r.data.size() == 3)
                    s.values["bin:local-dimming"] = r.data[2] != 0 ? "on" : "off";
            }
            if (code == 0xE0)
                LoadGammaTable(s, r.data);
            return Ack();
        });
    }
}

SimDisplayState SimOrvelAnsweredState(const SimDisplayState& state, int modelType)
{
    SimDisplayState s = state;
    const Scopes& scopes = ScopesOf(modelType);
    // The stores of what is in view hold what was in view when the display last left it.
    const std::string input = InputScopeName(state, modelType);
    const std::string mode = ModeScopeName(state, modelType);
    const std::string temperature = TemperatureScopeName(FirstByte(state, modelType, 0x52));
    const auto bringUp = [&](const std::string& name, const std::vector<std::string>& keys) {
        const auto store = s.scopedValues.find(name);
        if (store == s.scopedValues.end())
            return;
        for (const std::string& key : keys) {
            if (const auto shown = state.values.find(key); shown != state.values.end())
                store->second[key] = shown->second;
            else
                store->second.erase(key);
        }
    };
    bringUp(input, scopes.inputKeys);
    bringUp(mode, scopes.modeKeys);
    if (scopes.whiteBalancePerTemperature)
        bringUp(temperature, {"bin:56"});
    // A value never set answers the factory value.
    for (const Setting& setting : kSettings) {
        const std::string key = Key(setting.setCode);
        if (s.values.count(key) == 0) {
            const std::vector<uint8_t> bytes = Stored(state, modelType, setting.setCode, setting.count);
            s.values[key] = std::string(bytes.begin(), bytes.end());
        }
    }
    for (auto& [name, store] : s.scopedValues) {
        const bool temperatureStore = name.rfind("temperature ", 0) == 0;
        const bool modeStore = !temperatureStore && name.find(" mode ") != std::string::npos;
        const bool inputStore = !temperatureStore && !modeStore && name.rfind("input", 0) == 0;
        std::vector<std::string> keys = modeStore ? scopes.modeKeys : inputStore ? scopes.inputKeys : std::vector<std::string>{};
        if (temperatureStore && scopes.whiteBalancePerTemperature && store.count("bin:56") == 0) {
            std::vector<uint8_t> factory = Defaults(modelType, 0x56, 7);
            factory[0] = static_cast<uint8_t>(std::stoi(name.substr(12), nullptr, 16));
            store["bin:56"] = std::string(factory.begin(), factory.end());
        }
        for (const std::string& key : keys) {
            if (store.count(key) == 0) {
                const std::vector<uint8_t> factory = Defaults(modelType, static_cast<uint8_t>(std::stoi(key.substr(4), nullptr, 16)), 1);
                store[key] = std::string(factory.begin(), factory.end());
            }
        }
    }
    return s;
}
