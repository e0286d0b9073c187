#pragma once
// The values the camera adjustment changes on a display: backlight, colour temperature with gamma
// and (first generation) black level, white-balance gains and offsets. The target is what the
// wall is adjusted to; a record is what one display holds on one input. Both are 48 bytes of int
// and hold the same values in a different order. The lead word of each quadruple is carried
// unchanged to and from the first generation's colour-temperature RGB commands.

#include <array>

// {lead word, R, G, B}.
using ColorQuad = std::array<int, 4>;

struct AutoAdjustTarget {
    int colorTemperature = 0;
    int gamma = 0;
    int blackLevel = 0;
    int backlight = 0;
    ColorQuad gain{};
    ColorQuad offset{};

    bool operator==(const AutoAdjustTarget&) const = default;
};

struct AdjustmentRecord {
    int colorTemperature = 0;
    int gamma = 0;
    int blackLevel = 0;
    ColorQuad gain{};
    ColorQuad offset{};
    int backlight = 0;

    bool operator==(const AdjustmentRecord&) const = default;
};

static_assert(sizeof(AutoAdjustTarget) == 48 && sizeof(AdjustmentRecord) == 48);
