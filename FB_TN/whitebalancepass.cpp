/*
 * Runs one pass of matching the colour of a wall's displays to a target display. The setup comes
 * from the init file and, after the first pass, from the color.flp of the pass before. The
 * photograph of the pass then gives the mean linear light of each display and channel, and from
 * these the new gains and the verdict follow. RunWhiteBalancePassFiles holds this order and writes
 * two reports and color.flp. Since color.flp is both the output of one pass and the input of the
 * next, WriteColorFile and ReadPreviousPass must agree on its line order.
 */
#include "FB_TN/whitebalancepass.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Parvel/analysis/decodenef.h"
#include "Parvel/analysis/regionwork.h"
#include "Parvel/analysis/textfilewriter.h"
#include "Parvel/analysis/textscanner.h"

namespace {

constexpr int kMaxDisplays = 100;
constexpr int kMaxGridSide = 10;
// The scaled gains of the first generation reach 255 x 12 + 512.
constexpr int kMaxScaledGain = 4095;
// Samples read per display at most; a bigger area is measured on every n-th row.
constexpr long long kMaxSamplesPerDisplay = 16LL * 1024 * 1024;

// Both ends belong to the range.
bool ReadIntIn(CTextScanner& in, int& value, int low, int high)
{
    return in.ReadInt(value) && value >= low && value <= high;
}

// The weights add up to 1, so a grey keeps its value: 1000 in all three channels gives 1000.
double Luminance(const ChannelMeans& m)
{
    return 0.299 * m[0] + 0.587 * m[1] + 0.114 * m[2];
}

std::string Format(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// Gives 1 to 999, or -1 for an empty text, a character that is no digit, a fourth digit or the
// number zero: "007" gives 7, while "000" and "1000" give -1.
int ParsePassNumber(const char* text)
{
    int value = 0;
    int digits = 0;
    for (; text[digits] != '\0'; ++digits) {
        if (text[digits] < '0' || text[digits] > '9' || digits >= 3)
            return -1;
        value = value * 10 + (text[digits] - '0');
    }
    return digits > 0 && value >= 1 ? value : -1;
}

int ReadWhiteBalanceInit(const std::string& path, WhiteBalanceSetup& setup)
{
    CTextScanner in;
    if (const int error = in.Load(path)) {
        PrintOpenError(path, error);
        return error;
    }
    int count = 0;
    int ignoredInt = 0;
    double ignored = 0.0;
    // The order is display count, columns, rows, three numbers and two integers that are parsed
    // and dropped, then the target. A target of 0 leaves the choice to ComputeWhiteBalance; 1 to
    // count names a display.
    if (!ReadIntIn(in, count, 1, kMaxDisplays) || !ReadIntIn(in, setup.columns, 1, kMaxGridSide) ||
        !ReadIntIn(in, setup.rows, 1, kMaxGridSide) || !in.ReadDouble(ignored) || !in.ReadDouble(ignored) ||
        !in.ReadDouble(ignored) || !in.ReadInt(ignoredInt) || !in.ReadInt(ignoredInt) ||
        !ReadIntIn(in, setup.targetIndex, 0, count))
        return kWhiteBalanceFormatError;
    setup.displays.assign(size_t(count), {});
    for (WhiteBalanceDisplay& display : setup.displays) {
        // The chain fixes the reading order, and later limits use earlier fields. Width may reach
        // the largest int less left, so that left + width still fits an int; height and top work
        // the same way.
        const bool ok = ReadIntIn(in, display.column, 0, setup.columns - 1) &&
                        ReadIntIn(in, display.row, 0, setup.rows - 1) &&
                        ReadIntIn(in, display.left, 0, std::numeric_limits<int>::max()) &&
                        ReadIntIn(in, display.top, 0, std::numeric_limits<int>::max()) &&
                        ReadIntIn(in, display.width, 1, std::numeric_limits<int>::max() - display.left) &&
                        ReadIntIn(in, display.height, 1, std::numeric_limits<int>::max() - display.top) &&
                        ReadIntIn(in, display.gain[0], 0, kMaxScaledGain) &&
                        ReadIntIn(in, display.gain[1], 0, kMaxScaledGain) &&
                        ReadIntIn(in, display.gain[2], 0, kMaxScaledGain);
        if (!ok)
            return kWhiteBalanceFormatError;
    }
    return 0;
}

// Checks the form of the file and keeps nothing from it: the count must equal the init file's, and
// four integers per display must follow, so 3 displays need 12.
int CheckBeforeFile(const std::string& path, size_t count)
{
    CTextScanner in;
    if (const int error = in.Load(path)) {
        PrintOpenError(path, error);
        return error;
    }
    int listed = 0;
    if (!in.ReadInt(listed) || listed < 0 || size_t(listed) != count)
        return kWhiteBalanceFormatError;
    int value = 0;
    for (size_t i = 0; i < 4 * count; ++i) {
        if (!in.ReadInt(value))
            return kWhiteBalanceFormatError;
    }
    return 0;
}

int MeasureDisplays(const std::string& imagePath, const WhiteBalanceSetup& setup, std::vector<ChannelMeans>& means)
{
    DecodeNef image(imagePath);
    int width = 0;
    int height = 0;
    if (!image.Open() || !image.GetImageSize(width, height))
        return kWhiteBalanceImageUnreadable;
    means.assign(setup.displays.size(), {});
    // The camera's samples carry its tone curve; light is measured on the linear scale.
    const CSampleCurve curve(kWhiteBalanceCameraGamma);
    std::vector<uint16_t> rowSamples;
    for (size_t i = 0; i < setup.displays.size(); ++i) {
        const WhiteBalanceDisplay& d = setup.displays[i];
        // An area reaching past the photograph is refused as a format error and not clipped.
        if ((long long)d.left + d.width > width || (long long)d.top + d.height > height)
            return kWhiteBalanceFormatError;
        // The inner three fifths: the bezel and the light falling off at the edges stay out.
        const int left = d.left + d.width / 5;
        // right is exclusive: left 50 and width 100 measure columns 70 to 129. Below a width of 5
        // the division gives 0 and nothing is cut off.
        const int right = std::max(left + 1, d.left + d.width - d.width / 5);
        const int top = d.top + d.height / 5;
        const int bottom = std::max(top + 1, d.top + d.height - d.height / 5);
        const long long samplesPerRow = 3LL * (right - left);
        // The quotient is rounded down: an inner area of 6000 x 4000 pixels has 72,000,000 samples
        // and is read on every fourth row. The lower bound of 1 keeps the row loop moving for
        // small areas.
        const int rowStep = int(std::max(1LL, samplesPerRow * (bottom - top) / kMaxSamplesPerDisplay));
        rowSamples.resize(size_t(samplesPerRow));
        std::array<double, 3> sum{};
        long long pixels = 0;
        for (int row = top; row < bottom; row += rowStep) {
            if (!image.CopyPixels(rowSamples.data(), rowSamples.size(), left, row, right, row + 1))
                return kWhiteBalanceImageUnreadable;
            for (size_t s = 0; s < rowSamples.size(); s += 3) {
                // The curve is applied to each sample before summing, because the mean of linear
                // values differs from the linearised mean of coded ones.
                sum[0] += curve(rowSamples[s]);
                sum[1] += curve(rowSamples[s + 1]);
                sum[2] += curve(rowSamples[s + 2]);
            }
            // Counts the pixels really read, so skipped rows don't lower the mean. At least one
            // row is read, which keeps the divisor above zero.
            pixels += right - left;
        }
        for (int c = 0; c < 3; ++c)
            means[i][size_t(c)] = sum[size_t(c)] / double(pixels);
    }
    return 0;
}

// means must hold one entry per display, in the order of setup.displays, and there must be at
// least one display, as ReadWhiteBalanceInit ensures.
WhiteBalanceOutcome ComputeWhiteBalance(const WhiteBalanceSetup& setup, const std::vector<ChannelMeans>& means)
{
    WhiteBalanceOutcome outcome;
    const size_t count = setup.displays.size();
    size_t target = 0;
    if (setup.targetIndex >= 1) {
        target = size_t(setup.targetIndex - 1);
    } else {
        // Without a named target the display of lowest luminance is taken; the strict comparison
        // keeps the first of equal ones.
        for (size_t i = 1; i < count; ++i) {
            if (Luminance(means[i]) < Luminance(means[target]))
                target = i;
        }
    }
    outcome.targetIndex = int(target) + 1;
    outcome.overLimit.assign(count, 0);
    // The outcome starts from the current gains, so the target, and the whole wall when the target
    // is too dark, keep what they have.
    for (const WhiteBalanceDisplay& display : setup.displays)
        outcome.gains.push_back(display.gain);
    const ChannelMeans& goal = means[target];
    // Stops before the ratios are formed, since dividing by a channel mean close to zero would
    // give meaningless gains.
    if (*std::min_element(goal.begin(), goal.end()) < kWhiteBalanceDarkShare * 65535.0) {
        outcome.verdict = kWhiteBalanceTooDark;
        return outcome;
    }
    bool matched = true;
    bool overLimit = false;
    double highest = 0.0;
    double lowest = std::numeric_limits<double>::max();
    for (size_t i = 0; i < count; ++i) {
        if (i == target)
            continue;
        for (size_t c = 0; c < 3; ++c) {
            // With a mean of 22000 against a goal of 20000 the ratio is 1.1, and a current gain of
            // 1100 becomes 1000.
            const double ratio = means[i][c] / goal[c];
            highest = std::max(highest, ratio);
            lowest = std::min(lowest, ratio);
            if (std::fabs(ratio - 1.0) > kWhiteBalanceTolerance)
                matched = false;
            const int current = setup.displays[i].gain[c];
            // Light follows the gain: the gain that would bring the channel onto the target's.
            const double wanted = ratio > 0.0 ? current / ratio : std::numeric_limits<double>::infinity();
            // A channel without light has an infinite wanted gain and so ends up here too. The
            // gain is raised to the limit, but one already above the limit stays as it is.
            if (wanted > kWhiteBalanceGainLimit) {
                outcome.gains[i][c] = std::max(current, kWhiteBalanceGainLimit);
                outcome.overLimit[i] = 1;
                overLimit = true;
            } else {
                outcome.gains[i][c] = int(std::lround(wanted));
            }
        }
    }
    // A single display has nothing to compare with, and the starting values of highest and lowest
    // must not reach the report.
    if (count > 1) {
        outcome.highestRatio = highest;
        outcome.lowestRatio = lowest;
    }
    // An exceeded limit outranks the other two verdicts, even when the ratios are within
    // tolerance.
    outcome.verdict = overLimit ? kWhiteBalanceOverLimit : matched ? kWhiteBalanceConverged : kWhiteBalanceNotConverged;
    return outcome;
}

namespace {

// Writes three lines per display in the order R, G, B, then the target and the limit flags. A
// green gain of 980 on the first display reads "Color_G_001=980".
int WriteColorFile(const std::string& path, const WhiteBalanceOutcome& outcome)
{
    CTextFileWriter out;
    if (const int error = out.Open(path)) {
        PrintOpenError(path, error);
        return error;
    }
    static const char kChannel[3] = {'R', 'G', 'B'};
    for (size_t i = 0; i < outcome.gains.size(); ++i) {
        for (size_t c = 0; c < 3; ++c)
            out.Print("Color_%c_%03d=%d\n", kChannel[c], int(i) + 1, outcome.gains[i][c]);
    }
    out.Print("TID_=%d\n", outcome.targetIndex);
    for (size_t i = 0; i < outcome.overLimit.size(); ++i)
        out.Print("OverLimit_%03d=%d\n", int(i) + 1, outcome.overLimit[i]);
    return out.Commit();
}

int WriteResultFile(const std::string& path, const std::vector<ChannelMeans>& means)
{
    CTextFileWriter out;
    if (const int error = out.Open(path)) {
        PrintOpenError(path, error);
        return error;
    }
    out.Write("FP,R,G,B\n");
    // Displays count from 0 here but from 1 in color.flp. Dividing by 257 brings the 16-bit scale
    // to 8 bits: 65535 becomes 255.
    for (size_t i = 0; i < means.size(); ++i) {
        out.Print("FP%02d's WB average:,%f,%f,%f\n", int(i), means[i][0] / 257.0, means[i][1] / 257.0,
                  means[i][2] / 257.0);
    }
    return out.Commit();
}

int WriteConvergenceFile(const std::string& path, int pass, const WhiteBalanceOutcome& outcome)
{
    CTextFileWriter out;
    if (const int error = out.Open(path)) {
        PrintOpenError(path, error);
        return error;
    }
    out.Write("Convergence\n");
    out.Print("Pass,%d,Target,%d\n", pass, outcome.targetIndex);
    out.Print("%f\n%f\n", outcome.highestRatio, outcome.lowestRatio);
    return out.Commit();
}

}  // namespace

// Takes over the file as a whole or not at all: the gains are collected aside and copied once
// their number and the target have passed the check. On false the setup stays as the init file
// gave it, and the caller goes on with that.
bool ReadPreviousPass(const std::string& path, WhiteBalanceSetup& setup)
{
    CTextScanner in;
    if (in.Load(path) != 0)
        return false;
    std::vector<std::array<int, 3>> gains(setup.displays.size());
    int target = 0;
    std::string line;
    size_t next = 0;
    while (in.ReadLine(line, 64)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // This also parses the lines that are not used further, so a value that is no number
        // rejects the file whichever line it is on.
        CTextScanner value(line.substr(equals + 1));
        int number = 0;
        if (!value.ReadInt(number))
            return false;
        if (line.rfind("Color_", 0) == 0 && next < 3 * gains.size()) {
            // The position of the line decides, not the channel or number in its name: the fifth
            // gain line has next = 4 and goes to the second display's green.
            gains[next / 3][next % 3] = std::clamp(number, 0, kMaxScaledGain);
            ++next;
        } else if (line.rfind("TID_", 0) == 0) {
            target = number;
        }
    }
    if (next != 3 * gains.size() || target < 1 || size_t(target) > gains.size())
        return false;
    for (size_t i = 0; i < gains.size(); ++i)
        setup.displays[i].gain = gains[i];
    // A target named in the init file takes precedence over the one the last pass used.
    if (setup.targetIndex == 0)
        setup.targetIndex = target;
    return true;
}

int RunWhiteBalancePassFiles(const std::string& pass, const std::string& initFile, const std::string& workFolder)
{
    const int passNumber = ParsePassNumber(pass.c_str());
    if (passNumber < 0 || workFolder.empty() || workFolder.back() != '/')
        return kWhiteBalanceFormatError;
    WhiteBalanceSetup setup;
    if (const int error = ReadWhiteBalanceInit(initFile, setup))
        return error;
    if (const int error = CheckBeforeFile(workFolder + "Before_TN.dat", setup.displays.size()))
        return error;
    // After the first pass the displays hold what the last pass gave them, and a target chosen
    // then stays the target: chasing whichever display is dimmest now would pull the whole wall
    // down pass after pass.
    if (passNumber > 1)
        ReadPreviousPass(workFolder + "color.flp", setup);
    const std::string passFolder = workFolder + Format("test%03d/", passNumber);
    std::vector<ChannelMeans> means;
    if (const int error = MeasureDisplays(passFolder + "test001.nef", setup, means))
        return error;
    const WhiteBalanceOutcome outcome = ComputeWhiteBalance(setup, means);
    if (const int error = WriteResultFile(passFolder + Format("ResultW%02d.csv", passNumber), means))
        return error;
    if (const int error = WriteConvergenceFile(passFolder + Format("conv_result%02d.csv", passNumber), passNumber,
                                               outcome))
        return error;
    // Written after the reports: when one of them fails, color.flp still holds the previous gains
    // and the pass can be repeated from them.
    if (const int error = WriteColorFile(workFolder + "color.flp", outcome))
        return error;
    // The verdict comes back after the files are written, so a wall that is over the limit or too
    // dark leaves its reports as well.
    return outcome.verdict;
}
