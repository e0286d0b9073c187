#pragma once
// Text-command handlers of the simulated display for settings that it only keeps: a set
// command ("VPC:BLT050") stores the value under its sub-item, the matching query ("QPC:BLT")
// answers the sub-item and the value. Identity queries without sub-item answer a stored text.

#include <map>
#include <string>

#include "sim/simdisplay.h"

// Stored values are kept in SimDisplayState::values under "<query>:<sub-item>" ("QPC:BLT") or
// the bare query ("QSN"); these are the values a fresh display starts with.
std::map<std::string, std::string> SimSettingDefaults();

void AddSimSettingHandlers(std::map<std::string, SimTextHandler>& table);
