#pragma once
// A simulated wall for the backlight library: the host's InitializeBR.dat and Before_PV.dat,
// and camera images (synthetic 16-bit PPM under the .nef name) in which each display shows a
// flat colour.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

// Measured value (0 to 65535, after the library's gamma of 0.35) -> camera sample.
uint16_t SampleFor(double measured);
// Camera sample -> the value the library measures with gamma 0.35.
double MeasuredFrom(uint16_t sample);

struct FixtureMonitor {
    int column = 0;
    int row = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int backlight = 50;
    int upper = 100;
    int lower = 0;
    double lowEnd = 0.1;
    std::array<uint16_t, 3> sample{30000, 30000, 30000};  // what the camera sees on it
};

struct FixtureWall {
    int columns = 2;
    int rows = 2;
    int gridShape = 0;
    int reference = 0;
    int lastPass = 10;
    std::vector<FixtureMonitor> monitors;
    int imageWidth = 100;
    int imageHeight = 80;
};

// A 2 x 2 wall of 40 x 30 displays in a 100 x 80 image.
FixtureWall TwoByTwoWall();

class CWorkFolder {
public:
    CWorkFolder();
    ~CWorkFolder();
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    const std::string& Path() const { return m_path; }  // ends in '/'
    std::string File(const std::string& name) const { return m_path + name; }
    std::string InitPath() const { return File("InitializeBR.dat"); }

    void WriteInit(const FixtureWall& wall) const;
    void WriteBefore(const FixtureWall& wall) const;
    void WriteImage(const FixtureWall& wall, int pass) const;
    // What the host leaves before pass 1: the init file, Before_PV.dat and the first image.
    void WriteFirstPass(const FixtureWall& wall) const;
    void WriteText(const std::string& name, const std::string& text) const;
    std::string ReadText(const std::string& name) const;
    std::vector<std::string> ReadLines(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string m_path;
};

// Pixels of the wall image: black around the displays.
std::vector<uint16_t> WallPixels(const FixtureWall& wall);

std::string FormatDouble(const char* format, double value);

struct Monitor2 {
    int backlight;
    double measured;  // after the gamma
};

// Two displays side by side (grid shape 1), the first the reference.
FixtureWall PairWall(Monitor2 reference, Monitor2 other);

// What pass n - 1 left: this pass's b_Param and its own b_GeoPro and bright.flp.
void WritePreviousPass(const CWorkFolder& folder, const FixtureWall& wall, int pass, int autoReference,
                       const std::vector<double>& steps, const std::vector<double>& previousRatios,
                       double bestWorst, int bestPass);

// The init file, the pass's image and what the previous pass left.
void Prepare(const CWorkFolder& folder, FixtureWall& wall, int pass, int autoReference,
             const std::vector<double>& steps, const std::vector<double>& previousRatios, double bestWorst = 1.2,
             int bestPass = 1);

// The progress lines a library call left in its work folder's trace file, which is removed after
// reading: the libraries print nothing on the terminal.
std::string TakeTraceLines(const std::string& workFolder);
