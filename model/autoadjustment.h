#pragma once
// The model of one camera adjustment of the wall: what the wizard pages collect (displays,
// layout, target, copy-to inputs, backlight start value), the camera binding with the camera's
// saved image kind, the worker's cancel and reply events, and the backups that put the displays
// back as they were. The camera operations (shooting configuration, mode lists, autofocus, set-up
// with the exposure search and the white capture lowered until no display area is saturated)
// live in autoadjustmentcamera.cpp; display preparation and restoration in
// autoadjustmentdisplays.cpp; the adjustment values, stores and retouch steps in
// autoadjustmentdata.cpp.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Dovetal/dovetal.h"
#include "model/adjustmentrecord.h"
#include "model/adjustmentstore.h"
#include "model/analysisfiles.h"
#include "model/cameralibrary.h"
#include "model/displayretoucher.h"
#include "model/imagerect.h"
#include "model/tilinginfo.h"
#include "platform/event.h"

class CDisplayCommandControlPellarEx;
class CDisplayDevice;
class IMessageSink;

// Posted to the progress window (WM_USER = 0x400).
inline constexpr uint32_t WM_AUTOADJUST_STATUS = 0x414;    // 0/percent, 1/0 completed, 2/code failed or question
inline constexpr uint32_t WM_AUTOADJUST_PC_WHITE = 0x415;  // white on the PC's colour windows
inline constexpr uint32_t WM_AUTOADJUST_PC_BLACK = 0x416;  // black on them (the page's own)
inline constexpr uint32_t WM_AUTOADJUST_PC_CLOSE = 0x417;  // close them
inline constexpr uint32_t WM_AUTOADJUST_PC_CELL = 0x418;   // grid-cell overlay (the page's own)

// The int codes of the run and its steps: 0 success, 1 cancelled, negative failures.
enum AutoAdjustResult : int {
    kAutoAdjustSuccess = 0,
    kAutoAdjustCancelled = 1,
    kAutoAdjustExposureCaptureFailed = -107,
    kAutoAdjustWhiteBalancePassLimit = -108,
    kAutoAdjustBacklightPassLimit = -109,
    kAutoAdjustWhiteBalanceTooDark = -110,
    kAutoAdjustWhiteBalanceTooBright = -111,
    kAutoAdjustWhiteBalanceNotConverged = -112,
    kAutoAdjustBacklightTooDark = -114,
    kAutoAdjustBacklightTooBright = -115,
    kAutoAdjustBacklightNotConverged = -116,
    kAutoAdjustAreasNotFound = -118,
    kAutoAdjustCaptureFailed = -119,
    kAutoAdjustFileFailed = -125,
    kAutoAdjustDisplayCommandFailed = -126,
    kAutoAdjustDisplayLayoutFailed = -127,
    kAutoAdjustLibraryFailed = -128,
    kAutoAdjustClampedGains = -1121,
};

// What the display preparation read before switching anything off, in this order; entries for
// inputs the model does not have stay 0.
struct SavedDisplaySettings {
    int ecoMode = 0;
    int noSignalPowerOff = 0;
    int hdmiPowerManagement = 0;
    int hdmi2PowerManagement = 0;
    int hdmi3PowerManagement = 0;
    int usbcPowerManagement = 0;
    int veltrunkPowerManagement = 0;
    int dvi1PowerManagement = 0;
    int dvi2PowerManagement = 0;
    int pcPowerManagement = 0;
    int displayPortPowerManagement = 0;
    int slotPowerManagement = 0;
    int powerSave = 0;
};

using TilingBackup = std::map<CDisplayDevice*, tagTilingInfo>;

// What the end of a run does with a second-generation display's picture, as read from the
// display before the run; a missing value is not known.
struct AdjustmentFinish {
    std::optional<int> shownMode;  // the picture mode shown before the run
    bool resetsShown = false;      // the end writes the model's defaults of the mode shown
    std::optional<int> endMode;    // the picture mode the end leaves selected
    // The preset the end leaves selected, into which it writes the adjusted white balance.
    std::optional<int> colorTemperature;
    // A display that refused to be switched back after the read was left in the adjustment mode,
    // now shownMode, from which the rest is foretold: the input it shows it on. None when it went
    // back or was never switched.
    std::optional<int> leftSwitchedInput;
};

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

    // Second generation: closes every display's on-screen menu and switches its on-screen display
    // off, remembering the value to give back.
    CAutoAdjustment();
    // Cancels and waits for the worker, gives the camera back (image kind, unlocked, closed),
    // gives every second-generation display its on-screen display back and unloads the camera
    // library.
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

    // Unless cancelled, posts the question (WM_AUTOADJUST_STATUS 2/code) and waits for the reply in
    // 500 ms slices; 0 as soon as the run is cancelled, else the reply.
    int AskUser(int code);
    // 0 when already cancelled, else the reply (1 retry, 0 finish); releases AskUser.
    void SetUserReply(int reply);

    // What the pages collect.
    void SetProgressWindow(IMessageSink* sink) { m_progressWindow = sink; }
    IMessageSink* GetProgressWindow() const { return m_progressWindow; }
    // The worker the progress page started; the destructor cancels and joins it.
    void SetWorker(std::thread worker) { m_worker = std::move(worker); }
    // Starts Run on a worker thread after joining an ended one; false while a worker still runs.
    bool StartWorker();
    // True from StartWorker until Run has returned.
    bool IsWorkerRunning() const { return m_workerRunning.load(); }
    bool HasWorker() const { return m_worker.joinable(); }
    // Waits for the worker without limit and forgets it.
    void JoinWorker();
    void SetCopyToInputs(std::vector<int> inputs) { m_copyToInputs = std::move(inputs); }
    const std::vector<int>& GetCopyToInputs() const { return m_copyToInputs; }
    void SetTargetDisplay(CDisplayDevice* display) { m_targetDisplay = display; }
    CDisplayDevice* GetTargetDisplay() const { return m_targetDisplay; }
    void SetBacklightStartValue(int value) { m_backlightStartValue = value; }
    int GetBacklightStartValue() const { return m_backlightStartValue; }
    const AutoAdjustTarget& GetTarget() const { return m_target; }
    void SetAutoCameraSetup(int flag) { m_autoCameraSetup = flag; }
    int GetAutoCameraSetup() const { return m_autoCameraSetup; }
    // Each at least 1.
    void SetLayoutSize(int columns, int rows);
    int GetLayoutColumns() const { return m_layoutColumns; }
    int GetLayoutRows() const { return m_layoutRows; }
    DisplayAreaFigureList& GetDisplayAreaFigures() { return m_displayAreaFigures; }
    CDisplayRetoucher& GetDisplayRetoucher() { return m_retoucher; }
    int GetClampedGainFlag() const { return m_clampedGain; }
    void SetClampedGainFlag(int flag) { m_clampedGain = flag; }
    int IsDone() const { return m_done; }
    void SetDone(int done) { m_done = done; }
    const AdjustmentStore& GetStartValues() const { return m_startValues; }
    const std::map<CDisplayDevice*, SavedDisplaySettings>& GetSavedDisplaySettings() const
    {
        return m_savedSettings;
    }
    TilingBackup& GetTilingBackupA() { return m_tilingBackupA; }
    TilingBackup& GetTilingBackupB() { return m_tilingBackupB; }

    // Small operations.
    void CopyDisplayList(std::vector<CDisplayDevice*>& list) const;
    // "007 A", and for a LAN display " (address)" after it: the main window's list line.
    static std::string FormatDisplayLabel(const CDisplayDevice& display);
    void SetTargetDefaults(CDisplayDevice* targetDisplay);
    // 0, or the negative result of a failed backlight read (the run must not go on then).
    int SetTargetFromDisplay(CDisplayDevice* targetDisplay);
    int InitializeDisplayList(const std::vector<CDisplayDevice*>* list);
    int RestoreDisplayList(const std::vector<CDisplayDevice*>* list);
    // pattern 1 off, 2 white (grey at the level), 16 black. Always 0.
    int SetDisplayTestPattern(float level, CDisplayDevice* display, int pattern);
    bool ShowTestPattern(float level, int pattern, const std::vector<CDisplayDevice*>* list);
    // Runs the member operation of object on the display as the job of a modal wait dialog and
    // returns the job's result. The user interface installs the wait dialog; without one the job
    // runs on the caller's thread.
    using DisplayOperation = int (CAutoAdjustment::*)(CDisplayDevice*);
    using WaitJobRunner = std::function<int(const std::function<int()>& job)>;
    static int RunInWaitDialog(CAutoAdjustment* object, DisplayOperation operation, CDisplayDevice* display);
    static void SetWaitJobRunner(WaitJobRunner runner);

    // Display preparation and restoration around a run (index map: position -> display).
    int InitializeDisplays(const DisplayIndexMap& indexMap);
    int RestoreDisplays(const DisplayIndexMap& indexMap);
    int PrepareWhiteBalance(const DisplayIndexMap& indexMap);
    int FinishDisplayAdjustment(const DisplayIndexMap& indexMap);
    int ResetPictureModeDefaults(CDisplayDevice* display);
    // The colour temperature a picture mode's defaults set (the end of a run puts them back);
    // none for the first generation, a model without the defaults or a mode the table lacks.
    static std::optional<int> DefaultColorTemperature(int pictureMode);
    // Reads from the display what the end of a run does with its picture (second generation): the
    // input and picture mode it shows (both selected on the device) and, when the end selects
    // the model's adjustment picture mode instead, the colour temperature that mode holds, read
    // by selecting it for the query and then the mode shown again. 0, or the negative result of
    // the failed step, after which nothing is foretold for the display; but a display that
    // answers the switch back with a refusal is foretold as it was left, with leftSwitchedInput.
    // Displays may be read side by side, each on one thread.
    int ReadFinishState(CDisplayDevice* display);
    // Puts back the picture mode a ReadFinishState that did not end (cancelled, refused, given up)
    // may have left the display switched away from; 0 when nothing was left to put back or it
    // went back, else the negative result of the switch.
    int SwitchBackAfterRead(CDisplayDevice* display);
    // What the last ReadFinishState of the display foretells; all unknown without one.
    AdjustmentFinish GetFinishState(const CDisplayDevice* display) const;
    // The colour temperature a run ends the display in, and into whose white balance it writes
    // the adjusted gains once more, as the last ReadFinishState foretold it: the end puts the
    // defaults of the picture mode shown back and then selects the adjustment picture mode. So
    // the one the adjustment mode holds on the display when the end changes to it; else the
    // defaults' colour temperature of the mode shown, or where the table has none the one the
    // run adjusts in (the target's; the target display keeps its own). None where not read, and
    // on the first generation, whose end changes no colour temperature.
    std::optional<int> FinishColorTemperature(const CDisplayDevice& display) const;
    int ShowWhitePattern(int onPc, int skipSeries);
    int HideTestPattern(int ignored, int skipSeries);

    // Value accessors by generation: 0 or a negative CommandResult unless said.
    // companions: model types 1-3 only, the video values sent back unchanged with the brightness
    // (contrast, sharpness, tint, colour); missing ones are read first.
    using VideoCompanions = std::array<std::optional<int>, 4>;
    int GetBacklight(CDisplayDevice* display, int& backlight, VideoCompanions* companions);
    int SetBacklight(CDisplayDevice* display, int value, const VideoCompanions* companions);
    int GetBacklightCached(CDisplayDevice* display, int& backlight, bool useCache, bool updateCache);
    int SetColorTemperature(CDisplayDevice* display, int code);
    int ReadWhiteBalance(CDisplayDevice* display, ColorQuad& gains, ColorQuad& offsets);
    // 1 success, 0 failure.
    int GetWhiteBalance(CDisplayDevice* display, ColorQuad* gains, ColorQuad* offsets);
    int SetWhiteBalance(CDisplayDevice* display, const ColorQuad* gains, const ColorQuad* offsets);
    int GetPictureSettings(CDisplayDevice* display, int& colorTemperature, int& gamma, int& blackLevel);
    int RefreshColorTemperature(CDisplayDevice* display);
    // 0, or -1 when a read failed.
    int RefreshPictureSettings(CDisplayDevice* display);
    int ReadAdjustmentRecord(CDisplayDevice* display, AdjustmentRecord& record);
    int ReadCachedAdjustmentRecord(CDisplayDevice* display, AdjustmentRecord& record);
    // 1 when every display answered, 0 at the first failure.
    int ReadPassValues(const DisplayIndexMap& indexMap, std::vector<int>& red, std::vector<int>& green,
                       std::vector<int>& blue, std::vector<int>& backlight);

    // Adjustment data.
    void ClearAdjustmentMaps();
    bool BackupAndApplyStartValues(const DisplayIndexMap& indexMap);
    // 0, or -126 at the first failed command.
    int ApplyAdjustmentData(const std::vector<CDisplayDevice*>& list, const AdjustmentStore& store, bool cancellable);
    // 0, or -126 when a display could not be read, switched or written.
    int CopyAdjustmentData(const DisplayIndexMap& indexMap);
    int StoreRetouchParameters(int create, int fromStore);
    void SaveTilingInfos(TilingBackup& backup) const;
    void RestoreTilingInfos(int fromA);
    int BeginRetouchDisplay();
    int EndRetouchDisplay();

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
    // One capture through the bound library into path: JPEG kinds name the JPEG, CaptureRaw the raw
    // file. The library's result; 0 when not bound or the path does not fit the name buffer.
    int CaptureNamed(const std::string& folder, int quality, const std::string& path);

    // The run (the worker thread's body): reports only through the progress window; always 0.
    int Run();
    // Which display made the run fail (name and address) and why, for the line under the failure's
    // message; empty when the failure has no display or reason to name. Safe to read from any
    // thread once the failure was posted.
    std::string GetFailureDetail() const;
    // Where the correction libraries are loaded from, ending in '/'; the program's folder unless a
    // test names another.
    void SetLibraryFolder(const std::string& folder) { m_libraryFolder = folder; }
    const std::string& GetLibraryFolder() const { return m_libraryFolder; }
    // The work folder; the settings folder + "WorkTemp/" unless a test names another.
    void SetWorkFolder(const std::string& folder) { m_workFolder = folder; }
    std::string GetWorkFolder() const;

    // Captures, area analysis and correction passes.
    int CreateBacklightAnalysisFiles(const std::string& folder, int targetIndex, const DisplayIndexMap& indexMap,
                                     std::vector<int>& backlights);
    int CreateWhiteBalanceAnalysisFiles(const std::string& folder, int targetIndex, const DisplayIndexMap& indexMap,
                                        std::vector<GainItem>& gains);
    int CaptureDisplayAreas(const std::string& areaFolder, const DisplayIndexMap& indexMap);
    // 1 success; 0 failure or cancelled.
    int AnalyzeDisplayAreas(const std::string& areaFolder, DisplayAreaFigureList& figures, int count);
    int RunBacklightPass(const std::string& folder, const DisplayIndexMap& indexMap, int pass, int targetIndex,
                         int* recommended);
    int RunWhiteBalancePass(const std::string& folder, const DisplayIndexMap& indexMap, int pass, int& targetIndex,
                            const DisplayAreaFigureList& figures, std::vector<int>& overLimits);

private:
    // Calls the entry point of a correction library loaded from the library folder and frees it
    // again; -1 when the library or the entry point is missing.
    int CallCorrectionLibrary(const char* fileName, const char* entry, int pass, const std::string& folder,
                              const std::string& initFile) const;
    // Reads every display's backlight and gains in index order and writes Before_<kind>.dat; 0 at
    // the first display that does not answer.
    int CreateAnalysisFiles(const std::string& folder, const char* kind, const DisplayIndexMap& indexMap,
                            std::vector<int>& backlights, std::vector<GainItem>& gains);
    // Captures the pass image as RAW into the pass folder and runs one correction library on it:
    // its verdict 0, base + 6, 7, 8 as notConverged, notConverged + 1, + 2; any other code -128; or
    // -127, -125, -119, 1 before the library ran.
    int CaptureAndAnalyze(const std::string& folder, const std::string& passFolderName, const std::string& imageName,
                          const DisplayIndexMap& indexMap, const char* fileName, const char* entry,
                          const char* initName, int pass, int base, int notConverged);
    // The run's pieces.
    struct RunState;
    int RunStart(RunState& state);
    int RunBacklightLoop(RunState& state);
    int RunWhiteBalanceLoop(RunState& state);
    int LowerOrRaiseBacklights(RunState& state);
    int AskDuringRun(RunState& state, int code);
    int LogPassValues(RunState& state, bool whiteBalance, int passNumber, bool retry);
    void RunEnd(RunState& state, bool full);
    // Keeps which display failed and why for the failure's message and writes the same text as an
    // error line into the operation log, for that display (for every selected display without one).
    void NoteFailure(const CDisplayDevice* display, const std::string& why, int line);
    // The failure detail of a backlight phase that ran out of passes: the displays of the last pass
    // (passNumber, its files in passFolder) furthest from the target and by how much.
    void NoteBacklightPassLimit(const DisplayIndexMap& indexMap, const std::string& passFolder, int passNumber,
                                int passes, int line);
    // The same without the log line, where the step logs its own text; returns the detail.
    std::string SetFailureDetail(const CDisplayDevice* display, const std::string& why);
    // "name (address)": the display's name, or its model's name, and its IP and MAC address on LAN
    // or its ID on RS-232C.
    static std::string DescribeDisplay(const CDisplayDevice& display);
    // The display at the place (from 0) of the index map; null past its end.
    static CDisplayDevice* DisplayAt(const DisplayIndexMap& indexMap, int place);
    // One operation-log line for every selected display, or for one display.
    void LogSelected(int level, const std::string& text, int line) const;
    static void LogDisplay(const CDisplayDevice* display, int level, const std::string& text, int line);
    // Preparation and restoration of one second-generation display: true when it was prepared
    // (or restored with "VDO" sent).
    bool PrepareDisplay(CDisplayDevice* display);
    bool RestoreDisplay(CDisplayDevice* display);
    // The current input (read and selected when unknown) and picture mode (likewise).
    void EnsureCurrentInputAndMode(CDisplayDevice* display);
    // The second-generation controller of the display; null for a null display or another one.
    static CDisplayCommandControlPellarEx* PellarControl(CDisplayDevice* display);
    // SetInput that leaves the device's tiling record as it was.
    static int SwitchInput(CDisplayDevice* display, int inputCode);
    // Selects the input the display reported again (SelectShownInput), leaving the device's tiling
    // record and its held input as they were.
    static int SwitchToShownInput(CDisplayDevice* display, int shown);
    static int CurrentInputCode(const CDisplayDevice* display);
    // The selected displays, or the list when one is given.
    const std::vector<CDisplayDevice*>& ListOrSelected(const std::vector<CDisplayDevice*>* list) const;
    // Pauses for the milliseconds on the program clock in slices, stopping when cancelled.
    void PauseUnlessCanceled(uint32_t milliseconds) const;
    // Copies a list out of the library and gives the library's array back; false when it cannot be
    // read.
    using ListFunction = int (*)(CameraModeEntry**, int*, int*);
    bool ReadModeList(ListFunction CCameraLibrary::*entry, CameraModeList& list, int* current);
    void ReadModeLists(CameraModeLists& lists);
    // Sends the value of the first item with the name, or the fallback without one.
    using SetFunction = int (*)(int);
    int SetNamedItem(SetFunction CCameraLibrary::*entry, const CameraModeList& list, const char* name, int fallback);

    std::vector<CDisplayDevice*> m_selectedDisplays;
    std::vector<int> m_copyToInputs;
    CDisplayDevice* m_targetDisplay = nullptr;
    AdjustmentStore m_startValues;
    int m_backlightStartValue = -1;
    int m_savedImageKind = CaptureJpegNormal;
    AutoAdjustTarget m_target;
    int m_autoCameraSetup = 1;
    int m_clampedGain = 0;
    CCameraLibrary m_cameraLibrary;
    IMessageSink* m_progressWindow = nullptr;
    Event m_cancelEvent{Event::ResetMode::Manual, false};
    std::thread m_worker;
    std::atomic<bool> m_workerRunning{false};
    Event m_replyEvent{Event::ResetMode::Auto, false};
    std::atomic<int> m_reply{0};
    int m_layoutColumns = 1;
    int m_layoutRows = 1;
    DisplayAreaFigureList m_displayAreaFigures;
    std::map<CDisplayDevice*, SavedDisplaySettings> m_savedSettings;
    void NoteSwitchedFrom(const CDisplayDevice* display, int shownMode);
    void NoteSwitchedBack(const CDisplayDevice* display);

    // Guards the two maps below: ReadFinishState runs for several displays at once.
    mutable std::mutex m_finishMutex;
    std::map<const CDisplayDevice*, AdjustmentFinish> m_finishStates;
    // The picture mode shown by a display that ReadFinishState may have switched away from it and
    // has not yet seen go back.
    std::map<const CDisplayDevice*, int> m_switchedFrom;
    // Guards the three below: the preparation runs on a job's thread.
    mutable std::mutex m_shownMutex;
    // The displays whose on-screen display is off by this adjustment's doing: turned off when it
    // started or by a preparation, and not given back since.
    std::set<const CDisplayDevice*> m_quietOnScreen;
    // The displays whose preparation found them in calibration mode: their restoration leaves them
    // in it.
    std::set<const CDisplayDevice*> m_calibrationShown;
    // The displays this adjustment put in calibration mode and has not taken out of it yet (a
    // preparation that failed on another display leaves them so): found in it, they are in it by
    // the program's own doing, not the user's.
    std::set<const CDisplayDevice*> m_calibrationStarted;
    TilingBackup m_tilingBackupA;
    TilingBackup m_tilingBackupB;
    CDisplayRetoucher m_retoucher;
    int m_done = 0;
    std::string m_libraryFolder;
    mutable std::mutex m_failureMutex;
    std::string m_failureDetail;
    // The white image (from 0) whose area the last area analysis could not find, and why.
    int m_failedAreaImage = -1;
    std::string m_failedAreaReason;
    std::string m_workFolder;
};
