#pragma once
// JPEG files made and read with libjpeg alone, for the tests and benchmarks of the program's own
// decoder: pictures in the codings a file may use, and the samples libjpeg itself gives.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

struct JpegCoding {
    int quality = 95;
    bool grey = false;
    bool progressive = false;
    int restartRows = 0;
    bool arithmetic = false;
};

// Encodes width x height lines, each filled by `line` (R, G, B, or one grey sample a pixel).
inline std::string EncodeJpegLines(int width, int height, const JpegCoding& coding,
                                   const std::function<void(int y, uint8_t* row)>& line)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = coding.grey ? 1 : 3;
    info.in_color_space = coding.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, coding.quality, TRUE);
    if (coding.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = coding.restartRows;
    info.arith_code = coding.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * size_t(info.input_components));
    while (info.next_scanline < info.image_height) {
        line(int(info.next_scanline), row.data());
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(out), outSize);
    std::free(out);
    return jpeg;
}

// libjpeg's own plain decode to R, G, B: the whole picture's buffer taken at once, every line
// decoded into it, warnings ignored (a file whose data ends early is padded with grey).
inline std::vector<uint8_t> DecodeJpegWithLibjpeg(const std::string& jpeg)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    error.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 3;
    std::vector<uint8_t> rgb(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgb;
}
