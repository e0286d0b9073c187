/*
 * Cuts an address range into consecutive parts for the search threads and counts its addresses, in
 * 64-bit arithmetic because the full range holds 2^32 of them.
 */
#include "view/connection/lansearchrange.h"

std::vector<LanSearchRange> SplitLanSearchRange(uint32_t start, uint32_t end)
{
    const int64_t direction = end < start ? -1 : 1;
    const int64_t count = (end < start ? int64_t{start} - end : int64_t{end} - start) + 1;
    const int64_t parts = count < kLanSearchThreads ? count : kLanSearchThreads;
    std::vector<LanSearchRange> ranges;
    int64_t first = start;
    for (int64_t i = 0; i < parts; ++i) {
        // Ten addresses give lengths 3, 3, 2 and 2; three addresses give three parts of one.
        const int64_t length = count < kLanSearchThreads ? 1 : count / kLanSearchThreads + (i < count % kLanSearchThreads);
        const int64_t last = first + direction * (length - 1);
        ranges.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(last)});
        first = last + direction;
    }
    return ranges;
}

uint64_t LanSearchAddressCount(uint32_t start, uint32_t end)
{
    return (end < start ? uint64_t{start} - end : uint64_t{end} - start) + 1;
}
