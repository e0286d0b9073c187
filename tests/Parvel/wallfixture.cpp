/*
 * Sets up the input of a backlight run in a temporary folder: text files with the wall's layout
 * and settings, and camera images computed from the same FixtureWall. Because both come from one
 * description, the rectangles in the text match the coloured areas in the picture. A wall is built
 * first, by TwoByTwoWall or PairWall, and may be altered before CWorkFolder writes it out.
 * WriteFirstPass lays down the files for a first pass, Prepare those for a later one. The folder
 * and its contents last as long as the CWorkFolder object.
 */
#include "tests/Parvel/wallfixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/raw/ppmrawdecoder.h"

// Inverse of MeasuredFrom, apart from rounding to a whole sample: half of full scale, 32767.5,
// becomes about 51,400. The argument must lie between 0 and 65535, since a negative one makes pow
// return NaN and a larger one does not fit the result.
uint16_t SampleFor(double measured)
{
    return uint16_t(std::lround(65535.0 * std::pow(measured / 65535.0, 0.35)));
}

// Raises the sample's share of full scale to 1 / 0.35, so the default sample of 30000 measures
// about 7,030, while 0 and 65535 stay as they are.
double MeasuredFrom(uint16_t sample)
{
    return 65535.0 * std::pow(double(sample) / 65535.0, 1.0 / 0.35);
}

FixtureWall TwoByTwoWall()
{
    FixtureWall wall;
    // Monitors go row by row, so index 3 is column 1, row 1, at left 55, top 45. It ends at 95 and
    // 75, inside the 100 x 80 image, and black gaps of 10 pixels separate the displays.
    for (int i = 0; i < 4; ++i) {
        FixtureMonitor m;
        m.column = i % 2;
        m.row = i / 2;
        m.left = 5 + m.column * 50;
        m.top = 5 + m.row * 40;
        m.width = 40;
        m.height = 30;
        wall.monitors.push_back(m);
    }
    return wall;
}

CWorkFolder::CWorkFolder()
{
    // mkdtemp replaces the six X in place, so it needs a writable string, and pattern then holds
    // the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "parvelXXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::abort();
    }
    // File joins names by plain concatenation and relies on this closing slash.
    m_path = pattern + "/";
    // Images and per-pass files go into b_test; the streams that write them do not create folders.
    std::filesystem::create_directory(m_path + "b_test");
}

CWorkFolder::~CWorkFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void CWorkFolder::WriteInit(const FixtureWall& wall) const
{
    // The host writes in text mode on its own platform: CR LF line ends.
    std::ostringstream out;
    // The values carry no names, so their order is the format: nine for the wall, ten for each
    // monitor, then the last pass. A 2 x 2 wall gives 9 + 4 * 10 + 1 = 50 lines.
    out << wall.monitors.size() << "\r\n" << wall.columns << "\r\n" << wall.rows << "\r\n1.5\r\n1.0\r\n0.1\r\n250\r\n"
        << wall.gridShape << "\r\n" << wall.reference << "\r\n";
    for (const FixtureMonitor& m : wall.monitors) {
        out << m.column << "\r\n" << m.row << "\r\n" << m.left << "\r\n" << m.top << "\r\n" << m.width << "\r\n"
            << m.height << "\r\n" << m.backlight << "\r\n" << m.upper << "\r\n" << m.lower << "\r\n" << m.lowEnd << "\r\n";
    }
    out << wall.lastPass << "\r\n";
    WriteText("InitializeBR.dat", out.str());
}

void CWorkFolder::WriteBefore(const FixtureWall& wall) const
{
    std::ostringstream out;
    out << wall.monitors.size() << "\r\n";
    for (const FixtureMonitor& m : wall.monitors) {
        out << m.backlight << "\r\n10\r\n20\r\n30\r\n";
    }
    WriteText("Before_PV.dat", out.str());
}

// Three samples per pixel, row by row: pixel (5, 5) of an image 100 wide starts at (5 * 100 + 5) *
// 3 = 1515. Nothing is clipped, so each monitor must lie inside the image; where two overlap, the
// later one wins.
std::vector<uint16_t> WallPixels(const FixtureWall& wall)
{
    std::vector<uint16_t> pixels(size_t(wall.imageWidth) * size_t(wall.imageHeight) * 3, 0);
    for (const FixtureMonitor& m : wall.monitors) {
        for (int y = m.top; y < m.top + m.height; ++y) {
            for (int x = m.left; x < m.left + m.width; ++x) {
                for (size_t ch = 0; ch < 3; ++ch) {
                    pixels[(size_t(y) * size_t(wall.imageWidth) + size_t(x)) * 3 + ch] = m.sample[ch];
                }
            }
        }
    }
    return pixels;
}

void CWorkFolder::WriteImage(const FixtureWall& wall, int pass) const
{
    char name[64];
    std::snprintf(name, sizeof name, "b_test/b_test%03d.nef", pass);
    if (!WriteSyntheticImage(File(name), wall.imageWidth, wall.imageHeight, WallPixels(wall))) {
        std::abort();
    }
}

void CWorkFolder::WriteFirstPass(const FixtureWall& wall) const
{
    WriteInit(wall);
    WriteBefore(wall);
    WriteImage(wall, 1);
}

void CWorkFolder::WriteText(const std::string& name, const std::string& text) const
{
    // Binary mode keeps the line ends exactly as given. The unnamed stream closes at the end of
    // the statement, so the text can be read back at once.
    std::ofstream(File(name), std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, just like an empty file; Exists tells the
// two apart.
std::string CWorkFolder::ReadText(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at LF only, so lines of a CR LF file keep their CR. A closing line end adds no empty last
// line.
std::vector<std::string> CWorkFolder::ReadLines(const std::string& name) const
{
    std::vector<std::string> lines;
    std::istringstream in(ReadText(name));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool CWorkFolder::Exists(const std::string& name) const
{
    return std::filesystem::exists(File(name));
}

// The format must take exactly one double; results longer than 63 characters are cut.
std::string FormatDouble(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

FixtureWall PairWall(Monitor2 reference, Monitor2 other)
{
    FixtureWall wall;
    wall.columns = 2;
    wall.rows = 1;
    wall.gridShape = 1;
    wall.reference = 1;
    wall.imageHeight = 40;
    for (const Monitor2& spec : {reference, other}) {
        FixtureMonitor m;
        // The count before push_back serves as the column, giving 0 and 1, and so left edges at 5
        // and 55.
        m.column = int(wall.monitors.size());
        m.left = 5 + 50 * m.column;
        m.top = 5;
        m.width = 40;
        m.height = 30;
        m.backlight = spec.backlight;
        const uint16_t sample = SampleFor(spec.measured);
        m.sample = {sample, sample, sample};
        wall.monitors.push_back(m);
    }
    return wall;
}

void WritePreviousPass(const CWorkFolder& folder, const FixtureWall& wall, int pass, int autoReference,
                       const std::vector<double>& steps, const std::vector<double>& previousRatios,
                       double bestWorst, int bestPass)
{
    char name[64];
    std::snprintf(name, sizeof name, "b_test/b_test%03d.nef", pass);
    // The image path is copied into text here because name is reused for the files below.
    std::string text = folder.File(name) + "\n";
    text += std::to_string(wall.monitors.size()) + "\n2\n1\n0.975000\n0.500000\n0.100000\n1\n1\n" +
            std::to_string(autoReference) + "\n";
    for (size_t i = 0; i < wall.monitors.size(); ++i) {
        const FixtureMonitor& m = wall.monitors[i];
        text += std::to_string(m.column) + "\n0\n" + std::to_string(m.left) + "\n" + std::to_string(m.top) + "\n40\n30\n" +
                std::to_string(m.backlight) + "\n" + std::to_string(m.upper) + "\n" + std::to_string(m.lower) +
                "\n0.10\n" + FormatDouble("%.2f", steps[i]) + "\n0\n";
    }
    std::snprintf(name, sizeof name, "b_test/b_ParamW%02d.dat", pass);
    folder.WriteText(name, text);

    text.clear();
    for (size_t i = 0; i < previousRatios.size(); ++i) {
        text += "Correction value of FP0" + std::to_string(i) + "\n50\n" + FormatDouble("%lf", previousRatios[i]) +
                "\n1.000000\n";
    }
    text += "0\n50\n90\n1\n" + std::to_string(autoReference) + "\n" + FormatDouble("%lf", bestWorst) + "\n" +
            std::to_string(bestPass) + "\n";
    std::snprintf(name, sizeof name, "b_test/b_GeoProW%02d.csv", pass - 1);
    folder.WriteText(name, text);
    folder.WriteText("bright.flp", "Backlight_001=" + std::to_string(wall.monitors[0].backlight) + "\nBacklight_002=" +
                                       std::to_string(wall.monitors[1].backlight) + "\nBacklight_Target=50\n");
    // Fixed figures that do not depend on the wall.
    folder.WriteText("bright_best.flp", "Backlight_001=11\nBacklight_002=22\nBacklight_Target=11\n");
}

void Prepare(const CWorkFolder& folder, FixtureWall& wall, int pass, int autoReference,
             const std::vector<double>& steps, const std::vector<double>& previousRatios, double bestWorst,
             int bestPass)
{
    folder.WriteInit(wall);
    folder.WriteImage(wall, pass);
    WritePreviousPass(folder, wall, pass, autoReference, steps, previousRatios, bestWorst, bestPass);
}

// Removing the file means the next call returns only lines written since. Without a trace file the
// result is empty. workFolder must end in a slash.
std::string TakeTraceLines(const std::string& workFolder)
{
    const std::string path = workFolder + "AnalysisTrace.txt";
    std::string lines;
    {
        // The inner block closes the stream before the file is removed.
        std::ifstream file(path);
        lines.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    return lines;
}
