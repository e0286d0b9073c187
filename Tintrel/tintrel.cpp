/*
 * Carries out one white-balance pass, or only a measurement when the record's mode is 0. A pass
 * reads its parameter file, measures the wall, settles the reference, and from the second pass on
 * adapts each channel's scale by comparing the new levels with the previous pass's GeoPro file. It
 * then turns levels into gains and writes its own GeoPro file, which the next pass reads back. The
 * layout of that file therefore ties the writing code to the reading code.
 */
#include "Tintrel/tintrel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Parvel/analysis/debugtext.h"
#include "Parvel/analysis/localeguard.h"
#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/textscanner.h"
#include "Parvel/analysis/wallmeasurement.h"
#include "Tintrel/colorparams.h"

namespace {

constexpr int kTintrelImageUnreadable = 3005;
constexpr int kFormatError = 22;
constexpr int kGainMaximum = 2048;

struct PreviousLevels {
    int peakLevel = 0;
    Rgb level[kMaxMonitors]{};
};

int ReadPreviousGeoPro(const std::string& path, int count, PreviousLevels& previous)
{
    CTextScanner in;
    if (const int error = in.Load(path)) {
        PrintOpenError(path, error);
        return error;
    }
    bool ok = true;
    for (int i = 0; i < 4 * count + 1 && ok; ++i) {
        ok = in.SkipLine();
    }
    ok = ok && in.ReadInt(previous.peakLevel) && in.SkipLine();
    for (int i = 0; i < count && ok; ++i) {
        for (double& value : previous.level[i]) {
            ok = ok && in.ReadDouble(value);
        }
    }
    if (!ok) {
        std::fprintf(stderr, "*E* [%s] File Format Error\n", path.c_str());
        return kFormatError;
    }
    return 0;
}

// Secant step between the level before and now: how much the last change of gain moved it.
double SecantRatio(double current, double previous, int previousPeak)
{
    double ratio = 1.0;
    const double product = current * previous;
    // A zero level gives no direction to follow, so the scale is left alone. This also keeps a
    // previous level of 0 out of the division below.
    if (product == 0.0) {
        ratio = 1.0;
    } else if (product > 0.0 && std::fabs(current) > std::fabs(previous)) {
        ratio = 2.0;
    } else {
        // A level going from 10 to 4 gives 10 / 6 = 1.67; one that overshoots from 10 to -10 gives
        // 10 / 20 = 0.5. An unchanged level divides by zero, and the resulting infinity is brought
        // down to 2 by the clamp, or to 1 by the peak test.
        ratio = std::fabs(previous) / std::fabs(previous - current);
    }
    // A saturated image says nothing about a gain that would need to grow.
    if (previousPeak > 250 && ratio > 1.0) {
        ratio = 1.0;
    }
    return std::clamp(ratio, 0.5, 2.0);
}

// Returns 0 or the first error. The order is fixed: the scales must be adapted before the gains
// are computed from them, and the gains must be limited before they are written.
int RunColorPass(ColorRunParams& record)
{
    char letter = 0;
    int pass = 0;
    SplitRunId(record.runId, letter, pass);
    // strnlen keeps the read inside the record's fixed field even when the caller left no
    // terminating zero.
    const std::string runId(record.runId, strnlen(record.runId, sizeof record.runId));
    const std::string work(record.workFolder, strnlen(record.workFolder, sizeof record.workFolder));
    const std::string paramPath = WorkPath(work, "Param" + runId + ".dat");

    auto params = std::make_unique<ColorParams>();
    if (const int error = ReadColorParams(paramPath, *params)) {
        return error;
    }
    auto measurement = std::make_unique<WallMeasurement>();
    MonitorAverages converted[kMaxMonitors];
    bool measuredOnly = false;
    if (const int error =
            MeasurePass(record, *params, kTintrelImageUnreadable, *measurement, converted, measuredOnly)) {
        return error;
    }
    // A pure measurement ends here, before the first file is written.
    if (measuredOnly) {
        return 0;
    }
    const int count = params->count;
    for (int i = 0; i < count; ++i) {
        const Rgb& before = measurement->averages[i].region;
        const Rgb& after = converted[i].region;
        AnalysisDebugText("(%.2f, %.2f, %.2f) -> (%.2f, %.2f, %.2f)", before[0], before[1], before[2], after[0],
                          after[1], after[2]);
    }
    if (const int error =
            WriteResultFile(WorkPath(work, "Result" + runId + ".csv"), *measurement, converted, count, -1)) {
        return error;
    }
    Rgb mean{};
    for (size_t ch = 0; ch < 3; ++ch) {
        for (int i = 0; i < count; ++i) {
            mean[ch] += converted[i].region[ch];
        }
        // The floor of 25.6 keeps a dark image from inflating the relative deviation below, and
        // keeps its divisor above zero.
        mean[ch] = std::max(mean[ch] / count, 25.6);
    }
    // The rewritten Param file keeps the reference as read: a reference of 0 lets every pass
    // choose afresh.
    const int referenceAsRead = params->reference;
    Rgb levels[kMaxMonitors]{};
    SettleReference(converted, *params, levels);

    if (pass > 1) {
        char name[64];
        // Pass 3 of a run with letter W reads test002/GeoProW02.csv.
        std::snprintf(name, sizeof name, "test%03d/GeoPro%c%02d.csv", pass - 1, letter, pass - 1);
        auto previous = std::make_unique<PreviousLevels>();
        if (const int error = ReadPreviousGeoPro(WorkPath(work, name), count, *previous)) {
            return error;
        }
        for (int i = 0; i < count; ++i) {
            for (size_t ch = 0; ch < 3; ++ch) {
                const double current = levels[i][ch];
                const double ratio = SecantRatio(current, previous->level[i][ch], previous->peakLevel);
                double& scale = params->colors[i].scale[ch];
                // A ratio above 1 shrinks the scale and so strengthens the correction. That is
                // withheld when the level is already within 2 of its target: level 1.5 with ratio
                // 2 leaves the scale as it is, whereas ratio 0.5 still doubles it.
                if (!(std::fabs(current) <= 2.0 && ratio > 1.0)) {
                    scale /= ratio;
                }
                // The scale divides the level below, so the lower bound also keeps it away from
                // zero.
                scale = std::clamp(scale, 25.6, 1280.0);
            }
        }
        if (const int error = WriteColorParams(paramPath, *params, referenceAsRead)) {
            return error;
        }
    }

    int gains[kMaxMonitors][3]{};
    double largestCorrection = 0.0;
    double largestRelative = 0.0;
    for (int i = 0; i < count; ++i) {
        for (size_t ch = 0; ch < 3; ++ch) {
            const MonitorColor& color = params->colors[i];
            // A positive level lowers the gain. Level 5, scale 256 and firstFactor 0.5 give a
            // correction of 20, taking a gain of 1000 to 980.
            const double correction = levels[i][ch] / color.scale[ch] * 2048.0 * params->firstFactor;
            const double gain = color.gain[ch] - correction;
            // A gain of 256 or less becomes 256; a NaN fails the comparison and ends there too.
            gains[i][ch] = gain > 256.0 ? TruncateToInt(gain) : 256;
            // Magnitudes are compared but the sign is kept, so -30 replaces 20.
            if (std::fabs(correction) > std::fabs(largestCorrection)) {
                largestCorrection = correction;
            }
            const double relative = levels[i][ch] / mean[ch] * 256.0;
            if (std::fabs(relative) > std::fabs(largestRelative)) {
                largestRelative = relative;
            }
        }
    }

    const std::string geoProPath = WorkPath(work, "GeoPro" + runId + ".csv");
    CTextFileWriter file;
    if (const int error = file.Open(geoProPath)) {
        PrintOpenError(geoProPath, error);
        return error;
    }
    int limitFlag = 0;
    int monitorLimit[kMaxMonitors]{};
    for (int i = 0; i < count; ++i) {
        const MonitorColor& color = params->colors[i];
        for (size_t ch = 0; ch < 3; ++ch) {
            if (gains[i][ch] < 0) {
                gains[i][ch] = 0;
                if (color.atLower[ch]) {
                    limitFlag = monitorLimit[i] = 2;
                }
            } else if (gains[i][ch] > kGainMaximum) {
                gains[i][ch] = kGainMaximum;
                // The limit is reported only if the gain was already at its maximum when read.
                // With a correction of -30, 2048 is cut back and flagged, while 2030 is cut back
                // to 2048 without a flag.
                if (color.atUpper[ch]) {
                    limitFlag = monitorLimit[i] = 1;
                }
            }
        }
        // This label and the three gains are the four lines per monitor that ReadPreviousGeoPro
        // skips.
        file.Print("Correction value of FP%02d\n", i);
        file.Print("%d\n%d\n%d\n", gains[i][0], gains[i][1], gains[i][2]);
    }
    file.Print("%d\n%d\n%lf\n", TruncateToInt(largestCorrection), measurement->peakLevel, largestRelative);
    for (int i = 0; i < count; ++i) {
        file.Print("%lf\n%lf\n%lf\n", levels[i][0], levels[i][1], levels[i][2]);
    }
    // This is the reference in use after SettleReference, which may differ from the one kept in
    // the Param file.
    file.Print("%d\n%d\n", limitFlag, params->reference);
    for (int i = 0; i < count; ++i) {
        file.Print("%d\n", monitorLimit[i]);
    }
    if (const int error = file.Commit()) {
        PrintOpenError(geoProPath, error);
        return error;
    }
    return 0;
}

}  // namespace

extern "C" int Tintrel(ColorRunParams* record)
{
    if (!record) {
        return kFormatError;
    }
    // Has to be in place before any number is read or written as text.
    CLocaleGuard locale;
    // A measurement alone (mode 0) leaves no file behind, its progress lines included.
    if (record->mode == 0) {
        return RunColorPass(*record);
    }
    const CAnalysisDebugScope trace(std::string(record->workFolder, strnlen(record->workFolder, sizeof record->workFolder)));
    return RunColorPass(*record);
}
