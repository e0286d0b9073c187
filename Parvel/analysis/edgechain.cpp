/*
 * Derives monitor levels against a reference from the strips along shared edges, and picks the
 * reference. ComputeEdgeLevels lets a node wait for its neighbours on the reference's side and
 * averages the steps through them. ChooseEdgeReference repeats that walk for every admissible
 * candidate and compares the extreme levels, while ChooseDarkestReference looks at region averages
 * alone. Both pass over dark monitors as long as a lit one exists.
 */
#include "Parvel/analysis/edgechain.h"

#include <algorithm>
#include <vector>

void ComputeEdgeLevels(const MonitorAverages* a, int count, int columns, int reference, Rgb* levels)
{
    std::vector<LevelNode> nodes(size_t(std::max(count, 0)));
    const int refColumn = reference % columns;
    const int refRow = reference / columns;
    for (int i = 0; i < count; ++i) {
        LevelNode& node = nodes[size_t(i)];
        node.column = i % columns;
        node.row = i / columns;
        // Only directions leading toward the reference are opened. With the reference at column 0,
        // row 0, the monitor at column 1, row 1 waits for its left and upper neighbours, so
        // directionCount is 2.
        if (node.column > refColumn) {
            node.open |= kNeighbourLeft;
        } else if (node.column < refColumn) {
            node.open |= kNeighbourRight;
        }
        if (node.row > refRow) {
            node.open |= kNeighbourAbove;
        } else if (node.row < refRow) {
            node.open |= kNeighbourBelow;
        }
        node.directionCount = __builtin_popcount(unsigned(node.open));
    }
    if (reference >= 0 && reference < count) {
        // The reference keeps level zero and starts the walk; with an index outside the grid no
        // node is ever done and all levels stay zero.
        nodes[size_t(reference)].done = 1;
        nodes[size_t(reference)].open = 0;
    }

    auto resolve = [&](LevelNode& node, int bit, int neighbour, Rgb& via, const Rgb& own, const Rgb& facing) {
        if ((node.open & bit) && neighbour >= 0 && neighbour < count && nodes[size_t(neighbour)].done) {
            for (size_t ch = 0; ch < 3; ++ch) {
                // With an own strip of 120, a facing strip of 100 and a neighbour at level 5, this
                // path gives 25.
                via[ch] = own[ch] - facing[ch] + nodes[size_t(neighbour)].level[ch];
            }
            node.open &= ~bit;
        }
    };
    // Sweeps repeat until one settles nothing. In a single row of four with reference 3, the first
    // sweep settles monitor 2, the next monitor 1, the third monitor 0.
    for (bool progress = true; progress;) {
        progress = false;
        for (int i = 0; i < count; ++i) {
            LevelNode& node = nodes[size_t(i)];
            if (node.done) {
                continue;
            }
            const int right = i + 1;
            const int left = i - 1;
            const int below = i + columns;
            const int above = i - columns;
            // The test does not stop at a row's end, where i + 1 is the next row's first monitor;
            // resolve ignores it because the last column never has its right direction open.
            if (right < count) {
                resolve(node, kNeighbourRight, right, node.viaRight, a[i].right, a[right].left);
            }
            if (left >= 0) {
                resolve(node, kNeighbourLeft, left, node.viaLeft, a[i].left, a[left].right);
            }
            if (below < count) {
                resolve(node, kNeighbourBelow, below, node.viaLower, a[i].lower, a[below].upper);
            }
            if (above >= 0) {
                resolve(node, kNeighbourAbove, above, node.viaUpper, a[i].upper, a[above].lower);
            }
            if (node.open == 0) {
                for (size_t ch = 0; ch < 3; ++ch) {
                    // Directions that were never opened still hold zero, so the sum over all four
                    // divided by directionCount is the mean of the opened ones.
                    const double sum = node.viaUpper[ch] + node.viaLower[ch] + node.viaRight[ch] + node.viaLeft[ch];
                    node.level[ch] = node.directionCount > 0 ? sum / node.directionCount : 0.0;
                }
                node.done = 1;
                progress = true;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        levels[i] = nodes[size_t(i)].level;
    }
}

bool IsDarkMonitor(const MonitorAverages& averages)
{
    const Rgb& region = averages.region;
    return region[0] == 0.0 || region[1] == 0.0 || region[2] == 0.0;
}

namespace {

// A monitor that showed nothing in some channel (unlit, failed, covered) would make every
// other monitor infinitely brighter than itself; it may be the reference only when every
// monitor is dark.
bool MayBeReference(const MonitorAverages* averages, int count, int candidate)
{
    if (!IsDarkMonitor(averages[candidate])) {
        return true;
    }
    for (int i = 0; i < count; ++i) {
        if (!IsDarkMonitor(averages[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

int ChooseEdgeReference(const MonitorAverages* averages, int count, int columns)
{
    constexpr double kNone = -2048.0;
    std::vector<Rgb> levels(size_t(std::max(count, 0)));
    int best = -1;
    double bestNegative = kNone;
    double bestPositive = 0.0;
    for (int m = 0; m < count; ++m) {
        if (!MayBeReference(averages, count, m)) {
            continue;
        }
        ComputeEdgeLevels(averages, count, columns, m, levels.data());
        double negative = kNone;
        double positive = 0.0;
        bool anyNegative = false;
        for (const Rgb& level : levels) {
            for (double value : level) {
                if (value < 0.0) {
                    negative = anyNegative ? std::min(negative, value) : value;
                    anyNegative = true;
                } else if (value > positive) {
                    positive = value;
                }
            }
        }
        // Counts only until some candidate has no monitor below it. Of lowest levels -5 and -2,
        // the candidate with -2 wins; equal values keep the earlier one.
        if (bestPositive == 0.0 && negative > bestNegative) {
            best = m;
            bestNegative = negative;
        }
        // No level is negative here, so the first such candidate with a positive lead replaces any
        // choice made above. If all levels are zero for every candidate, best stays -1.
        if (negative == kNone && positive > bestPositive) {
            best = m;
            bestPositive = positive;
        }
    }
    if (best >= 0) {
        return best;
    }
    // No monitor stands out: the second, unless it is dark and another is not.
    for (int fallback : {1, 0}) {
        if (fallback < count && MayBeReference(averages, count, fallback)) {
            return fallback;
        }
    }
    // With monitors present, this is reached only when the first two are dark and a later one is
    // lit.
    for (int i = 2; i < count; ++i) {
        if (MayBeReference(averages, count, i)) {
            return i;
        }
    }
    return 1;
}

int ChooseDarkestReference(const MonitorAverages* averages, int count)
{
    int best = -1;
    double smallest = 0.0;
    for (int i = 0; i < count; ++i) {
        if (!MayBeReference(averages, count, i)) {
            continue;
        }
        for (double value : averages[i].region) {
            // The smallest single channel decides, not the sum: (70, 30, 80) beats (40, 50, 60)
            // because of its 30.
            if (best < 0 || value < smallest) {
                smallest = value;
                best = i;
            }
        }
    }
    // An empty list yields 0, so the caller must check count before using the index.
    return std::max(best, 0);
}
