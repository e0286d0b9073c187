#include "model/cachemanager.h"

#include <chrono>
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

    int steps = 0;
    int result = 1;
    for (const int input : visited) {
        std::vector<int> modes;
        target->ListPictureModes(input, modes);
        control->SetInput(target, input, true);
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
        // The white balances of an input are read once, in its first mode other than DICOM:
        // a read that failed there fails the same way in the input's other modes.
        bool whiteBalanceTried = false;
        for (const int mode : modes) {
            control->SetPictureMode(target, mode);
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
        control->SetPictureMode(target, *startMode);
    }
    if (result == 1) {
        target->ReloadPositionSize();
        if (total == 0)
            Step(steps, total);
    }
    // The display goes back to the input it showed at the start whatever happened above.
    control->SetInput(target, *startInput, true);
    return result == 1 && SkippedInputs().empty() ? 1 : 0;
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
