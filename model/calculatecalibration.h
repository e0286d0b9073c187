#pragma once
// The calibration calculator: turns meter readings of a grey ramp and three primary ramps of one
// display into per-channel gamma tables and white-balance values, and adjusts the white points on
// the display in a closed loop. One object serves one calibration run; CCalculateCalibrationOrvel
// and CCalculateCalibrationPellar are the two generations.
//
// Steps return 0 or a negative code: -1 target luminance too high (or missing binding/input),
// -2 too low, -3 the white after loading the 2.2 table misses the reference, -4 a white-balance
// step left its range (or the adjustment did not settle), -5 a gamma table or white-balance
// value cannot be computed (a non-finite intermediate), -6 a reading or pattern failed or the top
// grey and the adjusted white differ by more than 3 percent, -10 bad kind, index or pointer, or
// no direction to step. Display command results pass through unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/calibrationdisplayport.h"
#include "model/colorpanelwindows.h"
#include "model/sensormeasurement.h"
#include "model/whitebalancevalues.h"

class CCalibrationSensorControl;
class CDisplayDevice;

inline constexpr int kRampW = 0;
inline constexpr int kRampR = 1;
inline constexpr int kRampG = 2;
inline constexpr int kRampB = 3;
inline constexpr int kRampLevels = 10;
inline constexpr int kCalibrationTargets = 7;

// Gamma-table kinds, the first index of CalibrationData::gammaTables.
inline constexpr int kGammaTable22 = 0;
inline constexpr int kGammaTable24 = 1;
inline constexpr int kGammaTableS = 2;
inline constexpr int kGammaTable20 = 3;
inline constexpr int kGammaTable26 = 4;
inline constexpr int kGammaTableDicom = 5;
inline constexpr int kGammaTableEntriesMax = 1025;

// Step codes of the comparisons (besides 0 inside, -1 no direction, -10 invalid).
inline constexpr int kStepSwapToRedGreen = 0x100;

// Everything the calculation produces, field by field in the order the run fills it.
struct CalibrationData {
    int levels[4][kRampLevels];  // 8-bit drive levels of the W, R, G, B ramps
    SensorMeasurement adjustedWhite;
    double Y[4][kRampLevels];
    double x[4][kRampLevels];
    double y[4][kRampLevels];
    double dY[4][kRampLevels];
    double measuredRG[kRampLevels];
    double measuredUnit[kRampLevels];
    double measuredBG[kRampLevels];
    double requiredRG[kRampLevels];
    double requiredUnit[kRampLevels];
    double requiredBG[kRampLevels];
    double redGain[kRampLevels];
    double unitGain[kRampLevels];
    double blueGain[kRampLevels];
    double kR[kRampLevels];
    double kG[kRampLevels];
    double kB[kRampLevels];
    double correctedGrey[kRampLevels];
    double black;
    double ideal[8];  // levels 1-8
    double top;
    double ratio[kRampLevels];
    double channelTarget[3][kRampLevels];
    double driveLevel[3][kRampLevels];
    uint16_t gammaTables[6][3][kGammaTableEntriesMax];
    double wbGain[3][kCalibrationTargets];  // Orvel gain code, Pellar drive
    int wbSecond[3][kCalibrationTargets];   // Orvel offset, Pellar cutoff
    double userGain[3][2];
    int userSecond[3][2];
    double targets[kCalibrationTargets][2];
    double userTargets[2][2];
};

class CCalculateCalibration {
public:
    // The port carries the display commands to the display under test (device, passed through).
    CCalculateCalibration(ICalibrationDisplayPort& port, CDisplayDevice* device);
    virtual ~CCalculateCalibration();
    CCalculateCalibration(const CCalculateCalibration&) = delete;
    CCalculateCalibration& operator=(const CCalculateCalibration&) = delete;

    virtual int Attach(IColorPanelWindows* windows, CCalibrationSensorControl* meter);
    virtual int Finish();
    virtual int AdjustLuminance(double targetLuminance, double* share, int tolerancePercent);
    virtual int MeasureGreyRamp(double* share);
    virtual int MeasureRedRamp(double* share);
    virtual int MeasureGreenRamp(double* share);
    virtual int MeasureBlueRamp(double* share);
    virtual int ComputeLevelDifferences();
    virtual int SolveChannelTargets();
    virtual int BuildGammaTables();
    virtual int ComputeWhiteBalanceTables();
    virtual int SendGamma20Red(double* share);
    virtual int SendGamma20Green(double* share);
    virtual int SendGamma20Blue(double* share);
    virtual int SendGamma22Red(double* share);
    virtual int SendGamma22Green(double* share);
    virtual int SendGamma22Blue(double* share);
    virtual int SendGamma24Red(double* share);
    virtual int SendGamma24Green(double* share);
    virtual int SendGamma24Blue(double* share);
    virtual int SendGamma26Red(double* share);
    virtual int SendGamma26Green(double* share);
    virtual int SendGamma26Blue(double* share);
    virtual int SendSGammaRed(double* share);
    virtual int SendSGammaGreen(double* share);
    virtual int SendSGammaBlue(double* share);
    virtual int SendDicomRed(double* share);
    virtual int SendDicomGreen(double* share);
    virtual int SendDicomBlue(double* share);
    virtual int WriteWhiteBalance(int colorTemperatureMask, double* share);
    virtual int WriteUserWhiteBalance(int sourceCode, int destinationCode);
    virtual int WriteUserPreset(int code);
    virtual int SetTargetTable(const double (*targets)[2]);
    virtual int SetUserTargets(const double (*targets)[2]);
    // First j in 0..8 with differences[j + 1] >= value; 10 when there is none.
    virtual int FindLevelInterval(double value, const double* differences);
    virtual int ComputeGammaAxis(int kind, double* axis);
    virtual int ScaleTo12Bit(const double* in, double* out);
    // Entry `index` of a table through the ten (axis, value) points: rounded and clamped to
    // 0..4095; 0 beyond the last axis point; -5 when the interpolation is not finite.
    virtual int InterpolateTable(int index, const double* axis, const double* values);
    virtual int CompareWithTarget(SensorMeasurement measurement, int targetIndex);
    virtual int CompareWithTargetAtLimits(SensorMeasurement measurement, double targetX, double targetY,
                                          WhiteBalanceValues drives, WhiteBalanceValues cutoffs);
    virtual int StepWhiteBalance(int code, WhiteBalanceValues& first, WhiteBalanceValues& second);
    virtual int SendGammaTable(int gammaCode, char channel, const uint16_t* table, double* share);

    // The luminance control (backlight or brightness) at which the last AdjustLuminance succeeded;
    // -1 when it failed or has not run.
    int ReachedLuminanceControl() const { return m_reachedControl; }

    // The run failed: Finish puts back what the run set up on the display, as the display showed
    // it before (asked as the run prepared it), in place of the ending a finished run gets.
    void NoteRunFailed() { m_runFailed = true; }
    // What a failed run's put-back (or a failed Attach's) could not give back, each as
    // "Name=value", in the order it was tried.
    const std::vector<std::string>& NotPutBack() const { return m_notPutBack; }

    CalibrationData& Data() { return *m_data; }
    const CalibrationData& Data() const { return *m_data; }
    IColorPanelWindows* GetColorWindows() const { return m_windows; }
    CCalibrationSensorControl* GetMeter() const { return m_meter; }

    // Steps a white-point adjustment may take per target before it gives up with -4.
    static constexpr int kMaxWhitePointSteps = 64;

protected:
    // Display preparation around a run; the generations put the display into and out of its
    // calibration state here.
    virtual int PrepareDisplay() { return 0; }
    virtual int RestoreDisplay() { return 0; }

    // Luminance control of AdjustLuminance (brightness or backlight, 0-100).
    virtual int BeginLuminanceControl() { return 0; }
    virtual int SetLuminanceControl(int) { return 0; }
    // After a failed adjustment the control is left at 70.
    virtual void ResetLuminanceAfterFailure() { SetLuminanceControl(70); }
    int StepLuminance(double targetLuminance, double* share, int tolerancePercent, double successShare);

    // Ramps: the patch of one level and the ramp's progress share.
    virtual int ShowRampPatch(int ramp, int level);
    virtual double RampShare(int ramp) const;
    int MeasureRamp(int ramp, double* share);

    // The target the gamma tables are solved for (also the white-balance reference).
    virtual int ReferenceTargetIndex() const { return 5; }

    // Waits, then reads the meter into a cleared record; -6 when the meter fails or gives a
    // non-finite value.
    int ReadMeter(SensorMeasurement& measurement, uint32_t waitMilliseconds);
    int ReadMeter(SensorMeasurement& measurement);

    // The ratios of red and blue to green luminance that a grey of (xT, yT) needs from the
    // level's primaries; false when not finite.
    bool RequiredRatios(int level, double xT, double yT, double& qR, double& qB) const;
    // Neutral solution values of a level whose readings give no solution.
    void SetUnitSolution(int level);
    // Relative white-balance factors of a target against the reference, each in 0..1; false when
    // not finite.
    bool WhiteBalanceFactors(double xT, double yT, double factors[3]) const;

    // The power with which the panel answers a channel's signal, read off the channel's ramp
    // between mid grey and full; 2.2 when the ramp gives no sensible one.
    double NativeExponent(int channel) const;

    // Fills the entries of one table from a channel's drive levels; -5 when not computable.
    int FillGammaTable(uint16_t* table, int entries, const double* axis, int channel, bool bigEndian);

    static void WriteShare(double* share, double value)
    {
        if (share)
            *share = value;
    }

    // Sends one put-back; one that fails is named with the value it was to give.
    void PutBackStep(int result, const std::string& named);
    // A result the run wrote onto the display, replacing what the display held (a colour
    // temperature's white balance, a gamma table), noted once by name. No put-back gives such a
    // value back (the run never asked it), so a run that fails after writing some names them with
    // what it did not put back (NameWrittenResults).
    void NoteResultWritten(const std::string& named);
    void NoteWhiteBalanceWritten(int colorTemperature);
    void NameWrittenResults();

    ICalibrationDisplayPort& m_port;
    CDisplayDevice* m_device;
    bool m_runFailed = false;
    std::vector<std::string> m_notPutBack;
    std::vector<std::string> m_resultsWritten;
    IColorPanelWindows* m_windows = nullptr;
    CCalibrationSensorControl* m_meter = nullptr;

    // The closed loop of a white-point adjustment: read, compare, and while the reading lies
    // outside step and send again. 0 inside; -4 when a step leaves its range or maxSteps steps
    // did not reach the window; -6 for a failed reading; -10 when no direction can be given.
    int AdjustWhitePoint(const std::function<int(const SensorMeasurement&)>& compare,
                         const std::function<int(int)>& step, const std::function<void()>& send, int maxSteps);

    // Gamma code, table kind and channel of one member of the table-send family.
    int SendTable(int gammaCode, int tableKind, int channel, double shareValue, double* share);

    // One channel's two-stage step of s: the second value (offset, cutoff) moves while it is below
    // neutral, else the first (gain, drive), which at 0 hands over to the second. -4 out of range.
    static int StepChannel(int& first, int& second, int s, int neutral, int maxFirst, int secondBelowZero);
    // The step of direction 1 (B +2), 2 (G +2), 3 (B -2) or 4 (G -2); -10 for any other.
    static int StepGreenOrBlue(int direction, WhiteBalanceValues& first, WhiteBalanceValues& second, int neutral,
                               int maxFirst, int secondBelowZero);
    // Whether a reading lies strictly inside (tx - below, tx + above) x (ty - below, ty + above).
    static bool InsideWindow(const SensorMeasurement& m, double tx, double ty, double below, double above);
    // Step direction 1-4 of a reading against a target, -1 when a coordinate equals it.
    static int Direction(double x, double y, double targetX, double targetY);

    // out = in x 4095 / 255.
    static int ScaleValuesTo12Bit(const double* in, double* out);

private:
    std::unique_ptr<CalibrationData> m_data;
    int m_reachedControl = -1;
};

// Truncates a white-balance value toward zero after clamping it into [low, high]; NaN gives low.
int ClampToInt(double value, int low, int high);
