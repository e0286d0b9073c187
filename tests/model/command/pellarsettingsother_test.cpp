// Backup input, energy, signal, clock, sound and picture geometry of the second-generation
// controller against a scripted transport.

#include "tests/model/command/pellartestsupport.h"

#include "platform/hresult.h"

namespace {

using Control = CDisplayCommandControlPellarEx;

// Runs the controller over LAN settings against a device that plays back queued replies and
// records what was sent. The scoped model, connection mode and clock are declared before the
// device, so they are in force when it is constructed and outlive it.
class PellarOther : public ::testing::Test {
protected:
    explicit PellarOther(int modelType = 5) : m_modelType(modelType), m_device(modelType) {}

    // Gives the last request without its first and last character, the frame around the text, so
    // tests can compare plain command text. With nothing sent it returns an empty string.
    std::string LastSent() const
    {
        if (m_device.sent.empty())
            return {};
        const std::string text = m_device.SentText(m_device.sent.size() - 1);
        return text.substr(1, text.size() - 2);
    }

    // Runs one setter against an acknowledging display; what was sent ("" for nothing).
    std::string SendSet(int (Control::*set)(CDisplayDevice*, int), int value, int result = 0)
    {
        // Both lists are emptied first. Otherwise a setter that sends nothing would seem to have
        // sent the previous request, and the "OK" it left unused would still be queued for the
        // next call.
        m_device.sent.clear();
        m_device.replies.clear();
        m_device.Reply("OK");
        EXPECT_EQ((m_control.*set)(&m_device, value), result);
        return LastSent();
    }

    ScopedModelType m_modelType;
    ScopedConnectionMode m_mode{kConnectionModeLan};
    FakeClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    ScriptedPellarDevice m_device;
    CapturedLog m_log{{&m_device}};
    CDisplayCommandControlPellarEx& m_control = theDisplayCommandControlPellar;
};

// Backup input.

TEST_F(PellarOther, BackupInputRequests)
{
    // Inputs 5 and 7 go out as "DP1" and "DV1" behind the mode name "QIC", with the flag 1 at the
    // end. After the acknowledgement the mode and both inputs are in the device.
    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetInputChangeModeQuick(&m_device, 5, 7, 1), 0);
    EXPECT_EQ(LastSent(), "SBI:QICDP1DV11");
    EXPECT_EQ(m_device.GetInputChangeMode(), InputChangeMode(1));
    EXPECT_EQ(m_device.GetPrimaryBackupInput(), BackupInputSource(5));
    EXPECT_EQ(m_device.GetSecondaryBackupInput(), BackupInputSource(7));

    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetInputChangeModeOff(&m_device, 1), 0);
    EXPECT_EQ(LastSent(), "SBI:OFFNONNON1");
    EXPECT_EQ(m_device.GetInputChangeMode(), InputChangeMode(0));
    // Switching off files an entry of (0, 0) for mode 0 and leaves the entry of mode 1, checked
    // below, at 5 and 7.
    EXPECT_EQ(m_device.GetBackupInputSetting(0), std::make_pair(std::optional<int>(0), std::optional<int>(0)));
    EXPECT_EQ(m_device.GetAutoSwitchBackMode(), 1);
    EXPECT_EQ(m_device.GetBackupInputSetting(1), std::make_pair(std::optional<int>(5), std::optional<int>(7)));

    // The sent digit is one above the value, so 1 goes out as "CHM2". The out-of-range 7 is sent
    // as "CHM1", as 0 would be, and is not stored.
    EXPECT_EQ(SendSet(&Control::SetChangingMode, 7), "SBI:CHM1");
    EXPECT_FALSE(m_device.GetChangingMode().has_value());
    EXPECT_EQ(SendSet(&Control::SetChangingMode, 1), "SBI:CHM2");
    EXPECT_EQ(SendSet(&Control::SetInputChangeMode, 3), "SBI:ON");
    // Mode 4 has no command text: the call fails before sending and writes the one log line
    // counted below.
    EXPECT_EQ(SendSet(&Control::SetInputChangeMode, 4, -1), "");
    EXPECT_EQ(m_log.Lines().size(), 1u);

    m_device.sent.clear();
    // Secondary input 18 is refused, so the whole command fails with -1 and nothing is sent,
    // although primary input 2 is accepted elsewhere.
    EXPECT_EQ(m_control.SetInputChangeModeNormal(&m_device, 2, 18, 1), -1);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 1u);
}

// A detail getter succeeds when the reply names its own mode. Asked for the quick details while
// the display reports "ON", it gives -700 instead of the inputs of another mode.
TEST_F(PellarOther, BackupInputRepliesAnswerOnlyTheDisplaysMode)
{
    using Detail = int (Control::*)(CDisplayDevice*, int*, int*, int*);
    struct Case {
        const char* reply;
        Detail get;  // null: the mode getter
        int result;
        // The mode getter fills just the first value. In "ON HM1HM20" the mode name is padded to
        // three characters, so the inputs are read as "HM1" and "HM2", with 0 as the flag.
        // "NORSL1NON" has no flag at all and reads as 0.
        std::array<int, 3> values;
    } const cases[] = {
        {"QBI:ON HM1HM20", nullptr, 0, {3, 0, 0}},
        {"QBI:ON HM1HM20", &Control::GetInputChangeModeOn, 0, {1, 2, 0}},
        {"QBI:ON HM1HM20", &Control::GetInputChangeModeQuick, -700, {}},
        {"QBI:QICDP1DV11", &Control::GetInputChangeModeQuick, 0, {5, 7, 1}},
        {"QBI:NORSL1XYZ1", &Control::GetInputChangeModeNormal, -700, {}},
        {"QBI:NORSL1NON", &Control::GetInputChangeModeNormal, 0, {17, 0, 0}},
        {"QBI:XYZ", nullptr, -700, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        std::array<int, 3> values{};
        const int result = c.get == nullptr ? m_control.GetInputChangeMode(&m_device, &values[0])
                                            : (m_control.*c.get)(&m_device, &values[0], &values[1], &values[2]);
        EXPECT_EQ(result, c.result);
        // The values are compared on success alone; after a failure the test makes no demand on
        // them.
        if (result == 0) {
            EXPECT_EQ(values, c.values);
        }
        // Lines() gives what was logged since it was last called: a row that fails expects 1 and
        // the good row after it expects 0 again. Calling it elsewhere in the loop would upset this
        // count.
        EXPECT_EQ(m_log.Lines().size(), result < 0 ? 1u : 0u);
    }

    // After "OFFNONNON" one character is left for the flag, so "12" is too long and "OFF" in its
    // place fails. "OFFNON" ends before the flag.
    struct OffCase {
        const char* reply;
        int result;
        int flag;
    // The reply's "O" rule is the parser's: the whole parameter begins with it.
    } const offCases[] = {{"QBI:OFFNONNON1", 0, 1},
                          {"QBI:OFFOFFOFFOFF", 0, 0},
                          {"QBI:OFFNONNONOFF", -700, 0},
                          {"QBI:OFFNONNON12", -700, 0},
                          {"QBI:OFFNON", -700, 0}};
    for (const OffCase& c : offCases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        // Starts at 9, which no row expects, so a getter that returns 0 without writing the flag
        // is caught.
        int flag = 9;
        EXPECT_EQ(m_control.GetInputChangeModeOff(&m_device, &flag), c.result);
        if (c.result == 0) {
            EXPECT_EQ(flag, c.flag);
        }
    }
    // The reply uses the same shift as the request: "CHM2" reads as 1.
    m_device.Reply("QBI:CHM2");
    int changing = 0;
    EXPECT_EQ(m_control.GetChangingMode(&m_device, &changing), 0);
    EXPECT_EQ(changing, 1);
}

TEST_F(PellarOther, OfflineBackupDetailsFillTheirModeEntryOnly)
{
    // Replaces the fixture's LAN mode for the rest of the test; from here setters write to the
    // device model and getters answer from it.
    ScopedConnectionMode offline(kConnectionModeOffline);
    EXPECT_EQ(m_control.SetInputChangeModeNormal(&m_device, 2, 3, 1), 0);
    EXPECT_EQ(m_device.GetBackupInputSetting(2), std::make_pair(std::optional<int>(2), std::optional<int>(3)));
    // Storing details for mode 2 does not select that mode, and with no mode held the flag is not
    // stored either. That is why the getter below has no full answer and returns E_UNEXPECTED.
    EXPECT_FALSE(m_device.GetInputChangeMode().has_value());
    EXPECT_FALSE(m_device.GetAutoSwitchBackMode().has_value());
    int primary = 0, secondary = 0, flag = 0;
    EXPECT_EQ(m_control.GetInputChangeModeNormal(&m_device, &primary, &secondary, &flag), E_UNEXPECTED);
    // No mode is held at this point, yet the result is E_POINTER, so the null pointer is checked
    // before the held state.
    EXPECT_EQ(m_control.GetInputChangeModeQuick(&m_device, &primary, nullptr, &flag), E_POINTER);

    // With a mode held, the same detail call also keeps the flag, and the normal getter answers 2,
    // 3 and 1 even though the held mode is 1.
    EXPECT_EQ(m_control.SetInputChangeMode(&m_device, 1), 0);
    EXPECT_EQ(m_control.SetInputChangeModeNormal(&m_device, 2, 3, 1), 0);
    EXPECT_EQ(m_control.GetInputChangeModeNormal(&m_device, &primary, &secondary, &flag), 0);
    EXPECT_EQ(std::make_tuple(primary, secondary, flag), std::make_tuple(2, 3, 1));
    // The mode is 1, the quick one, but its entry was never filled, so there is nothing to answer
    // with.
    EXPECT_EQ(m_control.GetInputChangeModeQuick(&m_device, &primary, &secondary, &flag), E_UNEXPECTED);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Posted(), 0);
}

// Energy.

TEST_F(PellarOther, EnergySettersSendOnlyOnChange)
{
    struct Case {
        int (Control::*set)(CDisplayDevice*, int);
        std::optional<int> (CPellarDisplayDevice::*cached)() const;
        // Writes the device model directly, without a command, so a test can make the held value
        // differ from the one about to be set.
        void (CPellarDisplayDevice::*store)(int);
        const char* sentForOne;
    } const cases[] = {
        {&Control::SetHDMIPowerManagement, &CPellarDisplayDevice::GetHDMIPowerManagement,
         &CPellarDisplayDevice::SetHDMIPowerManagement, "SSU:D1H1"},
        {&Control::SetVeltrunkPowerManagement, &CPellarDisplayDevice::GetVELTRUNKPowerManagement,
         &CPellarDisplayDevice::SetVELTRUNKPowerManagement, "SSU:D1L1"},
        {&Control::SetPCPowerManagement, &CPellarDisplayDevice::GetPCPowerManagement,
         &CPellarDisplayDevice::SetPCPowerManagement, "SSU:DPM1"},
        {&Control::SetEcoMode, &CPellarDisplayDevice::GetEcoMode, &CPellarDisplayDevice::SetEcoMode, "SSU:ECS1"},
        {&Control::SetPowerSave, &CPellarDisplayDevice::GetPowerSave, &CPellarDisplayDevice::SetPowerSave,
         "SSU:ECO1"},
        {&Control::SetPcInputMode, &CPellarDisplayDevice::GetPcInputMode, &CPellarDisplayDevice::SetPcInputMode,
         "SSU:PCM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentForOne);
        EXPECT_EQ(SendSet(c.set, 1), c.sentForOne);
        EXPECT_EQ((m_device.*c.cached)(), 1);
        // The value just stored equals the one asked for, so nothing is sent and the call still
        // returns 0.
        EXPECT_EQ(SendSet(c.set, 1), "");
        (m_device.*c.store)(0);
        // The held value was put back to 0, so setting 1 is a change again and is sent.
        EXPECT_EQ(SendSet(c.set, 1), c.sentForOne);
    }
    // Outside the stored range: sent as on, not stored, so sent again.
    EXPECT_EQ(SendSet(&Control::SetDVI2PowerManagement, 5), "SSU:D2V1");
    EXPECT_FALSE(m_device.GetDVI2PowerManagement().has_value());
    EXPECT_EQ(SendSet(&Control::SetDVI2PowerManagement, 5), "SSU:D2V1");
    EXPECT_EQ(SendSet(&Control::SetEcoMode, 2), "SSU:ECS2");
    // Over a connection 3 is refused with -1 and logged. Offline, further down, the same value is
    // stored as it is, because no command has to be built for it.
    EXPECT_EQ(SendSet(&Control::SetStandbyPowerExtended, 3, -1), "");
    EXPECT_EQ(m_log.Lines().size(), 1u);
    ScopedConnectionMode offline(kConnectionModeOffline);
    EXPECT_EQ(m_control.SetStandbyPowerExtended(&m_device, 3), 0);
    EXPECT_EQ(m_device.GetStandbyPowerExtended(), 3);
}

// Replies are not all held to the same range: the eco mode passes on a 7 as it came, while the
// extended standby stops at 2 and the slot setting accepts 0 and 1.
TEST_F(PellarOther, EnergyReplies)
{
    struct Case {
        int (Control::*get)(CDisplayDevice*, int*);
        const char* reply;
        int result;
        int value;
    } const cases[] = {
        {&Control::GetEcoMode, "QSU:ECS7", 0, 7},
        {&Control::GetStandbyPowerExtended, "QSU:ESM2", 0, 2},
        {&Control::GetStandbyPowerExtended, "QSU:ESM3", -700, 0},
        {&Control::GetNoSignalPowerOff, "QSU:AOF1", 0, 1},
        {&Control::GetSLOTPowerManagement, "QSU:D1S2", -700, 0},
        {&Control::GetUSBCPowerManagement, "QSU:D1C0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        // Starts at a value no row expects, so an output that was never written cannot pass as a
        // correct answer.
        int value = -9;
        EXPECT_EQ((m_control.*c.get)(&m_device, &value), c.result);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
    }
}

class PellarOtherModel29 : public PellarOther {
protected:
    PellarOtherModel29() : PellarOther(29) {}
};

// On this model the setting is skipped rather than refused: both calls return 0, nothing is sent
// and nothing is stored.
TEST_F(PellarOtherModel29, PowerSaveIsSkippedWithoutTheFeature)
{
    EXPECT_EQ(SendSet(&Control::SetPowerSave, 1), "");
    EXPECT_FALSE(m_device.GetPowerSave().has_value());
    int value = 9;
    // The setter left its "OK" unused, so it is removed here before the getter runs.
    m_device.replies.clear();
    EXPECT_EQ(m_control.GetPowerSave(&m_device, &value), 0);
    // The getter overwrites the 9 with 0, so a caller sees the feature as off.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(m_device.sent.empty());
}

// Both models return the timeout to the caller. The difference lies in the log: model 9 posts one
// entry for the failed read and one for the failed set, model 8 posts none.
TEST(PellarOtherModels, LongReachLinkFailureIsLoggedExceptOnModel8)
{
    for (const int modelType : {8, 9}) {
        SCOPED_TRACE(modelType);
        ScopedModelType model(modelType);
        ScopedConnectionMode mode(kConnectionModeLan);
        ScriptedPellarDevice device(modelType);
        CapturedLog log({&device});
        device.Fail(kCommandTimeout);
        int value = 0;
        EXPECT_EQ(theDisplayCommandControlPellar.GetVeltrunkPowerManagement(&device, &value), kCommandTimeout);
        // A scripted failure serves one call, so the setter needs its own.
        device.Fail(kCommandTimeout);
        EXPECT_EQ(theDisplayCommandControlPellar.SetVeltrunkPowerManagement(&device, 1), kCommandTimeout);
        EXPECT_EQ(log.Posted(), modelType == 8 ? 0 : 2);
        // A link failure is not remembered: the next read asks the display again and takes its
        // answer.
        device.Reply("QSU:D1L1");
        EXPECT_EQ(theDisplayCommandControlPellar.GetVeltrunkPowerManagement(&device, &value), 0);
        EXPECT_EQ(value, 1);
    }
}

// Signal, on-screen display, clock and sound.

TEST_F(PellarOther, SignalClockAndSoundRequests)
{
    m_device.SelectFirstInputAndMode();
    // The rows hold three kinds of input: values with their own text, such as -1 for "AT" or 5
    // padded to "05"; values other than 0 sent as on, such as an audio mute of 4; and values
    // refused before sending, with an empty text.
    struct Case {
        int (Control::*set)(CDisplayDevice*, int);
        int value;
        int result;
        const char* sent;
    } const cases[] = {
        {&Control::SetPowerOnScreenDelay, -1, 0, "OSP:POD"
                                                 "AT"},
        {&Control::SetPowerOnScreenDelay, 5, 0, "OSP:POD05"},
        {&Control::SetPowerOnScreenDelay, 100, -1, ""},
        {&Control::SetAudioMute, 1, 0, "AMT:1"},
        {&Control::SetAudioMute, 4, 0, "AMT:1"},
        {&Control::SetYUVRGBinSelect, 1, 0, "SSU:DYRRGB"},
        {&Control::SetVeltrunkOutSelect, 3, 0, "SSU:VKODP1"},
        {&Control::SetVeltrunkOutSelect, 7, -1, ""},
        {&Control::SetOsdLanguage, 8, 0, "SSU:LNGRUS"},
        {&Control::SetPresentDay, 7, 0, "TIM:DAYEVD"},
        {&Control::SetLocalDimming, 2, 0, "OSP:LDM1"},
        {&Control::SetOnScreenDisplay, 2, 0, "OSP:OSD2"},
        {&Control::SetNoSignalImageFunction, 0, 0, "SCI:NIM0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(SendSet(c.set, c.value, c.result), c.sent);
    }
    // The row with 4 was sent as 1, and the device still holds 1.
    EXPECT_EQ(m_device.GetAudioMute(), 1);
    EXPECT_EQ(m_device.GetYUVRGBinSelect(), 1);
    EXPECT_EQ(m_device.GetOsdLanguage(), OSDLanguage(8));
    // Day 7, display setting 2 and the image function were all acknowledged, yet the device holds
    // none of them: a command that went through is not always stored.
    EXPECT_FALSE(m_device.GetPresentDay().has_value());
    EXPECT_FALSE(m_device.GetOnScreenDisplay().has_value());
    EXPECT_FALSE(m_device.GetNoSignalImageFunction().has_value());
    // Local dimming that went through is the display's state (on for 2), the one to fall back on.
    EXPECT_EQ(m_device.GetLocalDimmingState(), 1);
    // One line each for the refused delay of 100 and the refused output 7.
    EXPECT_EQ(m_log.Lines().size(), 2u);

    m_device.Reply("OK");
    // A fixed 0 follows "NOW", then hour and minute with two digits each: 9 and 5 give "0" and
    // "0905".
    EXPECT_EQ(m_control.SetPresentTime(&m_device, 9, 5), 0);
    EXPECT_EQ(LastSent(), "TIM:NOW00905");
    m_device.Reply("OK");
    // Hour 24 is sent but lies outside what the device stores, so the hour held below is still the
    // 9 from the call before.
    EXPECT_EQ(m_control.SetPresentTime(&m_device, 24, 0), 0);
    EXPECT_EQ(LastSent(), "TIM:NOW02400");
    EXPECT_EQ(m_device.GetPresentHour(), 9);
    m_device.Reply("OK");
    EXPECT_EQ(m_control.SetDateAndTime(&m_device, 2024, 3, 15, 9, 30), 0);
    EXPECT_EQ(LastSent(), "TIM:DAT202403150930");
    EXPECT_EQ(m_device.GetPresentDate(), 15);
}

// This model refuses the date with -1 before anything is sent. Unlike other refused values it
// leaves no log entry.
TEST(PellarOtherModels, DateAndTimeIsNotSentToModel13)
{
    ScopedModelType model(13);
    ScopedConnectionMode mode(kConnectionModeLan);
    ScriptedPellarDevice device(13);
    CapturedLog log({&device});
    EXPECT_EQ(theDisplayCommandControlPellar.SetDateAndTime(&device, 2024, 3, 15, 9, 30), -1);
    EXPECT_TRUE(device.sent.empty());
    EXPECT_EQ(log.Posted(), 0);
}

// How strictly a reply is read depends on the setting: "SUNDAY" is accepted for its first three
// letters, while "QAM:10" fails for its extra character. A display setting of 2 reads as 0, so the
// getter does not return what the setter sent.
TEST_F(PellarOther, SignalClockAndSoundReplies)
{
    struct Case {
        int (Control::*get)(CDisplayDevice*, int*);
        const char* reply;
        int result;
        int value;
    } const cases[] = {
        {&Control::GetPresentDay, "QIM:DAYEVD", 0, 7},
        {&Control::GetPresentDay, "QIM:DAYSUNDAY", 0, 6},
        {&Control::GetPowerOnScreenDelay, "QSP:POD05", 0, 5},
        {&Control::GetPowerOnScreenDelay, "QSP:PODAT", 0, -1},
        {&Control::GetPowerOnScreenDelay, "QSP:PODA1", -700, 0},
        {&Control::GetAudioMute, "QAM:1", 0, 1},
        {&Control::GetAudioMute, "QAM:10", -700, 0},
        {&Control::GetOnScreenDisplay, "QSP:OSD2", 0, 0},
        {&Control::GetOnScreenDisplay, "QSP:OSD1", 0, 1},
        {&Control::GetNoSignalImageFunction, "QCI:NIMX", -700, 0},
        {&Control::GetVeltrunkOutSelect, "QSU:VKODV2", 0, 6},
        {&Control::GetOsdLanguage, "QSU:LNGJPN", 0, 7},
        {&Control::GetYUVRGBinSelect, "QSU:DYRAUT", 0, 2},
        {&Control::GetPcInputMode, "QSU:PCM2", -700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        int value = -9;
        EXPECT_EQ((m_control.*c.get)(&m_device, &value), c.result);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
    }

    m_device.Reply("QIM:NOW00905");
    int hour = 0, minute = 0;
    EXPECT_EQ(m_control.GetPresentTime(&m_device, &hour, &minute), 0);
    EXPECT_EQ(std::make_pair(hour, minute), std::make_pair(9, 5));
    // Checks the question as well as the answer: the query carries the item name with no value
    // behind it.
    EXPECT_EQ(m_device.SentText(m_device.sent.size() - 1), Framed("QIM:NOW"));

    // The second date has a letter in its month and the third ends after the hour. Both fail as a
    // whole with -700.
    struct DateCase {
        const char* reply;
        int result;
    } const dates[] = {{"QIM:DAT202403150930", 0}, {"QIM:DAT2024" "1A" "150930", -700}, {"QIM:DAT2024031509", -700}};
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        std::array<int, 5> values{};
        EXPECT_EQ(m_control.GetDateAndTime(&m_device, &values[0], &values[1], &values[2], &values[3], &values[4]),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(values, (std::array<int, 5>{2024, 3, 15, 9, 30}));
        }
    }
}

// Offline getters differ when nothing is held: the no-signal image function answers 1, while the
// time and the YUV/RGB selection return E_UNEXPECTED.
TEST_F(PellarOther, OfflineSignalAndClockAnswers)
{
    ScopedConnectionMode offline(kConnectionModeOffline);
    EXPECT_EQ(m_control.SetOnScreenDisplay(&m_device, 2), 0);
    EXPECT_EQ(m_device.GetOnScreenDisplay(), 2);
    int value = 9;
    EXPECT_EQ(m_control.GetOnScreenDisplay(&m_device, &value), 0);
    // The device holds 2, but the getter gives 0, the same conversion it applies to a reply of
    // "OSD2".
    EXPECT_EQ(value, 0);
    EXPECT_EQ(m_control.GetNoSignalImageFunction(&m_device, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(m_control.GetOnScreenDisplay(&m_device, nullptr), E_POINTER);

    int hour = 0, minute = 0;
    EXPECT_EQ(m_control.GetPresentTime(&m_device, &hour, &minute), E_UNEXPECTED);
    EXPECT_EQ(m_control.SetPresentTime(&m_device, 9, 30), 0);
    EXPECT_EQ(m_control.GetPresentTime(&m_device, &hour, &minute), 0);
    EXPECT_EQ(std::make_pair(hour, minute), std::make_pair(9, 30));
    // Offline there is no range check on the time, so 99 is stored as given.
    EXPECT_EQ(m_control.SetPresentTime(&m_device, 99, 99), 0);
    EXPECT_EQ(m_device.GetPresentHour(), 99);
    EXPECT_EQ(m_control.GetYUVRGBinSelect(&m_device, &value), E_UNEXPECTED);
    // Offline the 7 is kept unchanged, whereas over a connection a value of 2 is sent and stored
    // as 1.
    EXPECT_EQ(m_control.SetLocalDimming(&m_device, 7), 0);
    EXPECT_EQ(m_device.GetLocalDimmingState(), 7);
    EXPECT_TRUE(m_device.sent.empty());
}

// Picture geometry.

TEST_F(PellarOther, GeometryRequestsKeepTheirSignAndStoreOnlyTheStoredRange)
{
    // Positions and sizes take four characters: a minus sign or a 0, then three digits, so 110
    // becomes "0110" and -5 becomes "-005". The dot clock has two, so -5 becomes "-5".
    struct Case {
        int (Control::*set)(CDisplayDevice*, int);
        int value;
        int result;
        const char* sent;
    } const cases[] = {
        {&Control::SetVerticalSize, -124, 0, "DGE:VSZ-124"},
        {&Control::SetVerticalSize, -125, -1, ""},
        {&Control::SetHorizontalPosition, 110, 0, "DGE:HPO0110"},
        {&Control::SetHorizontalPosition, -5, 0, "DGE:HPO-005"},
        {&Control::SetVerticalPosition, 7, 0, "DGE:VPO0007"},
        {&Control::SetHorizontalSize, 125, -1, ""},
        {&Control::SetClockPhase, 40, 0, "DGE:CLK40"},
        {&Control::SetDotClock, -5, 0, "DGE:DCL-5"},
        {&Control::SetDotClock, 64, -1, ""},
        {&Control::Set11PixelMode, 3, 0, "DGE:DBD1"},
        {&Control::SetOverScan, 0, 0, "DGE:OVS0"},
    };
    for (const Case& c : cases) {
        // Refused rows share an empty text, so the value is added to tell them apart in a failure
        // message.
        SCOPED_TRACE(std::to_string(c.value) + c.sent);
        EXPECT_EQ(SendSet(c.set, c.value, c.result), c.sent);
    }
    // What may be sent is wider than what is stored: a vertical size of -124 and a clock phase of
    // 40 go to the display but leave the device empty.
    EXPECT_FALSE(m_device.GetVerticalSize().has_value());
    EXPECT_EQ(m_device.GetHorizontalPosition(), -5);
    EXPECT_EQ(m_device.GetVerticalPosition(), 7);
    EXPECT_FALSE(m_device.GetClockPhase().has_value());
    EXPECT_EQ(m_device.GetDotClock(), -5);
    EXPECT_FALSE(m_device.Get11PixelMode().has_value());
    EXPECT_EQ(m_device.GetOverScan(), 0);
    // The three lines come from the values one step past the limit: sizes of -125 and 125, and a
    // dot clock of 64.
    EXPECT_EQ(m_log.Lines().size(), 3u);
}

// The sign place must be there and must be a 0 or a minus: "HPO124" and "HPO+012" fail, while
// "HPO0124" reads as 124. The dot clock goes down to -5, and the clock phase takes no negative
// value.
TEST_F(PellarOther, GeometryReplies)
{
    struct Case {
        int (Control::*get)(CDisplayDevice*, int*);
        const char* reply;
        int result;
        int value;
    } const cases[] = {
        {&Control::GetHorizontalPosition, "QGE:HPO-124", 0, -124},
        {&Control::GetHorizontalPosition, "QGE:HPO0124", 0, 124},
        {&Control::GetHorizontalPosition, "QGE:HPO0125", -700, 0},
        {&Control::GetHorizontalPosition, "QGE:HPO124", -700, 0},
        {&Control::GetHorizontalPosition, "QGE:HPO+012", -700, 0},
        {&Control::GetVerticalSize, "QGE:VSZ-012", 0, -12},
        {&Control::GetDotClock, "QGE:DCL-5", 0, -5},
        {&Control::GetDotClock, "QGE:DCL09", 0, 9},
        {&Control::GetDotClock, "QGE:DCL-6", -700, 0},
        {&Control::GetClockPhase, "QGE:CLK63", 0, 63},
        {&Control::GetClockPhase, "QGE:CLK64", -700, 0},
        {&Control::GetClockPhase, "QGE:CLK-5", -700, 0},
        {&Control::Get11PixelMode, "QGE:DBD1", 0, 1},
        {&Control::GetOverScan, "QGE:OVS2", -700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        int value = -9;
        EXPECT_EQ((m_control.*c.get)(&m_device, &value), c.result);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
        // A reply that does not parse is logged once, and a good one not at all.
        EXPECT_EQ(m_log.Lines().size(), c.result < 0 ? 1u : 0u);
    }
}

// Progress comes back as the return value: 3 for "NW", 2 for "OF", 0 for "OK", and 1 with a log
// line for anything else, including a reply about another item. Callers must not treat each
// nonzero result as a failure.
TEST_F(PellarOther, AutoSetupProgressIsTheResult)
{
    m_device.Reply("OK");
    EXPECT_EQ(m_control.AutoSetup(&m_device), 0);
    EXPECT_EQ(LastSent(), "DGE:ASU1");
    struct Case {
        const char* reply;
        int result;
        size_t logLines;
    } const cases[] = {{"QGE:ASUNW", 3, 0}, {"QGE:ASUOF", 2, 0}, {"QGE:ASUOK", 0, 0},
                       {"QGE:ASUXY", 1, 1}, {"QGE:CLK00", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        int value = 42;
        EXPECT_EQ(m_control.GetAutoSetup(&m_device, &value), c.result);
        // Over a connection the output stays untouched, even when the setup is done, so the 42
        // must survive.
        EXPECT_EQ(value, 42);
        EXPECT_EQ(m_log.Lines().size(), c.logLines);
    }
    m_device.Fail(kCommandTimeout);
    int value = 0;
    // A transport error is passed on unchanged and does not become the 1 used for an unreadable
    // reply.
    EXPECT_EQ(m_control.GetAutoSetup(&m_device, &value), kCommandTimeout);
    EXPECT_EQ(m_log.Lines().size(), 1u);

    ScopedConnectionMode offline(kConnectionModeOffline);
    // The queries above have filled the list, so it is emptied to let the last check cover the
    // offline calls alone.
    m_device.sent.clear();
    EXPECT_EQ(m_control.AutoSetup(&m_device), 0);
    value = 42;
    EXPECT_EQ(m_control.GetAutoSetup(&m_device, &value), 0);
    // Offline is the case where the output is written: the setup counts as done at once and the
    // value becomes 0.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(m_device.sent.empty());
}

}  // namespace
