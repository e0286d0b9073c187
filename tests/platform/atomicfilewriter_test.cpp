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

namespace {

// The one hidden file in the folder (a live writer's temporary); empty when there is none or more.
std::string OnlyHiddenFile(const TempFolder& folder)
{
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') {
            hidden.push_back(name);
        }
    }
    return hidden.size() == 1 ? hidden.front() : std::string();
}

}  // namespace

// Every name the folder takes saves, those of 240-255 bytes included, which leave no room for the
// temporary's mark after the whole name; two long names alike but for their ends get temporaries of
// their own, and a save sweeps only its own target's old ones.
TEST(CAtomicFileWriter, EveryNameTheFolderTakesIsSavedAndSweepsOnlyItsOwnTemporaries)
{
    TempFolder folder;
    for (const size_t length : {1, 200, 239, 240, 242, 244, 245, 250, 254, 255}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 1, 'w') + "x";
        EXPECT_TRUE(CAtomicFileWriter::WriteWholeFile(folder / name, "wall " + std::to_string(length)));
        EXPECT_EQ(TempFolder::ReadFile(folder / name), "wall " + std::to_string(length));
        std::filesystem::remove(folder / name);
        EXPECT_EQ(FilesIn(folder), 0);
    }
    // A name of UTF-8 letters of two bytes each, 252 bytes long.
    std::string letters;
    for (int i = 0; i < 126; ++i) {
        letters += "\xC3\xA9";
    }
    EXPECT_TRUE(CAtomicFileWriter::WriteWholeFile(folder / letters, "accents"));
    EXPECT_EQ(TempFolder::ReadFile(folder / letters), "accents");
    std::filesystem::remove(folder / letters);

    // Two 250-byte names alike but for their last byte: each writer's temporary, seen while it writes.
    const std::string own = std::string(249, 'w') + "1";
    const std::string other = std::string(249, 'w') + "2";
    std::string ownTemporary;
    std::string otherTemporary;
    for (auto [name, temporary] : {std::pair{&own, &ownTemporary}, std::pair{&other, &otherTemporary}}) {
        CAtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(folder / *name));
        *temporary = OnlyHiddenFile(folder);
        ASSERT_FALSE(temporary->empty());
    }
    ASSERT_EQ(FilesIn(folder), 0);
    ASSERT_NE(ownTemporary.substr(0, ownTemporary.size() - 6), otherTemporary.substr(0, otherTemporary.size() - 6));
    // Saves cut short long ago, of each target.
    const std::string ownStale = ownTemporary.substr(0, ownTemporary.size() - 6) + "a1B2c3";
    const std::string otherStale = otherTemporary.substr(0, otherTemporary.size() - 6) + "a1B2c3";
    for (const std::string& stale : {ownStale, otherStale}) {
        TempFolder::WriteFile(folder / stale, "cut short");
        MakeOld(folder / stale, 2 * 3600);
    }
    EXPECT_TRUE(CAtomicFileWriter::WriteWholeFile(folder / own, "the new wall"));
    EXPECT_EQ(TempFolder::ReadFile(folder / own), "the new wall");
    EXPECT_FALSE(std::filesystem::exists(folder / ownStale));
    EXPECT_EQ(TempFolder::ReadFile(folder / otherStale), "cut short");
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
