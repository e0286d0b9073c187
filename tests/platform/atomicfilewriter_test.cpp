// The writer's commit order (write, flush to disk, close, and only then rename) cannot be seen on a
// healthy file system, so the flush and the close are made to fail here: a file whose bytes may not
// have reached the disk must never replace the one that did.

#include "platform/atomicfilewriter.h"
#include "platform/inifile.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

long FilesIn(const TempFolder& folder)
{
    return std::distance(std::filesystem::directory_iterator(folder.Path()), {});
}

const ScopedCommitFault::Step kCommitSteps[] = {ScopedCommitFault::Step::Fsync, ScopedCommitFault::Step::Close};

}  // namespace

TEST(AtomicFileWriterFaults, FailedFlushOrCloseKeepsTheOldFileAndLeavesNoTemporary)
{
    for (const ScopedCommitFault::Step step : kCommitSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        TempFolder folder;
        const std::string path = folder / "wall.dsi";
        TempFolder::WriteFile(path, "the old wall");
        {
            ScopedCommitFault fault(step);
            CAtomicFileWriter writer;
            ASSERT_TRUE(writer.Open(path));
            EXPECT_TRUE(writer.Write("the new wall, longer than the old one"));
            EXPECT_FALSE(writer.Commit());
            EXPECT_TRUE(writer.Failed());
            EXPECT_EQ(writer.LastError(), EIO);
            EXPECT_FALSE(writer.IsOpen());
        }
        EXPECT_EQ(TempFolder::ReadFile(path), "the old wall");
        EXPECT_EQ(FilesIn(folder), 1);
        // The fault gone, the same write goes through.
        EXPECT_TRUE(CAtomicFileWriter::WriteWholeFile(path, "the new wall"));
        EXPECT_EQ(TempFolder::ReadFile(path), "the new wall");
        EXPECT_EQ(FilesIn(folder), 1);
    }
}

TEST(AtomicFileWriterFaults, FailedFlushOrCloseOfANewFileCreatesNothing)
{
    for (const ScopedCommitFault::Step step : kCommitSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        TempFolder folder;
        ScopedCommitFault fault(step);
        EXPECT_FALSE(CAtomicFileWriter::WriteWholeFile(folder / "new.ini", "[Main]\n"));
        EXPECT_EQ(FilesIn(folder), 0);
    }
}

// A caller that saves through the writer reports the failed commit, not only a failed write.
TEST(AtomicFileWriterFaults, SettingsSaveReportsAFailedFlushOrClose)
{
    for (const ScopedCommitFault::Step step : kCommitSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        TempFolder folder;
        const std::string path = folder / "UserConfig.ini";
        TempFolder::WriteFile(path, "[Connect]\nPortNum=1\n");
        CIniFile file;
        ASSERT_EQ(file.Load(path), IniLoadResult::Loaded);
        file.SetString("Connect", "PortNum", "2");
        {
            ScopedCommitFault fault(step);
            EXPECT_FALSE(file.Save(path));
        }
        EXPECT_EQ(TempFolder::ReadFile(path), "[Connect]\nPortNum=1\n");
        EXPECT_EQ(FilesIn(folder), 1);
    }
}

TEST(CAtomicFileWriter, SyncsTheFolderAfterTheRenameAndNotWhenTheSaveFailed)
{
    TempFolder folder;
    const std::string path = folder / "wall.dsi";
    const std::string parent = std::filesystem::path(path).parent_path().string();
    ScopedFolderSyncLog syncs;
    ASSERT_TRUE(CAtomicFileWriter::WriteWholeFile(path, "new"));
    EXPECT_EQ(TempFolder::ReadFile(path), "new");
    EXPECT_EQ(syncs.Folders(), std::vector<std::string>{parent});

    {
        ScopedWriteFault full(1);
        EXPECT_FALSE(CAtomicFileWriter::WriteWholeFile(path, "newer"));
    }
    EXPECT_EQ(TempFolder::ReadFile(path), "new");
    EXPECT_EQ(syncs.Folders().size(), 1u);
}

namespace {

// Sets the file's modification time that many seconds into the past.
void MakeOld(const std::string& path, int seconds)
{
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(path, now - std::chrono::seconds(seconds));
}

}  // namespace

// A save killed part-way leaves its temporary behind; the next save of the same target takes it
// away once it is old, and nothing else: not a user's file that looks like one, not another
// target's, not a live writer's, not a young one another process may be about to rename, not a link.
TEST(CAtomicFileWriter, NextSaveRemovesOnlyItsOwnOldTemporaries)
{
    TempFolder folder;
    const std::string path = folder / "wall.dsi";
    const std::vector<std::string> stale = {".wall.dsi.~qvsave-a1B2c3", ".wall.dsi.~qvsave-ZZZZZZ"};
    const std::vector<std::string> kept = {"wall.dsi.tmp.backup",         "wall.dsi.tmp.a1B2c3",
                                           ".other.dsi.~qvsave-a1B2c3",   ".wall.dsi.~qvsave-a1B2c",
                                           ".wall.dsi.~qvsave-a1B2c34",   ".wall.dsi.~qvsave-a1-2c3",
                                           "wall.dsi.bak"};
    const std::string young = ".wall.dsi.~qvsave-young0";
    CAtomicFileWriter live;  // another save of the same target, still writing
    ASSERT_TRUE(live.Open(path));
    ASSERT_TRUE(live.Write("the live save"));

    for (const std::string& name : stale) {
        TempFolder::WriteFile(folder / name, "cut short");
        MakeOld(folder / name, 2 * 3600);
    }
    for (const std::string& name : kept) {
        TempFolder::WriteFile(folder / name, "not ours to take");
        MakeOld(folder / name, 2 * 3600);
    }
    TempFolder::WriteFile(folder / young, "not ours to take");
    std::filesystem::create_symlink(folder / "wall.dsi.bak", folder / ".wall.dsi.~qvsave-LINK00");

    EXPECT_TRUE(CAtomicFileWriter::WriteWholeFile(path, "the new wall"));
    EXPECT_EQ(TempFolder::ReadFile(path), "the new wall");
    for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(TempFolder::ReadFile(folder / name), "not ours to take") << name;
    EXPECT_EQ(TempFolder::ReadFile(folder / young), "not ours to take");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".wall.dsi.~qvsave-LINK00"));

    EXPECT_TRUE(live.Commit());
    EXPECT_EQ(TempFolder::ReadFile(path), "the live save");
    // The look-alikes, the young temporary, the link, the target.
    EXPECT_EQ(FilesIn(folder), static_cast<long>(kept.size()) + 3);
}

// Two programs saving the same file at the same time: each save either wins or is overwritten by
// the other's, and none fails because the other swept its temporary away.
TEST(CAtomicFileWriter, TwoProcessesSavingOneFileNeverFail)
{
    constexpr int kSaves = 600;
    TempFolder folder;
    const std::string path = folder / "wall.dsi";
    const auto saveMany = [&](const std::string& content) {
        int failures = 0;
        for (int i = 0; i < kSaves; ++i) {
            failures += CAtomicFileWriter::WriteWholeFile(path, content) ? 0 : 1;
        }
        return failures;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(std::min(saveMany("the child's wall"), 100));
    }
    const int failures = saveMany("the parent's wall");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves of the child that failed";
    EXPECT_EQ(failures, 0) << "saves of the parent that failed";
    const std::string content = TempFolder::ReadFile(path);
    EXPECT_TRUE(content == "the child's wall" || content == "the parent's wall") << content;
    EXPECT_EQ(FilesIn(folder), 1);
}
