#pragma once
// For the libFuzzer harnesses: the input as a file, for readers that take a path (one folder per
// process below the system's temporary folder, removed at exit), and the input taken apart.

#include "tests/platform/tempfolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// Copies the next bytes of the input over the value and moves past them; what the input lacks
// stays as it was.
template <typename T>
void TakeInput(T& value, const uint8_t*& data, size_t& size)
{
    const size_t n = std::min(size, sizeof(T));
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
}

// The bytes split at the separator, at most limit pieces (the rest is dropped).
inline std::vector<std::string> SplitInput(const uint8_t* data, size_t size, char separator, size_t limit)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    for (size_t start = 0; start <= input.size() && pieces.size() < limit;) {
        const size_t end = std::min(input.find(separator, start), input.size());
        pieces.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}
