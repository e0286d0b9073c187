#pragma once
// Levels of the monitors of a full grid relative to a reference monitor, found by walking from
// the reference across the shared edges: where two monitors meet, the difference of their
// facing strips is the step in level.

#include "Parvel/analysis/wallgeometry.h"

struct LevelNode {
    int done = 0;
    Rgb level{};
    Rgb viaUpper{};
    Rgb viaLower{};
    Rgb viaRight{};
    Rgb viaLeft{};
    int open = 0;  // neighbour-flag bits of the directions still to resolve
    int directionCount = 0;
    int column = 0;
    int row = 0;
};

// The monitors fill the grid row by row (count = columns x rows, columns >= 1); reference is
// 0-based. levels[i] is how much brighter monitor i is than the reference, per channel.
void ComputeEdgeLevels(const MonitorAverages* averages, int count, int columns, int reference, Rgb* levels);

// True when the monitor's region shows nothing in at least one channel (an unlit or failed
// display). Such a monitor is chosen as the reference only when every monitor is dark.
bool IsDarkMonitor(const MonitorAverages& averages);

// The reference from which every other monitor is brighter (the largest such lead deciding);
// failing that, the one whose darkest neighbour lies least below it. 0-based.
int ChooseEdgeReference(const MonitorAverages* averages, int count, int columns);

// The monitor whose region average holds the smallest single channel value (first on equal
// values). 0-based.
int ChooseDarkestReference(const MonitorAverages* averages, int count);
