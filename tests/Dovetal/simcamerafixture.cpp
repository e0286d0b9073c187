/*
 * Gives the camera tests their surroundings: the simulated module, a clock for the library, a
 * scratch folder, and small text and file helpers. SimModule opens the same module file as the
 * library, so both share one loaded instance and the test can steer and inspect what the library
 * talks to. Paths start from the running program's folder.
 */
#include "tests/Dovetal/simcamerafixture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// A camera module that reports into the stack of a call that has returned shows only with the
// address sanitizer's use-after-return detection, which is off unless asked for.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "detect_stack_use_after_return=1";
}
#endif

// The library takes its time from the host that offers this function.
extern "C" __attribute__((visibility("default"))) IClock* DovetalHostClock()
{
    return &GetClock();
}

std::string ProgramFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::string ModulePath(int model)
{
    static const char* const kModules[] = {"D5100/Type0005", "D5200/Type0009", "D5300/Type0011", "D5500/Type0016",
                                           "D7500/Type0021"};
    // model indexes the table directly and must be 0 to 4; 3 gives NkCam/D5500/Type0016.md3.
    return ProgramFolder() + "/NkCam/" + kModules[model] + ".md3";
}

SimModule::SimModule(int model) : m_path(ModulePath(model))
{
    m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        ADD_FAILURE() << "cannot load " << m_path << ": " << dlerror();
        return;
    }
    const auto control = reinterpret_cast<SimCameraControlFunction>(dlsym(m_handle, kSimCameraControlSymbol));
    m_control = control != nullptr ? control() : nullptr;
    if (m_control == nullptr) {
        ADD_FAILURE() << "no control in " << m_path;
        return;
    }
    // A module that was already loaded keeps its earlier state, so each SimModule starts by
    // clearing it.
    m_control->Reset();
}

SimModule::~SimModule()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

bool SimModule::ReleaseAndCheckLoaded()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
        m_handle = nullptr;
        // The control lives inside the module and must not be used once the handle is gone.
        m_control = nullptr;
    }
    // RTLD_NOLOAD finds the module only if someone still holds it. A hit adds a reference, which
    // is given back below.
    void* again = dlopen(m_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (again == nullptr) {
        return false;
    }
    dlclose(again);
    return true;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dovetal-XXXXXX").string();
    // mkdtemp writes the final name into pattern. On failure m_path stays empty, and the
    // destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

TempFolder::~TempFolder()
{
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

std::u16string TempFolder::Wide() const
{
    return ::Wide(m_path);
}

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty string; Exists tells the two apart.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> FolderContents(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting makes comparisons repeatable.
    std::sort(names.begin(), names.end());
    return names;
}
