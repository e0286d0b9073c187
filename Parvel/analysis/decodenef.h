#pragma once
// The raw reader of one region worker: opens the wall image through the raw decoder, prefers
// an embedded image of the full size when the file carries one, and copies rectangles as
// 16-bit R, G, B samples in the raw decoders' tone curve (an embedded image, the camera's sRGB
// JPEG, is converted to it).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/raw/rawdecoder.h"

using RawDecoderFactory = std::function<std::unique_ptr<IRawDecoder>(const std::string& path)>;

class DecodeNef {
public:
    explicit DecodeNef(std::string path, RawDecoderFactory factory = CreateRawDecoder);
    virtual ~DecodeNef();
    DecodeNef(const DecodeNef&) = delete;
    DecodeNef& operator=(const DecodeNef&) = delete;

    bool Open();
    void Close();
    bool GetImageSize(int& width, int& height);
    // right and bottom exclusive; bufferSamples counts 16-bit samples.
    bool CopyPixels(uint16_t* buffer, size_t bufferSamples, int left, int top, int right, int bottom);
    // As CopyPixels on an open image, from several threads at once; a failure leaves the image
    // open (the caller retries through CopyPixels).
    bool ReadShared(uint16_t* buffer, size_t bufferSamples, int left, int top, int right, int bottom) const;

private:
    bool LoadSdk();
    bool ReadRect(uint16_t* buffer, size_t bufferSamples, int left, int top, int right, int bottom) const;
    int FindFullSizeImage();

    RawDecoderFactory m_factory;
    std::unique_ptr<IRawDecoder> m_decoder;
    std::string m_path;
    int m_width = 0;
    int m_height = 0;
    bool m_imageOpen = false;
    int m_embeddedIndex = 0;
};
