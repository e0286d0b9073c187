#pragma once
// What a camera sees of a simulated wall: every display a lit rectangle on a black background,
// with its own luminance and colour factors, whose light follows what the simulated display holds
// (second generation: the test pattern and its level, the backlight and the red, green and blue
// drives; first generation, which has no test pattern: the white the program puts on the PC
// screens, the backlight level and the colour gains). Renders the picture of a shot as the camera's JPEG or as the synthetic 16-bit PPM the
// raw reader takes for a raw file.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "sim/camera/simcameracontrol.h"

class CSimDisplay;

struct SimScenePanel {
    CSimDisplay* display = nullptr;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    double luminance = 1.0;              // the panel's own brightness at full drive
    std::array<double, 3> colour{1.0, 1.0, 1.0};  // its own tint per channel
};

class CSimWallScene {
public:
    // A full-drive white panel of luminance 1 fills this share of the sensor at exposure 1.
    static constexpr double kFullScaleShare = 0.8;
    // The camera's tone curve: sample = 65535 x (light share)^0.35, on both kinds of file.
    static constexpr double kCameraGamma = 0.35;

    CSimWallScene(int width, int height) : m_width(width), m_height(height) {}

    void AddPanel(const SimScenePanel& panel) { m_panels.push_back(panel); }
    // The PC's full-screen white, which first-generation panels show while it is up (the
    // program asks for it and closes it through its progress window).
    void SetPcWhite(bool shown) { m_pcWhite = shown; }
    bool PcWhiteShown() const { return m_pcWhite; }
    const std::vector<SimScenePanel>& Panels() const { return m_panels; }

    // The panel's light per channel now, relative to a full-drive white panel of luminance 1.
    std::array<double, 3> PanelLight(size_t index) const;
    // The same as if the panel showed a full white pattern, whatever it shows now.
    std::array<double, 3> PanelWhite(size_t index) const;
    // Exposure of the shot: 1 at 1/4 s, ISO 200, f/8, in proportion to time and sensitivity and
    // inversely to the square of the f-number.
    static double Exposure(const SimCameraShot& shot);
    // R, G, B samples 0..65535, rows from the top.
    std::vector<uint16_t> RenderSamples(double exposure) const;
    std::vector<uint8_t> RenderJpeg(double exposure) const;
    std::vector<uint8_t> RenderPpm(double exposure) const;
    // EV of the panels' mean light on the sensor against mid grey (0.18 of full scale); -10 when
    // nothing is lit.
    double ExposureStatus(const SimCameraShot& shot) const;
    // The renderer the simulated camera takes.
    std::vector<uint8_t> Render(const SimCameraShot& shot) const;

private:
    std::array<double, 3> Light(size_t index, bool white) const;

    int m_width;
    int m_height;
    std::atomic<bool> m_pcWhite{false};
    std::vector<SimScenePanel> m_panels;
};
