#pragma once
// Waiting on a descriptor with a time-out measured on the program's clock (platform/clock.h).
// The wait polls in short real-time slices; a slice that ends without the clock having moved as
// far (a fake clock in tests) is charged to the clock (IClock::ChargeWaited), so a time-out always ends.

#include <cstdint>

// 1 when the descriptor reports one of the events (or an error/hang-up condition), 0 when the
// time-out passed first, -1 when the wait itself failed.
int WaitForFd(int fd, short events, uint32_t timeoutMs);

// Pauses for about the given real time and makes sure the program's clock moved at least as far
// (a fake clock is charged with ChargeWaited for what it did not see).
void PauseOnClock(uint32_t milliseconds);
