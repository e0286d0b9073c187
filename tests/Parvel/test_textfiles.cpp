// Reading and writing of the work files: formatted input as the host's files need it, and a
// write that fails part-way leaving the old file as it was.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/textscanner.h"
#include "tests/Parvel/wallfixture.h"

namespace {

// Lists bare names without entering subfolders, so b_test counts as one entry. They are sorted
// because directory_iterator gives no fixed order and callers compare the whole list.
std::vector<std::string> FolderEntries(const CWorkFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One scanner goes through the text, each read starting where the last one stopped, so CR LF and
// the blank line must count as separators. 99999999999 is beyond a 32-bit int: ReadInt returns
// false and i keeps the 3 read before.
TEST(TextScanner, ReadsNumbersAcrossLineEndsAndRefusesWhatDoesNotFit)
{
    CTextScanner in("12\r\n+3\r\n\r\n-4.5e1\n99999999999\nnan\n1e999\nabc\n");
    int i = 0;
    double d = 0;
    EXPECT_TRUE(in.ReadInt(i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(in.ReadInt(i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(in.ReadDouble(d));
    EXPECT_EQ(d, -45.0);
    EXPECT_FALSE(in.ReadInt(i));
    EXPECT_EQ(i, 3);
}

// d starts at 7 to show that a refused read leaves the caller's value alone. 1e999 is well formed
// but overflows a double.
TEST(TextScanner, RefusesNumbersThatAreNotFinite)
{
    for (const char* text : {"nan", "inf", "1e999", "+-1", "x"}) {
        CTextScanner in(text);
        double d = 7;
        EXPECT_FALSE(in.ReadDouble(d)) << text;
        EXPECT_EQ(d, 7);
    }
}

TEST(TextScanner, SkipsWholeLinesAndReadsLongPaths)
{
    const std::string path(1000, 'p');
    CTextScanner in(path + "\r\n" + path + "\n5\n");
    std::string line;
    EXPECT_TRUE(in.ReadLine(line, 4095));
    EXPECT_EQ(line, path);
    // Drops the second path as a whole; otherwise ReadInt would meet the letter p instead of 5.
    EXPECT_TRUE(in.SkipLine());
    int i = 0;
    EXPECT_TRUE(in.ReadInt(i));
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(in.SkipLine());
}

TEST(TextFileWriter, WriteFailingPartWayKeepsTheOldFile)
{
    CWorkFolder folder;
    folder.WriteText("bright.flp", "Backlight_001=50\n");
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit drops, so the old one can be set again without privileges. Each line
    // printed below takes 17 bytes, so the fourth ends at byte 68, past the limit.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CTextFileWriter file;
    ASSERT_EQ(file.Open(folder.File("bright.flp")), 0);
    for (int i = 0; i < 100; ++i) {
        file.Print("Backlight_%03d=%d\n", i + 1, 99);
    }
    const int error = file.Commit();
    // The limit holds for the whole process, so it is lifted before the checks report anything.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(folder.ReadText("bright.flp"), "Backlight_001=50\n");
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"b_test", "bright.flp"}));
}

TEST(TextFileWriter, NeverWritesThroughALinkPlantedBesideTheTarget)
{
    CWorkFolder folder;
    folder.WriteText("victim.txt", "keep me\n");
    std::filesystem::create_symlink(folder.File("victim.txt"), folder.File("bright.flp.tmp"));
    CTextFileWriter file;
    ASSERT_EQ(file.Open(folder.File("bright.flp")), 0);
    file.Print("Backlight_001=%d\n", 50);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(folder.ReadText("victim.txt"), "keep me\n");
    EXPECT_EQ(folder.ReadText("bright.flp"), "Backlight_001=50\n");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.File("bright.flp")));
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"b_test", "bright.flp", "bright.flp.tmp", "victim.txt"}));
}

TEST(TextFileWriter, ReportsAFileThatCannotBeCreated)
{
    CWorkFolder folder;
    CTextFileWriter file;
    EXPECT_EQ(file.Open(folder.File("missing/bright.flp")), ENOENT);
    // Commit after a failed Open repeats the error of Open.
    EXPECT_EQ(file.Commit(), ENOENT);
}

}  // namespace
