#include "Parvel/analysis/regionwork.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr double kNoBound = 65536.0;

struct StripRange {
    bool used = false;
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 0;
};

struct StripStats {
    long long count = 0;
    Rgb sum{0.0, 0.0, 0.0};
    Rgb maximum{0.0, 0.0, 0.0};
    Rgb minimum{65535.0, 65535.0, 65535.0};
};

int Cut(double value, int limit)
{
    return int(std::clamp(value, 0.0, double(limit)));
}

// Chooses and prints the strips of one monitor. Bounds are cut toward zero and kept inside the
// monitor so that no fraction can reach past its buffer.
std::array<StripRange, 4> SelectStrips(int columns, int rows, int index, int height, int width, int flags,
                                       double f)
{
    const int column = index % columns;
    const int row = index / columns;
    const bool all0 = flags == 0;
    const bool useLeft = (flags & kNeighbourLeft) || (all0 && column != 0);
    const bool useRight = (flags & kNeighbourRight) || (all0 && column != columns - 1);
    const bool useUpper = (flags & kNeighbourAbove) || (all0 && row != 0);
    const bool useLower = (flags & kNeighbourBelow) || (all0 && row != rows - 1);

    char position[64];
    std::snprintf(position, sizeof position, "(%d,%d):(%d,%d)\t", columns, rows, column, row);
    std::string line = position;
    line += useLeft ? "left " : "";
    line += useRight ? "right " : "";
    line += useUpper ? "upper " : "";
    line += useLower ? "lower " : "";
    line += "\n";
    std::fputs(line.c_str(), stdout);

    const double w = width;
    const double h = height;
    const int rowsFrom = Cut(0.1 * h, height);
    const int rowsTo = Cut(h - 0.1 * h, height);
    const int colsFrom = Cut(0.1 * w, width);
    const int colsTo = Cut(w - 0.1 * w, width);
    std::array<StripRange, 4> strips;
    strips[kStripLeft] = {useLeft, 0, Cut(w * f, width), rowsFrom, rowsTo};
    strips[kStripRight] = {useRight, Cut(w - w * f, width), width, rowsFrom, rowsTo};
    strips[kStripUpper] = {useUpper, colsFrom, colsTo, 0, Cut(h * f, height)};
    strips[kStripLower] = {useLower, colsFrom, colsTo, Cut(h - h * f, height), height};
    return strips;
}

template <bool kBounded>
void AccumulateRows(const uint16_t* pixels, int width, const StripRange& strip, const CSampleCurve& curve,
                    const Rgb& bound, StripStats& stats)
{
    // Locals, so that the running figures stay in registers over the whole strip.
    long long count = 0;
    double sum0 = 0, sum1 = 0, sum2 = 0;
    double max0 = stats.maximum[0], max1 = stats.maximum[1], max2 = stats.maximum[2];
    double min0 = stats.minimum[0], min1 = stats.minimum[1], min2 = stats.minimum[2];
    const double bound0 = bound[0], bound1 = bound[1], bound2 = bound[2];
    for (int y = strip.y0; y < strip.y1; ++y) {
        const uint16_t* p = pixels + (size_t(y) * size_t(width) + size_t(strip.x0)) * 3;
        for (int x = strip.x0; x < strip.x1; ++x, p += 3) {
            const double r = curve(p[0]);
            const double g = curve(p[1]);
            const double b = curve(p[2]);
            if (kBounded && !(r < bound0 && g < bound1 && b < bound2)) {
                continue;
            }
            ++count;
            sum0 += r;
            sum1 += g;
            sum2 += b;
            max0 = std::max(max0, r);
            max1 = std::max(max1, g);
            max2 = std::max(max2, b);
            min0 = std::min(min0, r);
            min1 = std::min(min1, g);
            min2 = std::min(min2, b);
        }
    }
    stats.count += count;
    stats.sum = {stats.sum[0] + sum0, stats.sum[1] + sum1, stats.sum[2] + sum2};
    stats.maximum = {max0, max1, max2};
    stats.minimum = {min0, min1, min2};
}

void Accumulate(const uint16_t* pixels, int width, const StripRange& strip, const CSampleCurve& curve,
                const Rgb& bound, StripStats& stats)
{
    // No sample reaches 65536: without a lower bound every pixel is taken.
    if (bound[0] >= kNoBound && bound[1] >= kNoBound && bound[2] >= kNoBound) {
        AccumulateRows<false>(pixels, width, strip, curve, bound, stats);
    } else {
        AccumulateRows<true>(pixels, width, strip, curve, bound, stats);
    }
}

void Merge(StripStats& into, const StripStats& from)
{
    into.count += from.count;
    for (size_t ch = 0; ch < 3; ++ch) {
        into.sum[ch] += from.sum[ch];
        into.maximum[ch] = std::max(into.maximum[ch], from.maximum[ch]);
        into.minimum[ch] = std::min(into.minimum[ch], from.minimum[ch]);
    }
}

void Store(const StripStats& stats, Rgb& mean, Rgb& maximum, Rgb& minimum)
{
    for (size_t ch = 0; ch < 3; ++ch) {
        mean[ch] = stats.count > 0 ? stats.sum[ch] / double(stats.count) : 0.0;
    }
    maximum = stats.maximum;
    minimum = stats.minimum;
}

// A channel whose bright tail is far wider than its dark one is measured again without it.
bool SetOutlierBounds(const Rgb& mean, const Rgb& maximum, const Rgb& minimum, Rgb& bound)
{
    bool any = false;
    for (size_t ch = 0; ch < 3; ++ch) {
        if (maximum[ch] - mean[ch] > mean[ch] - minimum[ch] && maximum[ch] - minimum[ch] > 16384.0) {
            bound[ch] = mean[ch] + (mean[ch] - minimum[ch]);
            any = true;
        }
    }
    return any;
}

void RaisePeak(int& peak, const Rgb& maximum)
{
    for (double value : maximum) {
        peak = std::max(peak, int(value / 256.0));
    }
}

}  // namespace

CSampleCurve::CSampleCurve(double gamma)
{
    if (gamma != 1.0) {
        m_table.resize(65536);
        for (size_t v = 0; v < m_table.size(); ++v) {
            m_table[v] = 65535.0 * std::pow(double(v) / 65535.0, 1.0 / gamma);
        }
    }
}

void MeasureBorder(int columns, int rows, int index, const uint16_t* pixels, int height, int width, Rgb& mean,
                   Rgb& maximum, Rgb& minimum, int flags, const CSampleCurve& curve, const Rgb& bound,
                   double stripFraction)
{
    const auto strips = SelectStrips(columns, rows, index, height, width, flags, stripFraction);
    StripStats stats;
    for (const StripRange& strip : strips) {
        if (strip.used) {
            Accumulate(pixels, width, strip, curve, bound, stats);
        }
    }
    Store(stats, mean, maximum, minimum);
}

void MeasureStrips(int columns, int rows, int index, const uint16_t* pixels, int height, int width,
                   StripTriples& means, StripTriples& maxima, StripTriples& minima, int flags,
                   const CSampleCurve& curve, const StripTriples& bounds, double stripFraction)
{
    const auto strips = SelectStrips(columns, rows, index, height, width, flags, stripFraction);
    for (size_t side = 0; side < strips.size(); ++side) {
        if (strips[side].used) {
            StripStats stats;
            Accumulate(pixels, width, strips[side], curve, bounds[side], stats);
            Store(stats, means[side], maxima[side], minima[side]);
        }
    }
}

int AnalyzeMonitorRegions(RegionWork& work, int unreadableCode)
{
    const WallGeometry& params = *work.params;
    DecodeNef decoder(params.imagePath, work.decoderFactory);
    int imageWidth = 0;
    int imageHeight = 0;
    if (!decoder.Open() || !decoder.GetImageSize(imageWidth, imageHeight)) {
        return unreadableCode;
    }
    const int count = std::clamp(params.count, 0, kMaxMonitors);
    for (int i = 0; i < count; ++i) {
        const MonitorRect& rect = params.rects[i];
        if (rect.width <= 0 || rect.height <= 0 || rect.left < 0 || rect.top < 0 ||
            (long long)rect.left + rect.width > imageWidth || (long long)rect.top + rect.height > imageHeight) {
            std::fprintf(stderr, "*E* [%s] Format Error\n", params.imagePath.c_str());
            return kWorkerBadRectangle;
        }
    }

    std::vector<std::unique_ptr<uint16_t[]>> buffers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const MonitorRect& rect = params.rects[i];
        const size_t samples = size_t(rect.width) * size_t(rect.height) * 3;
        buffers[size_t(i)].reset(new (std::nothrow) uint16_t[samples]);
        if (!buffers[size_t(i)]) {
            std::fprintf(stderr, "Copypixels Buffer[%d] Allocation error\n", i);
            return kWorkerNoMemory;
        }
        bool copied = false;
        for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
            copied = decoder.CopyPixels(buffers[size_t(i)].get(), samples, rect.left, rect.top,
                                        rect.left + rect.width, rect.top + rect.height);
        }
        if (!copied) {
            return unreadableCode;
        }
    }

    const CSampleCurve curve(work.gamma);
    const Rgb unbounded{kNoBound, kNoBound, kNoBound};
    // Without bounds the border measure is the strips' measures taken together, so each strip is
    // read once for both and kept for the per-strip step.
    std::vector<std::array<StripStats, 4>> firstStrips(static_cast<size_t>(count));
    work.peakLevel = 0;
    for (int i = 0; i < count; ++i) {
        const MonitorRect& rect = params.rects[i];
        const uint16_t* pixels = buffers[size_t(i)].get();
        const auto strips =
            SelectStrips(params.columns, params.rows, i, rect.height, rect.width, rect.flags, params.stripFraction);
        StripStats border;
        for (size_t side = 0; side < 4; ++side) {
            if (strips[side].used) {
                Accumulate(pixels, rect.width, strips[side], curve, unbounded, firstStrips[size_t(i)][side]);
                Merge(border, firstStrips[size_t(i)][side]);
            }
        }
        Store(border, work.mean[i], work.maximum[i], work.minimum[i]);
        Rgb bound = unbounded;
        if (SetOutlierBounds(work.mean[i], work.maximum[i], work.minimum[i], bound)) {
            MeasureBorder(params.columns, params.rows, i, pixels, rect.height, rect.width, work.mean[i],
                          work.maximum[i], work.minimum[i], rect.flags, curve, bound, params.stripFraction);
        }
        for (double& value : work.mean[i]) {
            value /= 256.0;
        }
        RaisePeak(work.peakLevel, work.maximum[i]);
    }
    for (int i = 0; i < count; ++i) {
        const MonitorRect& rect = params.rects[i];
        const uint16_t* pixels = buffers[size_t(i)].get();
        const auto strips =
            SelectStrips(params.columns, params.rows, i, rect.height, rect.width, rect.flags, params.stripFraction);
        StripTriples means{};
        StripTriples maxima{};
        StripTriples minima{};
        StripTriples bounds;
        bounds.fill(unbounded);
        bool any = false;
        for (size_t side = 0; side < 4; ++side) {
            if (strips[side].used) {
                Store(firstStrips[size_t(i)][side], means[side], maxima[side], minima[side]);
            }
            any = SetOutlierBounds(means[side], maxima[side], minima[side], bounds[side]) || any;
        }
        if (any) {
            MeasureStrips(params.columns, params.rows, i, pixels, rect.height, rect.width, means, maxima, minima,
                          rect.flags, curve, bounds, params.stripFraction);
        }
        for (size_t side = 0; side < 4; ++side) {
            for (double& value : means[side]) {
                value /= 256.0;
            }
            work.stripMean[side][i] = means[side];
            work.stripMaximum[side][i] = maxima[side];
            work.stripMinimum[side][i] = minima[side];
            RaisePeak(work.peakLevel, maxima[side]);
        }
    }
    return 0;
}
