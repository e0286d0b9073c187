#pragma once
#include <condition_variable>
#include <mutex>

// Admits one export body at a time in the whole process. A waiting call waits 30 s, then on
// without limit (so, in effect, without limit); it gives up only when the wait itself fails.
// A flag under a plain mutex, not a timed mutex: ThreadSanitizer follows this one.
class CallGate {
public:
    bool Enter();
    void Leave();

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_busy = false;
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
