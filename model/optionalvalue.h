#pragma once
// Cached display settings are optional values: empty while unknown, never read as zero.

#include <optional>

// Stores *value into target (creating it on first use) and returns the stored value. A null value
// leaves the target as it was.
inline std::optional<int> SetOptionalInt(std::optional<int>& target, const int* value)
{
    if (value != nullptr)
        target = *value;
    return target;
}

// True when value lies in [low, high].
constexpr bool InRange(int value, int low, int high) { return value >= low && value <= high; }
