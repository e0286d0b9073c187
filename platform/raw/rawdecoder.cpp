/*
 * Picks the back-end for a file and holds the size and rectangle checks that the back-ends share.
 * DescribeImageProblem runs the same choice and a trial Open to turn a failure into text.
 */
#include "platform/raw/rawdecoder.h"

#include <cstdio>
#include <string>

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
    // A file that cannot be opened or is too short also lands here, and the failure shows when
    // Open is called.
    return std::make_unique<CLibRawDecoder>();
}

bool IsCameraImageSize(long long width, long long height)
{
    // Sides are checked first, which bounds the product at 2^30. The pixel limit still matters:
    // 32768 x 8192 passes, 32768 x 8193 does not.
    return width >= 1 && height >= 1 && width <= kMaxCameraImageSide && height <= kMaxCameraImageSide &&
           width * height <= kMaxCameraImagePixels;
}

std::string OversizedImageText(long long width, long long height)
{
    return "it says it is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than a camera takes";
}

std::string DescribeImageProblem(const std::string& path)
{
    std::unique_ptr<IRawDecoder> decoder = CreateRawDecoder(path);
    int width = 0;
    int height = 0;
    if (decoder->Open(path) && decoder->GetImageSize(width, height) && width > 0 && height > 0) {
        return {};
    }
    const std::string why = decoder->OpenError();
    // A back-end that does not override OpenError, such as the PPM one, gets the general text.
    return why.empty() ? "it could not be decoded" : why;
}

bool IsRectInside(int left, int top, int right, int bottom, int width, int height)
{
    return left >= 0 && top >= 0 && left < right && top < bottom && right <= width && bottom <= height;
}
