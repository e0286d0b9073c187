/*
 * Checks how environment variables choose the settings folder: QUILVANE_CONFIG_DIR first, then an
 * absolute XDG_CONFIG_HOME, then .config under HOME. Each test first sets or clears all three, so
 * its result does not depend on the test before it.
 */
#include "app/settingsfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(SettingsFolder, FollowsTheEnvironment)
{
    unsetenv("QUILVANE_CONFIG_DIR");
    setenv("HOME", "/home/tester", 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetSettingsFolderPath(), "/home/tester/.config/Ostervane/Quilvane/");
    setenv("XDG_CONFIG_HOME", "/cfg/", 1);
    EXPECT_EQ(GetSettingsFolderPath(), "/cfg/Ostervane/Quilvane/");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(GetSettingsFolderPath(), "/home/tester/.config/Ostervane/Quilvane/");
    setenv("QUILVANE_CONFIG_DIR", "/tmp/qv", 1);
    EXPECT_EQ(GetSettingsFolderPath(), "/tmp/qv/");
    std::string path = "untouched";
    EXPECT_TRUE(GetUserConfigPath(path));
    EXPECT_EQ(path, "/tmp/qv/UserConfig.ini");
    EXPECT_EQ(GetTraceLogFolderPath(), "/tmp/qv/TraceLog/");
}

TEST(SettingsFolder, UnavailableLeavesThePathUntouched)
{
    unsetenv("QUILVANE_CONFIG_DIR");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    std::string path = "untouched";
    EXPECT_FALSE(GetUserConfigPath(path));
    EXPECT_EQ(path, "untouched");
    // At 5001 characters the path is over the Linux limit of 4096, and the folder counts as
    // unavailable.
    setenv("QUILVANE_CONFIG_DIR", ("/" + std::string(5000, 'x')).c_str(), 1);
    EXPECT_FALSE(GetUserConfigPath(path));
    EXPECT_EQ(GetTraceLogFolderPath(), "");
}
