#pragma once
// The light a simulated display gives off, for the calibration tests and the simulator: from what
// the display shows (the PC's colour window on the first generation, the 10-bit pattern generator
// or a test pattern on the second), its luminance control, the white balance of the selected
// colour temperature, the selected gamma table and local dimming, it computes CIE XYZ.
//
// The panel: per-channel primaries, a native white point and luminance, a native gamma and a black
// leak. A white-balance value scales a channel's signal after the gamma table and before the
// panel's native response. Faults: an oscillating reading and a dead channel.
//
// A real panel and meter are less tidy, and each of their imperfections is a setting of the panel
// whose default leaves it out: a native gamma of its own per channel, a black level of its own
// colour, a little crosstalk between the channels' drives, and noise on every reading.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

struct SimXyz {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

class SimPhotometricDisplay {
public:
    enum class Generation { First, Second };

    struct Panel {
        // CIE 1931 chromaticity of the red, green and blue primaries and of the native white.
        std::array<double, 2> red{0.640, 0.330};
        std::array<double, 2> green{0.300, 0.600};
        std::array<double, 2> blue{0.150, 0.060};
        std::array<double, 2> white{0.2900, 0.3000};
        double whiteLuminance = 400.0;   // cd/m2 at full white, full control, neutral white balance
        double nativeGamma = 2.2;
        double blackFraction = 0.001;    // black leak as a share of the white
        double relativeAtControlZero = 0.1;  // luminance share left at control 0

        // Native gamma of the red, green and blue channels; none: nativeGamma for all three.
        std::optional<std::array<double, 3>> channelGamma;
        // Light that comes through whatever the signal (cd/m2 at full control, dimmed with the
        // control like the rest), of its own chromaticity.
        double blackLevel = 0.0;
        std::array<double, 2> blackChromaticity{0.2600, 0.2500};
        // Share by which each channel's drive is pulled towards the mean of the other two before
        // the native response: a lone red shows a trace of green and blue, a grey is unchanged.
        double crosstalk = 0.0;
        // Meter noise of each reading: the relative standard deviation of Y and the standard
        // deviation of x and of y, drawn from a generator that starts at the seed.
        double noiseY = 0.0;
        double noiseXy = 0.0;
        uint32_t noiseSeed = 1;
    };

    explicit SimPhotometricDisplay(Generation generation);
    SimPhotometricDisplay(Generation generation, const Panel& panel);

    Generation GetGeneration() const { return m_generation; }

    // What is shown. The first generation shows the PC's picture: an 8-bit colour. The second
    // shows its pattern generator (10-bit) or a test pattern; with neither it shows full white.
    void ShowPcColor(int r, int g, int b);
    void SetPattern(bool on, int r10, int g10, int b10);
    // Codes 1 and 16 black, 2 white, 3 red, 4 green, 5 blue, 6 cyan, 7 magenta, 8 yellow; false for
    // any other code.
    bool SetTestPattern(bool on, int code, double level);

    // Backlight (second generation) or brightness (first generation), 0-100.
    void SetLuminanceControl(int value);
    int GetLuminanceControl() const;

    // Colour temperature and gamma selection. A gamma code without a loaded table (the native
    // codes 1 and 260 included) gives the panel's native response.
    void SetColorTemperature(int code);
    int GetColorTemperature() const;
    void SetGammaCode(int code);
    int GetGammaCode() const;

    // White balance of one colour-temperature code: first generation gains and offsets (0-128,
    // 128 neutral), second generation drives (0-511) and cutoffs (0-127, 127 neutral).
    void SetWhiteBalance(int code, const std::array<int, 3>& first, const std::array<int, 3>& second);
    void SetDrive(int channel, int value);   // of the selected colour temperature
    void SetCutoff(int channel, int value);
    std::array<int, 3> GetFirstValues(int code) const;
    std::array<int, 3> GetSecondValues(int code) const;

    // A gamma table of one channel (0 R, 1 G, 2 B): 12-bit output entries; inputScale is the
    // input position of full signal (1023 for 1024 entries, 255 for 256, 1025 for 1025).
    void LoadGammaTable(int gammaCode, int channel, const std::vector<uint16_t>& entries, double inputScale);
    bool HasGammaTable(int gammaCode) const;
    // The entries loaded for a gamma code and channel; empty when none are.
    std::vector<uint16_t> GammaTableEntries(int gammaCode, int channel) const;

    void SetLocalDimming(bool on);

    // Faults: each reading is shifted by +amplitude and -amplitude in x and y in turn; a dead
    // channel (0-2, -1 none) gives no light at all.
    void SetOscillation(double amplitude);
    void SetDeadChannel(int channel);

    // The light of the current picture as the meter reads it (an oscillating display moves on, and
    // the reading carries the meter's noise).
    SimXyz Measure();
    // The same without moving an oscillation on.
    SimXyz CurrentLight() const;

    static void ToChromaticity(const SimXyz& xyz, double& x, double& y);

    // The chromaticity of white at a correlated colour temperature (kelvin): on the daylight
    // locus from 4000 K up, on the Planckian locus below (down to 2222 K).
    static std::array<double, 2> WhiteAt(double kelvin);
    // The channel multipliers (largest 1) by which the panel's full white becomes the white of
    // chromaticity (x, y): what a factory white balance of that white point does to the signal.
    static std::array<double, 3> BalanceFor(const Panel& panel, double x, double y);

private:
    struct WhiteBalance {
        std::array<int, 3> first;
        std::array<int, 3> second;
    };
    struct Table {
        std::vector<uint16_t> entries;
        double inputScale = 0.0;
    };

    WhiteBalance Neutral() const;
    const WhiteBalance& Balance(int code) const;
    double Multiplier(const WhiteBalance& balance, int channel) const;
    double TableOutput(int channel, double signal) const;
    std::array<double, 3> Signal() const;
    SimXyz Light() const;
    void SolveChannelLuminances();

    Generation m_generation;
    Panel m_panel;
    std::array<double, 3> m_channelY{};  // luminance of each primary at full signal

    mutable std::mutex m_mutex;
    std::array<double, 3> m_pcColor{1.0, 1.0, 1.0};
    bool m_patternOn = false;
    std::array<double, 3> m_pattern{};
    int m_control = 100;
    int m_colorTemperature;
    int m_gammaCode;
    std::map<int, WhiteBalance> m_balances;
    std::map<int, std::array<Table, 3>> m_tables;
    bool m_localDimming = false;
    double m_oscillation = 0.0;
    bool m_oscillationHigh = false;
    int m_deadChannel = -1;
    std::mt19937 m_noise;
};
