/*
 * Runs one display through a calibration: puts it into its native state, fits ten-level ramps to
 * three big-endian gamma tables (2.2, 2.4 and S), and derives gains and offsets for seven white
 * targets. Attach must come first, since it fills the drive levels and prepares the display; the
 * tables have to be on the display before WriteWhiteBalance, which checks the white they give
 * before it adjusts other targets with the meter. PrepareDisplay records what the display showed
 * and how far its set-up got, and both an abandoned preparation and a failed run use that record
 * to put the values back.
 */
#include "model/calculatecalibrationorvel.h"

#include <algorithm>
#include <cmath>

#include <optional>
#include <string>
#include <vector>

#include "control/binaryframe.h"
#include "control/commandresult.h"
#include "model/displaydevice.h"
#include "platform/hresult.h"

namespace {

// Every ramp is shown on the grey ramp's levels: the drive levels are interpolated on that axis
// for all three channels, so a primary read at other levels would be put in the wrong place and
// bend its table.
constexpr int kLevels[kRampLevels] = {0, 45, 72, 96, 128, 160, 192, 224, 245, 255};

// These are the display's gamma codes, separate from the table kinds that index gammaTables and
// from the selectors SendGammaTable puts into its frames.
constexpr int kGamma22 = 4;
constexpr int kGamma24 = 8;
constexpr int kGammaS = 7;
constexpr int kGammaNative = 1;
constexpr int kColorTemperature9300K = 6;
constexpr int kColorTemperatureNative = 8;
constexpr int kBlackLevel = 50;
// Target t is stored under colour temperature code t + 1, so index 5 belongs to code 6, the 9300K
// setting above. A change to one needs a change to the other.
constexpr int kReferenceIndex = 5;
constexpr double kReferenceTolerance = 0.005;
// Gain 128 with offset 128 is what ComputeWhiteBalanceTables yields for a factor of 1, so a
// channel at neutral is not reduced.
constexpr WhiteBalanceValues kNeutral{0, 128, 128, 128};

}  // namespace

int CCalculateCalibrationOrvel::Attach(IColorPanelWindows* windows, CCalibrationSensorControl* meter)
{
    const int result = CCalculateCalibration::Attach(windows, meter);
    if (result < 0)
        return result;
    // All four ramps get the same levels, and they must be in place before any ramp is measured or
    // any gamma axis is computed.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kRampLevels; ++i)
            Data().levels[k][i] = kLevels[i];
    return PrepareDisplay();
}

int CCalculateCalibrationOrvel::Finish()
{
    // The display is restored before the base class finishes, and the caller gets the display's
    // result rather than the base's.
    const int result = RestoreDisplay();
    CCalculateCalibration::Finish();
    return result;
}

int CCalculateCalibrationOrvel::BeginLuminanceControl()
{
    // Reads all five video parameters into m_video, because SetLuminanceControl changes only the
    // first and has to send the other four back with it. It must therefore run before the first
    // SetLuminanceControl.
    return m_port.GetVideoParameters(m_device, &m_video[0], &m_video[1], &m_video[2], &m_video[3], &m_video[4]);
}

int CCalculateCalibrationOrvel::SetLuminanceControl(int value)
{
    return m_port.SetVideoParameters(m_device, value, m_video[1], m_video[2], m_video[3], m_video[4], 0);
}

void CCalculateCalibrationOrvel::ResetLuminanceAfterFailure()
{
    // The parameters are read afresh so that 70 goes out with the four other values the display
    // holds now. When they can't be read, nothing is sent.
    if (m_port.GetVideoParameters(m_device, &m_video[0], &m_video[1], &m_video[2], &m_video[3], &m_video[4]) >= 0)
        SetLuminanceControl(70);
}

int CCalculateCalibrationOrvel::AdjustLuminance(double targetLuminance, double* share, int tolerancePercent)
{
    return StepLuminance(targetLuminance, share, tolerancePercent, 5.9);
}

int CCalculateCalibrationOrvel::ComputeGammaAxis(int kind, double* axis)
{
    // Kinds 0, 1 and 2 are the 2.2, 2.4 and S tables, the same numbers as the table kinds of the
    // header.
    if (!axis || kind < 0 || kind > 2)
        return -10;
    for (int i = 0; i < kRampLevels; ++i) {
        // Places a drive level on the 0..1023 scale of table positions: level 128 lands at about
        // 513.5. For the 2.2 table this is already the result.
        double a = Data().levels[kRampW][i] * 1023.0 / 255.0;
        if (kind == 1) {
            // The exponent is 2.2 / 2.4, which finds the position where a 2.4 curve gives the
            // light that 2.2 gives at a. Level 128 moves from about 513.5 to about 543.9, while 0
            // and 1023 stay where they are.
            a = 1023.0 * std::pow(a / 1023.0, 0.9166666666666667);
        } else if (kind == 2) {
            // The S table inverts a logistic curve: t is the relative light of the level at 2.2,
            // and the logarithm gives the position where the S curve reaches it. The constants fix
            // the ends, as t = 0 gives about 0 and t = 1 about 1023.
            const double t = std::pow(a / 1023.0, 2.2);
            a = -85.09189925119128 * std::log(((-1.00871) / (-0.0007625953234704207 - t) - 1.0) / 1321.733);
        }
        if (!std::isfinite(a))
            return -5;
        axis[i] = a;
    }
    return 0;
}

int CCalculateCalibrationOrvel::ScaleTo12Bit(const double* in, double* out)
{
    return ScaleValuesTo12Bit(in, out);
}

int CCalculateCalibrationOrvel::BuildGammaTables()
{
    int result = CCalculateCalibration::BuildGammaTables();
    if (result < 0)
        return result;
    static constexpr int kTables[3] = {kGammaTable22, kGammaTable24, kGammaTableS};
    double axes[3][kRampLevels];
    // All three axes are computed before this method fills a table, so an axis that is not finite
    // ends the step before the loop below writes anything.
    for (int kind = 0; kind < 3; ++kind)
        if ((result = ComputeGammaAxis(kind, axes[kind])) < 0)
            return -5;
    for (int kind = 0; kind < 3; ++kind)
        for (int c = 0; c < 3; ++c)
            if (FillGammaTable(Data().gammaTables[kTables[kind]][c], kTableEntries, axes[kind], c, true) < 0)
                return -5;
    return 0;
}

int CCalculateCalibrationOrvel::ComputeWhiteBalanceTables()
{
    CalibrationData& d = Data();
    for (int t = 0; t < kCalibrationTargets; ++t) {
        double factors[3];
        if (!WhiteBalanceFactors(d.targets[t][0], d.targets[t][1], factors))
            return -5;
        for (int c = 0; c < 3; ++c) {
            // The factor is a share of light, while gain and offset act on the signal, so it is
            // converted with the exponent read off this channel's own ramp.
            const double p = std::pow(factors[c], 1.0 / NativeExponent(c));
            // The gain covers p from 0.5 to 1: p = 0.75 gives gain 64 and offset 128, and p = 1
            // gives 128 and 128.
            double gain = 256.0 * p - 128.0;
            double offset = 128.0;
            // Below p = 0.5 the gain is used up and the offset takes over: p = 0.45 gives gain 0
            // and offset floor(115.75) = 115. At p = 0.5 both branches meet at gain 0 and offset
            // 128, so there is no jump.
            if (gain < 0.0) {
                gain = 0.0;
                offset = std::floor(255.0 * p - 127.5 + 128.0 + 0.5);
            }
            if (!std::isfinite(gain) || !std::isfinite(offset))
                return -5;
            // The gain is kept with its fraction here; TargetValues truncates it when the value is
            // about to be sent.
            d.wbGain[c][t] = std::clamp(gain, 0.0, 128.0);
            d.wbSecond[c][t] = ClampToInt(offset, 0, 128);
        }
    }
    return 0;
}

// The 2.0, 2.6 and DICOM steps send nothing in this class. They report success with a share of 0,
// so a caller can run the whole sequence of steps unchanged.
int CCalculateCalibrationOrvel::SendGamma20Red(double* share) { WriteShare(share, 0.0); return 0; }
int CCalculateCalibrationOrvel::SendGamma20Green(double* share) { WriteShare(share, 0.0); return 0; }
int CCalculateCalibrationOrvel::SendGamma20Blue(double* share) { WriteShare(share, 0.0); return 0; }
// Channels are 0 red, 1 green and 2 blue, matching the second index of gammaTables. The 6.0 is the
// progress share of the step.
int CCalculateCalibrationOrvel::SendGamma22Red(double* share) { return SendTable(kGamma22, kGammaTable22, 0, 6.0, share); }
int CCalculateCalibrationOrvel::SendGamma22Green(double* share) { return SendTable(kGamma22, kGammaTable22, 1, 6.0, share); }
int CCalculateCalibrationOrvel::SendGamma22Blue(double* share) { return SendTable(kGamma22, kGammaTable22, 2, 6.0, share); }
int CCalculateCalibrationOrvel::SendGamma24Red(double* share) { return SendTable(kGamma24, kGammaTable24, 0, 6.0, share); }
int CCalculateCalibrationOrvel::SendGamma24Green(double* share) { return SendTable(kGamma24, kGammaTable24, 1, 6.0, share); }
int CCalculateCalibrationOrvel::SendGamma24Blue(double* share) { return SendTable(kGamma24, kGammaTable24, 2, 6.0, share); }
int CCalculateCalibrationOrvel::SendGamma26Red(double* share) { WriteShare(share, 0.0); return 0; }
int CCalculateCalibrationOrvel::SendGamma26Green(double* share) { WriteShare(share, 0.0); return 0; }
int CCalculateCalibrationOrvel::SendGamma26Blue(double* share) { WriteShare(share, 0.0); return 0; }
int CCalculateCalibrationOrvel::SendSGammaRed(double* share) { return SendTable(kGammaS, kGammaTableS, 0, 5.0, share); }
int CCalculateCalibrationOrvel::SendSGammaGreen(double* share) { return SendTable(kGammaS, kGammaTableS, 1, 6.0, share); }
int CCalculateCalibrationOrvel::SendSGammaBlue(double* share) { return SendTable(kGammaS, kGammaTableS, 2, 6.0, share); }
int CCalculateCalibrationOrvel::SendDicomRed(double* share) { WriteShare(share, 0.0); return 0; }
int CCalculateCalibrationOrvel::SendDicomGreen(double* share) { WriteShare(share, 0.0); return 0; }
int CCalculateCalibrationOrvel::SendDicomBlue(double* share) { WriteShare(share, 0.0); return 0; }

void CCalculateCalibrationOrvel::TargetValues(int t, WhiteBalanceValues& gains, WhiteBalanceValues& offsets) const
{
    // Gives the computed starting point of target t as whole numbers in 0..128; a gain of 63.9
    // becomes 63.
    const CalibrationData& d = Data();
    gains = {0, ClampToInt(d.wbGain[0][t], 0, 128), ClampToInt(d.wbGain[1][t], 0, 128),
             ClampToInt(d.wbGain[2][t], 0, 128)};
    offsets = {0, std::clamp(d.wbSecond[0][t], 0, 128), std::clamp(d.wbSecond[1][t], 0, 128),
               std::clamp(d.wbSecond[2][t], 0, 128)};
}

int CCalculateCalibrationOrvel::AdjustTarget(int t, int code)
{
    WhiteBalanceValues gains, offsets;
    TargetValues(t, gains, offsets);
    // Captures gains and offsets by reference, so each repeat sends the values that
    // StepWhiteBalance has just changed.
    auto send = [&] { m_port.SendColorTempRgb(m_device, code, gains, offsets); };
    // Noted before the send, so that the colour temperature is named after a failed run even if
    // the command itself fails.
    NoteWhiteBalanceWritten(code);
    send();
    const int result = AdjustWhitePoint([&](const SensorMeasurement& m) { return CompareWithTarget(m, t); },
                                        [&](int step) { return StepWhiteBalance(step, gains, offsets); }, send,
                                        kMaxWhitePointSteps);
    // On -4 the values reached are of no use, so the display is moved off this colour temperature
    // to the native one with the 2.2 gamma.
    if (result == -4)
        m_port.SetVideoParameters2(m_device, kColorTemperatureNative, kGamma22, kBlackLevel);
    return result;
}

int CCalculateCalibrationOrvel::WriteWhiteBalance(int mask, double* share)
{
    // With the 2.2 gamma and neutral gains and offsets, the white that is read depends on the
    // loaded table alone. That makes it a test of the table against the reference.
    m_port.SetGammaTable(m_device, kGamma22);
    m_port.SetVideoParameters2(m_device, kColorTemperature9300K, kGamma22, kBlackLevel);
    NoteWhiteBalanceWritten(kColorTemperature9300K);
    m_port.SendColorTempRgb(m_device, kColorTemperature9300K, kNeutral, kNeutral);

    SensorMeasurement reading;
    if (ReadMeter(reading) < 0)
        return -6;
    const double tx = Data().targets[kReferenceIndex][0];
    const double ty = Data().targets[kReferenceIndex][1];
    // The window is strict: a reading exactly 0.005 away in x or y already counts as a miss.
    if (!InsideWindow(reading, tx, ty, kReferenceTolerance, kReferenceTolerance)) {
        m_port.SetGammaTable(m_device, kGammaNative);
        return -3;
    }
    // Runs from the highest target down and stops at the first failure. Mask 0x41 adjusts target 6
    // as code 7, then target 0 as code 1. The reference bit is ignored, because code 6 already
    // holds the neutral values checked above.
    for (int t = kCalibrationTargets - 1; t >= 0; --t) {
        if (t == kReferenceIndex || !(mask & (1 << t)))
            continue;
        const int result = AdjustTarget(t, t + 1);
        if (result < 0)
            return result;
    }
    WriteShare(share, 6.0);
    return 0;
}

int CCalculateCalibrationOrvel::WriteUserWhiteBalance(int sourceCode, int destinationCode)
{
    if (sourceCode < 1 || sourceCode > kCalibrationTargets)
        return E_INVALIDARG;
    // Starts from the computed values of the source target and aims at that target's white, but
    // stores the result under the destination code.
    return AdjustTarget(sourceCode - 1, destinationCode);
}

int CCalculateCalibrationOrvel::PrepareDisplay()
{
    // Each value is asked just before the preparation changes it: a run that fails gives it back
    // as the display showed it.
    int v2[3] = {0, 0, 0};
    if (m_port.GetVideoParameters2(m_device, &v2[0], &v2[1], &v2[2]) >= 0)
        m_shownVideo2 = std::array<int, 3>{v2[0], v2[1], v2[2]};
    // The stage is raised before the command goes out, here and below, so a command that fails but
    // was still taken by the display is put back too.
    m_setUpSent = 1;
    int result = m_port.SetVideoParameters2(m_device, kColorTemperatureNative, kGammaNative, kBlackLevel);
    if (result < 0)
        return Abandon(result, false);
    int v[5] = {0, 0, 0, 0, 0};
    if (m_port.GetVideoParameters(m_device, &v[0], &v[1], &v[2], &v[3], &v[4]) >= 0)
        m_shownVideo = std::array<int, 5>{v[0], v[1], v[2], v[3], v[4]};
    m_setUpSent = 2;
    // The first value, brightness, goes to full, and the other four to 50.
    result = m_port.SetVideoParameters(m_device, 100, 50, 50, 50, 50, 0);
    if (result < 0)
        return Abandon(result, false);
    // The native colour temperature is shown now: its own gains and offsets.
    WhiteBalanceValues gains, offsets;
    if (m_port.GetColorTempRgb(m_device, &gains, &offsets) >= 0)
        m_shownNative = std::pair{gains, offsets};
    m_setUpSent = 3;
    result = m_port.SendColorTempRgb(m_device, kColorTemperatureNative, kNeutral, kNeutral);
    if (result < 0)
        return Abandon(result, false);
    // Starting calibration stores its own state: the user's local dimming is taken before.
    m_localDimming = m_device != nullptr ? m_device->GetLocalDimmingState() : std::nullopt;
    result = m_port.StartCalibration(m_device);
    // The display may have taken the mode although the answer failed.
    return result < 0 ? Abandon(result, true) : result;
}

int CCalculateCalibrationOrvel::Abandon(int result, bool calibrationSent)
{
    // Puts back only the stages that were reached, and returns the original failure whatever the
    // put-back gives.
    PutBackSetUp();
    if (calibrationSent)
        EndCalibrationKeepingLocalDimming(m_port, m_device, m_localDimming);
    return result;
}

void CCalculateCalibrationOrvel::PutBackSetUp()
{
    // Stage 0 means no set-up command was sent, so there is nothing to give back.
    if (m_setUpSent == 0)
        return;
    std::optional<CDisplayProperty::PutBack> putBack;
    if (m_device)
        putBack.emplace(*m_device);
    // Builds the text for NotPutBack: values 6, 4 and 50 become
    // "ColorTemperature,Gamma,BlackLevel=6,4,50".
    const auto join = [](const char* name, const auto& values) {
        std::string text = name;
        char separator = '=';
        for (const int value : values) {
            text += separator + std::to_string(value);
            separator = ',';
        }
        return text;
    };
    // The native white balance first: sending it selects the native colour temperature, which the
    // video parameters 2 then put back.
    if (m_setUpSent >= 3) {
        const std::string name = m_shownNative ? join("NativeGainsOffsets", std::array<int, 6>{
                                                                         m_shownNative->first.R, m_shownNative->first.G,
                                                                         m_shownNative->first.B, m_shownNative->second.R,
                                                                         m_shownNative->second.G, m_shownNative->second.B})
                                               : std::string("NativeGainsOffsets");
        // A value that could not be read beforehand is passed on as a failed step (-1), so it is
        // listed by name alone and no made-up value is sent.
        PutBackStep(m_shownNative ? m_port.SendColorTempRgb(m_device, kColorTemperatureNative, m_shownNative->first,
                                                            m_shownNative->second)
                                  : -1,
                    name);
    }
    if (m_setUpSent >= 2) {
        const std::array<int, 5> v = m_shownVideo.value_or(std::array<int, 5>{});
        PutBackStep(m_shownVideo ? m_port.SetVideoParameters(m_device, v[0], v[1], v[2], v[3], v[4], 0) : -1,
                    m_shownVideo ? join("Brightness,Contrast,Sharpness,Tint,Color", v)
                                 : std::string("Brightness,Contrast,Sharpness,Tint,Color"));
    }
    // Needs no stage check, since these parameters are the first thing the preparation sends. The
    // empty array is only a filler for a failed read and is not sent.
    const std::array<int, 3> v2 = m_shownVideo2.value_or(std::array<int, 3>{});
    PutBackStep(m_shownVideo2 ? m_port.PutBackVideoParameters2(m_device, v2[0], v2[1], v2[2]) : -1,
                m_shownVideo2 ? join("ColorTemperature,Gamma,BlackLevel", v2)
                              : std::string("ColorTemperature,Gamma,BlackLevel"));
}

int CCalculateCalibrationOrvel::RestoreDisplay()
{
    if (m_runFailed) {
        // A run that failed gives back what it set up, and names what did not go back.
        PutBackSetUp();
        // Follows the put-back so that the list keeps its order: first the settings that did not
        // go back, then the results the run wrote over.
        NameWrittenResults();
        std::optional<CDisplayProperty::PutBack> putBack;
        if (m_device)
            putBack.emplace(*m_device);
        const int ended = EndCalibrationKeepingLocalDimming(m_port, m_device, m_localDimming);
        PutBackStep(ended, "WhiteBalanceCalibration=OFF");
        return ended;
    }
    int colourTemperature = 0;
    int gamma = 0;
    int blackLevel = 0;
    // A finished run keeps the colour temperature, gamma and black level now selected: they are
    // read and set again before calibration ends.
    int result = m_port.GetVideoParameters2(m_device, &colourTemperature, &gamma, &blackLevel);
    if (result == 0)
        result = m_port.SetVideoParameters2(m_device, colourTemperature, gamma, blackLevel);
    // Calibration is ended even when the step above failed; the earlier failure is the one
    // returned.
    const int ended = EndCalibrationKeepingLocalDimming(m_port, m_device, m_localDimming);
    return result < 0 ? result : ended;
}

int CCalculateCalibrationOrvel::SendGammaTable(int gammaCode, char channel, const uint16_t* table, double*)
{
    if (!m_device)
        return E_POINTER;
    // Translates the gamma code to the selector used in the frames: 1, 4, 8 and 7 become 0, 1, 2
    // and 3. Any other code leaves -1 and is refused below before anything is sent.
    int selector = -1;
    switch (gammaCode) {
    case kGammaNative: selector = 0; break;
    case kGamma22: selector = 1; break;
    case kGamma24: selector = 2; break;
    case kGammaS: selector = 3; break;
    default: break;
    }
    const std::optional<int> id = m_device->GetDisplayId();
    const uint8_t displayId = static_cast<uint8_t>(id.value_or(0));
    // Builds the start and end frames, which differ only in the sub-function byte. An empty vector
    // means the frame could not be built.
    auto frame = [&](uint8_t sub, uint8_t tableSelector) {
        const uint8_t data[4] = {kCalibrationFunctionF, sub, tableSelector, static_cast<uint8_t>(channel)};
        std::vector<uint8_t> bytes(kCommandFrameCapacity);
        // Goes in as the buffer's capacity and comes back as the length of the frame, to which the
        // buffer is then cut.
        int length = kCommandFrameCapacity;
        if (BuildBinaryFrame(displayId, kBinaryCalibration, data, 4, bytes.data(), &length) < 0)
            return std::vector<uint8_t>{};
        bytes.resize(static_cast<size_t>(length));
        return bytes;
    };
    if (selector < 0) {
        // Logged as the start frame it would have been, with the code in place of the selector.
        m_port.LogCommandResult(m_device, frame(kCalibrationSubGammaTableStart, static_cast<uint8_t>(gammaCode)),
                                kCommandInvalidArgument);
        return kCommandInvalidArgument;
    }
    const std::vector<uint8_t> start = frame(kCalibrationSubGammaTableStart, static_cast<uint8_t>(selector));
    if (start.empty())
        return kCommandBinaryMalformed;
    // If the start fails, no data and no end frame follow.
    int result = m_port.SendCommand(m_device, start);
    if (result < 0) {
        m_port.LogCommandResult(m_device, start, result);
        return result;
    }
    // Each block of 128 entries goes out in three pieces of 44, 44 and 40, given as offset and
    // count. Block 1 is sent from positions 128, 172 and 216.
    static constexpr uint16_t kPieces[3][2] = {{0, 44}, {44, 44}, {88, 40}};
    for (int block = 0; block < kTableEntries / 128 && result >= 0; ++block) {
        for (const auto& piece : kPieces) {
            const uint16_t position = static_cast<uint16_t>(128 * block + piece[0]);
            // A null table is handed on as null instead of having the position added to it.
            result = m_port.SendGammaTableData(m_device, position, piece[1], table ? table + position : nullptr);
            if (result < 0)
                break;
        }
    }
    // The end frame is sent even after a failed piece, so that a table once started is closed. The
    // break above leaves the pieces and the loop condition leaves the blocks.
    const std::vector<uint8_t> end = frame(kCalibrationSubGammaTableEnd, static_cast<uint8_t>(selector));
    const int ended = end.empty() ? kCommandBinaryMalformed : m_port.SendCommand(m_device, end);
    if (ended < 0)
        m_port.LogCommandResult(m_device, end, ended);
    return result;
}
