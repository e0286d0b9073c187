#pragma once
// Camera-control library: 38 C exports that open a camera through its maker's camera module,
// read and set its options and capture images into files. The host loads the library at run time
// and binds the exports by name. Every export returns 1 for success and 0 for failure; calls from
// any thread are taken one at a time.

#include <cstdint>

#define DVT_API extern "C" __attribute__((visibility("default")))

// One item of a mode list: value is given back unchanged to the matching setter.
struct CameraModeEntry {
    int32_t value;
    char name[32];  // NUL-terminated, at most 31 characters
};
static_assert(sizeof(CameraModeEntry) == 36);

// Image kind of a capture.
enum CaptureQuality : int32_t {
    CaptureJpegBasic = 0,
    CaptureJpegNormal = 1,
    CaptureJpegFine = 2,
    CaptureRaw = 3,
    CaptureRawJpegBasic = 4,
    CaptureRawJpegNormal = 5,
    CaptureRawJpegFine = 6,
};

// Camera model whose module is loaded.
enum CameraModel : int32_t {
    CameraD5100 = 0,
    CameraD5200 = 1,
    CameraD5300 = 2,
    CameraD5500 = 3,
    CameraD7500 = 4,
};

// Folder and file names are NUL-terminated UTF-16; name buffer sizes count characters.
DVT_API int DVT_OpenDevice(int model);
DVT_API int DVT_CloseDevice();
DVT_API int DVT_CaptureImage(const char16_t* folder, int quality, char16_t* jpegName, int jpegNameChars,
                             char16_t* rawName, int rawNameChars);
DVT_API int DVT_SetWBMode(int value);
DVT_API int DVT_SetShutterSpeed(int index);
DVT_API int DVT_SetISO(int index);
DVT_API int DVT_SetFNumber(int index);
DVT_API int DVT_SetLockCamera(int lock);
DVT_API int DVT_GetWBModeList(CameraModeEntry** items, int* count, int* current);
DVT_API int DVT_GetShutterSpeedList(CameraModeEntry** items, int* count, int* current);
DVT_API int DVT_GetISOList(CameraModeEntry** items, int* count, int* current);
DVT_API int DVT_GetFNumberList(CameraModeEntry** items, int* count, int* current);
DVT_API int DVT_DeleteSetModeList(CameraModeEntry** items);  // always 1
DVT_API int DVT_SetAFMode(int mode);
DVT_API int DVT_AutoFocus();
DVT_API int DVT_SetFocusAreaMode(int index);
DVT_API int DVT_SetImageSize(int index);
DVT_API int DVT_GetFocusAreaMode(CameraModeEntry** items, int* count, int* current);
DVT_API int DVT_GetImageSize(CameraModeEntry** items, int* count, int* current);
DVT_API int DVT_SetAutoDistortion(int value);
DVT_API int DVT_SetCameraInclinationMode(int on);
DVT_API int DVT_SetMeteringMode(int mode);
DVT_API int DVT_GetExposureStatus(double* status);
DVT_API int DVT_SetExposureMode(int index);
DVT_API int DVT_SetEnableBracketing(int on);
DVT_API int DVT_SetIsoControl(int on);
DVT_API int DVT_SetNoiseReduction(int on);
DVT_API int DVT_SetNoiseReductionHighISO(int value);
DVT_API int DVT_SetImageColorSpace(int value);
DVT_API int DVT_SetActiveDLighting(int value);
DVT_API int DVT_SetHDRMode(int value);
DVT_API int DVT_SetShootingMode(int index);
DVT_API int DVT_SetEVInterval(int index);
DVT_API int DVT_PreCapture();
DVT_API int DVT_SetPictureControl(int index);
DVT_API int DVT_SetExposureComp(double ev);
DVT_API int DVT_SetCompressionLevel(int quality);
DVT_API int DVT_GetCompressionLevelList(CameraModeEntry** items, int* count, int* current);

// The library waits on the clock that the host process offers through a C function named
// "DovetalHostClock" in its dynamic symbol table, returning an IClock*; a host without it (the
// program) gives the system clock. Tests offer a FakeClock so that time-outs pass at once.
inline constexpr char kDovetalHostClockSymbol[] = "DovetalHostClock";
