/*
 * Turns one pass's wall measurement into new backlight settings by comparing the monitors'
 * luminance with that of a reference monitor. RunBacklightAnalysis reads the pass's parameters,
 * measures, settles the reference, solves a linear brightness model for new backlights and then
 * applies the limits. Passes are linked through files: changed steps go back into b_Param, while
 * ratios and the best pass so far go into b_GeoPro, which the following pass reads back.
 */
#include "Parvel/backlightanalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/textscanner.h"
#include "Parvel/analysis/wallmeasurement.h"

namespace {

int g_bestPass = 0;

struct PreviousPass {
    double ratio[kMaxMonitors]{};
    double bestWorstRatio = 1.0;
    int bestPass = 0;
};

// Mirrors the layout written at the end of RunBacklightAnalysis, so the two must change together.
// count must equal that of the pass that wrote the file, since the file does not state it.
int ReadPreviousGeoPro(const std::string& path, int count, PreviousPass& previous)
{
    CTextScanner in;
    if (const int error = in.Load(path)) {
        PrintOpenError(path, error);
        return error;
    }
    int unusedInt = 0;
    double unusedDouble = 0.0;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        ok = in.SkipLine() && in.ReadInt(unusedInt) && in.ReadDouble(previous.ratio[i]) && in.ReadDouble(unusedDouble);
    }
    for (int i = 0; i < 5 && ok; ++i) {
        ok = in.ReadInt(unusedInt);
    }
    ok = ok && in.ReadDouble(previous.bestWorstRatio) && in.ReadInt(previous.bestPass);
    if (!ok) {
        std::fprintf(stderr, "*E* [%s] File Format Error\n", path.c_str());
        return kFormatError;
    }
    return 0;
}

// Writes the pass's own b_Param again with the settled reference and the changed steps. The
// backlights stay as measured; the new ones go to b_GeoPro, and so does an autoReference flag
// raised during this pass.
int RewriteParam(const std::string& path, const AnalysisParams& params, int autoReferenceAsRead)
{
    CTextFileWriter file;
    if (const int error = file.Open(path)) {
        PrintOpenError(path, error);
        return error;
    }
    WritePassHeader(file, params, params.reference);
    file.Print("%d\n", autoReferenceAsRead);
    for (int i = 0; i < params.count; ++i) {
        const MonitorRect& rect = params.rects[i];
        const MonitorBacklight& light = params.backlights[i];
        WriteMonitorPlacement(file, rect);
        file.Print("%d\n%d\n%d\n", light.backlight, light.upperLimit, light.lowerLimit);
        file.Print("%lf\n%lf\n%d\n", light.lowEndFraction, light.step, rect.flags);
    }
    const int error = file.Commit();
    if (error) {
        PrintOpenError(path, error);
    }
    return error;
}

}  // namespace

int BestPass()
{
    return g_bestPass;
}

void ResetBestPass()
{
    g_bestPass = 0;
}

int ReadAnalysisParams(const std::string& path, AnalysisParams& params)
{
    CTextScanner in;
    if (const int error = in.Load(path)) {
        PrintOpenError(path, error);
        return error;
    }
    bool ok = ReadPassHeader(in, params);
    auto readInt = [&](int& value) { ok = in.ReadInt(value) && ok; };
    auto readDouble = [&](double& value) { ok = in.ReadDouble(value) && ok; };
    readInt(params.autoReference);
    // Checked before the loop because count bounds the array accesses there. A 2 by 2 grid passes
    // for 3 monitors but not for 5.
    ok = ok && IsValidPassHeader(params) && params.columns * params.rows >= params.count;
    for (int i = 0; i < params.count && ok; ++i) {
        MonitorRect& rect = params.rects[i];
        MonitorBacklight& light = params.backlights[i];
        ok = ReadMonitorPlacement(in, rect) && ok;
        readInt(light.backlight);
        readInt(light.upperLimit);
        readInt(light.lowerLimit);
        readDouble(light.lowEndFraction);
        readDouble(light.step);
        readInt(rect.flags);
        // The slope in RunBacklightAnalysis divides by the limit range and by the step, so neither
        // may be zero.
        ok = ok && IsValidMonitorRect(rect) && IsValidLimits(light.upperLimit, light.lowerLimit) && light.step > 0.0;
        // Records that the monitor was measured at a limit, which later separates one with no room
        // left from one that reaches its limit only now.
        light.atUpper = light.backlight == light.upperLimit ? 1 : 0;
        light.atLower = !light.atUpper && light.backlight == light.lowerLimit ? 1 : 0;
    }
    if (!ok) {
        std::fprintf(stderr, "*E* [%s] File Format Error\n", path.c_str());
        return kFormatError;
    }
    return 0;
}

int RunBacklightAnalysis(ColorRunParams& record)
{
    char letter = 0;
    int pass = 0;
    SplitRunId(record.runId, letter, pass);
    const std::string runId(record.runId, strnlen(record.runId, sizeof record.runId));
    const std::string work(record.workFolder, strnlen(record.workFolder, sizeof record.workFolder));
    const std::string paramPath = WorkPath(work, "b_test/b_Param" + runId + ".dat");

    auto params = std::make_unique<AnalysisParams>();
    if (const int error = ReadAnalysisParams(paramPath, *params)) {
        return error;
    }
    const int autoReferenceAsRead = params->autoReference;
    auto measurement = std::make_unique<WallMeasurement>();
    MonitorAverages converted[kMaxMonitors];
    bool measuredOnly = false;
    if (const int error =
            MeasurePass(record, *params, kParvelImageUnreadable, *measurement, converted, measuredOnly)) {
        return error;
    }
    if (measuredOnly) {
        return 0;
    }
    const int count = params->count;
    // The reference is settled before the result file is written, so that its target line
    // names the monitor the pass compares with.
    Rgb levels[kMaxMonitors]{};
    // The flag permits dimming the reference later. A reference named by the parameters is left
    // alone unless its b_Param already carries the flag from an earlier pass.
    if (SettleReference(converted, *params, levels)) {
        params->autoReference = 1;
    }
    const int ref = params->reference - 1;
    if (const int error =
            WriteResultFile(WorkPath(work, "b_test/b_Result" + runId + ".csv"), *measurement, converted, count, ref)) {
        return error;
    }

    PreviousPass previous;
    if (pass > 1) {
        char name[64];
        std::snprintf(name, sizeof name, "b_test/b_GeoPro%c%02d.csv", letter, pass - 1);
        if (const int error = ReadPreviousGeoPro(WorkPath(work, name), count, previous)) {
            return error;
        }
    }

    const double refLuminance = Luminance(converted[ref].region);
    bool dark[kMaxMonitors]{};
    double k[kMaxMonitors]{};
    for (int i = 0; i < count; ++i) {
        MonitorBacklight& light = params->backlights[i];
        const double luminance = Luminance(converted[i].region);
        dark[i] = luminance == 0.0;
        // Above 1 the monitor is darker than the reference: 100 against 80 gives 1.25. A black
        // monitor gets 0, which would read as far too bright, hence the separate dark mark.
        light.luminanceRatio = i == ref ? 1.0 : SafeRatio(refLuminance, luminance);
        double smallest = 0.0;
        for (size_t ch = 0; ch < 3; ++ch) {
            const double average = converted[i].region[ch];
            // Both forms express reference over monitor. An average of 200 lying 20 above the
            // reference gives 180 / 200 = 0.9.
            const double q = params->gridShape == 1 ? SafeRatio(converted[ref].region[ch], average)
                                                    : SafeRatio(average - levels[i][ch], average);
            smallest = ch == 0 ? q : std::min(smallest, q);
        }
        light.smallestChannelRatio = smallest;

        // Relative luminance is modelled as backlight * k + lowEndFraction. At step 1, a range of
        // 100 and a fraction of 0.2 give k = 0.008, so backlight 50 stands for 0.6.
        k[i] = (1.0 - light.lowEndFraction) / double(light.upperLimit - light.lowerLimit);
        // Going from too dark to too bright means the last change overshot, so the step is halved,
        // down to 1/32. The opposite swing leaves it alone.
        if (pass > 1 && !dark[i] && previous.ratio[i] > 1.015 && light.luminanceRatio < 0.985) {
            light.step /= 2.0;
            if (light.step < 0.03125) {
                light.step = 0.03125;
            }
        }
        // A smaller step steepens the slope and so damps the correction: in the example above, a
        // ratio of 1.1 leads to 57.5 at step 1 but 56.25 at step 0.5.
        k[i] /= light.step;
    }

    const MonitorBacklight& last = params->backlights[count - 1];
    // The last monitor's range serves the whole wall. A range of 100 gives 2; a range of 40
    // truncates to 0 and is raised to 1.
    const int minimumChange = std::max(1, TruncateToInt(0.02 * double(last.upperLimit - last.lowerLimit)));
    int newBacklight[kMaxMonitors]{};
    for (int i = 0; i < count; ++i) {
        const MonitorBacklight& light = params->backlights[i];
        const double b = light.backlight;
        const double f = light.lowEndFraction;
        const double r = light.luminanceRatio;
        if (dark[i]) {
            // Nothing measured: keep the setting, within its limits.
            newBacklight[i] = std::clamp(light.backlight, light.lowerLimit, light.upperLimit);
        } else if (r > 1.015) {
            // Solves the model for r times the present luminance. Only brightening adds the
            // minimum change: 57.5 becomes 57, then 59. The conversion can saturate at the largest
            // int, so the sum is guarded against overflow.
            newBacklight[i] = TruncateToInt(((b * k[i] + f) * r - f) / k[i]);
            newBacklight[i] = newBacklight[i] > std::numeric_limits<int>::max() - minimumChange
                                  ? std::numeric_limits<int>::max()
                                  : newBacklight[i] + minimumChange;
        } else if (r < 0.985) {
            newBacklight[i] = TruncateToInt(((b * k[i] + f) * r - f) / k[i]);
        } else {
            newBacklight[i] = light.backlight;
        }
    }

    int limitFlag = 0;
    int target = newBacklight[ref];
    bool lowerReference = false;
    const MonitorBacklight& refLight = params->backlights[ref];
    for (int i = 0; i < count; ++i) {
        const MonitorBacklight& light = params->backlights[i];
        if (newBacklight[i] < light.lowerLimit) {
            newBacklight[i] = light.lowerLimit;
            // A monitor that still had room is only clamped; one already measured at its lower
            // limit cannot get darker, so it raises the flag.
            if (light.atLower) {
                limitFlag = 2;
            }
        }
        if (newBacklight[i] > light.upperLimit) {
            newBacklight[i] = light.upperLimit;
            if (light.atUpper) {
                // Full backlight is still too dark, so the reference must come down: its luminance
                // is divided by the ratio and solved back. With the example slope, backlight 50
                // and a ratio of 1.2, 0.6 becomes 0.5, or 37.5, and a minimum change of 2 leaves
                // 35. The lowest such demand wins, but not below the reference's lower limit.
                const double needed = ((refLight.backlight * k[ref] + refLight.lowEndFraction) / light.luminanceRatio -
                                       refLight.lowEndFraction) /
                                      k[ref];
                const long long v = (long long)TruncateToInt(needed) - minimumChange;
                if (target > v) {
                    target = int(std::max<long long>(v, refLight.lowerLimit));
                }
                if (params->autoReference == 1) {
                    lowerReference = true;
                } else {
                    limitFlag = 1;
                }
            }
        }
    }
    // Waits for the loop to end so that the lowest demand is known. The new step takes effect in
    // the next pass, as k was computed with the old one.
    if (lowerReference) {
        newBacklight[ref] = target;
        params->backlights[ref].step = 0.5;
    }

    // Written after the limits, so that a lowered reference carries its new step onward.
    if (const int error = RewriteParam(paramPath, *params, autoReferenceAsRead)) {
        return error;
    }

    double worst = 1.0;
    for (int i = 0; i < count; ++i) {
        const double r = params->backlights[i].luminanceRatio;
        if (std::fabs(1.0 - r) >= std::fabs(1.0 - worst)) {
            worst = r;
        }
    }
    double bestWorst = previous.bestWorstRatio;
    int bestPass = previous.bestPass;
    const double bestDistance = std::fabs(1.0 - bestWorst);
    const double worstDistance = std::fabs(1.0 - worst);
    // Pass 1 is taken unconditionally, because the default best ratio of 1.0 has distance 0 and
    // could not be beaten. At equal distance, a worst monitor brighter than the reference is
    // preferred to a darker one.
    if (pass == 1 || bestDistance > worstDistance || (bestDistance == worstDistance && bestWorst > worst)) {
        bestWorst = worst;
        bestPass = pass;
    }
    g_bestPass = bestPass;

    const std::string geoProPath = WorkPath(work, "b_test/b_GeoPro" + runId + ".csv");
    CTextFileWriter file;
    if (const int error = file.Open(geoProPath)) {
        PrintOpenError(geoProPath, error);
        return error;
    }
    for (int i = 0; i < count; ++i) {
        file.Print("Correction value of FP%02d\n", i);
        file.Print("%d\n%lf\n%lf\n", newBacklight[i], params->backlights[i].luminanceRatio,
                   params->backlights[i].smallestChannelRatio);
    }
    // ReadPreviousGeoPro and ReadGeoPro both depend on this order; the latter skips the peak level
    // and stops before the best-pass values.
    file.Print("%d\n%d\n%d\n%d\n%d\n", limitFlag, target, measurement->peakLevel, params->reference,
               params->autoReference);
    file.Print("%lf\n%d\n", bestWorst, bestPass);
    if (const int error = file.Commit()) {
        PrintOpenError(geoProPath, error);
        return error;
    }
    return 0;
}
