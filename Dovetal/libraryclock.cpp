/*
 * Looks the host's clock function up once, by name, and asks it for the clock on each call.
 */
#include "Dovetal/libraryclock.h"

#include "Dovetal/dovetal.h"

#include <dlfcn.h>

IClock& LibraryClock()
{
    using HostClock = IClock* (*)();
    static const auto hostClock = reinterpret_cast<HostClock>(dlsym(RTLD_DEFAULT, kDovetalHostClockSymbol));
    if (hostClock != nullptr) {
        if (IClock* clock = hostClock()) {
            return *clock;
        }
    }
    return GetClock();
}
