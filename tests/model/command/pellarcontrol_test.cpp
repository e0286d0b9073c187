// The second-generation controller against a scripted transport: frames, reply decoding, what
// is stored, the offline answers and the one log call per failure.

#include "tests/model/command/pellartestsupport.h"

#include "platform/hresult.h"

namespace {

// Runs the controller against a scripted display in LAN mode and compares return codes, sent
// frames, stored values and log lines. The fixture sets model 5, display ID 5 and a first input
// and mode; a test queues replies or failures in the order the controller will consume them and
// then makes its calls. A derived fixture switches to offline mode, where getters answer from the
// device object and setters only store. Throughout, failures found in the arguments return an
// HRESULT without a log line, while failures in building a frame, in transport or in decoding are
// logged once.
class PellarControl : public ::testing::Test {
protected:
    PellarControl()
    {
        // The ID is what puts "AD94;RAD:005;" in front of the requests expected below.
        m_device.SetDisplayId(5);
        m_device.SelectFirstInputAndMode();
    }

    ScopedModelType m_modelType{5};
    ScopedConnectionMode m_mode{kConnectionModeLan};
    FakeClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    ScriptedPellarDevice m_device;
    // Takes the address of m_device, so it has to be declared after it.
    CapturedLog m_log{{&m_device}};
    CDisplayCommandControlPellarEx& m_control = theDisplayCommandControlPellar;
};

TEST_F(PellarControl, BacklightQueryCarriesTheDisplayIdPrefix)
{
    // The reply repeats the address prefix here, while later tests reply without it. The getter
    // accepts both.
    m_device.Reply("AD94;RAD:005;QPC:BLT050");
    int value = 0;
    EXPECT_EQ(m_control.GetBackLight(&m_device, &value), 0);
    EXPECT_EQ(value, 50);
    ASSERT_EQ(m_device.sent.size(), 1u);
    EXPECT_EQ(m_device.SentText(0), Framed("AD94;RAD:005;QPC:BLT"));
    EXPECT_EQ(m_log.Posted(), 0);
}

TEST_F(PellarControl, BacklightRepliesDecodeByTheirFirstThreeCharacters)
{
    struct Case {
        const char* reply;
        int result;
        int value;
        // Rows with a longer tail still succeed because three characters after the echoed command
        // decide: 0501 reads as 50 and DEFX as DEF, which becomes -1. Two digits, a letter among
        // the digits or the echo of another command give -700.
        int logLines;
    } const cases[] = {
        {"QPC:BLT050", 0, 50, 0},  {"QPC:BLT0501", 0, 50, 0}, {"QPC:BLTDEF", 0, -1, 0},
        {"QPC:BLTDEFX", 0, -1, 0}, {"QPC:BLT05", -700, 7, 1}, {"QPC:BLT0A5", -700, 7, 1},
        {"QPC:PIC050", -700, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        int value = 7;
        EXPECT_EQ(m_control.GetBackLight(&m_device, &value), c.result);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
        // Lines() hands out what was logged since its last call, so successive failing rows each
        // expect 1 and not a growing total.
        EXPECT_EQ(m_log.Lines().size(), static_cast<size_t>(c.logLines));
    }
}

TEST_F(PellarControl, DisplayIdOver100SendsNothingAndFails)
{
    // 100 is the highest ID that can be addressed. With 101 the prefix cannot be built, so the
    // getter fails before anything reaches the transport.
    m_device.SetDisplayId(101);
    int value = 0;
    EXPECT_EQ(m_control.GetBackLight(&m_device, &value), -1);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 1u);
}

TEST_F(PellarControl, DeviceWithoutIdOrIdZeroGetsNoPrefix)
{
    ScriptedPellarDevice plain;
    plain.SetDisplayId(0);
    plain.Reply("QPW:1");
    int state = 0;
    EXPECT_EQ(m_control.GetPowerState(&plain, &state), 0);
    // The digit in the reply is not the state itself: 1 on the wire is reported as 2, and PowerOff
    // stores 1.
    EXPECT_EQ(state, 2);
    EXPECT_EQ(plain.SentText(0), Framed("QPW"));
}

TEST_F(PellarControl, NetworkFailureIsReturnedAndLoggedOnceNamingTheDisplay)
{
    m_device.Fail(kCommandTimeout);
    int value = 0;
    EXPECT_EQ(m_control.GetContrast(&m_device, &value), kCommandTimeout);
    const auto lines = m_log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The line names the display by its ID, then the failed operation, then the reason. A search
    // is used because other text can come before the ID.
    EXPECT_NE(lines[0].find(" ID5 " + TextByKey("Error.Pellar.GetContrast") + " " +
                            TextByKey("Error.Pellar.NetworkTimeout")),
              std::string::npos)
        << lines[0];
}

TEST_F(PellarControl, ArgumentFailuresNeitherSendNorLog)
{
    int value = 0;
    EXPECT_EQ(m_control.GetBackLight(nullptr, &value), E_POINTER);
    EXPECT_EQ(m_control.GetBackLight(&m_device, nullptr), E_POINTER);
    EXPECT_EQ(m_control.SetRefineEnhancer(&m_device, 4), E_INVALIDARG);
    EXPECT_EQ(m_control.SetEnhanceLevel(&m_device, 2), E_INVALIDARG);
    // Gamma 5 and gamma 262 are both refused, but with different codes, so a caller cannot rely on
    // one code for a bad gamma.
    EXPECT_EQ(m_control.SetGamma(&m_device, 5), E_POINTER);
    EXPECT_EQ(m_control.SetGamma(&m_device, 262), E_INVALIDARG);
    // 0x03 is ETX, the byte that ends a frame, so it may not occur inside a name. The literal is
    // split because the B would otherwise be read as another hex digit.
    EXPECT_EQ(m_control.SetDisplayName(&m_device, "A\x03" "B"), E_INVALIDARG);
    CommandInfoList list;
    EXPECT_EQ(m_control.AppendAllSettingCommands(&m_device, nullptr, list, true), static_cast<int>(E_POINTER));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Posted(), 0);
}

TEST_F(PellarControl, SettersSendTheirFrameAndStoreOnlyAfterSuccess)
{
    m_device.Reply("VPC:BLT040");
    EXPECT_EQ(m_control.SetBackLight(&m_device, 40), 0);
    EXPECT_EQ(m_device.SentText(0), Framed("AD94;RAD:005;VPC:BLT040"));
    EXPECT_EQ(m_device.GetBackLight(), 40);

    // The transport's code comes back unchanged, and the stored 40 survives because the device is
    // written only after success.
    m_device.Fail(-712);
    EXPECT_EQ(m_control.SetBackLight(&m_device, 60), -712);
    EXPECT_EQ(m_device.GetBackLight(), 40);

    m_device.Reply("VPC:PICDEF");
    // -1 stands for the default: it travels as DEF, and no contrast number is stored for it.
    EXPECT_EQ(m_control.SetContrast(&m_device, -1), 0);
    EXPECT_EQ(m_device.SentText(2), Framed("AD94;RAD:005;VPC:PICDEF"));
    EXPECT_FALSE(m_device.GetContrast().has_value());

    // 101 fails while the frame is built, so the count of sent frames stays at 3. The two log
    // lines belong to this failure and to the -712 above.
    EXPECT_EQ(m_control.SetContrast(&m_device, 101), -1);
    EXPECT_EQ(m_device.sent.size(), 3u);
    EXPECT_EQ(m_log.Lines().size(), 2u);
}

TEST_F(PellarControl, PictureSetterWordsAndStoredRanges)
{
    using Set = int (CDisplayCommandControlPellarEx::*)(CDisplayDevice*, int);
    struct Case {
        Set set;
        int value;
        const char* frame;
    };
    // The number sent is often not the argument: enhance level 1 goes out as 2, colour enhancement
    // 5 and automatic name 5 as 1, test pattern 4 as C1 and gamma 261 as DC.
    const std::vector<Case> cases{
        {&CDisplayCommandControlPellarEx::SetDynamicContrast, 12, "VPC:DCO12"},
        {&CDisplayCommandControlPellarEx::SetEnhanceLevel, 1, "VPC:SHE2"},
        {&CDisplayCommandControlPellarEx::SetColorEnhancement, 5, "VPC:PAJ1"},
        {&CDisplayCommandControlPellarEx::SetBeamtagBacklight, 0, "BTG:BLT0"},
        {&CDisplayCommandControlPellarEx::SetColorMatchingTestPattern, 4, "CTP:CGPC1"},
        {&CDisplayCommandControlPellarEx::SetAutoDisplayName, 5, "SSU:ADN1"},
        {&CDisplayCommandControlPellarEx::SetGamma, 261, "VWB:GMMDC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Clearing keeps each case's frame at index 0.
        m_device.sent.clear();
        m_device.Reply(c.frame);
        const int result = (theDisplayCommandControlPellar.*c.set)(&m_device, c.value);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(m_device.sent.size(), 1u);
        EXPECT_EQ(m_device.SentText(0), Framed(std::string("AD94;RAD:005;") + c.frame));
    }
    EXPECT_FALSE(m_device.GetDynamicContrast().has_value());  // 12 is above the stored range
    // The command for 0 was sent with success, yet no value is stored for it.
    EXPECT_FALSE(m_device.GetBeamtagBacklight().has_value());
    EXPECT_EQ(m_device.GetColorMatchingTestPattern(), 4);
    EXPECT_EQ(m_device.GetGamma(), 261);
    m_device.Reply("POF");
    EXPECT_EQ(m_control.PowerOff(&m_device), 0);
    EXPECT_EQ(m_device.GetPowerState(), 1);
}

TEST_F(PellarControl, GammaOutsideGroupFourRefusesDc)
{
    // Replaces the fixture's model 5 for the rest of this test.
    ScopedModelType firstGroup(4);
    // The frame builder refuses "DC" on this model: -1, nothing sent, one log call.
    EXPECT_EQ(m_control.SetGamma(&m_device, 261), -1);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 1u);
    // 262 is refused by the argument check, before the frame builder is reached, so unlike 261 it
    // leaves no log line.
    EXPECT_EQ(m_control.SetGamma(&m_device, 262), E_INVALIDARG);
    EXPECT_EQ(m_log.Lines().size(), 0u);
    // The refusal works in both directions: a DC reply is not decoded on this model either, and
    // the out value is set to -1 instead of being left at 0.
    m_device.Reply("QWB:GMMDC");
    int value = 0;
    EXPECT_EQ(m_control.GetGamma(&m_device, &value), -700);
    EXPECT_EQ(value, -1);
}

TEST_F(PellarControl, GetterReplyForms)
{
    struct Case {
        int (CDisplayCommandControlPellarEx::*get)(CDisplayDevice*, int*);
        const char* query;
        const char* reply;
        int result;
        // Replies are mapped back to the setter's numbers: SHE2 gives 1, GMM24 gives 258 and CGPM1
        // gives 5. The reply PAJ2 is an error for GetColorEnhancement but level 2 for
        // GetColorEnhancementLevel, since both send the same query and read it differently. QPW:10
        // fails because of its extra digit, whereas trailing characters are accepted for the
        // backlight.
        int value;
    } const cases[] = {
        {&CDisplayCommandControlPellarEx::GetGamma, "QWB:GMM", "QWB:GMM24", 0, 258},
        {&CDisplayCommandControlPellarEx::GetGamma, "QWB:GMM", "QWB:GMMDC", 0, 261},
        {&CDisplayCommandControlPellarEx::GetGamma, "QWB:GMM", "QWB:GMM99", -700, 0},
        {&CDisplayCommandControlPellarEx::GetEnhanceLevel, "QPC:SHE", "QPC:SHE2", 0, 1},
        {&CDisplayCommandControlPellarEx::GetColorEnhancement, "QPC:PAJ", "QPC:PAJ2", -700, 0},
        {&CDisplayCommandControlPellarEx::GetColorEnhancementLevel, "QPC:PAJ", "QPC:PAJ2", 0, 2},
        {&CDisplayCommandControlPellarEx::GetBeamtagBacklight, "QBT:BLT", "QBT:BLT0", -700, 0},
        {&CDisplayCommandControlPellarEx::GetDynamicContrast, "QPC:DCO", "QPC:DCO07", 0, 7},
        {&CDisplayCommandControlPellarEx::GetColorMatchingTestPattern, "QTP:CGP", "QTP:CGPM1", 0, 5},
        {&CDisplayCommandControlPellarEx::GetColorMatchingTestPattern, "QTP:CGP", "QTP:CGPG0", 0, 0},
        {&CDisplayCommandControlPellarEx::GetMonitorUsedTime, "QST:PT", "QST:PT01234", 0, 1234},
        {&CDisplayCommandControlPellarEx::GetPowerState, "QPW", "QPW:10", -700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.sent.clear();
        m_device.Reply(c.reply);
        int value = 0;
        const int result = (theDisplayCommandControlPellar.*c.get)(&m_device, &value);
        EXPECT_EQ(result, c.result);
        // The query is checked for failing rows too, because the failure arises only when the
        // reply is decoded.
        EXPECT_EQ(m_device.SentText(0), Framed(std::string("AD94;RAD:005;") + c.query));
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(PellarControl, AmbientLightSensorSendsOnlyOnChange)
{
    // With 2 already stored, setting 2 returns success without a frame, which is why no reply is
    // queued for it. Only the change to 3 reaches the transport.
    m_device.SetAmbientLightSensor(2);
    EXPECT_EQ(m_control.SetAmbientLightSensor(&m_device, 2), 0);
    EXPECT_TRUE(m_device.sent.empty());
    m_device.Reply("SSU:ALS3");
    EXPECT_EQ(m_control.SetAmbientLightSensor(&m_device, 3), 0);
    EXPECT_EQ(m_device.SentText(0), Framed("AD94;RAD:005;SSU:ALS3"));
    EXPECT_EQ(m_device.GetAmbientLightSensor(), 3);
}

class PellarOffline : public PellarControl {
protected:
    // Constructed after the base fixture, so it overrides the LAN mode set there, and destroyed
    // before it, so the two modes are undone in reverse order.
    ScopedConnectionMode m_offline{kConnectionModeOffline};
};

TEST_F(PellarOffline, GettersAnswerFromTheCacheAndSettersOnlyStore)
{
    int value = 0;
    // Nothing has been stored yet, so there is no answer to give. After the setter has stored 70
    // the same getter succeeds.
    EXPECT_EQ(m_control.GetBackLight(&m_device, &value), static_cast<int>(E_UNEXPECTED));
    EXPECT_EQ(m_control.SetBackLight(&m_device, 70), 0);
    EXPECT_EQ(m_control.GetBackLight(&m_device, &value), 0);
    EXPECT_EQ(value, 70);
    // Offline, an out-of-range value is no error: 101 returns 0 but is not stored, while online it
    // gives -1. Likewise refine enhancer 4 is accepted here and is E_INVALIDARG online.
    EXPECT_EQ(m_control.SetContrast(&m_device, 101), 0);
    EXPECT_FALSE(m_device.GetContrast().has_value());
    EXPECT_EQ(m_control.SetRefineEnhancer(&m_device, 4), 0);
    EXPECT_EQ(m_control.PowerOff(&m_device), 0);
    EXPECT_EQ(m_device.GetPowerState(), 1);

    std::string text = "x";
    // The offline answer is an empty text with success, even though the fixture has set ID 5.
    EXPECT_EQ(m_control.GetDisplayId(&m_device, &text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(m_control.GetAutoDisplayName(&m_device, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(m_control.GetSerialNumber(&m_device, &text), static_cast<int>(E_UNEXPECTED));
    double h = 0;
    double v = 0;
    // One stored frequency is not enough; with the vertical one missing the whole call fails.
    m_device.SetHorizontalFrequency(67.5);
    EXPECT_EQ(m_control.GetFrequency(&m_device, &h, &v), static_cast<int>(E_UNEXPECTED));

    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Posted(), 0);
}

TEST_F(PellarOffline, GetterWithoutCurrentInputLeavesTheOutValue)
{
    // No input is selected on this device. The 9 shows that the failing getter does not touch the
    // out value.
    ScriptedPellarDevice bare;
    int value = 9;
    EXPECT_EQ(m_control.GetBackLight(&bare, &value), static_cast<int>(E_UNEXPECTED));
    EXPECT_EQ(value, 9);
}

TEST_F(PellarControl, ModelNameJoinsTheModelCodeAndTheVersion)
{
    struct Case {
        const char* model;
        const char* version;
        int result;
        // Row one yields "OV-", the "55" of the model code and the version's "pa" in upper case.
        // Row two yields "LX" and "ABCD", and reports 1 instead of 0, so callers must not treat a
        // non-zero result as failure.
        const char* name;
    } const cases[] = {
        {"QMN:55VA08", "QRV:V1.00 pa", 0, "OV-55PA"},
        {"QMN:LX-55XYZ", "QRV:V1.00 ABCD", 1, "LXABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device.sent.clear();
        // One call makes two queries, so the replies must be queued in this order, model code
        // first.
        m_device.Reply(c.model);
        m_device.Reply(c.version);
        std::string name;
        EXPECT_EQ(m_control.GetModelName(&m_device, &name), c.result);
        EXPECT_EQ(name, c.name);
        ASSERT_EQ(m_device.sent.size(), 2u);
        EXPECT_EQ(m_device.SentText(0), Framed("AD94;RAD:005;QMN"));
        EXPECT_EQ(m_device.SentText(1), Framed("AD94;RAD:005;QRV"));
    }
}

TEST_F(PellarControl, ModelNameFailureOfTheSecondQueryLeavesTheOutValue)
{
    // The first query succeeds and the second times out. No half-built name is handed out, and the
    // two-step operation still logs only one line.
    m_device.Reply("QMN:LX-55XYZ");
    m_device.Fail(kCommandTimeout);
    std::string name = "kept";
    EXPECT_EQ(m_control.GetModelName(&m_device, &name), kCommandTimeout);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(m_log.Lines().size(), 1u);
}

TEST_F(PellarControl, IdentityTexts)
{
    using Get = int (CDisplayCommandControlPellarEx::*)(CDisplayDevice*, std::string*);
    struct Case {
        Get get;
        const char* reply;
        const char* text;
    };
    // A serial number that is empty or blank becomes eight dashes. Control characters are dropped
    // from serial number and name, so "A1", 0x01, "B2" reads "A1B2". The version keeps its first
    // six characters, including the trailing blank.
    const std::vector<Case> cases{
        {&CDisplayCommandControlPellarEx::GetSerialNumber, "QSN:        ", "--------"},
        {&CDisplayCommandControlPellarEx::GetSerialNumber, "QSN:", "--------"},
        {&CDisplayCommandControlPellarEx::GetSerialNumber, "QSN:A1\x01" "B2", "A1B2"},
        {&CDisplayCommandControlPellarEx::GetDisplayId, "QID:012", "2"},
        {&CDisplayCommandControlPellarEx::GetDisplayId, "QID:", ""},
        {&CDisplayCommandControlPellarEx::GetSoftVersion, "QRV:V1.00 VA08", "V1.00 "},
        {&CDisplayCommandControlPellarEx::GetDisplayName, "QSU:LDNWall\x07" "A", "WallA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        // The starting "x" makes sure that an empty result was really written by the getter.
        std::string text = "x";
        const int result = (theDisplayCommandControlPellar.*c.get)(&m_device, &text);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(PellarControl, DisplayNameOfNineBytesIsRefusedWithNothingSent)
{
    // Eight bytes is the limit. A name that is too long fails with -1 and a log line, unlike one
    // with a control character, which is E_INVALIDARG and not logged.
    EXPECT_EQ(m_control.SetDisplayName(&m_device, "ABCDEFGHI"), -1);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 1u);
    m_device.Reply("SSU:LDNABCDEFGH");
    EXPECT_EQ(m_control.SetDisplayName(&m_device, "ABCDEFGH"), 0);
    EXPECT_EQ(m_device.SentText(0), Framed("AD94;RAD:005;SSU:LDNABCDEFGH"));
    EXPECT_EQ(m_device.GetDisplayName(), "ABCDEFGH");
}

}  // namespace
