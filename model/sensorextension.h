#pragma once
// Holds the vendor library of a Spyder meter, loaded from beside the program for the whole life
// of the meter object; its entries are looked up by name at each use.

#include "platform/dllloader.h"

class CSensorExtension {
public:
    CSensorExtension() = default;
    virtual ~CSensorExtension() = default;  // the loader frees the library
    CSensorExtension(const CSensorExtension&) = delete;
    CSensorExtension& operator=(const CSensorExtension&) = delete;

    // The meter's LED through "DC_SetLED"; false when the entry is missing or refuses.
    bool SetLed(int on, int level);

    CDllLoader& Library() { return m_library; }

protected:
    CDllLoader m_library;
};
