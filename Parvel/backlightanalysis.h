#pragma once
// The backlight analysis of one pass: measures the wall image, compares every monitor's
// luminance with the reference monitor's, decides new backlights, and the verdict step that
// turns the result into the bright files, the next pass's parameters and the return code.

#include <string>

#include "Parvel/analysis/colorrunparams.h"
#include "Parvel/analysis/passparams.h"
#include "Parvel/backlightsetup.h"

struct MonitorBacklight {
    int backlight = 0;
    int upperLimit = 0;
    int lowerLimit = 0;
    double lowEndFraction = 0.0;
    double step = 1.0;
    double luminanceRatio = 0.0;
    double smallestChannelRatio = 0.0;
    int atUpper = 0;
    int atLower = 0;
};

struct AnalysisParams : PassParams {
    MonitorBacklight backlights[kMaxMonitors];
    int autoReference = 0;
};

constexpr int kParvelImageUnreadable = 4005;
constexpr int kPassRetry = 4006;
constexpr int kPassUpperLimit = 4007;
constexpr int kPassLowerLimit = 4008;

int ReadAnalysisParams(const std::string& path, AnalysisParams& params);
int RunBacklightAnalysis(ColorRunParams& record);
int JudgeConvergence(BacklightSetup& setup, BacklightVerdict& verdict, const std::string& workFolder);

// The best pass so far as the analysis of this call found it; 0 before.
int BestPass();
void ResetBestPass();
