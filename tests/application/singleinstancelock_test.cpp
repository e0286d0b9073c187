/*
 * Checks the lock file that keeps a second copy of the program from starting: who may hold it,
 * which folders and names it accepts, and where it lives by default. Two lock objects in one
 * process are enough to show the refusal.
 */
#include "application/singleinstancelock.h"

#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>


TEST(SingleInstanceLock, ASecondHolderIsRefusedUntilTheFirstReleases)
{
    TempFolder folder;
    CSingleInstanceLock first;
    CSingleInstanceLock second;
    ASSERT_TRUE(first.Acquire(folder.Path(), "Tessavane_4C2BBC76-8F35-4588-986E-7AFC44F0384"));
    EXPECT_EQ(first.Path(), folder.Path() + "Tessavane_4C2BBC76-8F35-4588-986E-7AFC44F0384.lock");
    // A refused Acquire leaves the object not held but usable, so the same object can succeed once
    // the first holder releases.
    EXPECT_FALSE(second.Acquire(folder.Path(), "Tessavane_4C2BBC76-8F35-4588-986E-7AFC44F0384"));
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_TRUE(second.Acquire(folder.Path(), "Tessavane_4C2BBC76-8F35-4588-986E-7AFC44F0384"));
}

TEST(SingleInstanceLock, CreatesItsFolderAndRefusesUnusableNames)
{
    TempFolder folder;
    CSingleInstanceLock lock;
    EXPECT_TRUE(lock.Acquire(folder.Path() + "a/b", "name"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "a/b/name.lock"));
    EXPECT_FALSE(lock.Acquire(folder.Path(), "../escape"));
    EXPECT_FALSE(lock.Acquire("", "name"));
}

TEST(SingleInstanceLock, LivesInTheConfigFolderWhenOneIsNamed)
{
    TempFolder folder;
    setenv("QUILVANE_CONFIG_DIR", folder.Path().c_str(), 1);
    EXPECT_EQ(CSingleInstanceLock::DefaultFolder(), folder.Path());
    // The config folder takes precedence, so it must be unset before XDG_RUNTIME_DIR can show. The
    // result gains a trailing slash, as the file name is appended directly.
    unsetenv("QUILVANE_CONFIG_DIR");
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(CSingleInstanceLock::DefaultFolder(), "/run/user/4242/");
}
