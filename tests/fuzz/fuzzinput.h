#pragma once
// For the libFuzzer harnesses: the input as a file, for readers that take a path. One folder per
// process below the system's temporary folder, removed at exit.

#include "tests/platform/tempfolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline const TempFolder& FuzzFolder()
{
    static const TempFolder folder;
    return folder;
}

// The input written to a file of the given name in the folder; its path.
inline std::string FuzzInputFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = FuzzFolder() / name;
    TempFolder::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    return path;
}
