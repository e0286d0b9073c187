/*
 * Turns the raw bytes a display keeps under its "bin:" keys into numbers. Read chooses the keys by
 * model type and fills a field only when the stored value has the length that field needs;
 * otherwise the field keeps its default.
 */
#include "sim/simfirstgenerationpicture.h"

#include "sim/simdisplay.h"

namespace {

bool IsDravin(int modelType) { return modelType == 33 || modelType == 34; }

const std::string* Find(const SimDisplayState& state, const std::string& key)
{
    // An empty value counts as absent, so callers may read byte 0 unchecked. The pointer refers
    // into the state's map and is valid only while that entry stays unchanged.
    const auto found = state.values.find(key);
    return found != state.values.end() && !found->second.empty() ? &found->second : nullptr;
}

// Without the cast, a signed char would turn 0xC8 into -56 instead of 200.
int Byte(const std::string& bytes, size_t index) { return static_cast<uint8_t>(bytes[index]); }

}  // namespace

int SimFirstGenerationPicture::GammaCodeOfSelector(int selector)
{
    // The codes do not rise with the selector: 2 gives 8 and 3 gives 7.
    static constexpr int kCodes[4] = {1, 4, 8, 7};
    return selector >= 0 && selector < 4 ? kCodes[selector] : -1;
}

std::string SimFirstGenerationPicture::GammaTableKey(int selector, char channel)
{
    return "bin:gamma-table-" + std::to_string(selector) + channel;
}

SimFirstGenerationPicture SimFirstGenerationPicture::Read(const SimDisplayState& state, int modelType)
{
    SimFirstGenerationPicture picture;
    const bool dravin = IsDravin(modelType);
    if (const std::string* video = Find(state, dravin ? "bin:30" : "bin:32"))
        picture.brightness = Byte(*video, 0);
    if (!dravin) {
        if (const std::string* video2 = Find(state, "bin:52"); video2 && video2->size() == 3)
            picture.videoParameters2 = std::array<int, 3>{Byte(*video2, 0), Byte(*video2, 1), Byte(*video2, 2)};
    }
    // Types 1-3 keep the gains in their white-balance frame after its colour temperature and
    // before the offsets; Dravin in its colour parameters.
    const std::string* balance = Find(state, dravin ? "bin:36" : "bin:56");
    // Types 1-3 skip the leading colour temperature, so they need four bytes where Dravin needs
    // three.
    const size_t first = dravin ? 0 : 1;
    if (balance && balance->size() >= first + 3) {
        picture.gains = std::array<int, 3>{Byte(*balance, first), Byte(*balance, first + 1), Byte(*balance, first + 2)};
        if (!dravin) {
            picture.whiteBalanceCode = Byte(*balance, 0);
            if (balance->size() == 7)
                picture.offsets = std::array<int, 3>{Byte(*balance, 4), Byte(*balance, 5), Byte(*balance, 6)};
        }
    }
    // Only the single byte 1 means on; a missing, empty or longer value reads as off.
    const auto on = state.values.find("bin:pattern-on");
    picture.patternOn = on != state.values.end() && on->second == std::string(1, '\x01');
    // Each channel takes two bytes, high byte first: 0x03 0xFF gives 3 * 256 + 255 = 1023.
    if (const std::string* pattern = Find(state, "bin:pattern"); pattern && pattern->size() == 6)
        for (size_t c = 0; c < 3; ++c)
            picture.pattern[c] = Byte(*pattern, 2 * c) * 256 + Byte(*pattern, 2 * c + 1);
    for (int selector = 0; selector < 4; ++selector) {
        std::array<std::vector<uint16_t>, 3> table;
        bool any = false;
        for (size_t c = 0; c < 3; ++c) {
            // Big-endian entries, as they travelled.
            if (const std::string* bytes = Find(state, GammaTableKey(selector, "rgb"[c]))) {
                // The k + 1 bound drops an odd last byte instead of reading past the end.
                for (size_t k = 0; k + 1 < bytes->size(); k += 2)
                    table[c].push_back(static_cast<uint16_t>(Byte(*bytes, k) << 8 | Byte(*bytes, k + 1)));
                any = true;
            }
        }
        // One stored channel is enough for an entry; the other channels then stay empty vectors.
        // Selector 3 lands under key 7.
        if (any)
            picture.gammaTables[GammaCodeOfSelector(selector)] = std::move(table);
    }
    return picture;
}
