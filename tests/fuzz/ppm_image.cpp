// A camera image file read through the decoder chooser: a binary PPM, as the synthetic images of
// the tests and the simulated camera are. Reads the size, corners and the embedded images.
#include "platform/raw/rawdecoder.h"
#include "tests/fuzz/fuzzinput.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only the PPM back-end: the raw converter is a library of its own, not fuzzed here.
    if (size < 2 || data[0] != 'P' || data[1] != '6') {
        return 0;
    }
    const std::string path = FuzzInputFile("image.nef", data, size);
    std::unique_ptr<IRawDecoder> decoder = CreateRawDecoder(path);
    if (!decoder || !decoder->Open(path)) {
        return 0;
    }
    int width = 0;
    int height = 0;
    if (decoder->GetImageSize(width, height) && width > 0 && height > 0) {
        std::vector<uint16_t> samples(4 * 4 * 3);
        decoder->ReadRect(0, 0, std::min(width, 4), std::min(height, 4), samples.data(), samples.size());
        decoder->ReadRect(width - 1, height - 1, width, height, samples.data(), samples.size());
    }
    const int embedded = decoder->GetEmbeddedCount();
    for (int index = 1; index <= embedded && index <= 4; ++index) {
        if (decoder->GetEmbeddedSize(index, width, height) && width > 0 && height > 0) {
            std::vector<uint8_t> bytes(2 * 2 * 3);
            decoder->ReadEmbeddedRect(index, 0, 0, std::min(width, 2), std::min(height, 2), bytes.data(), bytes.size());
        }
    }
    decoder->Close();
    return 0;
}
