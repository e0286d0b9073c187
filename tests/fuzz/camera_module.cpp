// A camera module's answers into the camera-control library: the simulated module reports the
// exposure-compensation range and the image-size texts the input gives, and the library sets a
// compensation and lists the sizes, as the program would.
//
// Input: lower, upper, ev (three doubles, native byte order), steps (uint32), the current size
// (one byte), then the size texts separated by '\n'.
#include "Dovetal/dovetal.h"
#include "platform/camera/cameramodule.h"
#include "sim/camera/simcameracontrol.h"
#include "tests/fuzz/fuzzinput.h"

#include <dlfcn.h>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ISimCameraControl* sim = Control();
    if (sim == nullptr) {
        __builtin_trap();  // the simulated module must be beside the harness
    }
    double lower = 0.0;
    double upper = 0.0;
    double ev = 0.0;
    uint32_t steps = 0;
    uint8_t current = 0;
    TakeInput(lower, data, size);
    TakeInput(upper, data, size);
    TakeInput(ev, data, size);
    TakeInput(steps, data, size);
    TakeInput(current, data, size);
    steps %= 1000;
    const std::vector<std::string> texts = SplitInput(data, size, '\n', 64);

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
