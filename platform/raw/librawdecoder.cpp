#include "platform/raw/librawdecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <libraw/libraw.h>

#include "platform/raw/jpegdecoder.h"

namespace {

// Linear 16-bit sample to the tone curve the analysis undoes.
const std::array<uint16_t, 65536>& ToneCurve()
{
    static const std::array<uint16_t, 65536> table = [] {
        std::array<uint16_t, 65536> curve{};
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = uint16_t(std::lround(65535.0 * std::pow(double(i) / 65535.0, kRawToneCurveGamma)));
        return curve;
    }();
    return table;
}

}  // namespace

CLibRawDecoder::~CLibRawDecoder()
{
    Close();
}

bool CLibRawDecoder::Open(const std::string& path)
{
    if (m_image) {
        return true;
    }
    auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.output_bps = 16;
    raw->imgdata.params.no_auto_bright = 1;
    raw->imgdata.params.use_camera_wb = 1;
    // Developed linear (LibRaw's own default is the BT.709 curve), then put in the curve that
    // every decoder hands out.
    raw->imgdata.params.gamm[0] = 1.0;
    raw->imgdata.params.gamm[1] = 1.0;
    if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) {
        return false;
    }
    if (raw->unpack_thumb() == LIBRAW_SUCCESS && raw->imgdata.thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG &&
        raw->imgdata.thumbnail.thumb && raw->imgdata.thumbnail.tlength > 0) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(raw->imgdata.thumbnail.thumb);
        m_jpeg.assign(bytes, bytes + raw->imgdata.thumbnail.tlength);
        if (!ReadJpegSize(m_jpeg.data(), m_jpeg.size(), m_previewWidth, m_previewHeight)) {
            m_jpeg.clear();
        }
    }
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) {
        Close();
        return false;
    }
    int error = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
    m_image = image;
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 16) {
        Close();
        return false;
    }
    m_width = image->width;
    m_height = image->height;
    auto* samples = reinterpret_cast<uint16_t*>(image->data);
    const std::array<uint16_t, 65536>& curve = ToneCurve();
    std::transform(samples, samples + size_t(m_width) * size_t(m_height) * 3, samples,
                   [&curve](uint16_t linear) { return curve[linear]; });
    return true;
}

void CLibRawDecoder::Close()
{
    if (m_image) {
        LibRaw::dcraw_clear_mem(static_cast<libraw_processed_image_t*>(m_image));
        m_image = nullptr;
        m_width = m_height = 0;
    }
    m_jpeg.clear();
    m_preview.clear();
    m_previewWidth = m_previewHeight = 0;
}

bool CLibRawDecoder::GetImageSize(int& width, int& height)
{
    if (!m_image) {
        return false;
    }
    width = m_width;
    height = m_height;
    return true;
}

bool CLibRawDecoder::ReadRect(int left, int top, int right, int bottom, uint16_t* dst, size_t dstSamples)
{
    if (!m_image || !IsRectInside(left, top, right, bottom, m_width, m_height) ||
        dstSamples < size_t(right - left) * size_t(bottom - top) * 3) {
        return false;
    }
    const auto* pixels = reinterpret_cast<const uint16_t*>(static_cast<libraw_processed_image_t*>(m_image)->data);
    const size_t rowSamples = size_t(right - left) * 3;
    for (int y = top; y < bottom; ++y) {
        const uint16_t* from = pixels + (size_t(y) * size_t(m_width) + size_t(left)) * 3;
        std::memcpy(dst + size_t(y - top) * rowSamples, from, rowSamples * sizeof(uint16_t));
    }
    return true;
}

int CLibRawDecoder::GetEmbeddedCount()
{
    return m_jpeg.empty() ? 0 : 1;
}

bool CLibRawDecoder::GetEmbeddedSize(int index, int& width, int& height)
{
    if (index != 1 || m_jpeg.empty()) {
        return false;
    }
    width = m_previewWidth;
    height = m_previewHeight;
    return true;
}

bool CLibRawDecoder::ReadEmbeddedRect(int index, int left, int top, int right, int bottom, uint8_t* dst,
                                      size_t dstBytes)
{
    if (index != 1 || m_jpeg.empty()) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(m_previewLock);
        if (m_preview.empty() &&
            !DecodeJpegRgb(m_jpeg.data(), m_jpeg.size(), m_preview, m_previewWidth, m_previewHeight)) {
            return false;
        }
    }
    if (!IsRectInside(left, top, right, bottom, m_previewWidth, m_previewHeight) ||
        dstBytes < size_t(right - left) * size_t(bottom - top) * 3) {
        return false;
    }
    const size_t rowBytes = size_t(right - left) * 3;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* from = m_preview.data() + (size_t(y) * size_t(m_previewWidth) + size_t(left)) * 3;
        std::copy(from, from + rowBytes, dst + size_t(y - top) * rowBytes);
    }
    return true;
}
