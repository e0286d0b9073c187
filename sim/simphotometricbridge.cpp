/*
 * Brings the light model in line with what the simulated display currently holds. Sync copies the
 * display's state and picks one of two readers by whether the display uses binary frames; each
 * translates stored values into light settings such as brightness, temperature, gamma and pattern.
 * The first-generation reader also remembers the picture values it last acted on, so that it can
 * tell a new selection from an old one.
 */
#include "sim/simphotometricbridge.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "sim/simdisplay.h"
#include "sim/simfirstgenerationpicture.h"
#include "sim/simpellargammatables.h"
#include "sim/simphotometricdisplay.h"

namespace {

// The position gives the code, so the order must stay: "065" is fourth and becomes 256 + 3 = 259.
constexpr std::array<const char*, 10> kTemperatureWords{"032", "040", "050", "065", "075",
                                                        "093", "107", "NTV", "U01", "U02"};
constexpr int kFirstTemperatureCode = 256;

// An empty value counts as missing, so callers leave the light's setting alone. The pointer leads
// into the given state and is valid only as long as that entry is.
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

// Only remembers the colour; the first-generation reader hands it to the light while no pattern is
// on.
void CSimPhotometricBridge::ShowPcColor(int r, int g, int b)
{
    std::lock_guard lock(m_mutex);
    m_pcColor = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
}

void CSimPhotometricBridge::Sync()
{
    // Copied before m_mutex is taken, and the chosen reader takes its stored values from this one
    // copy.
    const SimDisplayState state = m_display.State();
    if (m_display.UsesBinaryFrames())
        SyncFirstGeneration(state);
    else
        SyncSecondGeneration(state);
}

void CSimPhotometricBridge::SyncFirstGeneration(const SimDisplayState& state)
{
    std::lock_guard lock(m_mutex);
    const SimFirstGenerationPicture picture = SimFirstGenerationPicture::Read(state, m_display.Config().modelType);
    if (picture.brightness)
        m_light.SetLuminanceControl(std::min(*picture.brightness, 100));
    // The colour temperature shown is the one last selected or last given a white balance; when
    // both changed since the last reading, the white balance came after (it is written for the
    // temperature just selected).
    std::optional<int> shownTemperature;
    std::optional<int> gammaCode;
    // Acts only on a change since the last reading; applying an old selection again would undo the
    // temperature shown by a later white balance.
    if (picture.videoParameters2 && picture.videoParameters2 != m_seenVideoParameters2) {
        shownTemperature = (*picture.videoParameters2)[0];
        gammaCode = (*picture.videoParameters2)[1];
        m_seenVideoParameters2 = picture.videoParameters2;
    }
    if (picture.whiteBalanceCode && picture.gains) {
        const std::array<int, 3> gains = *picture.gains;
        // Offsets not yet known count as 128, so gains and a temperature code are enough to apply
        // a white balance.
        const std::array<int, 3> offsets = picture.offsets.value_or(std::array<int, 3>{128, 128, 128});
        const std::array<int, 7> written{*picture.whiteBalanceCode, gains[0], gains[1], gains[2],
                                         offsets[0], offsets[1], offsets[2]};
        if (written != m_seenWhiteBalance) {
            m_light.SetWhiteBalance(written[0], gains, offsets);
            shownTemperature = written[0];
            m_seenWhiteBalance = written;
        }
    }
    if (shownTemperature)
        m_light.SetColorTemperature(*shownTemperature);
    if (gammaCode)
        m_light.SetGammaCode(*gammaCode);
    for (const auto& [code, table] : picture.gammaTables) {
        for (int c = 0; c < 3; ++c) {
            const std::vector<uint16_t>& entries = table[static_cast<size_t>(c)];
            // A table the light already holds is not loaded again. The last index serves as input
            // scale, so 256 entries give 255; the empty check also keeps size() - 1 from wrapping
            // around.
            if (!entries.empty() && m_light.GammaTableEntries(code, c) != entries)
                m_light.LoadGammaTable(code, c, entries, static_cast<double>(entries.size() - 1));
        }
    }
    // Multiplying before the integer division matters: 512 * 255 / 1023 gives 127, while 512 /
    // 1023 alone would give 0.
    if (picture.patternOn) {
        // The display's own pattern in place of the PC's picture, at 8-bit precision.
        m_light.ShowPcColor(picture.pattern[0] * 255 / 1023, picture.pattern[1] * 255 / 1023,
                            picture.pattern[2] * 255 / 1023);
    } else {
        m_light.ShowPcColor(m_pcColor[0], m_pcColor[1], m_pcColor[2]);
    }
}

void CSimPhotometricBridge::SyncSecondGeneration(const SimDisplayState& state)
{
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
        // If both forms are held, the second wins because it is applied last. Text that does not
        // start with a number reads as 0, and the clamps bound the rest.
        for (int form = 0; form < 2; ++form) {
            if (const std::string* drive = Find(state, kDrives[form][c]))
                m_light.SetDrive(c, std::clamp(std::atoi(drive->c_str()), 0, 511));
            if (const std::string* cutoff = Find(state, kCutoffs[form][c]))
                m_light.SetCutoff(c, std::clamp(std::atoi(cutoff->c_str()), 0, 127));
        }
    }
    // "PTN1" and three 10-bit components while the pattern generator shows a colour.
    const std::string* pattern = Find(state, "$SP");
    // Four characters for PTN1 and four for each component make 16: "PTN1102300000512" gives 1023,
    // 0 and 512. Other text turns the pattern off, and a missing entry leaves it as it was.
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
    // The gamma selected, and the tables the display keeps, with the input scale of their length.
    static constexpr std::array<const char*, 6> kGammaWords{"20", "22", "24", "26", "NT", "DC"};
    constexpr int kFirstGammaCode = 256;
    const std::string* gamma = Find(state, "QWB:GMM");
    // The position in the list gives the code, "24" being 256 + 2 = 258. Tables are loaded for
    // each word and not just the selected one, so the light already has them when the gamma
    // changes later.
    for (size_t g = 0; g < kGammaWords.size(); ++g) {
        const int code = kFirstGammaCode + static_cast<int>(g);
        if (gamma && *gamma == kGammaWords[g])
            m_light.SetGammaCode(code);
        for (int c = 0; c < 3; ++c) {
            const std::vector<uint16_t> entries = SimGammaTableEntries(state, kGammaWords[g], c);
            // Longer tables than 256 entries use the larger input scale; an empty result means
            // nothing was kept for this word and channel, and the light's own table stays.
            if (!entries.empty() && m_light.GammaTableEntries(code, c) != entries)
                m_light.LoadGammaTable(code, c, entries, entries.size() > 256 ? 1025.0 : 255.0);
        }
    }
}
