// The whole calculator sequence of a calibration run against a simulated panel and meter.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/model/calibrationsimfixture.h"

namespace {

using Generation = SimPhotometricDisplay::Generation;

// These tests take a calculator through a whole run, from attaching the meter to the written white
// balance, and then measure the simulated panel to see whether each white came out right. One run
// type for each display generation joins a rig, the target table and a calculator. UpToTables
// attaches, sets the targets, measures and solves, and sends the gamma tables; WriteWhiteBalance
// comes after it, and MeasureAt then selects a stored white and reads it. The failure tests
// disturb the display or the meter at a chosen point of that sequence and check the result code
// and the last command sent.
struct OrvelRun : CalibrationRig {
    OrvelRun() : CalibrationRig(1, Generation::First, FirstGenerationPanel()), calc(port, display)
    {
        DefaultTargets(targets);
    }

    // Everything up to the loaded gamma tables; the first failing step's result.
    int UpToTables(double targetLuminance = 300.0)
    {
        double share = 0.0;
        int r = calc.Attach(&windows, &meter);
        if (r == 0)
            r = calc.SetTargetTable(targets);
        if (r == 0)
            r = Calculate(calc, targetLuminance);
        if (r != 0)
            return r;
        // MeasureAt paints nothing itself and relies on a white patch being up already.
        windows.SetColorMode(kColorModeSolid, 0xFFFFFF);
        // Three kinds of table for three channels make nine transfers, the number the test later
        // expects in sent.
        int (CCalculateCalibration::*sends[])(double*) = {
            &CCalculateCalibration::SendGamma22Red, &CCalculateCalibration::SendGamma22Green,
            &CCalculateCalibration::SendGamma22Blue, &CCalculateCalibration::SendGamma24Red,
            &CCalculateCalibration::SendGamma24Green, &CCalculateCalibration::SendGamma24Blue,
            &CCalculateCalibration::SendSGammaRed, &CCalculateCalibration::SendSGammaGreen,
            &CCalculateCalibration::SendSGammaBlue};
        for (auto send : sends)
            if ((r = (calc.*send)(&share)) != 0)
                return r;
        return 0;
    }

    SensorMeasurement MeasureAt(int code)
    {
        // The code selects the stored white: target t is found at code t + 1, and the user's white
        // at code 0.
        port.SetVideoParameters2(nullptr, code, 4, 50);
        SensorMeasurement m;
        meter.Measure(&m);
        return m;
    }

    double targets[7][2];
    SimTransferCalculator<CCalculateCalibrationOrvel> calc;
};

// This generation needs no colour windows and attaches with none, since it shows its patterns
// itself. The model type is a parameter because it decides how long the gamma tables are.
struct PellarRun : CalibrationRig {
    explicit PellarRun(int modelType = 21, const SimPhotometricDisplay::Panel& panel = SecondGenerationPanel())
        : CalibrationRig(modelType, Generation::Second, panel), calc(port, display)
    {
        DefaultTargets(targets);
    }

    int UpToTables(double targetLuminance = 350.0)
    {
        double share = 0.0;
        // The two user whites are set before the calculation; the presets 264 and 265 are later
        // compared with the same numbers.
        const double users[2][2] = {{0.2900, 0.3000}, {0.3100, 0.3250}};
        int r = calc.Attach(nullptr, &meter);
        if (r == 0)
            r = calc.SetTargetTable(targets);
        if (r == 0)
            r = calc.SetUserTargets(users);
        if (r == 0)
            r = Calculate(calc, targetLuminance);
        if (r != 0)
            return r;
        display.SetTestPattern(true, 2, 1.0);
        // Five kinds for three channels make fifteen transfers, and the first failure ends the
        // sequence with its own code.
        int (CCalculateCalibration::*sends[])(double*) = {
            &CCalculateCalibration::SendGamma20Red,  &CCalculateCalibration::SendGamma20Green,
            &CCalculateCalibration::SendGamma20Blue, &CCalculateCalibration::SendGamma22Red,
            &CCalculateCalibration::SendGamma22Green, &CCalculateCalibration::SendGamma22Blue,
            &CCalculateCalibration::SendGamma24Red,  &CCalculateCalibration::SendGamma24Green,
            &CCalculateCalibration::SendGamma24Blue, &CCalculateCalibration::SendGamma26Red,
            &CCalculateCalibration::SendGamma26Green, &CCalculateCalibration::SendGamma26Blue,
            &CCalculateCalibration::SendDicomRed,    &CCalculateCalibration::SendDicomGreen,
            &CCalculateCalibration::SendDicomBlue};
        for (auto send : sends)
            if ((r = (calc.*send)(&share)) != 0)
                return r;
        return 0;
    }

    SensorMeasurement MeasureAt(int code)
    {
        // Codes 256 to 262 select the seven targets, 264 and 265 the two user whites.
        port.SetColorTemperature(nullptr, code);
        SensorMeasurement m;
        meter.Measure(&m);
        return m;
    }

    double targets[7][2];
    SimTransferCalculator<CCalculateCalibrationPellar> calc;
};

// Checks the shape of a table rather than its exact values: 12-bit entries that never fall and
// that end bright. With bigEndian set, the entries are stored high byte first and are put together
// from their bytes before they are compared.
template <class Table>
void ExpectTableSane(const Table& table, int entries, bool bigEndian)
{
    int previous = -1;
    for (int k = 0; k < entries; ++k) {
        int value = table[k];
        if (bigEndian) {
            uint8_t bytes[2];
            // Copying the bytes gives the stored order whatever the host's own order is: 0x0F
            // followed by 0xFF becomes 4095.
            std::memcpy(bytes, &table[k], 2);
            value = bytes[0] << 8 | bytes[1];
        }
        ASSERT_LE(value, 4095) << k;
        ASSERT_GE(value, previous) << k;  // never a tone reversal
        previous = value;
    }
    // previous now holds the last entry. Without this check a table of nothing but zeros would
    // pass.
    EXPECT_GT(previous, 3000);
}

TEST(CalibrationSequenceTest, FirstGenerationEndsWithEveryWhiteInsideItsWindow)
{
    OrvelRun run;
    ASSERT_EQ(run.UpToTables(), 0);
    EXPECT_EQ(run.calc.sent, 9);
    for (int kind : {kGammaTable22, kGammaTable24, kGammaTableS})
        for (int c = 0; c < 3; ++c)
            ExpectTableSane(run.calc.Data().gammaTables[kind][c], 1024, true);

    double share = 0.0;
    run.port.ClearCommands();
    ASSERT_EQ(run.calc.WriteWhiteBalance(0x7F, &share), 0);
    EXPECT_DOUBLE_EQ(share, 6.0);
    // The reference (9300K, code 6) is only checked; the others are written from 10000K down.
    std::vector<int> order;
    for (const std::string& line : run.port.Commands())
        if (line.rfind("SendColorTempRgb ", 0) == 0) {
            // The command name and its space are 17 characters, so the number starts at index 17.
            // A colour temperature is sent again for each correction, so repeats in a row count
            // once, but a return to an earlier code would show up and fail the comparison.
            const int code = std::stoi(line.substr(17));
            if (order.empty() || order.back() != code)
                order.push_back(code);
        }
    EXPECT_EQ(order, (std::vector<int>{6, 7, 5, 4, 3, 2, 1}));
    for (int t = 0; t < 7; ++t) {
        const SensorMeasurement m = run.MeasureAt(t + 1);
        // Index 5 is the reference, which is not adjusted, so it is held to a fixed distance of
        // 0.005 and not to the window of the other targets.
        if (t == 5) {
            EXPECT_NEAR(m.x, run.targets[5][0], 0.005);
            EXPECT_NEAR(m.y, run.targets[5][1], 0.005);
        } else {
            EXPECT_EQ(run.calc.CompareWithTarget(m, t), 0) << "target " << t << " x " << m.x << " y " << m.y;
        }
    }
    EXPECT_EQ(run.calc.WriteUserWhiteBalance(4, 0), 0);
    // The user white was made from code 4, which is target 3, and it is read back at code 0.
    EXPECT_EQ(run.calc.CompareWithTarget(run.MeasureAt(0), 3), 0);
}

void CheckSecondGenerationRun(int modelType)
{
    PellarRun run(modelType);
    ASSERT_EQ(run.UpToTables(), 0);
    EXPECT_EQ(run.calc.sent, 15);
    // Model type 21 has tables of 1025 entries and type 14 of 256; the DICOM tables are checked
    // for type 21 only.
    const int entries = modelType == 21 ? 1025 : 256;
    for (int kind : {kGammaTable22, kGammaTable20, kGammaTable24, kGammaTable26})
        for (int c = 0; c < 3; ++c)
            ExpectTableSane(run.calc.Data().gammaTables[kind][c], entries, false);
    if (modelType == 21)
        for (int c = 0; c < 3; ++c)
            ExpectTableSane(run.calc.Data().gammaTables[kGammaTableDicom][c], entries, false);

    double share = 0.0;
    ASSERT_EQ(run.calc.WriteWhiteBalance(0x7F, &share), 0);
    for (int t = 0; t < 7; ++t) {
        const SensorMeasurement m = run.MeasureAt(256 + t);
        EXPECT_EQ(run.calc.CompareWithTarget(m, t), 0) << "target " << t << " x " << m.x << " y " << m.y;
    }
    ASSERT_EQ(run.calc.WriteUserPreset(264), 0);
    ASSERT_EQ(run.calc.WriteUserPreset(265), 0);
    const double users[2][2] = {{0.2900, 0.3000}, {0.3100, 0.3250}};
    for (int u = 0; u < 2; ++u) {
        const SensorMeasurement m = run.MeasureAt(264 + u);
        EXPECT_NEAR(m.x, users[u][0], 0.003);
        EXPECT_NEAR(m.y, users[u][1], 0.003);
    }
}
TEST(CalibrationSequenceTest, SecondGenerationEndsWithEveryWhiteInsideItsWindow)
{
    for (int type : {21, 14}) {
        // The trace adds the model type to any failure message, since both types run through the
        // same checks.
        SCOPED_TRACE(testing::Message() << "model type " << type);
        CheckSecondGenerationRun(type);
    }
}

TEST(CalibrationSequenceTest, OscillatingDisplayGivesUpAfterTheStepBound)
{
    PellarRun run;
    ASSERT_EQ(run.UpToTables(), 0);
    // The oscillation starts only after the tables are loaded, so the ramps are measured on a
    // steady display and only the white balance meets it.
    run.display.SetOscillation(0.006);
    run.port.ClearCommands();
    EXPECT_EQ(run.calc.WriteWhiteBalance(0x3F, nullptr), -4);
    // Giving up leaves the display on 263, one past the last target code 262, and not on the
    // target that could not be reached.
    EXPECT_EQ(run.port.Commands().back(), "SetColorTemperature 263");
    // The initial values plus 64 steps, six commands each, for the one target it tried.
    EXPECT_EQ(run.port.CountOf("SetRedDrive"), 1u + 1u + 64u);
}

TEST(CalibrationSequenceTest, OscillatingFirstGenerationDisplayGivesUpToo)
{
    OrvelRun run;
    ASSERT_EQ(run.UpToTables(), 0);
    run.display.SetOscillation(0.004);
    EXPECT_EQ(run.calc.WriteWhiteBalance(0x7F, nullptr), -4);
    // Here too the display ends one past the targets, on code 8 after 1 to 7.
    EXPECT_EQ(run.port.Commands().back(), "SetVideoParameters2 8 4 50");
}

TEST(CalibrationSequenceTest, FailingMeterEndsEveryStepWithMeasurementFailure)
{
    {
        PellarRun run;
        // With 0 the very first reading fails. Attaching still succeeds, so the failure shows up
        // in the luminance adjustment.
        run.meter.SetFailAfter(0);
        double share = 0.0;
        ASSERT_EQ(run.calc.Attach(nullptr, &run.meter), 0);
        EXPECT_EQ(run.calc.AdjustLuminance(300.0, &share, 0), -6);
        EXPECT_EQ(run.port.Commands().back(), "SetBackLight 70");
    }
    {
        PellarRun run;
        ASSERT_EQ(run.UpToTables(), 0);
        // The limit counts from the meter's first reading, so those already taken are added. Three
        // readings of the white balance succeed before the failure.
        run.meter.SetFailAfter(run.meter.ReadingCount() + 3);
        EXPECT_EQ(run.calc.WriteWhiteBalance(0x7F, nullptr), -6);
    }
    {
        OrvelRun run;
        double share = 0.0;
        ASSERT_EQ(run.calc.Attach(&run.windows, &run.meter), 0);
        ASSERT_EQ(run.calc.AdjustLuminance(300.0, &share, 0), 0);
        // Levels 0-3 read whole, level 4 fails after two of its four readings.
        run.meter.SetFailAfter(run.meter.ReadingCount() + 4 * 4 + 2);
        const double before = run.calc.Data().Y[kRampW][4];
        EXPECT_EQ(run.calc.MeasureGreyRamp(&share), -6);
        EXPECT_EQ(run.calc.Data().Y[kRampW][4], before);  // nothing stale or zero stored for the failed level
    }
}

// The white balance scales a channel's signal, which the panel answers with the channel's own
// power: starting values worked out with that power put every colour temperature on its target
// before the closed loop takes a step.
TEST(CalibrationSequenceTest, StartingWhiteBalanceFollowsEachChannelsOwnPower)
{
    SimPhotometricDisplay::Panel panel = SecondGenerationPanel();
    // The three powers differ so that one shared power would miss: half the light needs a signal
    // of about 0.72 at a power of 2.1 but about 0.76 at 2.5.
    panel.channelGamma = std::array<double, 3>{2.1, 2.3, 2.5};
    PellarRun run(21, panel);
    ASSERT_EQ(run.UpToTables(), 0);
    run.port.SetGamma(nullptr, 257);
    const CalibrationData& d = run.calc.Data();
    for (int t = 0; t < 7; ++t) {
        run.port.SetColorTemperature(nullptr, 256 + t);
        // The starting gains go straight to the port, limited to the drive range 0 to 511.
        // WriteWhiteBalance is not called, so no closed loop can hide a poor starting value.
        run.port.SetRedDrive(nullptr, ClampToInt(d.wbGain[0][t], 0, 511));
        run.port.SetGreenDrive(nullptr, ClampToInt(d.wbGain[1][t], 0, 511));
        run.port.SetBlueDrive(nullptr, ClampToInt(d.wbGain[2][t], 0, 511));
        double x = 0.0, y = 0.0;
        // The light is taken from the display itself, which leaves the meter out of the
        // comparison.
        SimPhotometricDisplay::ToChromaticity(run.display.CurrentLight(), x, y);
        EXPECT_NEAR(x, run.targets[t][0], 0.002) << t;
        EXPECT_NEAR(y, run.targets[t][1], 0.002) << t;
    }
}

TEST(CalibrationSequenceTest, DeadChannelCannotBeCalibrated)
{
    for (int channel = 0; channel < 3; ++channel) {
        PellarRun run;
        run.display.SetDeadChannel(channel);
        // The target luminance is well below the usual 350, because white loses the dead channel's
        // light and a target out of reach would already end the luminance adjustment with -1. The
        // expected -5 comes from a later step.
        EXPECT_EQ(run.UpToTables(100.0), -5) << channel;
    }
    OrvelRun run;
    run.display.SetDeadChannel(2);
    // The first generation gives the same result with blue dead, again with a lowered target, 200
    // in place of 300.
    EXPECT_EQ(run.UpToTables(200.0), -5);
}

}  // namespace
