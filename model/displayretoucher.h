#pragma once
// Hand fine-tuning of a display's white balance after the camera auto-adjustment: lowers the
// red, green and blue gains by a weighted amount and remembers, per display, how far each gain is
// below the display's gains before the first retouch, so that every retouch starts from those
// base gains and a reset puts them back exactly. User-interface thread only.

#include <array>
#include <cstdint>
#include <map>

#include "model/displaycommandcontrol.h"

class CDisplayDevice;

struct RetouchEntry {
    // Byte 0 red, byte 1 green, byte 2 blue: the weight of each channel.
    int32_t mask = 0;
    int16_t amount = 0;
    // Element 0 unused; 1-3: red, green, blue below the base gains.
    std::array<int32_t, 4> appliedCorrection{};
};

class CDisplayRetoucher {
public:
    // 1 when the new gains were sent and the entry stored; 0 on any failure. A failure after some
    // channels were sent records those channels in the entry; otherwise the entry is unchanged.
    int Retouch(CDisplayDevice* device, int mask, int amount);
    // 1 when the display had no entry, or its base gains were sent back and the entry removed;
    // 0 when sending failed (the entry stays for another try).
    int RestoreDisplay(CDisplayDevice* device);
    bool ComputeRetouchGains(CDisplayDevice* device, int mask, int amount, ColorRecord& newGains,
                             ColorRecord& appliedCorrection);
    // 0 with the display's gains, negative on failure.
    int ReadRetouchGains(CDisplayDevice* device, ColorRecord& gains);

    // The display's entry; null when it has none.
    const RetouchEntry* FindEntry(const CDisplayDevice* device) const;
    bool HasEntries() const { return !m_entries.empty(); }
    // Forgets every entry; the displays keep the gains they have now.
    void Clear() { m_entries.clear(); }

private:
    // channelsSent: how many of red, green, blue reached the display (3 when all did).
    int SendGains(CDisplayDevice* device, const ColorRecord& gains, int& channelsSent);

    std::map<const CDisplayDevice*, RetouchEntry> m_entries;
};
