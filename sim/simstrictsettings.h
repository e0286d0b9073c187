#pragma once
// The second-generation display's own rules on top of the stores of the other handler files:
// picture values kept per input and picture mode, the aspect and picture mode per input, the
// white balance per colour temperature; set values checked against the model's ranges ("ERR2"
// for a value outside them, "ERR3" for a parameter that is no value at all); "DEF" stored as the
// default number; fine and coarse white-balance drive as one value; "MDC:0"; and the auto setup
// that reports progress for a number of polls.

#include <map>
#include <string>

#include "sim/simdisplay.h"

// Wraps the handlers of the table for a display of the model type.
void AddSimStrictSettingRules(std::map<std::string, SimTextHandler>& table, int modelType);

// The values a display of the model type starts with (added to SimSettingDefaults()).
std::map<std::string, std::string> SimModelDefaults(int modelType);

// The drives (or gains) and cutoffs (or biases) a display of the model type holds for the colour
// temperature ("065", "NTV", ...) until it is given others: the preset's own white point on the
// panel the simulated meter sees.
std::map<std::string, std::string> SimFactoryWhiteBalance(int modelType, const std::string& temperature);
