/*
 * Calibrates a display that paints its own test patches and takes its results as gamma tables plus
 * a drive and a cutoff per channel, all through the device port. Attach notes what the display
 * shows and brings it into a neutral measuring state. The table methods then compute from the
 * shared calibration data without talking to the display, and the send and write methods deliver
 * the results, stepping the white against meter readings. Finish restores the display. The shown
 * values and sent flags gathered on the way decide what a failed run gives back, so a setting has
 * to be asked and flagged before it is changed.
 */
#include "model/calculatecalibrationpellar.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/valuenames.h"
#include "control/commandresult.h"
#include "control/textcalibration.h"
#include "control/textframe.h"
#include "model/calibrationtargets.h"
#include "model/displaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/pictureplaces.h"
#include "model/showninput.h"
#include "platform/hresult.h"

namespace {

constexpr int kLevels[kRampLevels] = {0, 45, 72, 96, 128, 160, 192, 230, 245, 255};
// The same levels in 10 bits, rounded from level * 1023 / 255: 128 gives 513.5 and becomes 514.
// Patches are painted from this row while the gamma axes are computed from the 8-bit one, so both
// must stay in step index by index.
constexpr int kLevels10[kRampLevels] = {0, 181, 289, 385, 514, 642, 770, 923, 983, 1023};

constexpr int kGamma20 = 256;
constexpr int kGamma22 = 257;
constexpr int kGamma24 = 258;
constexpr int kGamma26 = 259;
constexpr int kGammaNative = 260;
constexpr int kGammaDicom = 261;
// The white target that WriteWhiteBalance writes and measures first, whatever the mask selects.
constexpr int kReferenceIndex = 6;
constexpr int kMaxDrive = 511;
// Both the neutral cutoff and the highest one ToRecords lets through.
constexpr int kNeutralCutoff = 127;
constexpr int kUserPresetMaxSteps = 11;
// A gamma-table write mode is already open.
constexpr int kGammaTableWriteOpen = -700;

// The answer follows the current model type at each call. TableEntries and InputScale both depend
// on it, so the type must not change between computing an axis, filling a table and sending it.
bool HasLongTables()
{
    const int type = ModelType.load();
    return type >= 19 && type <= 27;
}

}  // namespace

int CCalculateCalibrationPellar::TableEntries()
{
    return HasLongTables() ? 1025 : 256;
}

double CCalculateCalibrationPellar::InputScale()
{
    return HasLongTables() ? 1025.0 : 255.0;
}

// The windows are ignored because ShowRampPatch has the display paint the patches itself. A
// missing meter is refused before any state changes, and when the preparation fails it has already
// undone its own steps.
int CCalculateCalibrationPellar::Attach(IColorPanelWindows*, CCalibrationSensorControl* meter)
{
    if (!meter)
        return -1;
    m_windows = nullptr;
    m_meter = meter;
    // All four ramps share one set of levels, so a level index means the same input on white, red,
    // green and blue.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kRampLevels; ++i)
            Data().levels[k][i] = kLevels[i];
    std::copy(std::begin(kLevels10), std::end(kLevels10), m_levels10);
    return PrepareDisplay();
}

// The result is the first failure of the restoring. The base class finishes afterwards in either
// case, and what it returns does not reach the caller.
int CCalculateCalibrationPellar::Finish()
{
    const int result = RestoreDisplay();
    CCalculateCalibration::Finish();
    return result;
}

int CCalculateCalibrationPellar::SetLuminanceControl(int value)
{
    // Flagged before the call, because a command that reports failure may still have reached the
    // display and must then be put back.
    m_backlight.sent = true;
    return m_port.SetBackLight(m_device, value);
}

int CCalculateCalibrationPellar::AdjustLuminance(double targetLuminance, double* share, int tolerancePercent)
{
    return StepLuminance(targetLuminance, share, tolerancePercent, 8.5);
}

// White lights all three channels, and any other ramp lights its own channel with the rest at 0,
// so each primary is measured alone. Green at index 4 sends (0, 514, 0). The index is not checked
// and must be below kRampLevels.
int CCalculateCalibrationPellar::ShowRampPatch(int ramp, int level)
{
    const int v = m_levels10[level];
    const int r = (ramp == kRampW || ramp == kRampR) ? v : 0;
    const int g = (ramp == kRampW || ramp == kRampG) ? v : 0;
    const int b = (ramp == kRampW || ramp == kRampB) ? v : 0;
    return m_port.SetPattern(m_device, 1, r, g, b);
}

double CCalculateCalibrationPellar::RampShare(int ramp) const
{
    // Progress shares indexed by the ramp constants; the four add up to 40. The ramp must be one
    // of those four.
    static constexpr double kShares[4] = {8.5, 10.5, 11.0, 10.0};
    return kShares[ramp];
}

// Gives, for each ramp level, the input position in the wanted curve that yields the same light as
// that level in a 2.2 curve. Kind 0 keeps the levels and kinds 1 to 3 bend them by a power. Kind 4
// is accepted for model group 4 alone. After an error the axis may be partly filled.
int CCalculateCalibrationPellar::ComputeGammaAxis(int kind, double* axis)
{
    const int lastKind = GetModelGroup() == 4 ? 4 : 3;
    if (!axis || kind < 0 || kind > lastKind)
        return -10;
    const double M = InputScale();
    double dicomContrast = 4.6;
    switch (ModelType.load()) {
    case 5:
    case 10:
    case 28:
    case 29:
    case 30:
        dicomContrast = 4.8;
        break;
    case 12:
        dicomContrast = 4.7;
        break;
    default:
        break;
    }
    // The exponents are 2.2 divided by the wanted gamma: 2.2/2.0 = 1.1, 2.2/2.4 = 0.9167 and
    // 2.2/2.6 = 0.8462. With a scale of 255, level 128 moves to about 119.5 for gamma 2.0, since
    // (119.5/255)^2.0 and (128/255)^2.2 are both about 0.22.
    static constexpr double kExponents[4] = {1.0, 1.1, 0.9166666666666667, 0.8461538461538461};
    for (int i = 0; i < kRampLevels; ++i) {
        double a = Data().levels[kRampW][i] * M / 255.0;
        if (kind >= 1 && kind <= 3) {
            a = M * std::pow(a / M, kExponents[kind]);
        } else if (kind == 4) {
            // The light of a 2.2 curve is turned into a position on a logarithmic curve. Both ends
            // stay in place: 0 gives log(1) = 0, and full scale gives log(exp(c)) / c = 1, hence
            // M.
            a = M * std::log(1.0 + std::pow(a / M, 2.2) * (std::exp(dicomContrast) - 1.0)) / dicomContrast;
        }
        if (!std::isfinite(a))
            return -5;
        axis[i] = a;
    }
    return 0;
}

int CCalculateCalibrationPellar::ScaleTo12Bit(const double* in, double* out)
{
    return ScaleValuesTo12Bit(in, out);
}

// The base class builds its part first and its failure is passed on. All axes are computed before
// the first table is filled here, so a bad axis stops the work before a fill. A failing fill
// leaves the tables before it filled.
int CCalculateCalibrationPellar::BuildGammaTables()
{
    int result = CCalculateCalibration::BuildGammaTables();
    if (result < 0)
        return result;
    // Axis kinds 0-4 fill the 2.2, 2.0, 2.4, 2.6 and DICOM tables.
    static constexpr int kTables[5] = {kGammaTable22, kGammaTable20, kGammaTable24, kGammaTable26, kGammaTableDicom};
    // Must agree with the highest kind ComputeGammaAxis accepts: asking for kind 4 outside group 4
    // would make the whole build fail.
    const int kinds = GetModelGroup() == 4 ? 5 : 4;
    double axes[5][kRampLevels];
    for (int kind = 0; kind < kinds; ++kind)
        if ((result = ComputeGammaAxis(kind, axes[kind])) < 0)
            return -5;
    const int entries = TableEntries();
    for (int kind = 0; kind < kinds; ++kind)
        for (int c = 0; c < 3; ++c)
            if (FillGammaTable(Data().gammaTables[kTables[kind]][c], entries, axes[kind], c, false) < 0)
                return -5;
    return 0;
}

// Turns each target's chromaticity into starting drives for the later adjustment, first for the
// fixed targets and then for the two user presets. Cutoffs stay neutral. The first target that
// cannot be computed ends the work with -5, with the earlier ones already stored.
int CCalculateCalibrationPellar::ComputeWhiteBalanceTables()
{
    CalibrationData& d = Data();
    auto compute = [&](double xT, double yT, double* drives[3], int* cutoffs[3]) {
        double factors[3];
        if (!WhiteBalanceFactors(xT, yT, factors))
            return false;
        for (int c = 0; c < 3; ++c) {
            // A light factor becomes a drive through the inverse of the channel's native exponent.
            // A factor of 0.8 with an exponent of 2.2 gives 511 * 0.8^(1/2.2), about 462, and not
            // 409 as a linear scale would.
            const double drive = kMaxDrive * std::pow(factors[c], 1.0 / NativeExponent(c));
            // Tested before the clamp, which would pass a NaN through and turn an infinity into a
            // plausible 511.
            if (!std::isfinite(drive))
                return false;
            *drives[c] = std::clamp(drive, 0.0, static_cast<double>(kMaxDrive));
            *cutoffs[c] = kNeutralCutoff;
        }
        return true;
    };
    for (int t = 0; t < kCalibrationTargets; ++t) {
        double* drives[3] = {&d.wbGain[0][t], &d.wbGain[1][t], &d.wbGain[2][t]};
        int* cutoffs[3] = {&d.wbSecond[0][t], &d.wbSecond[1][t], &d.wbSecond[2][t]};
        if (!compute(d.targets[t][0], d.targets[t][1], drives, cutoffs))
            return -5;
    }
    for (int u = 0; u < 2; ++u) {
        double* drives[3] = {&d.userGain[0][u], &d.userGain[1][u], &d.userGain[2][u]};
        int* cutoffs[3] = {&d.userSecond[0][u], &d.userSecond[1][u], &d.userSecond[2][u]};
        if (!compute(d.userTargets[u][0], d.userTargets[u][1], drives, cutoffs))
            return -5;
    }
    return 0;
}

// Each of these senders ties a gamma code to the table slot of the same curve, a channel index (0
// red, 1 green, 2 blue) and a progress share. Code and slot must name the same curve, or the
// display would store one curve under another's selection.
int CCalculateCalibrationPellar::SendGamma20Red(double* share) { return SendTable(kGamma20, kGammaTable20, 0, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma20Green(double* share) { return SendTable(kGamma20, kGammaTable20, 1, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma20Blue(double* share) { return SendTable(kGamma20, kGammaTable20, 2, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma22Red(double* share) { return SendTable(kGamma22, kGammaTable22, 0, 3.0, share); }
int CCalculateCalibrationPellar::SendGamma22Green(double* share) { return SendTable(kGamma22, kGammaTable22, 1, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma22Blue(double* share) { return SendTable(kGamma22, kGammaTable22, 2, 6.0, share); }
int CCalculateCalibrationPellar::SendGamma24Red(double* share) { return SendTable(kGamma24, kGammaTable24, 0, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma24Green(double* share) { return SendTable(kGamma24, kGammaTable24, 1, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma24Blue(double* share) { return SendTable(kGamma24, kGammaTable24, 2, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma26Red(double* share) { return SendTable(kGamma26, kGammaTable26, 0, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma26Green(double* share) { return SendTable(kGamma26, kGammaTable26, 1, 2.0, share); }
int CCalculateCalibrationPellar::SendGamma26Blue(double* share) { return SendTable(kGamma26, kGammaTable26, 2, 3.0, share); }
int CCalculateCalibrationPellar::SendDicomRed(double* share) { return SendTable(kGammaDicom, kGammaTableDicom, 0, 2.0, share); }
int CCalculateCalibrationPellar::SendDicomGreen(double* share) { return SendTable(kGammaDicom, kGammaTableDicom, 1, 2.0, share); }
int CCalculateCalibrationPellar::SendDicomBlue(double* share) { return SendTable(kGammaDicom, kGammaTableDicom, 2, 3.0, share); }

int CCalculateCalibrationPellar::StepWhiteBalance(int code, WhiteBalanceValues& drives, WhiteBalanceValues& cutoffs)
{
    if (code < 0)
        return -10;
    // Just the direction in the low four bits is passed on. The limit mask above it, which selects
    // a row in StepDrives, is dropped here.
    return StepGreenOrBlue(code & 0xF, drives, cutoffs, kNeutralCutoff, kMaxDrive, kNeutralCutoff - 2);
}

// Moves the drives one step towards the target and leaves the cutoffs alone. The code carries the
// direction in its low four bits and the limit mask in the next four: 0x22 is row 2, direction 2,
// which lowers red and blue by 2 and keeps green.
int CCalculateCalibrationPellar::StepDrives(int code, WhiteBalanceValues& drives)
{
    // Steps of R, G, B per drive-limit mask (rows) and direction 1-4 (columns).
    struct Steps {
        int r, g, b;
    };
    static constexpr Steps kTable[8][4] = {
        {{0, 0, 2}, {0, 2, 0}, {2, 2, 0}, {2, -2, 0}},
        {{-2, -2, 2}, {0, 2, 0}, {2, 2, 0}, {2, -2, 0}},
        {{0, 0, 2}, {-2, 0, -2}, {0, 0, -2}, {2, -2, 0}},
        {{-2, -2, 0}, {-2, 0, -2}, {0, 0, -2}, {0, -2, 0}},
        {{0, 0, 2}, {0, 2, 0}, {0, 0, -2}, {0, -2, 0}},
        {{-2, -2, 0}, {0, 2, 0}, {0, 0, -2}, {0, -2, 0}},
        {{0, 0, 2}, {-2, 0, -2}, {0, 0, -2}, {0, -2, 0}},
        {{-2, -2, 0}, {-2, 0, -2}, {0, 0, -2}, {0, -2, 0}},
    };
    if (code < 0)
        return -10;
    const int mask = (code >> 4) & 0xF;
    const int direction = code & 0xF;
    // The table has eight rows while four bits can hold up to 15, so this check keeps the index
    // inside it.
    if (mask > 7)
        return -10;
    // A code without a known direction is no error: the drives stay as they are.
    if (direction < 1 || direction > 4)
        return 0;
    const Steps& s = kTable[mask][direction - 1];
    // The channels are stepped in the order red, green, blue. The two limits differ: 510 + 2 is
    // quietly held at 511, while 1 - 2 sets the channel to 0 and ends with -4. The channels before
    // it then keep their step and those after it are not touched.
    for (auto [value, delta] : {std::pair<int*, int>{&drives.R, s.r}, {&drives.G, s.g}, {&drives.B, s.b}}) {
        const int next = *value + delta;
        if (next < 0) {
            *value = 0;
            return -4;
        }
        *value = std::min(next, kMaxDrive);
    }
    return 0;
}

// Separate from SendValues because StepDrives never changes a cutoff, so a user preset needs to
// send just these three after each step.
void CCalculateCalibrationPellar::SendDrives(const WhiteBalanceValues& drives)
{
    m_port.SetRedDrive(m_device, drives.R);
    m_port.SetGreenDrive(m_device, drives.G);
    m_port.SetBlueDrive(m_device, drives.B);
}

void CCalculateCalibrationPellar::SendValues(const WhiteBalanceValues& drives, const WhiteBalanceValues& cutoffs)
{
    SendDrives(drives);
    m_port.SetRedCutoff(m_device, cutoffs.R);
    m_port.SetGreenCutoff(m_device, cutoffs.G);
    m_port.SetBlueCutoff(m_device, cutoffs.B);
}

// Brings computed values into the ranges the display is sent: 0 to 511 for drives and 0 to 127 for
// cutoffs. A cutoff of 130 would go out as 127.
void CCalculateCalibrationPellar::ToRecords(const double (&drives)[3], const int (&cutoffs)[3],
                                            WhiteBalanceValues& driveRecord, WhiteBalanceValues& cutoffRecord)
{
    driveRecord = {0, ClampToInt(drives[0], 0, kMaxDrive), ClampToInt(drives[1], 0, kMaxDrive),
                   ClampToInt(drives[2], 0, kMaxDrive)};
    cutoffRecord = {0, std::clamp(cutoffs[0], 0, kNeutralCutoff), std::clamp(cutoffs[1], 0, kNeutralCutoff),
                    std::clamp(cutoffs[2], 0, kNeutralCutoff)};
}

// Writes and adjusts the white of the targets whose bits are set in the mask. The reference target
// goes out and is measured first, even when its bit is clear, as a check that the display is near
// enough to be adjusted. Results are -6 for a failed reading, -3 for a reference outside the
// window, or the failure of the adjustment. The share is written after full success.
int CCalculateCalibrationPellar::WriteWhiteBalance(int mask, double* share)
{
    CalibrationData& d = Data();
    auto valuesOf = [&](int t, WhiteBalanceValues& drives, WhiteBalanceValues& cutoffs) {
        ToRecords({d.wbGain[0][t], d.wbGain[1][t], d.wbGain[2][t]},
                  {d.wbSecond[0][t], d.wbSecond[1][t], d.wbSecond[2][t]}, drives, cutoffs);
    };
    auto giveUp = [&](int result) {
        // -4 is what StepDrives returns for a drive that would fall below 0. The display is then
        // moved off the half-adjusted temperature to the native one; other failures leave the
        // selection as it is.
        if (result == -4)
            m_port.SetColorTemperature(m_device, kColorTemperatureNative);
        return result;
    };

    m_port.SetGamma(m_device, kGamma22);
    m_port.SetColorTemperature(m_device, kColorTemperature10700K);
    WhiteBalanceValues drives, cutoffs;
    valuesOf(kReferenceIndex, drives, cutoffs);
    // Noted before the values go out, so that a run broken off during the sending still counts
    // this temperature as written.
    NoteWhiteBalanceWritten(kColorTemperature10700K);
    SendValues(drives, cutoffs);

    SensorMeasurement reading;
    if (ReadMeter(reading) < 0)
        return -6;
    const double tx = d.targets[kReferenceIndex][0];
    const double ty = d.targets[kReferenceIndex][1];
    // The window is checked before any stepping. Outside it the run ends with the native gamma
    // selected again in place of the 2.2 set above.
    if (!InsideWindow(reading, tx, ty, 0.01, 0.007)) {
        m_port.SetGamma(m_device, kGammaNative);
        return -3;
    }
    // Captures the records by reference, so the same sender serves each later target once valuesOf
    // has refilled them.
    auto send = [&] { SendValues(drives, cutoffs); };
    // The reference is bit 6, worth 64. A mask of 65 adjusts the reference and then target 0,
    // while a mask of 5 only checks the reference and adjusts targets 2 and 0.
    if (mask > 63) {
        const int result = AdjustWhitePoint(
            [&](const SensorMeasurement& m) { return CompareWithTargetAtLimits(m, tx, ty, drives, cutoffs); },
            [&](int code) { return StepDrives(code, drives); }, send, kMaxWhitePointSteps);
        if (result < 0)
            return giveUp(result);
    }
    // Goes from the highest target down and skips the reference, which is already done. The
    // temperature code is computed as the 3200K code plus the index, so the codes must be
    // consecutive and in the order of the targets.
    for (int t = kCalibrationTargets - 1; t >= 0; --t) {
        if (t == kReferenceIndex || !(mask & (1 << t)))
            continue;
        // Selected before the values go out, since drives and cutoffs belong to the colour
        // temperature that is active.
        m_port.SetColorTemperature(m_device, kColorTemperature3200K + t);
        valuesOf(t, drives, cutoffs);
        NoteWhiteBalanceWritten(kColorTemperature3200K + t);
        send();
        const int result = AdjustWhitePoint([&](const SensorMeasurement& m) { return CompareWithTarget(m, t); },
                                            [&](int code) { return StepWhiteBalance(code, drives, cutoffs); },
                                            send, kMaxWhitePointSteps);
        if (result < 0)
            return giveUp(result);
    }
    WriteShare(share, 6.0);
    return 0;
}

// Any code other than the second user preset works on the first one's values. The full set is sent
// once; after that StepDrives changes the drives alone, within a smaller step budget than the
// fixed targets have.
int CCalculateCalibrationPellar::WriteUserPreset(int code)
{
    CalibrationData& d = Data();
    const int u = code == kColorTemperatureUser2 ? 1 : 0;
    m_port.SetColorTemperature(m_device, code);
    WhiteBalanceValues drives, cutoffs;
    ToRecords({d.userGain[0][u], d.userGain[1][u], d.userGain[2][u]},
              {d.userSecond[0][u], d.userSecond[1][u], d.userSecond[2][u]}, drives, cutoffs);
    NoteWhiteBalanceWritten(code);
    SendValues(drives, cutoffs);
    const double tx = d.userTargets[u][0];
    const double ty = d.userTargets[u][1];
    return AdjustWhitePoint(
        [&](const SensorMeasurement& m) { return CompareWithTargetAtLimits(m, tx, ty, drives, cutoffs); },
        [&](int step) { return StepDrives(step, drives); }, [&] { SendDrives(drives); }, kUserPresetMaxSteps);
}

// Brings the display into the measuring state step by step. A failure leaves through
// AbandonAttach, whose two flags say whether the calibration mode and the test pattern had been
// reached; a step added here must pass the flags that fit its place.
int CCalculateCalibrationPellar::PrepareDisplay()
{
    CDisplayDevice* device = m_device;
    // Read before it is switched off below, which the device model would then remember.
    m_localDimming = ModelHasLocalDimming() ? FormerLocalDimming(m_port, device) : std::nullopt;
    // The input the run's end selects again: the one the display shows now, which a remote may
    // have switched since the program last asked.
    m_shownInput = AskShownInput(device);
    // Cleared before the first possible failure, because AbandonAttach reads it to decide whether
    // features have to be restored.
    m_featuresSwitched = 0;
    m_port.SetQXRBeginEnd(device, 1);
    // Remembers whether the display was already in calibration mode. The mode is then neither
    // started here nor ended by AbandonAttach or RestoreDisplay.
    m_calibrationShown = m_port.AskShownBeforeMeasurement(device);
    int result = m_port.SuspendDisturbingFeatures(device, &m_featuresSwitched);
    if (result < 0)
        return AbandonAttach(result, false, false);
    result = m_calibrationShown ? 0 : m_port.StartCalibration(device);
    if (result < 0)
        return AbandonAttach(result, true, false);
    result = m_port.SetTestPattern(device, 1, 2, 1.0f);
    if (result < 0)
        return AbandonAttach(result, true, true);
    // Stays -1 for a family without a measuring mode of its own. The run then measures in the
    // current picture mode, and PutBackSetUp later skips the switch back to it.
    int pictureMode = -1;
    switch (GetPictureModeFamily()) {
    case 1: pictureMode = 100; break;
    case 2: pictureMode = 200; break;
    case 4: pictureMode = 302; break;
    default: break;
    }
    if (pictureMode >= 0 && (result = m_port.SetPictureMode(device, pictureMode)) < 0)
        return AbandonAttach(result, true, true);
    m_measuringPictureMode = pictureMode;
    // The values of the picture mode the run measures in, asked before the run changes them: a
    // run that fails gives them back as the display showed them.
    const auto ask = [device](int (ICalibrationDisplayPort::*question)(CDisplayDevice*, int*),
                              ICalibrationDisplayPort& port) {
        int value = 0;
        // An unanswered question leaves the value empty instead of 0, so the put-back can tell an
        // unknown value from a real zero.
        return (port.*question)(device, &value) == 0 ? std::optional<int>(value) : std::nullopt;
    };
    m_colourTemperature.shown = ask(&ICalibrationDisplayPort::GetColorTemperature, m_port);
    m_gamma.shown = ask(&ICalibrationDisplayPort::GetGamma, m_port);
    m_backlight.shown = ask(&ICalibrationDisplayPort::GetBackLight, m_port);
    // The colour temperature is set twice with the gamma between, and the order of the list is the
    // order of sending. Each setting is flagged before its call, so a failing one is put back as
    // well.
    for (const auto& step : {std::pair{&ICalibrationDisplayPort::SetColorTemperature, 262},
                             std::pair{&ICalibrationDisplayPort::SetGamma, kGammaNative},
                             std::pair{&ICalibrationDisplayPort::SetColorTemperature, 263}}) {
        (step.first == &ICalibrationDisplayPort::SetGamma ? m_gamma : m_colourTemperature).sent = true;
        result = (m_port.*step.first)(device, step.second);
        if (result < 0)
            return AbandonAttach(result, true, true);
    }
    // The native colour temperature's own white balance, which the neutral values replace.
    WhiteBalanceValues shownDrives, shownCutoffs;
    // Asked after the colour temperature steps, so that the answer belongs to the temperature
    // whose values are about to be replaced, and before the neutral values overwrite it.
    if (m_port.GetWhiteBalance(device, &shownDrives, &shownCutoffs) == 0)
        m_nativeWhiteBalance = std::pair{shownDrives, shownCutoffs};
    m_nativeWhiteBalanceSent = true;
    // Full drives and neutral cutoffs are the state the ramps are measured in.
    // ComputeWhiteBalanceTables scales from the same 511, so its drives are relative to this full
    // setting.
    m_port.SetRedDrive(device, kMaxDrive);
    m_port.SetGreenDrive(device, kMaxDrive);
    m_port.SetBlueDrive(device, kMaxDrive);
    m_port.SetRedCutoff(device, kNeutralCutoff);
    m_port.SetGreenCutoff(device, kNeutralCutoff);
    m_port.SetBlueCutoff(device, kNeutralCutoff);
    if (ModelHasLocalDimming() && (result = m_port.SetLocalDimming(device, 0)) < 0)
        return AbandonAttach(result, true, true);
    return 0;
}

// Undoes a broken preparation roughly in reverse order and hands the result through, so callers
// can return it directly. The settings go back first, while the display is still in the measuring
// picture mode.
int CCalculateCalibrationPellar::AbandonAttach(int result, bool calibrationSent, bool patternSent)
{
    // A failed answer may still have changed the display, so what was sent is undone.
    PutBackSetUp(true);
    if (patternSent)
        m_port.SetTestPattern(m_device, 0, 1, 1.0f);
    if (calibrationSent && !m_calibrationShown)
        m_port.EndCalibration(m_device);
    if (m_featuresSwitched) {
        m_port.RestoreDisturbingFeatures(m_device);
        m_featuresSwitched = 0;
    }
    m_port.SetQXRBeginEnd(m_device, 0);
    return result;
}

// Ends the run after success and after failure alike. A failing step does not stop the later ones,
// so the display gets as far back as it can, and the first failure is returned.
int CCalculateCalibrationPellar::RestoreDisplay()
{
    CDisplayDevice* device = m_device;
    // Null for a missing device or one of another class; the steps that use values held by the
    // device object are then skipped.
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);
    // A run that failed gives back what it set up and names what did not go back; a put-back
    // whose link was lost goes once more.
    const bool failed = m_runFailed;
    std::optional<CDisplayProperty::PutBack> putBack;
    if (failed && device)
        putBack.emplace(*device);
    int first = 0;
    // Keeps the first negative result: 0, -5, -7 gives -5. In a failed run, steps that carry a
    // name are also reported one by one with their outcome.
    auto keep = [&first, failed, this](int result, const std::string& named = std::string()) {
        if (result < 0 && first == 0)
            first = result;
        if (failed && !named.empty())
            PutBackStep(result, named);
    };
    // Taken before the steps below send other backlights, which could change the value the device
    // object holds. Without a held value 70 is used.
    const int backlight = pellar ? pellar->GetBackLight().value_or(70) : 70;

    if (failed) {
        PutBackSetUp(false);
        NameWrittenResults();
    } else
        keep(RestoreAdjustmentPictureDefaults(false));
    // Selected after the values above, because those belong to the picture mode the run measured
    // in and would otherwise land in this one.
    const int pictureMode = device ? device->GetAdjustmentPictureMode() : -1;
    if (pictureMode != -1)
        keep(m_port.SetPictureMode(device, pictureMode));
    keep(m_port.SetTestPattern(device, 0, 1, 1.0f), "TestPattern=OFF");
    CDisplayCommandControl* control = device ? device->GetCommandControl() : nullptr;
    // Selecting the shown input needs the command control. Without one, the branch below falls
    // back to the held input even though the shown one is known.
    if (m_shownInput && control) {
        keep(SelectShownInput(*control, device, *m_shownInput), "VideoInput=" + GetInputName(*m_shownInput));
    } else if (const std::optional<int> held = HeldInput(device)) {
        // A display that did not say gets the input the program holds.
        keep(m_port.SetInput(device, *held, 1), "VideoInput=" + GetInputName(*held));
    }
    // A finished run's last adjustment is followed by the run's own backlight; a failed one has
    // had its measuring picture mode's backlight put back.
    if (!failed)
        keep(m_port.SetBackLight(device, backlight));
    // Gamma and colour temperature are read back and stored in the device object, so that it holds
    // what the display really uses after the run. No answer leaves the stored value alone.
    int gamma = 0;
    if (m_port.GetGamma(device, &gamma) == 0 && pellar)
        pellar->SetGamma(gamma);
    int colourTemperature = 0;
    if (m_port.GetColorTemperature(device, &colourTemperature) == 0 && pellar)
        pellar->SetColorTemperature(colourTemperature);
    if (ModelHasLocalDimming()) {
        // A former state that could not be read counts as on.
        const int dimming = m_localDimming.value_or(1);
        keep(m_port.SetLocalDimming(device, dimming), dimming != 0 ? "LocalDimming=ON" : "LocalDimming=OFF");
    }
    // A display found in calibration mode is left in it.
    if (!m_calibrationShown) {
        keep(m_port.EndCalibration(device), "WhiteBalanceCalibration=OFF");
        // Sent once the calibration mode has ended, and just when the device object holds the
        // on-screen display as off.
        if (pellar && pellar->GetOnScreenDisplay() == 0)
            m_port.SetOnScreenDisplay(device, 0);
    }
    if (m_featuresSwitched) {
        keep(m_port.RestoreDisturbingFeatures(device), "EcoMode, OSDONOFF");
        m_featuresSwitched = 0;
    }
    // Closes what PrepareDisplay began with 1, after all other commands and whatever failed
    // before.
    m_port.SetQXRBeginEnd(device, 0);
    return first;
}

// Returns the changed settings to the values the display showed, in two stages: first a list of
// named steps is built, then it is sent. The list lets steps that cannot be sent still be reported
// by name. The argument says whether the display is still in the measuring picture mode.
void CCalculateCalibrationPellar::PutBackSetUp(bool inMeasuringMode)
{
    const bool nativeWhiteBalance = m_nativeWhiteBalanceSent;
    // With nothing sent there is nothing to undo, so not even the picture mode is switched.
    if (!m_colourTemperature.sent && !m_gamma.sent && !m_backlight.sent && !nativeWhiteBalance)
        return;
    CDisplayDevice* device = m_device;
    std::optional<CDisplayProperty::PutBack> putBack;
    if (device)
        putBack.emplace(*device);
    // "Name=value" of a value as the display showed it; the bare name when it did not say.
    const auto named = [](const char* name, const std::optional<int>& shown, const std::string& text) {
        // A backlight shown as 55 reads "BackLight=55"; an unknown one reads just "BackLight".
        return shown ? std::string(name) + "=" + text : std::string(name);
    };
    const auto number = [](const std::optional<int>& value) { return value ? std::to_string(*value) : std::string(); };
    std::vector<std::pair<std::string, std::function<int()>>> steps;
    // These six steps must stay at the front of the list, since the code below addresses and
    // erases them by position.
    if (nativeWhiteBalance) {
        static constexpr const char* kNames[6] = {"RedDrive", "GreenDrive", "BlueDrive",
                                                  "RedCutoff", "GreenCutoff", "BlueCutoff"};
        using Set = int (ICalibrationDisplayPort::*)(CDisplayDevice*, int);
        static const Set kSets[6] = {&ICalibrationDisplayPort::SetRedDrive,   &ICalibrationDisplayPort::SetGreenDrive,
                                         &ICalibrationDisplayPort::SetBlueDrive,  &ICalibrationDisplayPort::SetRedCutoff,
                                         &ICalibrationDisplayPort::SetGreenCutoff, &ICalibrationDisplayPort::SetBlueCutoff};
        // Indexes 0 to 2 are the drives and 3 to 5 the cutoffs, with the remainder by 3 choosing
        // the channel: 4 takes G of the second record, which is GreenCutoff.
        for (int i = 0; i < 6; ++i) {
            std::optional<int> shown;
            if (m_nativeWhiteBalance) {
                const WhiteBalanceValues& values = i < 3 ? m_nativeWhiteBalance->first : m_nativeWhiteBalance->second;
                shown = (i % 3 == 0) ? values.R : (i % 3 == 1) ? values.G : values.B;
            }
            // The value and the setter are captured by copy because the step runs after the loop
            // has ended. An unknown value yields -1 without sending anything, so it is reported as
            // not put back.
            steps.emplace_back(named(kNames[i], shown, number(shown)) + " (Native)",
                               [this, device, shown, set = kSets[i]] {
                                   return shown ? (m_port.*set)(device, *shown) : -1;
                               });
        }
    }
    if (m_gamma.sent) {
        const std::optional<int> shown = m_gamma.shown;
        // The -1 only stands in for an unknown value while the name is built; named drops the text
        // in that case.
        steps.emplace_back(named("GammaSelection", shown, GetGammaName(shown.value_or(-1))),
                           [this, device, shown] { return shown ? m_port.SetGamma(device, *shown) : -1; });
    }
    // Placed after the white balance steps, which need the native temperature selected. This step
    // then leaves it for the temperature shown before.
    if (m_colourTemperature.sent) {
        const std::optional<int> shown = m_colourTemperature.shown;
        steps.emplace_back(named("ColorTemperature", shown, GetColorTemperatureName(shown.value_or(-1))),
                           [this, device, shown] { return shown ? m_port.SetColorTemperature(device, *shown) : -1; });
    }
    if (m_backlight.sent) {
        const std::optional<int> shown = m_backlight.shown;
        steps.emplace_back(named("BackLight", shown, number(shown)),
                           [this, device, shown] { return shown ? m_port.SetBackLight(device, *shown) : -1; });
    }
    // The values belong to the picture mode the run measured in, which a late failure has left.
    if (!inMeasuringMode && m_measuringPictureMode >= 0 && m_port.SetPictureMode(device, m_measuringPictureMode) < 0) {
        // Without the measuring picture mode nothing is sent, since the values would overwrite
        // those of another mode. Each step is reported as failed instead.
        for (const auto& step : steps)
            PutBackStep(-1, step.first);
        return;
    }
    // The native white balance is the native colour temperature's own.
    if (nativeWhiteBalance && m_nativeWhiteBalance &&
        m_port.SetColorTemperature(device, kColorTemperatureNative) < 0) {
        // The six values are reported as failed and taken off the list, or the loop below would
        // write native values into whichever temperature is active. Gamma, colour temperature and
        // backlight still go.
        for (int i = 0; i < 6; ++i)
            PutBackStep(-1, steps[static_cast<size_t>(i)].first);
        steps.erase(steps.begin(), steps.begin() + 6);
    }
    for (const auto& [name, send] : steps)
        PutBackStep(send(), name);
}

// Sends the default backlight and colour temperature, and on request the gamma, of the picture
// mode the display is in now. Model groups other than 1 and 4 are left alone. A mode without an
// entry, or a place without a value, sends nothing; the first failing setter ends the work.
int CCalculateCalibrationPellar::RestoreAdjustmentPictureDefaults(bool withGamma)
{
    int pictureMode = 0;
    const int result = m_port.GetPictureMode(m_device, &pictureMode);
    if (result < 0)
        return result;
    const int group = GetModelGroup();
    if (group != 1 && group != 4)
        return result;
    CDisplayDeviceManager::DefaultPictureEntry entry{};
    if (m_defaults) {
        const auto found = m_defaults->find(pictureMode);
        if (found != m_defaults->end())
            entry = found->second;
    }
    // Picture places count from 1 and the entry from 0.
    auto value = [&entry](int place) { return entry[static_cast<size_t>(place - 1)]; };
    if (const auto backlight = value(PellarPicturePlace::kBackLight)) {
        const int set = m_port.SetBackLight(m_device, *backlight);
        if (set < 0)
            return set;
    }
    int last = 0;
    if (const auto colourTemperature = value(PellarPicturePlace::kColorTemperature)) {
        last = m_port.SetColorTemperature(m_device, *colourTemperature);
        if (last < 0)
            return last;
    }
    if (withGamma) {
        const auto gamma = value(PellarPicturePlace::kGamma);
        return gamma ? m_port.SetGamma(m_device, *gamma) : 0;
    }
    return last;
}

// Addresses the frame and then sends it, logging a failure of either step. Any success becomes
// exactly 0, which CloseGammaTableWrite relies on when it compares with 0.
int CCalculateCalibrationPellar::SendTextFrame(std::vector<uint8_t> frame)
{
    int result = m_port.AddressCommand(m_device, frame);
    if (result >= 0)
        result = m_port.SendCommand(m_device, frame);
    if (result < 0)
        m_port.LogCommandResult(m_device, frame, result);
    return result < 0 ? result : 0;
}

int CCalculateCalibrationPellar::SendGammaTableState(const char* state)
{
    if (!m_device)
        return E_POINTER;
    std::vector<uint8_t> frame(kCommandFrameCapacity);
    // Goes in as the buffer's capacity and comes back as the frame's real length, to which the
    // buffer is then cut so that no unused bytes are sent.
    int length = kCommandFrameCapacity;
    const int built = FrameTextCommand("VWB", "GMS", state, frame.data(), &length);
    if (built < 0)
        return built;
    frame.resize(static_cast<size_t>(length));
    return SendTextFrame(std::move(frame));
}

// Selects the gamma and then opens its table for writing; SendGammaTable sends nothing until this
// has succeeded. One table can be open at a time, and a second call is refused even for the same
// gamma. The code is noted after both commands succeed, so a failed opening counts as closed.
int CCalculateCalibrationPellar::OpenGammaTableWrite(int gammaCode)
{
    if (m_openGammaCode != -1)
        return kGammaTableWriteOpen;
    if (!m_device)
        return E_POINTER;
    int result = m_port.SetGamma(m_device, gammaCode);
    if (result < 0)
        return result;
    result = SendGammaTableState("1");
    if (result < 0)
        return result;
    m_openGammaCode = gammaCode;
    return 0;
}

// Closing when nothing is open, or with another gamma's code, does nothing and succeeds. If the
// command fails, the code stays noted, so the close can be tried again.
int CCalculateCalibrationPellar::CloseGammaTableWrite(int gammaCode)
{
    if (m_openGammaCode == -1 || m_openGammaCode != gammaCode)
        return 0;
    const int result = SendGammaTableState("0");
    if (result == 0)
        m_openGammaCode = -1;
    return result;
}

// Sends one channel's table in pieces of 16 entries to the gamma opened before. Without an open
// table it succeeds without sending; a different gamma than the open one gives -1. The first
// failure stops it, with the earlier pieces already delivered.
int CCalculateCalibrationPellar::SendGammaTable(int gammaCode, char channel, const uint16_t* table, double*)
{
    if (m_openGammaCode == -1)
        return 0;
    if (gammaCode != m_openGammaCode)
        return -1;
    // 1025-entry tables end in a piece that holds the single entry 1024.
    const int entries = TableEntries();
    // 256 entries make 16 pieces of 16. 1025 entries make 64 full pieces, which cover 0 to 1023,
    // and a 65th.
    const int pieces = entries == 1025 ? 65 : 16;
    for (int piece = 0; piece < pieces; ++piece) {
        if (!m_device || !table)
            return E_POINTER;
        const uint16_t start = static_cast<uint16_t>(16 * piece);
        // Shortens the last long-table piece: piece 64 starts at 1024, and min(16, 1025 - 1024)
        // leaves one entry, so nothing is read past the end of the table.
        const uint16_t count = static_cast<uint16_t>(std::min(16, entries - start));
        std::vector<uint8_t> frame(kCommandFrameCapacity);
        int length = kCommandFrameCapacity;
        const int built = BuildSendGammaTableDataCommand(start, channel, count, table + start, frame.data(), &length);
        if (built < 0)
            return built;
        frame.resize(static_cast<size_t>(length));
        const int result = SendTextFrame(std::move(frame));
        if (result < 0)
            return result;
    }
    return 0;
}
