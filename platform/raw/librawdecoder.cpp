#include "platform/raw/librawdecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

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

// LibRaw reports raw data it could not read (a file cut off inside it, a damaged stream) through
// this call and goes on with what it has; such a development is not the shot.
void OnDataError(void* data, const char*, const int)
{
    *static_cast<bool*>(data) = true;
}

// A LibRaw that has opened path and found its sizes within what a camera takes; null with error
// set otherwise.
std::unique_ptr<LibRaw> OpenRaw(const std::string& path, bool& dataError, std::string& error)
{
    auto raw = std::make_unique<LibRaw>();
    raw->set_dataerror_handler(OnDataError, &dataError);
    if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) {
        error = "it is not a raw file that can be read";
        return nullptr;
    }
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    for (const auto& [width, height] : {std::pair{sizes.raw_width, sizes.raw_height}, {sizes.width, sizes.height}}) {
        if (!IsCameraImageSize(width, height)) {
            error = OversizedImageText(width, height);
            return nullptr;
        }
    }
    return raw;
}

}  // namespace

CLibRawDecoder::~CLibRawDecoder()
{
    Close();
}

bool CLibRawDecoder::Open(const std::string& path)
{
    if (m_image || !m_preview.empty()) {
        return true;
    }
    m_error.clear();
    if (Develop(path)) {
        return true;
    }
    const std::string developError = m_error;
    if (LoadPreview(path)) {
        m_error.clear();
        return true;
    }
    // The raw data's reason comes first: it is what the file was taken for.
    if (!developError.empty() && developError != m_error) {
        m_error = developError + ", and " + m_error;
    }
    return false;
}

bool CLibRawDecoder::Develop(const std::string& path)
{
    bool dataError = false;
    std::unique_ptr<LibRaw> raw = OpenRaw(path, dataError, m_error);
    if (!raw) {
        return false;
    }
    libraw_output_params_t& params = raw->imgdata.params;
    params.output_bps = 16;
    params.no_auto_bright = 1;
    params.use_camera_wb = 1;
    // LibRaw's default (0.75) takes the brightest photosite of a shot as the sensor's white level
    // when it is above three quarters of it, which scales every level of that shot up (7-11 % on
    // a wall photographed near saturation). The sensor's own white level keeps the development
    // linear, and passes of one wall comparable.
    params.adjust_maximum_thr = 0.0F;
    // Developed linear (LibRaw's own default is the BT.709 curve), then put in the curve that
    // every decoder hands out.
    params.gamm[0] = 1.0;
    params.gamm[1] = 1.0;
    if (raw->unpack() != LIBRAW_SUCCESS || dataError) {
        m_error = "its raw data is cut off or damaged";
        return false;
    }
    if (raw->dcraw_process() != LIBRAW_SUCCESS || dataError) {
        m_error = "its raw data could not be developed";
        return false;
    }
    int error = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 16) {
        if (image) {
            LibRaw::dcraw_clear_mem(image);
        }
        m_error = "its raw data could not be developed";
        return false;
    }
    m_image = image;
    m_width = image->width;
    m_height = image->height;
    auto* samples = reinterpret_cast<uint16_t*>(image->data);
    const std::array<uint16_t, 65536>& curve = ToneCurve();
    std::transform(samples, samples + size_t(m_width) * size_t(m_height) * 3, samples,
                   [&curve](uint16_t linear) { return curve[linear]; });
    return true;
}

bool CLibRawDecoder::LoadPreview(const std::string& path)
{
    // A LibRaw of its own: the one that failed to develop may have dropped the file.
    bool dataError = false;
    std::unique_ptr<LibRaw> raw = OpenRaw(path, dataError, m_error);
    if (!raw) {
        return false;
    }
    if (raw->unpack_thumb() != LIBRAW_SUCCESS || dataError || raw->imgdata.thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG ||
        !raw->imgdata.thumbnail.thumb || raw->imgdata.thumbnail.tlength == 0) {
        m_error = "it holds no preview that can be read";
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw->imgdata.thumbnail.thumb);
    std::string why;
    if (!DecodeJpegRgb(bytes, raw->imgdata.thumbnail.tlength, m_preview, m_width, m_height, &why)) {
        m_preview.clear();
        m_width = m_height = 0;
        m_error = "its preview " + why.substr(why.rfind("it ", 0) == 0 ? 3 : 0);
        return false;
    }
    return true;
}

void CLibRawDecoder::Close()
{
    if (m_image) {
        LibRaw::dcraw_clear_mem(static_cast<libraw_processed_image_t*>(m_image));
        m_image = nullptr;
    }
    m_width = m_height = 0;
    m_preview.clear();
    m_preview.shrink_to_fit();
}

bool CLibRawDecoder::GetImageSize(int& width, int& height)
{
    if (!m_image && m_preview.empty()) {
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
    return m_preview.empty() ? 0 : 1;
}

bool CLibRawDecoder::GetEmbeddedSize(int index, int& width, int& height)
{
    if (index != 1 || m_preview.empty()) {
        return false;
    }
    width = m_width;
    height = m_height;
    return true;
}

bool CLibRawDecoder::ReadEmbeddedRect(int index, int left, int top, int right, int bottom, uint8_t* dst,
                                      size_t dstBytes)
{
    if (index != 1 || m_preview.empty() || !IsRectInside(left, top, right, bottom, m_width, m_height) ||
        dstBytes < size_t(right - left) * size_t(bottom - top) * 3) {
        return false;
    }
    const size_t rowBytes = size_t(right - left) * 3;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* from = m_preview.data() + (size_t(y) * size_t(m_width) + size_t(left)) * 3;
        std::copy(from, from + rowBytes, dst + size_t(y - top) * rowBytes);
    }
    return true;
}
