#pragma once
// How the LAN tab splits an address range among its search threads: at most four consecutive
// parts in the direction from start to end, the first (count mod 4) parts one address longer.

#include <cstdint>
#include <vector>

inline constexpr int kLanSearchThreads = 4;

// One part of the range, host byte order, inclusive, walked from first to last.
struct LanSearchRange {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const LanSearchRange&) const = default;
};

// The parts of start..end (either direction); min(count, 4) of them.
std::vector<LanSearchRange> SplitLanSearchRange(uint32_t start, uint32_t end);
