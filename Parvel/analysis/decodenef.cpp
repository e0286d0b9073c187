/*
 * Opens a wall image on demand and hands out rectangles of it as 16-bit samples. Open gets a
 * decoder from the factory, fixes the image size and looks once for an embedded image of exactly
 * that size; later reads follow that choice. CopyPixels opens when needed and closes after a
 * failed read, while ReadShared changes no member, so parallel calls are possible as long as no
 * thread opens or closes meanwhile.
 */
#include "Parvel/analysis/decodenef.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

// An embedded preview is the camera's own JPEG, in the sRGB tone curve; the analysis reads every
// sample in the raw decoders' curve (kRawToneCurveGamma), so each 8-bit value is taken back to
// linear light and put in that curve.
const std::array<uint16_t, 256>& PreviewToRawCurve()
{
    // Built on first use; C++ initialises a local static once even when several ReadShared calls
    // arrive together.
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> curve{};
        for (size_t i = 0; i < curve.size(); ++i) {
            const double encoded = double(i) / 255.0;
            const double linear =
                encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
            // Both ends stay fixed in linear light: 255 gives 1.0 and so 65535.
            curve[i] = uint16_t(std::lround(65535.0 * std::pow(linear, kRawToneCurveGamma)));
        }
        return curve;
    }();
    return table;
}

}  // namespace

DecodeNef::DecodeNef(std::string path, RawDecoderFactory factory)
    : m_factory(std::move(factory)), m_path(std::move(path))
{
}

DecodeNef::~DecodeNef()
{
    Close();
}

bool DecodeNef::LoadSdk()
{
    if (!m_decoder && m_factory) {
        m_decoder = m_factory(m_path);
    }
    return m_decoder != nullptr;
}

bool DecodeNef::Open()
{
    if (m_imageOpen) {
        return true;
    }
    if (!LoadSdk()) {
        return false;
    }
    if (!m_decoder->Open(m_path)) {
        m_decoder.reset();
        return false;
    }
    // Must be set before GetImageSize, which calls Open on an image not marked open and would
    // recurse without end.
    m_imageOpen = true;
    if (!GetImageSize(m_width, m_height)) {
        Close();
        return false;
    }
    m_embeddedIndex = FindFullSizeImage();
    return true;
}

void DecodeNef::Close()
{
    if (m_decoder && m_imageOpen) {
        m_decoder->Close();
    }
    m_imageOpen = false;
    m_width = m_height = 0;
    m_embeddedIndex = 0;
    // Dropping the decoder makes the next Open ask the factory for a new one.
    m_decoder.reset();
}

bool DecodeNef::GetImageSize(int& width, int& height)
{
    if (!m_imageOpen && !Open()) {
        return false;
    }
    if (m_width == 0 && m_height == 0) {
        if (!m_decoder->GetImageSize(m_width, m_height) || m_width <= 0 || m_height <= 0) {
            m_width = m_height = 0;
            Close();
            return false;
        }
    }
    width = m_width;
    height = m_height;
    return true;
}

int DecodeNef::FindFullSizeImage()
{
    const int count = m_decoder->GetEmbeddedCount();
    // Embedded images count from 1, which leaves 0 free to mean that none has the full size.
    for (int index = 1; index <= count; ++index) {
        int width = 0;
        int height = 0;
        if (m_decoder->GetEmbeddedSize(index, width, height) && width == m_width && height == m_height) {
            return index;
        }
    }
    return 0;
}

bool DecodeNef::ReadRect(uint16_t* buffer, size_t bufferSamples, int left, int top, int right, int bottom) const
{
    return m_decoder->ReadRect(left, top, right, bottom, buffer, bufferSamples);
}

bool DecodeNef::ReadShared(uint16_t* buffer, size_t bufferSamples, int left, int top, int right, int bottom) const
{
    if (!m_imageOpen) {
        return false;
    }
    if (m_embeddedIndex == 0) {
        return ReadRect(buffer, bufferSamples, left, top, right, bottom);
    }
    std::vector<uint8_t> samples(bufferSamples);
    if (!m_decoder->ReadEmbeddedRect(m_embeddedIndex, left, top, right, bottom, samples.data(), samples.size())) {
        return false;
    }
    const std::array<uint16_t, 256>& curve = PreviewToRawCurve();
    // Reached only after a successful embedded read, so a failed one leaves the caller's buffer
    // untouched.
    for (size_t i = 0; i < samples.size(); ++i) {
        buffer[i] = curve[samples[i]];
    }
    return true;
}

bool DecodeNef::CopyPixels(uint16_t* buffer, size_t bufferSamples, int left, int top, int right, int bottom)
{
    if (!m_imageOpen && !Open()) {
        return false;
    }
    const bool ok = ReadShared(buffer, bufferSamples, left, top, right, bottom);
    if (!ok) {
        Close();
    }
    return ok;
}
