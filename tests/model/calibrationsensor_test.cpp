// The meter interface: holding one open meter, zero calibration and readings.

#include <gtest/gtest.h>

#include "model/calibrationmanager.h"
#include "model/calibrationsensorfactory.h"
#include "sim/meter/fakemeter.h"
#include "sim/meter/fakemeterfactory.h"

namespace {

// These tests check that the calibration manager owns at most one open meter, and how a meter
// opens, calibrates, measures and closes. The fixture puts a fake factory in place, through which
// the manager creates its meters, and the factory's counts show what was created and what is still
// alive. The order of the members matters: the factory needs the display, and the manager comes
// last so that it goes first, while the factory it used still exists. The remaining tests do
// without the fixture and use a bare manager or a fake meter directly.
struct CalibrationSensorManagerTest : testing::Test {
    SimPhotometricDisplay display{SimPhotometricDisplay::Generation::Second};
    CFakeMeterFactory factory{display};
    ScopedCalibrationSensorFactory useFactory{factory};
    CCalibrationManager manager;
};

TEST_F(CalibrationSensorManagerTest, HoldsOneOpenMeterAndRefusesASecond)
{
    ASSERT_EQ(manager.CreateSensor(SensorTypeCA210), 0);
    CCalibrationSensorControl* held = manager.GetSensor();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->IsOpen(), 1);
    EXPECT_EQ(held->GetSensorType(), SensorTypeCA210);

    // A different type is refused as well while a meter is held. The code is E_UNEXPECTED, and the
    // created count of 1 shows that the factory was not even asked.
    EXPECT_EQ(manager.CreateSensor(SensorTypeCA410), static_cast<HRESULT>(0x8000FFFF));
    EXPECT_EQ(manager.GetSensor(), held);
    EXPECT_EQ(factory.CreatedCount(), 1);

    manager.ReleaseSensor();
    EXPECT_EQ(manager.GetSensor(), nullptr);
    EXPECT_EQ(factory.AliveCount(), 0);
    EXPECT_EQ(manager.CreateSensor(SensorTypeCA410), 0);
}

TEST_F(CalibrationSensorManagerTest, ManagerReleasesItsMeterWhenItGoes)
{
    {
        // The inner scope ends the manager's life without a call to ReleaseSensor, so its
        // destructor has to delete the meter.
        CCalibrationManager other;
        ASSERT_EQ(other.CreateSensor(SensorTypeSpyder4), 0);
        EXPECT_EQ(factory.AliveCount(), 1);
    }
    EXPECT_EQ(factory.AliveCount(), 0);
}

TEST_F(CalibrationSensorManagerTest, RefusesTypesOutsideOneToSeven)
{
    for (int type : {0, 8, -1})
        EXPECT_EQ(manager.CreateSensor(type), static_cast<HRESULT>(0x80070057)) << type;
    EXPECT_EQ(factory.CreatedCount(), 0);
}

TEST_F(CalibrationSensorManagerTest, MeterThatDoesNotOpenIsDeletedAndAnotherTypeStillWorks)
{
    factory.SetDetached(SensorTypeSpyder5);
    // The meter is created but does not open, which gives E_ACCESSDENIED. The manager must end up
    // empty, or the next type would be refused as a second meter.
    EXPECT_EQ(manager.CreateSensor(SensorTypeSpyder5), static_cast<HRESULT>(0x80070005));
    EXPECT_EQ(manager.GetSensor(), nullptr);
    EXPECT_EQ(factory.AliveCount(), 0);
    EXPECT_EQ(manager.CreateSensor(SensorTypeI1Pro2), 0);
    EXPECT_EQ(factory.AliveCount(), 1);
}

TEST(CalibrationSensorTest, WithoutMeterLibrariesNoTypeOpens)
{
    CCalibrationManager manager;
    // One manager serves all seven attempts, so each failure must leave it empty for the next.
    for (int type = 1; type <= 7; ++type)
        EXPECT_EQ(manager.CreateSensor(type), static_cast<HRESULT>(0x80070005)) << type;
}

TEST(CalibrationSensorTest, ZeroCalibrationNeedIsKnownFromTheTypeAlone)
{
    // The index is the type: 1, 2, 3 and 7 need zero calibration, while 0 and 8 lie outside the
    // valid types and answer 0.
    const int expected[] = {0, 1, 1, 1, 0, 0, 0, 1, 0};
    for (int type = 0; type <= 8; ++type)
        EXPECT_EQ(SensorTypeNeedsZeroCalibration(type), expected[type]) << type;
}

TEST(CalibrationSensorTest, ZeroCalibrationIsForgottenOnClose)
{
    SimPhotometricDisplay display(SimPhotometricDisplay::Generation::First);
    CFakeMeter meter(SensorTypeCA310, display);
    ASSERT_EQ(meter.Open(), 0);
    ASSERT_EQ(meter.ZeroCalibrate(), 0);
    EXPECT_EQ(meter.IsZeroCalibrated(), 1);
    EXPECT_EQ(meter.Close(), 0);
    EXPECT_EQ(meter.IsZeroCalibrated(), 0);
    // Closing a meter that is already closed succeeds too.
    EXPECT_EQ(meter.Close(), 0);
}

TEST(CalibrationSensorTest, MeasuringIntoNoRecordReadsAndStoresNothing)
{
    SimPhotometricDisplay display(SimPhotometricDisplay::Generation::First);
    CFakeMeter meter(SensorTypeSpyderX, display);
    EXPECT_EQ(meter.Measure(nullptr), -1);  // closed
    ASSERT_EQ(meter.Open(), 0);
    EXPECT_EQ(meter.Measure(nullptr), 0);
    // The call on the closed meter was not counted; the one without a record was.
    EXPECT_EQ(meter.ReadingCount(), 1);

    SensorMeasurement m;
    ASSERT_EQ(meter.Measure(&m), 0);
    EXPECT_NEAR(m.Lv, 400.0, 0.01);
    EXPECT_NEAR(m.x, 0.29, 1e-4);
    EXPECT_GT(m.T, 7000);
    meter.SetReturnsZeros(true);
    ASSERT_EQ(meter.Measure(&m), 0);
    // A reading of zero light still counts as a success, so the result code alone does not tell a
    // caller that light was seen.
    EXPECT_EQ(m.Lv, 0.0f);
}

}  // namespace
