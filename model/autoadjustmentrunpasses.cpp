// The camera work of a run: the captures that find the display areas, their analysis, and one
// pass of each correction library with the new values applied to the displays.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/settingsfolder.h"
#include "app/tracelog.h"
#include "app/utilities.h"
#include "model/autoadjustment.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displayareafinder.h"
#include "model/displaydevice.h"
#include "model/imagebufferpool.h"
#include "model/imagefiles.h"
#include "platform/dllloader.h"
#include "platform/messagesink.h"
#include "platform/programfolder.h"
#include "platform/raw/rawdecoder.h"

namespace {

// How long a display shows the bright pattern before its shot is taken; a shorter wait risks a
// picture of the display still changing.
constexpr uint32_t kWhiteSettleMs = 500;
// In pixels of the difference image, tested on both sides: an area of 10 by 10 passes, one of 9 by
// 200 is refused.
constexpr int kMinimumAreaSide = 10;

// The formatted number goes behind the text although the format comes first: Format("white%d.jpg",
// "/w/", 2) gives "/w/white2.jpg". Only the formatted part is held to 63 characters, the text may
// have any length.
std::string Format(const char* format, const std::string& text, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return text + buffer;
}

// Entry 0 is left out: the white balance pass always sets it to 0 and takes the library's results
// from entries 1 to 3.
std::string GainText(const ColorQuad& gain)
{
    return "R " + std::to_string(gain[1]) + ", G " + std::to_string(gain[2]) + ", B " + std::to_string(gain[3]);
}

// With the error_code form a path that cannot be examined counts as no folder instead of throwing,
// and creation is then tried.
bool EnsureFolder(const std::string& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder, error) || CreateFolderPath(folder);
}

// The correction libraries leave their progress lines (verdicts, the strips measured, the
// colour conversions) in this file of the work folder instead of on the terminal.
constexpr const char* kLibraryTraceFile = "AnalysisTrace.txt";

// Takes the library's lines into the trace log and removes the file, so that each pass starts
// with none.
void TakeLibraryTraceLines(const std::string& folder)
{
    // Joined without a separator, so the folder must end in a slash, as the default from
    // GetWorkFolder does.
    const std::string path = folder + kLibraryTraceFile;
    {
        // The inner block closes the stream before the file is removed. A library that left no
        // file is no error: the loop ends at its first test.
        std::ifstream file(path);
        std::string line;
        const std::string model = GetModelTypeName(ModelType.load());
        while (file && std::getline(file, line)) {
            TraceLogSerial(-1, kTraceInformation, model, kTraceNoDirection, line, "model/autoadjustment", __LINE__);
        }
    }
    std::error_code error;
    std::filesystem::remove(path, error);
}

}  // namespace

// A folder set on the object wins over the one below the settings folder. An empty result means
// that neither is known; it must not be joined with a file name, which would then land in the
// current folder.
std::string CAutoAdjustment::GetWorkFolder() const
{
    if (!m_workFolder.empty())
        return m_workFolder;
    const std::string settings = GetSettingsFolderPath();
    return settings.empty() ? std::string() : settings + "WorkTemp/";
}

// Returns the library's own code, or -1 when the library or its entry point cannot be found.
// CaptureAndAnalyze turns that -1 into its general library failure, since it matches none of the
// codes counted from base.
int CAutoAdjustment::CallCorrectionLibrary(const char* fileName, const char* entry, int pass,
                                           const std::string& folder, const std::string& initFile) const
{
    CDllLoader library;
    const std::string libraryFolder = m_libraryFolder.empty() ? GetProgramFolder() : m_libraryFolder;
    if (library.LoadFromFolder(libraryFolder, fileName) != S_OK)
        return -1;
    using Entry = int (*)(const char*, const char*, const char*);
    // The signature is not checked by anything: each entry named by the two passes must take these
    // three strings in this order (pass, settings file, work folder) and return an int.
    const auto function = library.GetFunction<Entry>(entry);
    if (function == nullptr)
        return -1;
    char passText[16];
    // Pass 3 goes to the library as "03", pass 12 as "12".
    std::snprintf(passText, sizeof passText, "%02d", pass);
    std::error_code stale;
    // Lines left by a call that ended before they were taken would otherwise be logged as this
    // pass's.
    std::filesystem::remove(folder + kLibraryTraceFile, stale);
    const int code = function(passText, initFile.c_str(), folder.c_str());
    TakeLibraryTraceLines(folder);
    return code;
}

// One shot, one library call, and the translation of the library's code into a code of the run.
// The two libraries number their results alike from different bases, 4000 for the backlight and
// 3000 for the white balance, so base and notConverged are all that tells them apart here. Nothing
// is written to a display.
int CAutoAdjustment::CaptureAndAnalyze(const std::string& folder, const std::string& passFolderName,
                                       const std::string& imageName, const DisplayIndexMap& indexMap,
                                       const char* fileName, const char* entry, const char* initName, int pass,
                                       int base, int notConverged)
{
    const std::string passFolder = folder + passFolderName;
    if (indexMap.empty())
        return kAutoAdjustDisplayLayoutFailed;
    if (!EnsureFolder(passFolder))
        return kAutoAdjustFileFailed;
    // The binding is tested first, so no capture is tried without a camera library. A count of 0
    // from CaptureNamed means that no picture arrived.
    if (!m_cameraLibrary.IsBound() || CaptureNamed(folder, CaptureRaw, passFolder + imageName) == 0)
        return kAutoAdjustCaptureFailed;
    // The last chance to stop: the library call that follows has no cancel test of its own.
    if (IsCanceled())
        return kAutoAdjustCancelled;
    const int code = CallCorrectionLibrary(fileName, entry, pass, folder, folder + initName);
    if (code == 0)
        return kAutoAdjustSuccess;
    // base + 5: the library could not read the shot. The shot failed, not the analysis: the run
    // says which file and why, as the program itself reads it.
    if (code == base + 5) {
        const std::string path = passFolder + imageName;
        std::string why = DescribeImageProblem(path);
        // The library rejected the shot although the program's own reading found no fault in it;
        // the note then still needs a reason.
        if (why.empty())
            why = "the analysis could not read it";
        NoteFailure(nullptr, "The camera's shot " + path + " could not be decoded whole: " + why + ".", __LINE__);
        return kAutoAdjustCaptureFailed;
    }
    // base + 6, 7, 8: not converged, too bright, too dark, in the order of the run's codes.
    if (code >= base + 6 && code <= base + 8)
        return notConverged + (code - base - 6);
    // Takes every other code, among them the -1 of a library that could not be loaded.
    return kAutoAdjustLibraryFailed;
}

// Reads both values of each display, whichever kind is asked for, because the file carries both.
// The values are appended in the order of the map, and the callers' lists are not cleared here, so
// they should come in empty; after a failure they may hold the displays read so far.
int CAutoAdjustment::CreateAnalysisFiles(const std::string& folder, const char* kind, const DisplayIndexMap& indexMap,
                                         std::vector<int>& backlights, std::vector<GainItem>& gains)
{
    for (const auto& [index, display] : indexMap) {
        int backlight = 0;
        ColorQuad gain{};
        if (display == nullptr)
            return 0;
        if (GetBacklight(display, backlight, nullptr) < 0) {
            NoteFailure(display, "its backlight could not be read.", __LINE__);
            return 0;
        }
        // The two reads report differently: the backlight fails with a negative result, while the
        // white balance succeeds only with 1.
        if (GetWhiteBalance(display, &gain, nullptr) != 1) {
            NoteFailure(display, "its white balance could not be read.", __LINE__);
            return 0;
        }
        backlights.push_back(backlight);
        gains.push_back({gain[0], gain[1], gain[2], gain[3]});
    }
    // The library would work from the values of an older run: no pass may start without the file.
    if (WriteBeforeFile(folder, kind, int(indexMap.size()), backlights, gains) != 1) {
        NoteFailure(nullptr, std::string("Before_") + kind + ".dat could not be written in " + folder + ".", __LINE__);
        return 0;
    }
    return 1;
}

int CAutoAdjustment::CreateBacklightAnalysisFiles(const std::string& folder, int /*targetIndex*/,
                                                  const DisplayIndexMap& indexMap, std::vector<int>& backlights)
{
    // Needed for the file only; the caller receives just the backlights.
    std::vector<GainItem> gains;
    return CreateAnalysisFiles(folder, "PV", indexMap, backlights, gains);
}

int CAutoAdjustment::CreateWhiteBalanceAnalysisFiles(const std::string& folder, int /*targetIndex*/,
                                                     const DisplayIndexMap& indexMap, std::vector<GainItem>& gains)
{
    // The counterpart of the gains above: written to the file, then dropped.
    std::vector<int> backlights;
    return CreateAnalysisFiles(folder, "TN", indexMap, backlights, gains);
}

// Takes one dark shot with all selected displays on pattern 16, then one shot for each display
// with that display alone on pattern 2. Subtracting the dark shot later leaves only the display
// that was lit. The white files are numbered by place in the map, not by its key: keys 3 and 7
// give white0.jpg and white1.jpg.
int CAutoAdjustment::CaptureDisplayAreas(const std::string& areaFolder, const DisplayIndexMap& indexMap)
{
    if (indexMap.empty())
        return kAutoAdjustDisplayLayoutFailed;
    ShowWhitePattern(0, 0);
    if (!IsCanceled()) {
        m_cameraLibrary.Call(&CCameraLibrary::DVT_PreCapture);
        for (CDisplayDevice* display : m_selectedDisplays)
            SetDisplayTestPattern(1.0F, display, 16);
    }
    // Takes the caller's line so that the log points at the capture that failed, and takes the
    // test pattern down, which every exit from here on has to do.
    const auto captureFailed = [this](int line) {
        LogSelected(kTraceError, "Failed to capture image.", line);
        HideTestPattern(0, 0);
        return kAutoAdjustCaptureFailed;
    };
    if (!m_cameraLibrary.IsBound() ||
        CaptureNamed(areaFolder, CaptureJpegFine, areaFolder + "black.jpg") == 0)
        return captureFailed(__LINE__);
    int number = 0;
    for (const auto& [index, display] : indexMap) {
        // Leaves the loop instead of the method, so that the common exit below logs the cancel and
        // hides the pattern.
        if (IsCanceled())
            break;
        if (display == nullptr) {
            HideTestPattern(0, 0);
            return kAutoAdjustLibraryFailed;
        }
        SetDisplayTestPattern(1.0F, display, 2);
        PauseUnlessCanceled(kWhiteSettleMs);
        const int captured = CaptureNamed(areaFolder, CaptureJpegFine, Format("white%d.jpg", areaFolder, number++));
        if (captured == 0) {
            SetDisplayTestPattern(1.0F, display, 16);
            return captureFailed(__LINE__);
        }
        // Back to dark before the next display is lit; otherwise the next difference image would
        // show two bright areas.
        SetDisplayTestPattern(1.0F, display, 16);
    }
    if (IsCanceled()) {
        LogSelected(kTraceUserOperation, "It has been canceled.", __LINE__);
        HideTestPattern(0, 0);
        return kAutoAdjustCancelled;
    }
    HideTestPattern(0, 0);
    return kAutoAdjustSuccess;
}

// Works on the files of CaptureDisplayAreas: converts each white shot, subtracts the black one and
// looks for the area in the difference. On success figures gains count entries, entry i from white
// shot i; on failure it keeps those found before. Returns 1, or 0 on failure or cancel.
int CAutoAdjustment::AnalyzeDisplayAreas(const std::string& areaFolder, DisplayAreaFigureList& figures, int count)
{
    const auto canceled = [this]() {
        LogSelected(kTraceUserOperation, "It has been canceled.", __LINE__);
        return 0;
    };
    // Stays -1 after a cancel or a bad black shot, so a number of 0 or more names the white shot
    // that failed.
    m_failedAreaImage = -1;
    m_failedAreaReason.clear();
    const auto failed = [this](int image, const std::string& text, int line) {
        LogSelected(kTraceError, text, line);
        m_failedAreaImage = image;
        m_failedAreaReason = text;
        return 0;
    };
    const std::string blackPath = areaFolder + "black.jpg";
    // The black shot belongs to no single display, so its problem is noted without one.
    if (const std::string problem = ConvertJpegToBmp(blackPath); !problem.empty()) {
        NoteFailure(nullptr, problem + ".", __LINE__);
        return 0;
    }
    const std::string blackBmp = ReplaceExtension(blackPath, ".bmp");
    // Each display's share of the 30 progress steps above 20, in whole numbers: 4 displays give 7,
    // so the window is sent 27, 34, 41 and 48. A count of 0 must not reach the division.
    const int step = count > 0 ? 30 / count : 0;
    ImageBufferPool pool;
    for (int i = 0; i < count; ++i) {
        if (IsCanceled())
            return canceled();
        const std::string whitePath = Format("white%d.jpg", areaFolder, i);
        if (const std::string problem = ConvertJpegToBmp(whitePath); !problem.empty())
            return failed(i, problem, __LINE__);
        if (IsCanceled())
            return canceled();
        const std::string areaPath = MakeAreaFileName(whitePath);
        SubtractImagesWithRetry(pool, ReplaceExtension(whitePath, ".bmp"), blackBmp, areaPath, ImageRect{});
        if (IsCanceled())
            return canceled();
        // The difference file itself is the sign that the subtraction worked.
        if (!std::filesystem::is_regular_file(areaPath))
            return failed(i, "Failed to open " + areaPath + ".", __LINE__);
        std::unique_ptr<DisplayAreaFigure> figure = FindDisplayArea(pool, areaPath);
        if (figure == nullptr)
            return failed(i, "Failed to create free figure.", __LINE__);
        const ImageRect& area = figure->area;
        if (area.Width() < kMinimumAreaSide || area.Height() < kMinimumAreaSide) {
            char text[96];
            std::snprintf(text, sizeof text, "Invalid Area: Width=%d, Height=%d.", area.Width(), area.Height());
            return failed(i, text, __LINE__);
        }
        // An area reaching the picture's lower edge is refused: with an image bottom of 3000, 2999
        // passes and 3000 does not.
        if (area.bottom >= figure->image.bottom) {
            char text[96];
            std::snprintf(text, sizeof text, "Invalid Area2: Buttom=%d, Monitor=%d.", area.bottom, i);
            return failed(i, text, __LINE__);
        }
        figures.push_back(std::move(figure));
        if (m_progressWindow != nullptr)
            m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 0, int((i + 1) * step + 20.0));
    }
    return 1;
}

// Measures, then writes the library's backlights to every display but the target. Not converged,
// too bright and too dark are results with usable values: they are applied like a success, and the
// code is returned afterwards.
int CAutoAdjustment::RunBacklightPass(const std::string& folder, const DisplayIndexMap& indexMap, int pass,
                                      int /*targetIndex*/, int* recommended)
{
    char name[32];
    // The shots of all passes share one folder and differ by number: pass 2 writes b_test002.nef.
    std::snprintf(name, sizeof name, "b_test%03d.nef", pass);
    const int result = CaptureAndAnalyze(folder, "b_test/", name, indexMap, "libParvel.so", "FB_PV", "InitializeBR.dat", pass, 4000,
                                         kAutoAdjustBacklightNotConverged);
    // The range test relies on the order of the codes, from not converged to too dark.
    if (result != kAutoAdjustSuccess && (result < kAutoAdjustBacklightNotConverged || result > kAutoAdjustBacklightTooDark))
        return result;
    std::vector<int> backlights;
    // A result the program cannot read ends the pass like a library fault: the run must not go
    // on with values it never saw.
    if (!std::filesystem::is_regular_file(folder + "bright.flp") ||
        ReadBacklightResult(folder, backlights, recommended) != 1)
        return kAutoAdjustLibraryFailed;
    size_t place = 0;
    for (const auto& [index, display] : indexMap) {
        // A cancel between two displays leaves the earlier ones with their new backlight; nothing
        // is put back here.
        if (IsCanceled())
            return kAutoAdjustCancelled;
        if (display == nullptr)
            return kAutoAdjustDisplayLayoutFailed;
        // The target display is the reference and keeps its value. A display beyond the end of the
        // library's list is passed over.
        if (display != m_targetDisplay && place < backlights.size() &&
            SetBacklight(display, backlights[place], nullptr) < 0) {
            NoteFailure(display, "it refused the backlight " + std::to_string(backlights[place]) + ".", __LINE__);
            return kAutoAdjustDisplayCommandFailed;
        }
        // Counts the target too, since the list has a place for it. Were it left out, each display
        // after the target would get its predecessor's value.
        ++place;
    }
    return result;
}

// The same course as the backlight pass, with gains. targetIndex and overLimits are passed by
// reference to the reader of the result, so the caller may find them changed.
int CAutoAdjustment::RunWhiteBalancePass(const std::string& folder, const DisplayIndexMap& indexMap, int pass,
                                         int& targetIndex, const DisplayAreaFigureList& /*figures*/,
                                         std::vector<int>& overLimits)
{
    char name[32];
    // Here each pass has its own folder and the shot's name stays the same: pass 2 writes
    // test002/test001.nef.
    std::snprintf(name, sizeof name, "test%03d/", pass);
    const int result = CaptureAndAnalyze(folder, name, "test001.nef", indexMap, "libFB_TN.so", "FB_TN", "Initialize.dat", pass, 3000,
                                         kAutoAdjustWhiteBalanceNotConverged);
    if (result != kAutoAdjustSuccess && (result < kAutoAdjustWhiteBalanceNotConverged || result > kAutoAdjustWhiteBalanceTooDark))
        return result;
    std::vector<GainItem> gains;
    if (!std::filesystem::is_regular_file(folder + "color.flp") ||
        ReadWhiteBalanceResult(folder, gains, targetIndex, indexMap, overLimits) != 1)
        return kAutoAdjustLibraryFailed;
    const bool series = UsesBinaryCommandSet();
    size_t place = 0;
    for (const auto& [index, display] : indexMap) {
        if (IsCanceled())
            return kAutoAdjustCancelled;
        if (display == nullptr)
            return kAutoAdjustDisplayLayoutFailed;
        // Taken before the skips below, so that gains and displays stay in step when the target is
        // passed over.
        const size_t at = place++;
        if (display == m_targetDisplay || at >= gains.size())
            continue;
        ColorQuad gain{0, gains[at][1], gains[at][2], gains[at][3]};
        if (series) {
            ColorQuad current{};
            ColorQuad offsets{};
            // Gains and offsets are written together, so the offsets are read first and sent back
            // as they were. The current gains are not used.
            if (GetWhiteBalance(display, &current, &offsets) != 1) {
                NoteFailure(display, "its white balance could not be read.", __LINE__);
                return kAutoAdjustDisplayCommandFailed;
            }
            if (gain[1] >= 0 && gain[2] >= 0 && gain[3] >= 0) {
                m_clampedGain = 0;
            } else {
                // The flag is a member and outlives the display and the pass. Gains of -3, 120, 80
                // are sent as 0, 120, 80 and set it; if the next display written, in this pass or
                // a later one, has a negative gain too, the run gives up. A display without one
                // clears it.
                if (m_clampedGain != 0)
                    return kAutoAdjustClampedGains;
                m_clampedGain = 1;
                for (size_t c = 1; c < 4; ++c)
                    gain[c] = std::max(gain[c], 0);
            }
            // 1 written, 0 refused.
            if (SetWhiteBalance(display, &gain, &offsets) != 1) {
                NoteFailure(display, "it refused the gains " + GainText(gain) + ".", __LINE__);
                return kAutoAdjustDisplayCommandFailed;
            }
        } else {
            // Every drive is sent whatever the one before answered, so that a display refusing
            // one colour still gets the other two; the pass stops after the three.
            CDisplayCommandControlPellarEx* control = PellarControl(display);
            // A display without this control counts as one that refused.
            bool written = control != nullptr;
            if (written) {
                written = control->SetRedDrive(display, gain[1]) >= 0;
                // The call stands left of the &&, since on the right it would be skipped after a
                // refused red.
                written = control->SetGreenDrive(display, gain[2]) >= 0 && written;
                written = control->SetBlueDrive(display, gain[3]) >= 0 && written;
            }
            if (!written) {
                NoteFailure(display, "it refused the gains " + GainText(gain) + ".", __LINE__);
                return kAutoAdjustDisplayCommandFailed;
            }
        }
    }
    return result;
}
