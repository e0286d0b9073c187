#pragma once
// A simulated CASDK2 with one CA-410 whose single probe has a settable type name (default
// "CA-P427"), reading a SimPhotometricDisplay. Installs itself as the back-end while it lives.

#include <atomic>
#include <memory>

#include "platform/meters/casdk2.h"
#include "sim/simphotometricdisplay.h"
#include "sim/vendors/simmeterfaults.h"

class CSimCasdk2Backend : public ICasdk2Backend {
public:
    explicit CSimCasdk2Backend(SimPhotometricDisplay& display);
    ~CSimCasdk2Backend() override;

    int AutoConnect(std::unique_ptr<CASDK2Cas>* cas) override;

    // Steps: "AutoConnect", "get_Cas", "get_Item", "get_OutputProbes", "RemoveAll", "Add",
    // "get_SingleProbe", "get_Memory", "get_TypeName", "put_RemoteMode", "CalZero", "Measure",
    // "get_Lv", "get_T", "get_duv", "get_sx", "get_sy".
    CSimMeterFaults& Faults() { return m_faults; }
    // Connections (CASDK2Cas objects) not yet freed.
    int LiveConnections() const { return m_live.load(); }

private:
    SimPhotometricDisplay& m_display;
    CSimMeterFaults m_faults;
    std::atomic<int> m_live{0};
};
