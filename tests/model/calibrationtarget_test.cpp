/*
 * Checks that a calibration target record survives being written to a .dsc text file and read
 * back, and that incomplete or foreign text is read in a fixed way. Records go out through
 * CCalibrationTargetSerializer::Save, while hand-made text goes through FileOf and WriteBytes;
 * ReadFile then opens the file, fills a record and closes it. The model type in force matters on
 * both sides, because it decides which codes the names in the file stand for, so tests set a
 * ScopedModelType before saving or reading. Folder empties its directory at each call, so a test
 * must not call it again while it still needs an earlier file.
 */
#include "app/appglobals.h"
#include "model/calibrationtargetdeserializer.h"
#include "model/calibrationtargetserializer.h"
#include "platform/atomicfilewriter.h"
#include "tests/commadecimallocale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// Named by the process too: another build tree's run of the same test (the ThreadSanitizer rows
// run beside the load run) may share the temporary folder.
std::string Folder()
{
    // GoogleTest has a current test only while one is running, so this must be called from within
    // a test; elsewhere the pointer is null.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = std::filesystem::path(testing::TempDir()) /
                                   (std::string("dsc_") + info->test_suite_name() + "_" + info->name() + "_" +
                                    std::to_string(getpid()));
    // Leftovers may come from an earlier call in the same test or from an old process with the
    // same number. Removing them keeps a stale file from passing as fresh output.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Binary mode keeps the byte-order mark and the CR LF pairs as they are, which the byte-for-byte
// comparisons depend on.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before anyone reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The body of a file, each line ended by CR LF, after the byte-order mark.
std::string FileOf(std::initializer_list<const char*> lines)
{
    std::string bytes = "\xEF\xBB\xBF";
    for (const char* line : lines)
        bytes += std::string(line) + "\r\n";
    return bytes;
}

// These values mirror the stored example.dsc, so changing one of them means changing that file
// too. One temperature is checked and one is not, and the user preset has code 0 with its own
// chromaticity.
CalibrationTarget ExampleRecord()
{
    CalibrationTarget record;
    record.ModelType = 20;
    record.Luminance = 300;
    record.Gammas = {257, 260, 258, 261};  // 260 (native) has no name
    record.ColorTemperatures.push_back({1, 261, 0.0, 0.0, 0.2831, 0.2971});
    record.ColorTemperatures.push_back({0, 259, 0.0, 0.0, 0.3127, 0.329});
    record.UserColorTemperatures.push_back({1, 0, 0.3, 0.31});
    return record;
}

// Returns -12345 when the file cannot be opened, a value that cannot be confused with the S_OK or
// E_FAIL expected from Read. The record may be partly filled after an error.
int ReadFile(const std::string& path, CalibrationTarget& record)
{
    CCalibrationTargetDeserializer reader;
    if (reader.Open(path, true) != S_OK)
        return -12345;
    // The result is kept until after Close, so the file is released on a failed read as well.
    const int result = reader.Read(&record);
    reader.Close();
    return result;
}

// Each call starts from an emptied folder, so only the text passed in is ever read.
int ReadText(const std::string& bytes, CalibrationTarget& record)
{
    const std::string path = Folder() + "/in.dsc";
    WriteBytes(path, bytes);
    return ReadFile(path, record);
}

}  // namespace

TEST(CalibrationTargetFile, WritesTheExampleRecordByteForByte)
{
    ScopedModelType model(20);
    const std::string path = Folder() + "/example.dsc";
    ASSERT_EQ(CCalibrationTargetSerializer::Save(path, ExampleRecord()), S_OK);
    // Comparing whole files covers the section order, the line ends and the number format at once,
    // which a round trip alone would miss if writer and reader shared a mistake.
    EXPECT_EQ(ReadBytes(path), ReadBytes(std::string(QUILVANE_TEST_DATA) + "/dsc/example.dsc"));
}

TEST(CalibrationTargetFile, RoundTripsChromaticitiesWithADotOnACommaDecimalDesktop)
{
    // The locale stays in force for both saving and reading. The test is skipped where no such
    // locale is available.
    CommaDecimalLocale german;
    QUILVANE_SKIP_WITHOUT_COMMA_LOCALE(german);
    ScopedModelType model(20);
    const std::string path = Folder() + "/example.dsc";
    ASSERT_EQ(CCalibrationTargetSerializer::Save(path, ExampleRecord()), S_OK);
    EXPECT_EQ(ReadBytes(path), ReadBytes(std::string(QUILVANE_TEST_DATA) + "/dsc/example.dsc"));
    CalibrationTarget record;
    ASSERT_EQ(ReadFile(path, record), S_OK);
    ASSERT_EQ(record.ColorTemperatures.size(), 2u);
    // Exact equality matters: a reader that followed the locale would stop at the dot in 0.2831
    // and return 0.
    EXPECT_DOUBLE_EQ(record.ColorTemperatures[0].Sx, 0.2831);
    EXPECT_DOUBLE_EQ(record.ColorTemperatures[1].Sy, 0.329);
    ASSERT_EQ(record.UserColorTemperatures.size(), 1u);
    EXPECT_DOUBLE_EQ(record.UserColorTemperatures[0].Sy, 0.31);
}

TEST(CalibrationTargetFile, ReadsTheExampleBackOnItsModel)
{
    ScopedModelType model(20);
    // The reader is driven directly here instead of through ReadFile, because GetFileKind has to
    // be asked on the same object.
    CCalibrationTargetDeserializer reader;
    ASSERT_EQ(reader.Open(std::string(QUILVANE_TEST_DATA) + "/dsc/example.dsc", true), S_OK);
    CalibrationTarget record;
    EXPECT_EQ(reader.Read(&record), S_OK);
    EXPECT_EQ(reader.GetFileKind(), 3);
    EXPECT_EQ(record.ModelType, 20);
    EXPECT_EQ(record.Luminance, 300);
    // Four gammas went into the example and three come back: 260 has no name, so it never reached
    // the file.
    EXPECT_EQ(record.Gammas, (std::vector<int>{257, 258, 261}));
    ASSERT_EQ(record.ColorTemperatures.size(), 2u);
    EXPECT_EQ(record.ColorTemperatures[0].Checked, 1);
    EXPECT_EQ(record.ColorTemperatures[0].Code, 261);
    EXPECT_DOUBLE_EQ(record.ColorTemperatures[0].Sx, 0.2831);
    EXPECT_DOUBLE_EQ(record.ColorTemperatures[1].Sy, 0.329);
    EXPECT_EQ(record.ColorTemperatures[1].Checked, 0);
    ASSERT_EQ(record.UserColorTemperatures.size(), 1u);
    EXPECT_EQ(record.UserColorTemperatures[0].Code, 0);
    EXPECT_DOUBLE_EQ(record.UserColorTemperatures[0].Sx, 0.3);
}

TEST(CalibrationTargetFile, BothSpellingsOfAGammaReadAsTheCurrentGenerationsCode)
{
    const std::string path = Folder() + "/g.dsc";
    CalibrationTarget written;
    written.ModelType = 1;
    // The two codes belong to different generations but stand for the same gamma. Saved under type
    // 1 and read under type 20, both come back as 257.
    written.Gammas = {4, 257};
    {
        ScopedModelType model(1);
        ASSERT_EQ(CCalibrationTargetSerializer::Save(path, written), S_OK);
    }
    ScopedModelType model(20);
    CalibrationTarget record;
    EXPECT_EQ(ReadFile(path, record), S_OK);
    EXPECT_EQ(record.Gammas, (std::vector<int>{257, 257}));
    // The record's own model type is stored data and is not converted to the type in force.
    EXPECT_EQ(record.ModelType, 1);
}

// Every model type the file names comes back as itself, written and read on its own model; the
// types the file does not name read as none.
TEST(CalibrationTargetFile, EveryModelTypeReadsBackAsWritten)
{
    // The gaps are 23, 24, 26, 27, 33 and 34, which come back as 0.
    const struct {
        int written;
        int read;
    } cases[] = {
        {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},
        {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}, {18, 18},
        {19, 19}, {20, 20}, {21, 21}, {22, 22}, {23, 0},  {24, 0},  {25, 25}, {26, 0},  {27, 0},
        {28, 28}, {29, 29}, {30, 30}, {31, 31}, {32, 32}, {33, 0},  {34, 0},
    };
    // One path serves all the cases, so each save also has to replace the file left by the one
    // before.
    const std::string path = Folder() + "/m.dsc";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ScopedModelType model(c.written);
        CalibrationTarget written;
        written.ModelType = c.written;
        written.Luminance = 250;
        ASSERT_EQ(CCalibrationTargetSerializer::Save(path, written), S_OK);
        CalibrationTarget record;
        ASSERT_EQ(ReadFile(path, record), S_OK);
        EXPECT_EQ(record.ModelType, c.read);
        // Losing the model type must not cost the rest of the record.
        EXPECT_EQ(record.Luminance, 250);
    }
}

TEST(CalibrationTargetFile, UnnamedModelTypesWriteAnEmptyDisplayInfoAndReadAsNone)
{
    for (int type : {23, 24, 26, 27, 33, 34}) {
        SCOPED_TRACE(type);
        // The type in force stays at 23 while the record's type changes, so the empty section
        // depends on the record's own type.
        ScopedModelType model(23);
        const std::string path = Folder() + "/t.dsc";
        CalibrationTarget written;
        written.ModelType = type;
        ASSERT_EQ(CCalibrationTargetSerializer::Save(path, written), S_OK);
        // The section is still written with its opening and closing tags, only without content,
        // and a luminance that was never set appears as 0.
        EXPECT_NE(ReadBytes(path).find("[DisplayInfo]\r\n[/DisplayInfo]\r\n[CalibrationParam]\r\nLuminance=\"0\"\r\n"
                                       "[/CalibrationParam]\r\n"),
                  std::string::npos);
        CalibrationTarget record;
        EXPECT_EQ(ReadFile(path, record), S_OK);
        EXPECT_EQ(record.ModelType, 0);
    }
}

TEST(CalibrationTargetFile, FirstGenerationUserPresetHasNoChromaticity)
{
    ScopedModelType model(2);
    const std::string path = Folder() + "/u.dsc";
    CalibrationTarget written;
    // Code 6 is written as 9300 on this generation. The coordinates 0.25 and 0.26 are given so
    // that their absence from the file, and the 0.0 read back, prove they were dropped.
    written.UserColorTemperatures.push_back({1, 6, 0.25, 0.26});
    ASSERT_EQ(CCalibrationTargetSerializer::Save(path, written), S_OK);
    EXPECT_NE(ReadBytes(path).find("[UserColorTemperature]\r\nChecked=\"TRUE\"\r\nColorTemperature=\"9300\"\r\n"
                                   "[/UserColorTemperature]\r\n"),
              std::string::npos);
    CalibrationTarget record;
    EXPECT_EQ(ReadFile(path, record), S_OK);
    ASSERT_EQ(record.UserColorTemperatures.size(), 1u);
    EXPECT_EQ(record.UserColorTemperatures[0].Code, 6);
    EXPECT_EQ(record.UserColorTemperatures[0].Sx, 0.0);
}

TEST(CalibrationTargetFile, NamesOfTheOtherGenerationReadAsNothing)
{
    ScopedModelType model(1);
    CalibrationTarget record;
    // The text mixes names this generation has with names it lacks. "True" counts as checked
    // whatever its case, while "yes" does not.
    EXPECT_EQ(ReadText(FileOf({"[CalibrationParam]", "Gamma=\"DICOM\"", "Gamma=\"2.0\"", "Gamma=\"s gamma\"",
                               "[ColorTemperature]", "Checked=\"True\"", "ColorTemperature=\"10700\"",
                               "[/ColorTemperature]", "[ColorTemperature]", "Checked=\"yes\"",
                               "ColorTemperature=\"3200\"", "[/ColorTemperature]", "[/CalibrationParam]"}),
                       record),
              S_OK);
    // Unknown gamma names vanish from the list, so only the S gamma is left, as 7.
    EXPECT_EQ(record.Gammas, (std::vector<int>{7}));
    // Unknown temperatures behave differently from gammas: the entry is kept with code 0, so its
    // checked state survives.
    ASSERT_EQ(record.ColorTemperatures.size(), 2u);
    EXPECT_EQ(record.ColorTemperatures[0].Code, 0);
    EXPECT_EQ(record.ColorTemperatures[0].Checked, 1);
    EXPECT_EQ(record.ColorTemperatures[1].Code, 0);
    EXPECT_EQ(record.ColorTemperatures[1].Checked, 0);
}

TEST(CalibrationTargetFile, SecondParameterSectionAppendsAndItsLuminanceWins)
{
    ScopedModelType model(20);
    CalibrationTarget record;
    // The luminance under [Other] must not leak into the record. The last value has a leading
    // space and a trailing letter, and its number is still taken as 250.
    EXPECT_EQ(ReadText(FileOf({"[CalibrationParam]", "Luminance=\"200\"", "Gamma=\"2.2\"", "[/CalibrationParam]",
                               "[Other]", "Luminance=\"1\"", "[/Other]", "[CalibrationParam]", "Luminance=\" 250x\"",
                               "Gamma=\"2.6\"", "[/CalibrationParam]"}),
                       record),
              S_OK);
    // Luminance is a single value, so 250 replaces 200, while the gammas of both sections are
    // collected in file order.
    EXPECT_EQ(record.Luminance, 250);
    EXPECT_EQ(record.Gammas, (std::vector<int>{257, 259}));
    // Without a display section the model type stays at 0.
    EXPECT_EQ(record.ModelType, 0);
}

TEST(CalibrationTargetFile, FileEndingInsideASectionIsAnErrorAndKeepsWhatWasComplete)
{
    ScopedModelType model(20);
    CalibrationTarget record;
    // The first temperature is closed and the second is cut off by the end of the file. An entry
    // joins the record only at its closing tag, so one remains beside the luminance, and the
    // result is E_FAIL.
    EXPECT_EQ(ReadText(FileOf({"[CalibrationParam]", "Luminance=\"200\"", "[ColorTemperature]",
                               "ColorTemperature=\"6500\"", "[/ColorTemperature]", "[ColorTemperature]",
                               "ColorTemperature=\"9300\""}),
                       record),
              E_FAIL);
    EXPECT_EQ(record.Luminance, 200);
    ASSERT_EQ(record.ColorTemperatures.size(), 1u);
    EXPECT_EQ(record.ColorTemperatures[0].Code, 259);

    // Each kind of section must notice a missing end by itself, even when its lines are of no use
    // to it.
    for (const char* section : {"[FileInfo]", "[DisplayInfo]", "[CalibrationParam]"}) {
        CalibrationTarget other;
        EXPECT_EQ(ReadText(FileOf({section, "Version=\"1.0\""}), other), E_FAIL) << section;
    }
}

TEST(CalibrationTargetFile, OtherFileTypeIsReadButNotMarkedAsTargets)
{
    ScopedModelType model(20);
    const std::string path = Folder() + "/o.dsc";
    // The text differs from a target file only in its FileType; the parameters themselves are
    // valid.
    WriteBytes(path, FileOf({"[FileInfo]", "FileType=\"DisplayInformation\"", "[/FileInfo]", "[CalibrationParam]",
                             "Luminance=\"90\"", "[/CalibrationParam]"}));
    CCalibrationTargetDeserializer reader;
    ASSERT_EQ(reader.Open(path, true), S_OK);
    CalibrationTarget record;
    EXPECT_EQ(reader.Read(&record), S_OK);
    // Read still succeeds and fills the record, so S_OK alone does not say that the file holds
    // targets. A caller who cares has to ask for the kind, which is 3 for targets and 0 here.
    EXPECT_EQ(reader.GetFileKind(), 0);
    EXPECT_EQ(record.Luminance, 90);
}

TEST(CalibrationTargetFile, WithoutFileOrRecordNothingHappens)
{
    CCalibrationTargetSerializer writer;
    CalibrationTarget record;
    // Neither the writer nor the reader has opened a file yet, and both refuse with
    // E_ACCESSDENIED.
    EXPECT_EQ(writer.Write(&record), E_ACCESSDENIED);
    CCalibrationTargetDeserializer reader;
    EXPECT_EQ(reader.Read(&record), E_ACCESSDENIED);
    // With a file open, the null record is the only reason left for the refusal.
    ASSERT_EQ(reader.Open(std::string(QUILVANE_TEST_DATA) + "/dsc/example.dsc", true), S_OK);
    EXPECT_EQ(reader.Read(nullptr), E_ACCESSDENIED);

    const std::string path = Folder() + "/n.dsc";
    ASSERT_EQ(writer.Open(path, false), S_OK);
    // Writer and reader differ here: with an open file the writer accepts a null record and
    // returns S_OK.
    EXPECT_EQ(writer.Write(nullptr), S_OK);
    EXPECT_EQ(writer.Close(), S_OK);
}

TEST(CalibrationTargetFile, FailedWriteReturnsAnErrorAndLeavesTheOldFileWhole)
{
    ScopedModelType model(20);
    const std::string folder = Folder();
    const std::string path = folder + "/keep.dsc";
    ASSERT_EQ(CCalibrationTargetSerializer::Save(path, ExampleRecord()), S_OK);
    const std::string before = ReadBytes(path);
    CalibrationTarget other = ExampleRecord();
    // The new content has to differ from the old, or a replaced file would look the same as a kept
    // one.
    other.Luminance = 123;
    {
        // The fault ends with this block, so the last check below fails because of its path and
        // not because of a leftover fault.
        ScopedWriteFault fault(100);
        EXPECT_TRUE(Failed(CCalibrationTargetSerializer::Save(path, other)));
    }
    // All the bytes are compared, so a truncated or half-replaced file would show up too.
    EXPECT_EQ(ReadBytes(path), before);

    // A folder that is really a file cannot take the temporary file.
    WriteBytes(folder + "/plain", "x");
    EXPECT_TRUE(Failed(CCalibrationTargetSerializer::Save(folder + "/plain/t.dsc", other)));
}

TEST(CalibrationTargetFile, NonFiniteCoordinatesAreNoNumbers)
{
    ScopedModelType model(20);
    // The C number parser accepts most of these spellings as NaN or infinity, and 1e999 overflows
    // to infinity, so a finished parse does not yet mean a usable coordinate.
    const char* const texts[] = {"nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e999", " nan(1)"};
    for (const char* text : texts) {
        // These strings must outlive the FileOf call below, which receives only pointers to their
        // characters.
        const std::string sx = std::string("sx=\"") + text + "\"";
        const std::string sy = std::string("sy=\"") + text + "\"";
        CalibrationTarget record;
        EXPECT_EQ(ReadText(FileOf({"[CalibrationParam]", "[ColorTemperature]", "Checked=\"TRUE\"",
                                   "ColorTemperature=\"6500\"", sx.c_str(), sy.c_str(), "[/ColorTemperature]",
                                   "[UserColorTemperature]", "ColorTemperature=\"USER1\"", sx.c_str(), sy.c_str(),
                                   "[/UserColorTemperature]", "[/CalibrationParam]"}),
                           record),
                  S_OK)
            << text;
        // The entries themselves stay in the record; only their coordinates fall back to 0.
        ASSERT_EQ(record.ColorTemperatures.size(), 1u) << text;
        ASSERT_EQ(record.UserColorTemperatures.size(), 1u) << text;
        EXPECT_EQ(record.ColorTemperatures[0].Sx, 0.0) << text;
        EXPECT_EQ(record.ColorTemperatures[0].Sy, 0.0) << text;
        EXPECT_EQ(record.UserColorTemperatures[0].Sx, 0.0) << text;
        EXPECT_EQ(record.UserColorTemperatures[0].Sy, 0.0) << text;
    }
}
