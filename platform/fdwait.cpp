/*
 * Waits in slices of at most 10 ms and, after each one that ends without an event, tops up the
 * program's clock by whatever it failed to notice. The time-out is judged on that clock alone.
 */
#include "platform/fdwait.h"

#include "platform/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace {
constexpr uint64_t kSliceMs = 10;

void ChargeClock(IClock& clock, uint64_t before, uint64_t waitedForReal)
{
    const uint64_t seen = clock.TickCount64() - before;
    if (seen < waitedForReal) {
        // After a 10 ms slice, a clock that moved 4 ms is charged 6, and one that stood still is
        // charged 10.
        clock.ChargeWaited(static_cast<uint32_t>(waitedForReal - seen));
    }
}
}  // namespace

int WaitForFd(int fd, short events, uint32_t timeoutMs)
{
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    for (;;) {
        const uint64_t elapsed = clock.TickCount64() - start;
        // A time-out of 25 on a fake clock gives slices of 10, 10, 5 and then 0; the last is a
        // final look without waiting.
        const uint64_t slice = elapsed >= timeoutMs ? 0 : std::min<uint64_t>(kSliceMs, timeoutMs - elapsed);
        pollfd p{fd, events, 0};
        const uint64_t before = clock.TickCount64();
        const int ready = poll(&p, 1, static_cast<int>(slice));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (ready > 0) {
            return 1;
        }
        if (slice == 0) {
            return 0;
        }
        ChargeClock(clock, before, slice);
    }
}

void PauseOnClock(uint32_t milliseconds)
{
    IClock& clock = GetClock();
    const uint64_t before = clock.TickCount64();
    poll(nullptr, 0, static_cast<int>(milliseconds));
    ChargeClock(clock, before, milliseconds);
}
