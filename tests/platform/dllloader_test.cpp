/*
 * Checks how plug-in modules are loaded from the program's own folder, which names and paths are
 * refused and with which codes, and where that folder lies. The loading tests need the test module
 * to be built next to the test program.
 */
#include "platform/dllloader.h"

#include "platform/programfolder.h"
#include "platform/tracelogplugin.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kTestModule = "libqv_test_pendrel.so";

}  // namespace

TEST(CDllLoader, LoadsFromTheProgramFolderAndFindsExports)
{
    CDllLoader loader;
    ASSERT_EQ(loader.Load(kTestModule), S_OK);
    EXPECT_NE(loader.GetFunction<TraceLogCreateInstanceFunction>("DllCreateInstance"), nullptr);
    EXPECT_EQ(loader.GetProcAddress("NoSuchExport"), nullptr);
}

TEST(CDllLoader, SecondLoadKeepsTheFirstModule)
{
    CDllLoader loader;
    ASSERT_EQ(loader.Load(kTestModule), S_OK);
    void* first = loader.GetProcAddress("DllCreateInstance");
    // The loader keeps its first module and answers S_FALSE, which is not an error code; the
    // unchanged export address below confirms it.
    EXPECT_EQ(loader.Load("libother.so"), S_FALSE);
    EXPECT_EQ(loader.GetProcAddress("DllCreateInstance"), first);
}

TEST(CDllLoader, RefusesNamesOutsideTheProgramFolder)
{
    CDllLoader loader;
    // E_INVALIDARG instead of a not-found code shows that the name or folder itself is refused.
    EXPECT_EQ(loader.Load("../lib/" + std::string(kTestModule)), E_INVALIDARG);
    EXPECT_EQ(loader.Load("/usr/lib/x86_64-linux-gnu/libc.so.6"), E_INVALIDARG);
    EXPECT_EQ(loader.Load(""), E_INVALIDARG);
    EXPECT_EQ(loader.LoadFromFolder("relative/", kTestModule), E_INVALIDARG);
    EXPECT_FALSE(loader.IsLoaded());
}

TEST(CDllLoader, ReportsMissingAndOverlongPaths)
{
    CDllLoader loader;
    EXPECT_EQ(loader.Load("libPendrelMissing.so"), HresultFromWin32(ERROR_MOD_NOT_FOUND));
    // 5000 letters exceed Linux's path limit of 4096 bytes, so the path is reported as too long,
    // not as missing.
    EXPECT_EQ(loader.LoadFromFolder("/" + std::string(5000, 'a') + "/", "x.so"), HresultFromWin32(ERROR_BUFFER_OVERFLOW));
}

TEST(GetProgramFolder, IsTheFolderOfThisTestProgram)
{
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.substr(folder.size() - 5), "/bin/");
}
