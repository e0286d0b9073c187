/*
 * Builds small pictures in memory and turns them into JPEG files for tests to load. TestImage
 * keeps its pixels in one packed array, and WriteTestJpeg compresses that row by row. JpegSaying
 * writes such a file, patches the size in its header and writes it again, so a picture can claim
 * large dimensions without holding that many pixels.
 */
#pragma once
// Pictures for the image tests: R, G, B rows from the top, written as JPEG with libjpeg or as BMP
// with the program's own writer.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    TestImage(int w, int h, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0) : width(w), height(h)
    {
        for (int i = 0; i < w * h; ++i)
            rgb.insert(rgb.end(), {r, g, b});
    }
    // Three bytes a pixel, rows without padding: in a picture 4 wide, (1, 2) is pixel 9 and starts
    // at byte 27. Nothing checks x and y, so the caller keeps them inside the picture.
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t* pixel = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        pixel[0] = r;
        pixel[1] = g;
        pixel[2] = b;
    }
    // Columns left..right - 1, rows top..bottom - 1.
    void Fill(int left, int top, int right, int bottom, uint8_t r, uint8_t g, uint8_t b)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                Set(x, y, r, g, b);
    }
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

inline bool WriteTestJpeg(const std::string& path, const TestImage& image, int quality = 95)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the colour space set above and would overwrite the quality, so this
    // call stays between the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(image.At(0, int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// A small JPEG (a few hundred bytes) whose header says it is width x height pixels; empty when it
// cannot be written.
inline std::string JpegSaying(const std::string& path, int width, int height)
{
    if (!WriteTestJpeg(path, TestImage(16, 16, 128, 128, 128)))
        return {};
    std::string jpeg;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            jpeg.append(buffer, read);
        std::fclose(file);
    }
    // The baseline frame header: marker, two length bytes, one precision byte, then height and
    // width, high byte first. A height of 1000 becomes 03 E8 at offsets 5 and 6. The check covers
    // offset 8, the last byte patched.
    const size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos || frame + 9 > jpeg.size())
        return {};
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return {};
    const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
    // fclose comes first in the condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && written ? jpeg : std::string();
}
