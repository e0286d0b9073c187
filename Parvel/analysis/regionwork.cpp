#include "Parvel/analysis/regionwork.h"

#include "Parvel/analysis/debugtext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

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

// Chooses the strips of one monitor. Bounds are cut toward zero and kept inside the monitor so
// that no fraction can reach past its pixels.
std::array<StripRange, 4> ChooseStrips(int columns, int rows, int index, int height, int width, int flags,
                                       double f)
{
    const int column = index % columns;
    const int row = index / columns;
    const bool all0 = flags == 0;
    const bool useLeft = (flags & kNeighbourLeft) || (all0 && column != 0);
    const bool useRight = (flags & kNeighbourRight) || (all0 && column != columns - 1);
    const bool useUpper = (flags & kNeighbourAbove) || (all0 && row != 0);
    const bool useLower = (flags & kNeighbourBelow) || (all0 && row != rows - 1);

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

// The progress line of one monitor: its place in the grid and the strips measured.
void PrintStrips(int columns, int rows, int index, const std::array<StripRange, 4>& strips)
{
    char position[64];
    std::snprintf(position, sizeof position, "(%d,%d):(%d,%d)\t", columns, rows, index % columns, index / columns);
    std::string line = position;
    line += strips[kStripLeft].used ? "left " : "";
    line += strips[kStripRight].used ? "right " : "";
    line += strips[kStripUpper].used ? "upper " : "";
    line += strips[kStripLower].used ? "lower " : "";
    AnalysisDebugText("%s", line.c_str());
}

std::array<StripRange, 4> SelectStrips(int columns, int rows, int index, int height, int width, int flags,
                                       double f)
{
    const auto strips = ChooseStrips(columns, rows, index, height, width, flags, f);
    PrintStrips(columns, rows, index, strips);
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

namespace {

constexpr int kReadFailed = -1;

// Memory for the strips of one monitor, kept by one thread from monitor to monitor.
class CScratch {
public:
    uint16_t* Get(size_t samples)
    {
        if (samples > m_capacity) {
            m_data.reset(new (std::nothrow) uint16_t[samples]);
            m_capacity = m_data ? samples : 0;
        }
        return m_data.get();
    }

private:
    std::unique_ptr<uint16_t[]> m_data;
    size_t m_capacity = 0;
};

// What the progress lines of one monitor need: its strips and which measurements ran twice.
struct MonitorOutcome {
    std::array<StripRange, 4> strips{};
    bool borderAgain = false;
    bool stripsAgain = false;
    int peak = 0;
};

size_t StripSamples(const StripRange& strip)
{
    return strip.used && strip.x1 > strip.x0 && strip.y1 > strip.y0
               ? size_t(strip.x1 - strip.x0) * size_t(strip.y1 - strip.y0) * 3
               : 0;
}

// The whole of a strip copied on its own: its rows start at pixels, x1 - x0 pixels each.
StripRange WithinCopy(const StripRange& strip)
{
    return {strip.used, 0, std::max(strip.x1 - strip.x0, 0), 0, std::max(strip.y1 - strip.y0, 0)};
}

// Copies the strips of monitor i (the only pixels measured, each once) and measures them as the
// border (all used strips together) and strip by strip, each a second time without bright
// outliers where a channel shows them. read(buffer, samples, left, top, right, bottom) copies a
// rectangle of the image. 0, kWorkerNoMemory, or kReadFailed.
template <typename Read>
int MeasureMonitor(RegionWork& work, int i, const CSampleCurve& curve, CScratch& scratch, Read&& read,
                   MonitorOutcome& outcome)
{
    const WallGeometry& params = *work.params;
    const MonitorRect& rect = params.rects[i];
    outcome = {};
    outcome.strips = ChooseStrips(params.columns, params.rows, i, rect.height, rect.width, rect.flags,
                                  params.stripFraction);
    size_t total = 0;
    for (const StripRange& strip : outcome.strips) {
        total += StripSamples(strip);
    }
    uint16_t* const buffer = scratch.Get(std::max<size_t>(total, 1));
    if (!buffer) {
        return kWorkerNoMemory;
    }
    std::array<const uint16_t*, 4> pixels{};
    std::array<StripRange, 4> copied{};
    size_t at = 0;
    for (size_t side = 0; side < 4; ++side) {
        const StripRange& strip = outcome.strips[side];
        copied[side] = WithinCopy(strip);
        pixels[side] = buffer + at;
        const size_t samples = StripSamples(strip);
        if (samples > 0 && !read(buffer + at, samples, rect.left + strip.x0, rect.top + strip.y0,
                                 rect.left + strip.x1, rect.top + strip.y1)) {
            return kReadFailed;
        }
        at += samples;
    }
    auto accumulate = [&](size_t side, const Rgb& bound, StripStats& stats) {
        Accumulate(pixels[side], copied[side].x1, copied[side], curve, bound, stats);
    };

    const Rgb unbounded{kNoBound, kNoBound, kNoBound};
    // Without bounds the border measure is the strips' measures taken together, so each strip is
    // read once for both and kept for the per-strip step.
    std::array<StripStats, 4> first{};
    StripStats border;
    for (size_t side = 0; side < 4; ++side) {
        if (copied[side].used) {
            accumulate(side, unbounded, first[side]);
            Merge(border, first[side]);
        }
    }
    Store(border, work.mean[i], work.maximum[i], work.minimum[i]);
    Rgb bound = unbounded;
    if (SetOutlierBounds(work.mean[i], work.maximum[i], work.minimum[i], bound)) {
        outcome.borderAgain = true;
        StripStats again;
        for (size_t side = 0; side < 4; ++side) {
            if (copied[side].used) {
                accumulate(side, bound, again);
            }
        }
        Store(again, work.mean[i], work.maximum[i], work.minimum[i]);
    }
    for (double& value : work.mean[i]) {
        value /= 256.0;
    }
    RaisePeak(outcome.peak, work.maximum[i]);

    StripTriples means{};
    StripTriples maxima{};
    StripTriples minima{};
    StripTriples bounds;
    bounds.fill(unbounded);
    for (size_t side = 0; side < 4; ++side) {
        if (copied[side].used) {
            Store(first[side], means[side], maxima[side], minima[side]);
        }
        outcome.stripsAgain = SetOutlierBounds(means[side], maxima[side], minima[side], bounds[side]) ||
                              outcome.stripsAgain;
    }
    if (outcome.stripsAgain) {
        for (size_t side = 0; side < 4; ++side) {
            if (copied[side].used) {
                StripStats again;
                accumulate(side, bounds[side], again);
                Store(again, means[side], maxima[side], minima[side]);
            }
        }
    }
    for (size_t side = 0; side < 4; ++side) {
        for (double& value : means[side]) {
            value /= 256.0;
        }
        work.stripMean[side][i] = means[side];
        work.stripMaximum[side][i] = maxima[side];
        work.stripMinimum[side][i] = minima[side];
        RaisePeak(outcome.peak, maxima[side]);
    }
    return 0;
}

// Runs task(index, scratch) for 0 to count - 1 on up to one thread per hardware thread (this one
// among them); each thread keeps one scratch buffer for all the monitors it takes.
template <typename Task>
void ForEachMonitor(int count, Task&& task)
{
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(count, 1));
    std::atomic<int> next{0};
    auto run = [&] {
        CScratch scratch;
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            task(i, scratch);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the rest
        }
    }
    run();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

}  // namespace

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

    // Every monitor at once, each into its own slots of the work block.
    const CSampleCurve curve(work.gamma);
    std::vector<MonitorOutcome> outcomes(static_cast<size_t>(count));
    std::vector<int> codes(static_cast<size_t>(count), 0);
    ForEachMonitor(count, [&](int i, CScratch& scratch) {
        codes[size_t(i)] = MeasureMonitor(work, i, curve, scratch,
                                          [&](uint16_t* buffer, size_t samples, int left, int top, int right,
                                              int bottom) {
                                              return decoder.ReadShared(buffer, samples, left, top, right, bottom);
                                          },
                                          outcomes[size_t(i)]);
    });
    // Failures in monitor order, as a reader that copies one monitor after the other meets them;
    // a failed read gets two more attempts, reopening the image in between.
    CScratch scratch;
    for (int i = 0; i < count; ++i) {
        for (int attempt = 1; attempt < 3 && codes[size_t(i)] == kReadFailed; ++attempt) {
            codes[size_t(i)] = MeasureMonitor(work, i, curve, scratch,
                                              [&](uint16_t* buffer, size_t samples, int left, int top, int right,
                                                  int bottom) {
                                                  return decoder.CopyPixels(buffer, samples, left, top, right, bottom);
                                              },
                                              outcomes[size_t(i)]);
        }
        if (codes[size_t(i)] == kWorkerNoMemory) {
            std::fprintf(stderr, "Copypixels Buffer[%d] Allocation error\n", i);
            return kWorkerNoMemory;
        }
        if (codes[size_t(i)] != 0) {
            return unreadableCode;
        }
    }

    work.peakLevel = 0;
    for (const MonitorOutcome& outcome : outcomes) {
        work.peakLevel = std::max(work.peakLevel, outcome.peak);
    }
    // The progress lines in the order of a worker that measures the monitors one by one.
    for (int i = 0; i < count; ++i) {
        for (int line = 0; line < (outcomes[size_t(i)].borderAgain ? 2 : 1); ++line) {
            PrintStrips(params.columns, params.rows, i, outcomes[size_t(i)].strips);
        }
    }
    for (int i = 0; i < count; ++i) {
        for (int line = 0; line < (outcomes[size_t(i)].stripsAgain ? 2 : 1); ++line) {
            PrintStrips(params.columns, params.rows, i, outcomes[size_t(i)].strips);
        }
    }
    return 0;
}
