#pragma once
// The serving thread of a simulated peer, with an event descriptor that wakes its poll loop
// when the peer is stopped.

#include <atomic>
#include <functional>
#include <thread>

class CSimWorker {
public:
    CSimWorker() = default;
    ~CSimWorker();
    CSimWorker(const CSimWorker&) = delete;
    CSimWorker& operator=(const CSimWorker&) = delete;

    void Start(std::function<void()> body);
    void Stop();
    int WakeFd() const { return m_wakeFd; }
    bool Stopping() const { return m_stop.load(); }

private:
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
