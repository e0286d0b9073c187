/*
 * Covers how CCameraLibrary loads, binds and unloads its table of function pointers. Binding is
 * all or nothing: either each entry is set, or Load fails and none is. Unload closes the device
 * only if the library was bound. The fake library records calls, which also shows when none was
 * made.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/model/autoadjust/fakedovetal.h"
#include "tests/platform/tempfolder.h"

namespace {

// The entry list macro expands the counting macro once per function pointer, so a new entry is
// counted without a change here.
int BoundEntries(const CCameraLibrary& library)
{
    int bound = 0;
#define QV_COUNT_ENTRY(name) bound += library.name != nullptr ? 1 : 0;
    QV_CAMERA_LIBRARY_ENTRIES(QV_COUNT_ENTRY)
#undef QV_COUNT_ENTRY
    return bound;
}

}  // namespace

TEST(CameraLibrary, AllThirtyEightExportsBind)
{
    FakeDovetal fake;
    ASSERT_TRUE(fake.IsOpen());
    CCameraLibrary library;
    library.SetLibraryFolder(fake.Folder());
    EXPECT_FALSE(library.IsBound());
    // The entry is named by a member pointer, which lets Call test it for null before using it.
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_SetISO, 1), 0);  // unbound: skipped, counts as 0
    ASSERT_EQ(library.Load(), 1);
    EXPECT_TRUE(library.IsBound());
    EXPECT_EQ(BoundEntries(library), CCameraLibrary::kEntryCount);

    // A second Load changes nothing.
    const auto closeDevice = library.DVT_CloseDevice;
    // 0 only says that this call loaded nothing; the binding from the first Load stays in use.
    EXPECT_EQ(library.Load(), 0);
    EXPECT_TRUE(library.IsBound());
    EXPECT_EQ(library.DVT_CloseDevice, closeDevice);
    EXPECT_EQ(library.Call(&CCameraLibrary::DVT_SetISO, 3), 1);

    fake.State().calls.clear();
    EXPECT_EQ(library.Unload(), 1);
    // The device must be closed while the pointers are still set; the second Unload below finds
    // none and makes no call.
    EXPECT_EQ(fake.State().calls, (std::vector<std::string>{"DVT_CloseDevice"}));
    EXPECT_FALSE(library.IsBound());
    EXPECT_EQ(BoundEntries(library), 0);
    EXPECT_EQ(library.Unload(), 1);
    EXPECT_EQ(fake.State().calls.size(), 1U);
}

// One missing export makes Load fail, and the pointers found before it are cleared again. Unload
// then still returns 1, but sends no DVT_CloseDevice.
TEST(CameraLibrary, LibraryMissingAnExportIsNeverUsed)
{
    FakeDovetal fake("fakedovetal37");
    ASSERT_TRUE(fake.IsOpen());
    CCameraLibrary library;
    library.SetLibraryFolder(fake.Folder());
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.Load(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DVT_SetAFModeの GetProcAddress に失敗\n");
    EXPECT_FALSE(library.IsBound());
    EXPECT_EQ(BoundEntries(library), 0);
    EXPECT_EQ(library.Unload(), 1);
    EXPECT_TRUE(fake.State().calls.empty());
}

TEST(CameraLibrary, LoadsOnlyFromItsOwnFolder)
{
    FakeDovetal fake;
    ASSERT_TRUE(fake.IsOpen());
    TempFolder empty;
    // A libDovetal.so in the current directory and on the library path is not the program's.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(fake.Folder());
    setenv("LD_LIBRARY_PATH", fake.Folder().c_str(), 1);
    CCameraLibrary library;
    library.SetLibraryFolder(empty.Path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.Load(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "libDovetal.soのロードに失敗しました\n");
    EXPECT_FALSE(library.IsBound());
    // An empty folder must not turn into a search by bare file name, which could pick up the
    // library in the current directory.
    library.SetLibraryFolder("");
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.Load(), 0);
    testing::internal::GetCapturedStderr();
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(previous);
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_TRUE(fake.State().calls.empty());
}
