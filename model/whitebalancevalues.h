#pragma once
// One set of white-balance values sent to a display: gains or offsets on the first generation,
// drives or cutoffs on the second.

struct WhiteBalanceValues {
    int reserved = 0;
    int R = 0;
    int G = 0;
    int B = 0;
};
