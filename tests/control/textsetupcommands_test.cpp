/*
 * Checks setup and geometry commands: numbers and item indexes turned into frame text, and replies
 * or set frames turned back into integers or on/off flags. Builders share one table run by
 * ExpectBuilderTable, where 0 is success, -1 a refused argument and -700 another failure, each
 * refusal with empty text. The parser tests bind an item number into a function and feed it framed
 * text, starting from a preset output. None of these tests sets a model type.
 */
#include <gtest/gtest.h>

#include "control/textsetupcommands.h"
#include "tests/control/frametestsupport.h"

// An item index selects the sub-command and the value follows in a width fixed for that command.
// Most refused rows lie one step outside a limit, or use an item that does not exist.
TEST(TextSetupCommands, BuildsGeometryAndSetupFrames)
{
    // Geometry values run from -124 to 124 in four characters, the first being '-' or '0': 124 is
    // "0124" and -5 is "-005". Clock values take two, so 5 is "05" and -5 fits as it is. The clock
    // value is checked before the item, which is why item 2 gives -700 with 10 but -1 with 64.
    // Orientation 2 is sent as "DOR0". Local dimming sends the low byte of its second argument,
    // 0x102 as 2, and the 99 does not show in the frame. A screen delay of -1 is sent as "AT".
    ExpectBuilderTable({
        {"h position -124", [](uint8_t* f, int* l) { return BuildSetPositionSizeCommand(0, -124, f, l); }, 0, "DGE:HPO-124"},
        {"v size 124", [](uint8_t* f, int* l) { return BuildSetPositionSizeCommand(3, 124, f, l); }, 0, "DGE:VSZ0124"},
        {"h size -5", [](uint8_t* f, int* l) { return BuildSetPositionSizeCommand(1, -5, f, l); }, 0, "DGE:HSZ-005"},
        {"geometry 125", [](uint8_t* f, int* l) { return BuildSetPositionSizeCommand(0, 125, f, l); }, -1, ""},
        {"geometry item 4", [](uint8_t* f, int* l) { return BuildSetPositionSizeCommand(4, 0, f, l); }, -1, ""},
        {"get v position", [](uint8_t* f, int* l) { return BuildGetPositionSizeCommand(2, f, l); }, 0, "QGE:VPO"},
        {"get geometry item -1", [](uint8_t* f, int* l) { return BuildGetPositionSizeCommand(-1, f, l); }, -1, ""},
        {"clock 63", [](uint8_t* f, int* l) { return BuildSetClockCommand(0, 63, f, l); }, 0, "DGE:CLK63"},
        {"clock 5", [](uint8_t* f, int* l) { return BuildSetClockCommand(0, 5, f, l); }, 0, "DGE:CLK05"},
        {"dot clock -5", [](uint8_t* f, int* l) { return BuildSetClockCommand(1, -5, f, l); }, 0, "DGE:DCL-5"},
        {"dot clock 64", [](uint8_t* f, int* l) { return BuildSetClockCommand(1, 64, f, l); }, -1, ""},
        {"clock item 2", [](uint8_t* f, int* l) { return BuildSetClockCommand(2, 10, f, l); }, -700, ""},
        {"clock item 2, 64", [](uint8_t* f, int* l) { return BuildSetClockCommand(2, 64, f, l); }, -1, ""},
        {"get dot clock", [](uint8_t* f, int* l) { return BuildGetClockCommand(1, f, l); }, 0, "QGE:DCL"},
        {"get clock item 2", [](uint8_t* f, int* l) { return BuildGetClockCommand(2, f, l); }, -1, ""},
        {"1:1 pixel", [](uint8_t* f, int* l) { return BuildSetScanModeCommand(0, 1, f, l); }, 0, "DGE:DBD1"},
        {"overscan", [](uint8_t* f, int* l) { return BuildSetScanModeCommand(1, 0, f, l); }, 0, "DGE:OVS0"},
        {"scan item 2", [](uint8_t* f, int* l) { return BuildSetScanModeCommand(2, 0, f, l); }, -1, ""},
        {"get overscan", [](uint8_t* f, int* l) { return BuildGetScanModeCommand(1, f, l); }, 0, "QGE:OVS"},
        {"get scan item 2", [](uint8_t* f, int* l) { return BuildGetScanModeCommand(2, f, l); }, -1, ""},
        {"language 8", [](uint8_t* f, int* l) { return BuildSetOsdLanguageCommand(8, f, l); }, 0, "SSU:LNGRUS"},
        {"language 9", [](uint8_t* f, int* l) { return BuildSetOsdLanguageCommand(9, f, l); }, -1, ""},
        {"language -1", [](uint8_t* f, int* l) { return BuildSetOsdLanguageCommand(-1, f, l); }, -1, ""},
        {"power save", [](uint8_t* f, int* l) { return BuildSetPowerSaveCommand(1, f, l); }, 0, "SSU:ECO1"},
        {"power save 2", [](uint8_t* f, int* l) { return BuildSetPowerSaveCommand(2, f, l); }, -1, ""},
        {"standby extended 2", [](uint8_t* f, int* l) { return BuildSetStandbyPowerExtendedCommand(2, f, l); }, 0, "SSU:ESM2"},
        {"standby extended 3", [](uint8_t* f, int* l) { return BuildSetStandbyPowerExtendedCommand(3, f, l); }, -1, ""},
        {"PC input mode", [](uint8_t* f, int* l) { return BuildSetPcInputModeCommand(0, f, l); }, 0, "SSU:PCM0"},
        {"PC input mode -1", [](uint8_t* f, int* l) { return BuildSetPcInputModeCommand(-1, f, l); }, -1, ""},
        {"YUV/RGB auto", [](uint8_t* f, int* l) { return BuildSetYUVRGBinSelectCommand(2, f, l); }, 0, "SSU:DYRAUT"},
        {"YUV/RGB 3", [](uint8_t* f, int* l) { return BuildSetYUVRGBinSelectCommand(3, f, l); }, -1, ""},
        {"YUV/RGB -1", [](uint8_t* f, int* l) { return BuildSetYUVRGBinSelectCommand(-1, f, l); }, -1, ""},
        {"eco mode", [](uint8_t* f, int* l) { return BuildSetEcoModeCommand(4, f, l); }, 0, "SSU:ECS4"},
        {"eco mode 10", [](uint8_t* f, int* l) { return BuildSetEcoModeCommand(10, f, l); }, -1, ""},
        {"light sensor 3", [](uint8_t* f, int* l) { return BuildSetAmbientLightSensorCommand(3, f, l); }, 0, "SSU:ALS3"},
        {"light sensor 4", [](uint8_t* f, int* l) { return BuildSetAmbientLightSensorCommand(4, f, l); }, -1, ""},
        {"veltrunk out DV2", [](uint8_t* f, int* l) { return BuildSetVeltrunkOutSelectCommand(6, f, l); }, 0, "SSU:VKODV2"},
        {"veltrunk out 7", [](uint8_t* f, int* l) { return BuildSetVeltrunkOutSelectCommand(7, f, l); }, -1, ""},
        {"orientation 1", [](uint8_t* f, int* l) { return BuildSetDisplayOrientationCommand(1, f, l); }, 0, "SSU:DOR1"},
        {"orientation 2", [](uint8_t* f, int* l) { return BuildSetDisplayOrientationCommand(2, f, l); }, 0, "SSU:DOR0"},
        {"orientation 3", [](uint8_t* f, int* l) { return BuildSetDisplayOrientationCommand(3, f, l); }, -1, ""},
        {"get orientation", [](uint8_t* f, int* l) { return BuildGetDisplayOrientationCommand(f, l); }, 0, "QSU:DOR"},
        {"OSD", [](uint8_t* f, int* l) { return BuildSetOnScreenDisplayCommand(1, f, l); }, 0, "OSP:OSD1"},
        {"local dimming", [](uint8_t* f, int* l) { return BuildSetLocalDimmingCommand(99, 0x102, f, l); }, 0, "OSP:LDM2"},
        {"screen delay auto", [](uint8_t* f, int* l) { return BuildSetPowerOnScreenDelayCommand(-1, f, l); }, 0, "OSP:PODAT"},
        {"screen delay 5", [](uint8_t* f, int* l) { return BuildSetPowerOnScreenDelayCommand(5, f, l); }, 0, "OSP:POD05"},
        {"screen delay 100", [](uint8_t* f, int* l) { return BuildSetPowerOnScreenDelayCommand(100, f, l); }, -1, ""},
        {"screen delay -2", [](uint8_t* f, int* l) { return BuildSetPowerOnScreenDelayCommand(-2, f, l); }, -1, ""},
        {"no-signal image", [](uint8_t* f, int* l) { return BuildSetNoSignalImageFunctionCommand(1, f, l); }, 0, "SCI:NIM1"},
        {"beamtag mode", [](uint8_t* f, int* l) { return BuildSetBeamtagFunctionCommand(1, f, l); }, 0, "BTG:MOD1"},
        {"beamtag backlight", [](uint8_t* f, int* l) { return BuildSetBeamtagBacklightCommand(3, f, l); }, 0, "BTG:BLT3"},
        {"beamtag backlight -1", [](uint8_t* f, int* l) { return BuildSetBeamtagBacklightCommand(-1, f, l); }, -1, ""},
    });
}

// Parsers apply the field widths of the builders and then the value limits, so text of the right
// shape can still be refused.
TEST(TextSetupCommands, ReadsGeometryAndClockValues)
{
    struct Case {
        const char* name;
        std::function<int(const uint8_t*, int, int*)> parse;
        const char* text;
        int result;
        int value;
    };
    // Returns a parser with the item number built in. The inner lambda captures it by value
    // because the parameter is gone once the outer one returns.
    const auto geometry = [](int item) {
        return [item](const uint8_t* r, int n, int* v) { return ParseGetPositionSizeReply(item, r, n, v); };
    };
    // Same binding for clock set frames, whose echo is DGE; the reply parser in the table reads
    // QGE.
    const auto setClock = [](int item) {
        return [item](const uint8_t* r, int n, int* v) { return ParseSetClockFrame(item, r, n, v); };
    };
    // "HSZ124" lacks the leading zero that stands in for a sign and is refused, and "-125" has the
    // right shape but passes the limit of 124. The two clocks differ in range: item 0 takes 63 and
    // refuses -5, item 1 takes -5 and refuses both -6 and 63. An unknown item gives -1, text that
    // does not fit gives -700. Orientation 2 is read straight from "DOR2", although the builder
    // sends that setting as "DOR0".
    const Case cases[] = {
        {"size 124", geometry(1), "QGE:HSZ0124", 0, 124},
        {"position -124", geometry(0), "QGE:HPO-124", 0, -124},
        {"size -125", geometry(1), "QGE:HSZ-125", -700, -9},
        {"size without zero", geometry(1), "QGE:HSZ124", -700, -9},
        {"item 4", geometry(4), "QGE:HSZ0124", -1, -9},
        {"clock 63", setClock(0), "DGE:CLK63", 0, 63},
        {"dot clock -5", setClock(1), "DGE:DCL-5", 0, -5},
        {"dot clock 63", setClock(1), "DGE:DCL63", -700, -9},
        {"clock -5", setClock(0), "DGE:CLK-5", -700, -9},
        {"clock 64", setClock(0), "DGE:CLK64", -700, -9},
        {"dot clock -6", setClock(1), "DGE:DCL-6", -700, -9},
        {"clock item 2", setClock(2), "DGE:CLK10", -1, -9},
        {"clock reply", [](const uint8_t* r, int n, int* v) { return ParseGetClockReply(1, r, n, v); }, "QGE:DCL09", 0, 9},
        {"orientation 2", [](const uint8_t* r, int n, int* v) { return ParseGetDisplayOrientationReply(r, n, v); }, "QSU:DOR2", 0, 2},
        {"orientation 3", [](const uint8_t* r, int n, int* v) { return ParseGetDisplayOrientationReply(r, n, v); }, "QSU:DOR3", -700, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is kept in a variable so that the pointer and the size passed to the parser
        // belong to the same live buffer.
        const Bytes bytes = TextFrame(c.text);
        // A refused reply must leave this marker in place.
        int value = -9;
        EXPECT_EQ(c.result, c.parse(bytes.data(), Size(bytes), &value));
        EXPECT_EQ(c.value, value);
    }
}

// On/off items share one pair of parsers, and the item constant decides which command and
// sub-command the text must carry.
TEST(TextSetupCommands, ReadsOnOffItems)
{
    struct Case {
        const char* name;
        std::function<int(const uint8_t*, int, bool*)> parse;
        const char* text;
        int result;
        bool value;
    };
    // Binds the item for a query reply; setItem below does the same for set frames, so one table
    // can mix both directions.
    const auto getItem = [](int item) {
        return [item](const uint8_t* r, int n, bool* v) { return ParseGetSetupItemReply(item, r, n, v); };
    };
    const auto setItem = [](int item) {
        return [item](const uint8_t* r, int n, bool* v) { return ParseSetSetupItemFrame(item, r, n, v); };
    };
    // WOB is answered under QSP, so the same text under QSU is refused. One character is read as
    // the state: "1X" still counts as on, while "X" or nothing at all is malformed. Item numbers
    // outside the list, 17 and -1, give -700 here, unlike the scan mode parser, which gives -1 for
    // its unknown item 2. The set frame with an ID prefix reads like one without.
    const Case cases[] = {
        {"no-signal off", getItem(kSetupNoSignalPowerOff), "QSU:AOF1", 0, true},
        {"WOB is QSP", getItem(kSetupWob), "QSP:WOB1", 0, true},
        {"WOB not QSU", getItem(kSetupWob), "QSU:WOB1", -700, false},
        {"item 17", getItem(17), "QSU:AOF1", -700, false},
        {"item -1", getItem(-1), "QSU:AOF1", -700, false},
        {"extra character", getItem(kSetupNoSignalPowerOff), "QSU:AOF1X", 0, true},
        {"other character", getItem(kSetupNoSignalPowerOff), "QSU:AOFX", -700, false},
        {"empty", getItem(kSetupNoSignalPowerOff), "QSU:AOF", -700, false},
        {"USB-C set", setItem(kSetupUsbCPowerManagement), "SSU:D1C1", 0, true},
        {"HDMI3 set", setItem(kSetupHdmi3PowerManagement), "AD94;RAD:001;SSU:D3H1", 0, true},
        {"scan mode", [](const uint8_t* r, int n, bool* v) { return ParseGetScanModeReply(0, r, n, v); }, "QGE:DBD1", 0, true},
        {"scan mode 2", [](const uint8_t* r, int n, bool* v) { return ParseSetScanModeFrame(2, r, n, v); }, "DGE:DBD1", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = TextFrame(c.text);
        // Every accepted row expects true, so starting from false proves that the parser really
        // stored the state. For refused rows it shows that no true was written.
        bool value = false;
        EXPECT_EQ(c.result, c.parse(bytes.data(), Size(bytes), &value));
        EXPECT_EQ(c.value, value);
    }
}
