// The worker of one camera adjustment: prepares the displays, finds their areas in the camera
// image, runs the backlight and then the white-balance passes of the correction libraries, copies
// the result to the other inputs, restores the displays and reports the outcome through the
// progress window only.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/tracelog.h"
#include "app/utilities.h"
#include "model/analysisfiles.h"
#include "model/autoadjustment.h"
#include "model/displaydevice.h"
#include "platform/clock.h"
#include "platform/messagesink.h"

namespace {

// Drives one adjustment as a chain of steps that share a single RunState: the start prepares
// folders, displays and camera areas, then the backlight loop and the white-balance loop repeat
// library passes until the wall converges or a limit, an error or the user stops them. Each step
// returns a StepEnd, and the next step runs only after kGoOn. Whatever happened before, RunEnd
// runs last and reads the state to decide what to copy, restore, clean up and report. Steps
// therefore have to store their result code in the state before they return an end.
constexpr int kMaxPasses = 100;
// A round is the run of backlight passes between two new starting values; kMaxPasses limits the
// total over all rounds.
constexpr int kPassesPerRound = 10;
constexpr int kMaxRunDisplays = 100;
constexpr uint32_t kShowWhiteSettleMs = 1000;
constexpr uint32_t kEndPauseMs = 1000;

// What a step tells the run to do next.
enum StepEnd : int { kGoOn = 0, kShortEnd = 1, kFullEnd = 2 };

// The format must take exactly one int. Numbered("b_test%02d", 3) gives "b_test03"; text beyond 63
// characters is cut off.
std::string Numbered(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

struct CAutoAdjustment::RunState {
    std::string work;
    std::string analysis;
    std::string area;
    // The lists in this struct that hold one value per display follow the order of this map, so an
    // index into them is a zero-based place in it.
    DisplayIndexMap indexMap;
    int columns = 1;
    int rows = 1;
    // One-based place of the target display in indexMap; 0 means that no display matched.
    int targetIndex = 0;
    bool series = false;
    int result = kAutoAdjustSuccess;
    // Cleared when the user declines to continue, so that RunEnd posts no failure message for a
    // stop the user chose.
    bool report = true;
    // Becomes true only after a white-balance pass converged. The result field starts as success,
    // so it alone does not show that the run got through.
    bool succeeded = false;
    bool touched = false;  // displays were prepared; the end restores them
    // Backlight phase.
    int round = 0;
    // Starts again at 1 with each new round, while passesDone keeps counting across rounds.
    int passInRound = 1;
    int passesDone = 0;
    // Backlight for the target as recommended by the library; -1 means that the pass gave none.
    int recommended = -1;
    std::vector<int> backlights;
    // White-balance phase.
    std::vector<int> overLimits;
    // Counts how often the target was lowered during white balance, so that the user is asked only
    // at every third time.
    int tooBrightCount = 0;
    int whitePassesDone = 0;
    std::vector<int> red, green, blue, backlight;
};

// The return value is 0 for every outcome; callers learn the outcome from the window messages and
// m_done. A short end skips FinishDisplayAdjustment, the other steps of RunEnd still apply.
int CAutoAdjustment::Run()
{
    RunState state;
    int end = RunStart(state);
    if (end == kGoOn)
        end = RunBacklightLoop(state);
    if (end == kGoOn)
        end = RunWhiteBalanceLoop(state);
    RunEnd(state, end != kShortEnd);
    return 0;
}

// Leaves the state ready for the first backlight pass. Failures up to the test pattern step use
// the short end; from the exposure capture on they use the full end, because the displays are then
// in white-balance preparation that FinishDisplayAdjustment has to close.
int CAutoAdjustment::RunStart(RunState& s)
{
    const auto post = [this](int percent) {
        if (m_progressWindow != nullptr)
            m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 0, percent);
    };
    // Stores the code and hands back the end, so that a failing step can do both in one return
    // statement.
    const auto fail = [&s](int code, int end) {
        s.result = code;
        return end;
    };
    LogSelected(kTraceUserOperation, "Start Auto Adjustment", __LINE__);
    {
        // The detail text is shared under this mutex. Clearing it here keeps a message of an
        // earlier run from being shown for this one.
        const std::lock_guard lock(m_failureMutex);
        m_failureDetail.clear();
    }
    s.columns = m_layoutColumns;
    s.rows = m_layoutRows;
    s.series = UsesBinaryCommandSet();
    SaveTilingInfos(m_tilingBackupB);
    post(0);

    s.work = GetWorkFolder();
    s.analysis = s.work + "TempFolder/";
    s.area = s.analysis + "AreaFolder/";
    std::error_code error;
    // With an empty work folder the paths built above would be relative, so the run stops before
    // the folder deletions below.
    if (s.work.empty())
        return fail(kAutoAdjustFileFailed, kShortEnd);
    // An AreaFolder directly under the work folder, instead of under TempFolder, makes the whole
    // work folder go, not just the analysis part.
    if (std::filesystem::is_directory(s.work + "AreaFolder/", error))
        DeleteFolderTree(s.work);
    // Pass files of an earlier run carry the same names, so the analysis folder has to start
    // empty.
    if (std::filesystem::exists(s.analysis, error))
        DeleteFolderTree(s.analysis);
    if (!CreateFolderPath(s.work) || !CreateFolderPath(s.analysis) || !CreateFolderPath(s.area))
        return fail(kAutoAdjustFileFailed, kShortEnd);

    // Every selected display needs tiling information and a position of its own. Two displays at
    // position 3, for example, end the run, since one place in the map cannot stand for both. The
    // map is cleared then, so RunEnd does not work on half a wall.
    std::set<int> positions;
    for (CDisplayDevice* display : m_selectedDisplays) {
        const std::optional<tagTilingInfo> tiling = display != nullptr ? display->GetTilingInfo() : std::nullopt;
        if (!tiling || !positions.insert(tiling->position).second) {
            s.indexMap.clear();
            return fail(kAutoAdjustDisplayLayoutFailed, kShortEnd);
        }
        s.indexMap.emplace(tiling->position, display);
    }
    if (s.indexMap.empty() || s.indexMap.size() > size_t(kMaxRunDisplays))
        return fail(kAutoAdjustDisplayLayoutFailed, kShortEnd);
    int place = 0;
    for (const auto& [position, display] : s.indexMap) {
        ++place;
        if (display == m_targetDisplay)
            s.targetIndex = place;
    }
    post(5);

    LogSelected(kTraceInformation, "Initialize", __LINE__);
    // Set before the call, so that displays are restored even when InitializeDisplays stops
    // partway.
    s.touched = true;
    if (InitializeDisplays(s.indexMap) != 1)
        return fail(kAutoAdjustSuccess, kShortEnd);
    if (SetTargetFromDisplay(m_targetDisplay) < 0)
        return fail(kAutoAdjustDisplayCommandFailed, kShortEnd);
    m_displayAreaFigures.clear();
    if (!BackupAndApplyStartValues(s.indexMap)) {
        LogSelected(kTraceError, "Failed to initialize.", __LINE__);
        return fail(kAutoAdjustDisplayCommandFailed, kShortEnd);
    }

    post(10);
    LogSelected(kTraceInformation, "Capture Display Area.", __LINE__);
    if (const int captured = CaptureDisplayAreas(s.area, s.indexMap); captured != kAutoAdjustSuccess)
        return fail(captured, kShortEnd);
    if (IsCanceled())
        return fail(kAutoAdjustCancelled, kShortEnd);

    post(20);
    LogSelected(kTraceInformation, "Analyze Adjustment Area.", __LINE__);
    if (AnalyzeDisplayAreas(s.area, m_displayAreaFigures, int(m_selectedDisplays.size())) == 0) {
        if (IsCanceled())
            return fail(kAutoAdjustCancelled, kShortEnd);
        // The white images follow the index map: the failed image names the display.
        if (m_failedAreaImage >= 0)
            NoteFailure(DisplayAt(s.indexMap, m_failedAreaImage),
                        "its area was not found in white" + std::to_string(m_failedAreaImage) + ".jpg (" +
                            m_failedAreaReason + ")",
                        __LINE__);
        return fail(kAutoAdjustAreasNotFound, kShortEnd);
    }

    LogSelected(kTraceInformation, "Change Test Pattern ON.", __LINE__);
    if (const int prepared = PrepareWhiteBalance(s.indexMap); prepared != 0)
        return fail(prepared, kShortEnd);
    // The camera is set up only for first displays outside the model types 1 to 3: type 2 skips
    // it, type 4 gets it if the automatic setup is on.
    const int firstModel = s.indexMap.begin()->second->GetModelType();
    if (m_autoCameraSetup != 0 && (firstModel < 1 || firstModel > 3))
        SetupCamera();

    LogSelected(kTraceInformation, "Change Test Pattern ON. Check Saturation.", __LINE__);
    // Missing figures are left out, so this list can be shorter than the map and its indexes must
    // not be used to find displays.
    std::vector<ImageRect> areas;
    for (const auto& figure : m_displayAreaFigures)
        if (figure != nullptr)
            areas.push_back(figure->area);
    if (CaptureWhiteWithExposure(s.area, areas) == 0)
        return fail(IsCanceled() ? kAutoAdjustCancelled : kAutoAdjustExposureCaptureFailed, kFullEnd);

    post(50);
    LogSelected(kTraceInformation, "Adjust Backlight.", __LINE__);
    LogSelected(kTraceInformation, "Create File For Analysis.", __LINE__);
    if (CreateBacklightAnalysisFiles(s.analysis, s.targetIndex, s.indexMap, s.backlights) == 0) {
        LogSelected(kTraceError, "Failed to create file.", __LINE__);
        return fail(kAutoAdjustDisplayCommandFailed, kFullEnd);
    }
    LogSelected(kTraceInformation, "Initialize File For Analitical Engine.", __LINE__);
    if (!WriteBacklightInitFile(s.analysis, s.indexMap, s.columns, s.rows, s.targetIndex, s.backlights,
                                m_displayAreaFigures, 10, 10)) {
        LogSelected(kTraceError, "Failed to initialize file.", __LINE__);
        return fail(kAutoAdjustFileFailed, kFullEnd);
    }
    return kGoOn;
}

// Returns 1 to continue and 0 to stop. With the binary command set the test pattern is hidden
// while the question is open, then shown again and given a second to settle, because the next pass
// captures the wall. On a stop the question's code becomes the result, unreported.
int CAutoAdjustment::AskDuringRun(RunState& s, int code)
{
    if (s.series)
        HideTestPattern(0, 1);
    if (AskUser(code) == 0) {
        s.report = false;
        s.result = code;
        return 0;
    }
    if (s.series) {
        ShowWhitePattern(1, 1);
        GetClock().Sleep(kShowWhiteSettleMs);
    }
    return 1;
}

// Only the pass that started a round had its files moved to the round's folder; the passes after
// it find theirs in b_test again.
int CAutoAdjustment::LogPassValues(RunState& s, bool whiteBalance, int passNumber, bool retry)
{
    // Nothing is written unless the values were read. Either failure sets the file error, which a
    // caller may replace with the pass's own code.
    const bool read = ReadPassValues(s.indexMap, s.red, s.green, s.blue, s.backlight) == 1;
    const bool written =
        read && (whiteBalance ? AppendWhiteBalanceLog(s.analysis, s.whitePassesDone, s.indexMap, s.red, s.green,
                                                      s.blue, s.backlight)
                              : AppendBacklightLog(s.analysis, s.passesDone, s.indexMap, s.red, s.green, s.blue,
                                                   s.backlight, retry ? s.round : 0, retry, passNumber));
    if (!written) {
        LogSelected(kTraceError, "Failed to create file.", __LINE__);
        s.result = kAutoAdjustFileFailed;
        return 0;
    }
    return 1;
}

// Each turn runs one pass. Success leaves the loop, not converged repeats it, and too bright may
// first start a new round with a lower target. Other codes end the run.
int CAutoAdjustment::RunBacklightLoop(RunState& s)
{
    for (;;) {
        bool retry = false;
        LogSelected(kTraceInformation, "Analyze Backlight.", __LINE__);
        s.recommended = -1;
        // Keeps this pass's number, because a new round resets the counter before the values are
        // logged.
        const int passNumber = s.passInRound++;
        const int result = RunBacklightPass(s.analysis, s.indexMap, passNumber, s.targetIndex, &s.recommended);
        LogSelected(kTraceInformation, Numbered(" => result = %d", result), __LINE__);
        if (result != kAutoAdjustSuccess) {
            // With 99 passes done this was the 100th, and it failed too. The limit is tested
            // before the too-bright case, so no new round starts once it is reached.
            if (s.passesDone == kMaxPasses - 1) {
                LogSelected(kTraceError, "Failed for the 99 retries.", __LINE__);
                NoteBacklightPassLimit(s.indexMap, s.analysis + "b_test/", passNumber, s.passesDone + 1, __LINE__);
                s.result = kAutoAdjustBacklightPassLimit;
                return kFullEnd;
            }
            // Ten passes in one round without success end the run, even when the total is far
            // below its own limit.
            if (passNumber == kPassesPerRound) {
                LogSelected(kTraceError, "Failed for the 10 retries.", __LINE__);
                NoteBacklightPassLimit(s.indexMap, s.analysis + "b_test/", passNumber, passNumber, __LINE__);
                s.result = kAutoAdjustBacklightPassLimit;
                return kFullEnd;
            }
        }
        if (result == kAutoAdjustBacklightTooBright) {
            // Asks in rounds 0, 3, 6 and so on. The round number moves only when a recommended
            // value is applied, so without one the same answer is needed at each too-bright pass.
            if (s.round % 3 == 0 && AskDuringRun(s, result) == 0)
                return kFullEnd;
            if (m_targetDisplay != nullptr && s.recommended >= 0) {
                // The result is set ahead of the commands, so that the early returns below carry
                // the right code; it changes to the file error and back to success as the steps go
                // on.
                s.result = kAutoAdjustDisplayCommandFailed;
                if (SetBacklight(m_targetDisplay, s.recommended, nullptr) < 0) {
                    NoteFailure(m_targetDisplay, "it refused the backlight " + std::to_string(s.recommended) + ".",
                                __LINE__);
                    return kFullEnd;
                }
                // The new init file needs the values of the whole wall, so they are read back from
                // every display after the target has changed.
                s.backlights.clear();
                for (const auto& [position, display] : s.indexMap) {
                    int value = 0;
                    if (GetBacklight(display, value, nullptr) < 0) {
                        NoteFailure(display, "its backlight could not be read.", __LINE__);
                        return kFullEnd;
                    }
                    s.backlights.push_back(value);
                }
                ++s.round;
                std::error_code ignored;
                // The old init file is set aside under the round's number before a new one takes
                // its name. A failed rename does not stop the run.
                std::filesystem::rename(s.analysis + "InitializeBR.dat",
                                        s.analysis + Numbered("InitializeBR%02d.dat", s.round), ignored);
                s.result = kAutoAdjustFileFailed;
                if (!WriteBacklightInitFile(s.analysis, s.indexMap, s.columns, s.rows, s.targetIndex, s.backlights,
                                            m_displayAreaFigures, 10, 10))
                    return kFullEnd;
                s.result = kAutoAdjustSuccess;
                // Moves the finished round's pass files away, so that pass 1 of the next round
                // does not mix with them. LogPassValues is told of the round through retry and
                // finds them there.
                std::filesystem::rename(s.analysis + "b_test", s.analysis + Numbered("b_test%02d", s.round),
                                        ignored);
                retry = true;
                s.passInRound = 1;
            }
        }
        if (result == kAutoAdjustBacklightTooBright || result == kAutoAdjustBacklightNotConverged) {
            if (LogPassValues(s, false, passNumber, retry) == 0)
                return kFullEnd;
            ++s.passesDone;
            if (m_progressWindow != nullptr)
                m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 0, std::min(69, int(s.passesDone * 0.2 + 50.0)));
            continue;
        }
        // A failed pass keeps its own code: a library that never ran leaves nothing to log.
        if (LogPassValues(s, false, passNumber, false) == 0 && result == kAutoAdjustSuccess)
            return kFullEnd;
        if (result == kAutoAdjustSuccess)
            return kGoOn;
        s.result = result;
        return kFullEnd;
    }
}

// Builds the failure text with up to three displays that are furthest from the target. passNumber
// selects the pass within the round whose ratios are read; passes is only the count named in the
// text. Without readable ratios the text ends after the limit.
void CAutoAdjustment::NoteBacklightPassLimit(const DisplayIndexMap& indexMap, const std::string& passFolder,
                                             int passNumber, int passes, int line)
{
    constexpr size_t kNamed = 3;
    std::string detail = "The wall did not converge within the limit of " + std::to_string(passes) +
                         " backlight passes.";
    // The library's ratio is the target's luminance over the display's: above 1, too dark.
    std::vector<double> ratios;
    if (ReadBacklightRatios(passFolder, passNumber, indexMap.size(), ratios)) {
        std::vector<std::pair<double, size_t>> deviations;
        // Ratios of zero or less are skipped, but the index is kept, so the rest still point to
        // their displays. A ratio of 1.25 gives 1 / 1.25 - 1 = -0.2, shown as 20.0 % too dark; 0.8
        // gives 25.0 % too bright.
        for (size_t i = 0; i < ratios.size(); ++i)
            if (ratios[i] > 0.0)
                deviations.emplace_back(1.0 / ratios[i] - 1.0, i);
        // Sorts by size regardless of sign; equal deviations stay in map order.
        std::stable_sort(deviations.begin(), deviations.end(),
                         [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
        deviations.resize(std::min(deviations.size(), kNamed));
        std::string furthest;
        for (const auto& [deviation, at] : deviations) {
            const CDisplayDevice* display = DisplayAt(indexMap, int(at));
            if (display == nullptr)
                continue;
            char amount[64];
            std::snprintf(amount, sizeof amount, " %.1f %% too %s", std::abs(deviation) * 100.0,
                          deviation < 0 ? "dark" : "bright");
            furthest += (furthest.empty() ? "" : "; ") + DescribeDisplay(*display) + amount;
        }
        if (!furthest.empty())
            detail += " Furthest from the target: " + furthest + ".";
    }
    // No single display is to blame, so none is passed; the text names them.
    NoteFailure(nullptr, detail, line);
}

// Answers a too-bright white-balance pass. Flagged displays are raised by 2 if all of them have
// room; if one is already at 100, the target is lowered by 2 instead, which brings the goal closer
// to what that display can reach.
int CAutoAdjustment::LowerOrRaiseBacklights(RunState& s)
{
    CDisplayDevice* target = m_targetDisplay;
    if (target == nullptr) {
        int place = 0;
        for (const auto& [position, display] : s.indexMap)
            if (++place == s.targetIndex)
                target = display;
    }
    s.result = kAutoAdjustDisplayCommandFailed;
    bool lowerTarget = false;
    size_t place = 0;
    // This first walk only reads. The choice has to be made before a backlight is changed, or some
    // displays would be raised and the target lowered in the same pass.
    for (const auto& [position, display] : s.indexMap) {
        const size_t at = place++;
        if (display == target || at >= s.overLimits.size() || s.overLimits[at] != 1)
            continue;
        int value = 0;
        if (GetBacklight(display, value, nullptr) < 0) {
            NoteFailure(display, "its backlight could not be read.", __LINE__);
            return kFullEnd;
        }
        if (value >= 100) {
            lowerTarget = true;
            break;
        }
    }
    if (lowerTarget && target != nullptr) {
        // Lowering the target makes the whole wall darker, so the user is asked at the first,
        // fourth, seventh time and so on.
        if (m_targetDisplay != nullptr && s.tooBrightCount % 3 == 0 &&
            AskDuringRun(s, kAutoAdjustWhiteBalanceTooBright) == 0)
            return kFullEnd;
        int value = 0;
        // The value is kept at 0 or above: 50 becomes 48, 1 becomes 0.
        if (GetBacklight(target, value, nullptr) < 0 || SetBacklight(target, std::max(0, value - 2), nullptr) < 0) {
            NoteFailure(target, "its backlight could not be lowered.", __LINE__);
            return kFullEnd;
        }
        if (m_targetDisplay != nullptr)
            ++s.tooBrightCount;
    } else if (!lowerTarget) {
        place = 0;
        for (const auto& [position, display] : s.indexMap) {
            const size_t at = place++;
            if (display == target || at >= s.overLimits.size() || s.overLimits[at] != 1)
                continue;
            int value = 0;
            if (GetBacklight(display, value, nullptr) < 0 ||
                SetBacklight(display, std::min(100, value + 2), nullptr) < 0) {
                NoteFailure(display, "its backlight could not be raised.", __LINE__);
                return kFullEnd;
            }
        }
    }
    s.result = kAutoAdjustSuccess;
    return kGoOn;
}

// Prepares the white-balance files once and then repeats passes. Even success returns the full
// end, since no step follows; s.succeeded tells RunEnd the difference.
int CAutoAdjustment::RunWhiteBalanceLoop(RunState& s)
{
    LogSelected(kTraceInformation, "End Adjust Backlight.", __LINE__);
    if (m_progressWindow != nullptr)
        m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 0, 70);
    LogSelected(kTraceInformation, "Adjust White Blance.", __LINE__);
    LogSelected(kTraceInformation, "Initialize For White Blance.", __LINE__);
    std::vector<GainItem> gains;
    if (CreateWhiteBalanceAnalysisFiles(s.analysis, s.targetIndex, s.indexMap, gains) == 0) {
        LogSelected(kTraceError, "Failed to initialize.", __LINE__);
        s.result = kAutoAdjustFileFailed;
        return kFullEnd;
    }
    LogSelected(kTraceInformation, "Create File for White Blance.", __LINE__);
    if (!WriteWhiteBalanceInitFile(s.analysis, s.indexMap, s.columns, s.rows, s.targetIndex, gains,
                                   m_displayAreaFigures, 10, m_selectedDisplays.front()->GetModelType())) {
        LogSelected(kTraceError, "Failed to create file.", __LINE__);
        s.result = kAutoAdjustFileFailed;
        return kFullEnd;
    }
    m_clampedGain = 0;
    s.tooBrightCount = 0;
    s.whitePassesDone = 0;
    for (;;) {
        // Flags of an earlier pass must not steer the backlights after this one.
        s.overLimits.clear();
        LogSelected(kTraceInformation, "Analyze White Blance.", __LINE__);
        const int passNumber = s.whitePassesDone + 1;
        const int result = RunWhiteBalancePass(s.analysis, s.indexMap, passNumber, s.targetIndex,
                                               m_displayAreaFigures, s.overLimits);
        LogSelected(kTraceInformation, Numbered(" => result = %d", result), __LINE__);
        // On the 100th pass any code but success is replaced by the pass limit.
        if (result != kAutoAdjustSuccess && s.whitePassesDone == kMaxPasses - 1) {
            LogSelected(kTraceError, "Failed for the 99 retries.", __LINE__);
            s.result = kAutoAdjustWhiteBalancePassLimit;
            return kFullEnd;
        }
        const bool goesOn = result == kAutoAdjustWhiteBalanceNotConverged || result == kAutoAdjustClampedGains ||
                            result == kAutoAdjustWhiteBalanceTooBright;
        // Slow convergence asks at passes 10, 20, 30 and so on; clamped gains ask every time they
        // occur.
        if ((result == kAutoAdjustWhiteBalanceNotConverged && passNumber % 10 == 0) ||
            result == kAutoAdjustClampedGains) {
            if (AskDuringRun(s, result) == 0)
                return kFullEnd;
        }
        if (result == kAutoAdjustWhiteBalanceTooBright && LowerOrRaiseBacklights(s) != kGoOn)
            return kFullEnd;
        // A log failure ends the run only where it would go on or succeed. With any other code the
        // pass's own error is reported below instead of the file error.
        if (LogPassValues(s, true, passNumber, false) == 0 && (goesOn || result == kAutoAdjustSuccess))
            return kFullEnd;
        if (goesOn) {
            if (m_progressWindow != nullptr)
                m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 0, int(passNumber * 0.2 + 70.0));
            // Updated after logging, which still uses the count before this pass.
            s.whitePassesDone = passNumber;
            if (s.whitePassesDone < kMaxPasses)
                continue;
        }
        if (result != kAutoAdjustSuccess) {
            s.result = result;
            return kFullEnd;
        }
        LogSelected(kTraceInformation, "End Adjust White Blance.", __LINE__);
        if (m_progressWindow != nullptr)
            m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 0, 90);
        s.succeeded = true;
        return kFullEnd;
    }
}

// Uses the state alone, so it works after a stop at any step. The copy comes before the restore
// and the reports, since a failed copy turns success into failure and the later steps have to see
// that.
void CAutoAdjustment::RunEnd(RunState& s, bool full)
{
    if (full)
        FinishDisplayAdjustment(s.indexMap);
    if (s.succeeded) {
        if (const int copied = CopyAdjustmentData(s.indexMap); copied < 0) {
            s.succeeded = false;
            s.result = copied;
        }
    }
    if (s.touched)
        RestoreDisplays(s.indexMap);
    if (s.succeeded)
        LastAdjustedDisplays() = m_selectedDisplays;
    if (m_progressWindow != nullptr)
        m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 0, 100);
    if (!s.area.empty())
        DeleteBitmapFiles(s.area);
    // Read once, so that the folder rotation and the final message act on the same answer. A
    // cancel that arrives after success skips the rotation, but success is still reported.
    const bool canceled = IsCanceled();
    if (!canceled && !s.work.empty())
        RotateCaptureFolders(s.work, s.succeeded);
    if (s.succeeded) {
        m_done = 1;
        if (m_progressWindow != nullptr)
            m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 1, 0);
    } else if (!canceled && s.report) {
        // The second argument tells the window what the third means: 0 carries a percentage, 1 is
        // success, 2 carries the failure code.
        if (m_progressWindow != nullptr)
            m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 2, s.result);
    } else {
        GetClock().Sleep(kEndPauseMs);
    }
}
