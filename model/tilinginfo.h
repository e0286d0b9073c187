#pragma once
// The multi-display (tiling) record of a display, held by value and copied whole. Which fields a
// model uses depends on its layout feature set.

#include <cstdint>

struct tagTilingInfo {
    int enable = 0;
    int frameCompensation = 0;
    int16_t bezelH = 0;
    int16_t bezelV = 0;
    int orientation = 0;  // 0 landscape, 1 portrait
    int frameControl = 0;
    int reverseScan = 0;
    int position = 0;  // 1-based place of the display in the matrix
    int vDisplays = 0;  // rows
    int hDisplays = 0;  // columns

    bool operator==(const tagTilingInfo&) const = default;
};
