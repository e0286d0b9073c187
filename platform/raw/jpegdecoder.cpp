#include "platform/raw/jpegdecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/raw/rawdecoder.h"

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    volatile bool dataMissing = false;  // volatile: read after the jump back
    volatile bool headerRead = false;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// libjpeg only warns when the data ends early or a marker cuts a segment short, and pads the rest
// with grey: a picture decoded so would be measured as if it were whole.
void OnJpegMessage(j_common_ptr info, int level)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    if (level < 0 && (error->manager.msg_code == JWRN_JPEG_EOF || error->manager.msg_code == JWRN_HIT_MARKER)) {
        error->dataMissing = true;
        std::longjmp(error->jump, 1);
    }
}

// A JPEG written out whole ends with its end-of-image marker (a camera may pad it with zeros).
bool EndsWithEndOfImage(const uint8_t* data, size_t size)
{
    while (size > 0 && data[size - 1] == 0) {
        --size;
    }
    return size >= 2 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
}

// Whether the data the decoder has not read yet can hold the rest of the picture, asked after
// jpeg_start_decompress. A file of several scans has then been read through (a cut one has
// failed). In the one scan of a Huffman-coded file every block takes at least one bit, so the
// bytes up to the marker that ends the scan bound the blocks it can hold: a file of a few hundred
// bytes that claims 16384 x 16384 pixels cannot fill them. Arithmetic coding has no such floor:
// its decoder reads on past a marker as zeros, so any scan, cut or whole, fills its picture.
bool DataCanFillPicture(jpeg_decompress_struct& info)
{
    if (jpeg_has_multiple_scans(&info) || info.arith_code) {
        return true;
    }
    const uint8_t* const start = info.src->next_input_byte;
    const uint8_t* const end = start + info.src->bytes_in_buffer;
    // Picture data ends at the first marker that is not a restart marker; a 0xFF in the data is
    // followed by a stuffed zero, and any marker may be preceded by 0xFF fill bytes.
    const uint8_t* at = start;
    while (at < end) {
        at = static_cast<const uint8_t*>(std::memchr(at, 0xFF, size_t(end - at)));
        if (at == nullptr) {
            at = end;
            break;
        }
        const uint8_t* next = at + 1;
        while (next < end && *next == 0xFF) {
            ++next;
        }
        if (next == end) {
            at = end;
            break;
        }
        if (*next != 0x00 && (*next < 0xD0 || *next > 0xD7)) {
            break;
        }
        at = next + 1;
    }
    const unsigned long long blocks =
        (unsigned long long)info.MCUs_per_row * info.MCU_rows_in_scan * (unsigned long long)info.blocks_in_MCU;
    // The decoder may already hold a few bytes of the data in its bit buffer.
    const unsigned long long bits = (unsigned long long)(at - start + 8) * 8;
    return bits >= blocks;
}

void SetWhy(std::string* why, std::string text)
{
    if (why) {
        *why = std::move(text);
    }
}

// Runs the decoder up to the header and, when rgb is given, through all lines. The caller's
// objects live outside this frame, so the jump back on an error skips no destructor.
bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* rgb, int* width, int* height, std::string* why)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.emit_message = OnJpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (rgb) {
            std::vector<uint8_t>().swap(*rgb);
        }
        SetWhy(why, error.dataMissing  ? "it is cut off"
                    : error.headerRead ? "it is damaged"
                                       : "it is not a JPEG picture");
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        SetWhy(why, "it is not a JPEG picture");
        return false;
    }
    error.headerRead = true;
    *width = int(info.image_width);
    *height = int(info.image_height);
    if (rgb) {
        if (!IsCameraImageSize(info.image_width, info.image_height)) {
            jpeg_destroy_decompress(&info);
            SetWhy(why, OversizedImageText(info.image_width, info.image_height));
            return false;
        }
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        if (info.output_components != 3) {
            jpeg_destroy_decompress(&info);
            SetWhy(why, "it is not a colour JPEG picture");
            return false;
        }
        // The whole picture's buffer is taken once, when the data can fill it, and its lines are
        // decoded into it: never copied, never held twice. A file whose data cannot is refused
        // here, having taken nothing for its lines; reserving what any header claims would take
        // it for a small file, and some allocators fill in memory for all of it. A file that
        // ends early anyway fails at its first missing line.
        if (!DataCanFillPicture(info)) {
            jpeg_destroy_decompress(&info);
            SetWhy(why, "it is cut off");
            return false;
        }
        const size_t stride = size_t(info.output_width) * 3;
        rgb->reserve(stride * info.output_height);
        while (info.output_scanline < info.output_height) {
            rgb->resize(rgb->size() + stride);
            JSAMPROW row = rgb->data() + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        *width = int(info.output_width);
        *height = int(info.output_height);
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool ReadJpegSize(const uint8_t* data, size_t size, int& width, int& height)
{
    return data && size > 0 && Decode(data, size, nullptr, &width, &height, nullptr);
}

bool DecodeJpegRgb(const uint8_t* data, size_t size, std::vector<uint8_t>& rgb, int& width, int& height,
                   std::string* why)
{
    rgb.clear();
    if (!data || size == 0) {
        SetWhy(why, "it is empty");
        return false;
    }
    // Checked before the decoder runs: a cut file's missing end is not always met as an early end
    // of data (the bytes after the cut may be padding).
    int headerWidth = 0;
    int headerHeight = 0;
    if (ReadJpegSize(data, size, headerWidth, headerHeight) && IsCameraImageSize(headerWidth, headerHeight) &&
        !EndsWithEndOfImage(data, size)) {
        SetWhy(why, "it is cut off");
        return false;
    }
    return Decode(data, size, &rgb, &width, &height, why);
}
