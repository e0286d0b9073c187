// Gamma axes, gamma-table entries and white-balance values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/model/calibrationsimfixture.h"

namespace {

using Generation = SimPhotometricDisplay::Generation;

// Drive levels that equal the grey levels: every table is the plain axis mapping.
void LinearChannels(CalibrationData& d)
{
    // When a channel's measured difference and its target are the same number at each level, the
    // drive that reaches the target is the level itself. The measured rows are offset by one, so
    // channel c reads row c + 1, while its target is in row c.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 10; ++i) {
            d.dY[c + 1][i] = d.levels[kRampW][i];
            d.channelTarget[c][i] = d.levels[kRampW][i];
        }
}

TEST(CalibrationTablesTest, FirstGenerationStoresEntriesHighByteFirst)
{
    CalibrationRig rig(1, Generation::First, FirstGenerationPanel());
    CCalculateCalibrationOrvel calc(rig.port, nullptr);
    ASSERT_EQ(calc.Attach(&rig.windows, &rig.meter), 0);
    LinearChannels(calc.Data());
    ASSERT_EQ(calc.BuildGammaTables(), 0);
    // The second grey level is 45, and an unchanged drive level proves that the linear setup took
    // effect.
    EXPECT_NEAR(calc.Data().driveLevel[0][1], 45.0, 1e-9);
    // The last entry is 4095, or 0x0FFF. Copying it out byte by byte checks the order in memory;
    // reading it as a number would give 0xFF0F on a little-endian machine.
    for (int kind : {kGammaTable22, kGammaTable24, kGammaTableS}) {
        uint8_t bytes[2];
        std::memcpy(bytes, &calc.Data().gammaTables[kind][2][1023], 2);
        EXPECT_EQ(bytes[0], 0x0F) << kind;
        EXPECT_EQ(bytes[1], 0xFF) << kind;
    }
    // Linear drive levels make entry k of the 2.2 table k x 4095 / 1023, rounded: 2049.5 gives 2050.
    uint8_t bytes[2];
    std::memcpy(bytes, &calc.Data().gammaTables[kGammaTable22][0][512], 2);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 2050);
    EXPECT_EQ(calc.Data().gammaTables[kGammaTable20][0][5], 0);  // kinds the generation lacks stay empty
}

TEST(CalibrationTablesTest, SecondGenerationTableLengthFollowsTheModelType)
{
    struct Case {
        int type;
        int entries;
        double axisEnd;
        bool dicom;
    };
    // The length is a static answer that follows the model type in force, so each case needs a rig
    // of its own. The axis may end beyond the last entry: type 21 has entries 0 to 1024 but an
    // axis up to 1025.
    for (const Case& c : {Case{21, 1025, 1025.0, true}, Case{14, 256, 255.0, false}, Case{5, 256, 255.0, true}}) {
        CalibrationRig rig(c.type, Generation::Second, SecondGenerationPanel());
        CCalculateCalibrationPellar calc(rig.port, nullptr);
        ASSERT_EQ(calc.Attach(nullptr, &rig.meter), 0);
        EXPECT_EQ(CCalculateCalibrationPellar::TableEntries(), c.entries);
        double axis[10];
        ASSERT_EQ(calc.ComputeGammaAxis(0, axis), 0);
        EXPECT_DOUBLE_EQ(axis[9], c.axisEnd) << c.type;
        // Kind 4 exists only on some models of this generation and is refused with -10 on type 14;
        // kind 5 exists on none of the three.
        EXPECT_EQ(calc.ComputeGammaAxis(4, axis), c.dicom ? 0 : -10) << c.type;
        EXPECT_EQ(calc.ComputeGammaAxis(5, axis), -10);

        LinearChannels(calc.Data());
        ASSERT_EQ(calc.BuildGammaTables(), 0);
        const auto& table = calc.Data().gammaTables[kGammaTable22][1];
        // With 256 entries the last one lies on the axis end and reaches 4095. With 1025 entries
        // it is 1024 x 4095 / 1025 = 4091.005, stored as 4091.
        EXPECT_EQ(table[c.entries - 1], c.entries == 256 ? 4095 : 4091) << c.type;
        // The array is longer than the table in use, and the entry just past its end must stay
        // untouched.
        EXPECT_EQ(table[c.entries], 0) << c.type;
        EXPECT_EQ(calc.Data().gammaTables[kGammaTableDicom][0][c.entries - 1] != 0, c.dicom) << c.type;
        EXPECT_EQ(calc.Data().gammaTables[kGammaTableS][0][c.entries - 1], 0);
    }
}

TEST(CalibrationTablesTest, AxesOfEachKind)
{
    CalibrationRig rig(1, Generation::First, FirstGenerationPanel());
    CCalculateCalibrationOrvel orvel(rig.port, nullptr);
    ASSERT_EQ(orvel.Attach(&rig.windows, &rig.meter), 0);
    double axis[10];
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_EQ(orvel.ComputeGammaAxis(kind, axis), 0);
        EXPECT_NEAR(axis[0], 0.0, 0.001);
        EXPECT_NEAR(axis[9], 1023.0, 0.01) << kind;
        // The axis has to rise strictly, as interpolation divides by the distance between
        // neighbouring points.
        for (int i = 1; i < 10; ++i)
            EXPECT_GT(axis[i], axis[i - 1]) << kind;
    }
    ASSERT_EQ(orvel.ComputeGammaAxis(1, axis), 0);
    // The exponent 11/12 is 2.2 / 2.4. Level 128 therefore lands near 543.9 rather than the 513.5
    // of a straight scale.
    EXPECT_NEAR(axis[4], 1023.0 * std::pow(128.0 / 255.0, 11.0 / 12.0), 1e-9);
    EXPECT_EQ(orvel.ComputeGammaAxis(3, axis), -10);
    EXPECT_EQ(orvel.ComputeGammaAxis(-1, axis), -10);
    EXPECT_EQ(orvel.ComputeGammaAxis(0, nullptr), -10);
}

TEST(CalibrationTablesTest, InterpolationBetweenAxisPoints)
{
    CalibrationRig rig(14, Generation::Second, SecondGenerationPanel());
    CCalculateCalibrationPellar calc(rig.port, nullptr);
    const double axis[10] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // The jump from 700 to 4000 makes the segment used visible: 75 lies halfway between 70 and 80
    // and gives 700 + 3300 / 2 = 2350. At 89 the line reaches 4900, which is more than 12 bits
    // hold.
    const double values[10] = {0, 100, 200, 300, 400, 500, 600, 700, 4000, 5000};
    EXPECT_EQ(calc.InterpolateTable(30, axis, values), 300);   // on an axis point
    EXPECT_EQ(calc.InterpolateTable(25, axis, values), 250);
    EXPECT_EQ(calc.InterpolateTable(75, axis, values), 2350);
    EXPECT_EQ(calc.InterpolateTable(89, axis, values), 4095);  // clamped to 12 bits
    EXPECT_EQ(calc.InterpolateTable(91, axis, values), 0);     // beyond the last point
    const double half[10] = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5};
    EXPECT_EQ(calc.InterpolateTable(10, axis, half), 1);  // 0.5 rounds away from zero
    // Position 5 lies between -50 and -40, so the raw result is -45, and the lower clamp turns it
    // into 0.
    const double negative[10] = {-50, -40, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(calc.InterpolateTable(5, axis, negative), 0);
    // Two axis points share position 10. The first match wins and gives 100, not 200, and no
    // division by the zero distance takes place.
    const double flat[10] = {0, 10, 10, 30, 40, 50, 60, 70, 80, 90};
    EXPECT_EQ(calc.InterpolateTable(10, flat, values), 100);
    // The segment from 20 to 30 ends in a NaN, which is reported as -5 instead of being turned
    // into a table entry.
    const double broken[10] = {0, 100, 200, std::nan(""), 400, 500, 600, 700, 800, 900};
    EXPECT_EQ(calc.InterpolateTable(25, axis, broken), -5);

    double out[10];
    EXPECT_EQ(calc.ScaleTo12Bit(values, nullptr), -10);
    ASSERT_EQ(calc.ScaleTo12Bit(values, out), 0);
    // Full scale 255 maps to 4095, so 100 becomes about 1605.9; the result stays a double and is
    // not rounded here.
    EXPECT_DOUBLE_EQ(out[1], 100.0 * 4095.0 / 255.0);
    CCalculateCalibration base(rig.port, nullptr);
    // The base class version returns 0 even for null pointers, whereas the derived one checks its
    // output.
    EXPECT_EQ(base.ScaleTo12Bit(nullptr, nullptr), 0);
}

// A calculation on the simulated panel up to the white-balance values.
template <class Calculator>
void CalculateOn(CalibrationRig& rig, Calculator& calc, IColorPanelWindows* windows, double luminance)
{
    // The rig must already exist, since its model type decides which codes DefaultTargets reads.
    // Windows may be null, as the second-generation callers show. A failed assertion here only
    // leaves this helper, so the caller goes on with whatever was computed.
    double targets[7][2];
    DefaultTargets(targets);
    const double users[2][2] = {{0.2751, 0.2875}, {0.45, 0.41}};
    ASSERT_EQ(calc.Attach(windows, &rig.meter), 0);
    calc.SetTargetTable(targets);
    calc.SetUserTargets(users);
    ASSERT_EQ(Calculate(calc, luminance), 0);
}

TEST(CalibrationTablesTest, ReferenceTemperatureKeepsNeutralWhiteBalance)
{
    {
        CalibrationRig rig(2, Generation::First, FirstGenerationPanel());
        CCalculateCalibrationOrvel calc(rig.port, nullptr);
        CalculateOn(rig, calc, &rig.windows, 300.0);
        const CalibrationData& d = calc.Data();
        // The reference column is 5 on this generation and 6 on the other. Neutral there is gain
        // 128 with offset 128, against drive 511 with cutoff 127.
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(d.wbGain[c][5], 128.0);
            EXPECT_EQ(d.wbSecond[c][5], 128);
        }
        // The warmest target needs so little blue that its gain runs out into the offset.
        EXPECT_EQ(d.wbGain[2][0], 0.0);
        // Once the gain is at 0, the rest of the reduction has to come from the offset, which then
        // lies between 0 and neutral.
        EXPECT_LT(d.wbSecond[2][0], 128);
        EXPECT_GT(d.wbSecond[2][0], 0);
    }
    CalibrationRig rig(21, Generation::Second, SecondGenerationPanel());
    CCalculateCalibrationPellar calc(rig.port, nullptr);
    CalculateOn(rig, calc, nullptr, 300.0);
    const CalibrationData& d = calc.Data();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(d.wbGain[c][6], 511.0);
        EXPECT_EQ(d.wbSecond[c][6], 127);
        EXPECT_EQ(d.userGain[c][0], 511.0);  // USER1 on the reference
        // Every target, not just the reference, must stay within the range a drive can take.
        for (int t = 0; t < 7; ++t) {
            EXPECT_GE(d.wbGain[c][t], 0.0);
            EXPECT_LE(d.wbGain[c][t], 511.0);
        }
    }
    EXPECT_LT(d.userGain[2][1], 300.0);  // a warm USER2 takes blue away
}

TEST(CalibrationTablesTest, TargetOutsideThePrimariesGetsNoNegativeValues)
{
    CalibrationRig rig(21, Generation::Second, SecondGenerationPanel());
    CCalculateCalibrationPellar calc(rig.port, nullptr);
    CalculateOn(rig, calc, nullptr, 300.0);
    // A "white" beyond the red-green edge would need negative blue.
    const double users[2][2] = {{0.50, 0.49}, {0.2751, 0.2875}};
    // Only the targets change, so the ramps already measured are reused and the white-balance step
    // is run again by itself.
    calc.SetUserTargets(users);
    ASSERT_EQ(calc.ComputeWhiteBalanceTables(), 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(calc.Data().userGain[c][0], 0.0) << c;
        EXPECT_TRUE(std::isfinite(calc.Data().userGain[c][0]));
    }
    // The negative amount of blue is held at exactly 0.
    EXPECT_EQ(calc.Data().userGain[2][0], 0.0);

    // A NaN coordinate is accepted when set and only shows up as -5 once the values are computed.
    const double degenerate[2][2] = {{std::nan(""), 0.3}, {0.2751, 0.2875}};
    calc.SetUserTargets(degenerate);
    EXPECT_EQ(calc.ComputeWhiteBalanceTables(), -5);
    EXPECT_EQ(calc.SetUserTargets(nullptr), -1);
    EXPECT_EQ(calc.SetTargetTable(nullptr), -1);
}

TEST(CalibrationTablesTest, SendFamilyReportsItsShares)
{
    CalibrationRig rig(1, Generation::First, FirstGenerationPanel());
    SimTransferCalculator<CCalculateCalibrationOrvel> orvel(rig.port, rig.display);
    double share = -1.0;
    // The first generation has no 2.0 table: the call succeeds, sets the share to 0 and sends
    // nothing. That is why the three calls leave the counter at 2.
    EXPECT_EQ(orvel.SendGamma20Red(&share), 0);
    EXPECT_EQ(share, 0.0);
    EXPECT_EQ(orvel.SendSGammaRed(&share), 0);
    EXPECT_EQ(share, 5.0);
    EXPECT_EQ(orvel.SendGamma24Blue(&share), 0);
    EXPECT_EQ(share, 6.0);
    EXPECT_EQ(orvel.sent, 2);

    // From here to the end of the test the model type is 21 in place of the rig's 1.
    ScopedModelType model(21);
    SimTransferCalculator<CCalculateCalibrationPellar> pellar(rig.port, rig.display);
    share = -1.0;
    EXPECT_EQ(pellar.SendSGammaGreen(&share), 0);
    EXPECT_EQ(share, -1.0);  // no S-gamma on this generation: the share is left alone
    EXPECT_EQ(pellar.SendGamma22Red(&share), 0);
    EXPECT_EQ(share, 3.0);
    EXPECT_EQ(pellar.SendDicomBlue(&share), 0);
    EXPECT_EQ(share, 3.0);
    // The S-gamma call sent nothing, so only the 2.2 and DICOM tables count.
    EXPECT_EQ(pellar.sent, 2);
}

}  // namespace
