#include "platform/raw/rawdecoder.h"

#include <cstdio>

#include "platform/raw/librawdecoder.h"
#include "platform/raw/ppmrawdecoder.h"

std::unique_ptr<IRawDecoder> CreateRawDecoder(const std::string& path)
{
    char magic[2] = {0, 0};
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        if (std::fread(magic, 1, sizeof magic, file) != sizeof magic) {
            magic[0] = 0;
        }
        std::fclose(file);
    }
    if (magic[0] == 'P' && magic[1] == '6') {
        return std::make_unique<CPpmRawDecoder>();
    }
    return std::make_unique<CLibRawDecoder>();
}

bool IsRectInside(int left, int top, int right, int bottom, int width, int height)
{
    return left >= 0 && top >= 0 && left < right && top < bottom && right <= width && bottom <= height;
}
