/*
 * Measures a display with a colour meter and turns the readings into drive levels per channel and
 * 12-bit gamma tables. StepLuminance finds the control setting for the wanted white and keeps its
 * reading as adjustedWhite, against which the grey ramp is later checked. Once the ramps are
 * measured, ComputeLevelDifferences, SolveChannelTargets and BuildGammaTables have to run in that
 * order, since each reads what the one before left in Data(); FillGammaTable then samples the
 * resulting driveLevel. AdjustWhitePoint is a separate loop that alternates meter readings with
 * small white balance steps. Failures of the measuring and solving steps come back as negative
 * codes, and several methods here do nothing and return 0.
 */
#include "model/calculatecalibration.h"

#include "app/valuenames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "model/calibrationsensorcontrol.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kLuminanceSettleMs = 500;
constexpr uint32_t kRampSettleMs = 700;
// Relative to the measured top grey: with an adjusted white of 200, a top of 205 passes (5/205 is
// about 0.024) and 207 fails (7/207 is about 0.034).
constexpr double kTopGreyTolerance = 0.03;
// Takes the place of a negative x or y reading, so that one such reading does not pull the mean of
// a level below zero.
constexpr float kNoChromaticity = 0.333f;
// Readings of each ramp level. Every level's colour is solved on its own, so a meter's noise on a
// single reading would become the grey's colour at that level; the mean of a few keeps it small.
constexpr int kReadingsPerLevel = 4;

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// Clamps before the cast, because converting a double outside the range of int is undefined. The
// fraction is cut off, not rounded: 3.9 becomes 3.
int ClampToInt(double value, int low, int high)
{
    // Written as a negated comparison so that NaN, for which every ordering comparison is false,
    // ends up at low as well.
    if (!(value >= low))
        return low;
    if (value > high)
        return high;
    return static_cast<int>(value);
}

CCalculateCalibration::CCalculateCalibration(ICalibrationDisplayPort& port, CDisplayDevice* device)
    : m_port(port), m_device(device), m_data(std::make_unique<CalibrationData>())
{
}

CCalculateCalibration::~CCalculateCalibration() = default;

// Keeps both pointers without taking ownership, so they must stay valid until Finish clears them.
// If either is null, neither is stored.
int CCalculateCalibration::Attach(IColorPanelWindows* windows, CCalibrationSensorControl* meter)
{
    if (!windows || !meter)
        return -1;
    m_windows = windows;
    m_meter = meter;
    return 0;
}

// Collects the names of the steps that failed; a result of zero or more leaves the list alone.
void CCalculateCalibration::PutBackStep(int result, const std::string& named)
{
    if (result < 0)
        m_notPutBack.push_back(named);
}

// Each name is kept once, in the order of first writing, so the three channel tables of one gamma
// give a single entry.
void CCalculateCalibration::NoteResultWritten(const std::string& named)
{
    if (std::find(m_resultsWritten.begin(), m_resultsWritten.end(), named) == m_resultsWritten.end())
        m_resultsWritten.push_back(named);
}

void CCalculateCalibration::NoteWhiteBalanceWritten(int colorTemperature)
{
    NoteResultWritten("WhiteBalance (" + GetColorTemperatureName(colorTemperature) + ")");
}

// Passes -1 for each written result, which moves all their names into the not-put-back list. That
// list does not filter duplicates, so a second call would add the names again.
void CCalculateCalibration::NameWrittenResults()
{
    for (const std::string& named : m_resultsWritten)
        PutBackStep(-1, named);
}

// From here on ReadMeter fails with -6 and ShowRampPatch with -1, until Attach is called again.
int CCalculateCalibration::Finish()
{
    m_windows = nullptr;
    m_meter = nullptr;
    return 0;
}

// Does nothing here and leaves the share untouched; the search for a luminance is in
// StepLuminance.
int CCalculateCalibration::AdjustLuminance(double, double*, int)
{
    return 0;
}

// Sleeps first, so the display has settled when the meter starts. The measurement is cleared
// beforehand, so a missing meter leaves zeros and not an older reading. A missing meter, a failed
// measurement and a value that is not finite all give -6, so callers can compute with the reading
// without checking for NaN.
int CCalculateCalibration::ReadMeter(SensorMeasurement& measurement, uint32_t waitMilliseconds)
{
    measurement = SensorMeasurement{};
    GetClock().Sleep(waitMilliseconds);
    if (!m_meter || m_meter->Measure(&measurement) < 0)
        return -6;
    if (!AllFinite({measurement.Lv, measurement.x, measurement.y}))
        return -6;
    return 0;
}

int CCalculateCalibration::ReadMeter(SensorMeasurement& measurement)
{
    const int wait = m_meter ? m_meter->GetMeasureWait() : 0;
    // A negative wait is raised to 0 before the cast, since as an unsigned number it would become
    // a sleep of many days.
    return ReadMeter(measurement, static_cast<uint32_t>(std::max(wait, 0)));
}

// Searches the control from 100 downwards in ever finer steps: down by 8 until the reading is no
// longer above the target, up by 3 until it is no longer below, down by 1, then up by 1. For a
// target between settings 61 and 62 it visits 100, 92, 84, 76, 68, 60, 63, 62, 61, 62 and then
// picks the closer of the last two. This relies on the luminance rising with the control. A
// reading equal to the target ends every phase at once.
int CCalculateCalibration::StepLuminance(double target, double* share, int tolerancePercent, double successShare)
{
    if (!std::isfinite(target))
        return -10;
    // Stays -1 on every failing path, so a setting of an earlier run cannot be taken for the
    // result of this one.
    m_reachedControl = -1;
    int result = BeginLuminanceControl();
    if (result < 0)
        return result;

    SensorMeasurement reading;
    // Used for each failure after BeginLuminanceControl has succeeded, so the control is reset
    // before the code is returned. The two returns above it come too early to need that.
    auto fail = [&](int code) {
        ResetLuminanceAfterFailure();
        return code;
    };
    // Sets the control and reads; 0 or the failure to return.
    auto setAndRead = [&](int value) {
        const int set = SetLuminanceControl(value);
        if (set < 0)
            return set;
        return ReadMeter(reading, kLuminanceSettleMs);
    };

    int n = 100;
    if ((result = setAndRead(n)) < 0)
        return fail(result);
    // Starting from 100 in steps of 8, the lowest setting tried here is 4; if the display is still
    // brighter than the target there, the search ends with -2.
    while (target < reading.Lv) {
        n -= 8;
        if (n < 0)
            return fail(-2);
        if ((result = setAndRead(n)) < 0)
            return fail(result);
    }
    // Set when the target lies above what the control can give. The fine search is then skipped
    // and the reading at 100 is judged by the tolerance instead.
    bool atFullControl = false;
    while (!atFullControl && target > reading.Lv) {
        n += 3;
        if (n > 100) {
            atFullControl = true;
            break;
        }
        if ((result = setAndRead(n)) < 0)
            return fail(result);
    }
    if (!atFullControl) {
        while (target < reading.Lv) {
            n -= 1;
            if (n < 0)
                return fail(-2);
            if ((result = setAndRead(n)) < 0)
                return fail(result);
        }
        // Holds the reading of the setting one below n, taken before each upward step. It stays
        // empty when the loop does not run, that is, when the reading already equals the target.
        std::optional<SensorMeasurement> below;
        while (target > reading.Lv) {
            below = reading;
            n += 1;
            if (n > 100) {
                atFullControl = true;
                break;
            }
            if ((result = setAndRead(n)) < 0)
                return fail(result);
        }
        // The control ends on whichever of the two settings around the target comes closer: the
        // first one at or above it can be more than a percent too bright at a low setting.
        if (!atFullControl && below && target - below->Lv < reading.Lv - target) {
            // Goes back to the setting that below was read at, so its reading is reused and no new
            // measurement is needed. On a tie the brighter setting stays.
            n -= 1;
            if ((result = SetLuminanceControl(n)) < 0)
                return fail(result);
            reading = *below;
        }
    }
    // The control is set to 100 and read again, because the last reading may belong to a lower
    // setting such as 98. With a target of 250 and a tolerance of 10 percent, 225 is still
    // accepted; anything less gives -1.
    if (atFullControl) {
        n = 100;
        if ((result = setAndRead(n)) < 0)
            return fail(result);
        const float least = static_cast<float>(target) * static_cast<float>(100 - tolerancePercent) / 100.0f;
        if (reading.Lv < least)
            return fail(-1);
    }
    m_reachedControl = n;
    // MeasureRamp compares the top of the grey ramp with this reading, so the search has to come
    // before that ramp.
    Data().adjustedWhite = reading;
    WriteShare(share, successShare);
    return 0;
}

int CCalculateCalibration::ShowRampPatch(int ramp, int level)
{
    if (!m_windows)
        return -1;
    // COLORREF holds red in the lowest byte, then green, then blue. The multiplication below
    // copies the value into all three: 0x80 becomes 0x808080.
    const int value = Data().levels[ramp][level] & 0xFF;
    COLORREF colour = 0;
    switch (ramp) {
    case kRampW:
        colour = static_cast<COLORREF>(value) * 0x010101u;
        break;
    case kRampR:
        colour = static_cast<COLORREF>(value);
        break;
    case kRampG:
        colour = static_cast<COLORREF>(value) << 8;
        break;
    default:
        colour = static_cast<COLORREF>(value) << 16;
        break;
    }
    m_windows->SetColorMode(kColorModeSolid, colour);
    return 0;
}

// Indexed by the ramp number without a range check, so the ramp must be 0 to 3.
double CCalculateCalibration::RampShare(int ramp) const
{
    static constexpr double kShares[4] = {7.1, 9.0, 7.0, 7.0};
    return kShares[ramp];
}

// Fills Y, x and y of one ramp with the mean of several readings for each level. A failure returns
// -6 at once, and the levels measured so far keep their new values. The share is written only when
// the whole ramp succeeded.
int CCalculateCalibration::MeasureRamp(int ramp, double* share)
{
    CalibrationData& data = Data();
    for (int i = 0; i < kRampLevels; ++i) {
        if (ShowRampPatch(ramp, i) < 0)
            return -6;
        // The first reading after the patch has settled, the others each after the meter's own
        // wait; their mean is what the level measured.
        double luminance = 0.0, x = 0.0, y = 0.0;
        for (int k = 0; k < kReadingsPerLevel; ++k) {
            SensorMeasurement reading;
            if ((k == 0 ? ReadMeter(reading, kRampSettleMs) : ReadMeter(reading)) < 0)
                return -6;
            // A negative luminance counts as 0 but still takes part in the mean, as the divisor is
            // fixed.
            luminance += reading.Lv < 0.0f ? 0.0 : reading.Lv;
            x += reading.x < 0.0f ? kNoChromaticity : reading.x;
            y += reading.y < 0.0f ? kNoChromaticity : reading.y;
        }
        data.Y[ramp][i] = luminance / kReadingsPerLevel;
        data.x[ramp][i] = x / kReadingsPerLevel;
        data.y[ramp][i] = y / kReadingsPerLevel;
    }
    // The top grey has to match the white that StepLuminance settled on; a larger difference means
    // the display changed in between, and the ramps would not fit that white. A top of 0 makes the
    // division infinite or NaN, which the finite check rejects.
    if (ramp == kRampW) {
        const double top = data.Y[kRampW][kRampLevels - 1];
        const double difference = (top - data.adjustedWhite.Lv) / top;
        if (!std::isfinite(difference) || difference < -kTopGreyTolerance || difference > kTopGreyTolerance)
            return -6;
    }
    WriteShare(share, RampShare(ramp));
    return 0;
}

int CCalculateCalibration::MeasureGreyRamp(double* share)
{
    return MeasureRamp(kRampW, share);
}

int CCalculateCalibration::MeasureRedRamp(double* share)
{
    return MeasureRamp(kRampR, share);
}

int CCalculateCalibration::MeasureGreenRamp(double* share)
{
    return MeasureRamp(kRampG, share);
}

int CCalculateCalibration::MeasureBlueRamp(double* share)
{
    return MeasureRamp(kRampB, share);
}

// Subtracts the black level of each ramp, so level 0 becomes exactly 0 and the later steps work on
// the light added above black.
int CCalculateCalibration::ComputeLevelDifferences()
{
    CalibrationData& data = Data();
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kRampLevels; ++i)
            data.dY[k][i] = data.Y[k][i] - data.Y[k][0];
    return 0;
}

// Gives the luminances of red and blue, relative to green, that mix to the chromaticity xT, yT
// with the primaries measured at level i. Each primary weighs in with its luminance divided by its
// y, which is where the factors yR/yG and yB/yG come from; the rest is the solution of two linear
// equations. Primaries on one line make the denominator 0, and the result is then false.
bool CCalculateCalibration::RequiredRatios(int i, double xT, double yT, double& qR, double& qB) const
{
    const CalibrationData& d = Data();
    const double xR = d.x[kRampR][i], yR = d.y[kRampR][i];
    const double xG = d.x[kRampG][i], yG = d.y[kRampG][i];
    const double xB = d.x[kRampB][i], yB = d.y[kRampB][i];
    qR = (yR / yG) * ((yT - yG) * (xT - xB) - (xT - xG) * (yT - yB)) /
         ((xT - xR) * (yT - yB) - (yT - yR) * (xT - xB));
    qB = (yB / yG) * ((xT - xG) * (yT - yR) - (yT - yG) * (xT - xR)) /
         ((yT - yB) * (xT - xR) - (xT - xB) * (yT - yR));
    return AllFinite({qR, qB});
}

// Writes ones everywhere, so the level has defined values and its corrected grey is simply the
// measured one.
void CCalculateCalibration::SetUnitSolution(int i)
{
    CalibrationData& d = Data();
    d.measuredRG[i] = d.measuredUnit[i] = d.measuredBG[i] = 1.0;
    d.requiredRG[i] = d.requiredUnit[i] = d.requiredBG[i] = 1.0;
    d.redGain[i] = d.unitGain[i] = d.blueGain[i] = 1.0;
    d.kR[i] = d.kG[i] = d.kB[i] = 1.0;
    d.correctedGrey[i] = d.dY[kRampW][i];
}

// Works out how much light each channel should give at each level, so that the greys have the
// reference chromaticity and follow a 2.2 curve. It needs all four ramps, the level differences
// and the target table. A level above 0 that cannot be solved gives -5, with the levels before it
// already overwritten.
int CCalculateCalibration::SolveChannelTargets()
{
    CalibrationData& d = Data();
    const int reference = ReferenceTargetIndex();
    const double xT = d.targets[reference][0];
    const double yT = d.targets[reference][1];

    for (int i = 0; i < kRampLevels; ++i) {
        const double xW = d.x[kRampW][i], yW = d.y[kRampW][i];
        const double xR = d.x[kRampR][i], yR = d.y[kRampR][i];
        const double xG = d.x[kRampG][i], yG = d.y[kRampG][i];
        const double xB = d.x[kRampB][i], yB = d.y[kRampB][i];
        const double den = (xW - xR) * (yW - yB) - (yW - yR) * (xW - xB);
        // The same equations as in RequiredRatios, but with the measured grey as the target: mR
        // and mB are the shares of red and blue, relative to green, that the display mixes now.
        // Required divided by measured is then the correction of a channel.
        const double mR = ((xW - xB) * (yW - yG) - (xW - xG) * (yW - yB)) * (yR / yG) / den;
        const double mB = ((yW - yR) * (xW - xG) - (xW - xR) * (yW - yG)) * (yB / yG) / den;
        double qR = 0.0;
        double qB = 0.0;
        const bool solved = RequiredRatios(i, xT, yT, qR, qB) && AllFinite({mR, mB, qR / mR, qB / mB});
        if (!solved && i > 0)
            return -5;
        if (!solved) {
            // At level 0 every ramp shows black, whose chromaticity tells nothing about the
            // primaries; nothing later uses this level's solution.
            SetUnitSolution(i);
            continue;
        }
        const double gR = qR / mR;
        const double gB = qB / mB;
        // Dividing by the largest gain means channels are only turned down, as none can give more
        // light than it was measured with. Gains of 1.25, 1 and 0.8 for red, green and blue become
        // 1, 0.8 and 0.64.
        const double w = std::max({1.0, gR, gB});
        d.measuredRG[i] = mR;
        d.measuredUnit[i] = 1.0;
        d.measuredBG[i] = mB;
        d.requiredRG[i] = qR;
        d.requiredUnit[i] = 1.0;
        d.requiredBG[i] = qB;
        d.redGain[i] = gR;
        d.unitGain[i] = 1.0;
        d.blueGain[i] = gB;
        d.kR[i] = gR / w;
        d.kG[i] = 1.0 / w;
        d.kB[i] = gB / w;
        // The grey left after the correction: the light taken from each channel is subtracted from
        // the measured grey, which assumes that the channels add up.
        d.correctedGrey[i] = d.dY[kRampW][i] - (1.0 - d.kR[i]) * d.dY[kRampR][i] -
                             (1.0 - d.kG[i]) * d.dY[kRampG][i] - (1.0 - d.kB[i]) * d.dY[kRampB][i];
        if (!AllFinite({mR, mB, d.kR[i], d.kG[i], d.kB[i], d.correctedGrey[i]}))
            return -5;
    }

    d.black = d.dY[kRampW][0];
    d.top = d.correctedGrey[kRampLevels - 1];
    d.ratio[0] = 1.0;
    d.ratio[kRampLevels - 1] = 1.0;
    for (int j = 1; j <= 8; ++j) {
        // The brightest corrected grey anchors the curve, so the top level keeps its luminance and
        // the levels between are scaled towards it by ratio.
        d.ideal[j - 1] = std::pow(d.levels[kRampW][j] / 255.0, 2.2) * (d.top - d.black);
        d.ratio[j] = d.ideal[j - 1] / d.correctedGrey[j];
        if (!std::isfinite(d.ratio[j]))
            return -5;
    }
    // Level 8 must not ask for more light than its corrected grey has. Levels 1 to 8 are scaled
    // down together, which keeps their proportions; the top stays at 1.
    if (d.ratio[8] > 1.0) {
        const double scale = d.ratio[8];
        for (int j = 1; j <= 8; ++j)
            d.ratio[j] /= scale;
    }
    const double* gains[3] = {d.kR, d.kG, d.kB};
    for (int c = 0; c < 3; ++c) {
        // Both black and this target are 0 after ComputeLevelDifferences, so the curve of each
        // channel starts at its own black.
        d.channelTarget[c][0] = d.dY[c + 1][0];
        for (int i = 1; i < kRampLevels; ++i) {
            d.channelTarget[c][i] = d.dY[c + 1][i] * d.ratio[i] * gains[c][i];
            if (!std::isfinite(d.channelTarget[c][i]))
                return -5;
        }
    }
    return 0;
}

// Returns the first j whose upper end reaches the value, so a value between differences 3 and 4
// gives 3, and one equal to difference 4 also gives 3. The result 10 means above the last level or
// no table; callers test for more than 8.
int CCalculateCalibration::FindLevelInterval(double value, const double* differences)
{
    if (!differences)
        return 10;
    for (int j = 0; j <= 8; ++j)
        if (differences[j + 1] >= value)
            return j;
    return 10;
}

// Inverts the measured response: for each target luminance it finds the drive level, on the 0 to
// 255 scale of the grey ramp, at which the channel gives that light. A target brighter than the
// channel's top level cannot be reached and gives -5.
int CCalculateCalibration::BuildGammaTables()
{
    CalibrationData& d = Data();
    const int* L = d.levels[kRampW];
    for (int i = 0; i < kRampLevels; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double target = d.channelTarget[c][i];
            const double* dy = d.dY[c + 1];
            const int j = FindLevelInterval(target, dy);
            if (j > 8)
                return -5;
            double drive = 0.0;
            if (j >= 2) {
                // Linear between two measured levels: with levels 100 and 130 giving 20 and 40, a
                // target of 30 gives a drive of 115.
                drive = L[j] + (L[j + 1] - L[j]) * (target - dy[j]) / (dy[j + 1] - dy[j]);
            } else {
                // The dark end follows a power law through levels 1 and 2.
                const double g = std::log((dy[1] - dy[0]) / (dy[2] - dy[0])) /
                                 std::log(static_cast<double>(L[1]) / L[2]);
                drive = std::pow((target - dy[0]) / (dy[2] - dy[0]), 1.0 / g) * L[2];
            }
            if (!std::isfinite(drive))
                return -5;
            // A brighter grey never gets a lower drive: a dip (a noisy reading, a channel that
            // does not add up) would turn into a tone reversal in every table of the channel.
            d.driveLevel[c][i] = i > 0 ? std::max(drive, d.driveLevel[c][i - 1]) : drive;
        }
    }
    return 0;
}

int CCalculateCalibration::ComputeWhiteBalanceTables()
{
    return 0;
}

// Channel factors that move the white from the reference target to xT, yT, taken at the top level.
// SolveChannelTargets must have run, as the measured ratios come from it. The reference target
// itself gives 1, 1, 1.
bool CCalculateCalibration::WhiteBalanceFactors(double xT, double yT, double factors[3]) const
{
    const CalibrationData& d = Data();
    const int top = kRampLevels - 1;
    const int reference = ReferenceTargetIndex();
    double qR = 0.0, qB = 0.0, refR = 0.0, refB = 0.0;
    if (!RequiredRatios(top, xT, yT, qR, qB) ||
        !RequiredRatios(top, d.targets[reference][0], d.targets[reference][1], refR, refB))
        return false;
    const double gR = qR / d.measuredRG[top];
    const double gB = qB / d.measuredBG[top];
    const double gRref = refR / d.measuredRG[top];
    const double gBref = refB / d.measuredBG[top];
    factors[0] = gR / gRref;
    factors[1] = 1.0;
    factors[2] = gB / gBref;
    if (!AllFinite({factors[0], factors[2]}))
        return false;
    // Scaled so that no factor exceeds 1: 1.2, 1 and 0.9 become 1, about 0.83 and 0.75.
    const double largest = std::max({factors[0], factors[1], factors[2]});
    if (largest > 1.0)
        for (int c = 0; c < 3; ++c)
            factors[c] /= largest;
    // A channel cannot give negative light: such a target lies outside the primaries.
    for (int c = 0; c < 3; ++c)
        factors[c] = std::max(factors[c], 0.0);
    return true;
}

// The slope of the channel's response between level 4 and the top on logarithmic axes: a quarter
// of the light at half the level gives 2. A slope that is not finite or lies outside 1 to 4 is
// replaced by 2.2.
double CCalculateCalibration::NativeExponent(int channel) const
{
    const CalibrationData& d = Data();
    const double* dy = d.dY[channel + 1];
    const int* levels = d.levels[kRampW];
    constexpr int kMid = 4;
    constexpr int kTop = kRampLevels - 1;
    const double exponent =
        std::log(dy[kTop] / dy[kMid]) / std::log(static_cast<double>(levels[kTop]) / levels[kMid]);
    return std::isfinite(exponent) && exponent >= 1.0 && exponent <= 4.0 ? exponent : 2.2;
}

int CCalculateCalibration::SendTable(int gammaCode, int tableKind, int channel, double shareValue, double* share)
{
    static constexpr char kLetters[3] = {'r', 'g', 'b'};
    // Noted before sending, so a table counts as written even when the transfer fails part-way.
    NoteResultWritten("GammaTable (" + GetGammaName(gammaCode) + ")");
    const int result = SendGammaTable(gammaCode, kLetters[channel], Data().gammaTables[tableKind][channel], share);
    WriteShare(share, shareValue);
    return result;
}

// This and the other senders below transmit nothing: they return 0 and leave the share alone, so
// their 0 does not show that a table reached the display.
int CCalculateCalibration::SendGamma20Red(double*) { return 0; }
int CCalculateCalibration::SendGamma20Green(double*) { return 0; }
int CCalculateCalibration::SendGamma20Blue(double*) { return 0; }
int CCalculateCalibration::SendGamma22Red(double*) { return 0; }
int CCalculateCalibration::SendGamma22Green(double*) { return 0; }
int CCalculateCalibration::SendGamma22Blue(double*) { return 0; }
int CCalculateCalibration::SendGamma24Red(double*) { return 0; }
int CCalculateCalibration::SendGamma24Green(double*) { return 0; }
int CCalculateCalibration::SendGamma24Blue(double*) { return 0; }
int CCalculateCalibration::SendGamma26Red(double*) { return 0; }
int CCalculateCalibration::SendGamma26Green(double*) { return 0; }
int CCalculateCalibration::SendGamma26Blue(double*) { return 0; }
int CCalculateCalibration::SendSGammaRed(double*) { return 0; }
int CCalculateCalibration::SendSGammaGreen(double*) { return 0; }
int CCalculateCalibration::SendSGammaBlue(double*) { return 0; }
int CCalculateCalibration::SendDicomRed(double*) { return 0; }
int CCalculateCalibration::SendDicomGreen(double*) { return 0; }
int CCalculateCalibration::SendDicomBlue(double*) { return 0; }

int CCalculateCalibration::WriteWhiteBalance(int, double*)
{
    return 0;
}

int CCalculateCalibration::WriteUserWhiteBalance(int, int)
{
    return 0;
}

int CCalculateCalibration::WriteUserPreset(int)
{
    return 0;
}

int CCalculateCalibration::SetTargetTable(const double (*targets)[2])
{
    if (!targets)
        return -1;
    // Copies the size of the whole member array, so the caller has to supply every row; a shorter
    // table would be read past its end.
    std::memcpy(Data().targets, targets, sizeof(Data().targets));
    return 0;
}

int CCalculateCalibration::SetUserTargets(const double (*targets)[2])
{
    if (!targets)
        return -1;
    std::memcpy(Data().userTargets, targets, sizeof(Data().userTargets));
    return 0;
}

int CCalculateCalibration::ComputeGammaAxis(int, double*)
{
    return 0;
}

int CCalculateCalibration::ScaleTo12Bit(const double*, double*)
{
    return 0;
}

// Maps 0 to 255 onto 0 to 4095, so 51 becomes 819. The values stay fractional; rounding is left to
// InterpolateTable.
int CCalculateCalibration::ScaleValuesTo12Bit(const double* in, double* out)
{
    if (!in || !out)
        return -10;
    for (int i = 0; i < kRampLevels; ++i)
        out[i] = in[i] * 4095.0 / 255.0;
    return 0;
}

// Looks up one table entry on the line between the two axis points around index. With axis points
// 0 and 100 and values 1000 and 1400, index 25 gives 1100. The axis must rise and reach the last
// index asked for, as an index beyond it gives 0. Results are limited to 12 bits and rounded to
// the nearest integer; negative ones are error codes.
int CCalculateCalibration::InterpolateTable(int index, const double* axis, const double* values)
{
    if (!axis || !values)
        return -10;
    for (int j = 1; j < kRampLevels; ++j) {
        if (axis[j] >= index) {
            double value = values[j - 1] + (values[j] - values[j - 1]) * (index - axis[j - 1]) / (axis[j] - axis[j - 1]);
            if (!std::isfinite(value))
                return -5;
            value = std::clamp(value, 0.0, 4095.0);
            return static_cast<int>(value + 0.5);
        }
    }
    return 0;
}

// The axis is in table positions, matching the entry number k, while the values come from
// driveLevel, so BuildGammaTables has to run first. A failure leaves the table partly filled.
int CCalculateCalibration::FillGammaTable(uint16_t* table, int entries, const double* axis, int channel, bool bigEndian)
{
    double values[kRampLevels];
    if (ScaleValuesTo12Bit(Data().driveLevel[channel], values) < 0)
        return -5;
    for (int k = 0; k < entries; ++k) {
        const int entry = InterpolateTable(k, axis, values);
        if (entry < 0)
            return -5;
        const auto value = static_cast<uint16_t>(entry);
        if (bigEndian) {
            // Lays the high byte first in memory whatever the byte order of the machine: 0x0ABC is
            // stored as 0A, BC.
            const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
            std::memcpy(&table[k], bytes, sizeof bytes);
        } else {
            table[k] = value;
        }
    }
    return 0;
}

bool CCalculateCalibration::InsideWindow(const SensorMeasurement& m, double tx, double ty, double below, double above)
{
    // The reading has single precision, so the window's bounds are taken at that precision too:
    // a reading exactly on a bound is outside.
    return static_cast<float>(tx - below) < m.x && m.x < static_cast<float>(tx + above) &&
           static_cast<float>(ty - below) < m.y && m.y < static_cast<float>(ty + above);
}

// Names the quadrant the reading lies in relative to the target: 1 both too high, 2 only x too
// high, 3 both too low, 4 only y too high. It gives -1 when either coordinate equals its target.
int CCalculateCalibration::Direction(double x, double y, double targetX, double targetY)
{
    if (x > targetX && y > targetY)
        return 1;
    if (x > targetX && y < targetY)
        return 2;
    if (x < targetX && y < targetY)
        return 3;
    if (x < targetX && y > targetY)
        return 4;
    return -1;
}

// Returns 0 inside the window, otherwise the direction for StepWhiteBalance. Targets from index 5
// on get a wider window and the flag that makes the step move red and green. A -1 stays negative
// when the flag is added, as all its bits are set.
int CCalculateCalibration::CompareWithTarget(SensorMeasurement m, int targetIndex)
{
    if (targetIndex < 0 || targetIndex >= kCalibrationTargets)
        return -10;
    const double e = targetIndex <= 4 ? 0.003 : 0.005;
    const double tx = Data().targets[targetIndex][0];
    const double ty = Data().targets[targetIndex][1];
    if (InsideWindow(m, tx, ty, e, e))
        return 0;
    const int direction = Direction(m.x, m.y, static_cast<float>(tx), static_cast<float>(ty));
    return targetIndex >= 5 ? (direction | kStepSwapToRedGreen) : direction;
}

int CCalculateCalibration::CompareWithTargetAtLimits(SensorMeasurement m, double tx, double ty,
                                                     WhiteBalanceValues drives, WhiteBalanceValues)
{
    // Written as a negated range check so that a NaN target is rejected too.
    if (!(tx >= 0.2 && tx <= 0.6 && ty >= 0.2 && ty <= 0.5))
        return -10;
    if (InsideWindow(m, tx, ty, 0.003, 0.003))
        return 0;
    // One bit for each channel at 511, placed above the direction: red and blue at the limit with
    // direction 1 give 5 * 16 + 1 = 81.
    const int atLimit = (drives.R == 511 ? 4 : 0) + (drives.G == 511 ? 2 : 0) + (drives.B == 511 ? 1 : 0);
    return Direction(m.x, m.y, static_cast<float>(tx), static_cast<float>(ty)) | (atLimit << 4);
}

// Treats two values as one long scale: first is lowered to 0, and only then does second drop below
// neutral; the way up runs in reverse. With a neutral of 128 and a step of 2, first 1 goes down to
// 0 with second at 127, and the next step up brings second back to 128. Leaving the scale at
// either end gives -4 with both values unchanged.
int CCalculateCalibration::StepChannel(int& first, int& second, int s, int neutral, int maxFirst, int secondBelowZero)
{
    // A second value below neutral is used up before the first one moves.
    if (second != neutral) {
        const int next = second + s;
        if (next < 0)
            return -4;
        second = std::min(next, neutral);
        return 0;
    }
    const int next = first + s;
    if (next > maxFirst)
        return -4;
    if (next < 0) {
        first = 0;
        second = secondBelowZero;
    } else {
        first = next;
    }
    return 0;
}

int CCalculateCalibration::StepWhiteBalance(int code, WhiteBalanceValues& gains, WhiteBalanceValues& offsets)
{
    auto step = [](int& gain, int& offset, int s) { return StepChannel(gain, offset, s, 128, 128, 127); };
    const int direction = code & 0xF;
    if (code < 0 || direction < 1 || direction > 4)
        return -10;
    // With the flag, x is corrected through red and y through green, both in one step. If red is
    // at its end, green is not touched; if green fails, red has already moved.
    if (code & kStepSwapToRedGreen) {
        const int red = (direction == 1 || direction == 2) ? -2 : 2;
        const int green = (direction == 2 || direction == 3) ? 2 : -2;
        if (step(gains.R, offsets.R, red) < 0)
            return -4;
        return step(gains.G, offsets.G, green);
    }
    return StepGreenOrBlue(direction, gains, offsets, 128, 128, 127);
}

// Moves a single channel: blue for directions 1 and 3, since more blue lowers x and y together,
// and green for 2 and 4. The step is up for 1 and 2 and down for 3 and 4.
int CCalculateCalibration::StepGreenOrBlue(int direction, WhiteBalanceValues& first, WhiteBalanceValues& second,
                                           int neutral, int maxFirst, int secondBelowZero)
{
    const bool blue = direction == 1 || direction == 3;
    const int s = (direction == 1 || direction == 2) ? 2 : -2;
    if (direction < 1 || direction > 4)
        return -10;
    int& a = blue ? first.B : first.G;
    int& b = blue ? second.B : second.G;
    return StepChannel(a, b, s, neutral, maxFirst, secondBelowZero);
}

int CCalculateCalibration::SendGammaTable(int, char, const uint16_t*, double*)
{
    return 0;
}

// Repeats measure, compare, step and send until compare returns 0. A negative verdict ends it with
// -10, a failed reading with -6. At most maxSteps changes are sent: with 2, a third positive
// verdict gives -4.
int CCalculateCalibration::AdjustWhitePoint(const std::function<int(const SensorMeasurement&)>& compare,
                                            const std::function<int(int)>& step, const std::function<void()>& send,
                                            int maxSteps)
{
    SensorMeasurement reading;
    if (ReadMeter(reading) < 0)
        return -6;
    int code = compare(reading);
    int steps = 0;
    while (code > 0) {
        if (step(code) < 0)
            return -4;
        // Checked after the step, so when the limit ends the loop the caller's values are already
        // one step beyond what was last sent.
        if (steps == maxSteps)
            return -4;
        ++steps;
        send();
        if (ReadMeter(reading) < 0)
            return -6;
        code = compare(reading);
    }
    return code < 0 ? -10 : 0;
}
