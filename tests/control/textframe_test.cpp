/*
 * Checks the text command protocol from both ends: building frames that open with STX and close
 * with ETX, and reading replies back into error codes, stripped text, parameters, keys and flags.
 * Builders are wrapped as functions over a buffer and a length pointer, which ExpectBuilds or
 * Build runs at a chosen capacity. Readers run over case tables, mostly with outputs preset to a
 * marker that shows whether a refused reply left them alone. Command keys and input codes also
 * depend on the current model type, so those tests hold a ScopedModelType while they call.
 */
#include <gtest/gtest.h>

#include "app/appglobals.h"
#include "control/inputcodetable.h"
#include "control/textcalibration.h"
#include "control/textcommandkey.h"
#include "control/textframe.h"
#include "tests/control/frametestsupport.h"

namespace {

// The returned builder has just the buffer and length pointers, so a capacity given to Build has
// to reach FrameTextCommand through them. The lambda copies the string_views but not the
// characters behind them, so the strings must stay alive until the builder has run.
FrameBuilder Frame(std::string_view command, std::string_view sub, std::string_view parameter)
{
    return [=](uint8_t* f, int* l) { return FrameTextCommand(command, sub, parameter, f, l); };
}

int ErrorOf(const Bytes& reply)
{
    return CheckTextErrorReply(reply.data(), static_cast<int>(reply.size()));
}

} // namespace

// The colon appears once a sub-command or a parameter follows the command, and those two are
// joined with nothing between them: "BLT" and "050" become "BLT050".
TEST(TextFrame, FramesTheFourShapes)
{
    ExpectBuilds(Frame("PON", "", ""), kCommandSuccess, TextFrame("PON"), kCommandFrameCapacity);
    ExpectBuilds(Frame("IMS", "", "HM1"), kCommandSuccess, TextFrame("IMS:HM1"), kCommandFrameCapacity);
    ExpectBuilds(Frame("QSU", "DOR", ""), kCommandSuccess, TextFrame("QSU:DOR"), kCommandFrameCapacity);
    ExpectBuilds(Frame("VPC", "BLT", "050"), kCommandSuccess, TextFrame("VPC:BLT050"), kCommandFrameCapacity);
    // Ten characters of text plus STX and ETX make 12; the terminating zero is not part of the
    // reported length.
    EXPECT_EQ(12u, Build(Frame("VPC", "BLT", "050"), kCommandFrameCapacity).bytes.size());
}

TEST(TextFrame, RefusesControlBytesInAnyPart)
{
    // DEL (0x7F) is refused like the bytes below 0x20, and "A\nB" shows that a control byte is
    // found inside a part as well as at its start. A stray STX, ETX or CR would otherwise look
    // like framing to the receiver.
    for (const std::string& bad : {std::string("\x02"), std::string("\x03"), std::string("\r"),
                                  std::string("\x7F"), std::string("A\nB")}) {
        // The temporary string made by "0" + bad lives until the end of this statement, long
        // enough for the builder that views it.
        ExpectBuilds(Frame("MDC", "MSC", "0" + bad), kCommandInvalidArgument, {}, kCommandFrameCapacity);
        ExpectBuilds(Frame("MDC", bad, ""), kCommandInvalidArgument, {}, kCommandFrameCapacity);
        ExpectBuilds(Frame(bad, "", ""), kCommandInvalidArgument, {}, kCommandFrameCapacity);
    }
    // A parameter cannot stand in for a missing command name.
    ExpectBuilds(Frame("", "", "1"), kCommandInvalidArgument, {}, kCommandFrameCapacity);
}

TEST(TextFrame, RefusesFrameThatDoesNotFitCapacityWithTerminator)
{
    // "PON" is 5 bytes; it needs room for a terminating zero too.
    for (int capacity : {5, 6}) {
        const BuiltFrame built = Build(Frame("PON", "", ""), capacity);
        EXPECT_EQ(capacity == 6 ? kCommandSuccess : kCommandInvalidArgument, built.result);
    }
    // The 6 bytes taken off are STX, the four characters "ABC:" and ETX. With the terminating zero
    // the frame needs 512 bytes, and one more character no longer fits.
    const std::string longest(511 - 6, 'x');  // STX "ABC:" ... ETX = 511 bytes
    EXPECT_EQ(kCommandSuccess, Build(Frame("ABC", "", longest), kCommandFrameCapacity).result);
    ExpectBuilds(Frame("ABC", "", longest + "x"), kCommandInvalidArgument, {}, kCommandFrameCapacity);
}

// The prefix goes in directly after STX and is 13 characters long, with the ID padded to three
// digits. The 5 bytes of "PON" therefore grow to 18. IDs 0 and 100 are the two ends of the
// accepted range.
TEST(TextFrame, AddsDisplayIdPrefix)
{
    const Bytes pon = TextFrame("PON");
    EXPECT_TRUE(SameFrame(TextFrame("AD94;RAD:007;PON"), Prefixed(pon, 7)));
    EXPECT_EQ(18u, Prefixed(pon, 7).size());
    EXPECT_TRUE(SameFrame(TextFrame("AD94;RAD:000;PON"), Prefixed(pon, 0)));
    EXPECT_TRUE(SameFrame(TextFrame("AD94;RAD:100;PON"), Prefixed(pon, 100)));

    // In place.
    std::array<uint8_t, kCommandFrameCapacity> buffer{};
    // Source and destination are the same buffer here, so the payload has to move up 13 places
    // before the prefix is written; the other order would overwrite "PON" before it was copied.
    std::copy(pon.begin(), pon.end(), buffer.begin());
    int length = 0;
    // A failure must stop the test, because the length is used next to cut the frame out of the
    // buffer.
    ASSERT_EQ(kCommandSuccess, AddDisplayIdPrefix(12, buffer.data(), 5, buffer.data(), &length));
    EXPECT_TRUE(SameFrame(TextFrame("AD94;RAD:012;PON"), Bytes(buffer.begin(), buffer.begin() + length)));
}

TEST(TextFrame, RefusesDisplayIdPrefixOutsideLimits)
{
    std::array<uint8_t, kCommandFrameCapacity> frame{};
    // The bytes after STX are all filler with no ETX at the end, and length 499 still succeeds, so
    // the prefix step does not insist on a closing ETX.
    frame.fill('x');
    frame[0] = kStx;
    std::array<uint8_t, kCommandFrameCapacity> out{};
    struct Case {
        int id;
        int length;
        int result;
    };
    // The shortest frame accepted is 5 bytes, a three-letter command with its framing. At the top,
    // 499 + 13 = 512 is accepted and 500 + 13 = 513 is not, so no room is kept for a terminating
    // zero. A 511-byte frame can thus be built but not prefixed.
    const Case cases[] = {
        {101, 5, kCommandInvalidArgument}, {-1, 5, kCommandInvalidArgument},
        {1, 4, kCommandInvalidArgument},   {1, 499, kCommandSuccess},
        {1, 500, kCommandInvalidArgument}, {1, 511, kCommandInvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " length " << c.length);
        int length = kLengthSentinel;
        EXPECT_EQ(c.result, AddDisplayIdPrefix(c.id, frame.data(), c.length, out.data(), &length));
        // A refused call must leave the length as it was; the sentinel would reveal a write.
        EXPECT_EQ(c.result == kCommandSuccess ? c.length + 13 : kLengthSentinel, length);
    }
    int length = 0;
    EXPECT_EQ(kCommandInvalidArgument, AddDisplayIdPrefix(1, nullptr, 5, out.data(), &length));
}

// Success here means that no error was recognised, not that the reply is well formed: "00ERR1"
// without its CR passes, while StripReplyFraming refuses "001", which has the same shape.
TEST(TextFrame, RecognisesErrorReplies)
{
    struct Case {
        const char* name;
        Bytes reply;
        int result;
    };
    // An error word counts after the ID prefix or after an echoed command, as in "PON;ERR4", but
    // it must match in full, so "ERR3X" is no error. ER401 shares its result with text that has no
    // framing, so that code alone does not tell the two apart. Unknown words differ by framing:
    // framed "ERR9" passes, bare "ERR6" counts as unframed.
    const Case cases[] = {
        {"ERR3 framed", TextFrame("ERR3"), kCommandErr3},
        {"ERRA with prefix", TextFrame("AD94;RAD:005;ERRA"), kCommandErrA},
        {"ERR2 LAN", LanReply("ERR2"), kCommandErr2},
        {"ER401 bare", ToBytes("ER401\r"), kCommandTextUnframed},
        {"ERR1 bare", ToBytes("ERR1\r"), kCommandErr1},
        {"ERR5 bare", ToBytes("ERR5\r"), kCommandErr5},
        {"ERR4 after command", TextFrame("PON;ERR4"), kCommandErr4},
        {"ER401 framed", TextFrame("ER401"), kCommandTextUnframed},
        {"ER401 with prefix", TextFrame("AD94;RAD:001;ER401"), kCommandTextUnframed},
        {"ER401 LAN", LanReply("ER401"), kCommandTextUnframed},
        {"good framed", TextFrame("PON"), kCommandSuccess},
        {"good LAN", LanReply("1"), kCommandSuccess},
        {"unframed text", ToBytes("PON\r"), kCommandTextUnframed},
        {"LAN without CR", ToBytes("00ERR1"), kCommandSuccess},
        {"error word elsewhere", TextFrame("ERR3X"), kCommandSuccess},
        {"unknown error word", TextFrame("ERR9"), kCommandSuccess},
        {"lone STX", Bytes{kStx}, kCommandTextUnframed},
        {"bare ERR6", ToBytes("ERR6\r"), kCommandTextUnframed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, ErrorOf(c.reply));
    }
    EXPECT_EQ(kCommandInvalidArgument, CheckTextErrorReply(nullptr, 5));
    EXPECT_EQ(kCommandInvalidArgument, CheckTextErrorReply(TextFrame("X").data(), 0));
}

TEST(TextFrame, StripsReplyFraming)
{
    struct Case {
        Bytes reply;
        int result;
        std::string text;
    };
    // The ID prefix is dropped when it opens the text, while "AD94;" further in makes the reply
    // malformed.
    const Case cases[] = {
        {TextFrame("QPW:1"), kCommandSuccess, "QPW:1"},
        {TextFrame("AD94;RAD:003;QPW:1"), kCommandSuccess, "QPW:1"},
        {LanReply("1"), kCommandSuccess, "1"},
        {ToBytes("001"), kCommandTextMalformed, ""},
        {TextFrame("QPW:AD94;1"), kCommandTextMalformed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.reply));
        std::string text = "unchanged";
        EXPECT_EQ(c.result, StripReplyFraming(c.reply.data(), static_cast<int>(c.reply.size()), &text));
        // On refusal the caller's string keeps its old content, so the result has to be checked
        // before the text is used.
        EXPECT_EQ(c.result == kCommandSuccess ? c.text : "unchanged", text);
    }
}

TEST(TextFrame, FindsParameterAfterEcho)
{
    struct Case {
        const char* name;
        const char* command;
        const char* sub;
        bool colon;
        Bytes reply;
        int result;
        std::string parameter;
    };
    // A LAN reply may leave out the command echo, but a requested sub-command must still be there:
    // "BLT042" gives "042", whereas "042" alone is malformed. The colon flag matters when no
    // sub-command is given, where it keeps the colon in ":CAL1"; with "CAL" given the parameter is
    // "1" either way. The text stops at a zero byte, so the QPW echo behind one is not found. An
    // empty parameter is a success.
    const Case cases[] = {
        {"framed", "QPW", "", false, TextFrame("QPW:1"), kCommandSuccess, "1"},
        {"LAN value only", "QPW", "", false, LanReply("1"), kCommandSuccess, "1"},
        {"prefix passed over", "QPC", "BLT", false, TextFrame("AD94;RAD:002;QPC:BLT050"), kCommandSuccess, "050"},
        {"colon flag without sub", "VWB", "", true, TextFrame("VWB:CAL1"), kCommandSuccess, ":CAL1"},
        {"colon flag with sub", "VWB", "CAL", true, TextFrame("VWB:CAL1"), kCommandSuccess, "1"},
        {"LAN sub-command alone", "QPC", "BLT", false, LanReply("BLT042"), kCommandSuccess, "042"},
        {"LAN sub-command missing", "QPC", "BLT", false, LanReply("042"), kCommandTextMalformed, ""},
        {"other command", "QPW", "", false, TextFrame("QMN:X"), kCommandTextMalformed, ""},
        {"LAN without CR", "QPW", "", false, ToBytes("001"), kCommandTextMalformed, ""},
        {"text ends at zero byte", "QPW", "", false, Bytes{kStx, 'Q', 0, 'Q', 'P', 'W', ':', '1', kEtx}, kCommandTextMalformed, ""},
        {"empty parameter", "SBI", "OFF", false, TextFrame("SBI:OFF"), kCommandSuccess, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string parameter = "unchanged";
        EXPECT_EQ(c.result, ParseTextReply(c.command, c.sub, c.reply.data(), static_cast<int>(c.reply.size()), &parameter, c.colon));
        EXPECT_EQ(c.result == kCommandSuccess ? c.parameter : "unchanged", parameter);
    }
    std::string parameter;
    const Bytes reply = TextFrame("QPW:1");
    // The length 7 is the true size of "QPW:1" with STX and ETX, which leaves the empty command as
    // the reason for refusal.
    EXPECT_EQ(kCommandInvalidArgument, ParseTextReply("", "", reply.data(), 7, &parameter, false));
    EXPECT_EQ(kCommandInvalidArgument, ParseTextReply("QPW", "", nullptr, 7, &parameter, false));
}

// The field must fill its width exactly. Sign position 1 reserves the first character for '-' or
// '0', and position 0 allows digits alone.
TEST(TextFrame, ChecksNumericFields)
{
    struct Case {
        int width;
        int signPosition;
        const char* field;
        bool valid;
        int value;
    };
    // The row "105" with sign position 1 is refused because its first character is neither '-' nor
    // '0', yet the value 105 is still written. The return value decides, not the number. In a
    // signed field of width 4, 124 has to be written "0124".
    const Case cases[] = {
        {3, 1, "-05", true, -5},   {3, 1, "012", true, 12},  {3, 1, "105", false, 105},
        {3, 0, "12", false, 0},    {3, 0, "123", true, 123}, {3, 0, "1a3", false, 0},
        {4, 1, "-124", true, -124}, {4, 1, "0124", true, 124}, {4, 1, "124", false, 0},
        {3, 0, "-12", false, 0},   {1, 0, "7", true, 7},     {2, 2, "12", false, 0},
        {0, 0, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        int value = 0;
        EXPECT_EQ(c.valid, CheckNumericField(c.width, c.signPosition, c.field, &value));
        EXPECT_EQ(c.value, value);
    }
}

// The delimiter itself goes to neither side, and later delimiters stay in the second part: ":a:b"
// gives an empty string and "a:b".
TEST(TextFrame, SplitsAtFirstDelimiter)
{
    std::string before = "x";
    std::string after = "y";
    EXPECT_TRUE(SplitAtDelimiter("AD94;IMS:HM1", "IMS:", &before, &after));
    EXPECT_EQ("AD94;", before);
    EXPECT_EQ("HM1", after);
    EXPECT_TRUE(SplitAtDelimiter(":a:b", ":", &before, &after));
    EXPECT_EQ("", before);
    EXPECT_EQ("a:b", after);
    // Without a match the whole text goes to the first part and the second is cleared, so nothing
    // of the previous split survives.
    EXPECT_FALSE(SplitAtDelimiter("abc", ":", &before, &after));
    EXPECT_EQ("abc", before);
    EXPECT_EQ("", after);
    EXPECT_FALSE(SplitAtDelimiter("", ":", &before, &after));
    EXPECT_EQ("", before);
    EXPECT_EQ("login:", AppendColon("login"));
}

TEST(TextCommandKey, ExtractsKeys)
{
    // The model has to be fixed first: "SBI:ONHM1DV11" keys as "SBI" under model 5 but as "SBI:ON"
    // under model 20 in the next test.
    ScopedModelType model(5);
    struct Case {
        const char* name;
        Bytes frame;
        int result;
        std::string key;
    };
    // A sub-command joins the key when it is a known one, so "BLT" does and the input code "HM1"
    // does not. DAM depends on its value: "NORM" adds "NOR" and "FULL" adds nothing. "AMT:1" is
    // malformed yet still delivers its key. "AB:C" is refused because its colon comes after two
    // characters instead of three. Sixteen characters without a colon are cut to the first twelve.
    const Case cases[] = {
        {"known sub-command", TextFrame("VPC:BLT050"), kCommandSuccess, "VPC:BLT"},
        {"prefixed", TextFrame("AD94;RAD:012;PON"), kCommandSuccess, "PON"},
        {"input code is no sub-command", TextFrame("IMS:HM1"), kCommandSuccess, "IMS"},
        {"audio mute", TextFrame("AMT:1"), kCommandTextMalformed, "AMT"},
        {"aspect NORM", TextFrame("DAM:NORM"), kCommandSuccess, "DAM:NOR"},
        {"aspect FULL", TextFrame("DAM:FULL"), kCommandSuccess, "DAM"},
        {"power item D3H", TextFrame("SSU:D3H1"), kCommandSuccess, "SSU:D3H"},
        {"power item D1C", TextFrame("SSU:D1C0"), kCommandSuccess, "SSU:D1C"},
        {"power item D1P", TextFrame("SSU:D1P0"), kCommandSuccess, "SSU:D1P"},
        {"power item D1S", TextFrame("SSU:D1S0"), kCommandSuccess, "SSU:D1S"},
        {"SBI:ON on a plain model", TextFrame("SBI:ONHM1DV11"), kCommandSuccess, "SBI"},
        {"prefix not at start", TextFrame("PON;AD94;RAD:001;"), kCommandTextMalformed, ""},
        {"colon elsewhere", TextFrame("AB:C"), kCommandInvalidArgument, ""},
        {"too short", Bytes{kStx, 'A', 'B', kEtx}, kCommandInvalidArgument, ""},
        {"empty text", Bytes{kStx, 0, 0, 0, 0}, kCommandInvalidArgument, ""},
        {"long text kept to key size", TextFrame("ABCDEFGHIJKLMNOP"), kCommandSuccess, "ABCDEFGHIJKL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four extra bytes filled with '#' sit behind the real capacity, so a write just past the
        // key's limit shows up in the last check of the loop.
        char key[kCommandKeyCapacity + 4];
        std::fill(std::begin(key), std::end(key), '#');
        int keyLength = -1;
        EXPECT_EQ(c.result, ExtractTextCommandKey(c.frame.data(), static_cast<int>(c.frame.size()), key, &keyLength));
        // A length still at -1 means that no key was reported; cast to size_t it would turn into a
        // huge count, so it is compared as an empty key.
        EXPECT_EQ(c.key, keyLength < 0 ? std::string() : std::string(key, static_cast<size_t>(keyLength)));
        EXPECT_EQ('#', key[kCommandKeyCapacity]);
    }
}

TEST(TextCommandKey, KeysOnModeOfExtendedBackupInput)
{
    ScopedModelType model(20);
    struct Case {
        Bytes frame;
        int result;
        std::string key;
    };
    // The mode part is not of fixed width: "ON" takes two letters and "QIC" three. "SBI:1" has no
    // such mode and keys on the command alone. An empty mode is malformed, though the key "SBI" is
    // still reported.
    const Case cases[] = {
        {TextFrame("SBI:ONHM1DV11"), kCommandSuccess, "SBI:ON"},
        {TextFrame("SBI:QICHM1DV11"), kCommandSuccess, "SBI:QIC"},
        {TextFrame("SBI:1"), kCommandSuccess, "SBI"},
        {TextFrame("SBI:"), kCommandTextMalformed, "SBI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.frame));
        char key[kCommandKeyCapacity] = {};
        int keyLength = -1;
        EXPECT_EQ(c.result, ExtractTextCommandKey(c.frame.data(), static_cast<int>(c.frame.size()), key, &keyLength));
        EXPECT_EQ(c.key, std::string(key, static_cast<size_t>(keyLength)));
    }
}

// The return value is either the prefix length or an error code. Zero is a good answer meaning
// that there is no prefix, and the ID is then set to -1, replacing the 42 of the earlier call.
TEST(TextCommandKey, ReadsIdPrefix)
{
    int id = 99;
    const Bytes prefixed = TextFrame("AD94;RAD:042;PON");
    EXPECT_EQ(13, GetIdPrefixLength(prefixed.data(), static_cast<int>(prefixed.size()), &id));
    EXPECT_EQ(42, id);
    const Bytes plain = TextFrame("PON");
    EXPECT_EQ(0, GetIdPrefixLength(plain.data(), static_cast<int>(plain.size()), &id));
    EXPECT_EQ(-1, id);
    const Bytes bad = TextFrame("AD94;RAD:0X2;PON");
    EXPECT_EQ(kCommandTextMalformed, GetIdPrefixLength(bad.data(), static_cast<int>(bad.size()), &id));
    // The literal is split because a hex escape takes in every hex digit that follows; joined up,
    // "\x02AD94" would be read as one oversized character. The frame ends after two of the three
    // ID digits.
    const Bytes cut = ToBytes("\x02" "AD94;RAD:01");
    EXPECT_EQ(kCommandTextMalformed, GetIdPrefixLength(cut.data(), static_cast<int>(cut.size()), &id));
    EXPECT_EQ(kCommandInvalidArgument, GetIdPrefixLength(plain.data(), 0, &id));
}

TEST(TextCommandKey, TellsSubCommandsAndQueries)
{
    bool flag = false;
    EXPECT_EQ(kCommandSuccess, IsKnownSubCommand("ON X", &flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(kCommandSuccess, IsKnownSubCommand("HM1", &flag));
    EXPECT_FALSE(flag);
    // IsKnownSubCommand needs at least three characters, so a bare "ON" is an invalid argument
    // rather than an unknown word. IsOnSubCommand gets by with two.
    EXPECT_EQ(kCommandInvalidArgument, IsKnownSubCommand("ON", &flag));
    EXPECT_EQ(kCommandSuccess, IsOnSubCommand("ONHM1", &flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(kCommandInvalidArgument, IsOnSubCommand("O", &flag));

    std::string query = "x";
    // Success with an empty name means that the command has no query form, so callers have to look
    // at the name as well as the result.
    EXPECT_EQ(kCommandSuccess, GetQueryCommandName("VDO", &query));
    EXPECT_EQ("", query);
    // The query name is the three-letter command with its first character replaced by Q; whatever
    // follows the colon is dropped.
    EXPECT_EQ(kCommandSuccess, GetQueryCommandName("$ST:1", &query));
    EXPECT_EQ("QST", query);
    EXPECT_EQ(kCommandSuccess, GetQueryCommandName("VPC:BLT050", &query));
    EXPECT_EQ("QPC", query);
    EXPECT_EQ(kCommandTextMalformed, GetQueryCommandName("PON", &query));
    EXPECT_EQ(kCommandInvalidArgument, GetQueryCommandName("VP", &query));
}

// A code converts only if the current model's family has it: "NW1" is 966 under model 23 and
// unknown under model 21. Unknown text gives -1 and an unknown number gives an empty string. Each
// block ends its ScopedModelType before the next one is created.
TEST(InputCodeTable, ConvertsCodesOfTheCurrentFamily)
{
    {
        ScopedModelType family16(23);
        EXPECT_EQ(966, GetInputCodeNumber("NW1"));
        EXPECT_EQ("NW1", GetInputCodeText(966));
        EXPECT_EQ("", GetInputCodeText(969));
        EXPECT_EQ("", GetInputCodeText(959));
        EXPECT_EQ(-1, GetInputCodeNumber("NW"));
    }
    {
        ScopedModelType family13(21);
        EXPECT_EQ(-1, GetInputCodeNumber("NW1"));
        EXPECT_EQ(902, GetInputCodeNumber("DP1"));
    }
    {
        ScopedModelType family6(12);
        EXPECT_EQ(502, GetInputCodeNumber("SD1"));
    }
    {
        ScopedModelType firstGeneration(2);
        EXPECT_EQ(-1, GetInputCodeNumber("HM1"));
        EXPECT_EQ("", GetInputCodeText(100));
    }
}

TEST(TextCalibration, BuildsCalibrationAndGammaTableFrames)
{
    ExpectBuilds([](uint8_t* f, int* l) { return BuildStartCalibrationCommand(f, l); },
                 kCommandSuccess, TextFrame("VWB:CAL1"), 512);
    ExpectBuilds([](uint8_t* f, int* l) { return BuildEndCalibrationCommand(f, l); },
                 kCommandSuccess, TextFrame("VWB:CAL0"), 512);
    ExpectBuilds([](uint8_t* f, int* l) { return BuildEndCalibrationCommand(f, l); },
                 kCommandInvalidArgument, {}, 0);

    // After "GMD" come the count "02", the start "0000", the channel "01" for 'g', the values
    // "0100" and "1234", then a four-digit checksum. It adds up the digit pairs before it:
    // 02+00+00+01+01+00+12+34 = 50, sent as "0050". In the second frame 01+99+99+02+01+00 gives
    // "0202".
    const uint16_t values[] = {100, 1234};
    ExpectBuilds([&](uint8_t* f, int* l) { return BuildSendGammaTableDataCommand(0, 'g', 2, values, f, l); },
                 kCommandSuccess, TextFrame("VWB:GMD02000001010012340050"), 512);
    ExpectBuilds([&](uint8_t* f, int* l) { return BuildSendGammaTableDataCommand(9999, 'B', 1, values, f, l); },
                 kCommandSuccess, TextFrame("VWB:GMD0199990201000202"), 512);

    const uint16_t tooWide[] = {10000};
    // With 99 entries here, a count of 100 has to be refused before the values are read, or the
    // last read would run past the array.
    const uint16_t full[99] = {};
    struct Refused {
        uint16_t start;
        char channel;
        uint16_t count;
        const uint16_t* values;
    };
    // The limits follow from the field widths: four digits for start and value, two for the count.
    const Refused refused[] = {
        {0, 'x', 1, values}, {10000, 'R', 1, values}, {0, 'R', 100, full},
        {0, 'R', 1, tooWide}, {0, 'R', 1, nullptr},
    };
    for (const Refused& r : refused)
        ExpectBuilds([&](uint8_t* f, int* l) { return BuildSendGammaTableDataCommand(r.start, r.channel, r.count, r.values, f, l); },
                     kCommandInvalidArgument, {}, 512);
    // The largest table fits the buffer, with room for the display-ID prefix.
    const BuiltFrame largest = Build([&](uint8_t* f, int* l) { return BuildSendGammaTableDataCommand(0, 'R', 99, full, f, l); }, 512);
    // The largest frame takes 417 bytes, 396 of them values, and 430 with the prefix. Stopping
    // here keeps a failed build from being prefixed.
    ASSERT_EQ(kCommandSuccess, largest.result);
    EXPECT_FALSE(Prefixed(largest.bytes, 100).empty());
}

TEST(TextCalibration, ReadsCalibrationAndGammaTableState)
{
    struct Case {
        Bytes reply;
        bool gamma;
        int result;
        int flag;
    };
    // The digit must be present and be 0 or 1, and each parser accepts its own sub-command alone:
    // the gamma parser refuses a calibration reply.
    const Case cases[] = {
        {TextFrame("VWB:CAL1"), false, kCommandSuccess, 1},
        {TextFrame("AD94;RAD:004;VWB:CAL0"), false, kCommandSuccess, 0},
        {TextFrame("VWB:CAL2"), false, kCommandTextMalformed, -9},
        {TextFrame("VWB:CAL"), false, kCommandTextMalformed, -9},
        {TextFrame("VWB:GMS0"), true, kCommandSuccess, kGammaTableStart},
        {TextFrame("VWB:GMS1"), true, kCommandSuccess, kGammaTableEnd},
        {TextFrame("VWB:CAL1"), true, kCommandTextMalformed, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.reply));
        // The flag keeps this marker when the reply is refused.
        int flag = -9;
        const int size = static_cast<int>(c.reply.size());
        EXPECT_EQ(c.result, c.gamma ? ParseGammaTableStateReply(c.reply.data(), size, &flag)
                                    : ParseCalibrationReply(c.reply.data(), size, &flag));
        EXPECT_EQ(c.flag, flag);
    }
    int flag = 0;
    EXPECT_EQ(kCommandInvalidArgument, ParseCalibrationReply(nullptr, 3, &flag));
}
