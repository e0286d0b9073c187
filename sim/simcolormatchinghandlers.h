#pragma once
// Text-command handlers of the simulated display for the colour-matching values kept per
// colour or axis, full-screen patterns, remote keys and the remote page's special commands.
// Installed after the generic setting handlers, whose "VWB"/"QWB" and "CTP"/"QTP" it wraps.

#include <map>
#include <string>

#include "sim/simdisplay.h"

void AddSimColorMatchingHandlers(std::map<std::string, SimTextHandler>& table);
