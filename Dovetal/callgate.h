#pragma once
#include <mutex>

// Admits one export body at a time in the whole process. A waiting call waits 30 s, then on
// without limit; it gives up only when the wait itself fails.
class CallGate {
public:
    bool Enter();
    void Leave();

private:
    std::timed_mutex m_mutex;
};

// Runs body inside the gate; 0 when the gate cannot be entered or the body throws.
template <typename Body>
int RunGated(CallGate& gate, Body body)
{
    if (!gate.Enter()) {
        return 0;
    }
    int result = 0;
    try {
        result = body();
    } catch (...) {
        result = 0;
    }
    gate.Leave();
    return result;
}
