#pragma once
// Synthetic images: a binary PPM file whose first image is the main image (maxval 65535 gives
// 16-bit samples) and whose following 8-bit images (maxval 255 or less) are the embedded
// images. Tests write them so that measured numbers never depend on a raw converter.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/raw/rawdecoder.h"

struct SyntheticPreview {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 samples
};

// Writes main (16-bit, width * height * 3 samples) and the previews; false on any write error.
bool WriteSyntheticImage(const std::string& path, int width, int height, const std::vector<uint16_t>& rgb,
                         const std::vector<SyntheticPreview>& previews = {});

class CPpmRawDecoder final : public IRawDecoder {
public:
    CPpmRawDecoder() = default;
    ~CPpmRawDecoder() override;
    CPpmRawDecoder(const CPpmRawDecoder&) = delete;
    CPpmRawDecoder& operator=(const CPpmRawDecoder&) = delete;

    bool Open(const std::string& path) override;
    void Close() override;
    bool GetImageSize(int& width, int& height) override;
    bool ReadRect(int left, int top, int right, int bottom, uint16_t* dst, size_t dstSamples) override;
    int GetEmbeddedCount() override;
    bool GetEmbeddedSize(int index, int& width, int& height) override;
    bool ReadEmbeddedRect(int index, int left, int top, int right, int bottom, uint8_t* dst,
                          size_t dstBytes) override;

private:
    struct Image {
        int width = 0;
        int height = 0;
        int bytesPerSample = 1;
        uint64_t offset = 0;
    };
    bool ParseHeader(uint64_t& offset, uint64_t fileSize, Image& image);
    // bytes bytes of row y from pixel left on, as stored.
    bool ReadRow(const Image& image, int left, int y, size_t bytes, uint8_t* to) const;

    int m_fd = -1;
    std::vector<Image> m_images;  // [0] the main image, then the 8-bit embedded ones
};
