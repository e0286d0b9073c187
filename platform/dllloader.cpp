/*
 * Opens one shared library and owns its handle until Free or destruction. Load supplies the
 * program's folder and LoadFromFolder does the checks, from the cheap ones on the text to those on
 * the file, before the library is opened. Symbol lookups yield nullptr while nothing is loaded.
 */
#include "platform/dllloader.h"

#include "platform/programfolder.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <sys/stat.h>

CDllLoader::~CDllLoader()
{
    Free();
}

HRESULT CDllLoader::Load(const std::string& fileName)
{
    if (m_module != nullptr) {
        return S_FALSE;
    }
    const std::string folder = GetProgramFolder();
    if (folder.empty()) {
        return E_FAIL;
    }
    return LoadFromFolder(folder, fileName);
}

HRESULT CDllLoader::LoadFromFolder(const std::string& folder, const std::string& fileName)
{
    if (m_module != nullptr) {
        return S_FALSE;
    }
    // A bare file name only: a name with a folder part could reach outside the program's folder.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == ".." ||
        folder.empty() || folder.front() != '/' || folder.back() != '/') {
        return E_INVALIDARG;
    }
    // PATH_MAX includes the terminating null, so a path of exactly that length is already too
    // long.
    if (folder.size() + fileName.size() >= PATH_MAX) {
        return HresultFromWin32(ERROR_BUFFER_OVERFLOW);
    }
    const std::string path = folder + fileName;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? HresultFromWin32(ERROR_MOD_NOT_FOUND) : E_FAIL;
    }
    if (!S_ISREG(info.st_mode)) {
        return E_INVALIDARG;
    }
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's symbols out of later lookups by others.
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return m_module != nullptr ? S_OK : E_FAIL;
}

void CDllLoader::Free()
{
    if (m_module != nullptr) {
        dlclose(m_module);
        // Clearing the handle keeps the destructor from closing it twice and lets the object load
        // again.
        m_module = nullptr;
    }
}

void* CDllLoader::GetProcAddress(const char* name) const
{
    if (m_module == nullptr || name == nullptr) {
        return nullptr;
    }
    return dlsym(m_module, name);
}
