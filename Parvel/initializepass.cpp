/*
 * Prepares the setup of a backlight pass from the pass number and the initialisation file. Each
 * pass reads and checks that file; pass 1 then shrinks the monitor rectangles, works out which
 * monitors adjoin and writes the first parameter file, while later passes load their parameter
 * file instead. All steps share the one BacklightSetup, and the first error ends the preparation.
 */
#include <algorithm>
#include <cstdio>
#include <limits>

#include "Parvel/analysis/passparams.h"
#include "Parvel/analysis/wallmeasurement.h"
#include "Parvel/backlightsetup.h"

bool IsValidMonitorRect(const MonitorRect& rect)
{
    return IsUsableRect(rect) && rect.column >= 0 && rect.column <= 9 && rect.row >= 0 && rect.row <= 9;
}

// The difference is taken in long long, as it may not fit an int: 2000000000 and -2000000000 are
// 4000000000 apart and are refused.
bool IsValidLimits(int upper, int lower)
{
    // The analysis works with the range upper - lower, which must be an int.
    return upper > lower && (long long)upper - lower <= std::numeric_limits<int>::max();
}

bool IsValidGridSize(int columns, int rows)
{
    return columns >= 1 && columns <= 10 && rows >= 1 && rows <= 10;
}

// Values are taken purely by position, so the order of the reads is the file format. On an error
// the setup may be partly filled and must not be used.
int ReadInitFile(BacklightSetup& setup, const std::string& passText, const std::string& initFile)
{
    setup.pass = ParseDecimal(passText.c_str());
    // File names carry the pass in two or three digits.
    if (setup.pass < 1 || setup.pass > 999) {
        std::fprintf(stderr, "*E* [%s] Format Error\n", passText.c_str());
        return kFormatError;
    }
    CTextScanner in;
    if (const int error = in.Load(initFile)) {
        std::fprintf(stderr, "*E* [%s] Filr Open Error (errno=%d)", initFile.c_str(), error);
        return error;
    }
    bool bad = false;
    // The read stands before "|| bad" so that it is still carried out after an earlier failure;
    // once set, bad stays set.
    auto readInt = [&](int& value) { bad = !in.ReadInt(value) || bad; };
    auto readDouble = [&](double& value) { bad = !in.ReadDouble(value) || bad; };
    readInt(setup.count);
    readInt(setup.columns);
    readInt(setup.rows);
    readDouble(setup.firstFactor);
    readDouble(setup.secondFactor);
    readDouble(setup.stripFraction);
    readInt(setup.limitValue);
    readInt(setup.gridShape);
    readInt(setup.reference);
    // The count has to be checked before the loop below, which uses it to index the fixed arrays
    // of monitors. A reference of 0 is accepted besides 1 to count.
    if (setup.count < 1 || setup.count > kMaxMonitors || !IsValidGridSize(setup.columns, setup.rows) ||
        setup.reference < 0 || setup.reference > setup.count) {
        bad = true;
    }
    // From here on the setup holds the scaled factors: 1.0 in the file becomes 0.65 for the first
    // and 0.5 for the second.
    setup.firstFactor *= 0.65;
    setup.secondFactor *= 0.5;
    if (!bad) {
        for (int i = 0; i < setup.count && !bad; ++i) {
            MonitorRect& rect = setup.rects[i];
            BacklightRecord& light = setup.backlights[i];
            setup.step[i] = 1.0;
            bad = !ReadMonitorPlacement(in, rect) || bad;
            readInt(light.backlight);
            readInt(light.upperLimit);
            readInt(light.lowerLimit);
            readDouble(light.lowEndFraction);
            if (!IsValidMonitorRect(rect) || !IsValidLimits(light.upperLimit, light.lowerLimit)) {
                bad = true;
            }
        }
    }
    // The last pass number follows the monitor records, so it can only be read after all of them.
    readInt(setup.lastPass);
    if (bad) {
        std::fprintf(stderr, "*E* [%s] Format Error\n", initFile.c_str());
        return kFormatError;
    }
    return 0;
}

// Cuts about 1% off each side of every rectangle. Both edges are rounded and the size is their
// difference, so the right and bottom edges stay within rounding of their exact place. Left 10 and
// width 130 give edges 11.3 and 138.7, rounded to 11 and 139, hence width 128.
void InsetMonitorRects(BacklightSetup& setup)
{
    for (int i = 0; i < setup.count; ++i) {
        MonitorRect& rect = setup.rects[i];
        const double left = rect.left + 0.01 * rect.width;
        const double top = rect.top + 0.01 * rect.height;
        const int newLeft = int(left + 0.5);
        const int newTop = int(top + 0.5);
        rect.width = int(left + 0.98 * rect.width + 0.5) - newLeft;
        rect.height = int(top + 0.98 * rect.height + 0.5) - newTop;
        rect.left = newLeft;
        rect.top = newTop;
    }
}

// Derives the neighbour flags and the grid's extent when gridShape is 0; any other shape keeps the
// values as read.
void SetNeighbourFlags(BacklightSetup& setup)
{
    if (setup.gridShape != 0) {
        return;
    }
    // Every other monitor is looked at in all four directions, so the list may be in any order.
    for (int i = 0; i < setup.count; ++i) {
        MonitorRect& own = setup.rects[i];
        int flags = 0;
        for (int j = 0; j < setup.count; ++j) {
            if (j == i) {
                continue;
            }
            const MonitorRect& other = setup.rects[j];
            if (own.row > 0 && other.column == own.column && other.row == own.row - 1) {
                flags |= kNeighbourAbove;
            }
            if (own.column > 0 && other.column == own.column - 1 && other.row == own.row) {
                flags |= kNeighbourLeft;
            }
            // This compares with the row count from the file, so the loop must finish before rows
            // and columns are replaced below.
            if (own.row < setup.rows - 1 && other.column == own.column && other.row == own.row + 1) {
                flags |= kNeighbourBelow;
            }
            if (own.column < setup.columns - 1 && other.column == own.column + 1 && other.row == own.row) {
                flags |= kNeighbourRight;
            }
        }
        // A monitor without any neighbour gets 15 instead of 0.
        own.flags = flags != 0 ? flags : 15;
    }
    // The starting values are the opposite ends of the valid range 0 to 9, so the first monitor
    // replaces them.
    int maxColumn = 0;
    int minColumn = 9;
    int maxRow = 0;
    int minRow = 9;
    for (int i = 0; i < setup.count; ++i) {
        maxColumn = std::max(maxColumn, setup.rects[i].column);
        minColumn = std::min(minColumn, setup.rects[i].column);
        maxRow = std::max(maxRow, setup.rects[i].row);
        minRow = std::min(minRow, setup.rects[i].row);
    }
    setup.columns = maxColumn - minColumn + 1;
    setup.rows = maxRow - minRow + 1;
    // Six monitors spanning 3 by 2 places give 2, a full rectangle; five in the same span give 1.
    setup.gridShape = setup.columns * setup.rows == setup.count ? 2 : 1;
}

// Both structures are reset first, so nothing carries over from an earlier call. In pass 1 the
// inset and the flags must precede WriteFirstParam, which is handed the finished setup.
int InitializePass(BacklightSetup& setup, BacklightVerdict& verdict, const std::string& passText,
                   const std::string& initFile, const std::string& workFolder)
{
    setup = BacklightSetup{};
    verdict = BacklightVerdict{};
    if (const int error = ReadInitFile(setup, passText, initFile)) {
        std::fprintf(stderr, "Initialize Error\n");
        return error;
    }
    if (setup.pass == 1) {
        InsetMonitorRects(setup);
        SetNeighbourFlags(setup);
        return WriteFirstParam(setup, workFolder);
    }
    return ReadPassParam(setup, workFolder);
}
