// A JPEG image (a camera's embedded preview) into the size reader and the decoder.
#include "platform/raw/jpegdecoder.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0;
    int height = 0;
    if (!ReadJpegSize(data, size, width, height)) {
        return 0;
    }
    // A whole picture decodes to width x height x 3 bytes: keep the fuzzer to images a camera makes.
    if (static_cast<long long>(width) * height > 4096LL * 4096LL) {
        return 0;
    }
    std::vector<uint8_t> rgb;
    DecodeJpegRgb(data, size, rgb, width, height);
    return 0;
}
