#pragma once
// What the suspend list needs of the second-generation read-through cache: the device's eco
// and power-management values read from the display where the device does not hold them yet.
// The registered reader is used, else the device's own cache control when it is also such a
// reader; without either the suspend list works from what the device holds.

class CDisplayDevice;

class IPellarEcoSettingsReader {
public:
    virtual ~IPellarEcoSettingsReader() = default;
    // 0 or more on success, else the failure code of the read.
    virtual int ReadEcoSettings(CDisplayDevice* device) = 0;
};

void SetPellarEcoSettingsReader(IPellarEcoSettingsReader* reader);
IPellarEcoSettingsReader* GetPellarEcoSettingsReader();
