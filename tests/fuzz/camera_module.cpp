// A camera module's answers into the camera-control library: the simulated module reports the
// exposure-compensation range and the image-size texts the input gives, and the library sets a
// compensation and lists the sizes, as the program would.
//
// Input: lower, upper, ev (three doubles, native byte order), steps (uint32), the current size
// (one byte), then the size texts separated by '\n'.
#include "Dovetal/dovetal.h"
#include "platform/camera/cameramodule.h"
#include "sim/camera/simcameracontrol.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

ISimCameraControl* Control()
{
    static ISimCameraControl* const control = []() -> ISimCameraControl* {
        const std::string path =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/NkCam/D5300/Type0011.md3";
        // Held loaded for the whole run, so that the library opens this same simulated camera.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto function =
            module ? reinterpret_cast<SimCameraControlFunction>(dlsym(module, kSimCameraControlSymbol)) : nullptr;
        return function ? function() : nullptr;
    }();
    return control;
}

template <typename T>
T Take(const uint8_t*& data, size_t& size)
{
    T value{};
    const size_t n = std::min(size, sizeof(T));
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ISimCameraControl* sim = Control();
    if (sim == nullptr) {
        __builtin_trap();  // the simulated module must be beside the harness
    }
    const double lower = Take<double>(data, size);
    const double upper = Take<double>(data, size);
    const double ev = Take<double>(data, size);
    const uint32_t steps = Take<uint32_t>(data, size) % 1000;
    const uint8_t current = Take<uint8_t>(data, size);
    std::vector<std::string> texts;
    const std::string rest(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= rest.size() && texts.size() < 64;) {
        const size_t end = std::min(rest.find('\n', start), rest.size());
        texts.push_back(rest.substr(start, end - start));
        start = end + 1;
    }

    sim->Reset();
    sim->SetRange(maid::kCapExposureComp, lower, upper, steps);
    sim->SetTexts(maid::kCapImageSize, texts, current);
    if (DVT_OpenDevice(CameraD5300) == 1) {
        DVT_SetExposureComp(ev);
        CameraModeEntry* items = nullptr;
        int count = 0;
        int selected = 0;
        if (DVT_GetImageSize(&items, &count, &selected) == 1) {
            DVT_DeleteSetModeList(&items);
        }
        DVT_CloseDevice();
    }
    return 0;
}
