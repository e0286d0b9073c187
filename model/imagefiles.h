#pragma once
// File-level image routines of the camera adjustment: JPEG captures to 24-bit BMP files, the
// difference image of a white and a black capture, the BMP header reader and the saturation test
// of a rectangle. BMP files are written and read with rows padded to 4 bytes, stored bottom-up,
// pixel bytes blue, green, red.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/imagerect.h"

class ImageBufferPool;

inline constexpr size_t kBmpHeaderSize = 54;
// Sides beyond this are not camera pictures; the limit also keeps a mangled header from asking
// for gigabytes.
inline constexpr int kMaxBmpSide = 30000;

// All fields 0 when the header is not accepted.
struct BmpInfo {
    int width = 0;
    int height = 0;
    int rowLength = 0;  // bytes of one stored row, padded to a multiple of 4
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;

    bool IsValid() const { return width > 0; }
    size_t PixelBytes() const { return size_t(rowLength) * size_t(height); }
};

// Accepts only "BM", an information header of 40 bytes, 24 bits per pixel and sides 1..30000.
BmpInfo ReadBmpHeader(const uint8_t* bytes);

// The path with the text after its last '.' (in the file name) replaced; without one the
// extension is appended. extension starts with '.'.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

// The difference image beside a white capture: ".bmp" in place of the extension, "_diff" in front
// of the last five characters (white3.jpg gives white_diff3.bmp).
std::string MakeAreaFileName(const std::string& path);

// Writes a 24-bit BMP of width x height pixels given as rows from the top, R, G, B per pixel.
// The file is replaced whole or not at all.
bool WriteBmpFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// Pixel bytes of a BMP file as stored (BmpInfo::PixelBytes of them). False when the file cannot
// be read, its header is refused or a pixel byte is missing.
bool ReadBmpFile(const std::string& path, BmpInfo& info, std::vector<uint8_t>& pixels);

// The BMP beside the JPEG, unless one already exists there. A JPEG that does not decode whole
// (a cut file included) or is larger than a camera takes leaves no BMP. Empty when the BMP is
// there, else why not, naming the file ("The picture .../white0.jpg was refused: it is cut off").
std::string ConvertJpegToBmp(const std::string& jpegPath);

// 1 when under 10% of the pixels of the rectangle reach the threshold in any channel (or no pixel
// is scanned), else 0; a file that cannot be read counts as saturated. threshold packs red in bits
// 0-7, green in 8-15, blue in 16-23.
int IsBmpRegionUnsaturated(const std::string& path, const ImageRect& rect, int threshold);

// Writes the saturating difference first - second; with a rectangle only inside it, black
// outside. 1 on success; 0 on failure, with the reason in the debug log. ticks (optional)
// receives tick counts of the steps.
int SubtractImages(ImageBufferPool& pool, const std::string& firstPath, const std::string& secondPath,
                   const std::string& outputPath, const ImageRect& rect, std::vector<uint64_t>* ticks = nullptr);
// The same, tried once more after 500 ms when the first try fails.
int SubtractImagesWithRetry(ImageBufferPool& pool, const std::string& firstPath, const std::string& secondPath,
                            const std::string& outputPath, const ImageRect& rect,
                            std::vector<uint64_t>* ticks = nullptr);
