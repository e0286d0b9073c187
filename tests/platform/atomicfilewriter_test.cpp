#include "platform/atomicfilewriter.h"

#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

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
