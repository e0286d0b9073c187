#pragma once
// The time of the last first-generation send to one display, shared by every connection object
// that reaches that display (the device, the command send manager's copies of it and the sender
// thread's copy), so that no path sends to the display sooner than its command interval after
// another path did.

#include <cstdint>
#include <mutex>

class CSendPacing {
public:
    // One paced transaction: waits out the rest of the interval since the last send, and keeps
    // every other path to the display waiting until it ends.
    class Turn {
    public:
        Turn(CSendPacing& pacing, int64_t intervalMs);
        // Stamps the send time now; the turn goes on (a settle time may follow).
        void Sent();

    private:
        CSendPacing& m_pacing;
        std::unique_lock<std::mutex> m_lock;
    };

    // The time of the last send is now (a freshly opened connection counts as a send).
    void Restart();
    uint64_t LastSendTime() const;

private:
    mutable std::mutex m_lock;
    uint64_t m_lastSendTime = 0;
};
