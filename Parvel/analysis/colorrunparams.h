#pragma once
// The run record of the correction libraries, as it crosses the Tintrel export.

#include <cstddef>
#include <cstdint>

struct ColorRunParams {
    int32_t mode;            // 1 full run, 0 measure only
    char runId[16];          // letter and two-digit pass number
    char workFolder[260];    // ends in a path separator
    double average[100][3];  // filled in mode 0, 0 to 255 scale, without the colour matrix
    double right[100][3];
    double left[100][3];
    double upper[100][3];
    double lower[100][3];
    double matrix[3][3];     // m[row][column]
    double gamma;            // used when above 0.25, else 1.0
};

static_assert(sizeof(ColorRunParams) == 12360);
static_assert(offsetof(ColorRunParams, mode) == 0);
static_assert(offsetof(ColorRunParams, runId) == 4);
static_assert(offsetof(ColorRunParams, workFolder) == 20);
static_assert(offsetof(ColorRunParams, average) == 280);
static_assert(offsetof(ColorRunParams, right) == 2680);
static_assert(offsetof(ColorRunParams, left) == 5080);
static_assert(offsetof(ColorRunParams, upper) == 7480);
static_assert(offsetof(ColorRunParams, lower) == 9880);
static_assert(offsetof(ColorRunParams, matrix) == 12280);
static_assert(offsetof(ColorRunParams, gamma) == 12352);
