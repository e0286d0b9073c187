#pragma once
// One shared library that ships beside the program. It is always loaded by absolute path from the
// program's own folder, never through the library search path or the current directory.

#include "platform/hresult.h"

#include <string>

class CDllLoader {
public:
    CDllLoader() = default;
    virtual ~CDllLoader();
    CDllLoader(const CDllLoader&) = delete;
    CDllLoader& operator=(const CDllLoader&) = delete;

    // S_OK when loaded now; S_FALSE when this object already holds a module (nothing loaded);
    // HresultFromWin32(ERROR_BUFFER_OVERFLOW) when the full path is too long; E_INVALIDARG for a
    // name that is empty or names a folder; HresultFromWin32(ERROR_MOD_NOT_FOUND) when no such
    // file exists; E_FAIL when the file exists but cannot be loaded.
    HRESULT Load(const std::string& fileName);
    // The same from a given folder (ending in '/'); used by Load and by tests.
    HRESULT LoadFromFolder(const std::string& folder, const std::string& fileName);

    bool IsLoaded() const { return m_module != nullptr; }
    void Free();

    // The address of an exported symbol, or nullptr.
    void* GetProcAddress(const char* name) const;

    template <typename Function>
    Function GetFunction(const char* name) const
    {
        return reinterpret_cast<Function>(GetProcAddress(name));
    }

private:
    void* m_module = nullptr;
};
