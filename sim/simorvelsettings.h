#pragma once
// Binary set and query commands of the first-generation settings, installed on one simulated
// display: a set command keeps its data bytes and the matching query answers them, those of the
// picture for the input, picture mode or colour temperature they were set in (the input switch,
// the picture mode and the colour temperature bring their own into view). Also the
// current-source query in its 0xFD form, the calibration and test-pattern commands and the
// identity queries that carry no setting.

class CSimDisplay;
struct SimDisplayState;

void InstallOrvelSettingHandlers(CSimDisplay& display);

// The state as the display answers it: a value never set holds the factory value its query
// answers, and the stores of the input, picture mode and colour temperature in view hold what is
// in view (a store keeps what was in view when the display last left it).
SimDisplayState SimOrvelAnsweredState(const SimDisplayState& state, int modelType);
