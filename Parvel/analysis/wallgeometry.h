#pragma once
// Where the monitors of a wall lie in the camera image: what the region workers read of a
// pass's parameter record.

#include <array>
#include <string>

constexpr int kMaxMonitors = 100;

// R, G, B.
using Rgb = std::array<double, 3>;

struct MonitorRect {
    int left = 0;
    int top = 0;
    int height = 0;
    int width = 0;
    int flags = 0;  // neighbour flags: 8 above, 4 below, 2 left, 1 right
    int column = 0;
    int row = 0;
};

// A rectangle of positive size whose right and bottom edges stay in the int range, with
// neighbour flags made of the four bits only.
inline bool IsUsableRect(const MonitorRect& rect)
{
    return rect.left >= 0 && rect.top >= 0 && rect.width > 0 && rect.height > 0 &&
           (long long)rect.left + rect.width <= 0x7FFFFFFFLL && (long long)rect.top + rect.height <= 0x7FFFFFFFLL &&
           rect.flags >= 0 && rect.flags <= 15;
}

// Neighbour flag bits.
constexpr int kNeighbourRight = 1;
constexpr int kNeighbourLeft = 2;
constexpr int kNeighbourBelow = 4;
constexpr int kNeighbourAbove = 8;

struct WallGeometry {
    std::string imagePath;
    int count = 0;
    MonitorRect rects[kMaxMonitors];
    int columns = 0;
    int rows = 0;
    double stripFraction = 0.0;
};

// The five averages of one monitor, on the 0 to 255 scale.
struct MonitorAverages {
    Rgb region{};
    Rgb right{};
    Rgb left{};
    Rgb upper{};
    Rgb lower{};
};
