#pragma once
// The pixel judge of display-area detection: a pixel is lit when its red, green and blue bytes
// all reach the threshold.

#include <cstdint>

class JudgeColor {
public:
    virtual ~JudgeColor() = default;

    bool IsLit(const uint8_t* bgr) const { return bgr[0] >= threshold && bgr[1] >= threshold && bgr[2] >= threshold; }

    int threshold = 80;
};
