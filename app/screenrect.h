#pragma once
// A rectangle in screen coordinates: left, top, right, bottom.

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const ScreenRect&) const = default;
    // True when every side lies within outer (sides on outer's edges count as inside).
    bool IsInside(const ScreenRect& outer) const
    {
        return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom;
    }
};
