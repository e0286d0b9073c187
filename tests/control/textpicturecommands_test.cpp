/*
 * Checks the picture commands in both directions: values turned into VPC, VWB, QPC and SSG frames,
 * and replies or set frames turned back into indexes and numbers. Builder rows run through
 * ExpectBuilderTable, each giving a name, a call, the expected result and the frame text, which is
 * empty for a refusal. Result 0 is success, -1 marks an argument out of range, and -700 marks a
 * malformed reply or a model without a matching list. Picture modes and gamma depend on the
 * current model type, so their tests set it before each group of calls.
 */
#include <gtest/gtest.h>

#include "app/appglobals.h"
#include "control/textpicturecommands.h"
#include "tests/control/frametestsupport.h"

// Each setter has its own rule for turning a number into text: padded digits, a word from a list,
// or a single digit. The rows sit at the edges of those rules, one step inside and one step
// outside.
TEST(TextPictureCommands, BuildsPictureValueFrames)
{
    ScopedModelType model(5);
    // Backlight takes 0 to 100 as three digits, and -1 is no error but asks for the default,
    // "DEF". Colour temperature is an index into a word list whose last entry is 9. Colour
    // enhancement looks at the low byte alone, so 0x103 is sent as 3, while 12 is refused because
    // it is not one digit; the checked variant accepts 3 and refuses 4 and -1. Enhance level is
    // sent one higher than its argument, 0 as "SHE1" and 1 as "SHE2".
    ExpectBuilderTable({
        {"backlight 0", [](uint8_t* f, int* l) { return BuildSetBackLightCommand(0, f, l); }, 0, "VPC:BLT000"},
        {"backlight 50", [](uint8_t* f, int* l) { return BuildSetBackLightCommand(50, f, l); }, 0, "VPC:BLT050"},
        {"backlight 100", [](uint8_t* f, int* l) { return BuildSetBackLightCommand(100, f, l); }, 0, "VPC:BLT100"},
        {"backlight default", [](uint8_t* f, int* l) { return BuildSetBackLightCommand(-1, f, l); }, 0, "VPC:BLTDEF"},
        {"backlight 101", [](uint8_t* f, int* l) { return BuildSetBackLightCommand(101, f, l); }, -1, ""},
        {"backlight -2", [](uint8_t* f, int* l) { return BuildSetBackLightCommand(-2, f, l); }, -1, ""},
        {"contrast", [](uint8_t* f, int* l) { return BuildSetContrastCommand(50, f, l); }, 0, "VPC:PIC050"},
        {"brightness", [](uint8_t* f, int* l) { return BuildSetBrightnessCommand(7, f, l); }, 0, "VPC:BLK007"},
        {"sharpness", [](uint8_t* f, int* l) { return BuildSetSharpnessCommand(-1, f, l); }, 0, "VPC:SHPDEF"},
        {"colour", [](uint8_t* f, int* l) { return BuildSetColorCommand(99, f, l); }, 0, "VPC:COL099"},
        {"tint", [](uint8_t* f, int* l) { return BuildSetTintCommand(101, f, l); }, -1, ""},
        {"colour temperature 0", [](uint8_t* f, int* l) { return BuildSetColorTemperatureCommand(0, f, l); }, 0, "VPC:TMP032"},
        {"colour temperature 7", [](uint8_t* f, int* l) { return BuildSetColorTemperatureCommand(7, f, l); }, 0, "VPC:TMPNTV"},
        {"colour temperature 9", [](uint8_t* f, int* l) { return BuildSetColorTemperatureCommand(9, f, l); }, 0, "VPC:TMPU02"},
        {"colour temperature 10", [](uint8_t* f, int* l) { return BuildSetColorTemperatureCommand(10, f, l); }, -1, ""},
        {"dynamic contrast", [](uint8_t* f, int* l) { return BuildSetDynamicContrastCommand(5, f, l); }, 0, "VPC:DCO05"},
        {"dynamic contrast too wide", [](uint8_t* f, int* l) { return BuildSetDynamicContrastCommand(100, f, l); }, -1, ""},
        {"dynamic contrast negative", [](uint8_t* f, int* l) { return BuildSetDynamicContrastCommand(-5, f, l); }, -1, ""},
        {"enhancement", [](uint8_t* f, int* l) { return BuildSetColorEnhancementCommand(2, f, l); }, 0, "VPC:PAJ2"},
        {"enhancement low byte", [](uint8_t* f, int* l) { return BuildSetColorEnhancementCommand(0x103, f, l); }, 0, "VPC:PAJ3"},
        {"enhancement not a digit", [](uint8_t* f, int* l) { return BuildSetColorEnhancementCommand(12, f, l); }, -1, ""},
        {"enhancement checked 3", [](uint8_t* f, int* l) { return BuildSetColorEnhancementCheckedCommand(3, f, l); }, 0, "VPC:PAJ3"},
        {"enhancement checked 4", [](uint8_t* f, int* l) { return BuildSetColorEnhancementCheckedCommand(4, f, l); }, -1, ""},
        {"enhancement checked -1", [](uint8_t* f, int* l) { return BuildSetColorEnhancementCheckedCommand(-1, f, l); }, -1, ""},
        {"get enhancement", [](uint8_t* f, int* l) { return BuildGetColorEnhancementCommand(f, l); }, 0, "QPC:PAJ"},
        {"refine enhancer 3", [](uint8_t* f, int* l) { return BuildSetRefineEnhancerCommand(3, f, l); }, 0, "VPC:SRC3"},
        {"refine enhancer 4", [](uint8_t* f, int* l) { return BuildSetRefineEnhancerCommand(4, f, l); }, -1, ""},
        {"refine enhancer -1", [](uint8_t* f, int* l) { return BuildSetRefineEnhancerCommand(-1, f, l); }, -1, ""},
        {"gradation smoother", [](uint8_t* f, int* l) { return BuildSetGradationSmootherCommand(1, f, l); }, 0, "VPC:GRS1"},
        {"enhance level low", [](uint8_t* f, int* l) { return BuildSetEnhanceLevelCommand(0, f, l); }, 0, "VPC:SHE1"},
        {"enhance level high", [](uint8_t* f, int* l) { return BuildSetEnhanceLevelCommand(1, f, l); }, 0, "VPC:SHE2"},
        {"enhance level 2", [](uint8_t* f, int* l) { return BuildSetEnhanceLevelCommand(2, f, l); }, -1, ""},
        {"colour management", [](uint8_t* f, int* l) { return BuildSetColorManagementFunctionCommand(1, f, l); }, 0, "VWB:CMF1"},
        {"colour management negative", [](uint8_t* f, int* l) { return BuildSetColorManagementFunctionCommand(-1, f, l); }, -1, ""},
        {"dynamic backlight", [](uint8_t* f, int* l) { return BuildSetDynamicBacklightCommand(1, f, l); }, 0, "SSG:DBC1"},
    });
}

// The channel number picks the first letter of the sub-command, 0 for R, 1 for G and 2 for B, and
// the rest names the item: drive on channel 1 is "GDR".
TEST(TextPictureCommands, BuildsWhiteBalanceFrames)
{
    // Values are padded to three digits, but the upper limits differ and are narrower than the
    // field: drive stops at 511 and cutoff at 255. Channels 3 and -1 are refused even when the
    // value is good.
    ExpectBuilderTable({
        {"green drive 511", [](uint8_t* f, int* l) { return BuildSetDriveCommand(1, 511, f, l); }, 0, "VWB:GDR511"},
        {"red drive 0", [](uint8_t* f, int* l) { return BuildSetDriveCommand(0, 0, f, l); }, 0, "VWB:RDR000"},
        {"drive 512", [](uint8_t* f, int* l) { return BuildSetDriveCommand(1, 512, f, l); }, -1, ""},
        {"drive channel 3", [](uint8_t* f, int* l) { return BuildSetDriveCommand(3, 5, f, l); }, -1, ""},
        {"blue gain", [](uint8_t* f, int* l) { return BuildSetGainCommand(2, 300, f, l); }, 0, "VWB:BGN300"},
        {"gain -1", [](uint8_t* f, int* l) { return BuildSetGainCommand(2, -1, f, l); }, -1, ""},
        {"red cutoff 255", [](uint8_t* f, int* l) { return BuildSetCutoffCommand(0, 255, f, l); }, 0, "VWB:RCT255"},
        {"cutoff 256", [](uint8_t* f, int* l) { return BuildSetCutoffCommand(0, 256, f, l); }, -1, ""},
        {"green bias", [](uint8_t* f, int* l) { return BuildSetBiasCommand(1, 12, f, l); }, 0, "VWB:GBS012"},
        {"bias channel -1", [](uint8_t* f, int* l) { return BuildSetBiasCommand(-1, 12, f, l); }, -1, ""},
    });
}

// The same index can mean another word, or none, once the model type changes, because each family
// has its own list.
TEST(TextPictureCommands, PictureModeWordsFollowTheFamily)
{
    {
        ScopedModelType family4(5);
        // Index 5 is the last entry for this model, so 6 is an invalid argument.
        ExpectBuilderTable({
            {"DICOM", [](uint8_t* f, int* l) { return BuildSetPictureModeCommand(5, f, l); }, 0, "VPC:MENDCM"},
            {"past list", [](uint8_t* f, int* l) { return BuildSetPictureModeCommand(6, f, l); }, -1, ""},
        });
    }
    {
        ScopedModelType family2(14);
        // Here the list is shorter: 3 is already past its end, and "STD" sits at index 0, whereas
        // model 5 has it at index 2.
        ExpectBuilderTable({
            {"standard", [](uint8_t* f, int* l) { return BuildSetPictureModeCommand(0, f, l); }, 0, "VPC:MENSTD"},
            {"past list", [](uint8_t* f, int* l) { return BuildSetPictureModeCommand(3, f, l); }, -1, ""},
        });
    }
    {
        ScopedModelType family0(2);
        // With no list for the model, even index 0 fails, and with -700 instead of -1, so a caller
        // can tell an unsupported model from a bad index.
        ExpectBuilderTable({
            {"no list", [](uint8_t* f, int* l) { return BuildSetPictureModeCommand(0, f, l); }, -700, ""},
        });
    }
}

TEST(TextPictureCommands, GammaDicomOnlyInModelGroup4)
{
    {
        ScopedModelType group4(5);
        // The gamma word is two characters behind "GMM", so index 4 gives "GMM" + "NT" and index 5
        // gives "GMM" + "DC".
        ExpectBuilderTable({
            {"native", [](uint8_t* f, int* l) { return BuildSetGammaCommand(4, f, l); }, 0, "VWB:GMMNT"},
            {"DICOM", [](uint8_t* f, int* l) { return BuildSetGammaCommand(5, f, l); }, 0, "VWB:GMMDC"},
            {"6", [](uint8_t* f, int* l) { return BuildSetGammaCommand(6, f, l); }, -1, ""},
            {"-1", [](uint8_t* f, int* l) { return BuildSetGammaCommand(-1, f, l); }, -1, ""},
        });
    }
    // The block above has ended its own model setting, so this one applies to the rest of the
    // test. The same index 5 that was accepted under model 5 is now out of range.
    ScopedModelType group1(4);
    ExpectBuilderTable({
        {"2.0", [](uint8_t* f, int* l) { return BuildSetGammaCommand(0, f, l); }, 0, "VWB:GMM20"},
        {"DICOM refused", [](uint8_t* f, int* l) { return BuildSetGammaCommand(5, f, l); }, -1, ""},
    });
}

// Reading is the reverse lookup in the current family's list, so "STD" becomes 0 under model 4 and
// 2 under model 5.
TEST(TextPictureCommands, ReadsPictureModeByFamily)
{
    struct Case {
        int model;
        Bytes reply;
        int result;
        int index;
    };
    // The word has to match exactly: lower case or a trailing space makes the reply malformed.
    // Model 2 has no list to search, so a word that is valid elsewhere fails as well.
    const Case cases[] = {
        {4, TextFrame("QPC:MENSTD"), 0, 0},
        {5, TextFrame("QPC:MENSTD"), 0, 2},
        {5, TextFrame("QPC:MENstd"), -700, -9},
        {5, TextFrame("QPC:MENSTD "), -700, -9},
        {2, TextFrame("QPC:MENSTD"), -700, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.reply));
        // Set anew for each row and ended with it, so no row sees the model of the one before.
        ScopedModelType model(c.model);
        // The marker -9 must survive a refused reply.
        int index = -9;
        EXPECT_EQ(c.result, ParseGetPictureModeReply(c.reply.data(), Size(c.reply), &index));
        EXPECT_EQ(c.index, index);
    }
    ScopedModelType model(5);
    // A set frame carries VPC instead of the QPC of a reply and has its own parser. The ID prefix
    // in front does not disturb it.
    const Bytes frame = TextFrame("AD94;RAD:003;VPC:MENSUV");
    int index = -9;
    EXPECT_EQ(0, ParseSetPictureModeFrame(frame.data(), Size(frame), &index));
    EXPECT_EQ(3, index);
}

TEST(TextPictureCommands, ReadsWhiteBalanceValues)
{
    struct Case {
        const char* name;
        // Each lambda fixes the parser and its channel, giving all rows one signature so that a
        // single loop can run them.
        std::function<int(const uint8_t*, int, int*)> parse;
        Bytes reply;
        int result;
        int value;
    };
    // Exactly three digits are read: "51" is too short, while "5110" gives 511 and the fourth
    // digit is ignored. A number above the limit, such as 512 for drive or 256 for cutoff, makes
    // the reply malformed (-700). A bad channel is the caller's mistake and gives -1. Another
    // channel's reply is refused, so red drive data cannot be taken for green. Bias has no
    // negative form, hence "-12" fails.
    const Case cases[] = {
        {"drive 511", [](const uint8_t* r, int n, int* v) { return ParseGetDriveReply(0, r, n, v); }, TextFrame("QWB:RDR511"), 0, 511},
        {"drive 512", [](const uint8_t* r, int n, int* v) { return ParseGetDriveReply(0, r, n, v); }, TextFrame("QWB:RDR512"), -700, -9},
        {"drive 51", [](const uint8_t* r, int n, int* v) { return ParseGetDriveReply(0, r, n, v); }, TextFrame("QWB:RDR51"), -700, -9},
        {"drive 5110", [](const uint8_t* r, int n, int* v) { return ParseGetDriveReply(0, r, n, v); }, TextFrame("QWB:RDR5110"), 0, 511},
        {"drive other channel", [](const uint8_t* r, int n, int* v) { return ParseGetDriveReply(1, r, n, v); }, TextFrame("QWB:RDR511"), -700, -9},
        {"drive channel 3", [](const uint8_t* r, int n, int* v) { return ParseGetDriveReply(3, r, n, v); }, TextFrame("QWB:RDR511"), -1, -9},
        {"cutoff 255", [](const uint8_t* r, int n, int* v) { return ParseGetCutoffReply(2, r, n, v); }, TextFrame("QWB:BCT255"), 0, 255},
        {"cutoff 256", [](const uint8_t* r, int n, int* v) { return ParseGetCutoffReply(2, r, n, v); }, TextFrame("QWB:BCT256"), -700, -9},
        {"gain", [](const uint8_t* r, int n, int* v) { return ParseGetGainReply(1, r, n, v); }, LanReply("QWB:GGN300"), 0, 300},
        {"bias", [](const uint8_t* r, int n, int* v) { return ParseGetBiasReply(0, r, n, v); }, TextFrame("QWB:RBS-12"), -700, -9},
        {"set gain frame", [](const uint8_t* r, int n, int* v) { return ParseSetGainFrame(2, r, n, v); }, TextFrame("VWB:BGN300"), 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int value = -9;
        EXPECT_EQ(c.result, c.parse(c.reply.data(), Size(c.reply), &value));
        // Refused rows expect -9, the preset, so a parser must not store a number before it has
        // accepted it.
        EXPECT_EQ(c.value, value);
    }
}
