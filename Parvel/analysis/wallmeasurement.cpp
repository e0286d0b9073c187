/*
 * Measures a wall over one or more images and turns the figures into per-monitor averages,
 * colour-converted values, levels against a reference monitor and a text report. MeasurePass comes
 * first and fills the measurement and, unless the run only measures, the converted averages;
 * SettleReference and WriteResultFile work from those. The reference number in the pass parameters
 * counts from 1, with 0 meaning that one is still to be chosen, while array indexes count from 0.
 */
#include "Parvel/analysis/wallmeasurement.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "Parvel/analysis/edgechain.h"

// Takes the leading number and ignores what follows, so " +12b" gives 12. Text without digits and
// numbers too large for an int give 0, which a caller cannot tell from a real 0. At most 64
// characters are looked at after the white space and plus.
int ParseDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') {
        ++text;
    }
    if (*text == '+') {
        ++text;
    }
    int value = 0;
    const auto [next, error] = std::from_chars(text, text + strnlen(text, 64), value);
    return error == std::errc() ? value : 0;
}

void SplitRunId(const char* runId, char& letter, int& pass)
{
    letter = runId[0];
    // An empty id has nothing after its terminator, so runId + 1 may only be read when there is a
    // letter.
    pass = letter != 0 ? ParseDecimal(runId + 1) : 0;
}

double WorkerGamma(double runGamma)
{
    // A gamma of 0.25 or less, or NaN, falls back to 1.0, for which CSampleCurve passes samples
    // through unchanged.
    return runGamma > 0.25 ? runGamma : 1.0;
}

int MeasureWall(const WallGeometry& geometry, double runGamma, int imageCount, int unreadableCode,
                WallMeasurement& measurement, const RawDecoderFactory& factory)
{
    // Limits how many images are measured at once, since each AnalyzeMonitorRegions call starts a
    // thread pool of its own: 10 images run as 4, 4 and 2.
    constexpr int kBatch = 4;
    measurement.images.clear();
    for (int first = 0; first < imageCount; first += kBatch) {
        const int batch = std::min(kBatch, imageCount - first);
        std::vector<std::unique_ptr<RegionWork>> works;
        std::vector<int> codes(size_t(batch), 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < batch; ++i) {
            auto work = std::make_unique<RegionWork>();
            // The block keeps a bare pointer and later moves into measurement.images, so geometry
            // must outlive any use of params there.
            work->params = &geometry;
            work->gamma = WorkerGamma(runGamma);
            work->decoderFactory = factory;
            works.push_back(std::move(work));
        }
        for (int i = 0; i < batch; ++i) {
            RegionWork* work = works[size_t(i)].get();
            // codes has its full size before the first thread starts, so these pointers stay
            // valid, and each thread writes only its own slot and work block.
            int* code = &codes[size_t(i)];
            threads.emplace_back([work, code, unreadableCode] { *code = AnalyzeMonitorRegions(*work, unreadableCode); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Looked at only after every thread of the batch is joined. The first failure in image
        // order is returned; images of earlier batches stay in the measurement, but the averages
        // are not recomputed.
        for (int code : codes) {
            if (code != 0) {
                std::fprintf(stderr, "Thread error (%d)\n", code);
                return code;
            }
        }
        for (auto& work : works) {
            measurement.images.push_back(std::move(work));
        }
    }

    const int count = std::clamp(geometry.count, 0, kMaxMonitors);
    const double images = double(measurement.images.size());
    measurement.peakLevel = 0;
    for (int i = 0; i < count; ++i) {
        MonitorAverages sum;
        // A strip that was not used has a mean of 0 in the work block, so its side averages to 0
        // here. Means of 100 and 110 over two images give 105.
        for (const auto& work : measurement.images) {
            for (size_t ch = 0; ch < 3; ++ch) {
                sum.region[ch] += work->mean[i][ch];
                sum.right[ch] += work->stripMean[kStripRight][i][ch];
                sum.left[ch] += work->stripMean[kStripLeft][i][ch];
                sum.upper[ch] += work->stripMean[kStripUpper][i][ch];
                sum.lower[ch] += work->stripMean[kStripLower][i][ch];
            }
        }
        for (Rgb* value : {&sum.region, &sum.right, &sum.left, &sum.upper, &sum.lower}) {
            for (double& channel : *value) {
                channel = images > 0 ? channel / images : 0.0;
            }
        }
        measurement.averages[i] = sum;
    }
    for (const auto& work : measurement.images) {
        measurement.peakLevel = std::max(measurement.peakLevel, work->peakLevel);
    }
    return 0;
}

void CopyAveragesToRecord(const WallMeasurement& measurement, int count, ColorRunParams& record)
{
    for (int i = 0; i < std::clamp(count, 0, kMaxMonitors); ++i) {
        const MonitorAverages& a = measurement.averages[i];
        for (size_t ch = 0; ch < 3; ++ch) {
            record.average[i][ch] = a.region[ch];
            record.right[i][ch] = a.right[ch];
            record.left[i][ch] = a.left[ch];
            record.upper[i][ch] = a.upper[ch];
            record.lower[i][ch] = a.lower[ch];
        }
    }
}

// Multiplies v as a row vector, so m[row][column] is the share of input channel row in output
// channel column; swapping the indexes would transpose the conversion. Negative results become 0,
// as with 100 * 1 + 50 * -3 = -50, but there is no upper limit.
Rgb ApplyColorMatrix(const double (&m)[3][3], const Rgb& v)
{
    Rgb out{};
    for (size_t column = 0; column < 3; ++column) {
        const double value = v[0] * m[0][column] + v[1] * m[1][column] + v[2] * m[2][column];
        out[column] = value < 0.0 ? 0.0 : value;
    }
    return out;
}

MonitorAverages ApplyColorMatrix(const double (&m)[3][3], const MonitorAverages& v)
{
    return {ApplyColorMatrix(m, v.region), ApplyColorMatrix(m, v.right), ApplyColorMatrix(m, v.left),
            ApplyColorMatrix(m, v.upper), ApplyColorMatrix(m, v.lower)};
}

namespace {

void PrintTriple(CTextFileWriter& file, const char* head, const Rgb& v)
{
    file.Print("%s, %lf, %lf, %lf\n", head, v[0], v[1], v[2]);
}

}  // namespace

// converted must hold count entries, and count must not exceed kMaxMonitors, because neither is
// checked here.
void WriteResultLines(CTextFileWriter& file, const WallMeasurement& measurement, const MonitorAverages* converted,
                      int count)
{
    for (int i = 0; i < count; ++i) {
        const MonitorAverages& c = converted[i];
        file.Print("FP%02d's WB average:, %lf, %lf, %lf\n", i, c.region[0], c.region[1], c.region[2]);
        PrintTriple(file, "Right:", c.right);
        PrintTriple(file, "Left:", c.left);
        PrintTriple(file, "Upper:", c.upper);
        PrintTriple(file, "Lower:", c.lower);
        file.Print("\nFP%02d's WB(no color conversion)\n", i);
        for (size_t j = 0; j < measurement.images.size(); ++j) {
            const RegionWork& work = *measurement.images[j];
            file.Print("\tWB%d:\t, %lf, %lf, %lf\n", int(j), work.mean[i][0], work.mean[i][1], work.mean[i][2]);
            PrintTriple(file, "Right:", work.stripMean[kStripRight][i]);
            PrintTriple(file, "Left:", work.stripMean[kStripLeft][i]);
            PrintTriple(file, "Upper:", work.stripMean[kStripUpper][i]);
            PrintTriple(file, "Lower:", work.stripMean[kStripLower][i]);
        }
        // The extremes come from the last image alone, not from all of them, and are divided by
        // 256 to bring them near the scale of the means. Without images they print as 0.
        Rgb maximum{};
        Rgb minimum{};
        if (!measurement.images.empty()) {
            const RegionWork& last = *measurement.images.back();
            for (size_t ch = 0; ch < 3; ++ch) {
                maximum[ch] = last.maximum[i][ch] / 256.0;
                minimum[ch] = last.minimum[i][ch] / 256.0;
            }
        }
        file.Print("\tMax:\t, %lf, %lf, %lf\n", maximum[0], maximum[1], maximum[2]);
        file.Print("\tMin:\t, %lf, %lf, %lf\n", minimum[0], minimum[1], minimum[2]);
        file.Print("\n\n");
    }
}

double Luminance(const Rgb& v)
{
    // The weights add up to 1, so a grey of 200 keeps the value 200.
    return 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2];
}

std::string WorkPath(const std::string& folder, const std::string& name)
{
    // No separator is added, so folder has to bring its own trailing slash.
    return folder + name;
}

int TruncateToInt(double value)
{
    // Clamping lets NaN through, and converting NaN or an out-of-range double to int is undefined.
    // In range the fraction is dropped toward zero: -2.7 gives -2, and 1e10 ends at the largest
    // int.
    if (std::isnan(value)) {
        return 0;
    }
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

double SafeRatio(double numerator, double denominator)
{
    return denominator != 0.0 ? numerator / denominator : 0.0;
}

// Returns 0 or the code from MeasureWall. In mode 0 the unconverted averages go into the record
// and converted is left untouched, so callers must check measuredOnly before using it. Otherwise
// converted needs room for params.count entries.
int MeasurePass(ColorRunParams& record, PassParams& params, int unreadableCode, WallMeasurement& measurement,
                MonitorAverages* converted, bool& measuredOnly)
{
    params.imageCount = 1;
    measuredOnly = false;
    if (const int error = MeasureWall(params, record.gamma, params.imageCount, unreadableCode, measurement)) {
        return error;
    }
    if (record.mode == 0) {
        CopyAveragesToRecord(measurement, params.count, record);
        measuredOnly = true;
        return 0;
    }
    for (int i = 0; i < params.count; ++i) {
        converted[i] = ApplyColorMatrix(record.matrix, measurement.averages[i]);
    }
    return 0;
}

// Returns true when the reference was chosen here. The choice is stored in params, so a later call
// with the same params keeps it and returns false.
bool SettleReference(const MonitorAverages* converted, PassParams& params, Rgb* levels)
{
    const bool choose = params.reference == 0;
    if (params.gridShape == 1) {
        if (choose) {
            params.reference = ChooseDarkestReference(converted, params.count) + 1;
        }
        // The stored number is one-based: reference 3 reads converted[2]. With a reference value
        // of 120, a monitor at 123.5 gets level 3.5, and the reference itself gets 0.
        const Rgb& reference = converted[params.reference - 1].region;
        for (int i = 0; i < params.count; ++i) {
            for (size_t ch = 0; ch < 3; ++ch) {
                levels[i][ch] = converted[i].region[ch] - reference[ch];
            }
        }
    } else {
        if (choose) {
            params.reference = ChooseEdgeReference(converted, params.count, params.columns) + 1;
        }
        ComputeEdgeLevels(converted, params.count, params.columns, params.reference - 1, levels);
    }
    return choose;
}

int WriteResultFile(const std::string& path, const WallMeasurement& measurement, const MonitorAverages* converted,
                    int count, int targetIndex)
{
    CTextFileWriter file;
    int error = file.Open(path);
    if (!error) {
        WriteResultLines(file, measurement, converted, count);
        // A negative targetIndex leaves out the target line; any other must be a valid index into
        // converted.
        if (targetIndex >= 0) {
            const Rgb& target = converted[targetIndex].region;
            file.Print("Target_FP%02d's WB average:, %lf, %lf, %lf\n", targetIndex, target[0], target[1], target[2]);
        }
        // Failed writes are remembered by the writer and surface here, so the print calls above
        // need no checks. The message below therefore also reports write and rename failures, not
        // just a failed open.
        error = file.Commit();
    }
    if (error) {
        PrintOpenError(path, error);
    }
    return error;
}
