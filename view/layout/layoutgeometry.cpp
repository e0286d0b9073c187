/*
 * Derives a wall's grid from the displays' tiling records, computes the rectangles that draw it,
 * and builds the records that go back out. Everything works on its arguments alone and keeps no
 * state. Grid positions are 1-based and run row by row, so a position only has a row and column
 * together with a grid width. The two Build functions fill in the common fields first and then
 * pass the record to an adjuster, which has the last word on what the model gets.
 */
#include "view/layout/layoutgeometry.h"

#include <algorithm>

// Checks the counts only. A position out of range does not make a reading invalid;
// PlaceLayoutTiles moves such a tile to a free cell instead.
bool IsValidLayoutReading(const LayoutReading& reading, int maxH, int maxV)
{
    if (!reading.record) {
        return false;
    }
    const tagTilingInfo& record = *reading.record;
    return record.hDisplays >= 1 && record.hDisplays <= maxH && record.vDisplays >= 1 && record.vDisplays <= maxV;
}

// Settles the counts first, then the positions. With fresh reads a single invalid or differing
// reading discards all reported positions, and the tiles are numbered 1, 2, 3 in order. With
// stored records only the first tile's counts matter.
LayoutPlacement PlaceLayoutTiles(const std::vector<LayoutReading>& readings, bool fromDisplays, int maxH, int maxV,
                                 bool secondGeneration)
{
    const int tiles = static_cast<int>(readings.size());
    LayoutPlacement placement;
    placement.positions.assign(readings.size(), 0);
    placement.conflicts.assign(readings.size(), false);
    int h0 = -1;
    int v0 = -1;
    bool consistent = true;
    if (fromDisplays) {
        for (const LayoutReading& reading : readings) {
            if (!IsValidLayoutReading(reading, maxH, maxV)) {
                consistent = false;
                // Skips the comparison below, which would dereference a missing record or take its
                // counts from a bad one.
                continue;
            }
            if (h0 < 0) {
                h0 = reading.record->hDisplays;
                v0 = reading.record->vDisplays;
            } else if (reading.record->hDisplays != h0 || reading.record->vDisplays != v0) {
                consistent = false;
            }
        }
    } else if (!readings.empty() && readings.front().record) {
        h0 = readings.front().record->hDisplays;
        v0 = readings.front().record->vDisplays;
    }
    // Counts nobody reported (no record at all, or nonsense in a stored one) cannot hold the wall.
    if (h0 < 1 || v0 < 1 || tiles > h0 * v0) {
        consistent = false;
    }
    placement.consistent = consistent;

    if (!consistent) {
        for (int i = 0; i < tiles; ++i) {
            placement.positions[i] = i + 1;
        }
    } else {
        // Cells cover the whole limit, not just h0 x v0. Slot 0 of holder stays unused so that
        // positions can index it directly.
        const int cells = std::max(0, maxH * maxV);
        std::vector<int> holder(static_cast<size_t>(cells) + 1, -1);
        for (int i = 0; i < tiles; ++i) {
            const int p = readings[i].record ? readings[i].record->position : 0;
            if (p >= 1 && p <= cells && holder[p] < 0) {
                holder[p] = i;
                placement.positions[i] = p;
                continue;
            }
            // The earlier tile keeps the cell and gets the conflict mark; the later one takes the
            // lowest free cell. Reported positions 1, 1, 2 become 1, 2, 3: the second tile moves
            // to 2, so the third finds 2 taken and marks the second tile as well.
            if (p >= 1 && p <= cells) {
                placement.conflicts[holder[p]] = true;
            }
            for (int free = 1; free <= cells; ++free) {
                if (holder[free] < 0) {
                    holder[free] = i;
                    placement.positions[i] = free;
                    break;
                }
            }
        }
    }

    if (!consistent) {
        // Fills rows to the maximum width and rounds the row count up: 7 tiles with maxH 5 give 5
        // x 2. No tiles give 0 x 0, and the test on h avoids dividing by zero.
        placement.h = std::min(maxH, tiles);
        placement.v = placement.h > 0 ? (tiles + placement.h - 1) / placement.h : 0;
    } else {
        placement.h = h0;
        placement.v = v0;
    }
    if (secondGeneration && placement.h == 1 && placement.v == 1) {
        placement.h = 2;
    }
    return placement;
}

std::vector<int> LayoutCountItems(int tiles, int n, int m)
{
    std::vector<int> items;
    if (tiles <= 0 || n * m < tiles) {
        return items;
    }
    // Walks down from n while v * m still holds all tiles, inserting at the front to get ascending
    // order. For 5 tiles, n = 4 and m = 2 the result is 3, 4, because 2 * 2 is too small.
    for (int v = n; v >= 1 && v * m >= tiles; --v) {
        items.insert(items.begin(), v);
    }
    return items;
}

// Leaves 10 pixels at each side, 5 at the bottom and 3 between cells. The largest cell that fits
// is then cut in one dimension to reach the aspect ratio: in landscape, 369 x 263 becomes 369 x
// 230, since 369 * 10 / 16 is 230.
std::vector<LayoutRect> LayoutCells(int width, int height, int topMargin, int h, int v, int orientation)
{
    std::vector<LayoutRect> cells;
    if (h < 1 || v < 1) {
        return cells;
    }
    const int usableW = width - 20;
    const int usableH = height - topMargin - 5;
    int w = (usableW - 3 * h - 3) / h;
    int ht = (usableH - 3 * v - 3) / v;
    if (orientation == 0) {
        const int fitted = w * 10 / 16;
        if (fitted < ht) {
            ht = fitted;
        } else {
            w = ht * 16 / 10;
        }
    } else {
        const int fitted = ht * 10 / 16;
        if (fitted < w) {
            w = fitted;
        } else {
            ht = w * 16 / 10;
        }
    }
    if (w < 1 || ht < 1) {
        // Too little room still yields h * v entries, all empty, so indexing by position keeps
        // working.
        return std::vector<LayoutRect>(static_cast<size_t>(h * v));
    }
    // Centres the grid. The + 3 takes back the gap counted after the last column or row.
    const int x0 = (usableW - (w + 3) * h + 3) / 2 + 10;
    const int y0 = (usableH - (ht + 3) * v + 3) / 2 + topMargin;
    for (int r = 0; r < v; ++r) {
        for (int c = 0; c < h; ++c) {
            cells.push_back({x0 + c * (w + 3), y0 + r * (ht + 3), w, ht});
        }
    }
    return cells;
}

bool LayoutWouldMoveItems(const std::vector<int>& positions, int h, int v, int newH, int newV)
{
    const auto anyAbove = [&](int limit) {
        return std::any_of(positions.begin(), positions.end(), [limit](int p) { return p > limit; });
    };
    // A new width renumbers every row after the first, so only positions within the narrower of
    // the two widths stay put. Going from 3 to 4 columns moves position 4 from the second row to
    // the end of the first.
    if (newH != h) {
        return anyAbove(std::min(newH, h));
    }
    if (newV != v) {
        // With the width unchanged, only rows beyond the smaller count matter: 3 columns cut from
        // 3 rows to 2 affect positions above 6.
        return anyAbove(newH * std::min(newV, v));
    }
    return false;
}

bool LayoutFrameControlAutoSetupEnabled(int displays, int h)
{
    // Rounds up to whole rows: with h = 3, 18 displays make 6 rows and pass, 19 make 7 and do not.
    // Testing h first prevents a division by zero.
    return h >= 1 && (displays + h - 1) / h < 7;
}

void AdjustTilingForApply(tagTilingInfo& record, int featureSet, const LayoutPanelValues& panel, bool autoSetup)
{
    if (featureSet == 0) {
        record.frameCompensation = panel.frameCompensation;
        return;
    }
    record.orientation = panel.orientation;
    record.bezelH = static_cast<int16_t>(panel.bezelH);
    record.bezelV = static_cast<int16_t>(panel.bezelV);
    if (featureSet == 5 || featureSet == 16) {
        // With auto setup the values already in the record stay, instead of being overwritten from
        // the panel.
        if (!autoSetup) {
            record.frameControl = panel.frameControl;
            record.reverseScan = panel.reverseScan;
        }
        // Replaces the enable value set by BuildApplyRecord; the 1x1 case below can still turn it
        // off.
        record.enable = panel.multiDisplay;
    }
    // These models have no 1x1 tiling: a single display is sent as 2x2 with tiling off.
    if (panel.h == 1 && panel.v == 1) {
        record.hDisplays = 2;
        record.vDisplays = 2;
        record.enable = 0;
    }
}

void AdjustTilingForInitialize(tagTilingInfo& record, bool firstGeneration)
{
    if (firstGeneration) {
        record.frameCompensation = 0;
        return;
    }
    record.bezelH = 0;
    record.bezelV = 0;
    record.hDisplays = 2;
    record.vDisplays = 1;
    record.frameControl = 0;
    record.reverseScan = 0;
}

// Only the listed fields survive from the stored record; without one they keep the defaults of
// tagTilingInfo. The adjuster must run last because it may replace the counts and enable set here.
tagTilingInfo BuildApplyRecord(const std::optional<tagTilingInfo>& stored, int position, int featureSet,
                               const LayoutPanelValues& panel, bool autoSetup)
{
    tagTilingInfo record;
    if (stored) {
        record.frameCompensation = stored->frameCompensation;
        record.bezelH = stored->bezelH;
        record.bezelV = stored->bezelV;
        record.orientation = stored->orientation;
        record.frameControl = stored->frameControl;
        record.reverseScan = stored->reverseScan;
    }
    record.position = position;
    record.vDisplays = panel.v;
    record.hDisplays = panel.h;
    record.enable = 1;
    AdjustTilingForApply(record, featureSet, panel, autoSetup);
    return record;
}

tagTilingInfo BuildInitializeRecord(bool firstGeneration)
{
    tagTilingInfo record;
    record.position = 1;
    record.vDisplays = 1;
    record.hDisplays = 1;
    // First-generation records stay 1x1; the adjuster widens the others to 2x1.
    AdjustTilingForInitialize(record, firstGeneration);
    return record;
}

bool IsUsbLayoutInput(int inputCode)
{
    switch (inputCode) {
    case 108:
    case 205:
    case 306:
    case 407:
    case 507:
    case 607:
        return true;
    default:
        return false;
    }
}

void FrameControlAutoSetup(tagTilingInfo& record, int position, int h)
{
    record.reverseScan = 0;
    // Six delays exist; a tile the records place below the sixth row shares its delay.
    record.frameControl = std::min(LayoutRowOf(position, h), 5);
}

void ReverseScanAutoSetup(tagTilingInfo& record, int position, int h)
{
    record.frameControl = 1;
    // Rows count from 0, so the second, fourth and sixth rows are reversed: with h = 3, position 4
    // gets 1 and position 7 gets 0.
    record.reverseScan = LayoutRowOf(position, h) % 2 == 1 ? 1 : 0;
}

// Keeps the full width if the matching height fits, otherwise the full height, and centres the
// other axis. A 400 x 300 area gives 400 x 225, moved down by 37.
LayoutRect MultiInputPreview(const LayoutRect& area)
{
    LayoutRect preview = area;
    if (area.width * 9 / 16 < area.height) {
        preview.height = area.width * 9 / 16;
        preview.y = area.y + (area.height - preview.height) / 2;
    } else {
        preview.width = area.height * 16 / 9;
        preview.x = area.x + (area.width - preview.width) / 2;
    }
    return preview;
}

// Modes 1, 6 and 7 use half-size windows: a 2 x 2 grid, two stacked, and two side by side. Modes 2
// to 5 lay a quarter-size window over the full one, at top left, top right, bottom left and bottom
// right. Any other mode returns the full preview alone.
std::vector<LayoutRect> MultiInputSubWindows(const LayoutRect& preview, int mode)
{
    std::vector<LayoutRect> windows;
    const bool halves = mode == 1 || mode == 6 || mode == 7;
    LayoutRect first = preview;
    if (halves) {
        first.width = (preview.width - 3) / 2;
        first.height = (preview.height - 3) / 2;
        if (mode == 6) {
            first.x = preview.x + (preview.width - first.width) / 2;
        } else if (mode == 7) {
            first.y = preview.y + (preview.height - first.height) / 2;
        }
    }
    windows.push_back(first);
    if (mode <= 0 || mode > 7) {
        return windows;
    }
    LayoutRect second = first;
    if (mode == 1 || mode == 7) {
        second.x = first.x + first.width + 3;
    } else if (mode == 6) {
        second.y = first.y + first.height + 3;
    } else {
        const int q = preview.width / 4;
        const int r = preview.height / 4;
        second.width = q;
        second.height = r;
        const bool right = mode == 3 || mode == 5;
        const bool lower = mode == 4 || mode == 5;
        // Keeps the small window 3 pixels inside the preview's edge: for a width of 400, q is 100
        // and the right-hand window spans 297 to 397.
        second.x = preview.x + (right ? 3 * q - 3 : 3);
        second.y = preview.y + (lower ? 3 * r - 3 : 3);
    }
    windows.push_back(second);
    if (mode == 1) {
        windows.push_back({first.x, first.y + first.height + 3, first.width, first.height});
        windows.push_back({second.x, second.y + second.height + 3, second.width, second.height});
    }
    return windows;
}
