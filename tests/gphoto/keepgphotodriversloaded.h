#pragma once
// libgphoto2 loads its camera and port drivers at every camera opening and unloads them again;
// some keep a few bytes each. Held loaded for the whole run, they stay nameable for the leak
// checker, which is told to leave libgphoto2's own allocations alone (gphoto.lsan).

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

class KeepGphotoDriversLoaded : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (const char* drivers : {"libgphoto2", "libgphoto2_port"}) {
            const std::filesystem::path root = std::filesystem::path(QUILVANE_GPHOTO_LIBDIR) / drivers;
            std::error_code error;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
                if (entry.path().extension() == ".so") {
                    dlopen(entry.path().c_str(), RTLD_NOW | RTLD_NODELETE);
                }
            }
        }
    }
};

