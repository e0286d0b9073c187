// The white-balance pass through its export on generated walls.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Tintrel/tintrel.h"
#include "platform/raw/ppmrawdecoder.h"

namespace {

// One display of a generated wall: the 16-bit sample that fills its area, and the gain and scale
// per channel that go to the parameter file. A test leaves the defaults alone unless it needs
// other values.
struct ColorMonitor {
    std::array<uint16_t, 3> sample;
    std::array<int, 3> gain{1000, 1000, 1000};
    std::array<double, 3> scale{256.0, 256.0, 256.0};
};

// Gives each test its own temporary folder and a zeroed record. WriteWall prepares the image and
// the parameter file, Run calls the export, and Read or Lines fetches what the pass wrote.
class TintrelPass : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X's, so it needs a writable string here and
        // not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "tintrelXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The helpers append file names as plain text, so the folder has to end in a slash.
        m_work = pattern + "/";
        std::memset(&m_record, 0, sizeof m_record);
        m_record.mode = 1;
        std::strcpy(m_record.runId, "W01");
        std::strcpy(m_record.workFolder, m_work.c_str());
        // With the zeros left by memset this makes an identity matrix, so the colour conversion
        // returns the measured levels unchanged.
        for (int i = 0; i < 3; ++i) {
            m_record.matrix[i][i] = 1.0;
        }
        m_record.gamma = 1.0;  // samples measured as they are
    }
    void TearDown() override { std::filesystem::remove_all(m_work); }

    // Displays side by side, 40 x 30 each, in a row (grid shape 1).
    void WriteWall(const std::vector<ColorMonitor>& monitors, int reference, const std::string& runId = "W01")
    {
        // Each display gets a cell 50 pixels wide and 40 high, with a black margin of 5 around its
        // lit area. The second display's area therefore starts at column 55.
        const int width = 50 * int(monitors.size());
        std::vector<uint16_t> pixels(size_t(width) * 40 * 3, 0);
        std::ostringstream param;
        // The header takes 9 lines with the reference last, at index 8. Each display then adds 13
        // lines, with its gains at offsets 6 to 8 and its scales at 9 to 11. The tests index the
        // rewritten file by these numbers, so a change here must be carried over to them.
        param << m_work << "wall.ppm\n" << monitors.size() << "\n" << monitors.size() << "\n1\n0.5\n1.0\n0.1\n1\n"
              << reference << "\n";
        for (size_t i = 0; i < monitors.size(); ++i) {
            const ColorMonitor& m = monitors[i];
            for (int y = 5; y < 35; ++y) {
                for (int x = 5; x < 45; ++x) {
                    for (size_t ch = 0; ch < 3; ++ch) {
                        pixels[(size_t(y) * size_t(width) + 50 * i + size_t(x)) * 3 + ch] = m.sample[ch];
                    }
                }
            }
            param << i << "\n0\n" << 5 + 50 * i << "\n5\n40\n30\n" << m.gain[0] << "\n" << m.gain[1] << "\n" << m.gain[2]
                  << "\n" << m.scale[0] << "\n" << m.scale[1] << "\n" << m.scale[2] << "\n0\n";
        }
        // A failed ASSERT leaves only this helper, so the calling test would go on without a
        // parameter file.
        ASSERT_TRUE(WriteSyntheticImage(m_work + "wall.ppm", width, 40, pixels));
        Write("Param" + runId + ".dat", param.str());
    }
    void Write(const std::string& name, const std::string& text)
    {
        // Needed for names with a folder in them, such as test001/GeoProW01.csv.
        std::filesystem::create_directories(std::filesystem::path(m_work + name).parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the export reads it.
        std::ofstream(m_work + name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name)
    {
        // A file that cannot be opened reads as an empty string, just like an empty file.
        std::ifstream in(m_work + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Lines(const std::string& name)
    {
        std::vector<std::string> lines;
        std::istringstream in(Read(name));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Both captures are ended even when the caller wants neither text, because GoogleTest aborts
    // if a second capture of the same stream starts while one is still active.
    int Run(std::string* out = nullptr, std::string* err = nullptr)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = Tintrel(&m_record);
        std::fflush(stdout);
        std::fflush(stderr);
        const std::string e = testing::internal::GetCapturedStderr();
        const std::string o = testing::internal::GetCapturedStdout();
        if (out) {
            *out = o;
        }
        if (err) {
            *err = e;
        }
        return code;
    }

    std::string m_work;
    // Serves as input and output: the pass takes its settings from here and stores the measured
    // averages in the same record.
    ColorRunParams m_record;
};

// Scales a level to a 16-bit sample: 40 becomes 10240. The value must stay below 256, since 256 x
// 256 no longer fits in 16 bits.
uint16_t Level(double value)
{
    return uint16_t(value * 256);
}

// Callers share this record as raw memory, so its offsets are fixed. From lower to matrix there
// are 2400 bytes, room for 100 rows of three doubles, and average to lower spans four times that.
TEST(ColorRunParamsLayout, MatchesTheExportedRecord)
{
    EXPECT_EQ(sizeof(ColorRunParams), 12360u);
    EXPECT_EQ(offsetof(ColorRunParams, runId), 4u);
    EXPECT_EQ(offsetof(ColorRunParams, workFolder), 20u);
    EXPECT_EQ(offsetof(ColorRunParams, average), 280u);
    EXPECT_EQ(offsetof(ColorRunParams, lower), 9880u);
    EXPECT_EQ(offsetof(ColorRunParams, matrix), 12280u);
    EXPECT_EQ(offsetof(ColorRunParams, gamma), 12352u);
}

TEST_F(TintrelPass, MeasureOnlyFillsTheFiveArraysAndWritesNoFile)
{
    WriteWall({{{Level(40), Level(50), Level(60)}}, {{Level(41), Level(52), Level(63)}}}, 0);
    m_record.mode = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(std::vector<double>(m_record.average[1], m_record.average[1] + 3), (std::vector<double>{41, 52, 63}));
    EXPECT_EQ(std::vector<double>(m_record.right[0], m_record.right[0] + 3), (std::vector<double>{40, 50, 60}));
    // In a row without neighbour flags the first display has no left strip, the second no right one.
    EXPECT_EQ(m_record.left[0][1], 0.0);
    EXPECT_EQ(m_record.left[1][2], 63.0);
    EXPECT_EQ(m_record.right[1][0], 0.0);
    EXPECT_EQ(m_record.upper[0][0], 0.0);
    // Two entries also means that a measuring run leaves no AnalysisTrace.txt behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_work)) {
        ++files;
    }
    EXPECT_EQ(files, 2u);  // the parameter file and the image
}

TEST_F(TintrelPass, FirstPassCorrectsGainsTowardTheDarkestDisplay)
{
    WriteWall({{{Level(45), Level(50), Level(60)}}, {{Level(40), Level(50), Level(70)}}, {{Level(44), Level(51), Level(55)}}},
              0);
    // Kept for comparison after the run: the first pass must leave its parameter file untouched.
    const std::string param = Read("ParamW01.dat");
    std::string out;
    ASSERT_EQ(Run(&out), 0);
    // The conversions go to the work folder's trace file for the program's trace log, not to the
    // terminal.
    EXPECT_EQ(out, "");
    const std::string trace = Read("AnalysisTrace.txt");
    EXPECT_NE(trace.find("(40.00, 50.00, 70.00) -> (40.00, 50.00, 70.00)\n"), std::string::npos) << trace;
    EXPECT_EQ(Read("ParamW01.dat"), param);

    const auto result = Lines("ResultW01.csv");
    EXPECT_EQ(result[0], "FP00's WB average:, 45.000000, 50.000000, 60.000000");
    EXPECT_EQ(result.back().rfind("Target", 0), std::string::npos);

    // The reference holds the smallest single value (40, display 2). Correction = level / 256
    // x 2048 x 0.5 = 4 x level.
    const auto geo = Lines("GeoProW01.csv");
    // Four lines per display, three summary lines, three level differences per display, the limit
    // flag and the chosen reference, then one limit flag per display.
    ASSERT_EQ(geo.size(), 3u * 4 + 3 + 9 + 2 + 3);
    // Differences are display minus reference and are subtracted from the gain: red 45 - 40 = 5
    // gives 1000 - 20 = 980, and blue 60 - 70 = -10 gives 1000 + 40 = 1040.
    EXPECT_EQ(std::vector<std::string>(geo.begin(), geo.begin() + 4),
              (std::vector<std::string>{"Correction value of FP00", "980", "1000", "1040"}));
    EXPECT_EQ(std::vector<std::string>(geo.begin() + 4, geo.begin() + 8),
              (std::vector<std::string>{"Correction value of FP01", "1000", "1000", "1000"}));
    EXPECT_EQ(geo[8 + 1], "984");
    EXPECT_EQ(geo[12], "-60");  // largest correction: 15 x 4 on display 2's blue, truncated
    EXPECT_EQ(geo[13], "70");          // peak level
    EXPECT_EQ(geo[14], "-62.270270");  // -15 / mean blue (61.667) x 256
    EXPECT_EQ(geo[15], "5.000000");
    EXPECT_EQ(geo[17], "-10.000000");
    EXPECT_EQ(geo[24], "0");
    EXPECT_EQ(geo[25], "2");
}

TEST_F(TintrelPass, GainsStayWithinTheirRangeAndFlagTheLimit)
{
    ColorMonitor reference{{Level(100), Level(50), Level(50)}};
    ColorMonitor dark{{Level(40), Level(50), Level(50)}, {2048, 1000, 1000}};
    // The difference is divided by the scale, so 50 enlarges the correction: (200 - 100) / 50 x
    // 2048 x 0.5 = 2048, where a scale of 256 would give 400.
    ColorMonitor bright{{Level(200), Level(50), Level(50)}, {1000, 1000, 1000}, {50.0, 256.0, 256.0}};
    WriteWall({reference, dark, bright}, 1);
    ASSERT_EQ(Run(), 0);
    const auto geo = Lines("GeoProW01.csv");
    ASSERT_EQ(geo.size(), 12u + 3 + 9 + 2 + 3);
    EXPECT_EQ(geo[1], "1000");
    EXPECT_EQ(geo[5], "2048");  // would rise to 2288, already at the top
    EXPECT_EQ(geo[9], "256");   // 1000 - 2048: no lower than 256
    EXPECT_EQ(geo[12], "2048");
    EXPECT_EQ(geo[24], "1");
    EXPECT_EQ(geo[25], "1");
    // Only the display stopped at 2048 is flagged. The one held at the lower bound of 256 keeps a
    // 0.
    EXPECT_EQ(std::vector<std::string>(geo.begin() + 26, geo.end()), (std::vector<std::string>{"0", "1", "0"}));
}

struct ScaleCase {
    const char* name;
    double previousRed;  // display 2's previous red level; its red level now is 20
    int previousPeak;
    const char* scale;
};

class TintrelScales : public TintrelPass, public testing::WithParamInterface<ScaleCase> {};

// Run W02 is a second pass: it reads the first run's GeoPro file from test001 and writes the
// adapted scales into its own parameter file. Display 2's levels against the reference are now 20,
// 1 and 0.
TEST_P(TintrelScales, AdaptsScalesFromThePreviousLevels)
{
    const ScaleCase& c = GetParam();
    std::strcpy(m_record.runId, "W02");
    WriteWall({{{Level(40), Level(50), Level(60)}}, {{Level(60), Level(51), Level(60)}}}, 1, "W02");
    std::ostringstream previous;
    for (int i = 0; i < 2; ++i) {
        previous << "Correction value of FP0" << i << "\n1000\n1000\n1000\n";
    }
    // After the two gain blocks come the summary lines with the peak second, then three zero
    // levels for the reference and display 2's previous levels. The reference number and the limit
    // flags close the file.
    previous << "-40\n" << c.previousPeak << "\n12.5\n0\n0\n0\n" << c.previousRed << "\n3\n0\n0\n1\n0\n0\n";
    Write("test001/GeoProW01.csv", previous.str());
    ASSERT_EQ(Run(), 0);
    const auto param = Lines("ParamW02.dat");
    ASSERT_EQ(param.size(), 9u + 2 * 13);
    // 9 header lines, the first display's 13 lines, then offset 9: the second display's red scale.
    EXPECT_EQ(param[9 + 13 + 9], c.scale);
    EXPECT_EQ(param[9 + 13 + 10], "256.000000");  // level 1 now, at most 2: a rising ratio is ignored
    EXPECT_EQ(param[9 + 9], "256.000000");        // the reference: level 0
}

// Falling from 60 to 20 gives 256 x (60 - 20) / 60 = 170.67. Growing from 10 to 20 halves the
// scale, and swinging from -20 to 20 doubles it, which halves the next correction. A previous
// level of 0 or a peak of 251 leaves it alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TintrelScales,
    testing::Values(ScaleCase{"GrowingLevelHalvesScale", 10, 100, "128.000000"},
                    ScaleCase{"SecantRatio", 60, 100, "170.666667"},
                    ScaleCase{"SaturatedImageKeepsScale", 60, 251, "256.000000"},
                    ScaleCase{"OvershootClampedToHalf", -20, 100, "512.000000"},
                    ScaleCase{"ZeroLevelKeepsScale", 0, 100, "256.000000"}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST_F(TintrelPass, RewriteKeepsTheReferenceAsRead)
{
    // Reference 0: the pass chooses one, and the next pass must be free to choose again.
    std::strcpy(m_record.runId, "W02");
    WriteWall({{{Level(60), Level(60), Level(60)}}, {{Level(40), Level(50), Level(60)}}}, 0, "W02");
    std::ostringstream previous;
    for (int i = 0; i < 2; ++i) {
        previous << "Correction value of FP0" << i << "\n1000\n1000\n1000\n";
    }
    previous << "-40\n100\n12.5\n10\n10\n10\n0\n0\n0\n0\n0\n0\n0\n";
    Write("test001/GeoProW01.csv", previous.str());
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Lines("ParamW02.dat")[8], "0");
    // Skips two gain blocks, three summary lines, six levels and the overall limit flag. Display 2
    // is chosen because its red level of 40 is the smallest value.
    EXPECT_EQ(Lines("GeoProW02.csv")[2 * 4 + 3 + 2 * 3 + 1], "2");  // the reference chosen
}

TEST_F(TintrelPass, ReportsMissingRefusedAndUnreadableInputs)
{
    std::string err;
    EXPECT_EQ(Run(nullptr, &err), ENOENT);
    EXPECT_EQ(err, "*E* [" + m_work + "ParamW01.dat] File Open Error (errno=2)\n");

    WriteWall({{{1, 1, 1}}}, 0);  // a single display is refused
    EXPECT_EQ(Run(nullptr, &err), 22);
    EXPECT_EQ(err, "*E* [" + m_work + "ParamW01.dat] File Format Error\n");

    WriteWall({{{1, 1, 1}}, {{1, 1, 1}}}, 0);
    // Replaces the image WriteWall has just made, so the parameter file is still good and only the
    // decoding fails.
    Write("wall.ppm", "not an image");
    EXPECT_EQ(Run(nullptr, &err), 3005);
    EXPECT_EQ(err, "Thread error (3005)\n");

    // Writes a good image again, so that the previous GeoPro file is the only input lacking.
    WriteWall({{{1, 1, 1}}, {{1, 1, 1}}}, 0, "W02");
    std::strcpy(m_record.runId, "W02");
    EXPECT_EQ(Run(), ENOENT);  // no previous GeoPro

    EXPECT_EQ(Tintrel(nullptr), 22);
}

// No result is checked: any return code will do, as long as each damaged input lets the export
// return.
TEST_F(TintrelPass, SurvivesMangledParameterAndPreviousFiles)
{
    std::strcpy(m_record.runId, "W02");
    WriteWall({{{Level(40), Level(50), Level(60)}}, {{Level(60), Level(51), Level(60)}}}, 0, "W02");
    const std::string param = Read("ParamW02.dat");
    const std::string previous =
        "Correction value of FP00\n1000\n1000\n1000\nCorrection value of FP01\n1000\n1000\n1000\n-40\n100\n12.5\n0\n0\n"
        "0\n10\n3\n0\n0\n1\n0\n0\n";
    // The zero byte is built by count because the literal "\0" would convert to an empty string.
    const std::vector<std::string> pieces = {"-", "9", "\n", "x", std::string(1, '\0'), "99999999999", "1e308",
                                             "nan", "-1", "0", "2147483647"};
    // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 random(3);
    for (const std::string* original : {&param, &previous}) {
        for (int i = 0; i < 60; ++i) {
            std::string text = *original;
            // The first 12 rounds cut the text short, from empty at 0 through half at 6 to eleven
            // twelfths. Later rounds overwrite one to three characters at a random place.
            if (i < 12) {
                text = text.substr(0, text.size() * size_t(i) / 12);
            } else {
                text.replace(random() % text.size(), 1 + random() % 3, pieces[random() % pieces.size()]);
            }
            // Both files are written anew each round because a second pass rewrites its parameter
            // file, and damage from one round must not reach the next.
            Write("ParamW02.dat", original == &param ? text : param);
            Write("test001/GeoProW01.csv", original == &previous ? text : previous);
            Run();
        }
    }
}

}  // namespace
