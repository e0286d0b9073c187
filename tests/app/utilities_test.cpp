/*
 * Pins down the small helpers for numbers, addresses, file names and folders, mostly through
 * tables of edge cases. Each test stands alone and calls free functions or Ipv4Address directly;
 * those that touch the disk work in their own TempFolder. The address tests separate several
 * levels of strictness, from the lenient FromText to ParseDisplayAddress, which also refuses the
 * zero network. The folder tests build a tree, call one helper, and then check both what changed
 * and what had to stay.
 */
#include "app/utilities.h"

#include "app/ipv4address.h"
#include "platform/clock.h"
#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace fs = std::filesystem;

TEST(ParseIntStrict, AcceptsNumbersAndRaisesErrorOtherwise)
{
    // A number other than 0 may have leading blanks, a plus sign or trailing letters. Where the
    // result is 0, the accepted texts are empty or start with 0 or a minus sign. Values outside
    // the int range are clamped to its ends; the smallest int is written as a subtraction because
    // 2147483648 is no int literal.
    const struct {
        const char* text;
        int value;
    } accepted[] = {{"0", 0},       {"-0", 0},   {"0abc", 0},  {"", 0},   {"12abc", 12},
                    {"  42", 42},   {"-5", -5},  {"+7", 7},    {"-", 0},  {"99999999999", 2147483647},
                    {"-99999999999", -2147483647 - 1}};
    for (const auto& c : accepted) {
        EXPECT_EQ(ParseIntStrict(c.text), c.value) << c.text;
    }
    for (const char* text : {"abc", " 0", "+0", "x1"}) {
        // Caught by hand, not with EXPECT_THROW, because the message is checked too.
        try {
            ParseIntStrict(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "error") << text;
        }
    }
}

TEST(ParseHexText, ReadsTheTrailingRunOfHexDigits)
{
    // Reading goes back from the end until a character is no hex digit, so 12x34 gives 0x34 and a
    // final x leaves an empty run, which is 0. An empty text is told apart by -1. Of nine digits
    // the last eight count: 123456789 becomes 0x23456789.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"1033", 0x1033}, {"0x1033", 0x1033}, {"0x33", 0x33}, {"12x34", 0x34}, {"1033x", 0},
                 {"", -1},         {"ffFF", 0xFFFF},   {"123456789", 0x23456789}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseHexText(c.text), c.value) << c.text;
    }
}

TEST(ParseDigitsAndIsOnText, HandleTheirEdgeCases)
{
    EXPECT_EQ(ParseDigits("COM12"), 12);
    // Digits are gathered from the whole text, not only from its end, so the 1 and the 2 join to
    // 12.
    EXPECT_EQ(ParseDigits("A1B2"), 12);
    EXPECT_EQ(ParseDigits("none"), -1);
    EXPECT_TRUE(IsOnText("oN"));
    // The comparison ignores case but not blanks: one trailing space is enough to fail.
    EXPECT_FALSE(IsOnText("ON "));
}

TEST(Ipv4Address, ParseIsStrictAndFromTextLenient)
{
    Ipv4Address address;
    address.Parse("10.0.0.1");
    EXPECT_EQ(address, (Ipv4Address{10, 0, 0, 1}));
    // Parse limits a part to three digits but not to 255, so 300 passes and 1000 does not. Callers
    // that need real octets use ParseUserAddress.
    address.Parse("300.1.1.1");
    EXPECT_EQ(address, (Ipv4Address{300, 1, 1, 1}));
    address.Parse("1..2.3.4");
    EXPECT_EQ(address.ToText(), "1.2.3.4");
    for (const char* text : {"10.0.0", "10.0.0.1.5", "10.a.0.1", "", "100.100.100.1000"}) {
        EXPECT_THROW(address.Parse(text), ParseError) << text;
    }
    Ipv4Address partial;
    EXPECT_THROW(partial.Parse("7.8.x.9"), ParseError);
    EXPECT_EQ(partial, (Ipv4Address{7, 8, 0, 0}));  // parts before the failure stay

    // FromText does not throw for these texts. Missing parts become 0 and a fifth part is ignored,
    // but a part that is far too long resets the whole address, not just that part.
    Ipv4Address lenient;
    lenient.FromText("10..3");
    EXPECT_EQ(lenient, (Ipv4Address{10, 0, 3, 0}));
    lenient.FromText("1.2.3.4.5");
    EXPECT_EQ(lenient, (Ipv4Address{1, 2, 3, 4}));
    lenient.FromText("1.2.3.4444444444444");
    EXPECT_EQ(lenient, Ipv4Address{});
}

// What a user types as an address: four parts of one to three decimal digits from 0 to 255, and
// nothing else. A leading zero stays decimal (the labels show "IP=001"), never octal.
TEST(Ipv4Address, UserAddressIsFourDecimalPartsFrom0To255)
{
    struct Case {
        const char* text;
        std::optional<Ipv4Address> address;
        uint32_t host;
    } const cases[] = {
        {"10.0.0.1", Ipv4Address{10, 0, 0, 1}, 0x0A000001},
        {"255.255.255.255", Ipv4Address{255, 255, 255, 255}, 0xFFFFFFFF},
        {"0.0.0.0", Ipv4Address{0, 0, 0, 0}, 0},
        {"010.0.0.1", Ipv4Address{10, 0, 0, 1}, 0x0A000001},
        {"127.000.084.001", Ipv4Address{127, 0, 84, 1}, 0x7F005401},
        {"10..0.0.1", std::nullopt, 0},     // an empty part
        {"127..84.1", std::nullopt, 0},
        {"10.0.0.1.", std::nullopt, 0},     // a trailing full stop
        {".10.0.0.1", std::nullopt, 0},     // a leading one
        {"10.0.0.", std::nullopt, 0},
        {"0x0a.0.0.1", std::nullopt, 0},    // hex
        {"10.0.0.0x1", std::nullopt, 0},
        {"1a.0.0.1", std::nullopt, 0},
        {"+10.0.0.1", std::nullopt, 0},     // a sign
        {"10.-0.0.1", std::nullopt, 0},
        {" 10.0.0.1", std::nullopt, 0},     // blanks
        {"10.0.0.1 ", std::nullopt, 0},
        {"10. 0.0.1", std::nullopt, 0},
        {"10.0.0.256", std::nullopt, 0},    // a part beyond 255
        {"300.1.1.1", std::nullopt, 0},
        {"0010.0.0.1", std::nullopt, 0},    // more than three digits
        {"10.0.0", std::nullopt, 0},        // too few parts
        {"10", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"10.0.0.1.5", std::nullopt, 0},    // too many
        {"10.0.0.1\n", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseUserAddress(c.text), c.address);
        const bool display = c.address && c.address->a != 0;
        EXPECT_EQ(ParseDisplayAddress(c.text), display ? c.address : std::nullopt);
        // A marker value: when the text is refused, the caller's variable must keep what it held.
        uint32_t host = 0x12345678;
        EXPECT_EQ(ParseHostAddress(c.text, host), display);
        EXPECT_EQ(host, display ? c.host : 0x12345678u);
    }
}

// No display has its address in 0.0.0.0/8, however the text writes the zero; the address
// beside it, 1.0.0.0, is a display's.
TEST(Ipv4Address, DisplayAddressIsNoneInTheZeroNetwork)
{
    for (const char* text : {"0.0.0.0", "0.0.0.1", "00.0.0.1", "000.255.255.255", "0.10.0.1"}) {
        SCOPED_TRACE(text);
        // The texts are well formed as user addresses, so the refusals below come from the zero
        // first part and not from the syntax.
        EXPECT_TRUE(ParseUserAddress(text).has_value());
        EXPECT_EQ(ParseDisplayAddress(text), std::nullopt);
        uint32_t host = 7;
        EXPECT_FALSE(ParseHostAddress(text, host));
        EXPECT_EQ(host, 7u);
    }
    EXPECT_EQ(ParseDisplayAddress("1.0.0.0"), (Ipv4Address{1, 0, 0, 0}));
    EXPECT_EQ(ParseDisplayAddress("001.0.0.0"), (Ipv4Address{1, 0, 0, 0}));
    // Refused for its notation; read as hex, the first part would be 10 and outside the zero
    // network.
    EXPECT_EQ(ParseDisplayAddress("0x0a.0.0.1"), std::nullopt);
}

TEST(ComputeNetworkAddress, AndsPartByPart)
{
    // Each part is ANDed with its mask part: 10 & 255 stays 10, and 25 & 0 gives 0.
    EXPECT_EQ(ComputeNetworkAddress("192.168.10.25", "255.255.255.0"), "192.168.10.0");
    // A text without four parts comes back unchanged, so the result is not proof of a valid
    // address.
    EXPECT_EQ(ComputeNetworkAddress("10.1", "255.255.255.0"), "10.1");
    EXPECT_EQ(ComputeNetworkAddress("", "255.255.255.0"), "");
}

// The outcome depends on the machine, so only two things are fixed: the address is not a loopback
// one, and the mask is filled in. An empty address would pass.
TEST(GetLocalAdapterAddress, NeverGivesTheLoopbackAddress)
{
    std::string address;
    std::string mask;
    GetLocalAdapterAddress(address, mask);
    EXPECT_NE(address.rfind("127.", 0), 0u);
    EXPECT_FALSE(mask.empty());
}

TEST(MakeTimestampedFileName, StampsTheClockTimeAndCountsExistingNames)
{
    // Declared before the ScopedClock that refers to it, so it is destroyed after it.
    FakeClock clock;
    LocalTime time;
    time.year = 2023;
    time.month = 8;
    time.day = 29;
    time.hour = 14;
    time.minute = 5;
    time.second = 59;
    clock.SetLocalTime(time);
    ScopedClock scoped(clock);

    // The stamp runs from year to minute, 2023 08 29 14 05; the 59 seconds are dropped. The
    // extension is what follows the last dot, a name without a dot is taken whole as the
    // extension, and a null prefix adds nothing.
    EXPECT_EQ(MakeTimestampedFileName("", "a.dsi", "Wall_"), "Wall_vw202308291405.dsi");
    EXPECT_EQ(MakeTimestampedFileName("", "dsi", nullptr), "vw202308291405.dsi");
    EXPECT_EQ(MakeTimestampedFileName("", ".", "P"), "Pvw202308291405..");
    EXPECT_EQ(MakeTimestampedFileName("", nullptr, "P"), "");

    TempFolder folder;
    TempFolder::WriteFile(folder / "Wall_vw202308291405.dsi", "");
    // The counter appears only when the plain name is taken, then rises until a name is free: _001
    // here, _002 once that exists as well.
    EXPECT_EQ(MakeTimestampedFileName(folder.Path(), "x.y.dsi", "Wall_"), "Wall_vw202308291405_001.dsi");
    TempFolder::WriteFile(folder / "Wall_vw202308291405_001.dsi", "");
    EXPECT_EQ(MakeTimestampedFileName(folder.Path(), "a.dsi", "Wall_"), "Wall_vw202308291405_002.dsi");
}

TEST(CreateFolderPath, BuildsEveryLevelAndReportsBlockedOnes)
{
    TempFolder folder;
    EXPECT_TRUE(CreateFolderPath(folder.Path() + "a//b/c/"));
    EXPECT_TRUE(fs::is_directory(folder / "a/b/c"));
    EXPECT_TRUE(CreateFolderPath(folder.Path() + "a/b"));  // existing levels are fine
    TempFolder::WriteFile(folder / "file", "");
    // A plain file stands where a folder is needed, so the level below it cannot be made.
    EXPECT_FALSE(CreateFolderPath(folder.Path() + "file/sub"));
    // A single name of 5000 characters is beyond what common file systems accept.
    EXPECT_FALSE(CreateFolderPath("/" + std::string(5000, 'x')));
    EXPECT_FALSE(CreateFolderPath(""));
}

TEST(DeleteFolderTree, DeletesContentWithoutFollowingLinks)
{
    TempFolder folder;
    TempFolder outside;
    TempFolder::WriteFile(outside / "keep.txt", "keep");
    fs::create_directories(folder / "tree/sub/deeper");
    TempFolder::WriteFile(folder / "tree/sub/deeper/f.jpg", "x");
    TempFolder::WriteFile(folder / "tree/g.txt", "x");
    // The link must be removed as a link. Following it would delete keep.txt, which lies outside
    // the tree.
    fs::create_directory_symlink(outside.Path(), folder / "tree/link");
    EXPECT_TRUE(DeleteFolderTree(folder / "tree"));
    EXPECT_FALSE(fs::exists(folder / "tree"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // The tree is gone by now, and deleting a missing folder reports false.
    EXPECT_FALSE(DeleteFolderTree(folder / "tree"));
}

TEST(DeleteBitmapFiles, DeletesOnlyLowerCaseBmpFilesDirectlyInside)
{
    TempFolder folder;
    for (const char* name : {"a.bmp", "b.BMP", "c.jpg", "sub/d.bmp"}) {
        // Creates sub for the last name; for the others the parent is the temp folder, which
        // exists already.
        fs::create_directories(fs::path(folder / name).parent_path());
        TempFolder::WriteFile(folder / name, "x");
    }
    EXPECT_TRUE(DeleteBitmapFiles(folder.Path()));
    EXPECT_FALSE(fs::exists(folder / "a.bmp"));
    EXPECT_TRUE(fs::exists(folder / "b.BMP"));
    EXPECT_TRUE(fs::exists(folder / "c.jpg"));
    EXPECT_TRUE(fs::exists(folder / "sub/d.bmp"));
    EXPECT_FALSE(DeleteBitmapFiles(folder / "missing"));
}

TEST(RotateCaptureFolders, MovesBothChainsOnByOneRun)
{
    TempFolder work;
    // Each folder carries a run.txt naming the run it came from, so a rename can be traced
    // afterwards by reading the text.
    const auto make = [&work](const std::string& folder, const std::string& marker) {
        fs::create_directories(work / folder);
        TempFolder::WriteFile(work / (folder + "/run.txt"), marker);
    };
    const auto marker = [&work](const std::string& folder) { return TempFolder::ReadFile(work / (folder + "/run.txt")); };
    make("S_LastFolder", "s1");
    make("S_2ndLastFolder", "s2");
    make("S_3rdLastFolder", "s3");
    make("E_LastFolder", "e1");
    make("TempFolder", "new");

    // The last character of the path is cut off here, while the later calls pass it whole, so the
    // helper has to accept a folder with or without its final separator.
    EXPECT_TRUE(RotateCaptureFolders(work.Path().substr(0, work.Path().size() - 1), true));
    // The finished run enters the success chain, and both chains move one place: s1 to second, s2
    // to third, and e1 to second in the error chain.
    EXPECT_EQ(marker("S_LastFolder"), "new");
    EXPECT_EQ(marker("S_2ndLastFolder"), "s1");
    EXPECT_EQ(marker("S_3rdLastFolder"), "s2");
    EXPECT_EQ(marker("E_2ndLastFolder"), "e1");
    EXPECT_FALSE(fs::exists(work / "E_LastFolder"));
    EXPECT_FALSE(fs::exists(work / "TempFolder"));

    // Two failed runs push e1 to E_3rdLastFolder and then to ErrorFolder.
    make("TempFolder", "f1");
    // With false, TempFolder becomes E_LastFolder. The first failure moves e1 from second to third
    // place, the second moves it on to ErrorFolder while f1 drops to second.
    EXPECT_TRUE(RotateCaptureFolders(work.Path(), false));
    EXPECT_EQ(marker("E_3rdLastFolder"), "e1");
    EXPECT_EQ(marker("E_LastFolder"), "f1");
    make("TempFolder", "f2");
    EXPECT_TRUE(RotateCaptureFolders(work.Path(), false));
    EXPECT_EQ(marker("ErrorFolder"), "e1");
    EXPECT_EQ(marker("E_2ndLastFolder"), "f1");
    EXPECT_EQ(marker("E_LastFolder"), "f2");
    EXPECT_EQ(marker("S_3rdLastFolder"), "new");  // the success chain moves on with failed runs too
    // No run has succeeded since the chain moved on, so its first place stays empty.
    EXPECT_FALSE(fs::exists(work / "S_LastFolder"));
}

TEST(FindCameraModeEntry, FindsByNameIgnoringCaseAndByValue)
{
    struct Entry {
        int32_t value;
        char name[32];
    };
    std::array<Entry, 3> entries{};
    entries[0] = {10, "Auto"};
    entries[1] = {20, "Fine"};
    entries[2] = {20, "Normal"};
    // The name now fills all 32 bytes, so a search that waits for a terminator would run into the
    // next record. The lookup has to stop at the field's size and still match 32 letters f.
    std::memset(entries[1].name, 'F', sizeof(entries[1].name));  // no terminator: stays within the record
    const std::span<const Entry> list(entries);
    EXPECT_EQ(FindCameraModeEntryByName(list, "aUTO"), 0);
    EXPECT_EQ(FindCameraModeEntryByName(list, std::string(32, 'f')), 1);
    EXPECT_EQ(FindCameraModeEntryByName(list, "Missing"), -1);
    // Two entries hold 20; the first one in the list wins.
    EXPECT_EQ(FindCameraModeEntryByValue(list, 20), 1);
    EXPECT_EQ(FindCameraModeEntryByValue(list, 5), -1);
}
