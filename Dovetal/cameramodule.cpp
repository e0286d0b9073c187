/*
 * Finds the model's module file below the host program's folder, loads it and opens the camera
 * through it. OpenCamera runs LoadCameraModule, then opens the module node and its first child as
 * the source. The result lives in the one static state that CameraState returns. CloseCamera
 * undoes it in reverse order and also cleans up after a partly finished OpenCamera.
 */
#include "Dovetal/cameramodule.h"

#include "platform/camera/cameramodule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <optional>
#include <vector>

using namespace maid;

namespace {

// The folder of the host program without a trailing separator ("" for the root folder).
std::optional<std::string> ProgramFolder()
{
    std::vector<char> path(512);
    for (;;) {
        // readlink cuts a long path without saying so and adds no terminator, so a filled buffer
        // may be incomplete and is doubled, from 512 to 1024 and so on.
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<size_t>(length) < path.size()) {
            const std::string exe(path.data(), static_cast<size_t>(length));
            return exe.substr(0, exe.rfind('/'));
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

OpenCameraState& CameraState()
{
    static OpenCameraState state;
    return state;
}

std::string CameraModulePath(const std::string& programFolder, int model)
{
    static const char* const kModules[] = {
        "/NkCam/D5100/Type0005.md3", "/NkCam/D5200/Type0009.md3", "/NkCam/D5300/Type0011.md3",
        "/NkCam/D5500/Type0016.md3", "/NkCam/D7500/Type0021.md3",
    };
    if (model < 0 || model > 4) {
        return {};
    }
    return programFolder + kModules[model];
}

bool LoadCameraModule(int model)
{
    ModuleBinding& binding = CameraState().binding;
    // With a module already loaded this fails and leaves that module as it is.
    if (binding.handle != nullptr) {
        return false;
    }
    const std::optional<std::string> folder = ProgramFolder();
    const std::string path = folder ? CameraModulePath(*folder, model) : std::string();
    binding.entry = nullptr;
    if (path.empty()) {
        return false;
    }
    binding.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (binding.handle == nullptr) {
        return false;
    }
    binding.entry = reinterpret_cast<EntryPoint>(dlsym(binding.handle, kEntryPointName));
    if (binding.entry == nullptr) {
        dlclose(binding.handle);
        binding.handle = nullptr;
        return false;
    }
    return true;
}

int OpenCamera(int model)
{
    OpenCameraState& state = CameraState();
    if (!LoadCameraModule(model)) {
        return 0;
    }
    state.module = OpenNode(state.binding, nullptr, 0);
    if (!state.module) {
        CloseCamera();
        return 0;
    }
    if (HasCapabilityOperation(*state.module, kCapModuleType, kOpSet)) {
        CallModule(state.module->object, kCommandCapSet, kCapModuleType, kDataUnsigned, 1);
    }
    std::vector<uint32_t> ids;
    if (!ListChildren(*state.module, ids) || ids.empty()) {
        CloseCamera();
        return 0;
    }
    NodeHolder source = OpenNode(state.binding, state.module.get(), ids.front());
    if (!source) {
        CloseCamera();
        return 0;
    }
    // A plain pointer to the node that children owns from the next line on; it stays valid until
    // CloseCamera releases the module node.
    state.source = source.get();
    state.module->children.push_back(std::move(source));
    // A failed open leaves nothing open, so that the next open can start clean.
    if ((model == 3 || model == 4) && !SetUnsignedCapability(*state.source, kCapRemoteMode, 1)) {
        CloseCamera();
        return 0;
    }
    return 1;
}

int CloseCamera()
{
    OpenCameraState& state = CameraState();
    if (state.module) {
        // This call needs the camera's node still open, and CloseNode below closes the children
        // too.
        if (state.source != nullptr) {
            SetBooleanCapability(*state.source, kCapLockCamera, 0);
        }
        CloseNode(*state.module);
        ReleaseNode(state.module);
    }
    state.source = nullptr;
    // Unloaded last, because closing the nodes still calls into the module. The emptied binding
    // lets LoadCameraModule run again.
    if (state.binding.handle != nullptr) {
        dlclose(state.binding.handle);
    }
    state.binding = ModuleBinding{};
    return 1;
}
