/*
 * Reads and writes the text files that carry a backlight run from one pass to the next and deliver
 * its settings. WriteFirstParam starts the chain with the parameters of pass 1. After a pass has
 * been analysed, ReadGeoPro loads its verdict and, through ReadPassParam, refreshes the setup;
 * WriteNextParam then combines the two into the next b_Param. The bright files hold the resulting
 * backlights, either the verdict's or those saved in Before_PV.dat. Values are found by position
 * alone, so each reader must match its writer line for line.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Parvel/analysis/passparams.h"
#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/textscanner.h"
#include "Parvel/analysis/wallmeasurement.h"
#include "Parvel/backlightsetup.h"

std::string FormatTwoDecimals(double value)
{
    // An exact tie at the third decimal is a value of odd eighths (0.125, 0.625, ...): the
    // host's files round it away from zero, where the C library would round it to even.
    const double eighths = value * 8.0;
    // Below 2^40 eighths, the product with 100 still fits a double's 53-bit mantissa. An even
    // count of eighths, such as 0.25, has no third decimal and needs no special rounding.
    const bool tie = std::isfinite(value) && std::fabs(eighths) < 0x1p40 && eighths == std::trunc(eighths) &&
                     std::fmod(std::fabs(eighths), 2.0) == 1.0;
    char text[64];
    if (tie) {
        // For 0.125 this is 12.5, cut to 12 and raised to 13, giving 0.13. Working on the
        // magnitude and adding the sign afterwards turns -0.125 into -0.13.
        const auto cents = (long long)(std::fabs(value) * 100.0) + 1;  // value * 100 is exact here
        std::snprintf(text, sizeof text, "%s%lld.%02lld", value < 0 ? "-" : "", cents / 100, cents % 100);
    } else {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    return text;
}

namespace {

std::string Format(const char* format, char letter, int pass)
{
    char name[64];
    std::snprintf(name, sizeof name, format, letter, pass);
    return name;
}

int CommitOrReport(CTextFileWriter& file, const std::string& path)
{
    const int error = file.Commit();
    if (error) {
        PrintOpenError(path, error);
    }
    return error;
}

// Writes a b_Param for the pass with the given reference, flag and backlights; the rest from
// the setup. Decimals keep two places, as the host has always read them.
int WriteParam(const BacklightSetup& setup, int pass, int reference, int autoReference, const int* backlights,
               const std::string& workFolder)
{
    const std::string path = PassParamPath(workFolder, 'W', pass);
    CTextFileWriter file;
    if (const int error = file.Open(path)) {
        PrintOpenError(path, error);
        return error;
    }
    // ReadPassParam skips and reads these header lines by count, so adding or moving one here
    // means changing its skip calls too.
    file.Print("%s\n", PassImagePath(workFolder, pass).c_str());
    file.Print("%d\n%d\n%d\n", setup.count, setup.columns, setup.rows);
    file.Print("%lf\n%lf\n%lf\n", setup.firstFactor, setup.secondFactor, setup.stripFraction);
    file.Print("%d\n%d\n%d\n", setup.gridShape, reference, autoReference);
    for (int i = 0; i < setup.count; ++i) {
        const MonitorRect& rect = setup.rects[i];
        const BacklightRecord& light = setup.backlights[i];
        WriteMonitorPlacement(file, rect);
        // The backlights come from the caller, because pass 1 uses the setup's and later passes
        // the verdict's; limits, fractions and steps come from the setup in both cases.
        file.Print("%d\n%d\n%d\n", backlights[i], light.upperLimit, light.lowerLimit);
        file.Print("%s\n%s\n%d\n", FormatTwoDecimals(light.lowEndFraction).c_str(),
                   FormatTwoDecimals(setup.step[i]).c_str(), rect.flags);
    }
    return CommitOrReport(file, path);
}

int WriteBacklights(const std::string& path, const BacklightSetup& setup, const BacklightVerdict& verdict,
                    const int* backlights)
{
    CTextFileWriter file;
    if (const int error = file.Open(path)) {
        PrintOpenError(path, error);
        return error;
    }
    for (int i = 0; i < setup.count; ++i) {
        file.Print("Backlight_%03d=%d\n", i + 1, backlights[i]);
    }
    // With a limit flag set, the target is the backlight the analysis worked out for the
    // reference, which may be lower than the reference's own new setting. The clamp keeps the
    // index inside the array even for a reference of 0.
    const int target = verdict.limitFlag != 0 ? verdict.referenceBacklight
                                               : verdict.newBacklight[std::clamp(verdict.reference, 1, kMaxMonitors) - 1];
    file.Print("Backlight_Target=%d\n", target);
    return CommitOrReport(file, path);
}

}  // namespace

std::string PassImagePath(const std::string& workFolder, int pass)
{
    char name[64];
    std::snprintf(name, sizeof name, "b_test/b_test%03d.nef", pass);
    return WorkPath(workFolder, name);
}

std::string PassParamPath(const std::string& workFolder, char letter, int pass)
{
    return WorkPath(workFolder, Format("b_test/b_Param%c%02d.dat", letter, pass));
}

std::string PassGeoProPath(const std::string& workFolder, char letter, int pass)
{
    return WorkPath(workFolder, Format("b_test/b_GeoPro%c%02d.csv", letter, pass));
}

int WriteFirstParam(const BacklightSetup& setup, const std::string& workFolder)
{
    int backlights[kMaxMonitors];
    // WriteParam takes a plain int array, the form the verdict already has, so the setup's records
    // are flattened first.
    for (int i = 0; i < kMaxMonitors; ++i) {
        backlights[i] = setup.backlights[i].backlight;
    }
    // A reference of 0 is passed on as it is and lets the analysis choose; the flag starts at 0
    // because nothing has been chosen yet.
    return WriteParam(setup, 1, setup.reference, 0, backlights, workFolder);
}

int WriteNextParam(const BacklightSetup& setup, const BacklightVerdict& verdict, const std::string& workFolder)
{
    // After pass 3 this writes b_ParamW04.dat. Reference and flag come from the verdict, so a
    // monitor chosen by the analysis stays the reference in later passes.
    return WriteParam(setup, setup.pass + 1, verdict.reference, verdict.autoReference, verdict.newBacklight,
                      workFolder);
}

// Refreshes the grid, rectangles, limits and steps in setup. The count, factors and reference in
// the file are skipped, so setup.count must already be right. On a format error setup may be left
// partly overwritten.
int ReadPassParam(BacklightSetup& setup, const std::string& workFolder)
{
    const std::string path = PassParamPath(workFolder, 'W', setup.pass);
    CTextScanner in;
    if (const int error = in.Load(path)) {
        PrintOpenError(path, error);
        return error;
    }
    bool bad = false;
    // The read comes first in the expression so that it still runs after a failure; once set, bad
    // stays set to the end.
    auto readInt = [&](int& value) { bad = !in.ReadInt(value) || bad; };
    auto readDouble = [&](double& value) { bad = !in.ReadDouble(value) || bad; };
    auto skip = [&](int lines) {
        for (int i = 0; i < lines; ++i) {
            bad = !in.SkipLine() || bad;
        }
    };
    skip(2);
    readInt(setup.columns);
    readInt(setup.rows);
    skip(3);
    readInt(setup.gridShape);
    skip(2);
    for (int i = 0; i < setup.count; ++i) {
        MonitorRect& rect = setup.rects[i];
        BacklightRecord& light = setup.backlights[i];
        bad = !ReadMonitorPlacement(in, rect) || bad;
        readInt(light.backlight);
        readInt(light.upperLimit);
        readInt(light.lowerLimit);
        readDouble(light.lowEndFraction);
        readDouble(setup.step[i]);
        readInt(rect.flags);
        // Written as a negated comparison so that a step that is not a number is rejected along
        // with zero and negative ones.
        if (!IsValidMonitorRect(rect) || !IsValidLimits(light.upperLimit, light.lowerLimit) || !(setup.step[i] > 0.0)) {
            bad = true;
        }
    }
    if (bad || !IsValidGridSize(setup.columns, setup.rows)) {
        std::fprintf(stderr, "*E* [%s] Format Error\n", path.c_str());
        return kFormatError;
    }
    return 0;
}

int ReadGeoPro(BacklightSetup& setup, BacklightVerdict& verdict, const std::string& workFolder)
{
    const std::string path = PassGeoProPath(workFolder, 'W', setup.pass);
    CTextScanner in;
    if (const int error = in.Load(path)) {
        PrintOpenError(path, error);
        return error;
    }
    bool complete = true;
    for (int i = 0; i < setup.count && complete; ++i) {
        complete = in.SkipLine() && in.ReadInt(verdict.newBacklight[i]) && in.ReadDouble(verdict.ratio[i]) &&
                   in.ReadDouble(verdict.smallestChannelRatio[i]);
    }
    if (complete) {
        // The skipped line is the peak level, which the verdict does not keep.
        complete = in.ReadInt(verdict.limitFlag) && in.ReadInt(verdict.referenceBacklight) && in.SkipLine() &&
                   in.ReadInt(verdict.reference) && in.ReadInt(verdict.autoReference);
    }
    // The bright files name the reference's backlight, so it must be one of the monitors.
    if (complete && (verdict.reference < 1 || verdict.reference > setup.count || verdict.limitFlag < 0 ||
                     verdict.limitFlag > 2)) {
        complete = false;
    }
    // The analysis may have changed the steps in b_Param, and WriteNextParam takes them from
    // setup, so they are loaded here. This happens even when the correction file was incomplete,
    // but that error then takes precedence over the result.
    const int reread = ReadPassParam(setup, workFolder);
    if (!complete) {
        return kFormatError;
    }
    return reread;
}

int WriteBrightFile(const BacklightSetup& setup, const BacklightVerdict& verdict, const std::string& workFolder)
{
    return WriteBacklights(WorkPath(workFolder, "bright.flp"), setup, verdict, verdict.newBacklight);
}

int WriteBestFromBefore(const BacklightSetup& setup, const BacklightVerdict& verdict, const std::string& workFolder)
{
    const std::string before = WorkPath(workFolder, "Before_PV.dat");
    CTextScanner in;
    if (const int error = in.Load(before)) {
        std::fprintf(stderr, "*E* [%s] Filr Open Error (errno=%d)", before.c_str(), error);
        return error;
    }
    int backlights[kMaxMonitors]{};
    int unused = 0;
    // The file opens with one integer, then holds four per monitor, of which only the first, the
    // backlight, is used.
    bool complete = in.ReadInt(unused);
    for (int i = 0; i < setup.count && complete; ++i) {
        complete = in.ReadInt(backlights[i]) && in.ReadInt(unused) && in.ReadInt(unused) && in.ReadInt(unused);
    }
    // Values that could not be read must not become the wall's fallback setting.
    if (!complete) {
        std::fprintf(stderr, "*E* [%s] Format Error\n", before.c_str());
        return kFormatError;
    }
    // Only the monitor lines come from the saved values; the target line is still derived from the
    // verdict.
    return WriteBacklights(WorkPath(workFolder, "bright_best.flp"), setup, verdict, backlights);
}
