/*
 * Checks the search for the lit display area in a picture, first as a whole and then routine by
 * routine. Pictures are drawn with image rows counted from the top, while the finder counts stored
 * rows from the bottom, so row y of a picture h high is stored row h - 1 - y. Whole searches go
 * through a BMP file and the buffer pool; the single routines read the same layout straight from
 * memory. Fill leaves out its right and bottom bounds, so expected values derive from the last lit
 * pixel, one less.
 */
#include <gtest/gtest.h>

#include "model/displayareafinder.h"
#include "model/imagebufferpool.h"
#include "tests/model/autoadjust/testimages.h"
#include "tests/platform/tempfolder.h"

namespace {

// The stored form of a picture, as the finder's routines read it.
struct StoredPixels {
    explicit StoredPixels(const TestImage& image)
    {
        info.width = image.width;
        info.height = image.height;
        // Rows are padded to a multiple of four bytes: width 50 needs 150 bytes and takes 152.
        info.rowLength = (image.width * 3 + 3) / 4 * 4;
        info.bitsPerPixel = 24;
        bytes.assign(info.PixelBytes(), 0);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // Row 0 of the picture lands in the last stored row, and the channels turn from
                // red, green, blue to blue, green, red.
                uint8_t* pixel = &bytes[size_t(image.height - 1 - y) * size_t(info.rowLength) + size_t(x) * 3];
                pixel[0] = image.At(x, y)[2];
                pixel[1] = image.At(x, y)[1];
                pixel[2] = image.At(x, y)[0];
            }
        }
    }
    // The view points into `bytes`, so it must not outlive this object.
    AreaPixels View() const { return {bytes.data(), info}; }

    BmpInfo info;
    std::vector<uint8_t> bytes;
};

std::unique_ptr<DisplayAreaFigure> Find(const TestImage& image)
{
    TempFolder folder;
    const std::string path = folder / "diff.bmp";
    EXPECT_TRUE(WriteBmpFile(path, image.width, image.height, image.rgb));
    ImageBufferPool pool;
    auto figure = FindDisplayArea(pool, path);
    // The search has to give back each pool buffer, also when it finds nothing.
    EXPECT_EQ(pool.GetHeld(), 0);
    return figure;
}

}  // namespace

TEST(DisplayArea, CleanRectangleGivesItsLitInterior)
{
    // Lit columns 50..300 and image rows 60..210; the walk turns at multiples of ten points.
    TestImage image(400, 300);
    image.Fill(50, 60, 301, 211, 180, 170, 160);
    const auto figure = Find(image);
    ASSERT_NE(figure, nullptr);
    // The border of 251 x 151 pixels: 2 * (251 + 151) - 4 = 800 points, each corner counted once.
    EXPECT_EQ(figure->outline.size(), 800U);
    EXPECT_EQ(figure->outline[0], (AreaPoint{50, 89}));  // seed: the lowest run's start
    // Stored rows 89..239 turn into 300 - 239 = 61 and 300 - 89 = 211. The outer area lies one
    // further out on each side.
    EXPECT_EQ(figure->area, (ImageRect{50, 61, 300, 211}));
    EXPECT_EQ(figure->outerArea, (ImageRect{49, 60, 301, 212}));
    EXPECT_EQ(figure->averageColor, 180 | 170 << 8 | 160 << 16);
    EXPECT_EQ(figure->saturated, 0);
    EXPECT_EQ(figure->image, (ImageRect{0, 0, 400, 300}));
    EXPECT_EQ(figure->leftmost.x, 50);
    EXPECT_EQ(figure->rightmost.x, 300);
    EXPECT_EQ(figure->lowest.row, 89);
    EXPECT_EQ(figure->highest.row, 239);
}

TEST(DisplayArea, SaturatedPixelInsideTheAreaIsFlagged)
{
    TestImage image(400, 300);
    image.Fill(50, 60, 301, 211, 180, 170, 160);
    // One pixel with only its green channel raised to 250 is enough to set the flag.
    image.Set(150, 100, 180, 250, 160);
    const auto figure = Find(image);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->saturated, 1);
}

TEST(DisplayArea, PicturesWithoutAnArea)
{
    struct Case {
        const char* what;
        TestImage image;
    };
    TestImage rightEdge(400, 300);
    rightEdge.Fill(250, 50, 400, 250, 200, 200, 200);
    TestImage oneRow(400, 300);
    oneRow.Fill(50, 100, 350, 101, 200, 200, 200);
    TestImage dim(400, 300);
    dim.Fill(50, 50, 300, 250, 30, 30, 30);
    const Case cases[] = {{"rectangle touching the right edge", rightEdge},
                          {"one bright row", oneRow},
                          {"nothing above 40", dim},
                          {"black", TestImage(400, 300)}};
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.image), nullptr) << c.what;
}

TEST(DisplayArea, DarkChannelLowersTheThreshold)
{
    // Blue 100 is below twice 80, so the threshold becomes 50 and the dim ring around the
    // rectangle (60 in every channel) belongs to the display.
    TestImage image(400, 300);
    // The ring has to be drawn first, as the second Fill overwrites its middle and leaves a border
    // two pixels wide.
    image.Fill(48, 58, 303, 213, 60, 60, 60);
    image.Fill(50, 60, 301, 211, 200, 150, 100);
    const auto figure = Find(image);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->leftmost.x, 48);
    EXPECT_EQ(figure->rightmost.x, 302);

    // At threshold 80 the ring stays outside.
    JudgeColor judge;
    int colour = 0;
    const StoredPixels pixels(image);
    EXPECT_EQ(FindSeedBlock(pixels.View(), colour, judge), (AreaPoint{50, 89}));
    EXPECT_EQ(colour, 200 | 150 << 8 | 100 << 16);
}

TEST(DisplayArea, SeedComesFromTheLargestBlockAndTheLowerOnATie)
{
    struct Case {
        const char* what;
        int upperWidth;
        AreaPoint seed;
    };
    // Lower block: columns 10..19, image rows 30..39 (stored rows 10..19); upper block: columns 30..,
    // image rows 5..14 (stored rows 35..44).
    const Case cases[] = {{"upper block larger", 20, {30, 35}}, {"equal blocks", 10, {10, 10}}};
    // The lower block is brighter in both cases, so the first case also shows that size (200
    // against 100 pixels) outweighs brightness.
    for (const Case& c : cases) {
        TestImage image(60, 50);
        image.Fill(10, 30, 20, 40, 255, 255, 255);
        image.Fill(30, 5, 30 + c.upperWidth, 15, 200, 200, 200);
        const StoredPixels pixels(image);
        JudgeColor judge;
        int colour = -1;
        EXPECT_EQ(FindSeedBlock(pixels.View(), colour, judge), c.seed) << c.what;
    }
    TestImage empty(60, 50);
    int colour = -1;
    // The temporary StoredPixels lives until the end of the full expression, long enough for its
    // view.
    EXPECT_EQ(FindSeedBlock(StoredPixels(empty).View(), colour, JudgeColor()), (AreaPoint{-1, -1}));
    EXPECT_EQ(colour, -1);
}

TEST(DisplayArea, OutlineNeedsTwelvePointsClosingAtTheSeed)
{
    struct Case {
        const char* what;
        int cut;  // pixels removed from the top-right corner of a 4 x 4 square
        size_t points;
        int result;
    };
    const Case cases[] = {{"4 x 4 square", 0, 12, 1}, {"corner cut", 1, 11, 0}};
    for (const Case& c : cases) {
        TestImage image(40, 40);
        image.Fill(10, 10, 14, 14, 255, 255, 255);
        if (c.cut != 0)
            image.Set(13, 10, 0, 0, 0);
        const StoredPixels pixels(image);
        std::vector<AreaPoint> outline;
        // Image rows 10..13 of 40 are stored rows 26..29, so (10, 26) is the square's lower left
        // corner. Its border has 12 points; without one corner the walk steps diagonally past the
        // gap and collects 11, one too few.
        EXPECT_EQ(TraceOutline(outline, 10, 26, pixels.View(), JudgeColor()), c.result) << c.what;
        EXPECT_EQ(outline.size(), c.points) << c.what;
    }
}

TEST(DisplayArea, NeighboursAndSorting)
{
    // Directions 0 and 4 are opposite diagonals. A step that leaves the 10 x 10 field, past column
    // 9 or below row 0, gives (-1, -1).
    EXPECT_EQ(NeighbourPoint(0, 5, 5, 10, 10), (AreaPoint{4, 6}));
    EXPECT_EQ(NeighbourPoint(4, 5, 5, 10, 10), (AreaPoint{6, 4}));
    EXPECT_EQ(NeighbourPoint(3, 9, 5, 10, 10), (AreaPoint{-1, -1}));
    EXPECT_EQ(NeighbourPoint(5, 5, 0, 10, 10), (AreaPoint{-1, -1}));
    std::vector<int> values{5, 1, 4, 1, 3};
    SortAscending(values);
    EXPECT_EQ(values, (std::vector<int>{1, 1, 3, 4, 5}));
}

TEST(DisplayArea, BoxesShrinkPastUnlitSides)
{
    // Lit columns 10..30 and stored rows 10..30, one unlit pixel on the left side (stored row 20).
    TestImage image(50, 50);
    image.Fill(10, 19, 31, 40, 200, 200, 200);
    image.Set(10, 29, 0, 0, 0);
    const StoredPixels pixels(image);
    const JudgeColor judge;
    // Only the left side moves: the others are lit throughout.
    EXPECT_EQ(ShrinkInnerBox(10, 10, 30, 30, pixels.View(), judge), (ImageRect{11, 20, 30, 40}));
    // All sides move together until all four are lit.
    EXPECT_EQ(ShrinkBoundingBox(10, 10, 30, 30, pixels.View(), judge), (ImageRect{11, 21, 29, 39}));
    // Growing stops one pixel outside the lit columns and rows 10..30. The left side passes column
    // 10 although one of its pixels is unlit, so a side counts as outside only when none of it is
    // lit.
    EXPECT_EQ(GrowOuterBox(12, 12, 28, 28, pixels.View(), judge), (ImageRect{9, 19, 31, 41}));
}
