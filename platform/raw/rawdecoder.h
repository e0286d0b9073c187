#pragma once
// One interface for reading a camera image: the main image as 16-bit R, G, B samples and any
// embedded images (previews) as 8-bit R, G, B samples. Rectangles are given with the right
// and bottom edges exclusive and are copied row after row, samples R, G, B per pixel. Once a
// decoder is open, ReadRect and ReadEmbeddedRect may run on several threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The tone curve of the main image's samples, whatever the back-end: sample = 65535 x
// (linear / 65535)^kRawToneCurveGamma. The correction analysis undoes exactly this curve, so a
// back-end that develops a file itself hands its samples out in it.
inline constexpr double kRawToneCurveGamma = 0.35;

class IRawDecoder {
public:
    virtual ~IRawDecoder() = default;
    virtual bool Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual bool GetImageSize(int& width, int& height) = 0;
    // dst holds at least (right - left) * (bottom - top) * 3 samples, in the kRawToneCurveGamma
    // curve.
    virtual bool ReadRect(int left, int top, int right, int bottom, uint16_t* dst, size_t dstSamples) = 0;
    virtual int GetEmbeddedCount() = 0;
    // Embedded images are numbered from 1.
    virtual bool GetEmbeddedSize(int index, int& width, int& height) = 0;
    virtual bool ReadEmbeddedRect(int index, int left, int top, int right, int bottom, uint8_t* dst,
                                  size_t dstBytes) = 0;
};

// Chooses the back-end from the file's first bytes: a binary PPM ("P6") is read as a synthetic
// image, anything else goes to the raw converter. The decoder is returned unopened.
std::unique_ptr<IRawDecoder> CreateRawDecoder(const std::string& path);

// True when [left, right) x [top, bottom) is a non-empty rectangle inside width x height.
bool IsRectInside(int left, int top, int right, int bottom, int width, int height);
