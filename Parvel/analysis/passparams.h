#pragma once
// What the parameter files of the backlight and the white-balance pass share: the head lines
// (image path, monitor count, grid, factors, strip fraction, grid shape, reference) and each
// monitor's placement (grid column and row, rectangle).

#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/textscanner.h"
#include "Parvel/analysis/wallgeometry.h"

struct PassParams : WallGeometry {
    int imageCount = 1;
    double firstFactor = 0.0;
    double secondFactor = 0.0;
    int reference = 0;  // 1-based, 0 = let the analysis choose
    int gridShape = 0;  // 1 the monitors do not fill their grid; the edge chain for any other
};

bool ReadPassHeader(CTextScanner& in, PassParams& params);
// N 2 to 100, both factors above 0, columns and rows 1 to 10, reference 0 to N, and a full grid
// wherever the edge chain walks it.
bool IsValidPassHeader(const PassParams& params);
// The head lines of the record, with the reference index given (the one read or the one chosen).
void WritePassHeader(CTextFileWriter& out, const PassParams& params, int reference);

// Grid column, grid row, left, top, width, height.
bool ReadMonitorPlacement(CTextScanner& in, MonitorRect& rect);
void WriteMonitorPlacement(CTextFileWriter& out, const MonitorRect& rect);
