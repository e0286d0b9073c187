#pragma once
// Text-command handlers of the simulated display for the tiling, multi input, input, aspect,
// backup input, set-up items, clock, audio mute, on-screen options and picture geometry. The
// display keeps what it is sent and answers its queries from it; values never sent start at
// a plain factory setting.

#include <map>
#include <string>

#include "sim/simdisplay.h"

void AddSimOtherSettingHandlers(std::map<std::string, SimTextHandler>& table);

// Switches the multi-screen display off: the current mode's settings are kept, and both the
// multi-screen query and the mode's own query report it off.
void SwitchSimMultiScreenOff(SimDisplayState& s);
