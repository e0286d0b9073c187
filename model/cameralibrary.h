#pragma once
// The camera-control library Dovetal, loaded at run time and reached only through a table of its
// 38 exports bound by name. The library is loaded by absolute path from the library folder (the
// program's own folder unless a test names another), never through the search path.

#include <string>

#include "Dovetal/dovetal.h"
#include "platform/dllloader.h"

// The exports in table order.
#define QV_CAMERA_LIBRARY_ENTRIES(X) \
    X(DVT_OpenDevice)                \
    X(DVT_CloseDevice)               \
    X(DVT_CaptureImage)              \
    X(DVT_SetWBMode)                 \
    X(DVT_SetShutterSpeed)           \
    X(DVT_SetISO)                    \
    X(DVT_SetFNumber)                \
    X(DVT_SetLockCamera)             \
    X(DVT_GetWBModeList)             \
    X(DVT_GetShutterSpeedList)       \
    X(DVT_GetISOList)                \
    X(DVT_GetFNumberList)            \
    X(DVT_DeleteSetModeList)         \
    X(DVT_SetAFMode)                 \
    X(DVT_AutoFocus)                 \
    X(DVT_SetFocusAreaMode)          \
    X(DVT_SetImageSize)              \
    X(DVT_GetFocusAreaMode)          \
    X(DVT_GetImageSize)              \
    X(DVT_SetAutoDistortion)         \
    X(DVT_SetCameraInclinationMode)  \
    X(DVT_SetMeteringMode)           \
    X(DVT_GetExposureStatus)         \
    X(DVT_SetExposureMode)           \
    X(DVT_SetEnableBracketing)       \
    X(DVT_SetIsoControl)             \
    X(DVT_SetNoiseReduction)         \
    X(DVT_SetNoiseReductionHighISO)  \
    X(DVT_SetImageColorSpace)        \
    X(DVT_SetActiveDLighting)        \
    X(DVT_SetHDRMode)                \
    X(DVT_SetShootingMode)           \
    X(DVT_SetEVInterval)             \
    X(DVT_SetPictureControl)         \
    X(DVT_SetExposureComp)           \
    X(DVT_PreCapture)                \
    X(DVT_SetCompressionLevel)       \
    X(DVT_GetCompressionLevelList)

class CCameraLibrary {
public:
    static constexpr const char* kLibraryFileName = "libDovetal.so";
    static constexpr int kEntryCount = 38;

    CCameraLibrary();
    ~CCameraLibrary();
    CCameraLibrary(const CCameraLibrary&) = delete;
    CCameraLibrary& operator=(const CCameraLibrary&) = delete;

    // 1 when the library was loaded and all 38 entries bound; 0 when it was already bound (nothing
    // changes), cannot be loaded or lacks an export (then it is freed again).
    int Load();
    // Closes the camera through the bound library and frees it; clears every entry. Always 1.
    int Unload();

    bool IsBound() const { return m_module.IsLoaded(); }
    // The folder the library is loaded from, ending in '/'.
    void SetLibraryFolder(const std::string& folder) { m_folder = folder; }
    const std::string& GetLibraryFolder() const { return m_folder; }

    // Calls an entry when the library is bound and the entry is set; otherwise the call counts as
    // having returned 0.
    template <typename Function, typename... Args>
    int Call(Function CCameraLibrary::*entry, Args... args) const
    {
        const Function function = this->*entry;
        if (!IsBound() || function == nullptr)
            return 0;
        return function(args...);
    }

#define QV_CAMERA_ENTRY_MEMBER(name) decltype(&::name) name = nullptr;
    QV_CAMERA_LIBRARY_ENTRIES(QV_CAMERA_ENTRY_MEMBER)
#undef QV_CAMERA_ENTRY_MEMBER

private:
    void ClearEntries();

    CDllLoader m_module;
    std::string m_folder;
};
