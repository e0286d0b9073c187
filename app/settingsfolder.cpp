/*
 * Builds the settings folder from environment variables and derives the other paths from it. The
 * variables are read at every call, nothing is cached and no folder is created here. An empty
 * string means that no folder is available, and callers must test for it.
 */
#include "app/settingsfolder.h"

#include <climits>
#include <cstdlib>

namespace {

std::string Environment(const char* name)
{
    // A variable that is unset and one that is set but empty look the same to the callers.
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string WithSlash(std::string folder)
{
    // An empty folder stays empty; a slash added to it would name the root.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Leaves room for the longest file name the program puts there.
constexpr size_t kMaxFolderLength = PATH_MAX - 64;

}  // namespace

std::string GetSettingsFolderPath()
{
    std::string folder = Environment("QUILVANE_CONFIG_DIR");
    if (folder.empty()) {
        std::string base = Environment("XDG_CONFIG_HOME");
        // Relative XDG folders are invalid and to be ignored.
        if (base.empty() || base.front() != '/') {
            const std::string home = Environment("HOME");
            if (home.empty()) {
                return {};
            }
            base = WithSlash(home) + ".config";
        }
        folder = WithSlash(base) + "Ostervane/Quilvane/";
    }
    // Needed for a folder taken directly from QUILVANE_CONFIG_DIR; the built path already ends in
    // a slash.
    folder = WithSlash(folder);
    return folder.size() <= kMaxFolderLength ? folder : std::string();
}

bool GetUserConfigPath(std::string& path)
{
    const std::string folder = GetSettingsFolderPath();
    if (folder.empty()) {
        return false;
    }
    path = folder + "UserConfig.ini";
    return true;
}

std::string GetTraceLogFolderPath()
{
    const std::string folder = GetSettingsFolderPath();
    return folder.empty() ? std::string() : folder + "TraceLog/";
}
