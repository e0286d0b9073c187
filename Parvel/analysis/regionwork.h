#pragma once
// The region analysis of one wall image: for every monitor the worker copies the border strips
// of its rectangle out of the image (the only pixels measured) and measures colour statistics
// over them, once over the strips that face neighbours taken together and once per strip. The
// monitors are measured at once, one task each on a pool of hardware threads.

#include <array>
#include <cstdint>
#include <vector>

#include "Parvel/analysis/decodenef.h"
#include "Parvel/analysis/wallgeometry.h"

enum StripSide { kStripUpper = 0, kStripLower = 1, kStripRight = 2, kStripLeft = 3 };

using StripTriples = std::array<Rgb, 4>;

// Exit codes of a worker besides the caller's code for an unreadable image.
constexpr int kWorkerNoMemory = 12;
constexpr int kWorkerBadRectangle = 22;

// Turns camera samples into the measured scale: 65535 * (v / 65535)^(1 / gamma), or the sample
// itself for gamma 1.0. Precomputed for all 65536 samples.
class CSampleCurve {
public:
    explicit CSampleCurve(double gamma);
    double operator()(uint16_t sample) const { return m_table.empty() ? double(sample) : m_table[sample]; }

private:
    std::vector<double> m_table;
};

struct RegionWork {
    const WallGeometry* params = nullptr;
    Rgb mean[kMaxMonitors]{};  // 0 to 255 scale
    Rgb maximum[kMaxMonitors]{};  // 0 to 65535 scale, as the minima
    Rgb minimum[kMaxMonitors]{};
    Rgb stripMean[4][kMaxMonitors]{};  // by StripSide
    Rgb stripMaximum[4][kMaxMonitors]{};
    Rgb stripMinimum[4][kMaxMonitors]{};
    int peakLevel = 0;
    double gamma = 1.0;
    RawDecoderFactory decoderFactory = CreateRawDecoder;
};

// Thread procedure. 0, unreadableCode when the image or a rectangle cannot be read,
// kWorkerNoMemory when a pixel buffer cannot be had, kWorkerBadRectangle for a monitor
// rectangle that does not lie inside the image.
int AnalyzeMonitorRegions(RegionWork& work, int unreadableCode);

// pixels: height rows of width pixels, R, G, B each. A pixel is taken when every channel lies
// strictly below its bound.
void MeasureBorder(int columns, int rows, int index, const uint16_t* pixels, int height, int width, Rgb& mean,
                   Rgb& maximum, Rgb& minimum, int flags, const CSampleCurve& curve, const Rgb& bound,
                   double stripFraction);
void MeasureStrips(int columns, int rows, int index, const uint16_t* pixels, int height, int width,
                   StripTriples& means, StripTriples& maxima, StripTriples& minima, int flags,
                   const CSampleCurve& curve, const StripTriples& bounds, double stripFraction);
