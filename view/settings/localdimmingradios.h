#pragma once
// The local-dimming group of both generations' picture pages: its ON and OFF radios and its
// transfer button. The radios show a known state, and neither while the state is unknown: a
// radio that showed "on" for a display that has it off would send "on" with the next transfer.

#include <optional>

class CSettingsPageBase;

struct LocalDimmingControls {
    int on = 0;
    int off = 0;
    int transfer = 0;
};

// on: true checks ON, false OFF, empty neither; the transfer button waits for a state.
void ShowLocalDimming(CSettingsPageBase& page, const LocalDimmingControls& ids, std::optional<bool> on);
// What the radios show: true ON, false OFF, empty when neither is checked.
std::optional<bool> ShownLocalDimming(const CSettingsPageBase& page, const LocalDimmingControls& ids);
