#pragma once
// Multi-input settings of a second-generation display: the multi-input type, the source input of
// each sub-window in order, and the sound source.

#include <vector>

struct MultiInputInfo {
    int type = 0;
    std::vector<int> sources;
    int sound = 0;

    bool operator==(const MultiInputInfo&) const = default;
};
