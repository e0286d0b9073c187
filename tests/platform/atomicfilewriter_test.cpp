// The writer's commit order (write, flush to disk, close, and only then rename) cannot be seen on a
// healthy file system, so the flush and the close are made to fail here: a file whose bytes may not
// have reached the disk must never replace the one that did.

#include "platform/atomicfilewriter.h"
#include "platform/inifile.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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

// A save killed part-way leaves its temporary behind; the next save of the same target takes it
// away, and nothing else: not another target's, not a live writer's, not a link or a look-alike.
TEST(CAtomicFileWriter, NextSaveRemovesTheTargetsStaleTemporariesOnly)
{
    TempFolder folder;
    const std::string path = folder / "wall.dsi";
    const std::vector<std::string> stale = {"wall.dsi.tmp.a1B2c3", "wall.dsi.tmp.ZZZZZZ"};
    const std::vector<std::string> kept = {"other.dsi.tmp.a1B2c3", "wall.dsi.tmp.a1B2c", "wall.dsi.tmp.a1B2c34",
                                           "wall.dsi.tmp.a1-2c3", "wall.dsi.bak"};
    CAtomicFileWriter live;  // another save of the same target, still writing
    ASSERT_TRUE(live.Open(path));
    ASSERT_TRUE(live.Write("the live save"));

    for (const std::string& name : stale) TempFolder::WriteFile(folder / name, "cut short");
    for (const std::string& name : kept) TempFolder::WriteFile(folder / name, "not ours to take");
    std::filesystem::create_symlink(folder / "wall.dsi.bak", folder / "wall.dsi.tmp.LINK00");

    EXPECT_TRUE(CAtomicFileWriter::WriteWholeFile(path, "the new wall"));
    EXPECT_EQ(TempFolder::ReadFile(path), "the new wall");
    for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(TempFolder::ReadFile(folder / name), "not ours to take") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "wall.dsi.tmp.LINK00"));

    EXPECT_TRUE(live.Commit());
    EXPECT_EQ(TempFolder::ReadFile(path), "the live save");
    EXPECT_EQ(FilesIn(folder), static_cast<long>(kept.size()) + 2);  // the look-alikes, the link, the target
}
