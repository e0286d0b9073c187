/*
 * Works out the CIE XYZ light of a simulated display from its stored settings. Setters write those
 * settings under one mutex; CurrentLight and Measure take the same mutex and call Light, which
 * carries the signal through the gamma table, the white-balance multiplier, crosstalk and the
 * panel's native response, then adds up the primaries. Measure can then shift the result and add
 * noise. The private helpers that read settings take no lock and rely on the caller holding it.
 * The mutex is not recursive, so a method holding it must not call a locking one.
 */
#include "sim/simphotometricdisplay.h"

#include <algorithm>
#include <cmath>

namespace {

// At these values Multiplier gives exactly 1: (128 + 128) / 256 in the first generation, (511 +
// 127 - 127) / 511 in the second. Balance repeats the numbers, so both places must change
// together.
constexpr int kFirstGenerationNeutral = 128;
constexpr int kDriveNeutral = 511;
constexpr int kCutoffNeutral = 127;

// Infinities and NaN become 0, so even positive infinity gives no signal instead of full signal.
double Clamp01(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// X and Z of a colour of chromaticity (x, y) and luminance Y.
SimXyz FromChromaticity(double x, double y, double luminance)
{
    // A y of zero would divide by zero, so such a colour becomes black whatever its luminance.
    if (y <= 0.0)
        return {};
    return {x / y * luminance, luminance, (1.0 - x - y) / y * luminance};
}

}  // namespace

SimPhotometricDisplay::SimPhotometricDisplay(Generation generation) : SimPhotometricDisplay(generation, Panel{}) {}

SimPhotometricDisplay::SimPhotometricDisplay(Generation generation, const Panel& panel)
    : m_generation(generation),
      m_panel(panel),
      m_colorTemperature(generation == Generation::First ? 8 : 263),
      m_gammaCode(generation == Generation::First ? 1 : 260),
      m_noise(panel.noiseSeed)
{
    // Solved once here: m_panel is not changed afterwards, so m_channelY stays valid.
    SolveChannelLuminances();
}

namespace {

// Luminances of the panel's three primaries that add up to a colour (Cramer's rule on the X/Y
// and Z/Y columns); negative shares are none.
std::array<double, 3> PrimaryLuminances(const SimPhotometricDisplay::Panel& p, const SimXyz& colour)
{
    // Each column is the XYZ of one primary at luminance 1, so the unknowns are luminances and the
    // middle row makes them add up to Y. The primaries need a nonzero y and must not lie on one
    // line, or the determinant is 0.
    const double a[3][3] = {
        {p.red[0] / p.red[1], p.green[0] / p.green[1], p.blue[0] / p.blue[1]},
        {1.0, 1.0, 1.0},
        {(1 - p.red[0] - p.red[1]) / p.red[1], (1 - p.green[0] - p.green[1]) / p.green[1],
         (1 - p.blue[0] - p.blue[1]) / p.blue[1]},
    };
    const double rhs[3] = {colour.X, colour.Y, colour.Z};
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    std::array<double, 3> luminances{};
    for (size_t c = 0; c < 3; ++c) {
        double m[3][3];
        for (size_t r = 0; r < 3; ++r)
            for (size_t k = 0; k < 3; ++k)
                m[r][k] = k == c ? rhs[r] : a[r][k];
        // A colour outside the primaries' triangle needs a negative share; with that cut to 0, the
        // three no longer add up to the colour asked for.
        luminances[c] = std::max(0.0, det(m) / d);
    }
    return luminances;
}

}  // namespace

void SimPhotometricDisplay::SolveChannelLuminances()
{
    m_channelY = PrimaryLuminances(m_panel, FromChromaticity(m_panel.white[0], m_panel.white[1], m_panel.whiteLuminance));
}

std::array<double, 2> SimPhotometricDisplay::WhiteAt(double kelvin)
{
    const double t = kelvin;
    double x = 0.0;
    // Polynomial fits in 1/T whose coefficients change at 4000 K and 7000 K. For 6500 K this
    // branch gives x = 0.3128 and then y = 0.3292.
    if (t >= 4000.0) {
        x = t <= 7000.0 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                        : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
        return {x, -3.0 * x * x + 2.870 * x - 0.275};
    }
    x = -0.2661239e9 / (t * t * t) - 0.2343589e6 / (t * t) + 0.8776956e3 / t + 0.179910;
    return {x, -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683};
}

std::array<double, 3> SimPhotometricDisplay::BalanceFor(const Panel& panel, double x, double y)
{
    const std::array<double, 3> full =
        PrimaryLuminances(panel, FromChromaticity(panel.white[0], panel.white[1], panel.whiteLuminance));
    // Luminance 1 will do for the target, since dividing by the largest share below removes the
    // overall scale.
    const std::array<double, 3> wanted = PrimaryLuminances(panel, FromChromaticity(x, y, 1.0));
    std::array<double, 3> share{};
    for (size_t c = 0; c < 3; ++c)
        share[c] = full[c] > 0.0 ? wanted[c] / full[c] : 0.0;
    const double largest = std::max({share[0], share[1], share[2]});
    std::array<double, 3> multipliers{};
    for (size_t c = 0; c < 3; ++c) {
        const double gamma = panel.channelGamma ? (*panel.channelGamma)[c] : panel.nativeGamma;
        // The multiplier acts on the signal before the native response, so the light share goes
        // through the inverse gamma: half the light at gamma 2.2 needs 0.5^(1/2.2), about 0.73.
        multipliers[c] = largest > 0.0 ? std::pow(share[c] / largest, 1.0 / gamma) : 0.0;
    }
    return multipliers;
}

void SimPhotometricDisplay::ShowPcColor(int r, int g, int b)
{
    std::lock_guard lock(m_mutex);
    m_pcColor = {std::clamp(r, 0, 255) / 255.0, std::clamp(g, 0, 255) / 255.0, std::clamp(b, 0, 255) / 255.0};
}

void SimPhotometricDisplay::SetPattern(bool on, int r10, int g10, int b10)
{
    std::lock_guard lock(m_mutex);
    m_patternOn = on;
    if (on)
        m_pattern = {std::clamp(r10, 0, 1023) / 1023.0, std::clamp(g10, 0, 1023) / 1023.0,
                     std::clamp(b10, 0, 1023) / 1023.0};
}

// Takes no lock itself because SetPattern does. An unknown code returns false and leaves the
// current pattern as it was; when switching off, code and level are not looked at.
bool SimPhotometricDisplay::SetTestPattern(bool on, int code, double level)
{
    if (!on) {
        SetPattern(false, 0, 0, 0);
        return true;
    }
    // Lit channels per code: R, G, B bits.
    static const std::map<int, int> kChannels = {{1, 0}, {16, 0}, {2, 7}, {3, 1}, {4, 2},
                                                 {5, 4}, {6, 6},  {7, 5}, {8, 3}};
    const auto found = kChannels.find(code);
    if (found == kChannels.end())
        return false;
    // Rounds to the nearest 10-bit step: level 0.5 gives 511.5 + 0.5, so 512.
    const int v = static_cast<int>(1023.0 * Clamp01(level) + 0.5);
    SetPattern(true, found->second & 1 ? v : 0, found->second & 2 ? v : 0, found->second & 4 ? v : 0);
    return true;
}

void SimPhotometricDisplay::SetLuminanceControl(int value)
{
    std::lock_guard lock(m_mutex);
    m_control = std::clamp(value, 0, 100);
}

int SimPhotometricDisplay::GetLuminanceControl() const
{
    std::lock_guard lock(m_mutex);
    return m_control;
}

void SimPhotometricDisplay::SetColorTemperature(int code)
{
    std::lock_guard lock(m_mutex);
    m_colorTemperature = code;
}

int SimPhotometricDisplay::GetColorTemperature() const
{
    std::lock_guard lock(m_mutex);
    return m_colorTemperature;
}

void SimPhotometricDisplay::SetGammaCode(int code)
{
    std::lock_guard lock(m_mutex);
    m_gammaCode = code;
}

int SimPhotometricDisplay::GetGammaCode() const
{
    std::lock_guard lock(m_mutex);
    return m_gammaCode;
}

SimPhotometricDisplay::WhiteBalance SimPhotometricDisplay::Neutral() const
{
    if (m_generation == Generation::First)
        return {{kFirstGenerationNeutral, kFirstGenerationNeutral, kFirstGenerationNeutral},
                {kFirstGenerationNeutral, kFirstGenerationNeutral, kFirstGenerationNeutral}};
    return {{kDriveNeutral, kDriveNeutral, kDriveNeutral}, {kCutoffNeutral, kCutoffNeutral, kCutoffNeutral}};
}

void SimPhotometricDisplay::SetWhiteBalance(int code, const std::array<int, 3>& first, const std::array<int, 3>& second)
{
    std::lock_guard lock(m_mutex);
    // Stored as given; Multiplier limits the result, while the getters return the raw numbers.
    m_balances[code] = {first, second};
}

void SimPhotometricDisplay::SetDrive(int channel, int value)
{
    if (channel < 0 || channel > 2)
        return;
    std::lock_guard lock(m_mutex);
    // Writes to the selected colour temperature, so that must be chosen first. try_emplace adds a
    // neutral entry if the code has none and leaves an existing one alone, so the other five
    // values survive.
    auto [entry, added] = m_balances.try_emplace(m_colorTemperature, Neutral());
    entry->second.first[static_cast<size_t>(channel)] = value;
}

void SimPhotometricDisplay::SetCutoff(int channel, int value)
{
    if (channel < 0 || channel > 2)
        return;
    std::lock_guard lock(m_mutex);
    auto [entry, added] = m_balances.try_emplace(m_colorTemperature, Neutral());
    entry->second.second[static_cast<size_t>(channel)] = value;
}

// Returns a reference, hence the static neutrals: a temporary from Neutral would not outlive the
// call. A setter can rewrite an entry in m_balances, so the reference is for use under the lock.
const SimPhotometricDisplay::WhiteBalance& SimPhotometricDisplay::Balance(int code) const
{
    static const WhiteBalance kFirstNeutral{{128, 128, 128}, {128, 128, 128}};
    static const WhiteBalance kSecondNeutral{{511, 511, 511}, {127, 127, 127}};
    const auto found = m_balances.find(code);
    if (found != m_balances.end())
        return found->second;
    return m_generation == Generation::First ? kFirstNeutral : kSecondNeutral;
}

std::array<int, 3> SimPhotometricDisplay::GetFirstValues(int code) const
{
    std::lock_guard lock(m_mutex);
    return Balance(code).first;
}

std::array<int, 3> SimPhotometricDisplay::GetSecondValues(int code) const
{
    std::lock_guard lock(m_mutex);
    return Balance(code).second;
}

double SimPhotometricDisplay::Multiplier(const WhiteBalance& balance, int channel) const
{
    const auto c = static_cast<size_t>(channel);
    // Both generations scale the signal; the offset or cutoff continues the scale below a zero
    // gain or drive.
    if (m_generation == Generation::First)
        return Clamp01((balance.first[c] + balance.second[c]) / 256.0);
    // At the neutral cutoff the drive alone counts: 400 gives 400 / 511 = 0.783. Cutoff 100 takes
    // 27 off, giving 373 / 511 = 0.730; sums below zero become 0.
    return Clamp01((balance.first[c] + balance.second[c] - kCutoffNeutral) / 511.0);
}

void SimPhotometricDisplay::LoadGammaTable(int gammaCode, int channel, const std::vector<uint16_t>& entries,
                                           double inputScale)
{
    if (channel < 0 || channel > 2 || entries.empty())
        return;
    std::lock_guard lock(m_mutex);
    // Replaces one channel's table. Channels not yet loaded for this code stay empty and
    // TableOutput passes their signal through, though HasGammaTable already answers true.
    m_tables[gammaCode][static_cast<size_t>(channel)] = {entries, inputScale};
}

bool SimPhotometricDisplay::HasGammaTable(int gammaCode) const
{
    std::lock_guard lock(m_mutex);
    return m_tables.count(gammaCode) != 0;
}

double SimPhotometricDisplay::TableOutput(int channel, double signal) const
{
    const auto found = m_tables.find(m_gammaCode);
    if (found == m_tables.end())
        return signal;
    const Table& table = found->second[static_cast<size_t>(channel)];
    if (table.entries.empty())
        return signal;
    const double last = static_cast<double>(table.entries.size() - 1);
    // The position may fall between entries: 256 entries, inputScale 255 and signal 0.5 give
    // 127.5, the mean of entries 127 and 128. The clamp matters when inputScale lies beyond the
    // last index, as with 1025 for 1025 entries.
    const double position = std::clamp(signal * table.inputScale, 0.0, last);
    const auto below = static_cast<size_t>(std::floor(position));
    // At the last entry both indices are the same, so nothing is read past the end.
    const size_t above = std::min(below + 1, table.entries.size() - 1);
    const double f = position - static_cast<double>(below);
    const double value = table.entries[below] + (table.entries[above] - table.entries[below]) * f;
    return Clamp01(value / 4095.0);
}

std::array<double, 3> SimPhotometricDisplay::Signal() const
{
    if (m_generation == Generation::Second)
        return m_patternOn ? m_pattern : std::array<double, 3>{1.0, 1.0, 1.0};
    return m_pcColor;
}

SimXyz SimPhotometricDisplay::Light() const
{
    const std::array<double, 3> signal = Signal();
    const WhiteBalance& balance = Balance(m_colorTemperature);
    // With the default 0.1 left at control 0, control 50 gives 0.1 + 0.9 * 0.5 = 0.55.
    double scale = m_panel.relativeAtControlZero + (1.0 - m_panel.relativeAtControlZero) * m_control / 100.0;
    // Dimming follows the brightest channel of the signal before the gamma table: black keeps 0.4
    // of the scale, and one channel at full signal keeps all of it.
    if (m_localDimming)
        scale *= 0.4 + 0.6 * std::max({signal[0], signal[1], signal[2]});
    std::array<double, 3> drives{};
    for (size_t c = 0; c < 3; ++c)
        drives[c] = TableOutput(static_cast<int>(c), signal[c]) * Multiplier(balance, static_cast<int>(c));
    if (m_panel.crosstalk != 0.0) {
        // Mixing reads from a copy, so a channel already mixed does not feed into the next. With
        // crosstalk 0.02, a lone red of 1 becomes 0.98, and green and blue become 0.01.
        const std::array<double, 3> own = drives;
        for (size_t c = 0; c < 3; ++c) {
            const double others = (own[(c + 1) % 3] + own[(c + 2) % 3]) / 2.0;
            drives[c] = Clamp01(own[c] + m_panel.crosstalk * (others - own[c]));
        }
    }
    const std::array<double, 2>* primaries[3] = {&m_panel.red, &m_panel.green, &m_panel.blue};
    SimXyz total;
    for (int c = 0; c < 3; ++c) {
        // A dead channel loses its black leak too; the panel-wide black level below is still
        // added.
        if (c == m_deadChannel)
            continue;
        const auto k = static_cast<size_t>(c);
        const double gamma = m_panel.channelGamma ? (*m_panel.channelGamma)[k] : m_panel.nativeGamma;
        const double response = std::pow(drives[k], gamma);
        // The leak is a part of the channel's full luminance, not an addition to it: response 1
        // gives m_channelY and response 0 gives blackFraction of it, both times scale.
        const double luminance = m_channelY[k] * (m_panel.blackFraction + (1.0 - m_panel.blackFraction) * response) * scale;
        const SimXyz part = FromChromaticity((*primaries[c])[0], (*primaries[c])[1], luminance);
        total.X += part.X;
        total.Y += part.Y;
        total.Z += part.Z;
    }
    if (m_panel.blackLevel > 0.0) {
        const SimXyz black =
            FromChromaticity(m_panel.blackChromaticity[0], m_panel.blackChromaticity[1], m_panel.blackLevel * scale);
        total.X += black.X;
        total.Y += black.Y;
        total.Z += black.Z;
    }
    return total;
}

void SimPhotometricDisplay::SetLocalDimming(bool on)
{
    std::lock_guard lock(m_mutex);
    m_localDimming = on;
}

void SimPhotometricDisplay::SetOscillation(double amplitude)
{
    std::lock_guard lock(m_mutex);
    m_oscillation = amplitude;
}

void SimPhotometricDisplay::SetDeadChannel(int channel)
{
    std::lock_guard lock(m_mutex);
    m_deadChannel = channel;
}

// Leaves out the oscillation shift and the noise altogether and changes no state, so calling it
// between readings does not alter the next one.
SimXyz SimPhotometricDisplay::CurrentLight() const
{
    std::lock_guard lock(m_mutex);
    return Light();
}

SimXyz SimPhotometricDisplay::Measure()
{
    std::lock_guard lock(m_mutex);
    const SimXyz light = Light();
    const bool noisy = m_panel.noiseY > 0.0 || m_panel.noiseXy > 0.0;
    // A display without light has no chromaticity to shift. This path neither flips the
    // oscillation nor draws noise.
    if ((m_oscillation == 0.0 && !noisy) || light.Y <= 0.0)
        return light;
    double x = 0.0, y = 0.0;
    ToChromaticity(light, x, y);
    double luminance = light.Y;
    if (m_oscillation != 0.0) {
        // The flag starts out false, so the first shifted reading goes up and the next one down.
        m_oscillationHigh = !m_oscillationHigh;
        const double shift = m_oscillationHigh ? m_oscillation : -m_oscillation;
        x += shift;
        y += shift;
    }
    if (noisy) {
        // Made afresh for each noisy reading, so no leftover value is carried over and the noise
        // depends on m_noise alone. The draws go Y, x, y; another order would change the readings
        // a seed gives.
        std::normal_distribution<double> normal(0.0, 1.0);
        luminance *= 1.0 + m_panel.noiseY * normal(m_noise);
        x += m_panel.noiseXy * normal(m_noise);
        y += m_panel.noiseXy * normal(m_noise);
    }
    return FromChromaticity(x, y, luminance);
}

void SimPhotometricDisplay::ToChromaticity(const SimXyz& xyz, double& x, double& y)
{
    const double sum = xyz.X + xyz.Y + xyz.Z;
    // Written as a negation so that a NaN sum also ends here.
    if (!(sum > 0.0)) {
        x = 0.0;
        y = 0.0;
        return;
    }
    x = xyz.X / sum;
    y = xyz.Y / sum;
}

std::vector<uint16_t> SimPhotometricDisplay::GammaTableEntries(int gammaCode, int channel) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_tables.find(gammaCode);
    if (found == m_tables.end() || channel < 0 || channel > 2)
        return {};
    return found->second[static_cast<size_t>(channel)].entries;
}
