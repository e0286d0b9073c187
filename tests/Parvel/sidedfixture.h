#pragma once
// Monitor pictures whose sides differ, so that a strip measured on the wrong side, in the wrong
// direction or of the wrong monitor gives another figure: red grows from left to right, green
// from top to bottom, blue is bright along the right edge, and the lower left corner is dark.
// The spread of every strip stays below the 16384 at which a second, bounded measurement starts.

#include <array>
#include <cstdint>
#include <vector>

namespace sided {

// One pixel of a W x H monitor at (x, y), brightened by offset in red.
inline std::array<uint16_t, 3> Pixel(int x, int y, int width, int height, int offset)
{
    if (x < width / 5 && y >= height - height / 5) {
        return {500, 500, 500};  // the dark corner
    }
    const uint16_t red = uint16_t(2000 + 300 * x + offset);
    const uint16_t green = uint16_t(2000 + 300 * y);
    const uint16_t blue = x >= width - width / 5 ? 16000 : 4000;  // the bright right edge
    return {red, green, blue};
}

struct Place {
    int left;
    int top;
    int width;
    int height;
    int offset;  // red added to every pixel, so that monitors differ
};

// An image of width x height pixels (R, G, B each), black but for the monitors.
inline std::vector<uint16_t> Image(int width, int height, const std::vector<Place>& monitors)
{
    std::vector<uint16_t> pixels(size_t(width) * size_t(height) * 3, 0);
    for (const Place& m : monitors) {
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const auto p = Pixel(x, y, m.width, m.height, m.offset);
                const size_t at = (size_t(m.top + y) * size_t(width) + size_t(m.left + x)) * 3;
                pixels[at] = p[0];
                pixels[at + 1] = p[1];
                pixels[at + 2] = p[2];
            }
        }
    }
    return pixels;
}

// A rectangle inside a monitor: columns x0 to x1, rows y0 to y1, ends excluded.
struct Rect {
    int x0;
    int x1;
    int y0;
    int y1;
};

// Sum, minimum and maximum per channel of the monitor's pixels inside the rectangles.
struct Figures {
    long long count = 0;
    std::array<double, 3> sum{};
    std::array<double, 3> minimum{65535, 65535, 65535};
    std::array<double, 3> maximum{};
    std::array<double, 3> Mean() const
    {
        return {sum[0] / double(count), sum[1] / double(count), sum[2] / double(count)};
    }
};

inline Figures Over(const Place& m, const std::vector<Rect>& rects)
{
    Figures f;
    for (const Rect& r : rects) {
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                const auto p = Pixel(x, y, m.width, m.height, m.offset);
                ++f.count;
                for (size_t ch = 0; ch < 3; ++ch) {
                    f.sum[ch] += p[ch];
                    f.minimum[ch] = f.minimum[ch] < p[ch] ? f.minimum[ch] : p[ch];
                    f.maximum[ch] = f.maximum[ch] > p[ch] ? f.maximum[ch] : p[ch];
                }
            }
        }
    }
    return f;
}

// The strips of a 40 x 30 monitor with the strip fraction 0.1: left and right are 4 columns wide
// over rows 3 to 27, upper and lower 3 rows high over columns 4 to 36.
inline const Rect kLeft40x30{0, 4, 3, 27};
inline const Rect kRight40x30{36, 40, 3, 27};
inline const Rect kUpper40x30{4, 36, 0, 3};
inline const Rect kLower40x30{4, 36, 27, 30};

}  // namespace sided
