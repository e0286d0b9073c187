#pragma once
// Keeps the PC and its screen awake while the program runs: every 50 s (on the program's clock)
// the thread tells the system that display and system are in use. A stop request ends the wait
// early and is followed by one last pulse; the owner joins the thread at exit.

#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class CKeepAwakeThread {
public:
    using Pulse = std::function<void()>;

    static constexpr uint64_t kPulseIntervalMs = 50000;
    static constexpr uint32_t kStepMs = 10;

    // clock: nullptr uses GetClock() at each step.
    explicit CKeepAwakeThread(IClock* clock = nullptr);
    ~CKeepAwakeThread();
    CKeepAwakeThread(const CKeepAwakeThread&) = delete;
    CKeepAwakeThread& operator=(const CKeepAwakeThread&) = delete;

    // Clears the stop flag and starts the thread (nothing when it runs already).
    void Start(Pulse pulse);
    // Sets the stop flag.
    void RequestStop() { m_stop = 1; }
    // Requests the stop and waits for the thread to end.
    void StopAndJoin();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    int KeepAwakeThread();
    IClock& Clock() const { return m_clock ? *m_clock : GetClock(); }

    IClock* m_clock;
    Pulse m_pulse;
    std::atomic<int> m_stop{0};
    std::thread m_thread;
};
