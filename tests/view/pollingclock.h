#pragma once
// A clock for the first-generation pages over a pseudo-terminal: the serial link's pacing and
// the pages' long waits pass at once, while their short polls for a result take real time.

#include "platform/clock.h"
#include "view/settings/subpictureadjustmentorvelpanel.h"

#include <chrono>
#include <cstdint>
#include <thread>

// The page's 10 ms polls for its own result take real time, so that the display's answer can
// arrive meanwhile.
class PollingClock final : public IClock {
public:
    uint64_t TickCount64() override { return m_fake.TickCount64(); }
    void Sleep(uint32_t milliseconds) override
    {
        if (milliseconds <= CSubPictureAdjustmentOrvelPanel::kResultPollMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        }
        m_fake.Sleep(milliseconds);
    }
    LocalTime GetLocalTime() override { return m_fake.GetLocalTime(); }
    uint64_t TotalSlept() const { return m_fake.TotalSlept(); }

private:
    FakeClock m_fake{1000};
};
