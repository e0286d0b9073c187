#pragma once
// The command line of quilvane-sim: the options of the simulated wall it plays.

#include "sim/simdisplaywall.h"

#include <string>

extern const char kSimUsage[];

enum class SimCommandLine { Run, Help, Bad };

struct SimToolOptions {
    SimWallConfig wall;
    int scenePort = -1;  // the camera scene's TCP port on the first address; -1: no scene
    std::string logPath;  // where every request each display receives is written; empty: nowhere
};

// Reads the options after argv[0] into options (the wall's count defaults to 4). Bad names the
// refused option in badOption.
SimCommandLine ParseSimCommandLine(int argc, char** argv, SimToolOptions& options, std::string& badOption);
