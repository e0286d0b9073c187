/*
 * Reads and writes 24-bit BMP files and builds on them: JPEG conversion, a saturation test over a
 * region, and the difference of two pictures. BMP input passes through ReadBmpHeader, and its
 * rowLength drives the pixel addressing. Pixels read from a BMP keep the file layout, bottom row
 * first, blue before red, rows padded to four bytes, whereas WriteBmpFile takes tightly packed RGB
 * from the top row down. SubtractImages borrows working memory from the shared pool and must give
 * it back on each way out; SubtractImagesWithRetry runs it up to twice.
 */
#include "model/imagefiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "model/debuglog.h"
#include "model/imagebufferpool.h"
#include "platform/atomicfilewriter.h"
#include "platform/clock.h"
#include "platform/raw/jpegdecoder.h"
#include "platform/textfile.h"

namespace {

constexpr int kBytesPerPixel = 3;
constexpr uint32_t kRetryWaitMs = 500;
// A camera JPEG of 24 megapixels is well below this.
constexpr size_t kMaxJpegBytes = 256u * 1024 * 1024;

int32_t ReadLe32(const uint8_t* bytes)
{
    // The bytes are widened to unsigned first, since shifting a byte of 128 or more by 24 would
    // overflow int. A set top bit comes out negative, which the range checks in ReadBmpHeader
    // refuse.
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

uint16_t ReadLe16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

void PutLe32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

int PaddedRowLength(int width)
{
    // Rounds the row up to a multiple of four, as BMP requires: width 5 has 15 bytes and takes 16,
    // width 4 has 12 and stays at 12.
    return (width * kBytesPerPixel + 3) / 4 * 4;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenFile(const std::string& path, const char* mode, int& error)
{
    // Cleared so that an older error is not reported. EIO stands in when fopen fails without
    // setting errno, so a failure never gives 0.
    errno = 0;
    File file(std::fopen(path.c_str(), mode));
    error = file ? 0 : (errno != 0 ? errno : EIO);
    return file;
}

long long FileSize(std::FILE* file)
{
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    // The caller goes on to read pixels from where the header ended, so the position must be put
    // back.
    std::fseek(file, position, SEEK_SET);
    return size;
}

// The header, checked against the bytes the file really holds.
BmpInfo ReadCheckedHeader(std::FILE* file, long long& headerBytesRead)
{
    uint8_t header[kBmpHeaderSize] = {};
    headerBytesRead = (long long)std::fread(header, 1, sizeof header, file);
    if (headerBytesRead != (long long)kBmpHeaderSize)
        return {};
    const BmpInfo info = ReadBmpHeader(header);
    // A file longer than header plus pixels passes; a shorter one is refused before a buffer is
    // sized from its header.
    if (!info.IsValid() || FileSize(file) < (long long)(kBmpHeaderSize + info.PixelBytes()))
        return {};
    return info;
}

// The rectangle cut to the picture.
ImageRect ClampRect(const ImageRect& rect, int width, int height)
{
    return {std::clamp(rect.left, 0, width), std::clamp(rect.top, 0, height), std::clamp(rect.right, 0, width),
            std::clamp(rect.bottom, 0, height)};
}

void Tick(std::vector<uint64_t>* ticks)
{
    if (ticks != nullptr)
        ticks->push_back(GetClock().TickCount64());
}

void ReportFailure(const SubtractionReport& report)
{
    DebugLog::Instance().AppendFileReport(report);
    DebugLog::Instance().Flush();
}

}  // namespace

BmpInfo ReadBmpHeader(const uint8_t* bytes)
{
    if (bytes == nullptr || bytes[0] != 'B' || bytes[1] != 'M' || ReadLe32(bytes + 14) != 40)
        return {};
    BmpInfo info;
    info.width = ReadLe32(bytes + 18);
    info.height = ReadLe32(bytes + 22);
    info.planes = ReadLe16(bytes + 26);
    info.bitsPerPixel = ReadLe16(bytes + 28);
    // Negative heights, which BMP uses for top-down rows, are refused, so the other routines can
    // count on the bottom row coming first.
    if (info.bitsPerPixel != 24 || info.width < 1 || info.width > kMaxBmpSide || info.height < 1 ||
        info.height > kMaxBmpSide)
        return {};
    info.rowLength = PaddedRowLength(info.width);
    return info;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only behind the last slash: /a.b/pic becomes /a.b/pic.bmp, not /a.bmp.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot) + extension;
    return path + extension;
}

std::string MakeAreaFileName(const std::string& path)
{
    std::string name = ReplaceExtension(path, ".bmp");
    // The five characters behind the insertion are .bmp and the last one of the stem: pic12.jpg
    // gives pic1_diff2.bmp. A name of five characters or fewer gets the mark in front.
    const size_t at = name.size() > 5 ? name.size() - 5 : 0;
    name.insert(at, "_diff");
    return name;
}

bool WriteBmpFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    if (width < 1 || height < 1 || width > kMaxBmpSide || height > kMaxBmpSide ||
        rgb.size() < size_t(width) * size_t(height) * kBytesPerPixel)
        return false;
    const int rowLength = PaddedRowLength(width);
    const uint32_t pixelBytes = uint32_t(rowLength) * uint32_t(height);
    uint8_t header[kBmpHeaderSize] = {'B', 'M'};
    PutLe32(header + 2, uint32_t(kBmpHeaderSize) + pixelBytes);
    PutLe32(header + 10, uint32_t(kBmpHeaderSize));
    PutLe32(header + 14, 40);
    PutLe32(header + 18, uint32_t(width));
    PutLe32(header + 22, uint32_t(height));
    header[26] = 1;
    header[28] = 24;
    PutLe32(header + 34, pixelBytes);
    PutLe32(header + 38, 2835);  // 72 dpi
    PutLe32(header + 42, 2835);

    CAtomicFileWriter writer;
    if (!writer.Open(path))
        return false;
    writer.Write(std::string_view(reinterpret_cast<const char*>(header), sizeof header));
    std::string row(size_t(rowLength), '\0');
    for (int stored = 0; stored < height; ++stored) {
        // The file starts with the last image row: with height 100, stored 0 takes row 99. The
        // padding at the end of the row buffer is not touched by the pixel loop and stays zero.
        const uint8_t* source = rgb.data() + size_t(height - 1 - stored) * size_t(width) * kBytesPerPixel;
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3] = char(source[x * 3 + 2]);
            row[size_t(x) * 3 + 1] = char(source[x * 3 + 1]);
            row[size_t(x) * 3 + 2] = char(source[x * 3]);
        }
        writer.Write(row);
    }
    return writer.Commit();
}

bool ReadBmpFile(const std::string& path, BmpInfo& info, std::vector<uint8_t>& pixels)
{
    info = {};
    pixels.clear();
    int error = 0;
    const File file = OpenFile(path, "rb", error);
    if (!file)
        return false;
    long long headerBytes = 0;
    const BmpInfo read = ReadCheckedHeader(file.get(), headerBytes);
    if (!read.IsValid())
        return false;
    pixels.resize(read.PixelBytes());
    if (std::fread(pixels.data(), 1, pixels.size(), file.get()) != pixels.size()) {
        pixels.clear();
        return false;
    }
    // Filled last, so a false return leaves both outputs empty.
    info = read;
    return true;
}

std::string ConvertJpegToBmp(const std::string& jpegPath)
{
    const std::string bmpPath = ReplaceExtension(jpegPath, ".bmp");
    std::error_code error;
    // A BMP that is already there is kept, and the JPEG is not opened. An empty text means there
    // is nothing to report.
    if (std::filesystem::exists(bmpPath, error) || error)
        return {};
    std::string data;
    if (!ReadWholeFile(jpegPath, data, kMaxJpegBytes))
        return "The picture " + jpegPath + " could not be read";
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    std::string why;
    if (!DecodeJpegRgb(reinterpret_cast<const uint8_t*>(data.data()), data.size(), rgb, width, height, &why))
        return "The picture " + jpegPath + " was refused: " + why;
    if (!WriteBmpFile(bmpPath, width, height, rgb))
        return bmpPath + " could not be written";
    return {};
}

int IsBmpRegionUnsaturated(const std::string& path, const ImageRect& rect, int threshold)
{
    BmpInfo info;
    std::vector<uint8_t> pixels;
    if (!ReadBmpFile(path, info, pixels))
        return 0;
    // The threshold holds red in its lowest byte, while a pixel starts with blue. One channel at
    // or above its limit makes the whole pixel saturated.
    const int red = threshold & 0xFF;
    const int green = (threshold >> 8) & 0xFF;
    const int blue = (threshold >> 16) & 0xFF;
    // Image rows top + 1 to bottom and columns left to right - 1, cut to the picture.
    const ImageRect area = ClampRect(rect, info.width, info.height);
    // With height 100, top 10 and bottom 20 the stored rows run from 79 to 88, which are image
    // rows 20 down to 11. A bottom equal to the height would give -1, hence the max.
    const int firstRow = std::max(info.height - area.bottom - 1, 0);
    const int endRow = info.height - area.top - 1;
    long long saturated = 0;
    long long unsaturated = 0;
    for (int stored = firstRow; stored < endRow; ++stored) {
        const uint8_t* row = pixels.data() + size_t(stored) * size_t(info.rowLength);
        for (int x = area.left; x < area.right; ++x) {
            const uint8_t* pixel = row + size_t(x) * kBytesPerPixel;
            if (pixel[0] >= blue || pixel[1] >= green || pixel[2] >= red)
                ++saturated;
            else
                ++unsaturated;
        }
    }
    const double total = double(saturated + unsaturated);
    // The first test keeps an empty region from dividing by zero and gives 1 for it. Of 100
    // pixels, 9 saturated give 1 and 10 give 0.
    return total < 0.001 || double(saturated) / total < 0.1 ? 1 : 0;
}

int SubtractImages(ImageBufferPool& pool, const std::string& firstPath, const std::string& secondPath,
                   const std::string& outputPath, const ImageRect& rect, std::vector<uint64_t>* ticks)
{
    Tick(ticks);
    SubtractionReport report;
    report.first.path = firstPath;
    report.second.path = secondPath;
    report.outputPath = outputPath;

    const File first = OpenFile(firstPath, "rb", report.first.openError);
    if (!first) {
        ReportFailure(report);
        return 0;
    }
    const File second = OpenFile(secondPath, "rb", report.second.openError);
    if (!second) {
        ReportFailure(report);
        return 0;
    }
    // Opening empties the output before the headers are checked, so outputPath must differ from
    // both inputs, and a result of 0 can leave an empty or partial file there.
    const File output = OpenFile(outputPath, "wb", report.outputOpenError);
    if (!output) {
        ReportFailure(report);
        return 0;
    }

    uint8_t secondHeader[kBmpHeaderSize] = {};
    const BmpInfo info = ReadCheckedHeader(first.get(), report.first.headerBytesRead);
    report.second.headerBytesRead = (long long)std::fread(secondHeader, 1, sizeof secondHeader, second.get());
    const BmpInfo secondInfo =
        report.second.headerBytesRead == (long long)kBmpHeaderSize ? ReadBmpHeader(secondHeader) : BmpInfo{};
    if (!info.IsValid() || !secondInfo.IsValid() || info.width != secondInfo.width ||
        info.height != secondInfo.height) {
        ReportFailure(report);
        return 0;
    }
    if (std::fwrite(secondHeader, 1, sizeof secondHeader, output.get()) != sizeof secondHeader) {
        report.headerWriteError = errno != 0 ? errno : EIO;
        ReportFailure(report);
        return 0;
    }
    const size_t size = info.PixelBytes();
    Tick(ticks);

    // An empty rectangle means the whole picture. The difference then overwrites the first picture
    // and two picture sizes suffice; a region needs a third, because pixels outside it must come
    // out black.
    const bool whole = rect.IsEmpty();
    int heldBefore = 0;
    ImageBufferPool::Buffer buffer = pool.WaitableAllocate((whole ? 2 : 3) * size, heldBefore);
    if (!buffer) {
        DebugLog::Instance().AppendLine("Memory AllocateError");
        DebugLog::Instance().Flush();
        return 0;
    }
    uint8_t* firstPixels = buffer.get();
    uint8_t* secondPixels = firstPixels + size;
    report.first.pixelBytesRead = (long long)std::fread(firstPixels, 1, size, first.get());
    report.second.pixelBytesRead = (long long)std::fread(secondPixels, 1, size, second.get());
    if (report.first.pixelBytesRead != (long long)size || report.second.pixelBytesRead != (long long)size) {
        // The memory is freed before Release, since a waiter tries its allocation again once it
        // sees the release count change.
        buffer.reset();
        pool.Release();
        ReportFailure(report);
        return 0;
    }
    Tick(ticks);

    const uint8_t* result = firstPixels;
    if (whole) {
        // Differences stop at zero, byte by byte: 200 - 50 gives 150, 50 - 200 gives 0.
        for (size_t i = 0; i < size; ++i)
            firstPixels[i] = firstPixels[i] > secondPixels[i] ? uint8_t(firstPixels[i] - secondPixels[i]) : 0;
    } else {
        uint8_t* difference = secondPixels + size;
        std::fill(difference, difference + size, uint8_t(0));
        Tick(ticks);
        const ImageRect area = ClampRect(rect, info.width, info.height);
        for (int row = area.top; row < area.bottom; ++row) {
            // Rows count from the top here: height 100 and row 10 give stored row 89.
            const size_t rowStart = size_t(info.height - row - 1) * size_t(info.rowLength);
            for (size_t i = rowStart + size_t(area.left) * kBytesPerPixel;
                 i < rowStart + size_t(area.right) * kBytesPerPixel; ++i)
                difference[i] = firstPixels[i] > secondPixels[i] ? uint8_t(firstPixels[i] - secondPixels[i]) : 0;
        }
        Tick(ticks);
        result = difference;
    }
    errno = 0;
    // The flush pushes out buffered bytes while a failure can still be reported; FileCloser drops
    // the result of fclose.
    const bool written = std::fwrite(result, 1, size, output.get()) == size && std::fflush(output.get()) == 0;
    // Saved now, because the calls that follow may change errno.
    const int writeError = errno != 0 ? errno : EIO;
    Tick(ticks);
    buffer.reset();
    pool.Release();
    if (!written) {
        report.pixelWriteError = writeError;
        ReportFailure(report);
        return 0;
    }
    return 1;
}

int SubtractImagesWithRetry(ImageBufferPool& pool, const std::string& firstPath, const std::string& secondPath,
                            const std::string& outputPath, const ImageRect& rect, std::vector<uint64_t>* ticks)
{
    // Any failure is tried again from the start, with the files reopened. Ticks of the failed
    // attempt stay in front of those of the second.
    if (SubtractImages(pool, firstPath, secondPath, outputPath, rect, ticks) != 0)
        return 1;
    GetClock().Sleep(kRetryWaitMs);
    const int result = SubtractImages(pool, firstPath, secondPath, outputPath, rect, ticks);
    if (result == 0) {
        DebugLog::Instance().AppendLine("Retry Failed.");
        DebugLog::Instance().Flush();
    }
    return result;
}
