/*
 * Checks the text frames for test patterns and colour values in both directions: builders against
 * the exact text they must produce, parsers against hand-written frames. Builders refuse an
 * argument out of range with -1, while parsers answer -700 to text they can't read. Value frames
 * carry a colour letter or an axis pair followed by three fields of four characters. Set-frame
 * parsers also report the colour or axis, whereas the value reply parsers return just the three
 * numbers. The cases are independent of each other and set no model.
 */
#include <gtest/gtest.h>

#include "control/textcolormatching.h"
#include "tests/control/frametestsupport.h"

TEST(TextColorMatching, BuildsColorMatchingFrames)
{
    // A minus sign takes one of a field's four places: -511, 0 and 127 become "-511", "0000" and
    // "0127", and -5 becomes "-005". Pattern 0 is sent as red switched off, "R0", while 1 and 6
    // are "R1" and "Y1". The refused rows lie one step outside a limit, such as hue 512,
    // saturation -128, colour 6 or axis 12.
    ExpectBuilderTable({
        {"pattern off", [](uint8_t* f, int* l) { return BuildSetColorMatchingTestPatternCommand(0, f, l); }, 0, "CTP:CGPR0"},
        {"pattern red", [](uint8_t* f, int* l) { return BuildSetColorMatchingTestPatternCommand(1, f, l); }, 0, "CTP:CGPR1"},
        {"pattern yellow", [](uint8_t* f, int* l) { return BuildSetColorMatchingTestPatternCommand(6, f, l); }, 0, "CTP:CGPY1"},
        {"pattern 7", [](uint8_t* f, int* l) { return BuildSetColorMatchingTestPatternCommand(7, f, l); }, -1, ""},
        {"pattern -1", [](uint8_t* f, int* l) { return BuildSetColorMatchingTestPatternCommand(-1, f, l); }, -1, ""},
        {"six segment", [](uint8_t* f, int* l) { return BuildSet6SegmentColorValueCommand(2, -511, 0, 127, f, l); }, 0, "VWB:CMLB-51100000127"},
        {"six segment hue 512", [](uint8_t* f, int* l) { return BuildSet6SegmentColorValueCommand(2, 512, 0, 0, f, l); }, -1, ""},
        {"six segment saturation -128", [](uint8_t* f, int* l) { return BuildSet6SegmentColorValueCommand(0, 0, -128, 0, f, l); }, -1, ""},
        {"six segment colour 6", [](uint8_t* f, int* l) { return BuildSet6SegmentColorValueCommand(6, 0, 0, 0, f, l); }, -1, ""},
        {"twelve segment", [](uint8_t* f, int* l) { return BuildSet12SegmentColorValueCommand(6, 5, -5, 127, f, l); }, 0, "VWB:CWLRY0005-0050127"},
        {"twelve segment last axis", [](uint8_t* f, int* l) { return BuildSet12SegmentColorValueCommand(11, -127, 0, 0, f, l); }, 0, "VWB:CWLMR-12700000000"},
        {"twelve segment axis 12", [](uint8_t* f, int* l) { return BuildSet12SegmentColorValueCommand(12, 0, 0, 0, f, l); }, -1, ""},
        {"twelve segment 128", [](uint8_t* f, int* l) { return BuildSet12SegmentColorValueCommand(0, 0, 0, 128, f, l); }, -1, ""},
        {"colour matching", [](uint8_t* f, int* l) { return BuildSetColorMatchingValueCommand(5, 2048, 0, 1024, f, l); }, 0, "CTP:CMGY204800001024"},
        {"colour matching 2049", [](uint8_t* f, int* l) { return BuildSetColorMatchingValueCommand(5, 2049, 0, 0, f, l); }, -1, ""},
        {"colour matching -1", [](uint8_t* f, int* l) { return BuildSetColorMatchingValueCommand(5, 0, -1, 0, f, l); }, -1, ""},
    });
}

TEST(TextColorMatching, ReadsTestPattern)
{
    struct Case {
        const char* parameter;
        int result;
        int pattern;
    };
    // A 0 after a known letter means pattern 0 whatever the colour, so "Y0" gives 0, and text
    // after the digit is ignored, as in "B1extra". The failures differ in what they leave behind:
    // the unknown letter in "X1" has already set the pattern to 0, while a bad or absent digit
    // leaves it at -9.
    const Case cases[] = {
        {"G1", 0, 2}, {"Y0", 0, 0}, {"X1", -700, 0}, {"R2", -700, -9},
        {"G", -700, -9}, {"B1extra", 0, 3}, {"Gx", -700, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        const Bytes reply = TextFrame(std::string("QTP:CGP") + c.parameter);
        int pattern = -9;
        EXPECT_EQ(c.result, ParseGetColorMatchingTestPatternReply(reply.data(), Size(reply), &pattern));
        EXPECT_EQ(c.pattern, pattern);
    }
}

TEST(TextColorMatching, ReadsSetFramesWithColourOrAxis)
{
    int color = -9, a = -9, b = -9, c = -9;
    const Bytes frame = TextFrame("VWB:CMLB-51100000127");
    EXPECT_EQ(0, ParseSet6SegmentColorValueFrame(frame.data(), Size(frame), &color, &a, &b, &c));
    EXPECT_EQ(2, color);
    EXPECT_EQ(-511, a);
    EXPECT_EQ(0, b);
    EXPECT_EQ(127, c);

    // X is no colour letter; the fields behind it are the valid ones from above, so the letter
    // alone causes the refusal.
    const Bytes badLetter = TextFrame("VWB:CMLX-51100000127");
    EXPECT_EQ(-700, ParseSet6SegmentColorValueFrame(badLetter.data(), Size(badLetter), &color, &a, &b, &c));
    // The second field reads "00A0", and one letter inside a field spoils the whole frame.
    const Bytes letterInField = TextFrame("VWB:CMLB-51100A00127");
    EXPECT_EQ(-700, ParseSet6SegmentColorValueFrame(letterInField.data(), Size(letterInField), &color, &a, &b, &c));
    // RG is not one of the twelve axes, though both letters are known colours.
    const Bytes badAxis = TextFrame("VWB:CWLRG000100020003");
    EXPECT_EQ(-700, ParseSet12SegmentColorValueFrame(badAxis.data(), Size(badAxis), &color, &a, &b, &c));
    // Only two of the three fields are present, 8 characters instead of 12.
    const Bytes shortFrame = TextFrame("CTP:CMGY20480000");
    EXPECT_EQ(-700, ParseSetColorMatchingValueFrame(shortFrame.data(), Size(shortFrame), &color, &a, &b, &c));
}

TEST(TextColorMatching, ReadsValueReplies)
{
    int a = -9, b = -9, c = -9;
    const Bytes colorMatching = TextFrame("QTP:CMGY204800001024");
    EXPECT_EQ(0, ParseGetColorMatchingValueReply(colorMatching.data(), Size(colorMatching), &a, &b, &c));
    EXPECT_EQ(2048, a);
    EXPECT_EQ(1024, c);

    // One digit is cut from the last field, leaving 11 characters; a short field is refused rather
    // than read as 102.
    const Bytes oneShort = TextFrame("QTP:CMGY20480000102");
    EXPECT_EQ(-700, ParseGetColorMatchingValueReply(oneShort.data(), Size(oneShort), &a, &b, &c));
    // Colour matching values start at 0, so a sign is refused here, although the segment replies
    // below accept one.
    const Bytes signedField = TextFrame("QTP:CMGY-04800001024");
    EXPECT_EQ(-700, ParseGetColorMatchingValueReply(signedField.data(), Size(signedField), &a, &b, &c));

    // The reply parser is wider than the builder: 999 and -999 are read as they stand, although
    // the builder refuses a hue of 512.
    const Bytes wide = TextFrame("QWB:CMLR0999-9990000");
    EXPECT_EQ(0, ParseGet6SegmentColorValueReply(wide.data(), Size(wide), &a, &b, &c));
    EXPECT_EQ(999, a);
    EXPECT_EQ(-999, b);

    // The axis letters of a reply are not checked, so ZZ passes. The set-frame parser, which has
    // to turn them into an axis number, refuses an unknown pair.
    const Bytes twelve = TextFrame("QWB:CWLZZ0001-0010127");
    EXPECT_EQ(0, ParseGet12SegmentColorValueReply(twelve.data(), Size(twelve), &a, &b, &c));
    EXPECT_EQ(1, a);
    EXPECT_EQ(-1, b);
    EXPECT_EQ(127, c);
}
