/*
 * Finds one lit display in a difference image and measures it. FindDisplayArea reads the bitmap,
 * lets FindSeedBlock pick the largest lit block, tunes the threshold to that block's colour, walks
 * its edge with TraceOutline and hands the outline to RefineCorners for the rectangles, the mean
 * colour and the saturation flag. The search works on stored rows, which grow upwards in the
 * picture; ToImageRect turns the resulting boxes to rows counted from the top.
 */
#include "model/displayareafinder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "model/imagebufferpool.h"

namespace {

constexpr int kFirstThreshold = 80;
constexpr int kSecondThreshold = 40;
// RefineCorners reads the point 11 places from the end of the outline, so this must not fall below
// 11.
constexpr int kMinOutlinePoints = 12;
constexpr int kCornerStep = 10;
constexpr int kCornerSpacing = 100;
constexpr int kSaturatedChannel = 250;

// The eight neighbours clockwise as seen in the picture: up-left is 0, up 1, right 3, down 5 and
// left 7, a row step of 1 being up. kNextSearch relies on this order.
constexpr int kDirectionX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDirectionRow[8] = {1, 1, 1, 0, -1, -1, -1, 0};
// The search direction after a move, by the direction of the move.
constexpr int kNextSearch[8] = {6, 0, 0, 2, 2, 4, 4, 6};

// A point outside the image counts as unlit, so a box side may be tried beyond the picture.
bool IsLitAt(const AreaPixels& pixels, const JudgeColor& judge, int x, int row)
{
    return x >= 0 && row >= 0 && x < pixels.info.width && row < pixels.info.height && judge.IsLit(pixels.At(x, row));
}

bool ColumnHasLit(const AreaPixels& pixels, const JudgeColor& judge, int x, int low, int high)
{
    for (int row = low; row < high; ++row)
        if (IsLitAt(pixels, judge, x, row))
            return true;
    return false;
}

bool RowHasLit(const AreaPixels& pixels, const JudgeColor& judge, int row, int left, int right)
{
    for (int x = left; x < right; ++x)
        if (IsLitAt(pixels, judge, x, row))
            return true;
    return false;
}

// An empty span counts as lit throughout, while the HasLit tests find nothing in it.
bool ColumnAllLit(const AreaPixels& pixels, const JudgeColor& judge, int x, int low, int high)
{
    for (int row = low; row < high; ++row)
        if (!IsLitAt(pixels, judge, x, row))
            return false;
    return true;
}

bool RowAllLit(const AreaPixels& pixels, const JudgeColor& judge, int row, int left, int right)
{
    for (int x = left; x < right; ++x)
        if (!IsLitAt(pixels, judge, x, row))
            return false;
    return true;
}

// Means of red 200, green 100 and blue 50 pack to 0x3264C8, and FindDisplayArea unpacks them in
// the same order. A count of 0 gives 0 instead of a division by zero.
int PackColour(long long red, long long green, long long blue, long long count)
{
    if (count == 0)
        return 0;
    return int(red / count) | int(green / count) << 8 | int(blue / count) << 16;
}

// The sides swap roles: in an image 100 high, low 10 and high 30 become bottom 90 and top 70.
ImageRect ToImageRect(int left, int low, int right, int high, int height)
{
    return {left, height - high, right, height - low};
}

// A stack of overlapping runs. left and right hold the widest reach of the runs, but the colour
// sums cover only the pixels inside them; seed is the left end of the first run.
struct Block {
    int left = 0;
    int right = 0;
    int firstRow = 0;
    int lastRow = 0;
    AreaPoint seed;
    long long red = 0;
    long long green = 0;
    long long blue = 0;
    long long count = 0;

    void Add(const AreaPixels& pixels, int row, int start, int end)
    {
        for (int x = start; x <= end; ++x) {
            const uint8_t* pixel = pixels.At(x, row);
            blue += pixel[0];
            green += pixel[1];
            red += pixel[2];
            ++count;
        }
    }
};

}  // namespace

AreaPoint NeighbourPoint(int direction, int x, int row, int width, int height)
{
    const int nx = x + kDirectionX[direction & 7];
    const int nrow = row + kDirectionRow[direction & 7];
    if (nx < 0 || nx > width - 1 || nrow < 0 || nrow > height - 1)
        return {-1, -1};
    return {nx, nrow};
}

int FirstLitNeighbour(const AreaPixels& pixels, int x, int row, int startDirection, const JudgeColor& judge)
{
    for (int i = 0; i < 8; ++i) {
        const int direction = (startDirection + i) % 8;
        const AreaPoint next = NeighbourPoint(direction, x, row, pixels.info.width, pixels.info.height);
        if (next.x >= 0 && judge.IsLit(pixels.At(next.x, next.row)))
            return direction;
    }
    return -1;
}

// Scans the rows from the bottom up and links each row's longest run to the one before when they
// overlap. Without a block to choose, the seed is (-1, -1) and colour keeps the value it came
// with.
AreaPoint FindSeedBlock(const AreaPixels& pixels, int& colour, const JudgeColor& judge)
{
    const int width = pixels.info.width;
    const int height = pixels.info.height;
    AreaPoint answer{-1, -1};
    long long bestMeasure = 0;
    bool open = false;
    Block block;
    int previousStart = 0;
    int previousEnd = 0;
    for (int row = 0; row < height; ++row) {
        // The longest run of this row that ends inside it; ends are inclusive.
        int runStart = 0;
        int runEnd = 0;
        int runLength = 0;
        int start = -1;
        for (int x = 0; x < width; ++x) {
            const bool lit = judge.IsLit(pixels.At(x, row));
            if (lit && start < 0) {
                start = x;
            } else if (!lit && start >= 0) {
                if (x - start > runLength) {
                    runStart = start;
                    runEnd = x - 1;
                    runLength = x - start;
                }
                start = -1;
            }
        }
        // Runs that share only an end column, such as 10-20 and 20-30, do not link. A row without
        // a run leaves 0 and 0, which never links because previousStart is never negative.
        const bool continues = runStart < previousEnd && runEnd > previousStart;
        if (open && (!continues || row == height - 1)) {
            // Columns 10-110 over rows 5-55 measure 100 * 50 = 5000. A block of a single row
            // measures 0 and cannot win.
            const long long measure = (long long)(block.right - block.left) * (block.lastRow - block.firstRow);
            if (measure > bestMeasure) {
                bestMeasure = measure;
                answer = block.seed;
                colour = PackColour(block.red, block.green, block.blue, block.count);
            }
            open = false;
        }
        if (runEnd - runStart >= 1) {
            if (!open) {
                block = Block{runStart, runEnd, row, row, {runStart, row}};
                open = true;
            } else {
                block.left = std::min(block.left, runStart);
                block.right = std::max(block.right, runEnd);
                ++block.lastRow;
            }
            block.Add(pixels, row, runStart, runEnd);
        }
        previousStart = runStart;
        previousEnd = runEnd;
    }
    return answer;
}

// Walks the edge clockwise and gives 1 only when the walk returns to the seed with enough points.
// The seed is stored once, at the front, and outline must come in empty for the count to hold.
int TraceOutline(std::vector<AreaPoint>& outline, int seedX, int seedRow, const AreaPixels& pixels,
                 const JudgeColor& judge)
{
    // A hundredth of the pixels bounds a walk that does not meet the seed again: 20736 points at
    // 1920 x 1080. Under 1200 pixels the bound is below 12, so no outline is accepted.
    const size_t limit = size_t(pixels.info.width) * size_t(pixels.info.height) / 100;
    outline.push_back({seedX, seedRow});
    int x = seedX;
    int row = seedRow;
    int direction = 0;
    bool closed = false;
    for (;;) {
        const int move = FirstLitNeighbour(pixels, x, row, direction, judge);
        if (move < 0)
            break;
        x += kDirectionX[move];
        row += kDirectionRow[move];
        // The next search starts one direction back after a straight move and two back after a
        // diagonal one, which keeps the walk on the outer edge: moves right (3) and down-right (4)
        // both go on at up-right (2).
        direction = kNextSearch[move];
        if (x == seedX && row == seedRow) {
            closed = true;
            break;
        }
        if (outline.size() >= limit)
            break;
        outline.push_back({x, row});
    }
    return closed && outline.size() >= size_t(kMinOutlinePoints) ? 1 : 0;
}

void SortAscending(std::vector<int>& values)
{
    for (size_t end = values.size(); end > 1; --end)
        for (size_t i = 1; i < end; ++i)
            if (values[i - 1] > values[i])
                std::swap(values[i - 1], values[i]);
}

// In each pass every unsettled side is tested and moves at most one step. A settled side needs no
// second look: the span it was tested over only gets shorter, so it stays lit.
ImageRect ShrinkInnerBox(int left, int low, int right, int high, const AreaPixels& pixels, const JudgeColor& judge)
{
    bool leftSettled = false;
    bool rightSettled = false;
    bool lowSettled = false;
    bool highSettled = false;
    // A side that holds an unlit pixel moves one step inwards; one lit throughout is settled.
    auto settle = [](bool& settled, int& side, int step, auto&& allLit) {
        if (settled)
            return;
        if (allLit())
            settled = true;
        else
            side += step;
    };
    while (right - left > 0 && high - low > 0) {
        settle(leftSettled, left, 1, [&] { return ColumnAllLit(pixels, judge, left, low, high); });
        settle(rightSettled, right, -1, [&] { return ColumnAllLit(pixels, judge, right, low, high); });
        if (left == right)
            lowSettled = highSettled = true;
        settle(lowSettled, low, 1, [&] { return RowAllLit(pixels, judge, low, left, right); });
        settle(highSettled, high, -1, [&] { return RowAllLit(pixels, judge, high, left, right); });
        if (leftSettled && rightSettled && lowSettled && highSettled)
            break;
    }
    return ToImageRect(left, low, right, high, pixels.info.height);
}

// Moves all four sides together, lit or not, until all are lit in the same pass, so the box closes
// in evenly where ShrinkInnerBox treats each side by itself.
ImageRect ShrinkBoundingBox(int left, int low, int right, int high, const AreaPixels& pixels,
                            const JudgeColor& judge)
{
    while (right - left > 0 && high - low > 0) {
        if (ColumnAllLit(pixels, judge, left, low, high) && ColumnAllLit(pixels, judge, right, low, high) &&
            RowAllLit(pixels, judge, low, left, right) && RowAllLit(pixels, judge, high, left, right))
            break;
        ++left;
        // The check keeps the sides from crossing: 10 and 13 become 11 and 12, then 12 and 12.
        if (right > left)
            --right;
        ++low;
        if (high > low)
            --high;
    }
    return ToImageRect(left, low, right, high, pixels.info.height);
}

// Moves each side outwards to the first line without a lit pixel or to the image edge. The columns
// go first, so the rows are tested across the widened box.
ImageRect GrowOuterBox(int left, int low, int right, int high, const AreaPixels& pixels, const JudgeColor& judge)
{
    const int width = pixels.info.width;
    const int height = pixels.info.height;
    while (left > 0 && ColumnHasLit(pixels, judge, left, low, high))
        --left;
    while (right < width - 1 && ColumnHasLit(pixels, judge, right, low, high))
        ++right;
    while (low > 0 && RowHasLit(pixels, judge, low, left, right))
        --low;
    while (high < height - 1 && RowHasLit(pixels, judge, high, left, right))
        ++high;
    return ToImageRect(left, low, right, high, height);
}

// Tries every tenth outline point as a corner by comparing the direction into it with the
// direction out of it. Exactly four corners give a box between them; any other count falls back to
// the outline's extremes.
void RefineCorners(DisplayAreaFigure& figure, const AreaPixels& pixels, const JudgeColor& judge)
{
    const std::vector<AreaPoint>& outline = figure.outline;
    const size_t n = outline.size();
    if (n < size_t(kMinOutlinePoints))
        return;
    std::vector<AreaPoint> corners;
    long long previousX = outline[0].x - outline[n - 11].x;
    long long previousRow = outline[0].row - outline[n - 11].row;
    for (size_t c = 0; c < n; c += kCornerStep) {
        const AreaPoint& point = outline[c];
        const AreaPoint& ahead = outline[(c + kCornerStep) % n];
        const long long nextX = ahead.x - point.x;
        const long long nextRow = ahead.row - point.row;
        // Points within 100 of a found corner in both x and row are passed over, so a rounded
        // corner counts once. A display smaller than that both ways yields one corner at most.
        const bool nearFound = std::any_of(corners.begin(), corners.end(), [&](const AreaPoint& corner) {
            return std::abs(corner.x - point.x) <= kCornerSpacing && std::abs(corner.row - point.row) <= kCornerSpacing;
        });
        if (!nearFound) {
            const long long lengths =
                (nextX * nextX + nextRow * nextRow) * (previousX * previousX + previousRow * previousRow);
            // A stretch that ends where it began has no direction. Leaving here keeps the
            // rectangles, the colour and the saturation flag at their defaults.
            if (lengths == 0)
                return;
            // Squares avoid a square root: (10, 0) in and (10, 10) out give 100 * 100 * 100 /
            // 20000 = 50, a corner, while a straight run gives 100.
            const long long dot = nextX * previousX + nextRow * previousRow;
            // A turn of more than 30 degrees: cos² below 0.75.
            if (dot * dot * 100 / lengths < 75)
                corners.push_back(point);
        }
        previousX = nextX;
        previousRow = nextRow;
    }

    if (corners.size() == 4) {
        std::vector<int> xs;
        std::vector<int> rows;
        for (const AreaPoint& corner : corners) {
            xs.push_back(corner.x);
            rows.push_back(corner.row);
        }
        SortAscending(xs);
        SortAscending(rows);
        // The middle two of the sorted values lie inside the slant of a tilted display: x values
        // 100, 104, 500 and 506 start the box at 104 and 500.
        figure.area = ShrinkInnerBox(xs[1], rows[1], xs[2], rows[2], pixels, judge);
    } else {
        figure.area = ShrinkBoundingBox(figure.leftmost.x, figure.lowest.row, figure.rightmost.x, figure.highest.row,
                                        pixels, judge);
    }
    figure.outerArea =
        GrowOuterBox(figure.leftmost.x, figure.lowest.row, figure.rightmost.x, figure.highest.row, pixels, judge);

    const int width = pixels.info.width;
    const int height = pixels.info.height;
    // This copy keeps the pixel reads below inside the image; figure.area itself is not changed.
    // An empty box leaves the mean colour 0.
    const ImageRect area{std::clamp(figure.area.left, 0, width), std::clamp(figure.area.top, 0, height),
                         std::clamp(figure.area.right, 0, width), std::clamp(figure.area.bottom, 0, height)};
    long long red = 0;
    long long green = 0;
    long long blue = 0;
    long long count = 0;
    for (int imageRow = area.top; imageRow < area.bottom; ++imageRow) {
        for (int x = area.left; x < area.right; ++x) {
            const uint8_t* pixel = pixels.At(x, height - 1 - imageRow);
            if (pixel[0] >= kSaturatedChannel || pixel[1] >= kSaturatedChannel || pixel[2] >= kSaturatedChannel)
                figure.saturated = 1;
            if (judge.IsLit(pixel)) {
                blue += pixel[0];
                green += pixel[1];
                red += pixel[2];
                ++count;
            }
        }
    }
    figure.averageColor = PackColour(red, green, blue, count);
}

// Gives null when the file cannot be read whole, no buffer is to be had or no closed outline is
// found. A figure can still carry zero rectangles when RefineCorners stops early.
std::unique_ptr<DisplayAreaFigure> FindDisplayArea(ImageBufferPool& pool, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    uint8_t header[kBmpHeaderSize] = {};
    BmpInfo info;
    if (std::fread(header, 1, sizeof header, file) == sizeof header)
        info = ReadBmpHeader(header);
    if (!info.IsValid()) {
        std::fclose(file);
        return nullptr;
    }
    int heldBefore = 0;
    // Once this succeeds the function has to run to its end; an early return would skip
    // pool.Release.
    ImageBufferPool::Buffer buffer = pool.WaitableAllocate(info.PixelBytes(), heldBefore);
    if (!buffer) {
        std::fclose(file);
        return nullptr;
    }
    const bool whole = std::fread(buffer.get(), 1, info.PixelBytes(), file) == info.PixelBytes();
    std::fclose(file);

    std::unique_ptr<DisplayAreaFigure> figure;
    if (whole) {
        const AreaPixels pixels{buffer.get(), info};
        JudgeColor judge;
        judge.threshold = kFirstThreshold;
        int colour = 0;
        AreaPoint seed = FindSeedBlock(pixels, colour, judge);
        if (seed.x < 0) {
            judge.threshold = kSecondThreshold;
            seed = FindSeedBlock(pixels, colour, judge);
        }
        if (seed.x >= 0) {
            const int red = colour & 0xFF;
            const int green = (colour >> 8) & 0xFF;
            const int blue = (colour >> 16) & 0xFF;
            // When a channel's mean is below twice the threshold, half the darkest mean replaces
            // it: 200, 120 and 180 at threshold 80 give 60. The new value is always lower, and the
            // seed is searched again with it.
            if (red < 2 * judge.threshold || green < 2 * judge.threshold || blue < 2 * judge.threshold) {
                judge.threshold = std::min({red / 2, green / 2, blue / 2});
                seed = FindSeedBlock(pixels, colour, judge);
            }
        }
        // The last search may have come up empty, and a seed without a lit neighbour has no edge
        // to walk.
        if (seed.x >= 0 && judge.IsLit(pixels.At(seed.x, seed.row)) &&
            FirstLitNeighbour(pixels, seed.x, seed.row, 0, judge) >= 0) {
            std::vector<AreaPoint> outline;
            if (TraceOutline(outline, seed.x, seed.row, pixels, judge) != 0) {
                figure = std::make_unique<DisplayAreaFigure>();
                figure->image = {0, 0, info.width, info.height};
                figure->outline = std::move(outline);
                for (const AreaPoint& point : figure->outline) {
                    if (point.x > figure->rightmost.x)
                        figure->rightmost = point;
                    if (point.x < figure->leftmost.x)
                        figure->leftmost = point;
                    if (point.row > figure->highest.row)
                        figure->highest = point;
                    if (point.row < figure->lowest.row)
                        figure->lowest = point;
                }
                RefineCorners(*figure, pixels, judge);
            }
        }
    }
    buffer.reset();
    pool.Release();
    return figure;
}
