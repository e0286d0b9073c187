// The white-balance pass's parameter file (b_ColorParam) into its reader, and written back.
#include "Tintrel/colorparams.h"
#include "tests/fuzz/fuzzinput.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile("b_ColorParamW01.dat", data, size);
    auto params = std::make_unique<ColorParams>();
    if (ReadColorParams(path, *params) == 0) {
        WriteColorParams(FuzzFolder() / "written.dat", *params, params->reference);
    }
    return 0;
}
