/*
 * Builds small DNG files from linear RGB scenes and supplies the formulas that predict what a
 * decoder should return for them. WriteDng reduces the scene to one sample per pixel, encodes an
 * optional JPEG preview, and describes both in TIFF directories made from Entry values. Directory
 * turns such a list into bytes at a known file position, so the directories are laid out twice:
 * once to learn their sizes, once with the real offsets. The closing functions convert between
 * linear light, preview values and developed samples.
 */
#include "tests/Parvel/dngwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/raw/rawdecoder.h"
#include "tests/platform/jpegcoding.h"

namespace {

// TIFF field types.
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kByte = 1;
constexpr uint16_t kAscii = 2;
constexpr uint16_t kSRational = 10;

// One directory field before layout. count is the number of values, not of bytes; for rationals
// each value takes eight bytes.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> data;  // little-endian values
};

size_t TypeSize(uint16_t type)
{
    switch (type) {
    case kShort:
        return 2;
    case kLong:
        return 4;
    case kRational:
    case kSRational:
        return 8;
    default:
        return 1;
    }
}

// Low byte first, as the "II" at the start of the file promises.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

Entry Shorts(uint16_t tag, std::initializer_list<uint32_t> values)
{
    Entry entry{tag, kShort, uint32_t(values.size()), {}};
    for (uint32_t value : values) {
        Put16(entry.data, value);
    }
    return entry;
}

Entry Longs(uint16_t tag, std::initializer_list<uint32_t> values)
{
    Entry entry{tag, kLong, uint32_t(values.size()), {}};
    for (uint32_t value : values) {
        Put32(entry.data, value);
    }
    return entry;
}

Entry Bytes(uint16_t tag, std::initializer_list<uint8_t> values)
{
    return {tag, kByte, uint32_t(values.size()), std::vector<uint8_t>(values)};
}

Entry Text(uint16_t tag, const std::string& text)
{
    std::vector<uint8_t> data(text.begin(), text.end());
    // The closing zero belongs to the text and is included in the count, as TIFF requires.
    data.push_back(0);
    return {tag, kAscii, uint32_t(data.size()), data};
}

// Stores each value as a fraction over 1000000: 3.2404542 becomes 3240454 / 1000000. Negative
// values need the signed type, and magnitudes above about 2147 would not fit the numerator.
Entry Rationals(uint16_t tag, uint16_t type, const std::vector<double>& values)
{
    constexpr int32_t kDenominator = 1000000;
    Entry entry{tag, type, uint32_t(values.size()), {}};
    for (double value : values) {
        Put32(entry.data, uint32_t(int32_t(std::lround(value * kDenominator))));
        Put32(entry.data, uint32_t(kDenominator));
    }
    return entry;
}

// Lays out one image directory at offset `at` (entries sorted by tag, values too big for the
// entry after it). Returns the directory's bytes; nextOffset points at the following one.
std::vector<uint8_t> Directory(std::vector<Entry> entries, uint32_t at, uint32_t nextOffset)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> extra;
    // The long values start behind the entry count (2 bytes), 12 bytes for each entry and the
    // 4-byte link to the next directory. For the raw directory, 24 entries at offset 8, that is
    // 302.
    const uint32_t extraAt = at + 2 + uint32_t(entries.size()) * 12 + 4;
    Put16(out, uint32_t(entries.size()));
    for (const Entry& entry : entries) {
        Put16(out, entry.tag);
        Put16(out, entry.type);
        Put32(out, entry.count);
        std::vector<uint8_t> value = entry.data;
        value.resize(size_t(entry.count) * TypeSize(entry.type), 0);
        // TIFF keeps a value of up to four bytes inside the entry, filled up with zeros at the
        // end; anything longer is replaced by its file offset. One short stays inside, while three
        // shorts, 6 bytes, move out.
        if (value.size() <= 4) {
            value.resize(4, 0);
            out.insert(out.end(), value.begin(), value.end());
        } else {
            Put32(out, extraAt + uint32_t(extra.size()));
            extra.insert(extra.end(), value.begin(), value.end());
            // Keeps the next value at an even offset, as TIFF demands.
            if (extra.size() % 2) {
                extra.push_back(0);
            }
        }
    }
    // The link must come straight after the entries, ahead of the long values, because extraAt was
    // computed that way.
    Put32(out, nextOffset);
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

bool WriteFile(const std::string& path, std::initializer_list<const std::vector<uint8_t>*> parts)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool ok = true;
    for (const std::vector<uint8_t>* part : parts) {
        // After a failed write the remaining parts are skipped, but the file is still closed
        // below.
        ok = ok && (part->empty() || std::fwrite(part->data(), 1, part->size(), file) == part->size());
    }
    // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
    // write too.
    return (std::fclose(file) == 0) && ok;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality)
{
    const size_t stride = size_t(width) * 3;
    // The encoder asks for one row at a time. rgb must hold width x height x 3 bytes, which
    // WriteDng checks before it calls this.
    const std::string jpeg = EncodeJpegLines(width, height, {.quality = quality}, [&](int y, uint8_t* row) {
        std::copy_n(rgb.data() + size_t(y) * stride, stride, row);
    });
    return std::vector<uint8_t>(jpeg.begin(), jpeg.end());
}

// For callers who do not need to know where the image data ended up.
bool WriteDng(const std::string& path, int width, int height, const std::vector<uint16_t>& scene,
              const DngOptions& options)
{
    DngLayout layout;
    return WriteDng(path, width, height, scene, options, layout);
}

bool WriteDng(const std::string& path, int width, int height, const std::vector<uint16_t>& scene,
              const DngOptions& options, DngLayout& layout)
{
    // Odd sizes are refused because the colour filter repeats in 2 x 2 blocks. Nothing has been
    // written when this returns false.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || scene.size() != size_t(width) * size_t(height) * 3 ||
        options.white <= options.black) {
        return false;
    }
    // RGGB: even rows R G, odd rows G B.
    static constexpr int kFilter[2][2] = {{0, 1}, {1, 2}};
    const double range = double(options.white - options.black);
    std::vector<uint8_t> mosaic(size_t(width) * size_t(height) * 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int ch = kFilter[y & 1][x & 1];
            const double linear = scene[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(ch)] / 65535.0;
            // Scales the channel by the neutral, as a sensor with unequal sensitivity would record
            // it. With black 1000, white 16000 and neutral 0.6, a linear 0.5 gives 1000 + 0.5 x
            // 0.6 x 15000 = 5500.
            const double raw = options.black + linear * options.neutral[size_t(ch)] * range;
            // A neutral above 1 can push bright samples past white; they saturate there.
            const auto value = uint16_t(std::lround(std::clamp(raw, 0.0, double(options.white))));
            uint8_t* at = mosaic.data() + (size_t(y) * size_t(width) + size_t(x)) * 2;
            at[0] = uint8_t(value);
            at[1] = uint8_t(value >> 8);
        }
    }
    std::vector<uint8_t> jpeg;
    if (!options.previewRgb.empty()) {
        // The preview has the full size of the raw image, so any other length is refused.
        if (options.previewRgb.size() != size_t(width) * size_t(height) * 3) {
            return false;
        }
        jpeg = EncodeJpeg(options.previewRgb, width, height, 95);
    }

    // XYZ (D65) to the camera's channels: the camera sees linear sRGB primaries.
    const std::vector<double> colorMatrix{3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                          0.0415560, 0.0556434,  -0.2040259, 1.0572252};
    const auto w = uint32_t(width);
    const auto h = uint32_t(height);
    // A stated size changes only what the raw directory claims; the mosaic and its byte count keep
    // the real size. The file can thus contradict itself on purpose.
    const uint32_t statedW = options.statedWidth != 0 ? options.statedWidth : w;
    const uint32_t statedH = options.statedHeight != 0 ? options.statedHeight : h;
    // File: header, raw directory (with its values), preview directory, mosaic and JPEG (or JPEG
    // and mosaic).
    auto rawEntries = [&](uint32_t mosaicAt, uint32_t) {
        // Ascending tag order is required by TIFF, so a new field has to go in at its place. The
        // filter pattern 0, 1, 1, 2 must agree with kFilter, and the neutral must be the one
        // applied to the mosaic, or a developer would balance the colours wrongly.
        return std::vector<Entry>{
            Longs(254, {0}),
            Longs(256, {statedW}),
            Longs(257, {statedH}),
            Shorts(258, {16}),
            Shorts(259, {1}),
            Shorts(262, {32803}),
            Text(271, "Quilvane"),
            Text(272, "Test Mosaic"),
            Longs(273, {mosaicAt}),
            Shorts(274, {1}),
            Shorts(277, {1}),
            Longs(278, {statedH}),
            Longs(279, {uint32_t(mosaic.size())}),
            Shorts(284, {1}),
            Shorts(33421, {2, 2}),
            Bytes(33422, {0, 1, 1, 2}),
            Bytes(50706, {1, 4, 0, 0}),
            Bytes(50707, {1, 1, 0, 0}),
            Text(50708, "Quilvane Test Mosaic"),
            Shorts(50714, {options.black}),
            Longs(50717, {options.white}),
            Rationals(50721, kSRational, colorMatrix),
            Rationals(50728, kRational, {options.neutral[0], options.neutral[1], options.neutral[2]}),
            Shorts(50778, {21}),
        };
    };
    auto previewEntries = [&](uint32_t jpegAt) {
        // Marked as a reduced image with JPEG compression. It uses the real width and height even
        // when the raw directory states others.
        return std::vector<Entry>{
            Longs(254, {1}),     Longs(256, {w}),        Longs(257, {h}),
            Shorts(258, {8, 8, 8}), Shorts(259, {7}),    Shorts(262, {6}),
            Longs(273, {jpegAt}), Shorts(277, {3}),      Longs(278, {h}),
            Longs(279, {uint32_t(jpeg.size())}),         Shorts(284, {1}),
        };
    };
    // Sizes do not depend on the offsets, so lay out once with zeros, then for real.
    const uint32_t rawAt = 8;
    // Only the length of this first layout is used; its offsets are zeros.
    const uint32_t rawSize = uint32_t(Directory(rawEntries(0, 0), rawAt, 0).size());
    const uint32_t previewAt = rawAt + rawSize;
    const uint32_t previewSize = jpeg.empty() ? 0 : uint32_t(Directory(previewEntries(0), previewAt, 0).size());
    // Where the header and the directories end; the two blocks of image data follow in the chosen
    // order.
    const uint32_t dataAt = previewAt + previewSize;
    const uint32_t mosaicAt = options.previewBeforeMosaic ? dataAt + uint32_t(jpeg.size()) : dataAt;
    const uint32_t jpegAt = options.previewBeforeMosaic ? dataAt : dataAt + uint32_t(mosaic.size());
    // Offset and length of each block, with zeros for a missing preview.
    layout = {mosaicAt, mosaic.size(), jpeg.empty() ? 0 : jpegAt, jpeg.size()};

    std::vector<uint8_t> head{'I', 'I', 42, 0};
    // Four bytes of signature and this offset make eight, which is where rawAt places the first
    // directory.
    Put32(head, rawAt);
    // A link of 0 ends the chain, so without a preview the raw directory is the last one.
    const auto raw = Directory(rawEntries(mosaicAt, 0), rawAt, jpeg.empty() ? 0 : previewAt);
    head.insert(head.end(), raw.begin(), raw.end());
    if (!jpeg.empty()) {
        const auto preview = Directory(previewEntries(jpegAt), previewAt, 0);
        head.insert(head.end(), preview.begin(), preview.end());
    }
    // The parts must go out in the order assumed for mosaicAt and jpegAt above.
    return options.previewBeforeMosaic ? WriteFile(path, {&head, &jpeg, &mosaic}) : WriteFile(path, {&head, &mosaic, &jpeg});
}

// The sample expected from a decoder for a linear level. It is not rounded, so a caller can choose
// its own margin.
double DevelopedSample(double linear)
{
    return 65535.0 * std::pow(std::clamp(linear / 65535.0, 0.0, 1.0), kRawToneCurveGamma);
}

double PreviewSample(double srgb)
{
    const double encoded = srgb / 255.0;
    // The standard sRGB decoding: values up to 10 of 255 lie on the straight part, higher ones on
    // the power curve. The result then gets the raw tone curve, which puts preview and raw samples
    // on one scale.
    const double linear = encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
    return 65535.0 * std::pow(linear, kRawToneCurveGamma);
}

// The inverse of DevelopedSample within 0 to 65535; values outside are clamped first. It gives the
// scene level to write when a certain developed sample is wanted.
double LinearFor(double developed)
{
    return 65535.0 * std::pow(std::clamp(developed / 65535.0, 0.0, 1.0), 1.0 / kRawToneCurveGamma);
}
