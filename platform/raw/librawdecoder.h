#pragma once
// Camera raw files through LibRaw: the main image developed linear to 16-bit R, G, B (camera
// white balance, no automatic brightening, so that passes of one wall compare) and then put in
// the kRawToneCurveGamma curve, and the embedded JPEG preview decoded with libjpeg.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/raw/rawdecoder.h"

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

private:
    // LibRaw's developed image (libraw_processed_image_t, an anonymous struct that cannot be
    // declared here).
    void* m_image = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_jpeg;     // the embedded preview as stored
    std::mutex m_previewLock;        // the first readers of the preview may race to decode it
    std::vector<uint8_t> m_preview;  // decoded on first use
    int m_previewWidth = 0;
    int m_previewHeight = 0;
};
