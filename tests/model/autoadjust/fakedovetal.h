/*
 * Loading the library by its full path gives the test its own reference to it, and the state
 * object is fetched through an exported function and emptied, so each test starts without old
 * calls or scripts. Check IsOpen() before State(), which dereferences the pointer unconditionally.
 */
#pragma once
// Opens a stand-in libDovetal.so of the test tree for the test itself, so that its script and
// record stay alive while the code under test loads and frees it.

#include <dlfcn.h>

#include <string>
#include <vector>

#include "model/cameralibrary.h"
#include "platform/programfolder.h"
#include "tests/model/autoadjust/fakedovetal/fakecamera.h"

class FakeDovetal {
public:
    explicit FakeDovetal(const char* subfolder = "fakedovetal38")
        : m_folder(GetProgramFolder() + subfolder + "/"),
          m_handle(dlopen((m_folder + CCameraLibrary::kLibraryFileName).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle != nullptr) {
            const auto function = reinterpret_cast<FakeCameraStateFunction>(dlsym(m_handle, kFakeCameraStateExport));
            m_state = function != nullptr ? function() : nullptr;
        }
        if (m_state != nullptr)
            m_state->Reset();
    }
    ~FakeDovetal()
    {
        // Drops only this object's reference; the loader unmaps the library once no other is left.
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    FakeDovetal(const FakeDovetal&) = delete;
    FakeDovetal& operator=(const FakeDovetal&) = delete;

    const std::string& Folder() const { return m_folder; }
    FakeCameraState& State() { return *m_state; }
    bool IsOpen() const { return m_state != nullptr; }

    static std::vector<CameraModeEntry> List(std::initializer_list<const char*> names)
    {
        std::vector<CameraModeEntry> list;
        for (const char* name : names) {
            CameraModeEntry entry{};
            // Values count from 0 in the order given: List({"A", "B"}) yields 0 and 1.
            entry.value = int(list.size());
            std::snprintf(entry.name, sizeof entry.name, "%s", name);
            list.push_back(entry);
        }
        return list;
    }

private:
    // Must stay declared before m_handle, whose initializer builds the library path from it.
    std::string m_folder;
    void* m_handle = nullptr;
    FakeCameraState* m_state = nullptr;
};
