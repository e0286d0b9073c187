#include "model/cachemanager.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "model/cachecontrol.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/displayinfovalues.h"
#include "model/pellardisplaydevice.h"
#include "platform/messagesink.h"

namespace {

constexpr int kDicomPictureMode = 305;

std::optional<int> CurrentInputCode(const CDisplayDevice& device)
{
    const auto lock = device.Lock();
    const PictureAdjustment* input = device.GetCurrentInput();
    return input != nullptr ? std::optional<int>(input->code) : std::nullopt;
}

std::optional<int> CurrentPictureMode(const CDisplayDevice& device)
{
    const auto lock = device.Lock();
    const PictureSetting* setting = device.GetCurrentPictureSetting();
    return setting != nullptr ? std::optional<int>(setting->code) : std::nullopt;
}

std::string TextOr(const char* text, int code)
{
    return text != nullptr ? std::string(text) : std::to_string(code);
}

// The read left the display on another input or picture mode than the program holds as its own:
// the save names it, and the next page read asks the display which it shows before it files
// anything, or it would file what the display answers there under the held mode.
void NoteLeftShowing(CDisplayDevice& target, const std::string& what)
{
    target.NoteLeftSwitched(what);
    target.SetShownUnasked();
}

std::string PictureModeLeft(int mode, int input)
{
    return "PictureMode=" + TextOr(GetPictureModeText(mode), mode) + " (" + TextOr(GetInputText(input), input) + ")";
}

// The read's put-back of the display's input failed, the display left on leftInput. Where the
// put-back itself went out as the link failed (sentBefore: the requests sent before it), the
// display may have taken it: it may show its own input again.
void NoteInputLeft(CDisplayDevice& target, int leftInput, uint64_t sentBefore)
{
    const std::string left = "VideoInput=" + TextOr(GetInputText(leftInput), leftInput);
    if (target.SentCount() != sentBefore && target.TransportLinkFailed())
        target.NoteMaybeLeftSwitched(left);
    else
        target.NoteLeftSwitched(left);
    // The next page read asks the display which input it shows before it files anything.
    target.SetShownUnasked();
}

}  // namespace

CCacheManager::CCacheManager() { SetGenerationCacheControls(&orvelCache, &pellarCache); }

CCacheManager::~CCacheManager()
{
    if (m_thread.joinable())
        m_thread.join();
    if (GetOrvelCacheControl() == &orvelCache && GetPellarCacheControl() == &pellarCache)
        SetGenerationCacheControls(nullptr, nullptr);
}

int CCacheManager::ReadAllSettingsThread(void* parameter)
{
    auto* manager = static_cast<CCacheManager*>(parameter);
    if (manager == nullptr)
        return -1;
    return manager->ReadAllSettings(manager->device.load(), manager->readAllInputs.load()) == 1 ? 0 : -1;
}

void CCacheManager::Step(ReadRun& run)
{
    ++run.steps;
    if (run.progress)
        run.progress(run.total > 0 ? run.steps * 100.0 / run.total : 100.0);
}

int CCacheManager::ReadAllSettings(CDisplayDevice* target, int allInputs)
{
    progress = 0.0;
    return ReadAllSettings(target, allInputs, [this](double percent) {
        progress = percent;
        if (m_sink != nullptr)
            m_sink->PostMessage(kProgressMessage, static_cast<intptr_t>(std::lround(percent)), 0);
    });
}

int CCacheManager::ReadAllSettings(CDisplayDevice* target, int allInputs, const std::function<void(double)>& onProgress)
{
    if (target == nullptr)
        return 0;
    CCacheControl* cache = target->GetCacheControl();
    if (cache != nullptr)
        cache->BeginBulkRead(target);
    ReadRun run;
    run.progress = onProgress;
    int result = ReadAllSettingsOnce(target, allInputs, run);
    if (cache != nullptr) {
        if (cache->ShownValue(target, CCacheControl::Shown::BackupInputsUnread))
            result = 0;
        cache->EndBulkRead(target);
    }
    const std::lock_guard lock(m_mutex);
    m_skippedInputs = run.skipped;
    if (run.switched)
        m_switched.insert(target->InstanceId());
    else
        m_switched.erase(target->InstanceId());
    return result;
}

bool CCacheManager::ReadSwitchedDisplay(const CDisplayDevice& device) const
{
    const std::lock_guard lock(m_mutex);
    return m_switched.count(device.InstanceId()) != 0;
}

int CCacheManager::ReadAllSettingsOnce(CDisplayDevice* target, int allInputs, ReadRun& run)
{
    const bool inputKnown = CurrentInputCode(*target).has_value();
    target->RefreshDeviceInfo();
    const std::optional<int> startInput = CurrentInputCode(*target);
    CDisplayCommandControl* control = target->GetCommandControl();
    if (!startInput || control == nullptr || target->TransportGivenUp() != 0) {
        // Without the input the display shows there is nothing to read: what it answered last
        // (or the input it reported) is why.
        target->NoteReadStopped();
        return 0;
    }
    if (!inputKnown && target->GetCacheControl() == GetOrvelCacheControl())
        run.reportedInput = startInput;

    std::vector<int> inputs;
    std::vector<int> visited;
    target->ListInputCodes(inputs);
    for (const int input : inputs)
        if (allInputs != 0 || input == *startInput)
            visited.push_back(input);
    for (const int input : visited) {
        std::vector<int> modes;
        target->ListPictureModes(input, modes);
        run.total += 2 * static_cast<int>(modes.size());
    }

    // A display read before: every input to visit has its record and picture mode.
    std::map<int, int> startModes;
    {
        const auto lock = target->Lock();
        for (const int input : visited) {
            const PictureAdjustment* record = target->FindInput(input);
            if (record == nullptr || record->currentPictureSetting == nullptr)
                break;
            startModes[input] = record->currentPictureSetting->code;
        }
    }
    const HeldKey held{target->InstanceId(), target->GetSerialNumber(), allInputs != 0};
    bool readBefore = false;
    {
        const std::lock_guard lock(m_mutex);
        readBefore = m_held.count(held) != 0 || m_held.count(HeldKey{target->InstanceId(), target->GetSerialNumber(), true}) != 0;
    }
    if (readBefore && startModes.size() == visited.size() && !visited.empty())
        return ReadHeldSettings(target, *control, *startInput, visited, startModes, run);
    if (CCacheControl* cache = target->GetCacheControl())
        cache->ForgetRefusals(target);
    // The read ends on the input the display shows. The one held may be older than the display's
    // (a remote switched it since it was read): the display is asked once. The read itself is of
    // the input held, as the file has it; not answered, that one is put back.
    int displayInput = *startInput;
    if (inputKnown) {
        int asked = -1;
        if (control->GetInput(target, &asked) >= 0 && std::find(inputs.begin(), inputs.end(), asked) != inputs.end())
            displayInput = asked;
    }
    const int result = ReadIntoDevice(target, *control, *startInput, displayInput, visited, run);
    // A read a cancel or a failed link stopped in its last input still went through every input,
    // but not every reader: held as read, the next read would only fill gaps (and read the position
    // group on the input it starts on, not on the last one).
    if (result == 1 && target->TransportGivenUp() == 0) {
        const std::lock_guard lock(m_mutex);
        m_held.insert(held);
    }
    return result;
}

int CCacheManager::ReadIntoDevice(CDisplayDevice* target, CDisplayCommandControl& control, int startInput,
                                  int displayInput, const std::vector<int>& visited, ReadRun& run)
{
    int result = 1;
    // Whether every picture-mode switch was taken: only then is the mode each input shows known.
    bool switchesTaken = true;
    // The input the display shows: one it refused to switch to left it where it was.
    int shownInput = displayInput;
    // Whether a switch to another input reached the display: one whose answer was not taken (a
    // cancel that came while the display was answering it) may still have switched it.
    bool leftStart = false;
    // An input switch whose link failed as it went out may have been taken: the display may show
    // that input.
    std::optional<int> lostOnInput;
    for (const int input : visited) {
        if (target->TransportGivenUp() != 0) {
            result = 0;
            break;
        }
        std::vector<int> modes;
        target->ListPictureModes(input, modes);
        // Only the first input can still be the one the display reported.
        const bool shown = run.reportedInput == input;
        run.reportedInput.reset();
        if (shown) {
            const auto lock = target->Lock();
            target->SelectInput(input);
        } else {
            const uint64_t sentBefore = target->SentCount();
            // A switch the display refused leaves the device on the input it was on: where that
            // is this input already but the display shows another, the device is taken off it
            // first, so that the refusal shows.
            const bool onItAlready = CurrentInputCode(*target) == input && input != displayInput;
            if (onItAlready) {
                const auto lock = target->Lock();
                target->SelectInput(-1);
            }
            control.SetInput(target, input, true);
            if (CurrentInputCode(*target) != input && target->SentCount() != sentBefore && target->TransportLinkFailed())
                lostOnInput = input;
            leftStart |= input != displayInput && target->SentCount() != sentBefore;
            run.switched |= leftStart;
            if (onItAlready && !CurrentInputCode(*target)) {
                const auto lock = target->Lock();
                target->SelectInput(input);
                run.skipped.push_back(input);
                for (size_t i = 0; i < 2 * modes.size(); ++i)
                    Step(run);
                continue;
            }
        }
        // A display that took the switch shows this input even when what follows fails (the
        // link lost as its picture mode is asked): the put-back below has to bring it back.
        if (CurrentInputCode(*target) == input)
            shownInput = input;
        const std::optional<int> startMode = CurrentPictureMode(*target);
        if (!startMode) {
            result = 0;
            break;
        }
        if (CurrentInputCode(*target) != input) {
            // The display did not switch: reading now would file another input's values here.
            // The input stays unread, which makes the whole read a failure: a save after it
            // would silently lack that input's values.
            run.skipped.push_back(input);
            for (size_t i = 0; i < 2 * modes.size(); ++i)
                Step(run);
            continue;
        }
        // The display shows the mode it just reported: no switch to it is needed.
        std::optional<int> shownMode = startMode;
        // A picture-mode switch whose link failed as it went out may have been taken.
        std::optional<int> lostOnMode;
        const auto switchTo = [&](int mode) {
            if (shownMode == mode) {
                const auto lock = target->Lock();
                target->SelectPictureMode(mode);
                return true;
            }
            shownMode.reset();
            const uint64_t sentBefore = target->SentCount();
            const int set = control.SetPictureMode(target, mode);
            run.switched |= target->SentCount() != sentBefore;
            if (set >= 0) {
                shownMode = mode;
                lostOnMode.reset();
                return true;
            }
            if (target->SentCount() != sentBefore && target->TransportLinkFailed())
                lostOnMode = mode;
            switchesTaken = false;
            return false;
        };
        ReadModes(target, modes, switchTo, run);
        const std::optional<int> left = lostOnMode ? lostOnMode : shownMode;
        {
            const CDisplayProperty::PutBack putBack(*target, shownMode != startMode);
            switchTo(*startMode);
        }
        // Refused back: the input keeps a picture mode the read chose, and the save says so.
        if (left && *left != *startMode && !shownMode)
            NoteLeftShowing(*target, PictureModeLeft(*left, input));
    }
    // Every input's read ends with the position group reloaded on the last input, the one the
    // file names for it. Where the read did not get there, what it holds of the group was read
    // on another input, or not at all: it stays unknown, not filed under the wrong input.
    const bool lastInputShown = !visited.empty() && shownInput == visited.back();
    const bool positionRead = result == 1 && lastInputShown && target->ReloadPositionSize() == 1;
    if (visited.size() > 1 && !positionRead) {
        if (auto* pellar = dynamic_cast<CPellarDisplayDevice*>(target))
            pellar->ClearPosSizeSettings();
    }
    if (result == 1 && run.total == 0)
        Step(run);
    // The display goes back to the input it showed at the start whatever happened above. After a
    // whole read whose switches were all taken the picture mode it shows there is known, each
    // input got its own back, and a display still on that input needs no switch.
    const bool whole = result == 1 && run.skipped.empty() && !run.modeRefused;
    const bool known = whole && switchesTaken;
    const bool heldShown = target->HoldsInput(displayInput);
    const CDisplayProperty::PutBack putBack(*target, shownInput != displayInput || leftStart);
    const int leftInput = lostOnInput.value_or(shownInput);
    const uint64_t sentBeforePutBack = target->SentCount();
    if ((!known || visited.empty() || visited.back() != displayInput) &&
        control.SetInput(target, displayInput, !known && displayInput == startInput) < 0 && leftInput != displayInput)
        NoteInputLeft(*target, leftInput, sentBeforePutBack);
    // The device stays on the input it holds as the display's own; the one the display was put
    // back on keeps no record the read did not fill.
    if (displayInput != startInput) {
        const auto lock = target->Lock();
        target->SelectInput(startInput);
        if (!heldShown)
            target->DropEmptyInput(displayInput);
    }
    return whole ? 1 : 0;
}

void CCacheManager::ReadModes(CDisplayDevice* target, const std::vector<int>& modes,
                              const std::function<bool(int)>& switchTo, ReadRun& run)
{
    // The white balances of an input are read in its modes other than DICOM, one after the other,
    // until one read reports it read something: a display may refuse the colour-temperature
    // change in one picture mode and take it in another.
    bool whiteBalanceRead = false;
    for (const int mode : modes) {
        // A display given up sends nothing more; asking on would only count failures.
        if (target->TransportGivenUp() != 0)
            return;
        if (!switchTo(mode)) {
            // The display stayed in another mode: what it would answer now is that mode's, not
            // this one's. The mode stays unread, and the read is not whole.
            run.modeRefused = true;
            Step(run);
            Step(run);
            continue;
        }
        target->RefreshPictureSettings();
        // Colour matching belongs to the picture mode too; without it a saved wall would lose it.
        target->RefreshColorMatching();
        Step(run);
        if (mode != kDicomPictureMode && !whiteBalanceRead)
            whiteBalanceRead = target->RefreshWhiteBalances() > 0;
        target->RefreshOtherSettings();
        Step(run);
    }
}

// Every input was read before, so the device knows the values of each input and picture mode.
// The device is switched through the inputs and modes as before, but the display only when a
// reader has to ask it something there; the position group is read (not reloaded) as held. The
// display may show another input or picture mode than the program held (a remote switched it
// since): before the read switches anything, it asks the display which input and picture mode it
// shows, and on each further input it comes to, which mode that input shows; it switches from
// those and puts them back. A read that sends nothing else asks the power state, to know the
// display is there.
int CCacheManager::ReadHeldSettings(CDisplayDevice* target, CDisplayCommandControl& control, int startInput,
                                    const std::vector<int>& visited, const std::map<int, int>& startModes,
                                    ReadRun& run)
{
    std::vector<int> inputs;
    target->ListInputCodes(inputs);
    // What the display showed before the read switched it: its input, and the picture mode of
    // each input the read came to. Unasked, the held ones are assumed.
    bool asked = false;
    int foundInput = startInput;
    std::map<int, int> foundModes;
    // What the reader's switches asked of the display: each is asked once, refused or not.
    int shownInput = startInput;
    std::map<int, int> shownModes = startModes;
    // What the display really shows. A switch it refused, or one a cancel kept from the wire (the
    // catch-up runs as a request is about to go out, refused or not), left it as it was: only
    // these say what has to be put back.
    int displayInput = startInput;
    std::map<int, int> displayModes = startModes;
    int wantedInput = startInput;
    int wantedMode = startModes.at(startInput);
    // A switch whose link failed as it went out may have been taken: the display may show what it
    // switched to.
    std::optional<int> lostOnInput;
    std::map<int, int> lostOnModes;
    const auto linkLostOn = [&](uint64_t sentBefore) {
        return target->SentCount() != sentBefore && target->TransportLinkFailed();
    };
    int frames = 0;
    bool switching = false;
    bool refused = false;
    // Whether the display showed another input or mode than the one the values now read go to.
    bool readElsewhere = false;
    const auto found = [&](int input) {
        const auto mode = foundModes.find(input);
        return mode != foundModes.end() ? mode->second : startModes.at(input);
    };
    // Asks the picture mode the display shows on the input it shows now.
    const auto askMode = [&](int input) {
        int mode = -1;
        ++frames;
        if (control.GetPictureMode(target, &mode) < 0) {
            refused = true;
            return;
        }
        foundModes[input] = mode;
        shownModes[input] = mode;
        displayModes[input] = mode;
    };
    const auto catchUp = [&] {
        if (switching)
            return;
        switching = true;
        if (!asked) {
            asked = true;
            int input = -1;
            ++frames;
            if (control.GetInput(target, &input) >= 0 && std::find(inputs.begin(), inputs.end(), input) != inputs.end()) {
                foundInput = input;
                shownInput = input;
                displayInput = input;
                askMode(input);
            } else {
                // Not told: the display is read as held, and the save names it as not read whole.
                refused = true;
            }
        }
        const uint64_t sentBefore = target->SentCount();
        if (shownInput != wantedInput) {
            if (control.SetInput(target, wantedInput, false) < 0) {
                refused = true;
                run.skipped.push_back(wantedInput);
                if (linkLostOn(sentBefore))
                    lostOnInput = wantedInput;
            } else {
                displayInput = wantedInput;
                lostOnInput.reset();
                if (foundModes.count(wantedInput) == 0)
                    askMode(wantedInput);
            }
            shownInput = wantedInput;
        }
        if (shownModes[wantedInput] != wantedMode) {
            // On another input than the one wanted, a picture-mode switch would change that
            // input's mode, which nothing puts back.
            const uint64_t modeSentBefore = target->SentCount();
            if (displayInput == wantedInput) {
                if (control.SetPictureMode(target, wantedMode) >= 0) {
                    displayModes[wantedInput] = wantedMode;
                    lostOnModes.erase(wantedInput);
                } else if (linkLostOn(modeSentBefore)) {
                    lostOnModes[wantedInput] = wantedMode;
                }
            }
            run.switched |= target->SentCount() != modeSentBefore;
            shownModes[wantedInput] = wantedMode;
        }
        run.switched |= displayInput != foundInput && target->SentCount() != sentBefore;
        readElsewhere |= displayInput != wantedInput || displayModes[wantedInput] != wantedMode;
        switching = false;
    };
    SetSendObserver(target, [&] {
        ++frames;
        catchUp();
    });
    const auto select = [&](int input, int mode) {
        wantedInput = input;
        wantedMode = mode;
        const auto lock = target->Lock();
        target->SelectInput(input);
        target->SelectPictureMode(mode);
    };
    // A mode read while the display showed another one keeps what it held before: what the
    // display answered there is another mode's (or input's).
    std::optional<PictureSetting> modeBefore;
    const auto settle = [&] {
        if (modeBefore && readElsewhere) {
            const auto lock = target->Lock();
            if (PictureSetting* setting = target->FindPictureSetting(wantedInput, modeBefore->code))
                *setting = *modeBefore;
            run.modeRefused = true;
        }
        modeBefore.reset();
        readElsewhere = false;
    };
    for (const int input : visited) {
        if (target->TransportGivenUp() != 0) {
            refused = true;
            break;
        }
        std::vector<int> modes;
        target->ListPictureModes(input, modes);
        select(input, startModes.at(input));
        ReadModes(
            target, modes,
            [&](int mode) {
                settle();
                select(input, mode);
                const auto lock = target->Lock();
                if (const PictureSetting* setting = target->GetCurrentPictureSetting())
                    modeBefore = *setting;
                return true;
            },
            run);
        settle();
        select(input, startModes.at(input));
        const auto leftMode = [&] {
            const auto lost = lostOnModes.find(input);
            return lost != lostOnModes.end() ? lost->second : displayModes[input];
        };
        // The input's own picture mode goes back on the display before the display leaves it.
        if (displayInput == input && leftMode() != found(input)) {
            const CDisplayProperty::PutBack putBack(*target);
            shownModes[input] = leftMode();
            wantedMode = found(input);
            catchUp();
        }
        if (const int left = leftMode(); left != found(input))
            NoteLeftShowing(*target, PictureModeLeft(left, input));
    }
    select(startInput, startModes.at(startInput));
    SetSendObserver(target, nullptr);
    if (const int leftInput = lostOnInput.value_or(displayInput); leftInput != foundInput) {
        ++frames;
        const bool held = target->HoldsInput(foundInput);
        {
            const CDisplayProperty::PutBack putBack(*target);
            const uint64_t sentBefore = target->SentCount();
            if (control.SetInput(target, foundInput, false) < 0)
                NoteInputLeft(*target, leftInput, sentBefore);
        }
        // The device stays on the input and mode it holds as the display's own.
        const auto lock = target->Lock();
        select(startInput, startModes.at(startInput));
        if (!held)
            target->DropEmptyInput(foundInput);
    }
    SetSendObserver(target, [&] { ++frames; });
    if (GetPellarCacheControl() == target->GetCacheControl() && target->GetCacheControl() != nullptr)
        target->GetCacheControl()->ReadPositionSize(target);
    SetSendObserver(target, nullptr);
    if (run.total == 0)
        Step(run);
    if (target->TransportGivenUp() != 0)
        return 0;
    if (frames == 0) {
        int power = 0;
        if (control.GetPowerState(target, &power) < 0)
            return 0;
    }
    return refused || run.modeRefused ? 0 : 1;
}

std::vector<int> CCacheManager::SkippedInputs() const
{
    const std::lock_guard lock(m_mutex);
    return m_skippedInputs;
}

bool CCacheManager::StartReadAllSettings(CDisplayDevice* target, int allInputs)
{
    if (target == nullptr || IsReading())
        return false;
    if (m_thread.joinable())
        m_thread.join();
    readAllInputs = allInputs;
    device = target;
    {
        const std::lock_guard lock(m_mutex);
        m_finished = false;
    }
    m_thread = std::thread([this] {
        const int code = ReadAllSettingsThread(this);
        m_exitCode = code;
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_finishedChanged.notify_all();
    });
    return true;
}

bool CCacheManager::WaitReadAllSettings(int timeoutMilliseconds)
{
    {
        std::unique_lock lock(m_mutex);
        if (!m_finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                        [this] { return m_finished; }))
            return false;
    }
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

bool CCacheManager::IsReading() const
{
    const std::lock_guard lock(m_mutex);
    return !m_finished;
}

CCacheManager& GetCacheManager()
{
    static CCacheManager manager;
    return manager;
}
