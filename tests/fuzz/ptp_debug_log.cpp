// A camera's debug log into the fixture reader, and the fixture it makes into the file reader.
#include "sim/ptpcamera/ptpfixturefile.h"
#include "tests/fuzz/fuzzinput.h"
#include "tools/ptp-fixture/ptpdebuglog.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream log(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> notes;
    if (const std::optional<PtpCameraFixture> camera = ReadPtpDebugLog(log, notes)) {
        const std::string text = FormatFixture(*camera, "", "");
        const std::string path = FuzzInputFile("camera.fixture", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        std::string error;
        if (!ReadFixtureFile(path, error)) {
            __builtin_trap();  // what the writer writes, the reader must read
        }
    }
    return 0;
}
