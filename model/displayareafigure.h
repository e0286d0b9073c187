#pragma once
// What display-area detection found of one display in its difference image. Outline points are
// (column, stored row): stored rows count from the bottom of the picture.

#include <climits>
#include <vector>

#include "model/imagerect.h"

struct AreaPoint {
    int x = 0;
    int row = 0;

    bool operator==(const AreaPoint&) const = default;
};

struct DisplayAreaFigure {
    ImageRect area;       // inner rectangle of the display; zeros when refinement did not run
    ImageRect outerArea;  // grown bounding rectangle
    int averageColor = 0;  // of the lit pixels of area: red bits 0-7, green 8-15, blue 16-23
    int saturated = 0;     // 1 when a pixel of area has a channel of 250 or more
    ImageRect image;
    AreaPoint leftmost{INT_MAX, INT_MAX};
    AreaPoint rightmost{0, 0};
    AreaPoint lowest{INT_MAX, INT_MAX};
    AreaPoint highest{0, 0};
    std::vector<AreaPoint> outline;  // traced boundary in walk order, the seed first
};
