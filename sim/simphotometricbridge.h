#pragma once
// What a simulated meter sees of a simulated display: the settings the display was told over the
// wire (backlight, colour temperature, the red, green and blue drives and cutoffs or gains and
// biases, the pattern generator and local dimming) copied into the photometric model before each
// reading. Settings the display has not been told keep the model's own values. Gamma tables sent
// to the display are not carried over: the panel keeps its native response.

#include <string>

class CSimDisplay;
class SimPhotometricDisplay;

class CSimPhotometricBridge {
public:
    CSimPhotometricBridge(CSimDisplay& display, SimPhotometricDisplay& light) : m_display(display), m_light(light) {}

    // Copies the display's current settings into the photometric model.
    void Sync();

    // The colour-temperature code (256-265) of a "QPC:TMP" word, -1 for another word.
    static int ColorTemperatureCode(const std::string& word);

private:
    CSimDisplay& m_display;
    SimPhotometricDisplay& m_light;
};
