#include "sim/simphotometricbridge.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/simdisplay.h"
#include "sim/simphotometricdisplay.h"

namespace {

constexpr std::array<const char*, 10> kTemperatureWords{"032", "040", "050", "065", "075",
                                                        "093", "107", "NTV", "U01", "U02"};
constexpr int kFirstTemperatureCode = 256;

const std::string* Find(const SimDisplayState& state, const char* key)
{
    const auto found = state.values.find(key);
    return found != state.values.end() && !found->second.empty() ? &found->second : nullptr;
}

}  // namespace

int CSimPhotometricBridge::ColorTemperatureCode(const std::string& word)
{
    for (size_t i = 0; i < kTemperatureWords.size(); ++i) {
        if (word == kTemperatureWords[i])
            return kFirstTemperatureCode + static_cast<int>(i);
    }
    return -1;
}

void CSimPhotometricBridge::Sync()
{
    const SimDisplayState state = m_display.State();
    if (const std::string* backlight = Find(state, "QPC:BLT"))
        m_light.SetLuminanceControl(std::clamp(std::atoi(backlight->c_str()), 0, 100));
    if (const std::string* temperature = Find(state, "QPC:TMP")) {
        if (const int code = ColorTemperatureCode(*temperature); code >= 0)
            m_light.SetColorTemperature(code);
    }
    // Drive and cutoff models, or gain and bias models: whichever the display keeps.
    static constexpr const char* kDrives[2][3] = {{"QWB:RDR", "QWB:GDR", "QWB:BDR"}, {"QWB:RGN", "QWB:GGN", "QWB:BGN"}};
    static constexpr const char* kCutoffs[2][3] = {{"QWB:RCT", "QWB:GCT", "QWB:BCT"}, {"QWB:RBS", "QWB:GBS", "QWB:BBS"}};
    for (int c = 0; c < 3; ++c) {
        for (int form = 0; form < 2; ++form) {
            if (const std::string* drive = Find(state, kDrives[form][c]))
                m_light.SetDrive(c, std::clamp(std::atoi(drive->c_str()), 0, 511));
            if (const std::string* cutoff = Find(state, kCutoffs[form][c]))
                m_light.SetCutoff(c, std::clamp(std::atoi(cutoff->c_str()), 0, 127));
        }
    }
    // "PTN1" and three 10-bit components while the pattern generator shows a colour.
    const std::string* pattern = Find(state, "$SP");
    if (pattern && pattern->size() >= 16 && pattern->compare(0, 4, "PTN1") == 0) {
        std::array<int, 3> colour{};
        for (size_t c = 0; c < 3; ++c)
            colour[c] = std::clamp(std::atoi(pattern->substr(4 + 4 * c, 4).c_str()), 0, 1023);
        m_light.SetPattern(true, colour[0], colour[1], colour[2]);
    } else if (pattern) {
        m_light.SetPattern(false, 0, 0, 0);
    }
    if (const std::string* dimming = Find(state, "QSP:LDM"))
        m_light.SetLocalDimming(std::atoi(dimming->c_str()) != 0);
}
