#pragma once
#include "platform/clock.h"

// The clock of the library's waits: the host's, when it offers one, else the system clock.
IClock& LibraryClock();
