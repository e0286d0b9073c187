// White balance drive and cutoff and the colour-matching operations of the second-generation
// controller against a scripted transport.

#include "tests/model/command/pellarlisttesting.h"

#include "platform/hresult.h"

namespace {

// Checks the colour commands of the controller with a scripted model-10 display: a test queues a
// reply, calls the controller, then compares the sent frame, the value stored in the device and
// the number of log lines. The constructor first selects an input, a picture mode and a colour
// temperature. The drive, cutoff and segment tests cover number formatting and range limits. The
// offline tests cover storing and answering without a frame, and the last test calls the static
// range check with no device at all.
class PellarColor : public PellarOperationTest {
protected:
    PellarColor() : PellarOperationTest(10)
    {
        m_device.SelectFirstInputAndMode();
        m_device.SetColorTemperature(259);
    }

};

TEST_F(PellarColor, FineDriveSendsHalfTheValueAndStoresItInEveryInput)
{
    const int first = m_device.GetCurrentInput()->code;
    // The second input gets its own picture mode and colour temperature before the command runs,
    // so there is a place in it where the drive value can be read back later. The first input is
    // current again when the command is sent.
    m_device.SelectInput(first + 1);
    m_device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
    m_device.SetColorTemperature(259);
    m_device.SelectInput(first);

    m_device.Reply("VWB:RGN0150");
    // 300 is halved to 150 and written with four digits, while the device keeps the full 300.
    EXPECT_EQ(m_control.SetRedDriveFine(&m_device, 300), 0);
    ASSERT_EQ(m_device.sent.size(), 1u);
    EXPECT_EQ(m_device.SentText(0), Framed("VWB:RGN0150"));
    EXPECT_EQ(m_device.GetGainR(), 300);
    m_device.SelectInput(first + 1);
    // This input was not the current one during the command, so 300 here shows that the value was
    // written to more than the current input.
    EXPECT_EQ(m_device.GetGainR(), 300);
}

TEST_F(PellarColor, FineCutoffSendsTheSignedOffsetAndRefusesOutOfRange)
{
    struct Case {
        int value;
        // The frame carries the value minus 127 in four characters: 0 gives -127, 127 gives 0000
        // and 255 gives 0128.
        const char* frame;
    } const cases[] = {{0, "VWB:RBS-127"}, {255, "VWB:RBS0128"}, {127, "VWB:RBS0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        m_device.sent.clear();
        m_device.Reply("OK");
        EXPECT_EQ(m_control.SetRedCutoffFine(&m_device, c.value), 0);
        ASSERT_EQ(m_device.sent.size(), 1u);
        EXPECT_EQ(m_device.SentText(0), Framed(c.frame));
        EXPECT_EQ(m_device.GetOffsetR(), c.value);
    }
    m_device.sent.clear();
    // 256 is one past the range: nothing is sent, one line is logged and the 127 of the last loop
    // case stays stored.
    EXPECT_EQ(m_control.SetRedCutoffFine(&m_device, 256), -1);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 1u);
    EXPECT_EQ(m_device.GetOffsetR(), 127);
}

TEST_F(PellarColor, DriveSubItemFollowsTheModelsCommandForm)
{
    {
        // Model 4 applies only inside this block, so the same call uses GDR here and GGN once the
        // fixture's model 10 is back. The list of sent frames is not cleared, hence the indexes 0,
        // 1 and 2.
        ScopedModelType model4{4};
        m_device.Reply("OK");
        EXPECT_EQ(m_control.SetGreenDrive(&m_device, 200), 0);
        EXPECT_EQ(m_device.SentText(0), Framed("VWB:GDR200"));
    }
    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetGreenDrive(&m_device, 200), 0);
    EXPECT_EQ(m_device.SentText(1), Framed("VWB:GGN200"));
    m_device.Reply("OK");
    // The plain cutoff sends the value itself with three digits, 17 as 017, without the 127 offset
    // of the fine form.
    EXPECT_EQ(m_control.SetBlueCutoff(&m_device, 17), 0);
    EXPECT_EQ(m_device.SentText(2), Framed("VWB:BBS017"));
}

TEST_F(PellarColor, DriveGetterRefusesValuesAbove511)
{
    m_device.Reply("QWB:RGN511");
    int value = 0;
    EXPECT_EQ(m_control.GetRedDrive(&m_device, &value), 0);
    EXPECT_EQ(value, 511);
    // A well-formed number just over the limit fails like an unreadable reply, with -700. The
    // limit is 511 for the drive and 255 for the cutoff.
    m_device.Reply("QWB:RGN512");
    EXPECT_EQ(m_control.GetRedDrive(&m_device, &value), -700);
    EXPECT_EQ(m_log.Lines().size(), 1u);
    m_device.Reply("QWB:RBS256");
    EXPECT_EQ(m_control.GetRedCutoff(&m_device, &value), -700);
}

TEST_F(PellarColor, SixSegmentSetterChecksRangesBeforeSending)
{
    EXPECT_EQ(m_control.Set6SegmentColorValue(nullptr, 0, 0, 0, 0), E_POINTER);
    EXPECT_EQ(m_control.Set6SegmentColorValue(&m_device, 0, 512, 0, 0), E_INVALIDARG);
    EXPECT_EQ(m_control.Set6SegmentColorValue(&m_device, 6, 0, 0, 0), E_INVALIDARG);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 0u);

    m_device.Reply("OK");
    EXPECT_EQ(m_control.Set6SegmentColorValue(&m_device, 3, -100, 50, -20), 0);
    // After CML comes the letter of the segment, C for index 3 and R for index 0, then three
    // fields of four characters each: -100, 0050 and -020.
    EXPECT_EQ(m_device.SentText(0), Framed("VWB:CMLC-1000050-020"));
    EXPECT_EQ(m_device.Get6SegmentColorValue(3, 0), -100);
    EXPECT_EQ(m_device.Get6SegmentColorValue(3, 2), -20);
}

TEST_F(PellarColor, SixSegmentGetterReadsSignedFields)
{
    m_device.Reply("QWB:CMLR-1000050-020");
    int hue = 0, saturation = 0, value = 0;
    EXPECT_EQ(m_control.Get6SegmentColorValue(&m_device, 0, &hue, &saturation, &value), 0);
    EXPECT_EQ(m_device.SentText(0), Framed("QWB:CMLR"));
    EXPECT_EQ(hue, -100);
    EXPECT_EQ(saturation, 50);
    EXPECT_EQ(value, -20);
    // The getter answers a bad segment index with -1 and a log line, while the setter returns
    // E_INVALIDARG and logs nothing.
    EXPECT_EQ(m_control.Get6SegmentColorValue(&m_device, 6, &hue, &saturation, &value), -1);
    EXPECT_EQ(m_device.sent.size(), 1u);
    EXPECT_EQ(m_log.Lines().size(), 1u);
}

TEST_F(PellarColor, TwelveSegmentOfflineStoresTheComponentsInRange)
{
    ScopedConnectionMode offline{kConnectionModeOffline};
    // The call succeeds although 200 is outside the stored range. That component alone is dropped,
    // and 10 and -5 are kept.
    EXPECT_EQ(m_control.Set12SegmentColorValue(&m_device, 4, 10, 200, -5), 0);
    EXPECT_EQ(m_device.Get12SegmentColorValue(4, 0), 10);
    EXPECT_FALSE(m_device.Get12SegmentColorValue(4, 1).has_value());
    EXPECT_EQ(m_device.Get12SegmentColorValue(4, 2), -5);
    EXPECT_TRUE(m_device.sent.empty());
}

TEST_F(PellarColor, ColorMatchingValueStoresOnlyTheDeviceValues)
{
    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetColorMatchingValue(&m_device, 0, 2048, 0, 0), 0);
    EXPECT_EQ(m_device.SentText(0), Framed("CTP:CMGR204800000000"));
    EXPECT_EQ(m_device.GetColorMatchingValue(0, 0), 2048);
    EXPECT_EQ(m_device.GetColorMatchingValue(0, 1), 0);
    EXPECT_FALSE(m_device.Get6SegmentColorValue(0, 0).has_value());
    EXPECT_EQ(m_control.SetColorMatchingValue(&m_device, 0, -1, 0, 0), E_INVALIDARG);
    EXPECT_EQ(m_control.SetColorMatchingValue(&m_device, 0, 2049, 0, 0), E_INVALIDARG);
}

TEST_F(PellarColor, ColorMatchingGetterOfflineNeedsACurrentPictureSetting)
{
    ScopedConnectionMode offline{kConnectionModeOffline};
    // No input or picture mode is selected on this device, so there is no setting to answer from.
    ScriptedPellarDevice bare{10};
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(m_control.GetColorMatchingValue(&bare, 1, &r, &g, &b), E_UNEXPECTED);
    m_device.SetColorMatchingValue(1, 0, 5);
    m_device.SetColorMatchingValue(1, 1, 2048);
    m_device.SetColorMatchingValue(1, 2, 7);
    EXPECT_EQ(m_control.GetColorMatchingValue(&m_device, 1, &r, &g, &b), 0);
    EXPECT_EQ(g, 2048);
}

TEST(PellarColorCheck, ColorMatchingRangesDependOnTheColourAndModel)
{
    ScopedModelType model{10};
    using C = CDisplayCommandControlPellarEx;
    EXPECT_TRUE(C::CheckColorMatchingValues(2048, 0, 0, {}, {}, {}, 1, 0));
    EXPECT_TRUE(C::CheckColorMatchingValues(1024, 0, 0, {}, {}, {}, 1, 0));
    EXPECT_FALSE(C::CheckColorMatchingValues(2048, 1024, 0, {}, {}, {}, 1, 0));
    EXPECT_FALSE(C::CheckColorMatchingValues(2048, {}, 0, {}, {}, {}, 1, 0));
    // The second group of three fills gaps in the first: the missing green is taken as 5 and the
    // check passes, while the line before fails with no green at all.
    EXPECT_TRUE(C::CheckColorMatchingValues(2048, {}, 0, {}, 5, {}, 1, 0));
    // Values in the second group alone are not enough.
    EXPECT_FALSE(C::CheckColorMatchingValues({}, {}, {}, 2048, 0, 0, 1, 0));
    EXPECT_TRUE(C::CheckColorMatchingValues(0, 2048, 2048, {}, {}, {}, 1, 3));
    ScopedModelType model6{6};
    // The same values pass on model 10 above.
    EXPECT_FALSE(C::CheckColorMatchingValues(1024, 0, 0, {}, {}, {}, 1, 0));
}

}  // namespace
