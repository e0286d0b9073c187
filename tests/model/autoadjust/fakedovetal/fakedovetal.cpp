// A stand-in libDovetal.so that records every call and answers from a script (fakecamera.h).

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/devicefailure.h"
#include "tests/model/autoadjust/fakedovetal/fakecamera.h"

namespace {

// Created on first use and shared by all exports here; FakeDovetalState hands out its address, so
// a test edits the same object the exports read.
FakeCameraState& State()
{
    static FakeCameraState state;
    return state;
}

int Record(const char* name, const std::string& argument = {})
{
    // The call is noted before its result is looked up, so a call scripted to fail still shows in
    // the record.
    State().calls.push_back(argument.empty() ? std::string(name) : std::string(name) + " " + argument);
    const auto found = State().results.find(name);
    return found != State().results.end() ? found->second : 1;
}

int Setter(const char* name, int value)
{
    return Record(name, std::to_string(value));
}

// Answers a list query from the script. Any scripted result other than 1 comes back as 0, with the
// output arguments untouched.
int GetList(const char* name, CameraModeEntry** items, int* count, int* current)
{
    const int result = Record(name);
    if (result != 1 || items == nullptr || count == nullptr)
        return 0;
    // A list that was not scripted is created empty here, so the query succeeds with a count of 0
    // and still hands out an array the caller must give back.
    const std::vector<CameraModeEntry>& list = State().lists[name];
    *items = new CameraModeEntry[list.size() + 1];
    for (size_t i = 0; i < list.size(); ++i)
        (*items)[i] = list[i];
    *count = int(list.size());
    if (current != nullptr)
        *current = State().currents[name];
    // DVT_DeleteSetModeList counts down again, so a value above 0 at the end of a test means an
    // array was kept.
    ++State().listsOut;
    return 1;
}

// Keeps the low byte of each UTF-16 unit, which preserves ASCII text only; a null pointer gives an
// empty string.
std::string Narrow(const char16_t* text)
{
    std::string result;
    for (; text != nullptr && *text != 0; ++text)
        result += char(*text);
    return result;
}

}  // namespace

// C linkage and default visibility keep the name findable by dlsym under kFakeCameraStateExport.
extern "C" __attribute__((visibility("default"))) FakeCameraState* FakeDovetalState()
{
    return &State();
}

DVT_API int DVT_OpenDevice(int model)
{
    int result = Setter("DVT_OpenDevice", model);
    // A queued result replaces the one from `results`, but the call is already recorded. With {0,
    // 1} queued, the first open fails, the second succeeds, and later ones follow `results` again.
    if (!State().openResults.empty()) {
        result = State().openResults.front();
        State().openResults.pop_front();
    }
    // As the camera module does, the stand-in says why it found no camera.
    if (result == 0)
        ReportDeviceFailure("No camera: no camera of model " + std::to_string(model) + " found.");
    return result;
}
DVT_API int DVT_CloseDevice() { return Record("DVT_CloseDevice"); }
DVT_API int DVT_CaptureImage(const char16_t* folder, int quality, char16_t* jpegName, int jpegNameChars,
                             char16_t* rawName, int rawNameChars)
{
    // A raw capture names only the raw file; with no file queued it delivers an empty one.
    const bool raw = jpegName == nullptr;
    // The name buffer is read as input here: the caller's file name decides where the picture
    // goes.
    const std::string name = Narrow(raw ? rawName : jpegName);
    const int result = Record("DVT_CaptureImage", Narrow(folder) + " " + std::to_string(quality) + " " + name + " " +
                                                      std::to_string(raw ? rawNameChars : jpegNameChars));
    if (result == 1 && raw && State().captures.empty()) {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        return file != nullptr && std::fclose(file) == 0 ? 1 : 0;
    }
    // Unlike a raw capture, a JPEG capture with nothing queued fails.
    if (result != 1 || State().captures.empty())
        return 0;
    std::error_code error;
    // The error_code overload reports a failed copy without throwing, so no exception crosses the
    // C interface.
    std::filesystem::copy_file(State().captures.front(), name, std::filesystem::copy_options::overwrite_existing,
                               error);
    // The entry is used up even when the copy failed, so the next capture moves on to the next
    // file.
    State().captures.pop_front();
    return error ? 0 : 1;
}
DVT_API int DVT_SetWBMode(int value) { return Setter("DVT_SetWBMode", value); }
DVT_API int DVT_SetShutterSpeed(int index) { return Setter("DVT_SetShutterSpeed", index); }
DVT_API int DVT_SetISO(int index) { return Setter("DVT_SetISO", index); }
DVT_API int DVT_SetFNumber(int index) { return Setter("DVT_SetFNumber", index); }
DVT_API int DVT_SetLockCamera(int lock) { return Setter("DVT_SetLockCamera", lock); }
DVT_API int DVT_GetWBModeList(CameraModeEntry** items, int* count, int* current)
{
    return GetList("DVT_GetWBModeList", items, count, current);
}
DVT_API int DVT_GetShutterSpeedList(CameraModeEntry** items, int* count, int* current)
{
    return GetList("DVT_GetShutterSpeedList", items, count, current);
}
DVT_API int DVT_GetISOList(CameraModeEntry** items, int* count, int* current)
{
    return GetList("DVT_GetISOList", items, count, current);
}
DVT_API int DVT_GetFNumberList(CameraModeEntry** items, int* count, int* current)
{
    return GetList("DVT_GetFNumberList", items, count, current);
}
DVT_API int DVT_DeleteSetModeList(CameraModeEntry** items)
{
    // Clearing the caller's pointer makes a second call with it harmless to the count: listsOut
    // drops once per array. This export leaves no entry in `calls`.
    if (items != nullptr && *items != nullptr) {
        delete[] *items;
        *items = nullptr;
        --State().listsOut;
    }
    return 1;
}
#ifndef FAKE_DOVETAL_WITHOUT_SET_AF_MODE
// A build with the macro defined lacks this export, so looking it up there fails.
DVT_API int DVT_SetAFMode(int mode) { return Setter("DVT_SetAFMode", mode); }
#endif
DVT_API int DVT_AutoFocus() { return Record("DVT_AutoFocus"); }
DVT_API int DVT_SetFocusAreaMode(int index) { return Setter("DVT_SetFocusAreaMode", index); }
DVT_API int DVT_SetImageSize(int index) { return Setter("DVT_SetImageSize", index); }
// The script key is the export's exact name, here and for DVT_GetImageSize without the "List"
// ending of the other queries.
DVT_API int DVT_GetFocusAreaMode(CameraModeEntry** items, int* count, int* current)
{
    return GetList("DVT_GetFocusAreaMode", items, count, current);
}
DVT_API int DVT_GetImageSize(CameraModeEntry** items, int* count, int* current)
{
    return GetList("DVT_GetImageSize", items, count, current);
}
DVT_API int DVT_SetAutoDistortion(int value) { return Setter("DVT_SetAutoDistortion", value); }
DVT_API int DVT_SetCameraInclinationMode(int on) { return Setter("DVT_SetCameraInclinationMode", on); }
DVT_API int DVT_SetMeteringMode(int mode) { return Setter("DVT_SetMeteringMode", mode); }
DVT_API int DVT_GetExposureStatus(double* status)
{
    // The result of Record is not used: only the queue of readings decides, and an entry in
    // `results` for this export has no effect.
    Record("DVT_GetExposureStatus");
    if (State().statuses.empty() || status == nullptr)
        return 0;
    *status = State().statuses.front();
    // Each successful read uses up one reading; a null `status` returns earlier and leaves the
    // queue as it was.
    State().statuses.pop_front();
    return 1;
}
DVT_API int DVT_SetExposureMode(int index) { return Setter("DVT_SetExposureMode", index); }
DVT_API int DVT_SetEnableBracketing(int on) { return Setter("DVT_SetEnableBracketing", on); }
DVT_API int DVT_SetIsoControl(int on) { return Setter("DVT_SetIsoControl", on); }
DVT_API int DVT_SetNoiseReduction(int on) { return Setter("DVT_SetNoiseReduction", on); }
DVT_API int DVT_SetNoiseReductionHighISO(int value) { return Setter("DVT_SetNoiseReductionHighISO", value); }
DVT_API int DVT_SetImageColorSpace(int value) { return Setter("DVT_SetImageColorSpace", value); }
DVT_API int DVT_SetActiveDLighting(int value) { return Setter("DVT_SetActiveDLighting", value); }
DVT_API int DVT_SetHDRMode(int value) { return Setter("DVT_SetHDRMode", value); }
DVT_API int DVT_SetShootingMode(int index) { return Setter("DVT_SetShootingMode", index); }
DVT_API int DVT_SetEVInterval(int index) { return Setter("DVT_SetEVInterval", index); }
DVT_API int DVT_PreCapture() { return Record("DVT_PreCapture"); }
DVT_API int DVT_SetPictureControl(int index) { return Setter("DVT_SetPictureControl", index); }
DVT_API int DVT_SetExposureComp(double ev)
{
    char text[32];
    // The value is recorded with one decimal, so 1/3 reads "0.3" and -1 reads "-1.0"; expected
    // calls have to be written that way.
    std::snprintf(text, sizeof text, "%.1f", ev);
    return Record("DVT_SetExposureComp", text);
}
DVT_API int DVT_SetCompressionLevel(int quality) { return Setter("DVT_SetCompressionLevel", quality); }
DVT_API int DVT_GetCompressionLevelList(CameraModeEntry** items, int* count, int* current)
{
    return GetList("DVT_GetCompressionLevelList", items, count, current);
}
