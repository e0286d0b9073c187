// The simulator's command line: the input, split at NUL bytes, as the arguments after the
// program's name.
#include "sim/tool/simcommandline.h"
#include "tests/fuzz/fuzzinput.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments = SplitInput(data, size, '\0', 63);
    arguments.insert(arguments.begin(), "quilvane-sim");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    SimToolOptions options;
    std::string badOption;
    if (ParseSimCommandLine(static_cast<int>(arguments.size()), argv.data(), options, badOption) ==
            SimCommandLine::Run &&
        (options.scenePort < -1 || options.scenePort > 65535)) {
        __builtin_trap();
    }
    return 0;
}
