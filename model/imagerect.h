#pragma once
// A rectangle in image pixels: left, top, right, bottom, rows counted from the top of the
// picture, right and bottom exclusive.

struct ImageRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const ImageRect&) const = default;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
