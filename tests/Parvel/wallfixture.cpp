#include "tests/Parvel/wallfixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/raw/ppmrawdecoder.h"

uint16_t SampleFor(double measured)
{
    return uint16_t(std::lround(65535.0 * std::pow(measured / 65535.0, 0.35)));
}

double MeasuredFrom(uint16_t sample)
{
    return 65535.0 * std::pow(double(sample) / 65535.0, 1.0 / 0.35);
}

FixtureWall TwoByTwoWall()
{
    FixtureWall wall;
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
    std::string pattern = (std::filesystem::temp_directory_path() / "parvelXXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::abort();
    }
    m_path = pattern + "/";
    std::filesystem::create_directory(m_path + "b_test");
}

CWorkFolder::~CWorkFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void CWorkFolder::WriteInit(const FixtureWall& wall) const
{
    // The host writes in text mode on its own platform: CR LF line ends.
    std::ostringstream out;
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

void CWorkFolder::WriteText(const std::string& name, const std::string& text) const
{
    std::ofstream(File(name), std::ios::binary) << text;
}

std::string CWorkFolder::ReadText(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

std::string FormatDouble(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
