/*
 * Holds the state one adjustment run shares between its steps, quiets the on-screen displays of
 * the wall while the object lives, and prepares targets and test patterns. The worker thread
 * executes Run and can block in AskUser; another thread releases it through SetUserReply or
 * Cancel, by way of two events and an atomic reply. Display lists passed as null fall back to the
 * selected displays, so the selection has to be set first. Steps report failure as negative
 * numbers, while the readable reason is kept separately under its own mutex. Destruction runs in a
 * fixed order: worker, camera, then displays.
 */
#include "model/autoadjustment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/tracelog.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/showninput.h"
#include "platform/messagesink.h"

namespace {

constexpr const char* kSource = "model/autoadjustment";
// Upper limit on how long a cancel can go unnoticed while AskUser is waiting.
constexpr uint32_t kReplySliceMs = 500;

// Inputs on which a display shows the colour-matching test pattern on purpose.
bool KeepsColorMatchingPattern(int inputCode)
{
    for (const int code : {707, 806, 908, 929, 988})
        if (inputCode == code)
            return true;
    return false;
}

// Closes the on-screen menu and switches the on-screen display off, remembering the value to give
// back: the one the display shows, asked (it may have been switched at its remote since the
// program last asked) and held from then on; a display that does not answer gets back the value
// held. Failures are ignored.
void QuietOnScreenDisplay(CPellarDisplayDevice& display, CDisplayCommandControlPellarEx& control)
{
    // Cleared first so that a value from an earlier adjustment cannot be given back when this one
    // finds none.
    display.SetSavedOnScreenDisplay(std::nullopt);
    std::optional<int> osd = display.GetOnScreenDisplay();
    int read = -1;
    // A read of -1 counts as no answer even if the command succeeded; the held value then stays in
    // osd.
    if (control.GetOnScreenDisplay(&display, &read) >= 0 && read != -1) {
        // A value the program's own failed job left is not the user's: the one before it is.
        osd = display.OnScreenDisplayBeforeOwnJob(read).value_or(read);
        display.SetOnScreenDisplay(*osd);
    }
    // Only 0 to 2 is remembered. Anything else leaves the saved value empty, and
    // GiveBackOnScreenDisplay then sends no setting, only the command that clears the menu.
    if (osd && *osd >= 0 && *osd <= 2)
        display.SetSavedOnScreenDisplay(osd);
    control.ClearOnScreenDisplay(&display);
    control.SetOnScreenDisplay(&display, 0);
    if (GetModelGroup() == 4) {
        int input = 0;
        // The pattern is switched off only when the display names its input; after a failed read
        // it is left alone, since it might be one shown on purpose.
        const bool read = control.GetInput(&display, &input) >= 0;
        if (read && !KeepsColorMatchingPattern(input))
            control.SetColorMatchingTestPattern(&display, 0);
    }
}

// A display that fails to take the saved value is not sent the clear command as well.
void GiveBackOnScreenDisplay(CPellarDisplayDevice& display, CDisplayCommandControlPellarEx& control)
{
    const std::optional<int> saved = display.GetSavedOnScreenDisplay();
    if (saved && control.SetOnScreenDisplay(&display, *saved) < 0)
        return;
    control.ClearOnScreenDisplay(&display);
}

// Goes through the devices of the manager, not the selected ones, so displays outside the
// adjustment are quieted and given back too. Both casts must succeed; other devices are passed
// over.
template <typename Action>
void ForEachWallDisplay(Action action)
{
    if (UsesBinaryCommandSet())
        return;
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
        auto* control = dynamic_cast<CDisplayCommandControlPellarEx*>(device->GetCommandControl());
        if (pellar != nullptr && control != nullptr)
            action(*pellar, *control);
    }
}

}  // namespace

CDisplayCommandControlPellarEx* CAutoAdjustment::PellarControl(CDisplayDevice* display)
{
    return display != nullptr ? dynamic_cast<CDisplayCommandControlPellarEx*>(display->GetCommandControl())
                              : nullptr;
}

CAutoAdjustment::CAutoAdjustment()
{
    ForEachWallDisplay([this](CPellarDisplayDevice& display, CDisplayCommandControlPellarEx& control) {
        QuietOnScreenDisplay(display, control);
        // Locked only after the commands for this display are done, so other users of the set do
        // not wait for display communication.
        const std::lock_guard lock(m_shownMutex);
        m_quietOnScreen.insert(&display);
    });
}

CAutoAdjustment::~CAutoAdjustment()
{
    // The worker goes first because Run may still be using the camera and the displays that are
    // given back below. A worker blocked in AskUser sees the cancel within one reply slice.
    if (m_worker.joinable()) {
        m_cancelEvent.Set();
        m_worker.join();
    }
    if (m_cameraLibrary.IsBound()) {
        // The image kind and the lock are put back while the device is still open; closing has to
        // come last.
        m_cameraLibrary.Call(&CCameraLibrary::DVT_SetCompressionLevel, m_savedImageKind);
        m_cameraLibrary.Call(&CCameraLibrary::DVT_SetLockCamera, 0);
        m_cameraLibrary.Call(&CCameraLibrary::DVT_CloseDevice);
    }
    m_displayAreaFigures.clear();
    ForEachWallDisplay(GiveBackOnScreenDisplay);
}

int CAutoAdjustment::AskUser(int code)
{
    if (IsCanceled())
        return 0;
    // Without a progress window nobody is asked, yet the wait below still lasts until a reply is
    // set or the run is cancelled.
    if (m_progressWindow != nullptr)
        m_progressWindow->PostMessage(WM_AUTOADJUST_STATUS, 2, code);
    // Cancel does not signal the reply event, so the wait is cut into slices and the cancel state
    // is looked at before each one. The event resets itself, so one reply releases one wait.
    for (;;) {
        if (IsCanceled())
            return 0;
        if (m_replyEvent.Wait(kReplySliceMs))
            return m_reply.load();
    }
}

void CAutoAdjustment::SetUserReply(int reply)
{
    // The value is stored before the event is set, so the thread that wakes reads this reply and
    // not the previous one.
    m_reply.store(IsCanceled() ? 0 : reply);
    m_replyEvent.Set();
}

namespace {

CAutoAdjustment::WaitJobRunner& WaitRunner()
{
    // Created on first use, so installing a runner does not depend on the order in which static
    // objects are initialised.
    static CAutoAdjustment::WaitJobRunner runner;
    return runner;
}

}  // namespace

// The runner is shared by all adjustment objects. Installing an empty one makes RunInWaitDialog
// call the job directly again.
void CAutoAdjustment::SetWaitJobRunner(WaitJobRunner runner)
{
    WaitRunner() = std::move(runner);
}

int CAutoAdjustment::RunInWaitDialog(CAutoAdjustment* object, DisplayOperation operation, CDisplayDevice* display)
{
    // A missing object or operation gives 0, the same number as success. A null display is not
    // stopped here but handed to the operation.
    if (object == nullptr || operation == nullptr)
        return 0;
    const std::function<int()> job = [object, operation, display] { return (object->*operation)(display); };
    const WaitJobRunner& runner = WaitRunner();
    return runner ? runner(job) : job();
}

bool CAutoAdjustment::StartWorker()
{
    if (m_workerRunning.load())
        return false;
    // A thread that has ended stays joinable until joined, and assigning a new thread over a
    // joinable one terminates the program.
    if (m_worker.joinable())
        m_worker.join();
    // Without this, the cancel of an earlier run would end the new one at once.
    m_cancelEvent.Reset();
    // Set before the thread exists: set afterwards, it could overwrite the false written by a Run
    // that ended quickly, and no worker could be started again.
    m_workerRunning.store(true);
    try {
        m_worker = std::thread([this] {
            Run();
            m_workerRunning.store(false);
        });
    } catch (const std::system_error&) {
        // The thread could not be created, so nothing else would clear the flag and later starts
        // would be refused.
        m_workerRunning.store(false);
        return false;
    }
    return true;
}

// Does not cancel: unless someone else does, this lasts until Run ends by itself. It must not be
// called from the worker, which cannot join itself.
void CAutoAdjustment::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CAutoAdjustment::SetLayoutSize(int columns, int rows)
{
    m_layoutColumns = std::max(columns, 1);
    m_layoutRows = std::max(rows, 1);
}

// A serial display without an ID is logged under -1; a display that is neither LAN nor serial gets
// no line.
void CAutoAdjustment::LogDisplay(const CDisplayDevice* display, int level, const std::string& text, int line)
{
    if (display == nullptr || !IsTraceLogActive())
        return;
    const std::string model = GetModelTypeName(display->GetModelType());
    if (display->IsLan())
        TraceLogLan(display->GetMacAddressText(), display->GetIpAddressText(), level, model, kTraceNoDirection, text,
                    kSource, line);
    else if (display->IsSerial())
        TraceLogSerial(display->GetDisplayId().value_or(-1), level, model, kTraceNoDirection, text, kSource, line);
}

void CAutoAdjustment::LogSelected(int level, const std::string& text, int line) const
{
    for (const CDisplayDevice* display : m_selectedDisplays)
        LogDisplay(display, level, text, line);
}

std::string CAutoAdjustment::DescribeDisplay(const CDisplayDevice& display)
{
    std::string text = display.GetDisplayName().value_or(GetModelTypeName(display.GetModelType()));
    if (display.IsLan()) {
        text += " (" + display.GetIpAddressText();
        if (const std::string mac = display.GetMacAddressText(); !mac.empty())
            text += ", " + mac;
        text += ")";
    } else if (const std::optional<int> id = display.GetDisplayId()) {
        text += " (ID " + std::to_string(*id) + ")";
    }
    return text;
}

// Counts entries in the map's order and ignores their keys: with keys 2, 5 and 9 in that order,
// place 1 gives the display at 5. A negative place gives null.
CDisplayDevice* CAutoAdjustment::DisplayAt(const DisplayIndexMap& indexMap, int place)
{
    for (const auto& [position, display] : indexMap)
        if (place-- == 0)
            return display;
    return nullptr;
}

std::string CAutoAdjustment::SetFailureDetail(const CDisplayDevice* display, const std::string& why)
{
    std::string detail = display != nullptr ? DescribeDisplay(*display) + ": " + why : why;
    // The text is composed before locking. Each call replaces the previous detail, so the latest
    // failure is the one reported.
    const std::lock_guard lock(m_failureMutex);
    m_failureDetail = detail;
    return detail;
}

void CAutoAdjustment::NoteFailure(const CDisplayDevice* display, const std::string& why, int line)
{
    const std::string detail = SetFailureDetail(display, why);
    if (display != nullptr)
        LogDisplay(display, kTraceError, detail, line);
    else
        LogSelected(kTraceError, detail, line);
}

// Returns a copy made under the lock, so the caller's text stays intact when the worker notes
// another failure.
std::string CAutoAdjustment::GetFailureDetail() const
{
    const std::lock_guard lock(m_failureMutex);
    return m_failureDetail;
}

// Only null selects the fallback; a list that is given but empty means no displays. The result is
// a reference, so it lasts no longer than the list behind it.
const std::vector<CDisplayDevice*>& CAutoAdjustment::ListOrSelected(const std::vector<CDisplayDevice*>* list) const
{
    return list != nullptr ? *list : m_selectedDisplays;
}

void CAutoAdjustment::CopyDisplayList(std::vector<CDisplayDevice*>& list) const { list = m_selectedDisplays; }

std::string CAutoAdjustment::FormatDisplayLabel(const CDisplayDevice& display)
{
    // The wizard names a display as the main window's list does.
    return DisplayListText(display);
}

void CAutoAdjustment::SetTargetDefaults(CDisplayDevice* targetDisplay)
{
    m_target = AutoAdjustTarget{};
    const int type = ModelType;
    const bool dravin = type == 33 || type == 34;
    const bool first = type >= 1 && type <= 3;
    // With a target display only the colour temperature is preset, and not even that for types 1
    // to 3; SetTargetFromDisplay reads the other values from the display.
    if (targetDisplay != nullptr) {
        if (dravin)
            m_target.colorTemperature = 9;
        else if (!first)
            m_target.colorTemperature = 264;
        return;
    }
    if (first) {
        m_target.colorTemperature = 0;
        m_target.gamma = 4;
        m_target.blackLevel = 50;
        // The channels sit at indexes 1 to 3, which are the ones the scaling in
        // SetTargetFromDisplay works on; index 0 stays 0.
        m_target.gain = {0, 128, 128, 128};
        m_target.offset = {0, 128, 128, 128};
    } else if (dravin) {
        m_target.colorTemperature = 9;
        m_target.gamma = 9;
        m_target.gain = {0, 128, 128, 128};
        m_target.offset = type == 34 ? ColorQuad{0, 128, 128, 128} : ColorQuad{};
    } else {
        m_target.colorTemperature = 264;
        m_target.gamma = 257;
        m_target.gain = {0, 511, 511, 511};
        m_target.offset = {0, 127, 127, 127};
    }
}

int CAutoAdjustment::SetTargetFromDisplay(CDisplayDevice* targetDisplay)
{
    SetTargetDefaults(targetDisplay);
    if (targetDisplay == nullptr) {
        // The values read here are thrown away: the loop only proves that each selected display
        // answers before the run relies on it.
        for (CDisplayDevice* display : m_selectedDisplays) {
            int backlight = 0;
            const int result = GetBacklightCached(display, backlight, false, false);
            // A display that does not answer would get no start value: the run stops here.
            if (result < 0) {
                NoteFailure(display, "its backlight could not be read (" + std::to_string(result) + ").", __LINE__);
                return result;
            }
        }
        // -1 means no start value was collected and gives 100. Otherwise 100 is the ceiling: 80
        // stays 80, 120 becomes 100.
        m_target.backlight = m_backlightStartValue == -1 ? 100 : std::min(m_backlightStartValue, 100);
        return 0;
    }

    ReadWhiteBalance(targetDisplay, m_target.gain, m_target.offset);
    const int type = ModelType;
    const bool first = type >= 1 && type <= 3;
    const bool second = !UsesBinaryCommandSet();
    if (first) {
        auto* orvel = dynamic_cast<COrvelDisplayDevice*>(targetDisplay);
        // The held black level is used if there is one; otherwise the picture settings are read
        // once and it is looked up again, ending at 0 if still unknown.
        std::optional<int> black = orvel != nullptr ? orvel->GetBlackLevel() : std::nullopt;
        if (!black && orvel != nullptr) {
            RefreshPictureSettings(targetDisplay);
            black = orvel->GetBlackLevel();
        }
        m_target.blackLevel = black.value_or(0);
    }
    if (second) {
        // Scales the gains so that the highest becomes 511 and their ratios stay: 400, 300, 100
        // become 511, 383, 128 after rounding. With all gains at 0 the step is skipped, which
        // avoids dividing by zero.
        const int highest = std::max({m_target.gain[1], m_target.gain[2], m_target.gain[3]});
        if (highest > 0)
            for (int channel = 1; channel <= 3; ++channel)
                m_target.gain[channel] = static_cast<int>(511.0 / highest * m_target.gain[channel] + 0.5);
    }
    auto cachedGamma = [targetDisplay]() -> std::optional<int> {
        if (auto* pellar = dynamic_cast<CPellarDisplayDevice*>(targetDisplay)) {
            const auto gamma = pellar->GetGamma();
            return gamma ? std::optional<int>(static_cast<int>(*gamma)) : std::nullopt;
        }
        if (auto* orvel = dynamic_cast<COrvelDisplayDevice*>(targetDisplay))
            return orvel->GetGamma();
        return std::nullopt;
    };
    std::optional<int> gamma = cachedGamma();
    if (!gamma) {
        RefreshPictureSettings(targetDisplay);
        gamma = cachedGamma();
    }
    // -1 marks a gamma that is unknown even after the refresh.
    m_target.gamma = gamma.value_or(-1);
    int backlight = 0;
    // Unlike the branch without a target display, a failed read here does not stop the run: the
    // default backlight stays and the result is 0.
    if (GetBacklightCached(targetDisplay, backlight, true, true) >= 0)
        m_target.backlight = backlight;
    return 0;
}

int CAutoAdjustment::InitializeDisplayList(const std::vector<CDisplayDevice*>* list)
{
    DisplayIndexMap indexMap;
    // The size is taken before the insertion, so positions run 0, 1, 2 in list order, and a
    // display listed twice gets two positions.
    for (CDisplayDevice* display : ListOrSelected(list))
        indexMap.emplace(static_cast<int>(indexMap.size()), display);
    return InitializeDisplays(indexMap);
}

// Numbers the displays as InitializeDisplayList does, so the same list gives each display the same
// position in both.
int CAutoAdjustment::RestoreDisplayList(const std::vector<CDisplayDevice*>* list)
{
    DisplayIndexMap indexMap;
    for (CDisplayDevice* display : ListOrSelected(list))
        indexMap.emplace(static_cast<int>(indexMap.size()), display);
    return RestoreDisplays(indexMap);
}

int CAutoAdjustment::SetDisplayTestPattern(float level, CDisplayDevice* display, int pattern)
{
    if (display == nullptr || display->GetInternalPatternFlag() != 1)
        return 0;
    const std::optional<int> current = display->GetPatternType();
    // Nothing is sent when the held pattern is unknown or already the wanted one. The level is not
    // compared, so a new level alone does not reach the display.
    if (!current || *current == pattern)
        return 0;
    CDisplayCommandControl* control = display->GetCommandControl();
    if (control == nullptr)
        return 0;
    // The second argument switches the pattern on or off: pattern 2 sends 1 and 2, pattern 1 sends
    // 0 and 1.
    control->SetTestPattern(display, pattern != 1 ? 1 : 0, pattern, level);
    // The next call compares against this held type, so it has to follow every change sent.
    display->SetPatternType(pattern);
    display->SetPatternLevel(level);
    return 0;
}

bool CAutoAdjustment::ShowTestPattern(float level, int pattern, const std::vector<CDisplayDevice*>* list)
{
    const std::vector<CDisplayDevice*>& displays = ListOrSelected(list);
    // Checked before the command set, so an empty list succeeds on every model.
    if (displays.empty())
        return true;
    if (UsesBinaryCommandSet())
        return false;
    for (CDisplayDevice* display : displays) {
        // A cancel leaves the displays already handled with the new pattern; nothing is rolled
        // back here.
        if (IsCanceled())
            return false;
        if (display == nullptr)
            continue;
        CDisplayCommandControl* control = display->GetCommandControl();
        if (control == nullptr)
            continue;
        // The pattern may move the display off its input: it is selected again, the one the
        // display shows as the pattern changes (a remote may have switched it since the program
        // last asked). A display that does not say gets the input the program holds.
        const std::optional<int> shown = AskShownInput(display);
        int input = -1;
        if (!shown) {
            // The held input comes first and the display is queried only when none is held. If
            // both fail, the pattern is still changed but no input is selected afterwards.
            input = CurrentInputCode(display);
            if (input < 0 && control->GetInput(display, &input) >= 0)
                display->SelectInput(input);
        }
        SetDisplayTestPattern(level, display, pattern);
        if (shown)
            SwitchToShownInput(display, *shown);
        else if (input >= 0)
            SwitchInput(display, input);
    }
    return true;
}
