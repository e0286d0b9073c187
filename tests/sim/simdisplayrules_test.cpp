// The simulated display keeps its settings the way a display does and refuses what a display
// would: values per input, picture mode and colour temperature, ranges, "DEF", fine and coarse
// drive, commands the model lacks, the multi-screen switch, the auto setup's progress and the
// first-generation value checks. Asked directly, without a transport.

#include "sim/simdisplay.h"
#include "sim/simphotometricdisplay.h"
#include "sim/simwallmeter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Display {
public:
    explicit Display(int modelType) : m_display(Config(modelType)) {}

    // The LAN answer to a text command without "00" and CR: a query's value, a set's echo or
    // the error word.
    std::string Ask(const std::string& text)
    {
        SimTextRequest request;
        EXPECT_TRUE(SimSplitTextCommand(text, request)) << text;
        const SimResponse response = m_display.RespondText(request, true);
        const std::string bytes(response.bytes.begin(), response.bytes.end());
        return bytes.size() >= 3 ? bytes.substr(2, bytes.size() - 3) : bytes;
    }
    // Sends each set command and expects it echoed.
    void Set(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            EXPECT_EQ(Ask(text), text);
    }
    // The acknowledgement status of a binary set command, or -1 for a data reply.
    int Status(uint8_t code, std::vector<uint8_t> data)
    {
        const SimResponse response = m_display.RespondBinary(SimBinaryRequest{1, code, std::move(data)});
        return response.bytes.at(6) == 0 ? response.bytes.at(7) : -1;
    }
    std::vector<uint8_t> Query(uint8_t code)
    {
        const SimResponse response = m_display.RespondBinary(SimBinaryRequest{1, code, {}});
        return std::vector<uint8_t>(response.bytes.begin() + 7, response.bytes.end() - 1);
    }
    CSimDisplay& Sim() { return m_display; }

private:
    static SimDisplayConfig Config(int modelType)
    {
        SimDisplayConfig config;
        config.modelType = modelType;
        return config;
    }
    CSimDisplay m_display;
};

TEST(SimDisplayRules, PictureValuesBelongToTheInputAndPictureMode)
{
    Display display(4);
    display.Set({"VPC:BLT030", "VPC:MENDYN"});
    EXPECT_EQ(display.Ask("QPC:BLT"), "BLT050");
    display.Set({"VPC:BLT070", "VPC:MENSTD"});
    EXPECT_EQ(display.Ask("QPC:BLT"), "BLT030");
    // Another input has its own picture mode, values and aspect.
    display.Set({"DAM:ZOOM", "IMS:HM2"});
    EXPECT_EQ(display.Ask("QPC:MEN"), "MENSTD");
    EXPECT_EQ(display.Ask("QPC:BLT"), "BLT050");
    EXPECT_EQ(display.Ask("QAS"), "FULL");
    display.Set({"VPC:MENDYN", "IMS:HM1"});
    EXPECT_EQ(display.Ask("QAS"), "ZOOM");
    EXPECT_EQ(display.Ask("QPC:MEN"), "MENSTD");
    display.Set({"IMS:HM2"});
    EXPECT_EQ(display.Ask("QPC:MEN"), "MENDYN");
    EXPECT_EQ(display.Ask("QPC:BLT"), "BLT050");
}

TEST(SimDisplayRules, WhiteBalanceBelongsToTheColourTemperature)
{
    Display display(10);
    const std::string factory6500 = display.Ask("QWB:RGN");
    display.Set({"VPC:TMP093"});
    const std::string factory9300 = display.Ask("QWB:RGN");
    EXPECT_NE(factory6500, factory9300);  // each preset has a white balance of its own
    display.Set({"VWB:RGN300", "VPC:TMP065"});
    EXPECT_EQ(display.Ask("QWB:RGN"), factory6500);
    display.Set({"VWB:RGN100", "VPC:TMP093"});
    EXPECT_EQ(display.Ask("QWB:RGN"), "RGN300");
    display.Set({"VPC:TMP065"});
    EXPECT_EQ(display.Ask("QWB:RGN"), "RGN100");
}

// What a meter reads of each colour temperature preset at full white and backlight 100: the
// preset's nominal white (daylight locus from 4000 K, Planckian below), the native preset the
// panel's own white at its full 400 cd/m2; for the drive form (type 4) and the gain form (type 10).
TEST(SimDisplayRules, EachColourTemperaturePresetShowsItsOwnWhite)
{
    struct Preset {
        const char* word;
        double x, y;
    };
    const Preset presets[] = {
        {"032", 0.4232, 0.3974}, {"040", 0.3823, 0.3838}, {"050", 0.3457, 0.3587}, {"065", 0.3128, 0.3292},
        {"075", 0.2991, 0.3150}, {"093", 0.2831, 0.2971}, {"107", 0.2751, 0.2875}, {"NTV", 0.2900, 0.3000},
        {"U01", 0.3128, 0.3292}, {"U02", 0.2831, 0.2971},
    };
    for (const int modelType : {4, 10}) {
        SCOPED_TRACE(modelType);
        Display display(modelType);
        CSimWallMeter meter({&display.Sim()});
        display.Set({"VPC:BLT100"});
        for (const Preset& preset : presets) {
            SCOPED_TRACE(preset.word);
            display.Set({("VPC:TMP" + std::string(preset.word)).c_str()});
            const SimXyz white = meter.Measure();
            double x = 0.0, y = 0.0;
            SimPhotometricDisplay::ToChromaticity(white, x, y);
            EXPECT_NEAR(x, preset.x, 0.0015);
            EXPECT_NEAR(y, preset.y, 0.0015);
            if (std::string(preset.word) == "NTV") {
                EXPECT_NEAR(white.Y, 400.0, 4.0);  // the gamma table ends a little below full
            } else {
                // The strongest channel at full drive: no preset is dimmer than it must be.
                EXPECT_GT(white.Y, 200.0);
                EXPECT_LT(white.Y, 400.0);
            }
        }
    }
}

// A first-generation or Dravin display that was never told a value answers what such a display
// holds from the factory, over its own binary command set: picture values at their middle, the
// white balance neutral, the locks open, the sound at half.
TEST(SimDisplayRules, FirstGenerationAndDravinAnswerTheirFactoryValues)
{
    struct Case {
        int modelType;
        uint8_t getCode;
        std::vector<uint8_t> answer;
    };
    const Case cases[] = {
        {1, 0x1D, {0x03}},
        {1, 0x33, {50, 50, 50, 20, 50}},
        {1, 0x43, {50, 50}},
        {1, 0x45, {50}},
        {1, 0x53, {6, 4, 50}},
        {1, 0x57, {6, 128, 128, 128, 128, 128, 128}},
        {1, 0x59, {50}},
        {1, 0x5D, {3}},
        {2, 0x57, {6, 128, 128, 128, 128, 128, 128}},
        {33, 0x1D, {0x03}},
        {33, 0x31, {50}},
        {33, 0x33, {50, 50, 50, 20, 50}},
        {33, 0x35, {4}},
        {33, 0x37, {128, 128, 128}},  // type 33 keeps gains alone
        {33, 0x45, {50}},
        {34, 0x37, {128, 128, 128, 128, 128, 128}},
        {34, 0x3B, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.modelType << " code " << int(c.getCode));
        Display display(c.modelType);
        EXPECT_EQ(display.Query(c.getCode), c.answer);
    }
    // What the display is told replaces the factory value.
    Display display(33);
    EXPECT_EQ(display.Status(0x44, {12}), 0);
    EXPECT_EQ(display.Query(0x45), std::vector<uint8_t>{12});
}

TEST(SimDisplayRules, ValuesOutsideTheRangeAndMalformedValuesAreRefused)
{
    struct Case {
        int modelType;
        const char* text;
        const char* answer;
    } const cases[] = {
        {4, "VPC:BLT101", "ERR2"},     {4, "VPC:BLTabc", "ERR3"},   {4, "VPC:BLT50", "ERR3"},
        {4, "VPC:DCO11", "ERR2"},      {4, "VPC:SHE0", "ERR2"},     {4, "VWB:RDR512", "ERR2"},
        {4, "VWB:RCT256", "ERR2"},     {4, "VWB:RDR0256", "ERR2"},  {10, "VWB:RBS-128", "ERR2"},
        {4, "VPC:MENVIV", "ERR2"},     {10, "VPC:MENVIV", "VPC:MENVIV"},
        {4, "VPC:TMP066", "ERR2"},     {4, "VWB:GMMDC", "ERR2"},    {10, "VWB:GMMDC", "VWB:GMMDC"},
        {10, "VWB:CMF3", "ERR2"},      {4, "DAM:WIDE", "ERR2"},     {4, "VPC:BLT100", "VPC:BLT100"},
        {4, "DGE:ASU2", "ERR2"},       {4, "SSU:D1H2", "ERR2"},     {4, "SSU:D1HX", "ERR3"},
        {4, "OSP:OSD3", "ERR2"},       {10, "MDC:FCT6", "ERR2"},    {4, "AMT:2", "ERR2"},
        {4, "AMT:1", "AMT:1"},         {10, "VWB:CMLR0512-0050003", "ERR2"},
        {10, "VWB:CMLR0511-0128003", "ERR2"}, {10, "VWB:CMLX0010-0050003", "ERR2"},
        {10, "VWB:CMLR-511-1270127", "VWB:CMLR-511-1270127"}, {10, "CTP:CMGR204900000000", "ERR2"},
        {10, "CTP:CMGR20480000000", "ERR3"},  {20, "VWB:CWLXX000100020003", "ERR2"},
        {4, "DGE:HPO0125", "ERR2"},    {4, "DGE:VSZ-125", "ERR2"},  {4, "DGE:HSZ12", "ERR3"},
        {4, "DGE:VPO-124", "DGE:VPO-124"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Display display(c.modelType);
        EXPECT_EQ(display.Ask(c.text), c.answer);
    }
}

TEST(SimDisplayRules, DefaultMarkerStoresTheDefaultNumber)
{
    Display display(5);
    display.Set({"VPC:SHP040", "VPC:SHPDEF", "VPC:BLT020", "VPC:BLTDEF"});
    EXPECT_EQ(display.Ask("QPC:SHP"), "SHP010");
    EXPECT_EQ(display.Ask("QPC:BLT"), "BLT050");
}

TEST(SimDisplayRules, FineAndCoarseDriveAreOneValue)
{
    Display display(4);
    display.Set({"VWB:RDR0150", "VWB:GCT-127", "VWB:BCT0128"});
    EXPECT_EQ(display.Ask("QWB:RDR"), "RDR300");
    EXPECT_EQ(display.Ask("QWB:GCT"), "GCT000");
    EXPECT_EQ(display.Ask("QWB:BCT"), "BCT255");
}

TEST(SimDisplayRules, CommandsTheModelLacksAreRefused)
{
    struct Case {
        int modelType;
        const char* text;
        bool has;
    } const cases[] = {
        {13, "TIM:DAT202401011200", false}, {12, "TIM:DAT202401011200", true}, {13, "QIM:DAT", true},
        {29, "SSU:ECO1", false},            {28, "SSU:ECO1", true},            {29, "QSU:ECO", false},
        {5, "MDC:RVS1", false},             {10, "MDC:RVS1", true},            {5, "QDC:FCT", false},
        {4, "VWB:RGN100", false},           {5, "VWB:RDR100", false},          {4, "VWB:CMF1", false},
        {10, "VWB:CWLRR000100020003", false}, {20, "VWB:CWLRR000100020003", true},
        {23, "QLS:LLS", true},              {10, "QLS:LLS", false},            {23, "BTG:MOD1", false},
        {24, "BTG:MOD1", true},             {15, "SSU:DOR1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.modelType) + " " + c.text);
        Display display(c.modelType);
        const std::string answer = display.Ask(c.text);
        if (c.has)
            EXPECT_NE(answer, "ERR1");
        else
            EXPECT_EQ(answer, "ERR1");
    }
}

// Switched off, by "MDC:0" alone or by "MDC:MSC0KEP", the mode's own reply says off too and keeps
// its sub-windows.
TEST(SimDisplayRules, MultiScreenSwitchOffIsAccepted)
{
    for (const char* off : {"MDC:0", "MDC:MSC0KEP"}) {
        SCOPED_TRACE(off);
        Display display(21);
        display.Set({"MDC:4IN1HM1HM2DV1DP1MAN"});
        EXPECT_EQ(display.Ask("QDC:MSC"), "MSC14IN");
        display.Set({off});
        EXPECT_EQ(display.Ask("QDC:MSC"), "MSC04IN");
        EXPECT_EQ(display.Ask("QDC:4IN"), "4IN0HM1HM2DV1DP1MAN");
        display.Set({"MDC:PIP12HM2DV1IN1"});
        EXPECT_EQ(display.Ask("QDC:MSC"), "MSC1PIP");
        display.Set({off});
        EXPECT_EQ(display.Ask("QDC:MSC"), "MSC0PIP");
        EXPECT_EQ(display.Ask("QDC:PIP"), "PIP02HM2DV1IN1");
        EXPECT_EQ(display.Ask("QDC:4IN"), "4IN0HM1HM2DV1DP1MAN");
    }
}

// The tiling record a wall's set-up writes is the one the display reports; a fresh display reports
// itself untiled, one by one, at position 1 (enable, columns, rows, bezels, position).
TEST(SimDisplayRules, TheTilingRecordIsReportedAsWritten)
{
    Display display(5);
    EXPECT_EQ(display.Ask("QDC:EXP"), "EXP00101000000001");
    display.Set({"MDC:EXP10202012034003"});
    EXPECT_EQ(display.Ask("QDC:EXP"), "EXP10202012034003");
}

TEST(SimDisplayRules, AutoSetupReportsProgressBeforeItIsDone)
{
    Display display(4);
    display.Set({"DGE:ASU1"});
    EXPECT_EQ(display.Ask("QGE:ASU"), "ASUNW");
    EXPECT_EQ(display.Ask("QGE:ASU"), "ASUNW");
    EXPECT_EQ(display.Ask("QGE:ASU"), "ASUOK");
    display.Sim().UpdateState([](SimDisplayState& s) {
        s.autoSetupPolls = 1;
        s.autoSetupBusyWord = "OF";
    });
    display.Set({"DGE:ASU1"});
    EXPECT_EQ(display.Ask("QGE:ASU"), "ASUOF");
    EXPECT_EQ(display.Ask("QGE:ASU"), "ASUOK");
}

TEST(SimDisplayRules, FirstGenerationValuesAreCheckedForTheModel)
{
    Display first(1);
    // A fresh display of types 1-3 reports a picture mode and a gamma of its own lists.
    EXPECT_EQ(first.Query(0x51), std::vector<uint8_t>{4});
    EXPECT_EQ(first.Query(0x67), std::vector<uint8_t>{4});
    EXPECT_EQ(first.Status(0x50, {0}), 4);
    EXPECT_EQ(first.Status(0x50, {5}), 0);
    EXPECT_EQ(first.Status(0x66, {2}), 4);
    EXPECT_EQ(first.Status(0x32, {50, 50, 101, 50, 50}), 4);
    EXPECT_EQ(first.Status(0x52, {9, 0, 0}), 4);
    EXPECT_EQ(first.Status(0x22, {1, 0, 1, 26}), 4);
    EXPECT_EQ(first.Status(0x22, {1, 0, 1, 25}), 0);
    EXPECT_EQ(first.Query(0x51), std::vector<uint8_t>{5});

    Display dravin(33);
    EXPECT_EQ(dravin.Query(0x51), std::vector<uint8_t>{0});
    EXPECT_EQ(dravin.Status(0x50, {0}), 0);
    EXPECT_EQ(dravin.Status(0x34, {1}), 4);
    EXPECT_EQ(dravin.Status(0x22, {1, 0, 1, 100}), 0);
}

}  // namespace
