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

// The most addresses one search walks: a /16 network. Each silent address costs the search a
// connection attempt, so a wider range would keep the dialog busy for hours (0.0.0.0 to
// 255.255.255.255 are four billion addresses); a wall's displays sit in one network of at most
// that size.
inline constexpr uint64_t kMaxLanSearchAddresses = 65536;

// How many addresses start..end holds (either direction, both ends counted).
uint64_t LanSearchAddressCount(uint32_t start, uint32_t end);
