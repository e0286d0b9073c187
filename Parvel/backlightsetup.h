#pragma once
// One pass's view of the wall and the verdict read back from the pass's correction file,
// with the steps that prepare a pass and the readers and writers of the backlight work files.

#include <string>

#include "Parvel/analysis/wallgeometry.h"

struct BacklightRecord {
    int backlight = 0;
    int upperLimit = 0;
    int lowerLimit = 0;
    double lowEndFraction = 0.0;  // relative luminance at backlight 0
};

struct BacklightSetup {
    int pass = 0;
    int count = 0;
    int columns = 0;
    int rows = 0;
    int reference = 0;  // 1-based, 0 = let the analysis choose
    double firstFactor = 0.0;
    double secondFactor = 0.0;
    double stripFraction = 0.0;
    int limitValue = 0;
    int gridShape = 0;  // 1 the monitors do not fill their grid, 2 they do
    MonitorRect rects[kMaxMonitors];
    double step[kMaxMonitors]{};
    BacklightRecord backlights[kMaxMonitors];
    int lastPass = 0;
};

struct BacklightVerdict {
    int newBacklight[kMaxMonitors]{};
    double ratio[kMaxMonitors]{};
    double smallestChannelRatio[kMaxMonitors]{};
    int limitFlag = 0;  // 1 a monitor above its upper limit, 2 below its lower limit
    int referenceBacklight = 0;
    int reference = 0;
    int autoReference = 0;
};

constexpr int kFormatError = 22;

int InitializePass(BacklightSetup& setup, BacklightVerdict& verdict, const std::string& passText,
                   const std::string& initFile, const std::string& workFolder);
int ReadInitFile(BacklightSetup& setup, const std::string& passText, const std::string& initFile);
void InsetMonitorRects(BacklightSetup& setup);
void SetNeighbourFlags(BacklightSetup& setup);

int WriteFirstParam(const BacklightSetup& setup, const std::string& workFolder);
int ReadPassParam(BacklightSetup& setup, const std::string& workFolder);
int WriteNextParam(const BacklightSetup& setup, const BacklightVerdict& verdict, const std::string& workFolder);
int ReadGeoPro(BacklightSetup& setup, BacklightVerdict& verdict, const std::string& workFolder);
int WriteBrightFile(const BacklightSetup& setup, const BacklightVerdict& verdict, const std::string& workFolder);
int WriteBestFromBefore(const BacklightSetup& setup, const BacklightVerdict& verdict,
                        const std::string& workFolder);

// Work file names of pass n in the work folder.
std::string PassImagePath(const std::string& workFolder, int pass);
std::string PassParamPath(const std::string& workFolder, char letter, int pass);
std::string PassGeoProPath(const std::string& workFolder, char letter, int pass);

// A value with two decimals for the b_Param files; an exact tie rounds away from zero.
std::string FormatTwoDecimals(double value);

// Checks shared by the readers of the backlight files.
bool IsValidMonitorRect(const MonitorRect& rect);
bool IsValidGridSize(int columns, int rows);
// Upper above lower, with a range that fits an int.
bool IsValidLimits(int upper, int lower);
