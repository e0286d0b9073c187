// The simulator's command line: the input, split at NUL bytes, as the arguments after the
// program's name.
#include "sim/tool/simcommandline.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments{"quilvane-sim"};
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start < input.size() && arguments.size() < 64;) {
        const size_t end = std::min(input.find('\0', start), input.size());
        arguments.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    SimWallConfig config;
    std::string badOption;
    ParseSimCommandLine(static_cast<int>(arguments.size()), argv.data(), config, badOption);
    return 0;
}
