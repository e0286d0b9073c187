#include "model/cachemanager.h"

#include <chrono>
#include <functional>
#include <map>
#include <cmath>
#include <optional>
#include <vector>

#include "model/cachecontrol.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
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

void CCacheManager::Step(int& steps, int total)
{
    ++steps;
    progress = total > 0 ? steps * 100.0 / total : 100.0;
    if (m_sink != nullptr)
        m_sink->PostMessage(kProgressMessage, static_cast<intptr_t>(std::lround(progress.load())), 0);
}

int CCacheManager::ReadAllSettings(CDisplayDevice* target, int allInputs)
{
    if (target == nullptr)
        return 0;
    CCacheControl* cache = target->GetCacheControl();
    if (cache != nullptr)
        cache->BeginBulkRead();
    const int result = ReadAllSettingsOnce(target, allInputs);
    if (cache != nullptr)
        cache->EndBulkRead();
    return result;
}

int CCacheManager::ReadAllSettingsOnce(CDisplayDevice* target, int allInputs)
{
    progress = 0.0;
    {
        const std::lock_guard lock(m_mutex);
        m_skippedInputs.clear();
    }
    target->RefreshDeviceInfo();
    const std::optional<int> startInput = CurrentInputCode(*target);
    CDisplayCommandControl* control = target->GetCommandControl();
    if (!startInput || control == nullptr)
        return 0;

    std::vector<int> inputs;
    std::vector<int> visited;
    target->ListInputCodes(inputs);
    for (const int input : inputs)
        if (allInputs != 0 || input == *startInput)
            visited.push_back(input);
    int total = 0;
    for (const int input : visited) {
        std::vector<int> modes;
        target->ListPictureModes(input, modes);
        total += 2 * static_cast<int>(modes.size());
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
    const HeldKey held{target, target->GetSerialNumber(), allInputs != 0};
    bool readBefore = false;
    {
        const std::lock_guard lock(m_mutex);
        readBefore = m_held.count(held) != 0 || m_held.count(HeldKey{target, target->GetSerialNumber(), true}) != 0;
    }
    if (readBefore && startModes.size() == visited.size() && !visited.empty())
        return ReadHeldSettings(target, *control, *startInput, visited, startModes, total);
    if (CCacheControl* cache = target->GetCacheControl())
        cache->ForgetRefusals();
    const int result = ReadIntoDevice(target, *control, *startInput, visited, total);
    if (result == 1) {
        const std::lock_guard lock(m_mutex);
        m_held.insert(held);
    }
    return result;
}

int CCacheManager::ReadIntoDevice(CDisplayDevice* target, CDisplayCommandControl& control, int startInput,
                                  const std::vector<int>& visited, int total)
{
    int steps = 0;
    int result = 1;
    for (const int input : visited) {
        std::vector<int> modes;
        target->ListPictureModes(input, modes);
        control.SetInput(target, input, true);
        const std::optional<int> startMode = CurrentPictureMode(*target);
        if (!startMode) {
            result = 0;
            break;
        }
        if (CurrentInputCode(*target) != input) {
            // The display did not switch: reading now would file another input's values here.
            // The input stays unread, which makes the whole read a failure: a save after it
            // would silently lack that input's values.
            {
                const std::lock_guard lock(m_mutex);
                m_skippedInputs.push_back(input);
            }
            for (size_t i = 0; i < 2 * modes.size(); ++i)
                Step(steps, total);
            continue;
        }
        ReadModes(target, modes, [&](int mode) { control.SetPictureMode(target, mode); }, steps, total);
        control.SetPictureMode(target, *startMode);
    }
    if (result == 1) {
        target->ReloadPositionSize();
        if (total == 0)
            Step(steps, total);
    }
    // The display goes back to the input it showed at the start whatever happened above.
    control.SetInput(target, startInput, true);
    return result == 1 && SkippedInputs().empty() ? 1 : 0;
}

void CCacheManager::ReadModes(CDisplayDevice* target, const std::vector<int>& modes,
                              const std::function<void(int)>& switchTo, int& steps, int total)
{
    // The white balances of an input are read once, in its first mode other than DICOM: a read
    // that failed there fails the same way in the input's other modes.
    bool whiteBalanceTried = false;
    for (const int mode : modes) {
        switchTo(mode);
        target->RefreshPictureSettings();
        // Colour matching belongs to the picture mode too; without it a saved wall would lose it.
        target->RefreshColorMatching();
        Step(steps, total);
        if (mode != kDicomPictureMode && !whiteBalanceTried) {
            target->RefreshWhiteBalances();
            whiteBalanceTried = true;
        }
        target->RefreshOtherSettings();
        Step(steps, total);
    }
}

// Every input was read before, so the device knows which picture mode each input shows. The
// device is switched through the inputs and modes as before, but the display only when a reader
// has to ask it something there; the position group is read (not reloaded) as held. A read that
// sends nothing else asks the power state, to know the display is there.
int CCacheManager::ReadHeldSettings(CDisplayDevice* target, CDisplayCommandControl& control, int startInput,
                                    const std::vector<int>& visited, const std::map<int, int>& startModes, int total)
{
    int shownInput = startInput;
    std::map<int, int> shownModes = startModes;
    int wantedInput = startInput;
    int wantedMode = startModes.at(startInput);
    int frames = 0;
    bool switching = false;
    bool refused = false;
    const auto catchUp = [&] {
        if (switching)
            return;
        switching = true;
        if (shownInput != wantedInput) {
            if (control.SetInput(target, wantedInput, false) < 0) {
                refused = true;
                const std::lock_guard lock(m_mutex);
                m_skippedInputs.push_back(wantedInput);
            }
            shownInput = wantedInput;
        }
        if (shownModes[wantedInput] != wantedMode) {
            control.SetPictureMode(target, wantedMode);
            shownModes[wantedInput] = wantedMode;
        }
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
    int steps = 0;
    for (const int input : visited) {
        std::vector<int> modes;
        target->ListPictureModes(input, modes);
        select(input, startModes.at(input));
        ReadModes(target, modes, [&](int mode) { select(input, mode); }, steps, total);
        select(input, startModes.at(input));
        // The input's own picture mode goes back on the display before the display leaves it.
        if (shownInput == input && shownModes[input] != startModes.at(input))
            catchUp();
    }
    select(startInput, startModes.at(startInput));
    SetSendObserver(target, nullptr);
    if (shownInput != startInput) {
        ++frames;
        control.SetInput(target, startInput, true);
    }
    SetSendObserver(target, [&] { ++frames; });
    if (GetPellarCacheControl() == target->GetCacheControl() && target->GetCacheControl() != nullptr)
        target->GetCacheControl()->ReadPositionSize(target);
    SetSendObserver(target, nullptr);
    if (total == 0)
        Step(steps, total);
    if (frames == 0) {
        int power = 0;
        if (control.GetPowerState(target, &power) < 0)
            return 0;
    }
    return refused ? 0 : 1;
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
