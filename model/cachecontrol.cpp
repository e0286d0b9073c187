/*
 * Moves values from a display into its device through the control that GetCommandControl supplies,
 * and remembers for each device what was refused and what was shown. Those memories share
 * m_refusalLock and answer only while a bulk read runs; the shown values answer in a ShownScope as
 * well. Refusals, colour temperatures and gammas also carry the input and picture mode they were
 * noted in, so they stop matching once another is selected. The send observers at the end are a
 * separate table for the whole process with its own lock.
 */
#include "model/cachecontrol.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/generationobjects.h"
#include "model/tilinginfo.h"

using CacheControls = GenerationObjects<CCacheControl>;

void SetGenerationCacheControls(CCacheControl* orvel, CCacheControl* pellar) { CacheControls::Set(orvel, pellar); }
CCacheControl* GetOrvelCacheControl() { return CacheControls::Orvel(); }
CCacheControl* GetPellarCacheControl() { return CacheControls::Pellar(); }

// With this null the fills below read nothing and report so, until a generation's class overrides
// it.
CDisplayCommandControl* CCacheControl::GetCommandControl() const { return nullptr; }

namespace {

// Asks one identity text when the device does not hold it; true when stored.
template <typename Query, typename Store>
bool FillText(bool known, Query query, Store store)
{
    // False stands both for a text already held and for a failed query, so the caller can simply
    // collect the results. A failed query never reaches store.
    if (known)
        return false;
    std::string text;
    if (query(&text) < 0)
        return false;
    store(text);
    return true;
}

}  // namespace

// Each value is asked on its own, so one failure does not keep the later ones from being read.
bool CCacheControl::FillDeviceInfo(CDisplayDevice* device)
{
    CDisplayCommandControl* control = GetCommandControl();
    if (device == nullptr || control == nullptr)
        return false;
    bool result = false;
    // The |= evaluates its right side even when result is already true; a || here would stop
    // asking after the first text read.
    result |= FillText(
        device->GetModelName().has_value(), [&](std::string* t) { return control->GetModelName(device, t); },
        [&](const std::string& t) { device->SetModelName(t); });
    result |= FillText(
        device->GetSerialCode().has_value(), [&](std::string* t) { return control->GetSerialNumber(device, t); },
        [&](const std::string& t) { device->SetSerialCode(t); });
    result |= FillText(
        device->GetVersion().has_value(), [&](std::string* t) { return control->GetSoftVersion(device, t); },
        [&](const std::string& t) { device->SetVersion(t); });

    const int type = ModelType;
    // One query yields both frequencies, so a single missing one fetches and replaces both. Model
    // types 33 and 34 are not asked.
    if (type != 33 && type != 34 && (!device->GetHorizontalFrequency() || !device->GetVerticalFrequency())) {
        double horizontal = 0;
        double vertical = 0;
        const bool read = control->GetFrequency(device, &horizontal, &vertical) >= 0;
        if (read) {
            device->SetHorizontalFrequency(horizontal);
            device->SetVerticalFrequency(vertical);
            result = true;
        }
        // Set only when the question was put; a later success clears it.
        device->SetFrequencyUnread(!read);
    }
    int value = 0;
    if (!device->GetAccumulatedTime() && control->GetMonitorUsedTime(device, &value) >= 0) {
        device->SetAccumulatedTime(value);
        result = true;
    }
    if (!device->GetPowerState() && control->GetPowerState(device, &value) >= 0) {
        device->SetPowerState(value);
        result = true;
    }

    int input = -1;
    int mode = -1;
    {
        // Held for the two codes only, so that they belong together, and released before the
        // display is asked.
        const auto lock = device->Lock();
        if (const PictureAdjustment* current = device->GetCurrentInput())
            input = current->code;
        if (const PictureSetting* setting = device->GetCurrentPictureSetting())
            mode = setting->code;
    }
    // Asked afresh, both are what the display shows.
    const bool askedBoth = input == -1 && mode == -1;
    if (input == -1 && control->GetInput(device, &value) >= 0) {
        input = value;
        // An input the model has none of (a first-generation source the program cannot name) is
        // why a read that needs it comes to nothing.
        std::vector<int> codes;
        device->ListInputCodes(codes);
        if (std::find(codes.begin(), codes.end(), value) == codes.end())
            device->NoteInputUnreadable();
    }
    if (mode == -1 && control->GetPictureMode(device, &value) >= 0)
        mode = value;
    // One code without the other selects nothing, so the device never gets half of a new selection
    // here.
    if (input != -1 && mode != -1) {
        {
            // Both selections happen under one lock, so another thread that takes it cannot meet
            // the new input with the old picture mode.
            const auto lock = device->Lock();
            device->SelectInput(input);
            device->SelectPictureMode(mode);
        }
        // A code taken from the device is what it held, not what the display answered, so one
        // asked code is not enough.
        if (askedBoth)
            device->ForgetShownUnasked();
        result = true;
    }
    return result;
}

int CCacheControl::FillTilingInfoFrom(CDisplayDevice* device, CDisplayCommandControl* control)
{
    if (device == nullptr || control == nullptr || device->GetTilingInfo())
        return 0;
    tagTilingInfo answer{};
    if (control->GetMultiDisplaySetup(device, &answer) < 0)
        return 0;
    // Taken after the query, so the device is not locked while the display answers. The record and
    // its effect on the current input then appear together.
    const auto lock = device->Lock();
    device->SetTilingInfo(&answer);
    device->ApplyTilingInfo(answer);
    return 1;
}

int CCacheControl::FillTilingInfo(CDisplayDevice* device) { return FillTilingInfoFrom(device, GetCommandControl()); }

int CCacheControl::FillCurrentInputForced(CDisplayDevice* device, int force)
{
    CDisplayCommandControl* control = GetCommandControl();
    if (device == nullptr || control == nullptr)
        return 0;
    // The lock ends with this block, before the display is asked.
    if (force == 0) {
        const auto lock = device->Lock();
        if (device->GetCurrentInput() != nullptr)
            return 0;
    }
    // An answer that is no input of the model (a first-generation acknowledgement without data
    // reads as 255) is no answer: filed, the device would hold an input record a save writes and
    // a selection sends.
    int code = -1;
    std::vector<int> codes;
    device->ListInputCodes(codes);
    if (control->GetInput(device, &code) < 0 || std::find(codes.begin(), codes.end(), code) == codes.end())
        return 0;
    device->SelectInput(code);
    return 1;
}

int CCacheControl::FillCurrentInput(CDisplayDevice* device) { return FillCurrentInputForced(device, 0); }

void CCacheControl::BeginBulkRead(const CDisplayDevice* device)
{
    const std::lock_guard lock(m_refusalLock);
    // A multiset counts nested reads of one device: two begins need two ends before its memories
    // go.
    m_bulkReads.insert(device);
}

void CCacheControl::EndBulkRead(const CDisplayDevice* device)
{
    const std::lock_guard lock(m_refusalLock);
    const auto found = m_bulkReads.find(device);
    // Erases through the iterator to remove one entry; erasing by the pointer would end all nested
    // reads at once. An end without a begin removes nothing.
    if (found != m_bulkReads.end())
        m_bulkReads.erase(found);
    // The refusals are left in place: they serve later bulk reads until ForgetRefusals drops them.
    if (m_bulkReads.count(device) == 0) {
        m_shownColorTemperatures.erase(device);
        m_shownGammas.erase(device);
    }
    // Values still covered by an open scope survive the end of the bulk read.
    ForgetShownValuesIfUnkept(device);
}

CCacheControl::ShownScope::ShownScope(CCacheControl* cache, const CDisplayDevice* device)
    : m_cache(cache), m_device(device)
{
    if (m_cache == nullptr)
        return;
    const std::lock_guard lock(m_cache->m_refusalLock);
    m_cache->m_shownScopes.insert(m_device);
}

// Uses the cache again, so the cache must outlive the scope.
CCacheControl::ShownScope::~ShownScope()
{
    if (m_cache == nullptr)
        return;
    const std::lock_guard lock(m_cache->m_refusalLock);
    const auto found = m_cache->m_shownScopes.find(m_device);
    if (found != m_cache->m_shownScopes.end())
        m_cache->m_shownScopes.erase(found);
    m_cache->ForgetShownValuesIfUnkept(m_device);
}

bool CCacheControl::KeepsShownValues(const CDisplayDevice* device) const
{
    const std::lock_guard lock(m_refusalLock);
    return KeepsShownValuesLocked(device);
}

// For callers that hold m_refusalLock already. The mutex is not recursive, so calling
// KeepsShownValues there would deadlock.
bool CCacheControl::KeepsShownValuesLocked(const CDisplayDevice* device) const
{
    return m_bulkReads.count(device) != 0 || m_shownScopes.count(device) != 0;
}

// Call it with the lock held and after the caller's own entry is removed; otherwise that entry
// still keeps the values.
void CCacheControl::ForgetShownValuesIfUnkept(const CDisplayDevice* device)
{
    if (!KeepsShownValuesLocked(device))
        std::erase_if(m_shownValues, [device](const auto& entry) { return entry.first.first == device; });
}

bool CCacheControl::InBulkRead(const CDisplayDevice* device) const
{
    const std::lock_guard lock(m_refusalLock);
    return m_bulkReads.count(device) != 0;
}

void CCacheControl::NoteShownValue(CDisplayDevice* device, Shown which, int value)
{
    const std::lock_guard lock(m_refusalLock);
    // Outside a bulk read or scope the value is dropped silently. Inside, the latest report
    // replaces the earlier one.
    if (KeepsShownValuesLocked(device))
        m_shownValues.insert_or_assign({device, which}, value);
}

std::optional<int> CCacheControl::ShownValue(CDisplayDevice* device, Shown which) const
{
    const std::lock_guard lock(m_refusalLock);
    const auto found = m_shownValues.find({device, which});
    if (!KeepsShownValuesLocked(device) || found == m_shownValues.end())
        return std::nullopt;
    return found->second;
}

void CCacheControl::ForgetRefusals(const CDisplayDevice* device)
{
    const std::lock_guard lock(m_refusalLock);
    // Drops the device's refusals for all inputs and modes. erase returns the next entry, which
    // keeps the iterator valid while the set shrinks.
    for (auto it = m_refused.begin(); it != m_refused.end();)
        it = std::get<0>(*it) == device ? m_refused.erase(it) : std::next(it);
}

// Input 5, mode 2 and query 40 give {device, 5, 2, 40}; -1 stands for an input or mode not
// selected. The device is used unchecked, so callers test for null first.
CCacheControl::RefusalKey CCacheControl::KeyOf(CDisplayDevice* device, int query)
{
    const auto lock = device->Lock();
    const PictureAdjustment* input = device->GetCurrentInput();
    const PictureSetting* setting = device->GetCurrentPictureSetting();
    return {device, input != nullptr ? input->code : -1, setting != nullptr ? setting->code : -1, query};
}

// The key is taken under the device's lock before the refusal lock: callers may already hold the
// device's lock, so the refusal lock is always the inner one.
bool CCacheControl::WasRefused(CDisplayDevice* device, int query) const
{
    if (device == nullptr)
        return false;
    const RefusalKey key = KeyOf(device, query);
    const std::lock_guard lock(m_refusalLock);
    // A refusal kept from an earlier bulk read counts again in the next one, but not between them.
    return m_bulkReads.count(device) != 0 && m_refused.count(key) != 0;
}

void CCacheControl::NoteRefused(CDisplayDevice* device, int query)
{
    // A query a cancel or a failed link kept from the display is no refusal of the display's: noted,
    // the next read of the display (one read before asks only what it lacks) would skip it and
    // count itself whole without the value.
    if (device == nullptr || device->TransportGivenUp() != 0)
        return;
    const RefusalKey key = KeyOf(device, query);
    const std::lock_guard lock(m_refusalLock);
    if (m_bulkReads.count(device) != 0)
        m_refused.insert(key);
}

// Borrows the refusal key with the shown value in the place of the query. One entry is kept for
// each device, so a new note replaces the old even if the input or mode differs.
void CCacheControl::NoteShown(std::map<const CDisplayDevice*, RefusalKey>& shown, CDisplayDevice* device, int value)
{
    if (device == nullptr)
        return;
    const RefusalKey key = KeyOf(device, value);
    const std::lock_guard lock(m_refusalLock);
    if (m_bulkReads.count(device) != 0)
        shown.insert_or_assign(device, key);
}

void CCacheControl::NoteShownColorTemperature(CDisplayDevice* device, int code)
{
    NoteShown(m_shownColorTemperatures, device, code);
}

bool CCacheControl::ShowsColorTemperature(CDisplayDevice* device, int code) const
{
    if (device == nullptr)
        return false;
    const RefusalKey key = KeyOf(device, code);
    const std::lock_guard lock(m_refusalLock);
    const auto shown = m_shownColorTemperatures.find(device);
    // The whole key must match: code 3 noted under input 5 says nothing once input 6 is selected.
    return m_bulkReads.count(device) != 0 && shown != m_shownColorTemperatures.end() && shown->second == key;
}

void CCacheControl::NoteShownGamma(CDisplayDevice* device, int gammaByte)
{
    NoteShown(m_shownGammas, device, gammaByte);
}

std::optional<int> CCacheControl::ShownGamma(CDisplayDevice* device) const
{
    if (device == nullptr)
        return std::nullopt;
    // Noted in another input or picture mode, it is not what the display shows here.
    const RefusalKey here = KeyOf(device, 0);
    const std::lock_guard lock(m_refusalLock);
    const auto shown = m_shownGammas.find(device);
    // Only input and mode are compared; the 0 in the key above merely fills the last place, which
    // in the stored key holds the gamma.
    if (m_bulkReads.count(device) == 0 || shown == m_shownGammas.end() ||
        std::get<1>(shown->second) != std::get<1>(here) || std::get<2>(shown->second) != std::get<2>(here))
        return std::nullopt;
    return std::get<3>(shown->second);
}

namespace {

struct SendObservers {
    std::mutex lock;
    std::map<const CDisplayDevice*, std::function<void()>> observers;
};

SendObservers& TheSendObservers()
{
    // Created on first use, and the language makes that first use by several threads at once
    // create it only once.
    static SendObservers observers;
    return observers;
}

}  // namespace

// The table is keyed by the bare pointer, so an entry stays until an empty observer removes it.
void SetSendObserver(CDisplayDevice* device, std::function<void()> observer)
{
    SendObservers& state = TheSendObservers();
    const std::lock_guard lock(state.lock);
    if (observer)
        state.observers[device] = std::move(observer);
    else
        state.observers.erase(device);
}

void NotifySend(CDisplayDevice* device)
{
    std::function<void()> observer;
    {
        SendObservers& state = TheSendObservers();
        const std::lock_guard lock(state.lock);
        const auto found = state.observers.find(device);
        if (device == nullptr || found == state.observers.end())
            return;
        // Copied so that it runs with the lock released: an observer may send to the display,
        // which comes back here, or change its own registration, and either would deadlock on a
        // held lock. A copy already taken can still run after another thread has removed the
        // observer.
        observer = found->second;
    }
    observer();
}
