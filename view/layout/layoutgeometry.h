#pragma once
// The wall layout's placement and grid arithmetic, free of widgets so the rules can be checked on
// their own: where each tile goes from the displays' tiling records, which counts the combos
// offer, where the grid cells and the multi-input preview's sub-windows lie, the tiling adjusters
// the jobs apply before sending, and the auto-setup rules of the two buttons.

#include "model/tilinginfo.h"

#include <optional>
#include <string>
#include <vector>

// Pixel rectangle (left, top, width, height); empty when width or height is below 1.
struct LayoutRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool IsEmpty() const { return width < 1 || height < 1; }
    bool Contains(int px, int py) const { return !IsEmpty() && px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const LayoutRect&) const = default;
};

inline constexpr int kLayoutMaxPositions = 100;

// One tile as the placement sees it: the tiling record its display answered (nullopt when the read
// failed or the display has none).
struct LayoutReading {
    std::optional<tagTilingInfo> record;
};

struct LayoutPlacement {
    std::vector<int> positions;  // 1-based grid position of each tile, in tile order
    std::vector<bool> conflicts;  // the tile's reported cell was claimed again by a later tile
    int h = 0;
    int v = 0;
    bool consistent = false;
};

// Places the tiles. readings: per tile, in tile order. fromDisplays: the readings are fresh reads
// (counts checked against the limit and compared); otherwise the stored records are used and the
// counts come from the first tile's record. secondGeneration: a 1x1 wall becomes 2x1 (those
// models have no 1x1 tiling). When the counts are undetermined (no record at all) the wall is laid
// out in tile order as for inconsistent reads.
LayoutPlacement PlaceLayoutTiles(const std::vector<LayoutReading>& readings, bool fromDisplays, int maxH, int maxV,
                                 bool secondGeneration);

// Whether a reading counts as valid for the grid limit.
bool IsValidLayoutReading(const LayoutReading& reading, int maxH, int maxV);

// Items of a count combo, top to bottom: ceil(tiles / m) .. n. Empty (combo untouched) when
// tiles <= 0 or n * m < tiles.
std::vector<int> LayoutCountItems(int tiles, int n, int m);

// Cell rectangles of positions 1..H*V (index 0 is position 1) in a client area of width x height
// with the given top margin; cells keep 16:10 (landscape) or 10:16 (portrait).
std::vector<LayoutRect> LayoutCells(int width, int height, int topMargin, int h, int v, int orientation);

// Whether changing the counts to newH x newV leaves a tile outside the grid.
bool LayoutWouldMoveItems(const std::vector<int>& positions, int h, int v, int newH, int newV);

// The frame-control auto-setup button is usable while the wall has fewer than seven rows.
bool LayoutFrameControlAutoSetupEnabled(int displays, int h);

// Grid position p (1-based) of an H-wide grid: row and column from 0.
inline int LayoutRowOf(int position, int h) { return h > 0 && position > 0 ? (position - 1) / h : 0; }

// The panel values a job takes before it starts.
struct LayoutPanelValues {
    int h = 0;
    int v = 0;
    int orientation = 0;
    int frameCompensation = 0;  // item data of the frame-compensation combo, 0 when absent
    int bezelH = 0;
    int bezelV = 0;
    int frameControl = 0;
    int reverseScan = 0;
    int multiDisplay = 0;
};

// The adjusters: edit a record before it is sent. featureSet as GetLayoutFeatureSet.
void AdjustTilingForApply(tagTilingInfo& record, int featureSet, const LayoutPanelValues& panel, bool autoSetup);
void AdjustTilingForInitialize(tagTilingInfo& record, bool firstGeneration);

// The record a display is sent on Apply: the display's own record's wall-independent values, the
// tile's position, the panel's counts, enable 1, then the adjuster.
tagTilingInfo BuildApplyRecord(const std::optional<tagTilingInfo>& stored, int position, int featureSet,
                               const LayoutPanelValues& panel, bool autoSetup);

// The record Initialize sends.
tagTilingInfo BuildInitializeRecord(bool firstGeneration);

// Inputs whose USB source limits the wall to 2x2.
bool IsUsbLayoutInput(int inputCode);

// Auto setup: frame control and reverse scan of the tile at grid position p.
// Frame control by row, reverse scan off; rows below the sixth get the sixth row's delay.
void FrameControlAutoSetup(tagTilingInfo& record, int position, int h);
// Frame control 1, reverse scan on in odd rows.
void ReverseScanAutoSetup(tagTilingInfo& record, int position, int h);

// Multi-input preview: the 16:9 preview inside the area, and the sub-window rectangles of a mode
// (0 off .. 7), sub-window 1 first.
LayoutRect MultiInputPreview(const LayoutRect& area);
std::vector<LayoutRect> MultiInputSubWindows(const LayoutRect& preview, int mode);

// A tile label that does not fit: its first character and "*".
// measure: the text's width in pixels.
template <typename Measure>
std::string FitLayoutLabel(const std::string& text, int width, Measure measure)
{
    if (text.empty() || measure(text) <= width) {
        return text;
    }
    return text.substr(0, 1) + "*";
}
