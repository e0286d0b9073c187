// The user's UserConfig.ini into the settings reader, and the settings written back over it.
#include "app/usersettings.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile("UserConfig.ini", data, size);
    UserSettings settings;
    LoadUserSettings(path, settings);
    SaveUserSettings(path, settings);
    return 0;
}
