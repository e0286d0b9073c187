#pragma once
// What a simulated meter sees of a simulated display: the settings the display was told over the
// wire copied into the photometric model before each reading. Second generation: backlight,
// colour temperature, the red, green and blue drives and cutoffs or gains and biases, the pattern
// generator, local dimming, the gamma selected and the gamma tables kept. First generation:
// brightness, colour temperature and gamma, the white balance written (the display shows the
// colour temperature whose white balance it was last given), the calibration pattern, the gamma
// tables loaded, and otherwise the PC's picture, which the colour windows' colour reaches through
// ShowPcColor. Settings the display has not been told keep the model's own values.

#include <array>
#include <mutex>
#include <optional>
#include <string>

class CSimDisplay;
class SimPhotometricDisplay;
struct SimDisplayState;

class CSimPhotometricBridge {
public:
    CSimPhotometricBridge(CSimDisplay& display, SimPhotometricDisplay& light) : m_display(display), m_light(light) {}

    // Copies the display's current settings into the photometric model.
    void Sync();

    // First generation: the 8-bit colour the PC's window shows on the display's input.
    void ShowPcColor(int r, int g, int b);

    // The colour-temperature code (256-265) of a "QPC:TMP" word, -1 for another word.
    static int ColorTemperatureCode(const std::string& word);

private:
    void SyncSecondGeneration(const SimDisplayState& state);
    void SyncFirstGeneration(const SimDisplayState& state);

    CSimDisplay& m_display;
    SimPhotometricDisplay& m_light;
    std::mutex m_mutex;
    std::array<int, 3> m_pcColor{255, 255, 255};
    // What the last first-generation sync saw, to tell which setting the display was given last.
    std::optional<std::array<int, 3>> m_seenVideoParameters2;
    std::optional<std::array<int, 7>> m_seenWhiteBalance;
};
