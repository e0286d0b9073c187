/*
 * Turns the C exports into calls of the library's camera functions, with 1 or 0 as the usual
 * result. An export goes through Gated, which runs its body under the one shared call gate, and
 * those that need an open camera go through OnCamera, which also looks the camera up. The small
 * setters and list getters below differ in the capability they name and in the kind of value they
 * send. Lists handed out by the getters go back through DVT_DeleteSetModeList.
 */
#include "Dovetal/dovetal.h"

#include "Dovetal/callgate.h"
#include "Dovetal/cameracapture.h"
#include "Dovetal/cameramodule.h"
#include "Dovetal/camerasettings.h"

using namespace maid;

namespace {

// The single static object of the library. Its destructor closes a camera that the host left open,
// and the gate, being a member, still exists while that destructor's body runs.
class Library {
public:
    Library() { CameraState(); }  // built first, so that it outlives the close below
    ~Library() { CloseCamera(); }
    CallGate gate;
};

Library g_library;

template <typename Body>
int Gated(Body body)
{
    return RunGated(g_library.gate, body);
}

// Runs body on the open camera; 0 while none is open.
template <typename Body>
int OnCamera(Body body)
{
    // The camera pointer is read inside the gated body. Read before it, the pointer could be stale
    // by the time body runs, because another thread's DVT_CloseDevice may come in between.
    return Gated([&] {
        CameraNode* source = CameraState().source;
        return source != nullptr ? body(*source) : 0;
    });
}

// index is the value field of an entry from the matching list export: DVT_SetISO takes what
// DVT_GetISOList gave.
int SetTextIndex(uint32_t capability, int index)
{
    return OnCamera([&](CameraNode& source) { return SetTextEnumIndex(source, capability, index); });
}

int SetValueIndex(uint32_t capability, int index)
{
    return OnCamera([&](CameraNode& source) { return SetValueEnumIndex(source, capability, index); });
}

int SetFlag(uint32_t capability, int on)
{
    return OnCamera([&](CameraNode& source) { return SetBooleanCapability(source, capability, on) ? 1 : 0; });
}

// The cast keeps the bits, so a negative value arrives as a large number: -1 becomes 4294967295.
int SetUnsigned(uint32_t capability, int value)
{
    return OnCamera([&](CameraNode& source) {
        return SetUnsignedCapability(source, capability, static_cast<uint32_t>(value)) ? 1 : 0;
    });
}

// The list stored through items belongs to the host until it passes it to DVT_DeleteSetModeList.
int GetList(uint32_t capability, CameraModeEntry** items, int* count, int* current)
{
    return OnCamera([&](CameraNode& source) { return BuildModeList(source, capability, items, count, current); });
}

}  // namespace

// Gives 0 while a module is still loaded, so a second open needs DVT_CloseDevice first. The test
// is on the module's handle and not on source, because the two are separate parts of the camera
// state.
DVT_API int DVT_OpenDevice(int model)
{
    return Gated([&] { return CameraState().binding.handle != nullptr ? 0 : OpenCamera(model); });
}

DVT_API int DVT_CloseDevice()
{
    return Gated([] { return CloseCamera(); });
}

// Uses Gated and not OnCamera, so CaptureToFolder is also reached while no camera is open and has
// to deal with that itself.
DVT_API int DVT_CaptureImage(const char16_t* folder, int quality, char16_t* jpegName, int jpegNameChars,
                             char16_t* rawName, int rawNameChars)
{
    return Gated([&] { return CaptureToFolder(folder, quality, jpegName, jpegNameChars, rawName, rawNameChars); });
}

// White balance has its own setter and its own list builder, so the values that the two use must
// stay in step.
DVT_API int DVT_SetWBMode(int value)
{
    return OnCamera([&](CameraNode& source) { return SetWhiteBalance(source, value); });
}

DVT_API int DVT_SetShutterSpeed(int index)
{
    return SetTextIndex(kCapShutterSpeed, index);
}

DVT_API int DVT_SetISO(int index)
{
    return SetTextIndex(kCapSensitivity, index);
}

DVT_API int DVT_SetFNumber(int index)
{
    return SetTextIndex(kCapAperture, index);
}

DVT_API int DVT_SetLockCamera(int lock)
{
    return SetFlag(kCapLockCamera, lock);
}

DVT_API int DVT_GetWBModeList(CameraModeEntry** items, int* count, int* current)
{
    return OnCamera([&](CameraNode& source) { return BuildWhiteBalanceList(source, items, count, current); });
}

DVT_API int DVT_GetShutterSpeedList(CameraModeEntry** items, int* count, int* current)
{
    return GetList(kCapShutterSpeed, items, count, current);
}

DVT_API int DVT_GetISOList(CameraModeEntry** items, int* count, int* current)
{
    return GetList(kCapSensitivity, items, count, current);
}

DVT_API int DVT_GetFNumberList(CameraModeEntry** items, int* count, int* current)
{
    return GetList(kCapAperture, items, count, current);
}

// Frees the array inside the library, with the delete[] that fits its allocation. A null items is
// skipped, a null *items is fine for delete[], and clearing the pointer makes a repeated call on
// the same variable do nothing.
DVT_API int DVT_DeleteSetModeList(CameraModeEntry** items)
{
    Gated([&] {
        if (items != nullptr) {
            delete[] *items;
            *items = nullptr;
        }
        return 1;
    });
    // The gate's result is dropped, so the host gets 1 whatever happened inside.
    return 1;
}

DVT_API int DVT_SetAFMode(int mode)
{
    return SetUnsigned(kCapAfMode, mode);
}

DVT_API int DVT_AutoFocus()
{
    return Gated([] { return StartCameraProcess(kCapAutoFocus); });
}

DVT_API int DVT_SetFocusAreaMode(int index)
{
    return SetTextIndex(kCapFocusAreaMode, index);
}

DVT_API int DVT_SetImageSize(int index)
{
    return SetTextIndex(kCapImageSize, index);
}

DVT_API int DVT_GetFocusAreaMode(CameraModeEntry** items, int* count, int* current)
{
    return GetList(kCapFocusAreaMode, items, count, current);
}

DVT_API int DVT_GetImageSize(CameraModeEntry** items, int* count, int* current)
{
    return GetList(kCapImageSize, items, count, current);
}

DVT_API int DVT_SetAutoDistortion(int value)
{
    return SetUnsigned(kCapAutoDistortion, value);
}

DVT_API int DVT_SetCameraInclinationMode(int on)
{
    return SetFlag(kCapInclination, on);
}

DVT_API int DVT_SetMeteringMode(int mode)
{
    return SetUnsigned(kCapMeteringMode, mode);
}

// A null status gives 0 before it is dereferenced.
DVT_API int DVT_GetExposureStatus(double* status)
{
    return OnCamera([&](CameraNode& source) { return status != nullptr ? GetExposureStatus(source, *status) : 0; });
}

// Takes the value-enumeration path, as DVT_SetShootingMode does, while shutter speed, ISO and
// aperture take the text one.
DVT_API int DVT_SetExposureMode(int index)
{
    return SetValueIndex(kCapExposureMode, index);
}

DVT_API int DVT_SetEnableBracketing(int on)
{
    return SetFlag(kCapBracketing, on);
}

DVT_API int DVT_SetIsoControl(int on)
{
    return SetFlag(kCapIsoControl, on);
}

DVT_API int DVT_SetNoiseReduction(int on)
{
    return SetFlag(kCapNoiseReduction, on);
}

DVT_API int DVT_SetNoiseReductionHighISO(int value)
{
    return SetUnsigned(kCapNoiseReductionHighIso, value);
}

DVT_API int DVT_SetImageColorSpace(int value)
{
    return SetUnsigned(kCapColorSpace, value);
}

DVT_API int DVT_SetActiveDLighting(int value)
{
    return SetUnsigned(kCapActiveDLighting, value);
}

DVT_API int DVT_SetHDRMode(int value)
{
    return SetUnsigned(kCapHdrMode, value);
}

DVT_API int DVT_SetShootingMode(int index)
{
    return SetValueIndex(kCapShootingMode, index);
}

DVT_API int DVT_SetEVInterval(int index)
{
    return SetTextIndex(kCapExposureStep, index);
}

DVT_API int DVT_PreCapture()
{
    return Gated([] { return StartCameraProcess(kCapPreCapture); });
}

DVT_API int DVT_SetPictureControl(int index)
{
    return SetTextIndex(kCapPictureControl, index);
}

DVT_API int DVT_SetExposureComp(double ev)
{
    return OnCamera([&](CameraNode& source) { return SetExposureCompensation(source, ev); });
}

// Takes a CaptureQuality code and not a list position: 2 selects the item whose text belongs to
// CaptureJpegFine.
DVT_API int DVT_SetCompressionLevel(int quality)
{
    return OnCamera([&](CameraNode& source) { return SetCompressionByQuality(source, quality); });
}

DVT_API int DVT_GetCompressionLevelList(CameraModeEntry** items, int* count, int* current)
{
    return GetList(kCapCompressionLevel, items, count, current);
}
