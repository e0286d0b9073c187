#pragma once
// The command line of quilvane-sim: the options of the simulated wall it plays.

#include "sim/simdisplaywall.h"

#include <string>

extern const char kSimUsage[];

enum class SimCommandLine { Run, Help, Bad };

// Reads the options after argv[0] into config (its count defaults to 4). Bad names the refused
// option in badOption.
SimCommandLine ParseSimCommandLine(int argc, char** argv, SimWallConfig& config, std::string& badOption);
