#pragma once
// Where the user's settings live: $XDG_CONFIG_HOME/Ostervane/Quilvane/ (by default
// ~/.config/Ostervane/Quilvane/); the environment variable QUILVANE_CONFIG_DIR names another
// folder instead. Folders end in '/'.

#include <string>

// The settings folder, or empty when neither variable nor a home folder gives one or the path
// would be too long.
std::string GetSettingsFolderPath();

// The settings folder followed by "UserConfig.ini". False, with path untouched, when the folder
// is not available.
bool GetUserConfigPath(std::string& path);

// The settings folder followed by "TraceLog/", or empty.
std::string GetTraceLogFolderPath();
