/*
 * Checks the basic text commands, from power, input, aspect and ID setting to model name, version
 * and frequency, by comparing built frames with their exact text and by parsing hand-written
 * replies. Input codes and the layout of frequency replies depend on the current model, so those
 * tests set a scoped model before they build or parse. Builders refuse a bad argument with -1;
 * parsers return -700 for text that does not fit and -1 for null arguments. Many cases preset the
 * output to a value that can't be a result, which shows whether a failed parse wrote to it.
 */
#include <gtest/gtest.h>

#include "app/appglobals.h"
#include "control/textcommands.h"
#include "tests/control/frametestsupport.h"

TEST(TextCommands, BuildsPowerInputAspectIdentityAndIdFrames)
{
    // The input rows below count on this model's list, which has nine entries: index 8 is the last
    // and 9 is refused.
    ScopedModelType family1(29);
    // Flags are not all read alike. Power looks at the low byte and only 1 means on, so 0x101 is
    // on and 2 is off. For the ID setting, 5 with flags 0 and 1 becomes "005", "0", "1", and 100
    // with 7 and 2 becomes "100", "1", "0": the first flag counts 7 as set, the second does not
    // count 2. An ID of -1 selects AUT in place of a number.
    ExpectBuilderTable({
        {"power on", [](uint8_t* f, int* l) { return BuildPowerCommand(1, f, l); }, 0, "PON"},
        {"power off", [](uint8_t* f, int* l) { return BuildPowerCommand(0, f, l); }, 0, "POF"},
        {"flag 2 is off", [](uint8_t* f, int* l) { return BuildPowerCommand(2, f, l); }, 0, "POF"},
        {"low byte 1 is on", [](uint8_t* f, int* l) { return BuildPowerCommand(0x101, f, l); }, 0, "PON"},
        {"get power", [](uint8_t* f, int* l) { return BuildGetPowerStateCommand(f, l); }, 0, "QPW"},
        {"input index 1", [](uint8_t* f, int* l) { return BuildSetInputChangeCommand(1, f, l); }, 0, "IMS:DP1"},
        {"input last", [](uint8_t* f, int* l) { return BuildSetInputChangeCommand(8, f, l); }, 0, "IMS:UD1"},
        {"input past list", [](uint8_t* f, int* l) { return BuildSetInputChangeCommand(9, f, l); }, -1, ""},
        {"input negative", [](uint8_t* f, int* l) { return BuildSetInputChangeCommand(-1, f, l); }, -1, ""},
        {"mute", [](uint8_t* f, int* l) { return BuildSetAudioMuteCommand(1, f, l); }, 0, "AMT:1"},
        {"mute off", [](uint8_t* f, int* l) { return BuildSetAudioMuteCommand(0, f, l); }, 0, "AMT:0"},
        {"mute not one digit", [](uint8_t* f, int* l) { return BuildSetAudioMuteCommand(10, f, l); }, -1, ""},
        {"aspect full", [](uint8_t* f, int* l) { return BuildSetAspectChangeCommand(0, f, l); }, 0, "DAM:FULL"},
        {"aspect vfit", [](uint8_t* f, int* l) { return BuildSetAspectChangeCommand(6, f, l); }, 0, "DAM:VFIT"},
        {"aspect past list", [](uint8_t* f, int* l) { return BuildSetAspectChangeCommand(7, f, l); }, -1, ""},
        {"model name", [](uint8_t* f, int* l) { return BuildGetModelNameCommand(f, l); }, 0, "QMN"},
        {"version", [](uint8_t* f, int* l) { return BuildGetSoftVersionCommand(f, l); }, 0, "QRV"},
        {"clear OSD", [](uint8_t* f, int* l) { return BuildClearOnScreenDisplayCommand(f, l); }, 0, "VDO"},
        {"auto ID", [](uint8_t* f, int* l) { return BuildStartAutoIdSettingCommand(-1, 1, 1, f, l); }, 0, "AID:AUT11"},
        {"ID 5", [](uint8_t* f, int* l) { return BuildStartAutoIdSettingCommand(5, 0, 1, f, l); }, 0, "AID:00501"},
        {"ID 100, serial flag 2", [](uint8_t* f, int* l) { return BuildStartAutoIdSettingCommand(100, 7, 2, f, l); }, 0, "AID:10010"},
        {"ID 101", [](uint8_t* f, int* l) { return BuildStartAutoIdSettingCommand(101, 0, 0, f, l); }, -1, ""},
        {"ID -2", [](uint8_t* f, int* l) { return BuildStartAutoIdSettingCommand(-2, 0, 0, f, l); }, -1, ""},
        {"serial ID", [](uint8_t* f, int* l) { return BuildSetSerialIdFunctionCommand(42, f, l); }, 0, "SID:SID1"},
    });
}

TEST(TextCommands, RefusesInputChangeForFamilyWithoutList)
{
    // This model has no input list at all, so even index 0 fails, and with a different code from
    // the -1 given for an index past the end of an existing list.
    ScopedModelType firstGeneration(1);
    ExpectBuilds([](uint8_t* f, int* l) { return BuildSetInputChangeCommand(0, f, l); },
                 kCommandTextMalformed, {});
}

TEST(TextCommands, ReadsPowerState)
{
    struct Case {
        Bytes reply;
        int result;
        int state;
    };
    // The state is the digit plus one: 0 gives 1 and 1 gives 2. The value must be exactly one
    // digit, so "01" is refused as well as "2", and a reply to another command is refused even if
    // its value would fit.
    const Case cases[] = {
        {TextFrame("QPW:1"), 0, 2}, {TextFrame("QPW:0"), 0, 1}, {LanReply("1"), 0, 2},
        {TextFrame("AD94;RAD:001;QPW:0"), 0, 1},
        {TextFrame("QPW:01"), -700, -9}, {TextFrame("QPW:2"), -700, -9},
        {TextFrame("QPW:"), -700, -9}, {TextFrame("QPW:ON"), -700, -9},
        {TextFrame("QMN:1"), -700, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.reply));
        int state = -9;
        EXPECT_EQ(c.result, ParseGetPowerStateReply(c.reply.data(), Size(c.reply), &state));
        EXPECT_EQ(c.state, state);
    }
    // Null pointers are a caller's mistake and give -1, kept apart from the -700 of an unreadable
    // reply.
    EXPECT_EQ(-1, ParseGetPowerStateReply(nullptr, 5, nullptr));
}

TEST(TextCommands, ReadsInputIndexOfCurrentFamily)
{
    ScopedModelType family2(14);
    struct Case {
        bool setFrame;
        Bytes bytes;
        int result;
        int index;
    };
    // DP1 is a valid code under model 29 but not under this one, so the same text is refused here.
    // A set frame must hold a code from the list, while a reply is judged by its first three
    // characters: "PC1XYZ" is read as PC1, and "HM" is too short to match.
    const Case cases[] = {
        {true, TextFrame("IMS:HM2"), 0, 1},
        {true, TextFrame("AD94;RAD:009;IMS:UD1"), 0, 5},
        {true, TextFrame("IMS:DP1"), -700, -9},
        {true, TextFrame("IMS:"), -700, -9},
        {true, TextFrame("PON"), -700, -9},
        {false, TextFrame("QMI:HM2"), 0, 1},
        {false, TextFrame("QMI:PC1XYZ"), 0, 3},
        {false, TextFrame("QMI:DP1"), -700, -9},
        {false, TextFrame("QMI:HM"), -700, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        int index = -9;
        EXPECT_EQ(c.result, c.setFrame ? ParseSetInputChangeFrame(c.bytes.data(), Size(c.bytes), &index)
                                       : ParseGetInputChangeReply(c.bytes.data(), Size(c.bytes), &index));
        EXPECT_EQ(c.index, index);
    }
    // The later scoped model takes over while the first is still alive, and the two are destroyed
    // in reverse order. With no input list, no code can be matched, whatever the frame holds.
    ScopedModelType noList(33);
    const Bytes frame = TextFrame("IMS:HM1");
    int index = 0;
    EXPECT_EQ(-700, ParseSetInputChangeFrame(frame.data(), Size(frame), &index));
}

TEST(TextCommands, ReadsModelNameAndVersionWithinTheirSizes)
{
    std::string name;
    // The name is cut to 19 characters: of the 24 sent, the last five, F to J, are dropped without
    // an error.
    const Bytes nameReply = TextFrame("QMN:55PV1234567890ABCDEFGHIJ");
    EXPECT_EQ(0, ParseGetModelNameReply(nameReply.data(), Size(nameReply), &name));
    EXPECT_EQ("55PV1234567890ABCDE", name);

    // Five characters are too few, since the first six of the parameter are skipped, and the
    // string keeps its old text on failure.
    std::string version = "unchanged";
    const Bytes shortVersion = TextFrame("QRV:12345");
    EXPECT_EQ(-700, ParseGetSoftVersionReply(shortVersion.data(), Size(shortVersion), &version));
    EXPECT_EQ("unchanged", version);
    // Six characters are just enough: all are skipped and the version is empty, which counts as
    // success.
    const Bytes exact = TextFrame("QRV:123456");
    EXPECT_EQ(0, ParseGetSoftVersionReply(exact.data(), Size(exact), &version));
    EXPECT_EQ("", version);
    // Of 30 digits the first six are skipped and the next 18 kept, so the result starts at the 6
    // and the last six digits are dropped.
    const Bytes longVersion = TextFrame("QRV:012345678901234567890123456789");
    EXPECT_EQ(0, ParseGetSoftVersionReply(longVersion.data(), Size(longVersion), &version));
    EXPECT_EQ("678901234567890123", version);
    EXPECT_EQ(-1, ParseGetModelNameReply(nameReply.data(), Size(nameReply), nullptr));
}

TEST(TextCommands, ReadsFrequencyAtModelPositions)
{
    struct Case {
        int model;
        const char* parameter;
        int result;
        double horizontal;
        double vertical;
    };
    // Model 4 has its first number at position 1 and its second at position 7, behind the V; model
    // 5 has them at 1 and 8. The second number may be cut short, as "5" is read as 5.0, but it
    // can't be empty. On failure neither output is written, even if the first field was good.
    const Case cases[] = {
        {4, "H67.43V59.94", 0, 67.43, 59.94},
        {4, "H31.47V60.01", 0, 31.47, 60.01},
        {5, "H067.43 059.940", 0, 67.43, 59.94},
        // A field that is no number is a reply that did not parse, not a frequency of 0.
        {5, "Hxx    0060.0", -700, -1, -1},
        {5, "H067.43 ?????", -700, -1, -1},
        {4, "#?.........", -700, -1, -1},
        {5, "H067.43", -700, -1, -1},
        {5, "H067.43 ", -700, -1, -1},
        {5, "H067.43 5", 0, 67.43, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        ScopedModelType model(c.model);
        const Bytes reply = TextFrame(std::string("QFR:") + c.parameter);
        double h = -1;
        double v = -1;
        EXPECT_EQ(c.result, ParseGetFrequencyReply(reply.data(), Size(reply), &h, &v));
        EXPECT_DOUBLE_EQ(c.horizontal, h);
        EXPECT_DOUBLE_EQ(c.vertical, v);
    }
}

// A frequency field that from_chars would read but that is no frequency a display gives (not a
// number, infinite, negative) makes the reply a failed read, as "#?" does; the outs keep what
// they held. Each fault alone, in either field, for both field widths; and the replies that are
// frequencies still parse.
TEST(TextCommands, AFrequencyThatIsNaNInfiniteOrNegativeIsAFailedRead)
{
    struct Case {
        int model;
        const char* parameter;
    };
    // "-0.00" is refused too, and a test for less than zero would let it through, because negative
    // zero compares equal to zero. In "+-59.9" the plus does not hide the minus, and leading
    // spaces do not hide the one in "  -1.0".
    const Case faulty[] = {
        {4, "Hnan00Vinf00"},      {4, "Hnan00V59.94"},      {4, "H67.43Vinf00"},
        {4, "H-67.4V59.94"},      {4, "H67.43V-59.9"},      {4, "H+nan0V59.94"},
        {4, "H67.43VNAN00"},      {4, "H67.43V-0.00"},      {5, "H-67.43 059.940"},
        {5, "H067.43 -59.94"},    {5, "Hnan000 059.940"},   {5, "H067.43 inf000"},
        {5, "Hinfini 059.940"},   {5, "H067.43 +-59.9"},    {5, "H  -1.0 059.940"},
        {5, "H067.43 .inf00"},
    };
    // The reply parsed for the model: its result, and the outs (-1 where they were not written).
    struct Parsed {
        int result;
        double horizontal = -1;
        double vertical = -1;
    };
    // The scoped model lives just as long as one parse, so rows for models 4 and 5 can be mixed
    // freely in the tables.
    const auto parse = [](int modelType, const char* parameter) {
        ScopedModelType model(modelType);
        const Bytes reply = TextFrame(std::string("QFR:") + parameter);
        // Only the result is given here; the two frequencies take their default of -1, which marks
        // them as not written.
        Parsed parsed{0};
        parsed.result = ParseGetFrequencyReply(reply.data(), Size(reply), &parsed.horizontal, &parsed.vertical);
        return parsed;
    };
    for (const Case& c : faulty) {
        SCOPED_TRACE(c.parameter);
        const Parsed parsed = parse(c.model, c.parameter);
        EXPECT_EQ(-700, parsed.result);
        // The comparison is exact because an untouched -1 is expected. A NaN written by the parser
        // would fail it as well, since NaN equals nothing.
        EXPECT_EQ(-1.0, parsed.horizontal);
        EXPECT_EQ(-1.0, parsed.vertical);
    }
    struct Healthy {
        int model;
        const char* parameter;
        double horizontal;
        double vertical;
    };
    // These guard against refusing too much: zero is a valid frequency, a leading plus or space is
    // skipped, a number may start with its point, and a letter after the digits ends the number,
    // so "31.4x" is read as 31.4.
    const Healthy healthy[] = {
        {4, "H67.43V59.94", 67.43, 59.94},      {4, "H00.00V00.00", 0.0, 0.0},
        {4, "H+7.43V 9.94", 7.43, 9.94},        {4, "H31.4xV60.0y", 31.4, 60.0},
        {5, "H067.43 059.940", 67.43, 59.94},   {5, "H  67.4   59.9", 67.4, 59.9},
        {5, "H000.00 000.000", 0.0, 0.0},       {5, "H135.00 075.000", 135.0, 75.0},
        {5, "H.67430 059.940", 0.6743, 59.94},
    };
    for (const Healthy& c : healthy) {
        SCOPED_TRACE(c.parameter);
        const Parsed parsed = parse(c.model, c.parameter);
        EXPECT_EQ(0, parsed.result);
        EXPECT_DOUBLE_EQ(c.horizontal, parsed.horizontal);
        EXPECT_DOUBLE_EQ(c.vertical, parsed.vertical);
    }
}

TEST(TextCommands, NormalizesKnownModelCodes)
{
    // The string is rewritten in place. A known code returns 0 and comes back in capitals with its
    // prefix, so "55pv" becomes "OV-55PV"; an unknown one returns 1 and keeps its text.
    std::string text = "55pv";
    EXPECT_EQ(0, NormalizeModelName(&text));
    EXPECT_EQ("OV-55PV", text);
    text = "55ZZ9";
    EXPECT_EQ(1, NormalizeModelName(&text));
    EXPECT_EQ("55ZZ9", text);
}
