#pragma once
// Camera raw files through LibRaw: the raw data developed linear to 16-bit R, G, B (camera white
// balance, no scaling to the brightest photosite, no automatic brightening, so that passes of
// one wall compare) and then put in the kRawToneCurveGamma curve.
//
// The embedded JPEG preview is reported, as the one full-size embedded image, only when LibRaw
// cannot develop the raw data: the preview is 8-bit and in a curve the camera chooses (its
// picture style), so a file that holds developable raw data is always read from it. A file
// whose raw data is cut off or damaged and whose preview does not decode whole does not open.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/raw/rawdecoder.h"

class LibRaw;

class CLibRawDecoder final : public IRawDecoder {
public:
    CLibRawDecoder() = default;
    ~CLibRawDecoder() override;
    CLibRawDecoder(const CLibRawDecoder&) = delete;
    CLibRawDecoder& operator=(const CLibRawDecoder&) = delete;

    bool Open(const std::string& path) override;
    void Close() override;
    bool GetImageSize(int& width, int& height) override;
    bool ReadRect(int left, int top, int right, int bottom, uint16_t* dst, size_t dstSamples) override;
    int GetEmbeddedCount() override;
    bool GetEmbeddedSize(int index, int& width, int& height) override;
    bool ReadEmbeddedRect(int index, int left, int top, int right, int bottom, uint8_t* dst,
                          size_t dstBytes) override;
    std::string OpenError() const override { return m_error; }

private:
    // Develops the raw data into m_image; false with m_error set when LibRaw cannot.
    bool Develop(const std::string& path);
    // Decodes the embedded JPEG preview whole into m_preview; false with m_error set when the file
    // has none or it does not decode whole.
    bool LoadPreview(const std::string& path);

    // LibRaw's developed image (libraw_processed_image_t, an anonymous struct that cannot be
    // declared here).
    void* m_image = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_preview;  // 8-bit R, G, B; only when the raw data cannot be developed
    std::string m_error;
};
