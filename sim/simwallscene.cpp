/*
 * Turns the held settings of each display into light per channel, and that light into a picture.
 * Light() takes a copy of the display's state and multiplies the panel's luminance and tint by
 * backlight, gains and the shown colour, with separate rules for the two display generations.
 * RenderSamples() scales the result by the exposure, applies the tone curve and fills the panel
 * rectangles; the PPM and JPEG writers only encode those samples. Nothing is cached, so each
 * render follows the displays as they are at that moment.
 */
#include "sim/simwallscene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include "sim/simdisplay.h"
#include "sim/simfirstgenerationpicture.h"
#include "sim/simmodelfeatures.h"

namespace {

// A missing or empty value gives the fallback, but text that does not start with a number gives 0,
// because atoi reports no error.
int ValueOr(const SimDisplayState& state, const char* key, int fallback)
{
    const auto found = state.values.find(key);
    return found != state.values.end() && !found->second.empty() ? std::atoi(found->second.c_str()) : fallback;
}

// The colour the test pattern shows per channel (0..1); black when the pattern is off: with no
// signal on the input the screen stays dark.
std::array<double, 3> PatternColour(const SimDisplayState& state)
{
    const auto found = state.values.find("$SP");
    const std::string pattern = found != state.values.end() ? found->second : std::string();
    // The text needs the four-character tag and three four-character levels, 16 in all; anything
    // shorter or with another tag counts as dark.
    if (pattern.size() < 16 || pattern.compare(0, 4, "PTN1") != 0)
        return {0.0, 0.0, 0.0};
    std::array<double, 3> colour{};
    // Channel c starts at character 4 + 4c: "PTN1102305120000" gives 1.0, about 0.5 and 0.0.
    // Levels above 1023 are clamped to 1.
    for (size_t c = 0; c < 3; ++c)
        colour[c] = std::clamp(std::atoi(pattern.substr(4 + 4 * c, 4).c_str()) / 1023.0, 0.0, 1.0);
    return colour;
}

// First generation: the backlight 0..100 (full when never set) and the red, green and blue
// gains 0..255 (none written yet: none lit).
std::array<double, 3> FirstGenerationDrive(const SimFirstGenerationPicture& picture)
{
    // Only the upper end is limited here: brightness 50 with a gain of 255 gives a drive of 0.5.
    const double backlight = picture.brightness ? std::min(*picture.brightness, 100) / 100.0 : 1.0;
    std::array<double, 3> drive{};
    for (size_t c = 0; c < 3; ++c)
        if (picture.gains)
            drive[c] = backlight * (*picture.gains)[c] / 255.0;
    return drive;
}

// First generation: the calibration pattern while it is on (10-bit levels), else the PC's white
// when it is up, else the dark PC picture.
std::array<double, 3> FirstGenerationScreen(const SimFirstGenerationPicture& picture, bool pcWhite)
{
    if (picture.patternOn) {
        std::array<double, 3> colour{};
        for (size_t c = 0; c < 3; ++c)
            colour[c] = std::min(1.0, picture.pattern[c] / 1023.0);
        return colour;
    }
    const double level = pcWhite ? 1.0 : 0.0;
    return {level, level, level};
}

// A wall of panels in a dim room: 1/4 s at ISO 200 and f/8, where the camera set-up starts,
// is exposure 1.
constexpr double kExposureScale = 8.0 * 8.0 / (2.0 * 0.25);

}  // namespace

std::array<double, 3> CSimWallScene::PanelLight(size_t index) const
{
    return Light(index, false);
}

std::array<double, 3> CSimWallScene::PanelWhite(size_t index) const
{
    return Light(index, true);
}

// The white flag replaces only the shown colour; backlight, gains, luminance and tint still count,
// so a dimmed panel has a dimmed white. An index out of range throws through at(), and a panel
// without a display gives no light.
std::array<double, 3> CSimWallScene::Light(size_t index, bool white) const
{
    const SimScenePanel& panel = m_panels.at(index);
    if (panel.display == nullptr)
        return {0.0, 0.0, 0.0};
    // A local copy, so the pattern, backlight and gains used below all belong to the same moment.
    const SimDisplayState state = panel.display->State();
    if (panel.display->UsesBinaryFrames()) {
        const SimFirstGenerationPicture picture = SimFirstGenerationPicture::Read(state, panel.display->Config().modelType);
        const std::array<double, 3> drive = FirstGenerationDrive(picture);
        const std::array<double, 3> shown = white ? std::array<double, 3>{1.0, 1.0, 1.0} : FirstGenerationScreen(picture, m_pcWhite);
        std::array<double, 3> light{};
        for (size_t c = 0; c < 3; ++c)
            light[c] = panel.luminance * panel.colour[c] * drive[c] * shown[c];
        return light;
    }
    const std::array<double, 3> pattern = white ? std::array<double, 3>{1.0, 1.0, 1.0} : PatternColour(state);
    const double backlight = std::clamp(ValueOr(state, "QPC:BLT", 100), 0, 100) / 100.0;
    // Models of the drive form of white balance keep their gains under other words.
    static const char* const kGains[3] = {"QWB:RGN", "QWB:GGN", "QWB:BGN"};
    static const char* const kDrives[3] = {"QWB:RDR", "QWB:GDR", "QWB:BDR"};
    // Both word lists run red, green, blue, so the loop can index either one with the channel
    // number.
    const char* const* gains = SimWhiteBalanceForm(panel.display->Config().modelType) == 1 ? kDrives : kGains;
    std::array<double, 3> light{};
    for (size_t c = 0; c < 3; ++c) {
        // A gain that was never set counts as 256, which is 256 / 511 or about half drive, so a
        // fresh display does not reach its panel's full luminance.
        const double drive = std::clamp(ValueOr(state, gains[c], 256), 0, 511) / 511.0;
        light[c] = panel.luminance * panel.colour[c] * backlight * drive * pattern[c];
    }
    return light;
}

double CSimWallScene::Exposure(const SimCameraShot& shot)
{
    // The scale is 64 / 0.5 = 128, so ISO 200, 1/4 s and f/8 give 2 x 0.25 / 64 x 128 = 1; half a
    // second gives 2. The f-number must not be zero.
    return shot.iso / 100.0 * shot.shutterSeconds / (shot.fNumber * shot.fNumber) * kExposureScale;
}

double CSimWallScene::ExposureStatus(const SimCameraShot& shot) const
{
    double sum = 0.0;
    for (size_t i = 0; i < m_panels.size(); ++i) {
        const std::array<double, 3> light = PanelLight(i);
        // The weights are those of luma and add up to 1, so a neutral panel counts with its plain
        // channel value.
        sum += 0.299 * light[0] + 0.587 * light[1] + 0.114 * light[2];
    }
    const double share = m_panels.empty() ? 0.0 : sum / double(m_panels.size()) * Exposure(shot) * kFullScaleShare;
    // One panel with light 1 in each channel at exposure 1 has share 0.8, and log2(0.8 / 0.18) is
    // about 2.15 EV. The test for zero keeps log2 away from an unlit wall or an empty scene.
    return share > 0.0 ? std::log2(share / 0.18) : -10.0;
}

std::vector<uint16_t> CSimWallScene::RenderSamples(double exposure) const
{
    // Filled with zeros, which is the black background around the panels.
    std::vector<uint16_t> samples(size_t(m_width) * size_t(m_height) * 3, 0);
    for (size_t i = 0; i < m_panels.size(); ++i) {
        const SimScenePanel& panel = m_panels[i];
        const std::array<double, 3> light = PanelLight(i);
        std::array<uint16_t, 3> value{};
        for (size_t c = 0; c < 3; ++c) {
            // Clamped before the power, so overexposed light saturates at 65535 instead of
            // overflowing 16 bits. A light of 1 at exposure 1 is 0.8 here and about 0.925 of full
            // scale after the curve.
            const double linear = std::clamp(light[c] * exposure * kFullScaleShare, 0.0, 1.0);
            value[c] = uint16_t(std::pow(linear, kCameraGamma) * 65535.0 + 0.5);
        }
        // The rectangle is cut to the picture on all four sides, so a panel partly or wholly
        // outside writes nothing beyond the buffer. Where panels overlap, the one added last wins.
        const int right = std::min(panel.left + panel.width, m_width);
        const int bottom = std::min(panel.top + panel.height, m_height);
        for (int y = std::max(panel.top, 0); y < bottom; ++y)
            for (int x = std::max(panel.left, 0); x < right; ++x)
                std::copy(value.begin(), value.end(), samples.begin() + (ptrdiff_t(y) * m_width + x) * 3);
    }
    return samples;
}

std::vector<uint8_t> CSimWallScene::RenderPpm(double exposure) const
{
    const std::vector<uint16_t> samples = RenderSamples(exposure);
    char head[64];
    const int length = std::snprintf(head, sizeof head, "P6\n%d %d\n65535\n", m_width, m_height);
    std::vector<uint8_t> bytes(head, head + length);
    bytes.reserve(bytes.size() + samples.size() * 2);
    for (const uint16_t sample : samples) {
        // PPM samples with a maximum above 255 take two bytes, the high byte first.
        bytes.push_back(uint8_t(sample >> 8));
        bytes.push_back(uint8_t(sample & 0xFF));
    }
    return bytes;
}

std::vector<uint8_t> CSimWallScene::RenderJpeg(double exposure) const
{
    const std::vector<uint16_t> samples = RenderSamples(exposure);
    std::vector<uint8_t> rgb(samples.size());
    // 257 is 65535 / 255, so full scale lands exactly on 255; the division rounds down.
    std::transform(samples.begin(), samples.end(), rgb.begin(), [](uint16_t s) { return uint8_t(s / 257); });
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager has to be in place before the compressor is created, since libjpeg reports
    // through it from then on.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and enlarges it as
    // needed; the caller has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(m_width);
    info.image_height = JDIMENSION(m_height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality follows
    // because this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + size_t(info.next_scanline) * size_t(m_width) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress has flushed the last bytes.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

std::vector<uint8_t> CSimWallScene::Render(const SimCameraShot& shot) const
{
    const double exposure = Exposure(shot);
    return shot.raw ? RenderPpm(exposure) : RenderJpeg(exposure);
}
