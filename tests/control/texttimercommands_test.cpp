/*
 * Checks the text commands for the clock, the input backup modes and the multi-screen layouts in
 * both directions: builders turn numbers into a command text, and parsers turn frames and replies
 * back into numbers. Builder cases are table rows that pair a call with its result code and text.
 * Parser cases preset the outputs to values no valid field gives, mostly -9, so that they also
 * show which outputs a failed parse has already written. Tests that use the 100-range input
 * numbers set a model type for their own scope first.
 */
#include <gtest/gtest.h>

#include "app/appglobals.h"
#include "control/texttimercommands.h"
#include "tests/control/frametestsupport.h"

// Clock values are packed decimals: 905 means 9:05 and goes out as 00905, while 1231 and 2359
// follow the year as month-day and hour-minute. The digits have fixed places, so a value of five
// digits (10000, 20260) or a negative one is refused with -1 and no text.
TEST(TextTimerCommands, BuildsClockAndBackupInputFrames)
{
    // In the backup modes the flag is the first argument but the last digit: (1, 1, 7) gives HM1,
    // DV1, then 1. Quick mode sends 0 for flag 2, and speed 5 falls back to CHM1. The off mode
    // goes by the low byte, so 0x100 goes out as 0, but 10 is refused. Input number 17 (SL1) still
    // has a word; 18 and -1 are refused.
    ExpectBuilderTable({
        {"every day", [](uint8_t* f, int* l) { return BuildSetPresentDayCommand(7, f, l); }, 0, "TIM:DAYEVD"},
        {"monday", [](uint8_t* f, int* l) { return BuildSetPresentDayCommand(0, f, l); }, 0, "TIM:DAYMON"},
        {"day 8", [](uint8_t* f, int* l) { return BuildSetPresentDayCommand(8, f, l); }, -1, ""},
        {"time 9:05", [](uint8_t* f, int* l) { return BuildSetPresentTimeCommand(905, f, l); }, 0, "TIM:NOW00905"},
        {"time too wide", [](uint8_t* f, int* l) { return BuildSetPresentTimeCommand(10000, f, l); }, -1, ""},
        {"time negative", [](uint8_t* f, int* l) { return BuildSetPresentTimeCommand(-1, f, l); }, -1, ""},
        {"date and time", [](uint8_t* f, int* l) { return BuildSetDateAndTimeCommand(2026, 1231, 2359, f, l); }, 0, "TIM:DAT202612312359"},
        {"date field too wide", [](uint8_t* f, int* l) { return BuildSetDateAndTimeCommand(20260, 101, 0, f, l); }, -1, ""},
        {"date signed", [](uint8_t* f, int* l) { return BuildSetDateAndTimeCommand(2026, -101, 0, f, l); }, -1, ""},
        {"mode off", [](uint8_t* f, int* l) { return BuildSetInputChangeModeCommand(0, f, l); }, 0, "SBI:OFF"},
        {"mode on", [](uint8_t* f, int* l) { return BuildSetInputChangeModeCommand(3, f, l); }, 0, "SBI:ON"},
        {"mode 4", [](uint8_t* f, int* l) { return BuildSetInputChangeModeCommand(4, f, l); }, -1, ""},
        {"off mode", [](uint8_t* f, int* l) { return BuildSetInputChangeModeOffCommand(1, f, l); }, 0, "SBI:OFFNONNON1"},
        {"off mode low byte", [](uint8_t* f, int* l) { return BuildSetInputChangeModeOffCommand(0x100, f, l); }, 0, "SBI:OFFNONNON0"},
        {"off mode 10", [](uint8_t* f, int* l) { return BuildSetInputChangeModeOffCommand(10, f, l); }, -1, ""},
        {"quick", [](uint8_t* f, int* l) { return BuildSetInputChangeModeQuickCommand(1, 1, 7, f, l); }, 0, "SBI:QICHM1DV11"},
        {"quick flag 2", [](uint8_t* f, int* l) { return BuildSetInputChangeModeQuickCommand(2, 1, 7, f, l); }, 0, "SBI:QICHM1DV10"},
        {"normal", [](uint8_t* f, int* l) { return BuildSetInputChangeModeNormalCommand(0, 17, 0, f, l); }, 0, "SBI:NORSL1NON0"},
        {"on", [](uint8_t* f, int* l) { return BuildSetInputChangeModeOnCommand(1, 5, 16, f, l); }, 0, "SBI:ONDP1QN11"},
        {"primary 18", [](uint8_t* f, int* l) { return BuildSetInputChangeModeOnCommand(1, 18, 0, f, l); }, -1, ""},
        {"secondary -1", [](uint8_t* f, int* l) { return BuildSetInputChangeModeQuickCommand(1, 0, -1, f, l); }, -1, ""},
        {"high speed", [](uint8_t* f, int* l) { return BuildSetChangingModeCommand(1, f, l); }, 0, "SBI:CHM2"},
        {"normal speed", [](uint8_t* f, int* l) { return BuildSetChangingModeCommand(0, f, l); }, 0, "SBI:CHM1"},
        {"speed 5", [](uint8_t* f, int* l) { return BuildSetChangingModeCommand(5, f, l); }, 0, "SBI:CHM1"},
    });
}

TEST(TextTimerCommands, BuildsMultiScreenFrames)
{
    // The model type has to be in force before any builder below runs, and it stays so until the
    // test ends.
    ScopedModelType family1(29);
    // Here 100, 101, 105 and 108 become HM1, DP1, PC1 and UD1. 200 has no word, which gives -700,
    // whereas an argument of the wrong form or count gives -1.
    const std::vector<int> four{100, 101, 105, 108};
    const std::vector<int> unlisted{100, 101, 105, 200};
    // Multi display fields are 1, 2, 2, 3, 3 and 3 digits wide: (1, 5, 10, 12, 999, 50) becomes 1
    // 05 10 012 999 050, and 100 does not fit a two-digit field. The first argument is not always
    // copied: 9 goes out as 0 in the multi setting, and 0 as 1 in the input commands. Picture in
    // picture needs two inputs and uses the first two of a longer list. Control bytes are refused
    // because 0x03 ends a frame.
    ExpectBuilderTable({
        {"multi display", [](uint8_t* f, int* l) { return BuildSetMultiDisplaySetupCommand(1, 5, 10, 12, 999, 50, f, l); }, 0, "MDC:EXP10510012999050"},
        {"multi display field too wide", [](uint8_t* f, int* l) { return BuildSetMultiDisplaySetupCommand(1, 100, 1, 0, 0, 1, f, l); }, -1, ""},
        {"multi display signed", [](uint8_t* f, int* l) { return BuildSetMultiDisplaySetupCommand(1, 1, 1, -1, 0, 1, f, l); }, -1, ""},
        {"multi screen off", [](uint8_t* f, int* l) { return BuildSetMultiScreenOffCommand(f, l); }, 0, "MDC:0"},
        {"multi setting", [](uint8_t* f, int* l) { return BuildSetMultiSettingCurrentCommand(9, "PIP", f, l); }, 0, "MDC:MSC0PIP"},
        {"multi setting two letters", [](uint8_t* f, int* l) { return BuildSetMultiSettingCurrentCommand(9, "PI", f, l); }, -1, ""},
        {"multi setting control byte", [](uint8_t* f, int* l) { return BuildSetMultiSettingCurrentCommand(9, "P\x03P", f, l); }, -1, ""},
        {"four inputs", [&](uint8_t* f, int* l) { return BuildSet4InputCommand(0, "SD1", four, f, l); }, 0, "MDC:4IN1HM1DP1PC1UD1SD1"},
        {"three inputs", [&](uint8_t* f, int* l) { return BuildSet4InputCommand(0, "SD1", {100, 101, 105}, f, l); }, -1, ""},
        {"unlisted input", [&](uint8_t* f, int* l) { return BuildSet4InputCommand(0, "SD1", unlisted, f, l); }, -700, ""},
        {"long sound word", [&](uint8_t* f, int* l) { return BuildSet4InputCommand(0, "SD12", four, f, l); }, -1, ""},
        {"picture in picture", [&](uint8_t* f, int* l) { return BuildSetPictureInPictureCommand(0, 'A', "SD2", four, f, l); }, 0, "MDC:PIP1AHM1DP1SD2"},
        {"picture by picture", [&](uint8_t* f, int* l) { return BuildSetPictureByPictureCommand(0, '2', "SD1", {105, 100}, f, l); }, 0, "MDC:PBP12PC1HM1SD1"},
        {"pip one input", [&](uint8_t* f, int* l) { return BuildSetPictureInPictureCommand(0, 'A', "SD2", {100}, f, l); }, -1, ""},
        {"pip unlisted", [&](uint8_t* f, int* l) { return BuildSetPictureInPictureCommand(0, 'A', "SD2", {100, 300}, f, l); }, -700, ""},
        {"pip control position", [&](uint8_t* f, int* l) { return BuildSetPictureInPictureCommand(0, '\r', "SD2", four, f, l); }, -1, ""},
        {"frame delay 5", [](uint8_t* f, int* l) { return BuildSetFrameDelayCommand(5, f, l); }, 0, "MDC:FCT5"},
        {"frame delay 6", [](uint8_t* f, int* l) { return BuildSetFrameDelayCommand(6, f, l); }, -1, ""},
        {"reverse scan", [](uint8_t* f, int* l) { return BuildSetReverseScanCommand(1, f, l); }, 0, "MDC:RVS1"},
        {"reverse scan 2", [](uint8_t* f, int* l) { return BuildSetReverseScanCommand(2, f, l); }, -1, ""},
    });
}

TEST(TextTimerCommands, ReadsDateAndTime)
{
    // An output that stays at -9 was not written, so a case with empty braces expects all five to
    // be untouched.
    struct Out {
        int year = -9, month = -9, day = -9, hour = -9, minute = -9;
    };
    struct Case {
        const char* parameter;
        int result;
        Out expected;
    };
    // A bad field does not stop the others: with 20X6 as the year, month to minute are still
    // stored although the result is -700. Length matters too: ten characters give everything but
    // the minute, while nine give nothing, not even the complete year.
    const Case cases[] = {
        {"202612312359", 0, {2026, 12, 31, 23, 59}},
        {"20261231235X", -700, {2026, 12, 31, 23, -9}},
        {"202612312", -700, {}},
        {"2026123123", -700, {2026, 12, 31, 23, -9}},
        {"20X612312359", -700, {-9, 12, 31, 23, 59}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        const Bytes reply = TextFrame(std::string("QIM:DAT") + c.parameter);
        Out out;
        EXPECT_EQ(c.result, ParseGetDateAndTimeReply(reply.data(), Size(reply), &out.year, &out.month, &out.day, &out.hour, &out.minute));
        EXPECT_EQ(c.expected.year, out.year);
        EXPECT_EQ(c.expected.month, out.month);
        EXPECT_EQ(c.expected.day, out.day);
        EXPECT_EQ(c.expected.hour, out.hour);
        EXPECT_EQ(c.expected.minute, out.minute);
    }
    // The set frame is read into three packed numbers instead of five: year, month-day (1231) and
    // hour-minute.
    int a = -9, b = -9, c = -9;
    const Bytes frame = TextFrame("TIM:DAT202612312359");
    EXPECT_EQ(0, ParseSetDateAndTimeFrame(frame.data(), Size(frame), &a, &b, &c));
    EXPECT_EQ(1231, b);
    const Bytes bad = TextFrame("TIM:DAT2026X2312359");
    // Without this reset the values of the good frame above would remain, and the check that the
    // third field was not reached would fail.
    a = b = c = -9;
    EXPECT_EQ(-700, ParseSetDateAndTimeFrame(bad.data(), Size(bad), &a, &b, &c));
    EXPECT_EQ(2026, a);
    EXPECT_EQ(-9, c);  // checking stopped at the invalid field
    // Seven of the twelve digits: the year is complete, but the month-day has only three.
    const Bytes tooShort = TextFrame("TIM:DAT2026123");
    EXPECT_EQ(-700, ParseSetDateAndTimeFrame(tooShort.data(), Size(tooShort), &a, &b, &c));
}

TEST(TextTimerCommands, ReadsOffModeFlag)
{
    // The same flag is read from a set frame (SBI) or from a reply (QBI), each with its own parser
    // and rules.
    struct Case {
        bool setFrame;
        const char* text;
        int result;
        int flag;  // -1 untouched
    };
    // A bare OFF is a valid set frame without a flag and gives 1, but as a reply it is an error.
    // The set frame wants NONNON and exactly one digit, 0 or 1, so a trailing 10 fails. The reply
    // parser also takes OFFOFF in that place and reads it as flag 0, whatever the two characters
    // after it are.
    const Case cases[] = {
        {true, "SBI:OFF", 1, -1},
        {true, "SBI:OFFNONNON1", 0, 1},
        {true, "SBI:OFFNONNON0", 0, 0},
        {true, "SBI:OFFNONNON2", -700, -1},
        {true, "SBI:OFFNONNON10", -700, -1},
        {true, "SBI:OFFNONNO", -700, -1},
        {true, "SBI:OFFOFFOFF", -700, -1},
        {false, "QBI:OFF", -700, -1},
        {false, "QBI:OFFNONNON1", 0, 1},
        {false, "QBI:OFFOFFOFFXX", 0, 0},
        {false, "QBI:OFFXFFOFFXX", -700, -1},
        {false, "QBI:OFFOFFO", -700, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Bytes bytes = TextFrame(c.text);
        bool flag = true;
        bool touched = false;
        // Detect writes by starting from both values.
        for (bool start : {true, false}) {
            // A bool has no spare value to mark it as untouched. A write of true shows only when
            // starting from false, and a write of false only when starting from true.
            flag = start;
            const int result = c.setFrame ? ParseSetInputChangeModeOffFrame(bytes.data(), Size(bytes), &flag)
                                          : ParseGetInputChangeModeOffReply(bytes.data(), Size(bytes), &flag);
            EXPECT_EQ(c.result, result);
            touched = touched || flag != start;
        }
        if (c.flag < 0)
            EXPECT_FALSE(touched);
        else
            EXPECT_EQ(c.flag == 1, flag);
    }
}

TEST(TextTimerCommands, ReadsBackupModes)
{
    struct Case {
        const char* name;
        // One signature for the set-frame and reply parsers of all three modes, so that a single
        // table can drive them: data, length, flag, primary input, secondary input.
        std::function<int(const uint8_t*, int, bool*, int*, int*)> parse;
        const char* text;
        int result;
        int flag;  // -1 untouched
        int primary;
        int secondary;
    };
    // After the mode come a three-character primary word, a secondary word and the flag digit:
    // PC1VD11 is PC1 (9), VD1 (11) and flag 1. An unknown primary fails before anything is stored;
    // an unknown secondary is only left unset. A missing or bad flag digit still gives 0 with the
    // flag untouched, so a caller must preset it. These input numbers differ from the multi-screen
    // ones: HM1 is 1 here and 100 there.
    const Case cases[] = {
        {"quick frame", ParseSetInputChangeModeQuickFrame, "SBI:QICHM1DV11", 0, 1, 1, 7},
        {"quick frame secondary XYZ", ParseSetInputChangeModeQuickFrame, "SBI:QICHM1XYZ0", 0, 0, 1, -9},
        {"quick frame primary XYZ", ParseSetInputChangeModeQuickFrame, "SBI:QICXYZDV11", -700, -1, -9, -9},
        {"quick frame empty", ParseSetInputChangeModeQuickFrame, "SBI:QIC", 1, -1, -9, -9},
        {"quick frame short", ParseSetInputChangeModeQuickFrame, "SBI:QICHM1DV", -700, -1, 1, -9},
        {"quick frame no flag", ParseSetInputChangeModeQuickFrame, "SBI:QICHM1DV1", 0, -1, 1, 7},
        {"quick frame bad flag", ParseSetInputChangeModeQuickFrame, "SBI:QICHM1DV1X", 0, -1, 1, 7},
        {"quick reply empty", ParseGetInputChangeModeQuickReply, "QBI:QIC", -700, -1, -9, -9},
        {"normal reply", ParseGetInputChangeModeNormalReply, "QBI:NORSL1NON0", 0, 0, 17, 0},
        {"normal frame", ParseSetInputChangeModeNormalFrame, "AD94;RAD:002;SBI:NORPC1VD11", 0, 1, 9, 11},
        {"on frame", ParseSetInputChangeModeOnFrame, "SBI:ONDP1QN11", 0, 1, 5, 16},
        {"on reply with blank", ParseGetInputChangeModeOnReply, "QBI:ON DP1QN10", 0, 0, 5, 16},
        {"on reply without blank", ParseGetInputChangeModeOnReply, "QBI:ONDP1QN10", -700, -1, -9, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = TextFrame(c.text);
        bool touched = false;
        bool flag = false;
        int primary = -9;
        int secondary = -9;
        for (bool start : {true, false}) {
            flag = start;
            // Both outputs start afresh on each pass, so the checks after the loop see only what
            // the last pass stored.
            primary = secondary = -9;
            EXPECT_EQ(c.result, c.parse(bytes.data(), Size(bytes), &flag, &primary, &secondary));
            touched = touched || flag != start;
        }
        if (c.flag < 0)
            EXPECT_FALSE(touched);
        else
            EXPECT_EQ(c.flag == 1, flag);
        EXPECT_EQ(c.primary, primary);
        EXPECT_EQ(c.secondary, secondary);
    }
}

TEST(TextTimerCommands, ReadsMultiScreenReplies)
{
    bool enable = false;
    int h = -9, v = -9, bh = -9, bv = -9, pos = -9;
    const Bytes full = TextFrame("QDC:EXP10510012999050");
    EXPECT_EQ(0, ParseGetMultiDisplaySetupReply(full.data(), Size(full), &enable, &h, &v, &bh, &bv, &pos));
    EXPECT_TRUE(enable);
    EXPECT_EQ(5, h);
    EXPECT_EQ(10, v);
    EXPECT_EQ(12, bh);
    EXPECT_EQ(999, bv);
    EXPECT_EQ(50, pos);

    // Only the five numbers are reset. The enable flag is still true from the full reply, so
    // finding it false below proves that the leading 2 was read and stored as off.
    h = v = bh = bv = pos = -9;
    // One digit short: the last field has 05 where three digits are due. The fields before it are
    // stored all the same, so outputs after -5 are a mix of new and old values.
    const Bytes thirteen = TextFrame("QDC:EXP2051001299905");
    EXPECT_EQ(-5, ParseGetMultiDisplaySetupReply(thirteen.data(), Size(thirteen), &enable, &h, &v, &bh, &bv, &pos));
    EXPECT_FALSE(enable);
    EXPECT_EQ(999, bv);
    EXPECT_EQ(-9, pos);
    const Bytes empty = TextFrame("QDC:EXP");
    EXPECT_EQ(-5, ParseGetMultiDisplaySetupReply(empty.data(), Size(empty), &enable, &h, &v, &bh, &bv, &pos));

    int digit = -9;
    std::string word = "old";
    const Bytes msc = TextFrame("QDC:MSC1PBP");
    EXPECT_EQ(0, ParseGetMultiSettingCurrentReply(msc.data(), Size(msc), &digit, &word));
    EXPECT_EQ(1, digit);
    EXPECT_EQ("PBP", word);
    // The extra X fails the reply, yet the digit has already changed from 1 to 2. Callers must go
    // by the result, not by the outputs.
    const Bytes mscLong = TextFrame("QDC:MSC2PBPX");
    EXPECT_EQ(-5, ParseGetMultiSettingCurrentReply(mscLong.data(), Size(mscLong), &digit, &word));
    EXPECT_EQ(2, digit);
    EXPECT_EQ("PBP", word);
    const Bytes mscLetter = TextFrame("QDC:MSCXPBP");
    EXPECT_EQ(-5, ParseGetMultiSettingCurrentReply(mscLetter.data(), Size(mscLetter), &digit, &word));

    // Only "MDC" with "0" and nothing more is the bare switch-off.
    for (const auto& [text, off] : std::initializer_list<std::pair<const char*, bool>>{
             {"MDC:0", true}, {"MDC:00", false}, {"MDC:1", false}, {"MDC:MSC0KEP", false}, {"QDC:0", false},
             {"MDC:", false}}) {
        const Bytes frame = TextFrame(text);
        EXPECT_EQ(IsSetMultiScreenOffFrame(frame.data(), Size(frame)), off) << text;
    }

    int delay = -9;
    const Bytes fct = TextFrame("QDC:FCT5");
    EXPECT_EQ(0, ParseGetFrameDelayReply(fct.data(), Size(fct), &delay));
    EXPECT_EQ(5, delay);
    // The limit is the builder's, 5 accepted and 6 refused, but the parser reports -700 where the
    // builder gives -1.
    const Bytes fct6 = TextFrame("QDC:FCT6");
    EXPECT_EQ(-700, ParseGetFrameDelayReply(fct6.data(), Size(fct6), &delay));
}

TEST(TextTimerCommands, ReadsMultiInputParameters)
{
    ScopedModelType family1(29);
    int digit = -9;
    std::string sound;
    // The 999 must be gone afterwards: the parser replaces the list and does not append to it.
    std::vector<int> inputs{999};
    // These parsers take the bare parameter text: one digit, four input words and a sound word, 16
    // characters. The unknown XX1 is skipped without an error, so the list shrinks to three and an
    // index in it no longer tells the place on the screen.
    EXPECT_EQ(0, ParseGet4InputReply("1HM1XX1PC1UD1SD1", &digit, &sound, &inputs));
    EXPECT_EQ(1, digit);
    EXPECT_EQ("SD1", sound);
    EXPECT_EQ((std::vector<int>{100, 105, 108}), inputs);
    // A wrong length (15 characters) gives -1; the right length with a non-digit in front gives
    // -5.
    EXPECT_EQ(-1, ParseGet4InputReply("1HM1XX1PC1UD1SD", &digit, &sound, &inputs));
    EXPECT_EQ(-5, ParseGet4InputReply("XHM1XX1PC1UD1SD1", &digit, &sound, &inputs));

    char position = '?';
    // Eleven characters: digit, position letter, two input words, sound word. The inputs keep the
    // order of the reply, DP1 before HM1.
    EXPECT_EQ(0, ParseGetPictureInPictureReply("0BDP1HM1SD2", &digit, &position, &sound, &inputs));
    EXPECT_EQ(0, digit);
    EXPECT_EQ('B', position);
    EXPECT_EQ("SD2", sound);
    EXPECT_EQ((std::vector<int>{101, 100}), inputs);
    EXPECT_EQ(-1, ParseGetPictureInPictureReply("0BDP1HM1SD", &digit, &position, &sound, &inputs));
    EXPECT_EQ(-5, ParseGetPictureInPictureReply("-BDP1HM1SD2", &digit, &position, &sound, &inputs));
}
