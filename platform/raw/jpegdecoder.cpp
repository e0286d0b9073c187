#include "platform/raw/jpegdecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr) {}

// Runs the decoder up to the header and, when rgb is given, through all lines. The caller's
// objects live outside this frame, so the jump back on an error skips no destructor.
bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* rgb, int* width, int* height)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = OnJpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (rgb) {
            rgb->clear();
        }
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    *width = int(info.image_width);
    *height = int(info.image_height);
    if (rgb) {
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        if (info.output_components != 3) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        const size_t stride = size_t(info.output_width) * 3;
        rgb->assign(stride * info.output_height, 0);
        while (info.output_scanline < info.output_height) {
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
    return data && size > 0 && Decode(data, size, nullptr, &width, &height);
}

bool DecodeJpegRgb(const uint8_t* data, size_t size, std::vector<uint8_t>& rgb, int& width, int& height)
{
    rgb.clear();
    return data && size > 0 && Decode(data, size, &rgb, &width, &height);
}
