/*
 * Checks the arithmetic behind the wall layout window with hand-worked numbers, without a window
 * or a display. Display records go in as readings and come out as tile positions, a column and row
 * count and conflict marks; other tests turn such counts into pixel cells, and panel values into
 * the record a display is to get. Positions are numbered from 1, row by row, while the cell list
 * counts from 0. The tests share no state, so they can run in any order.
 */
#include "view/layout/layoutgeometry.h"

#include <gtest/gtest.h>

namespace {

// A reading that carries an enabled record; a default LayoutReading stands for a display that gave
// none.
LayoutReading Reading(int h, int v, int position)
{
    tagTilingInfo record;
    record.enable = 1;
    record.hDisplays = h;
    record.vDisplays = v;
    record.position = position;
    return {record};
}

}  // namespace

TEST(PlaceLayoutTiles, DistinctReportedPositionsKeepTheirCells)
{
    // The positions are shuffled on purpose: the result must follow the records and not the order
    // of the tiles.
    const std::vector<LayoutReading> readings = {Reading(3, 2, 6), Reading(3, 2, 1), Reading(3, 2, 5),
                                                 Reading(3, 2, 2), Reading(3, 2, 4), Reading(3, 2, 3)};
    const LayoutPlacement placement = PlaceLayoutTiles(readings, true, 5, 5, true);
    EXPECT_TRUE(placement.consistent);
    EXPECT_EQ(placement.positions, (std::vector<int>{6, 1, 5, 2, 4, 3}));
    EXPECT_EQ(placement.h, 3);
    EXPECT_EQ(placement.v, 2);
    EXPECT_EQ(placement.conflicts, std::vector<bool>(6, false));
}

// Positions 1, 3, 3 become 1, 3, 2. The conflict mark goes to the tile that keeps cell 3, not to
// the one that is moved, so the marks are false, true, false.
TEST(PlaceLayoutTiles, DuplicatePositionMarksTheFirstAndMovesTheSecondToTheLowestFreeCell)
{
    const LayoutPlacement placement =
        PlaceLayoutTiles({Reading(2, 2, 1), Reading(2, 2, 3), Reading(2, 2, 3)}, true, 5, 5, true);
    EXPECT_EQ(placement.positions, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(placement.conflicts, (std::vector<bool>{false, true, false}));
}

TEST(PlaceLayoutTiles, MixedOrInvalidReportsGoInTileOrder)
{
    struct Case {
        std::vector<LayoutReading> readings;
        int maxH;
        int h;
        int v;
    } const cases[] = {
        // 4x3 next to 3x4
        {{Reading(4, 3, 5), Reading(3, 4, 1), Reading(3, 4, 2)}, 5, 3, 1},
        // a failed read among good ones
        {{Reading(2, 2, 4), LayoutReading{}, Reading(2, 2, 1)}, 5, 3, 1},
        // more tiles than the reported wall holds
        {{Reading(2, 1, 1), Reading(2, 1, 2), Reading(2, 1, 2)}, 5, 3, 1},
        // counts beyond the limit, seven tiles on a 5-wide limit
        {{Reading(6, 2, 1), Reading(6, 2, 2), Reading(6, 2, 3), Reading(6, 2, 4), Reading(6, 2, 5),
          Reading(6, 2, 6), Reading(6, 2, 7)},
         5,
         5,
         2},
    };
    // In each case the reported counts and positions are dropped together. The tiles are numbered
    // 1, 2, 3 and on, and laid in one row up to the width limit: three tiles give 3x1, while seven
    // at a limit of 5 need a second row and give 5x2.
    for (const Case& c : cases) {
        const LayoutPlacement placement = PlaceLayoutTiles(c.readings, true, c.maxH, 5, true);
        EXPECT_FALSE(placement.consistent);
        std::vector<int> order;
        for (size_t i = 0; i < c.readings.size(); ++i) {
            order.push_back(static_cast<int>(i) + 1);
        }
        EXPECT_EQ(placement.positions, order);
        EXPECT_EQ(placement.h, c.h);
        EXPECT_EQ(placement.v, c.v);
    }
}

TEST(PlaceLayoutTiles, OneByOneBecomesTwoByOneOnSecondGenerationOnly)
{
    EXPECT_EQ(PlaceLayoutTiles({Reading(1, 1, 1)}, true, 5, 5, true).h, 2);
    EXPECT_EQ(PlaceLayoutTiles({Reading(1, 1, 1)}, true, 5, 5, true).v, 1);
    EXPECT_EQ(PlaceLayoutTiles({Reading(1, 1, 1)}, true, 5, 5, false).h, 1);
}

// With the third argument's predecessor false the records need not agree: the 2x2 comes from the
// first tile alone. Its position 7 is kept although the grid has four cells, and the tile without
// a record takes the lowest free one, 2.
TEST(PlaceLayoutTiles, StoredRecordsTakeTheFirstTilesCountsAndAPositionBeyondTheGridStaysHidden)
{
    const LayoutPlacement placement =
        PlaceLayoutTiles({Reading(2, 2, 7), Reading(2, 2, 1), LayoutReading{}}, false, 5, 5, true);
    EXPECT_EQ(placement.h, 2);
    EXPECT_EQ(placement.v, 2);
    EXPECT_EQ(placement.positions, (std::vector<int>{7, 1, 2}));
    // No record at all: tile order, counts from the tiles.
    const LayoutPlacement none = PlaceLayoutTiles({LayoutReading{}, LayoutReading{}}, false, 5, 5, true);
    EXPECT_EQ(none.positions, (std::vector<int>{1, 2}));
    EXPECT_EQ(none.h, 2);
    EXPECT_EQ(none.v, 1);
}

TEST(LayoutCountItems, RunsUpwardFromTheSmallestCountThatHoldsTheWall)
{
    // Twelve displays at no more than 5 the other way need at least 3, as 12 / 5 rounds up, so the
    // list starts there. No displays, or 26 on a grid of at most 25, leave nothing to choose.
    EXPECT_EQ(LayoutCountItems(12, 5, 5), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(LayoutCountItems(9, 10, 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(LayoutCountItems(0, 5, 5).empty());
    EXPECT_TRUE(LayoutCountItems(26, 5, 5).empty());
}

TEST(LayoutCells, KeepSixteenTenthsAndCentre)
{
    const std::vector<LayoutRect> cells = LayoutCells(500, 300, 55, 4, 2, 0);
    ASSERT_EQ(cells.size(), 8u);
    // The height follows from the width in whole numbers: 116 * 10 / 16 is 72. Neighbouring cells
    // are 3 px apart, hence the steps of 119 and 75 below.
    EXPECT_EQ(cells[0].width, 116);
    EXPECT_EQ(cells[0].height, 72);
    // (480 - 119 * 4 + 3) / 2 + 10 and (240 - 75 * 2 + 3) / 2 + 55
    EXPECT_EQ(cells[0].x, 13);
    EXPECT_EQ(cells[0].y, 101);
    // Index 5 in a grid 4 wide is the second column of the second row, one step right and one step
    // down from the first cell.
    EXPECT_EQ(cells[5], (LayoutRect{13 + 119, 101 + 75, 116, 72}));
    const std::vector<LayoutRect> portrait = LayoutCells(500, 300, 55, 4, 2, 1);
    EXPECT_EQ(portrait[0].height * 10 / 16, portrait[0].width);
    EXPECT_TRUE(LayoutCells(500, 300, 55, 0, 2, 0).empty());
}

TEST(LayoutWouldMoveItems, AsksOnlyWhenATileFallsOutside)
{
    // Position 4 exists in a 2x2 grid too, yet it counts as a move: three columns wide it is the
    // first cell of row two, two columns wide it is the second. Positions 1 and 2 stay in the top
    // row either way.
    EXPECT_TRUE(LayoutWouldMoveItems({1, 2, 4}, 3, 2, 2, 2));
    EXPECT_FALSE(LayoutWouldMoveItems({1, 2}, 3, 2, 2, 2));
    EXPECT_TRUE(LayoutWouldMoveItems({1, 6}, 3, 2, 3, 1));
    EXPECT_FALSE(LayoutWouldMoveItems({1, 3}, 3, 2, 3, 1));
    EXPECT_FALSE(LayoutWouldMoveItems({1, 9}, 3, 3, 3, 3));
}

TEST(LayoutFrameControlAutoSetupEnabled, SevenRowsGreyTheButton)
{
    // 14 / 2 is seven rows and 12 / 2 is six. A column count of 0 must give false and not reach a
    // division.
    EXPECT_FALSE(LayoutFrameControlAutoSetupEnabled(14, 2));
    EXPECT_TRUE(LayoutFrameControlAutoSetupEnabled(12, 2));
    EXPECT_FALSE(LayoutFrameControlAutoSetupEnabled(3, 0));
}

TEST(LayoutAdjusters, ApplyRecordsBySeries)
{
    // The stored record and the panel differ in bezel, frame control and reverse scan, so each
    // expected value shows which of the two it was taken from.
    tagTilingInfo stored;
    stored.frameCompensation = 1;
    stored.bezelH = 9;
    stored.frameControl = 3;
    stored.reverseScan = 1;
    LayoutPanelValues panel;
    panel.h = 2;
    panel.v = 2;
    panel.orientation = 1;
    panel.bezelH = 12;
    panel.bezelV = 34;
    panel.frameControl = 2;
    panel.reverseScan = 0;
    panel.multiDisplay = 1;

    const tagTilingInfo one = BuildApplyRecord(stored, 3, 1, panel, false);
    EXPECT_EQ(one.position, 3);
    EXPECT_EQ(one.hDisplays, 2);
    EXPECT_EQ(one.vDisplays, 2);
    EXPECT_EQ(one.enable, 1);
    EXPECT_EQ(one.orientation, 1);
    EXPECT_EQ(one.bezelH, 12);
    EXPECT_EQ(one.bezelV, 34);
    EXPECT_EQ(one.frameControl, 3);  // feature set 1 leaves the frame control alone

    const tagTilingInfo five = BuildApplyRecord(stored, 1, 5, panel, false);
    EXPECT_EQ(five.frameControl, 2);
    EXPECT_EQ(five.reverseScan, 0);
    // The last argument asks to keep what auto setup stored: the record's 3 and 1 survive, not the
    // panel's 2 and 0.
    const tagTilingInfo autoSetup = BuildApplyRecord(stored, 1, 16, panel, true);
    EXPECT_EQ(autoSetup.frameControl, 3);
    EXPECT_EQ(autoSetup.reverseScan, 1);

    panel.h = 1;
    panel.v = 1;
    // A 1x1 wall goes out as 2x2 switched off, even though the panel still has multiDisplay set to
    // 1.
    const tagTilingInfo single = BuildApplyRecord(stored, 1, 1, panel, false);
    EXPECT_EQ(single.hDisplays, 2);
    EXPECT_EQ(single.vDisplays, 2);
    EXPECT_EQ(single.enable, 0);

    panel.frameCompensation = 0;
    const tagTilingInfo first = BuildApplyRecord(stored, 1, 0, panel, false);
    EXPECT_EQ(first.frameCompensation, 0);
    EXPECT_EQ(first.hDisplays, 1);  // the first generation knows 1x1
    EXPECT_EQ(first.enable, 1);

    // Initializing gives every display the same switched-off 2x1 record at position 1; the flag
    // turns the width into 1.
    const tagTilingInfo init = BuildInitializeRecord(false);
    EXPECT_EQ(init.hDisplays, 2);
    EXPECT_EQ(init.vDisplays, 1);
    EXPECT_EQ(init.enable, 0);
    EXPECT_EQ(init.position, 1);
    EXPECT_EQ(BuildInitializeRecord(true).hDisplays, 1);
}

TEST(LayoutAutoSetup, FrameControlByRowAndReverseScanInOddRows)
{
    std::vector<int> frameControl;
    std::vector<int> reverse;
    for (int p = 1; p <= 12; ++p) {
        tagTilingInfo record;
        record.reverseScan = 1;
        // The value is the zero-based row: position 7 at three columns gives (7 - 1) / 3 = 2.
        // Reverse scan starts at 1 here to show that it is cleared.
        FrameControlAutoSetup(record, p, 3);
        frameControl.push_back(record.frameControl);
        reverse.push_back(record.reverseScan);
    }
    EXPECT_EQ(frameControl, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(reverse, std::vector<int>(12, 0));

    tagTilingInfo deep;
    // Position 9 in a single column is row 8, which is held at the top value of 5.
    FrameControlAutoSetup(deep, 9, 1);
    EXPECT_EQ(deep.frameControl, 5);

    std::vector<int> scan;
    for (int p = 1; p <= 6; ++p) {
        tagTilingInfo record;
        // Frame control is 1 throughout, and reverse scan is on where the zero-based row is odd:
        // positions 3 and 4 at two columns.
        ReverseScanAutoSetup(record, p, 2);
        EXPECT_EQ(record.frameControl, 1);
        scan.push_back(record.reverseScan);
    }
    EXPECT_EQ(scan, (std::vector<int>{0, 0, 1, 1, 0, 0}));
    EXPECT_TRUE(IsUsbLayoutInput(306));
    EXPECT_FALSE(IsUsbLayoutInput(300));
}

TEST(MultiInputGeometry, PreviewAndSubWindows)
{
    const LayoutRect preview = MultiInputPreview({10, 40, 700, 360});
    // The largest 16:9 area is centred in the space: 360 high allows 640 wide, leaving 60 px to
    // split. In the taller space below, the spare 140 px go above and beneath.
    EXPECT_EQ(preview, (LayoutRect{10 + 30, 40, 640, 360}));
    EXPECT_EQ(MultiInputPreview({0, 0, 640, 500}), (LayoutRect{0, 70, 640, 360}));

    const LayoutRect p{100, 50, 640, 360};
    // The inset is a quarter of the preview each way and sits 3 px from the edges: 640 - 160 - 3
    // is 477. The full preview comes first in the list.
    EXPECT_EQ(MultiInputSubWindows(p, 3), (std::vector<LayoutRect>{p, {100 + 477, 53, 160, 90}}));
    EXPECT_EQ(MultiInputSubWindows(p, 0), (std::vector<LayoutRect>{p}));
    EXPECT_EQ(MultiInputSubWindows(p, 4)[1], (LayoutRect{103, 50 + 267, 160, 90}));
    const std::vector<LayoutRect> four = MultiInputSubWindows(p, 1);
    ASSERT_EQ(four.size(), 4u);
    // Two windows and a 3 px gap share each side, rounded down: (640 - 3) / 2 is 318 and (360 - 3)
    // / 2 is 178.
    EXPECT_EQ(four[0], (LayoutRect{100, 50, 318, 178}));
    EXPECT_EQ(four[3], (LayoutRect{100 + 321, 50 + 181, 318, 178}));
    // Modes 6 and 7 use the same window size, centred on the other axis: (640 - 318) / 2 is 161
    // and (360 - 178) / 2 is 91.
    EXPECT_EQ(MultiInputSubWindows(p, 6)[1], (LayoutRect{100 + 161, 50 + 181, 318, 178}));
    EXPECT_EQ(MultiInputSubWindows(p, 7)[0], (LayoutRect{100, 50 + 91, 318, 178}));
}

TEST(FitLayoutLabel, FirstCharacterAndStarWhenTooWide)
{
    const auto measure = [](const std::string& text) { return static_cast<int>(text.size()) * 18; };
    // A label exactly as wide as its room fits. One pixel less shortens it, and the short form is
    // returned although it measures 36 itself.
    EXPECT_EQ(FitLayoutLabel("12", 36, measure), "12");
    EXPECT_EQ(FitLayoutLabel("12", 35, measure), "1*");
}
