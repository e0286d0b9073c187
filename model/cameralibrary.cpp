/*
 * Binds the camera library's exports to member function pointers and releases them again. Load
 * fills the whole table or leaves it cleared, Unload closes the device before freeing the module,
 * and Call in the class checks the same state, so unbound calls end in 0.
 */
#include "model/cameralibrary.h"

#include <cstdio>

#include "platform/programfolder.h"

namespace {

template <typename Function>
bool Bind(const CDllLoader& module, const char* name, Function& entry)
{
    entry = module.GetFunction<Function>(name);
    return entry != nullptr;
}

void WriteDebugText(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

CCameraLibrary::CCameraLibrary() : m_folder(GetProgramFolder()) {}

CCameraLibrary::~CCameraLibrary()
{
    Unload();
}

void CCameraLibrary::ClearEntries()
{
#define QV_CAMERA_ENTRY_CLEAR(name) name = nullptr;
    QV_CAMERA_LIBRARY_ENTRIES(QV_CAMERA_ENTRY_CLEAR)
#undef QV_CAMERA_ENTRY_CLEAR
}

int CCameraLibrary::Load()
{
    if (IsBound())
        return 0;
    ClearEntries();
    if (m_folder.empty() || m_module.LoadFromFolder(m_folder, kLibraryFileName) != S_OK) {
        WriteDebugText(std::string(kLibraryFileName) + "のロードに失敗しました\n");
        return 0;
    }
    // The first missing export ends the binding: a library without all of them is never used.
#define QV_CAMERA_ENTRY_BIND(name)                                       \
    if (!Bind(m_module, #name, name)) {                                  \
        WriteDebugText(std::string(#name) + "の GetProcAddress に失敗\n"); \
        m_module.Free();                                                 \
        ClearEntries();                                                  \
        return 0;                                                        \
    }
    // Expands to one block per export, where the entry's own name is both the string looked up and
    // the member filled.
    QV_CAMERA_LIBRARY_ENTRIES(QV_CAMERA_ENTRY_BIND)
#undef QV_CAMERA_ENTRY_BIND
    return 1;
}

int CCameraLibrary::Unload()
{
    if (IsBound()) {
        // Must precede Free, because the function lives in the module being released.
        Call(&CCameraLibrary::DVT_CloseDevice);
        m_module.Free();
    }
    ClearEntries();
    return 1;
}
