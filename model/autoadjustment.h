#pragma once
// The model of one camera adjustment of the wall: the selected displays, the camera binding with
// the camera's saved image kind, and the cancel event the worker tests between steps. The camera
// operations (shooting configuration, mode lists, autofocus, set-up with the exposure search and
// the white capture lowered until no display area is saturated) live in autoadjustmentcamera.cpp.

#include <span>
#include <string>
#include <vector>

#include "Dovetal/dovetal.h"
#include "model/cameralibrary.h"
#include "model/imagerect.h"
#include "platform/event.h"

class CDisplayDevice;

using CameraModeList = std::vector<CameraModeEntry>;

// The four lists the exposure works with, each with the camera's current value.
struct CameraModeLists {
    CameraModeList wb;
    CameraModeList shutter;
    CameraModeList iso;
    CameraModeList fNumber;
    int wbCurrent = 0;
    int shutterCurrent = 0;
    int isoCurrent = 0;
    int fNumberCurrent = 0;
};

// Reads a shutter-speed item text ("1/4", "1/2.5", "2") into thousandths: the part before '/'
// the numerator, the part after it the denominator (1 when it comes out 0).
void ParseShutterSpeedText(const char* text, int& denominator, int& numerator);

class CAutoAdjustment {
public:
    // The exposure status the set-up aims at, in EV.
    static constexpr double kExposureTarget = 1.66;

    CAutoAdjustment();
    // Stops nothing of the run yet; gives the camera back (image kind, unlocked, closed) and unloads
    // the camera library.
    ~CAutoAdjustment();
    CAutoAdjustment(const CAutoAdjustment&) = delete;
    CAutoAdjustment& operator=(const CAutoAdjustment&) = delete;

    void SetSelectedDisplays(std::vector<CDisplayDevice*> displays) { m_selectedDisplays = std::move(displays); }
    const std::vector<CDisplayDevice*>& GetSelectedDisplays() const { return m_selectedDisplays; }
    CCameraLibrary& GetCameraLibrary() { return m_cameraLibrary; }
    int GetSavedImageKind() const { return m_savedImageKind; }

    bool IsCanceled() const { return m_cancelEvent.IsSet(); }
    void Cancel() { m_cancelEvent.Set(); }
    void ResetCancel() { m_cancelEvent.Reset(); }

    // Camera operations. Every library call is skipped, and counts as 0, while the library is not
    // bound.
    int ConfigureCamera();
    // Each list may be null (skipped); a list that cannot be read stays empty. Always 1.
    int GetCameraModeList(CameraModeList* wbList, int* wbCurrent, CameraModeList* shutterList, int* shutterCurrent,
                          CameraModeList* isoList, int* isoCurrent, CameraModeList* fNumberList,
                          int* fNumberCurrent);
    int SetAutoFocusMode(int mode);
    int SetupCamera();
    int AdjustExposure();
    int SearchExposure(const CameraModeList& fNumberList, int& fNumberIndex, const CameraModeList& isoList,
                       int& isoIndex, const CameraModeList& shutterList, int& shutterIndex, double target);
    int StepExposureBrighter(const CameraModeList& fNumberList, int& fNumberIndex, const CameraModeList& isoList,
                             int& isoIndex, const CameraModeList& shutterList, int& shutterIndex);
    int StepExposureDarker(const CameraModeList& fNumberList, int& fNumberIndex, const CameraModeList& isoList,
                           int& isoIndex, const CameraModeList& shutterList, int& shutterIndex);
    // folder ends in '/'; areas are the display areas to keep below saturation.
    int CaptureWhiteWithExposure(const std::string& folder, std::span<const ImageRect> areas);

private:
    // One operation-log line for every selected display.
    void LogSelected(int level, const char* text, int line) const;
    // Copies a list out of the library and gives the library's array back; false when it cannot be
    // read.
    using ListFunction = int (*)(CameraModeEntry**, int*, int*);
    bool ReadModeList(ListFunction CCameraLibrary::*entry, CameraModeList& list, int* current);
    void ReadModeLists(CameraModeLists& lists);
    // Sends the value of the first item with the name, or the fallback without one.
    using SetFunction = int (*)(int);
    int SetNamedItem(SetFunction CCameraLibrary::*entry, const CameraModeList& list, const char* name, int fallback);

    std::vector<CDisplayDevice*> m_selectedDisplays;
    CCameraLibrary m_cameraLibrary;
    int m_savedImageKind = CaptureJpegNormal;
    Event m_cancelEvent{Event::ResetMode::Manual, false};
};
