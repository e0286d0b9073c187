#pragma once
// Finds the one bright quadrilateral in a difference image: a threshold, a seed in the largest
// bright block, the block's outline traced with an eight-direction neighbour walk, and from the
// outline the display's inner and outer rectangles, average colour and saturation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/displayareafigure.h"
#include "model/imagefiles.h"
#include "model/judgecolor.h"

class ImageBufferPool;

// The stored pixels of a BMP as the routines below read them.
struct AreaPixels {
    const uint8_t* data = nullptr;
    BmpInfo info;

    const uint8_t* At(int x, int row) const
    {
        return data + size_t(row) * size_t(info.rowLength) + size_t(x) * 3;
    }
};

// The figure of the difference BMP at path, or null when no display area was found, the file was
// refused or memory ran out.
std::unique_ptr<DisplayAreaFigure> FindDisplayArea(ImageBufferPool& pool, const std::string& path);

// Seed (column, stored row) of the largest bright block, (-1, -1) when none; colour receives the
// block's average colour and is left unchanged without one.
AreaPoint FindSeedBlock(const AreaPixels& pixels, int& colour, const JudgeColor& judge);

// The neighbour in a direction 0-7 (clockwise as seen, 0 up-left), or (-1, -1) outside the image.
AreaPoint NeighbourPoint(int direction, int x, int row, int width, int height);

// The first direction from startDirection on, clockwise, whose neighbour is lit; -1 when none.
int FirstLitNeighbour(const AreaPixels& pixels, int x, int row, int startDirection, const JudgeColor& judge);

// 1 when the walk from the seed closed at the seed with at least 12 points.
int TraceOutline(std::vector<AreaPoint>& outline, int seedX, int seedRow, const AreaPixels& pixels,
                 const JudgeColor& judge);

void RefineCorners(DisplayAreaFigure& figure, const AreaPixels& pixels, const JudgeColor& judge);
ImageRect ShrinkInnerBox(int left, int low, int right, int high, const AreaPixels& pixels, const JudgeColor& judge);
ImageRect ShrinkBoundingBox(int left, int low, int right, int high, const AreaPixels& pixels,
                            const JudgeColor& judge);
ImageRect GrowOuterBox(int left, int low, int right, int high, const AreaPixels& pixels, const JudgeColor& judge);
void SortAscending(std::vector<int>& values);
