#pragma once
// A simulated CA-SDK server with one CA-210 (or, by its type name, another model) on the probe
// "P1", reading a SimPhotometricDisplay. Installs itself as the server while it lives.

#include <atomic>
#include <memory>

#include "platform/meters/casdk.h"
#include "sim/simphotometricdisplay.h"
#include "sim/vendors/simmeterfaults.h"

class CSimCaSdkServer : public ICaSdkServer {
public:
    explicit CSimCaSdkServer(SimPhotometricDisplay& display);
    ~CSimCaSdkServer() override;

    HRESULT CreateApplication(std::shared_ptr<ICaSdkApplication>* application) override;

    // Steps: "AutoConnect", "GetCas", "GetItem", "GetOutputProbes", "RemoveAll", "Add",
    // "GetProbe", "GetTypeName", "SetRemoteMode", "CalZero", "Measure", "Read".
    CSimMeterFaults& Faults() { return m_state->faults; }
    // Server objects still referenced by a client.
    int LiveObjects() const { return m_state->live.load(); }

    struct State {
        SimPhotometricDisplay* display = nullptr;
        CSimMeterFaults faults;
        std::atomic<int> live{0};
        SimXyz lastReading;
    };

private:
    std::shared_ptr<State> m_state;
};
