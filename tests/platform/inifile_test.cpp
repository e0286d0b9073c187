/*
 * Checks looking up, editing, saving and loading of ini settings, and the atomic writer's
 * replacement of whole files. Edits are compared as text in memory or, after Save, as the content
 * of the file on disk.
 */
#include "platform/inifile.h"

#include "platform/atomicfilewriter.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

TEST(CIniFile, LooksUpSectionsAndKeysWithoutRegardToCase)
{
    CIniFile file;
    // Blanks around a key and its value are dropped, and so are the quotes around a value.
    file.SetContent("; comment\n[Connect]\n  portnum = 1024  \nName=\"quoted\"\n[connect]\nPortNum=9\n");
    EXPECT_EQ(file.GetString("CONNECT", "PortNum"), "1024");  // first section and key win
    EXPECT_EQ(file.GetString("Connect", "name"), "quoted");
    EXPECT_FALSE(file.GetString("Connect", "Missing"));
    EXPECT_FALSE(file.GetString("Main", "PortNum"));
}

TEST(CIniFile, SetKeepsEveryOtherLineInPlace)
{
    CIniFile file;
    const std::string original =
        "# written by hand\r\n[Connect]\r\nportnum=1\r\nForeign = keep me\r\n\r\n[Other]\r\nx=1\r\n";
    file.SetContent(original);
    // The existing line keeps its own spelling, portnum; only the value changes.
    EXPECT_TRUE(file.SetString("Connect", "PortNum", "1024"));
    // A new key goes below the last filled line of its section, ahead of the blank line before
    // [Other], and a new section goes to the end. Both take over the file's \r\n line ends.
    EXPECT_TRUE(file.SetString("Connect", "COMPortNum", "3"));
    EXPECT_TRUE(file.SetString("Main", "FinishSaveType", "0"));
    EXPECT_EQ(file.ToText(),
              "# written by hand\r\n[Connect]\r\nportnum=1024\r\nForeign = keep me\r\nCOMPortNum=3\r\n\r\n"
              "[Other]\r\nx=1\r\n[Main]\r\nFinishSaveType=0\r\n");
}

TEST(CIniFile, ValueCannotStartANewLineAndBadNamesAreRefused)
{
    CIniFile file;
    // The carriage return and the line feed each become a blank, so [Injected] stays part of the
    // value. The text stops at the zero character, so the x is not stored.
    EXPECT_TRUE(file.SetString("A", "Key", "one\r\n[Injected]\0x"));
    EXPECT_EQ(file.ToText(), "[A]\nKey=one  [Injected]\n");
    // Names are refused when they would read back differently: a ] would close the section name
    // early, a = would end the key early, and a line feed would start a new line.
    EXPECT_FALSE(file.SetString("A]", "Key", "v"));
    EXPECT_FALSE(file.SetString("A", "Key=1", "v"));
    EXPECT_FALSE(file.SetString("A", "", "v"));
    EXPECT_FALSE(file.SetString("A", "K\nB", "v"));
}

TEST(CIniFile, SaveThatFailsPartWayKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "UserConfig.ini";
    TempFolder::WriteFile(path, "[Connect]\nPortNum=1\n");
    CIniFile file;
    ASSERT_EQ(file.Load(path), IniLoadResult::Loaded);
    file.SetString("Connect", "PortNum", "2");
    {
        // The fault lasts for this block only, so the same Save succeeds further down.
        ScopedWriteFault fault(5);
        EXPECT_FALSE(file.Save(path));
    }
    EXPECT_EQ(TempFolder::ReadFile(path), "[Connect]\nPortNum=1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);  // no temporary left
    EXPECT_TRUE(file.Save(path));
    EXPECT_EQ(TempFolder::ReadFile(path), "[Connect]\nPortNum=2\n");
}

TEST(CIniFile, LoadTellsMissingFromUnreadable)
{
    TempFolder folder;
    CIniFile file;
    EXPECT_EQ(file.Load(folder / "none.ini"), IniLoadResult::Missing);
    // The path exists but is a folder, so the result must differ from that for a missing file.
    EXPECT_EQ(file.Load(folder.Path()), IniLoadResult::Unreadable);
}

TEST(CAtomicFileWriter, NeverReplacesAFolderAndKeepsTheFileMode)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "dir");
    EXPECT_FALSE(CAtomicFileWriter::WriteWholeFile(folder / "dir", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));

    const std::string path = folder / "settings.ini";
    TempFolder::WriteFile(path, "old");
    // With the common umask of 022 a new file gets mode 0644, so setting 0600 here exposes a
    // replacement that was created with default rights.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(CAtomicFileWriter::WriteWholeFile(path, "new"));
    EXPECT_EQ(TempFolder::ReadFile(path), "new");
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
