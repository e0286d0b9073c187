// Lines of the command-result log for failed commands of both command sets, on a fixed clock
// and the shipped English string table.

#include "tests/model/command/pellartestsupport.h"

#include <cstring>

namespace {

// The request must arrive framed: its bytes are copied unchanged and requestLength counts the
// frame bytes too.
_CommandInfo Failed(const std::string& request, int result)
{
    _CommandInfo record;
    std::memcpy(record.request.data(), request.data(), request.size());
    record.requestLength = static_cast<int>(request.size());
    record.result = result;
    return record;
}

// The expected lines take their wording from the string table, so a changed text does not break
// the tests but a changed key does.
std::string T(const char* key) { return TextByKey(key); }

class CommandLog : public ::testing::Test {
protected:
    CommandLog()
    {
        // The third field is the day of the week, so 5 is the day of the month and 14, 7, 9 the
        // time that Line spells out.
        m_clock.SetLocalTime(LocalTime{2024, 3, 2, 5, 14, 7, 9, 0});
        m_device.SetDisplayId(5);
    }
    // The tests call this once per case and expect a single line, so they rely on Lines not
    // returning those of earlier calls again.
    std::vector<std::string> Log(const std::string& request, int result)
    {
        // The device is looked up by its serial number, 11, while the line names it by its display
        // id, 5.
        theMessageManager.LogCommandResult(m_device.GetSerialNumber(), Failed(request, result));
        return m_log.Lines();
    }
    std::string Line(const std::string& operation, const std::string& result)
    {
        // A command without a known name passes an empty operation, which leaves two spaces
        // between the id and the result.
        return "2024/03/05 14:07:09 ID5 " + operation + " " + result;
    }

    // The order of the members matters: the device is made under model type 5, and the clock and
    // the device exist before the objects that refer to them and outlive them.
    ScopedModelType m_modelType{5};
    FakeClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    ScriptedPellarDevice m_device{5, 11};
    CapturedLog m_log{{&m_device}};
};

TEST_F(CommandLog, TextCommandLines)
{
    // Without the table, empty texts on both sides could compare equal and the cases would prove
    // nothing.
    ASSERT_FALSE(T("Error.Pellar.SetPictureMode").empty());
    // The name is found behind an address prefix, and CAL1 and CAL0 differ by their parameter
    // alone. The MV1 hint needs both that input and -701: with -702, or with VK1 on this model, it
    // is absent.
    struct Case {
        std::string request;
        int result;
        std::string line;
    } const cases[] = {
        {Framed("AD94;RAD:005;VPC:MENSTD"), -701, Line(T("Error.Pellar.SetPictureMode"), T("Error.Pellar.ErrorEr401"))},
        {Framed("IMS:MV1"), -701,
         Line(T("Error.Pellar.SetInputChange"),
              T("Error.Pellar.ErrorEr401") + T("Error.Pellar.CheckDisplaySettingMV1"))},
        {Framed("IMS:MV1"), -702, Line(T("Error.Pellar.SetInputChange"), T("Error.Pellar.InvalidCommand"))},
        {Framed("IMS:VK1"), -701, Line(T("Error.Pellar.SetInputChange"), T("Error.Pellar.ErrorEr401"))},
        {Framed("MDC:MSC1"), -710, Line(T("Error.Pellar.SetMultiSettingCurrent"), T("Error.Pellar.Error1"))},
        {Framed("QDC:PIP"), -102, Line(T("Error.Pellar.GetPictureInPicture"), T("Error.Pellar.NetworkTimeout"))},
        {Framed("XYZ:ABC"), -101, Line("", T("Error.Pellar.NetworkError"))},
        {Framed("QPC:BLT"), 0, Line(T("Error.Pellar.GetBackLight"), T("Error.Pellar.Unknown"))},
        {Framed("VWB:CAL1"), -715, Line(T("Error.Pellar.StartCalibration"), T("Error.Pellar.ErrorA"))},
        {Framed("VWB:CAL0"), -715, Line(T("Error.Pellar.EndCalibration"), T("Error.Pellar.ErrorA"))},
        {Framed("PON:BLT"), -103, Line("", T("Error.Pellar.NetworkDisconnect"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Log(c.request, c.result), std::vector<std::string>{c.line});
    }
}

// The suppression belongs to the query, known parameter or not: the same -701 for a VDO command
// still writes its line.
TEST_F(CommandLog, Er401OfAQueryWritesNoLine)
{
    EXPECT_TRUE(Log(Framed("QPC:MEN"), -701).empty());
    EXPECT_TRUE(Log(Framed("QPC:XYZ"), -701).empty());
    EXPECT_EQ(Log(Framed("VDO:ABC"), -701).size(), 1u);
}

TEST_F(CommandLog, VeltrunkHintOnlyOnModelEight)
{
    // Replaces the fixture's type 5, under which the same request and result give no hint.
    ScopedModelType eight(8);
    EXPECT_EQ(Log(Framed("IMS:VK1"), -701),
              std::vector<std::string>{Line(T("Error.Pellar.SetInputChange"),
                                            T("Error.Pellar.ErrorEr401") + T("Error.Pellar.InputChangeVeltrunk"))});
}

TEST_F(CommandLog, ColourManagementNameFollowsTheModel)
{
    const char* key = ModelHasColorMatching() ? "Error.Pellar.SetColorManagementFunction"
                                              : "Error.Pellar.Set6SegmentColorFunction";
    EXPECT_EQ(Log(Framed("VWB:CMF1"), -101), std::vector<std::string>{Line(T(key), T("Error.Pellar.NetworkError"))});
}

TEST_F(CommandLog, BinaryCommandLines)
{
    // Type 2 makes the log read the request as a binary command and take its texts from the Orvel
    // keys.
    ScopedModelType first(2);
    // The header and the last byte are the same for a payload of one byte or of four, so the
    // expected lines depend on the payload alone.
    const auto frame = [](std::vector<uint8_t> data) {
        std::string bytes = {'\xA6', '\x05', '\0', '\0', '\0', '\x04', '\x01'};
        bytes.append(data.begin(), data.end());
        bytes += '\0';
        return bytes;
    };
    // The last payload byte tells the end of a calibration (1) from its start (0). An unknown
    // command still logs its result, and an unknown result still logs its command.
    struct Case {
        std::vector<uint8_t> data;
        int result;
        std::string line;
    } const cases[] = {
        {{0xE0, 0x46, 0x08, 0x01}, -102, Line(T("Error.Orvel.EndCalibration"), T("Error.Orvel.NetworkTimeout"))},
        {{0xE0, 0x46, 0x08, 0x00}, -503, Line(T("Error.Orvel.StartCalibration"), T("Error.Orvel.Standby"))},
        {{0xE0, 0x46, 0x02}, -501, Line(T("Error.Orvel.SetPattern"), T("Error.Orvel.ResponseError"))},
        {{0x19}, -502, Line(T("Error.Orvel.GetPowerState"), T("Error.Orvel.InvalidCommand"))},
        {{0xA2, 0x01}, -1, Line(T("Error.Orvel.GetPlatformLabel"), T("Error.Orvel.Unknown"))},
        {{0x99}, -101, Line("", T("Error.Orvel.NetworkError"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Log(frame(c.data), c.result), std::vector<std::string>{c.line});
    }
}

TEST_F(CommandLog, EveryKeyOfTheLogHasAnEnglishText)
{
    // The check of all keys in the sources covers the tables; this one proves the table loaded.
    EXPECT_FALSE(T("Error.Pellar.GetReverseScanv").empty());
    // One key of each command set is checked, since each set has its own group of texts.
    EXPECT_FALSE(T("Error.Orvel.GetH_V_Freq").empty());
}

}  // namespace
