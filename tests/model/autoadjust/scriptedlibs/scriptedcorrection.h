#pragma once
// The script and the record of the stand-in correction libraries (libParvel.so with FB_PV and
// libFB_TN.so with FB_TN, built from one source into one folder): the verdicts to return in
// order, the values of the result file they leave, and every call.

#include <array>
#include <deque>
#include <string>
#include <vector>

struct ScriptedCorrectionState {
    std::deque<int> codes;  // returned in order; defaultCode after them
    int defaultCode = 0;
    int count = 0;              // displays the result files describe
    bool writeResult = true;    // bright.flp or color.flp
    std::vector<int> backlights;             // FB_PV: new backlight per display
    int recommended = -1;                    // FB_PV: the Backlight_Target line, none when -1
    std::vector<double> ratios;              // FB_PV: target over display luminance, 1.02 when none
    std::vector<std::array<int, 3>> colors;  // FB_TN: values 0..2048 per display
    int targetIndex = 1;                     // FB_TN: TID_
    std::vector<int> overLimits;             // FB_TN
    std::vector<std::string> calls;          // "pass|init file|folder"
    void Reset() { *this = ScriptedCorrectionState(); }
};

inline constexpr char kScriptedCorrectionStateExport[] = "ScriptedCorrectionState";

extern "C" {
using ScriptedCorrectionStateFunction = ScriptedCorrectionState* (*)();
}
