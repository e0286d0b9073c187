/*
 * Keeps hand-made gain corrections reversible: a retouch is worked out from the gains before the
 * first one, not from the last result. Retouch computes new gains from the current ones plus the
 * stored correction, sends them, and records in m_entries the corrections of the channels that
 * went out. RestoreDisplay takes the same path with amount 0 and then removes the entry.
 * First-generation models get all three gains in one command, within 0-255; the others get one
 * channel at a time, within 0-511.
 */
#include "model/displayretoucher.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/modelcatalog.h"
#include "app/operationlog.h"
#include "model/displaydevice.h"

namespace {

constexpr const char* kSource = "displayretoucher";

}  // namespace

const RetouchEntry* CDisplayRetoucher::FindEntry(const CDisplayDevice* device) const
{
    // The lookup compares addresses and does not touch the device. The returned pointer holds
    // until that entry is erased or the map is cleared.
    const auto found = m_entries.find(device);
    return found != m_entries.end() ? &found->second : nullptr;
}

int CDisplayRetoucher::ReadRetouchGains(CDisplayDevice* device, ColorRecord& gains)
{
    CDisplayCommandControl* control = device != nullptr ? device->GetCommandControl() : nullptr;
    if (control == nullptr)
        return E_POINTER;
    if (IsFirstGenerationModel()) {
        ColorRecord read{};
        ColorRecord offsets{};
        const int result = control->GetColorTempRgb(device, &read, &offsets);
        if (result >= 0)
            gains = read;
        return result;
    }
    int red = 0;
    int green = 0;
    int blue = 0;
    if (control->GetRedDrive(device, &red) < 0 || control->GetGreenDrive(device, &green) < 0 ||
        control->GetBlueDrive(device, &blue) < 0)
        return -1;
    gains = {255, red, green, blue};
    return 0;
}

bool CDisplayRetoucher::ComputeRetouchGains(CDisplayDevice* device, int mask, int amount, ColorRecord& newGains,
                                            ColorRecord& appliedCorrection)
{
    if (device == nullptr)
        return false;
    std::array<int32_t, 4> previous{};
    if (const RetouchEntry* entry = FindEntry(device))
        previous = entry->appliedCorrection;

    ColorRecord current{};
    // One missing channel is enough to read all three from the display. Whichever source is used
    // must already include the last retouch, or the base below comes out wrong.
    const std::optional<int> r = device->GetGainR();
    const std::optional<int> g = device->GetGainG();
    const std::optional<int> b = device->GetGainB();
    if (r && g && b)
        current = {0, *r, *g, *b};
    else if (ReadRetouchGains(device, current) < 0)
        return false;

    const bool first = IsFirstGenerationModel();
    const int high = first ? 255 : 511;
    const int step = first ? 1 : 2;
    const int signedAmount = static_cast<int16_t>(amount);
    newGains = {0, 0, 0, 0};
    appliedCorrection = {0, 0, 0, 0};
    for (int channel = 1; channel <= 3; ++channel) {
        const int weight = (mask >> (8 * (channel - 1))) & 0xFF;
        // Adding back the stored correction gives the base gain, so retouches replace one another
        // instead of adding up. With step 2, base 300, weight 3 and amount 10 the gain becomes
        // 240; a following amount of 5 starts from 240 + 60 = 300 again and gives 270.
        const int base = current[channel] + previous[channel];
        const int value = std::clamp(base - step * weight * signedAmount, 0, high);
        newGains[channel] = value;
        // Taken from the clamped value, not the requested one, so the base survives a limit: base
        // 500 raised by 20 stops at 511 and stores -11, and 511 - 11 is 500 again.
        appliedCorrection[channel] = base - value;
    }
    return true;
}

int CDisplayRetoucher::SendGains(CDisplayDevice* device, const ColorRecord& gains, int& channelsSent)
{
    channelsSent = 0;
    CDisplayCommandControl* control = device->GetCommandControl();
    if (control == nullptr)
        return E_POINTER;
    if (!IsFirstGenerationModel()) {
        using Setter = int (CDisplayCommandControl::*)(CDisplayDevice*, int);
        constexpr Setter kSetters[] = {&CDisplayCommandControl::SetRedDrive, &CDisplayCommandControl::SetGreenDrive,
                                       &CDisplayCommandControl::SetBlueDrive};
        for (const Setter setter : kSetters) {
            const int result = (control->*setter)(device, gains[channelsSent + 1]);
            if (result < 0)
                return result;
            // Counted only after a success, so on failure the count covers exactly the leading
            // channels that took their new gains.
            ++channelsSent;
        }
        return 0;
    }
    // The gains go to the display together with its offsets.
    ColorRecord displayGains{};
    ColorRecord offsets{};
    int result = control->GetColorTempRgb(device, &displayGains, &offsets);
    if (result < 0)
        return result;
    if (!device->GetColorTemperature()) {
        int code = -1;
        result = control->GetColorTemperature(device, &code);
        if (result < 0)
            return result;
        bool hasSetting = false;
        {
            // The lock covers just the pointer check and is released before the display is
            // queried.
            const auto lock = device->Lock();
            hasSetting = device->GetCurrentPictureSetting() != nullptr;
        }
        if (!hasSetting) {
            int mode = -1;
            result = control->GetPictureMode(device, &mode);
            if (result < 0)
                return result;
            device->SelectPictureMode(mode);
        }
        device->SetColorTemperature(code);
    }
    const std::optional<int> code = device->GetColorTemperature();
    if (!code)
        return -1;
    result = control->SendColorTempRgb(device, *code, gains, offsets);
    if (result >= 0)
        channelsSent = 3;
    return result;
}

int CDisplayRetoucher::Retouch(CDisplayDevice* device, int mask, int amount)
{
    if (device == nullptr)
        return 0;
    WriteOperationLog(*device, kTraceInformation, "Retouch", kSource, __LINE__);
    ColorRecord newGains{};
    ColorRecord applied{};
    int channelsSent = 0;
    const bool computed = ComputeRetouchGains(device, mask, amount, newGains, applied);
    const bool sent = computed && SendGains(device, newGains, channelsSent) >= 0;
    if (channelsSent > 0) {
        // Channels that reached the display before a failure keep their new gains there: the
        // entry follows them, so that a later reset still puts the base gains back.
        RetouchEntry& entry = m_entries[device];
        entry.mask = mask;
        entry.amount = static_cast<int16_t>(amount);
        for (int channel = 1; channel <= channelsSent; ++channel)
            entry.appliedCorrection[channel] = applied[channel];
    }
    if (!sent) {
        WriteOperationLog(*device, kTraceError, "Failed to retouch", kSource, __LINE__);
        return 0;
    }
    return 1;
}

int CDisplayRetoucher::RestoreDisplay(CDisplayDevice* device)
{
    const RetouchEntry* entry = FindEntry(device);
    if (entry == nullptr)
        return 1;
    // Amount 0 makes each new gain equal its base and each correction 0. After a partial failure
    // the restored channels hold correction 0, so a second try does not shift them.
    if (Retouch(device, entry->mask, 0) == 0)
        return 0;
    m_entries.erase(device);
    return 1;
}
