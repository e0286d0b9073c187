#pragma once
// One white-balance pass of the correction library: reads the wall description (Initialize.dat)
// and the starting values (Before_TN.dat), measures every display's colour in the pass image,
// chooses the target (the given index, else the one an earlier pass chose, else the dimmest
// display) and moves every other display's
// gains toward the target's measured colour, on the light-follows-gain rule. Writes color.flp in
// the work folder, ResultWnn.csv and conv_resultnn.csv in the pass folder.

#include <array>
#include <string>
#include <vector>

inline constexpr int kWhiteBalanceConverged = 0;
inline constexpr int kWhiteBalanceNotConverged = 3006;
inline constexpr int kWhiteBalanceOverLimit = 3007;
inline constexpr int kWhiteBalanceTooDark = 3008;
inline constexpr int kWhiteBalanceImageUnreadable = 3005;
inline constexpr int kWhiteBalanceFormatError = 22;
inline constexpr int kWhiteBalanceNoMemory = 12;

// Scaled gains as the files carry them: 2048 is full drive.
inline constexpr int kWhiteBalanceGainLimit = 2048;
// The tone curve of the camera's raw samples, as the backlight pass reads them too:
// light = (sample / 65535)^(1 / gamma).
inline constexpr double kWhiteBalanceCameraGamma = 0.35;
// Relative deviation per channel that counts as matched.
inline constexpr double kWhiteBalanceTolerance = 0.015;
// A target whose weakest channel lies below this share of full scale cannot be measured.
inline constexpr double kWhiteBalanceDarkShare = 0.01;

struct WhiteBalanceDisplay {
    int column = 0;
    int row = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::array<int, 3> gain{};
};

struct WhiteBalanceSetup {
    int columns = 0;
    int rows = 0;
    int targetIndex = 0;  // 1-based, 0 = choose
    std::vector<WhiteBalanceDisplay> displays;
};

// Per display: mean linear R, G, B of the inner part of its area, 0..65535.
using ChannelMeans = std::array<double, 3>;

struct WhiteBalanceOutcome {
    int verdict = kWhiteBalanceNotConverged;
    int targetIndex = 0;  // 1-based
    std::vector<std::array<int, 3>> gains;
    std::vector<int> overLimit;
    double highestRatio = 1.0;  // measured / target over every channel of the others
    double lowestRatio = 1.0;
};

// 1..999 in decimal digits only, else -1.
int ParsePassNumber(const char* text);
// 0, or 22 / the system error number.
int ReadWhiteBalanceInit(const std::string& path, WhiteBalanceSetup& setup);
// 0 when the file lists the same number of displays with four whole numbers each.
int CheckBeforeFile(const std::string& path, size_t count);
// 0, 3005 unreadable image, 22 an area outside the image.
int MeasureDisplays(const std::string& imagePath, const WhiteBalanceSetup& setup, std::vector<ChannelMeans>& means);
WhiteBalanceOutcome ComputeWhiteBalance(const WhiteBalanceSetup& setup, const std::vector<ChannelMeans>& means);
// Takes the gains of an earlier pass's color.flp as the displays' current gains and, when the
// setup names no target, its target. False (setup unchanged) when the file does not fit the wall.
bool ReadPreviousPass(const std::string& path, WhiteBalanceSetup& setup);
// The whole pass; the export's body.
int RunWhiteBalancePassFiles(const std::string& pass, const std::string& initFile, const std::string& workFolder);
