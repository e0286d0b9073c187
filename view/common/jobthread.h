#pragma once
// The worker thread of a wait or progress dialog: runs one job, tells when it has returned, and
// is joined while the user interface keeps serving events (the job may still be reporting to it).

#include <atomic>
#include <functional>
#include <thread>

// Serves the user interface thread's event loop until done() holds (checked every few
// milliseconds); returns at once when it holds already.
void ServeEventsUntil(const std::function<bool()>& done);

class CJobThread {
public:
    CJobThread() = default;
    ~CJobThread();
    CJobThread(const CJobThread&) = delete;
    CJobThread& operator=(const CJobThread&) = delete;

    // Starts job; a second call (also after the job has ended) does nothing.
    void Start(std::function<void()> job);
    bool IsStarted() const { return m_started; }
    bool HasEnded() const { return m_ended.load(); }
    // Serves the event loop until the job has returned, then joins. Nothing when not started.
    void JoinServingEvents();

private:
    std::thread m_thread;
    bool m_started = false;
    std::atomic<bool> m_ended{false};
};
