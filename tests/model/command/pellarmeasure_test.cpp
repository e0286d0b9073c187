// Measurement support of the second-generation controller: full-screen colours, test patterns
// and the lists that suspend and restore the features that disturb a measurement.

#include "tests/model/command/pellarlisttesting.h"

#include "tests/model/fakecontrols.h"
#include "platform/hresult.h"

namespace {

// Runs the measurement commands of the shared controller against a scripted model 10 display with
// its first input and mode selected. A test queues answers with Reply or Fail, calls the
// controller, then compares the frames recorded in sent. What the controller stores or reads back
// lives in the device object, so setters called on the device before a command act as the state
// the display was last known to have.
class PellarMeasure : public PellarOperationTest {
protected:
    PellarMeasure() : PellarOperationTest(10) { m_device.SelectFirstInputAndMode(); }

    // Eco mode 2 and power save 1; every other eco and power-management value 0.
    void SetEcoValues(CPellarDisplayDevice& device)
    {
        // With all of these values filled in, the suspend list can be built without first asking
        // the display; SuspendReadsTheMissingEcoValuesFirst leaves them out for that reason.
        device.SetEcoMode(2);
        device.SetPowerSave(1);
        device.SetNoSignalPowerOff(0);
        device.SetHDMIPowerManagement(0);
        device.SetHDMI2PowerManagement(0);
        device.SetHDMI3PowerManagement(0);
        device.SetUSBCPowerManagement(0);
        device.SetVELTRUNKPowerManagement(0);
        device.SetDVI1PowerManagement(0);
        device.SetDVI2PowerManagement(0);
        device.SetPCPowerManagement(0);
        device.SetDisplayPortPowerManagement(0);
        device.SetSLOTPowerManagement(0);
        device.SetStandbyPowerExtended(0);
    }

};

TEST_F(PellarMeasure, PatternOnSendsTheThreeComponents)
{
    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetPattern(&m_device, true, 1023, 512, 0), 0);
    ASSERT_EQ(m_device.sent.size(), 1u);
    // After PTN comes 1 for on, then the three components as four digits in order: 1023, 0512,
    // 0000.
    EXPECT_EQ(m_device.SentText(0), Framed("$SP:PTN1102305120000"));
}

TEST_F(PellarMeasure, PatternOffBringsTheNoSignalImageBackWhereTheModelHasIt)
{
    // The image function is 1 here as well, yet model 10 sends just the pattern frame; the stored
    // value alone does not bring the second frame.
    m_device.SetNoSignalImageFunction(1);
    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetPattern(&m_device, false, 0, 0, 0), 0);
    EXPECT_EQ(m_device.sent.size(), 1u);

    ScopedModelType model21{21};
    ScriptedPellarDevice display{21};
    display.SetNoSignalImageFunction(1);
    display.Reply("OK");
    display.Reply("OK");
    EXPECT_EQ(m_control.SetPattern(&display, false, 0, 0, 0), 0);
    ASSERT_EQ(display.sent.size(), 2u);
    // The pattern has to go off first; the image is switched back on in a second frame, which
    // needs its own reply.
    EXPECT_EQ(display.SentText(0), Framed("$SP:PTN0"));
    EXPECT_EQ(display.SentText(1), Framed("SCI:NIM1"));
}

TEST_F(PellarMeasure, RefusedComponentSendsNothingNotEvenTheNoSignalImageSwitch)
{
    ScopedModelType model21{21};
    ScriptedPellarDevice display{21};
    CapturedLog log{{&display}};
    display.SetNoSignalImageFunction(1);
    // 1024 is one above the highest component and -1 one below the lowest. Both must be checked
    // before the first frame goes out, because on this model with the image function at 1 a
    // pattern change can involve a second command.
    EXPECT_EQ(m_control.SetPattern(&display, true, 0, 1024, 0), -1);
    EXPECT_EQ(m_control.SetPattern(&display, true, -1, 0, 0), -1);
    EXPECT_TRUE(display.sent.empty());
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(PellarMeasure, TestPatternScalesTheColourByTheLevel)
{
    // A refused pattern number sends nothing and is not logged either, as the empty log further
    // down shows.
    EXPECT_EQ(m_control.SetTestPattern(&m_device, 1, 9, 1.0F), E_INVALIDARG);
    EXPECT_TRUE(m_device.sent.empty());
    m_device.Reply("OK");
    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetTestPattern(&m_device, 1, 2, 0.5F), 0);
    EXPECT_EQ(m_control.SetTestPattern(&m_device, 1, 16, 1.0F), 0);
    // Half level gives 0.5 * 1023 = 511.5, which is cut to 511, not rounded to 512. Pattern 16
    // stays at zero in all three components even at full level.
    EXPECT_EQ(m_device.SentText(0), Framed("$SP:PTN1051105110511"));
    EXPECT_EQ(m_device.SentText(1), Framed("$SP:PTN1000000000000"));
    EXPECT_EQ(m_log.Lines().size(), 0u);

    ScopedConnectionMode offline{kConnectionModeOffline};
    EXPECT_EQ(m_control.SetTestPattern(&m_device, 1, 12, 1.0F), 0);
    // Offline the pattern number is still stored in the device, while the frame count stays at the
    // two sent before.
    EXPECT_EQ(m_device.GetPatternType(), 12);
    EXPECT_EQ(m_device.sent.size(), 2u);
}

TEST_F(PellarMeasure, SuspendAndRestoreListsSwitchEcoAndPowerSave)
{
    SetEcoValues(m_device);
    m_device.SetOnScreenDisplay(1);
    m_device.SetDisplayId(4);
    CommandInfoList suspend;
    int switched = 0;
    EXPECT_EQ(m_control.AppendSuspendCommands(&m_device, &switched, suspend), 0);
    // The result is a flag and not a count: eco mode and power save both go off, yet it is 1.
    EXPECT_EQ(switched, 1);
    // Display ID 4 puts the address prefix before each command. The on-screen display goes off
    // first and VDO closes the list.
    const std::vector<std::string> expectedSuspend{"AD94;RAD:004;OSP:OSD0", "AD94;RAD:004;SSU:ECS0",
                                                   "AD94;RAD:004;SSU:ECO0", "AD94;RAD:004;VDO"};
    EXPECT_EQ(Texts(suspend), expectedSuspend);

    // With ID 0 the commands carry no address prefix, so the restore texts below are bare.
    m_device.SetDisplayId(0);
    CommandInfoList restore;
    EXPECT_EQ(m_control.AppendRestoreCommands(&m_device, restore), 0);
    // Only what the suspend switched off goes back; values it left alone (DVI power management
    // at 0, among others) are not sent again.
    const std::vector<std::string> texts = Texts(restore);
    // The values come from the device: power save 1 returns as ECO1 and eco mode 2 as ECS2. ECS0
    // precedes ECO1, so the eco mode itself is set only after power save is back.
    EXPECT_EQ(texts, (std::vector<std::string>{"OSP:OSD0", "SSU:ECS0", "SSU:ECO1", "SSU:ECS2", "OSP:OSD1", "VDO"}));

    // The flag is on all the records of a list, the closing VDO included, so a list is marked as a
    // whole as one side of the bracket.
    for (const _CommandInfo& record : suspend)
        EXPECT_EQ(record.undoFlag, kUndoOpensBracket);
    for (const _CommandInfo& record : restore)
        EXPECT_EQ(record.undoFlag, kUndoClosesBracket);

    // A known 0 gives five commands, against six with the display on and four when its state is
    // unknown.
    m_device.SetOnScreenDisplay(0);
    CommandInfoList quiet;
    EXPECT_EQ(m_control.AppendRestoreCommands(&m_device, quiet), 0);
    EXPECT_EQ(quiet.size(), restore.size() - 1);
}

// An on-screen display whose state the program does not know is neither switched off nor on:
// nothing could put it back as it was.
TEST_F(PellarMeasure, AnOnScreenDisplayOfUnknownStateIsLeftAsItIs)
{
    SetEcoValues(m_device);
    // Guards the premise: a known state would add OSP commands to both lists.
    ASSERT_FALSE(m_device.GetOnScreenDisplay());
    CommandInfoList suspend;
    int switched = 0;
    EXPECT_EQ(m_control.AppendSuspendCommands(&m_device, &switched, suspend), 0);
    EXPECT_EQ(Texts(suspend), (std::vector<std::string>{"SSU:ECS0", "SSU:ECO0", "VDO"}));
    CommandInfoList restore;
    EXPECT_EQ(m_control.AppendRestoreCommands(&m_device, restore), 0);
    EXPECT_EQ(Texts(restore), (std::vector<std::string>{"SSU:ECS0", "SSU:ECO1", "SSU:ECS2", "VDO"}));
}

TEST_F(PellarMeasure, NothingToSwitchSendsNothing)
{
    SetEcoValues(m_device);
    m_device.SetOnScreenDisplay(1);
    m_device.SetEcoMode(0);
    m_device.SetPowerSave(0);
    CommandInfoList list;
    // Starts at 7 to prove that the call writes 0 itself and does not rely on the caller having
    // cleared it.
    int switched = 7;
    EXPECT_EQ(m_control.AppendSuspendCommands(&m_device, &switched, list), 0);
    EXPECT_EQ(switched, 0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"OSP:OSD0", "VDO"}));
    // The list still holds OSD0 and VDO, but with no eco value to switch off the sending form
    // skips it entirely and reports success.
    EXPECT_EQ(m_control.SuspendDisturbingFeatures(&m_device, &switched), 0);
    EXPECT_EQ(switched, 0);
    EXPECT_TRUE(m_device.sent.empty());
}

TEST_F(PellarMeasure, PartlySentSuspendStillAsksForTheRestore)
{
    SetEcoValues(m_device);
    // The first command is accepted and the second times out, so VDO is never sent. The flag must
    // still be 1, because one feature is already off and the caller has to put it back.
    m_device.Reply("OK");
    m_device.Fail(kCommandTimeout);
    int switched = 0;
    EXPECT_EQ(m_control.SuspendDisturbingFeatures(&m_device, &switched), kCommandTimeout);
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(m_device.sent.size(), 2u);
    EXPECT_EQ(m_log.Lines().size(), 0u);

    ScriptedPellarDevice silent{10};
    SetEcoValues(silent);
    silent.Fail(kCommandTimeout);
    EXPECT_EQ(m_control.SuspendDisturbingFeatures(&silent, &switched), kCommandTimeout);
    // The flag still held 1 from the first display; with no command accepted there is nothing to
    // undo, so it is reset.
    EXPECT_EQ(switched, 0);
}

// Takes the place of the reader that fetches eco values, counts its calls and returns a preset
// result. On success it fills in the eco mode alone; a negative result leaves the device as it
// was.
struct FakeEcoReader : FakeCacheControl {
    int ReadEcoSettings(CDisplayDevice* device) override
    {
        ++calls;
        if (result >= 0)
            static_cast<CPellarDisplayDevice*>(device)->SetEcoMode(1);
        return result;
    }
    int calls = 0;
    int result = 0;
};

TEST_F(PellarMeasure, SuspendReadsTheMissingEcoValuesFirst)
{
    FakeEcoReader reader;
    // Registers a pointer to a local object in a setting that outlives this test.
    SetGenerationCacheControls(nullptr, &reader);
    CommandInfoList list;
    int switched = 0;
    EXPECT_EQ(m_control.AppendSuspendCommands(&m_device, &switched, list), 0);
    EXPECT_EQ(reader.calls, 1);
    EXPECT_EQ(switched, 1);
    // The fake supplied only the eco mode, so other values are still missing and the next call
    // reads again. A failed read passes its code on and leaves the list empty.
    reader.result = kCommandTimeout;
    CommandInfoList failed;
    EXPECT_EQ(m_control.AppendSuspendCommands(&m_device, &switched, failed), kCommandTimeout);
    EXPECT_TRUE(failed.empty());
    // Must run before the reader goes out of scope. The checks above are EXPECTs, which carry on
    // after a failure; an ASSERT would return early and leave the pointer behind.
    SetGenerationCacheControls(nullptr, nullptr);
}

TEST_F(PellarMeasure, BracketAndScreenPatternFrames)
{
    // Five replies match the five commands exactly. The later StartCalibration finds the queue
    // empty, which the scripted device reports as a timeout.
    for (int i = 0; i < 5; ++i)
        m_device.Reply("OK");
    EXPECT_EQ(m_control.StartCalibration(&m_device), 0);
    EXPECT_EQ(m_control.EndCalibration(&m_device), 0);
    EXPECT_EQ(m_control.ClearOnScreenDisplay(&m_device), 0);
    EXPECT_EQ(m_control.SetScreenPattern(&m_device, true), 0);
    EXPECT_EQ(m_control.SetScreenPattern(&m_device, false), 0);
    const std::vector<std::string> expected{Framed("VWB:CAL1"), Framed("VWB:CAL0"), Framed("VDO"),
                                            Framed("OSP:PTN08"), Framed("OSP:PTN00")};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m_device.SentText(i), expected[i]);
    EXPECT_EQ(m_control.StartCalibration(nullptr), E_POINTER);
    EXPECT_EQ(m_control.StartCalibration(&m_device), kCommandTimeout);
    // Only the timeout is logged; the null device is turned away without a line.
    EXPECT_EQ(m_log.Lines().size(), 1u);
}

}  // namespace
