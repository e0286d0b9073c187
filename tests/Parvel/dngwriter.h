#pragma once
// Writes small camera raw files of a known scene: a DNG (TIFF container) holding one
// uncompressed 16-bit Bayer mosaic (RGGB) with the tags a raw converter needs to develop it,
// and optionally a full-size JPEG preview in a second image directory.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DngOptions {
    uint16_t black = 256;
    uint16_t white = 65000;
    // The camera's response to white, per channel (green strongest), written as the as-shot
    // neutral: a converter that applies it gets the scene back.
    std::array<double, 3> neutral{0.5, 1.0, 0.7};
    // 8-bit R, G, B of the same size as the mosaic, stored as JPEG; none when empty.
    std::vector<uint8_t> previewRgb;
    // The JPEG stored in front of the mosaic (a file cut inside the mosaic then keeps it whole).
    bool previewBeforeMosaic = false;
    // The size the raw directory states, when not 0: a damaged or forged header.
    uint32_t statedWidth = 0;
    uint32_t statedHeight = 0;
};

// scene: width * height pixels of linear, white-balanced R, G, B (0 to 65535), of which each
// photosite keeps the channel of its filter colour. width and height are even.
bool WriteDng(const std::string& path, int width, int height, const std::vector<uint16_t>& scene,
              const DngOptions& options = {});

// What the raw decoder gives for a linear scene value once it applied the neutral, no
// brightening and the tone curve the analysis undoes: 65535 * (value / 65535)^0.35.
double DevelopedSample(double linear);

// What the analysis reads for an 8-bit sample of a camera's JPEG preview: the sRGB value taken to
// linear light and put in the raw decoders' tone curve, 65535 * linear^0.35.
double PreviewSample(double srgb);

// The offset of the mosaic's first byte and of the JPEG preview's in the file WriteDng writes
// with these options (the JPEG's is 0 without a preview), for tests that cut a file inside one.
struct DngLayout {
    size_t mosaicAt = 0;
    size_t mosaicBytes = 0;
    size_t previewAt = 0;
    size_t previewBytes = 0;
};
bool WriteDng(const std::string& path, int width, int height, const std::vector<uint16_t>& scene,
              const DngOptions& options, DngLayout& layout);

// Baseline JPEG of 8-bit R, G, B samples at the given quality.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality);

// The linear scene value that DevelopedSample turns into `developed`.
double LinearFor(double developed);
