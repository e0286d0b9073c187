#pragma once
// The parameter file of a white-balance pass.

#include <string>

#include "Parvel/analysis/passparams.h"

struct MonitorColor {
    int gain[3] = {0, 0, 0};  // 0 to 2048
    double scale[3] = {0.0, 0.0, 0.0};
    int atUpper[3] = {0, 0, 0};  // gain = 2048
    int atLower[3] = {0, 0, 0};  // gain = 0
};

struct ColorParams : PassParams {
    MonitorColor colors[kMaxMonitors];
};

// 0, the system error number, or 22 ("File Format Error") for a refused file.
int ReadColorParams(const std::string& path, ColorParams& params);
// The file again, as read but with the record's scales and the given reference index.
// 0 or the system error number.
int WriteColorParams(const std::string& path, const ColorParams& params, int reference);
