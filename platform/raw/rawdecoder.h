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

// The largest picture a camera takes, with room to spare: the largest single sensors give about
// 150 million pixels and a camera's own high-resolution mode about 190 million. A file that says
// it holds more is refused from its header, before anything is allocated for it (a 1 kB JPEG can
// say it is 30000 x 30000 pixels, which would take 2.7 GB to decode).
inline constexpr int kMaxCameraImageSide = 32768;
inline constexpr long long kMaxCameraImagePixels = 1LL << 28;

// True when width x height is a picture a camera can take (both sides at least 1).
bool IsCameraImageSize(long long width, long long height);
// What a refusal of width x height says: "it says it is 30000 x 30000 pixels, more than a camera
// takes".
std::string OversizedImageText(long long width, long long height);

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
    // Why the last Open failed, as a clause about the file ("it is cut off"); empty when not
    // known.
    virtual std::string OpenError() const { return {}; }
};

// Chooses the back-end from the file's first bytes: a binary PPM ("P6") is read as a synthetic
// image, anything else goes to the raw converter. The decoder is returned unopened.
std::unique_ptr<IRawDecoder> CreateRawDecoder(const std::string& path);

// Empty when the file at path opens as a camera image, else why it does not (a clause about the
// file, as OpenError gives it).
std::string DescribeImageProblem(const std::string& path);

// True when [left, right) x [top, bottom) is a non-empty rectangle inside width x height.
bool IsRectInside(int left, int top, int right, int bottom, int width, int height);
