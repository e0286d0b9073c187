/*
 * Checks CSerializer byte for byte: what it writes, what it reads back and what is on disk after a
 * failure. WriteFileInfo and ReadAllLines wrap Open and the writes or reads that follow, on a path
 * in the calling test's TempFolder. The failure tests hold the rule that new content replaces the
 * old file through a successful Close, so a failed or abandoned writer leaves that file as it was.
 */
#include "app/serializer.h"

#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>

namespace {

// A numeric locale whose decimal point is a comma, as a German desktop has.
class CommaDecimalPoint : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
};

// Puts the process under a comma decimal point for its lifetime. Both locales have to change,
// because C++ streams follow std::locale and the printf family follows setlocale. The destructor
// puts both back, so tests that run later are not affected.
class GermanNumbers {
public:
    // std::locale::global returns the locale it replaces, so one expression installs the new one
    // and saves the old. The locale owns the facet made with new.
    GermanNumbers() : m_previousGlobal(std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint)))
    {
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        // The text setlocale returns may be overwritten by the next call, so it is copied before
        // the loop.
        m_previousC = previous != nullptr ? previous : "C";
        // Systems spell the German locale differently, and the first name that is installed wins.
        // With none installed, the C side stays as it was and the C++ comma still applies.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                break;
            }
        }
    }
    ~GermanNumbers()
    {
        std::setlocale(LC_NUMERIC, m_previousC.c_str());
        std::locale::global(m_previousGlobal);
    }

private:
    std::locale m_previousGlobal;
    std::string m_previousC;
};

std::string WriteFileInfo(const std::string& path)
{
    CSerializer writer;
    EXPECT_EQ(writer.Open(path, false), S_OK);
    writer.BeginSection("FileInfo");
    writer.WriteText("Version", "1.0");
    writer.EndSection("FileInfo");
    EXPECT_EQ(writer.Close(), S_OK);
    return TempFolder::ReadFile(path);
}

std::vector<std::string> ReadAllLines(const std::string& path)
{
    CSerializer reader;
    EXPECT_EQ(reader.Open(path, true), S_OK);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(CSerializer, WritesBomSectionAndValueLinesWithCrLf)
{
    TempFolder folder;
    EXPECT_EQ(WriteFileInfo(folder / "a.dsi"), "\xEF\xBB\xBF[FileInfo]\r\nVersion=\"1.0\"\r\n[/FileInfo]\r\n");
}

TEST(CSerializer, NumbersDoNotFollowTheDesktopLocale)
{
    TempFolder folder;
    const std::string path = folder / "numbers.dsc";
    GermanNumbers german;
    EXPECT_EQ(WriteFileInfo(folder / "a.dsi"), "\xEF\xBB\xBF[FileInfo]\r\nVersion=\"1.0\"\r\n[/FileInfo]\r\n");
    {
        CSerializer writer;
        ASSERT_EQ(writer.Open(path, false), S_OK);
        writer.WriteDouble("Gamma", 2.2);
        // Six decimals round this to zero, and the sign stays: -0.000000.
        writer.WriteDouble("Small", -0.0000004);
        writer.WriteInt("Offset", -5);
        writer.WriteInt("Big", 123456);
        EXPECT_EQ(writer.Close(), S_OK);
    }
    EXPECT_EQ(TempFolder::ReadFile(path),
              "\xEF\xBB\xBFGamma=\"2.200000\"\r\nSmall=\"-0.000000\"\r\nOffset=\"-5\"\r\nBig=\"123456\"\r\n");
}

TEST(CSerializer, NullTextWritesNothingAndLineBreaksInValuesBecomeBlanks)
{
    TempFolder folder;
    const std::string path = folder / "b.dsi";
    {
        CSerializer writer;
        ASSERT_EQ(writer.Open(path, false), S_OK);
        writer.WriteText("Nothing", nullptr);
        // The length of 22 keeps the zero byte and the x behind it, which a C string would lose.
        // CR, LF and the zero byte each become one blank, so a value cannot break into a second
        // line that reads as a section end.
        writer.WriteString("Name", std::string("Wall\r\n[/DisplayInfo]\0x", 22));
        writer.BeginSection(nullptr);
        EXPECT_EQ(writer.Close(), S_OK);
    }
    EXPECT_EQ(TempFolder::ReadFile(path), "\xEF\xBB\xBFName=\"Wall  [/DisplayInfo] x\"\r\n[]\r\n");
}

TEST(CSerializer, WritesDoNothingWithoutAnOpenFile)
{
    CSerializer writer;
    writer.WriteInt("Key", 1);
    std::string line;
    EXPECT_FALSE(writer.ReadLine(line));
    EXPECT_EQ(writer.Close(), S_FALSE);
}

TEST(CSerializer, OpenReportsEachFailureWithItsOwnCode)
{
    TempFolder folder;
    CSerializer serializer;
    EXPECT_EQ(serializer.Open(folder / "missing.dsi", true), E_ACCESSDENIED);
    EXPECT_EQ(serializer.Open(folder.Path(), true), E_ACCESSDENIED);
    EXPECT_EQ(serializer.Open(folder / "no/such/folder.dsi", false), E_ACCESSDENIED);
    EXPECT_FALSE(serializer.IsOpen());
    ASSERT_EQ(serializer.Open(folder / "first.dsi", false), S_OK);
    // A second Open is refused and leaves the first file open, so the next write still goes to
    // first.dsi.
    EXPECT_EQ(serializer.Open(folder / "second.dsi", false), E_UNEXPECTED);
    serializer.WriteInt("Still", 1);
    EXPECT_EQ(serializer.Close(), S_OK);
    EXPECT_EQ(TempFolder::ReadFile(folder / "first.dsi"), "\xEF\xBB\xBFStill=\"1\"\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "second.dsi"));
}

TEST(CSerializer, WriteThatFailsPartWayReportsAnErrorAndKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "wall.dsi";
    TempFolder::WriteFile(path, "old content");
    CSerializer writer;
    ASSERT_EQ(writer.Open(path, false), S_OK);
    {
        ScopedWriteFault fault(10);
        writer.BeginSection("FileInfo");
        writer.WriteText("Version", "1.0");
    }
    // The fault is gone by now, yet Close still has to fail: one lost write spoils the whole file.
    writer.EndSection("FileInfo");
    EXPECT_EQ(writer.Close(), E_FAIL);
    EXPECT_EQ(TempFolder::ReadFile(path), "old content");
    // A count of one shows that no partial file is left beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(CSerializer, WriterAbandonedWithoutCloseKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "wall.dsi";
    TempFolder::WriteFile(path, "old content");
    try {
        CSerializer writer;
        ASSERT_EQ(writer.Open(path, false), S_OK);
        writer.BeginSection("FileInfo");
        writer.WriteText("Version", "1.0");
        throw std::runtime_error("the rest of the wall could not be gathered");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(TempFolder::ReadFile(path), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // Nothing was there before: nothing is there afterwards.
    {
        CSerializer writer;
        ASSERT_EQ(writer.Open(folder / "new.dsi", false), S_OK);
        writer.WriteInt("Half", 1);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "new.dsi"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(CSerializer, ReadsUtf8WithAndWithoutBomAndUtf16Le)
{
    // The array holds zero bytes that strlen would stop at, so its size comes from sizeof. The
    // last \0 is the high byte of the closing quote, and subtracting one removes just the
    // literal's own terminator.
    static const char kUtf16[] =
        "\xFF\xFE[\0F\0i\0l\0e\0I\0n\0f\0o\0]\0\r\0\n\0N\0a\0m\0e\0=\0\"\0C\0a\0f\0\xE9\0\"\0";
    TempFolder folder;
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"bom.dsi", "\xEF\xBB\xBF[FileInfo]\r\nName=\"Caf\xC3\xA9\"\r\n"},
        {"plain.dsi", "[FileInfo]\nName=\"Caf\xC3\xA9\""},
        {"utf16.dsi", std::string(kUtf16, sizeof(kUtf16) - 1)},
    };
    for (const auto& file : files) {
        TempFolder::WriteFile(folder / file.name, file.bytes);
        EXPECT_EQ(ReadAllLines(folder / file.name), (std::vector<std::string>{"[FileInfo]", "Name=\"Caf\xC3\xA9\""}))
            << file.name;
    }
}

TEST(CSerializer, ParseLineFollowsTheLineRules)
{
    // The result is 2 for a key with a value, 1 for a section line and 0 for neither. Blanks
    // around a key are dropped but those inside brackets are kept; a= alone is no pair, while a=""
    // gives an empty value.
    const struct {
        const char* line;
        int result;
        const char* token;
        const char* key;
        const char* value;
    } cases[] = {
        {"  Gamma = \"2.2\"  ", 2, "-", "Gamma", "2.2"},
        {"[FileInfo]", 1, "FileInfo", "-", "-"},
        {"[/FileInfo]", 1, "/FileInfo", "-", "-"},
        {"[ A b ]", 1, " A b ", "-", "-"},
        {"[]", 0, "-", "-", "-"},
        {"a=1", 2, "-", "a", "1"},
        {"a=", 0, "-", "-", "-"},
        {"a=\"\"", 2, "-", "a", ""},
        {"[ab", 0, "-", "-", "-"},
        {"Name=\"a=b\"", 2, "-", "Name", "a=b"},
        {"Key=\"\"quoted\"\"", 2, "-", "Key", "quoted"},
        {"no equals here", 0, "-", "-", "-"},
    };
    for (const auto& c : cases) {
        // The dash marks outputs that ParseLine must leave alone, which sets them apart from an
        // empty value.
        std::string token = "-";
        std::string key = "-";
        std::string value = "-";
        EXPECT_EQ(CSerializer::ParseLine(c.line, token, key, value), c.result) << c.line;
        EXPECT_EQ(token, c.token) << c.line;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

// The result is 1 for the section's start, 2 for its end and 0 for another name. One slash is
// taken off, so //FileInfo does not match.
TEST(CSerializer, MatchSectionIgnoresLetterCase)
{
    EXPECT_EQ(CSerializer::MatchSection("/fileinfo", "FileInfo"), 2);
    EXPECT_EQ(CSerializer::MatchSection("FILEINFO", "FileInfo"), 1);
    EXPECT_EQ(CSerializer::MatchSection("FileInfos", "FileInfo"), 0);
    EXPECT_EQ(CSerializer::MatchSection("//FileInfo", "FileInfo"), 0);
}
