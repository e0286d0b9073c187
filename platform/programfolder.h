#pragma once
// The folder of the running program, from which it loads its own libraries and language files.

#include <string>

// The directory of /proc/self/exe with a trailing '/', or empty when it cannot be read.
std::string GetProgramFolder();
