#pragma once
// A waitable flag shared between threads: signalled or not, reset by hand (manual) or by the
// one waiter it releases (auto). A closed manual event works as a gate; an auto event that
// starts signalled works as a binary lock that any thread may release.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class Event {
public:
    enum class ResetMode { Manual, Auto };

    Event(ResetMode mode, bool signalled);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event was signalled within the time-out; an auto event is reset again for
    // the waiter it released. A time-out of 0 only probes.
    bool Wait(uint32_t timeoutMs);
    void Wait();

private:
    const ResetMode m_mode;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled;
};
