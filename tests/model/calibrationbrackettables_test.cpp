/*
 * Checks how gamma tables are cut into frames, sent and stored by the simulated display. The first
 * generation wraps 1024 big-endian entries in a start and an end frame per channel; the second
 * opens a write mode for one gamma code, sends text frames of up to 16 values and closes the mode
 * again. Expected frames come from the control layer's own builders, while tables are compared
 * with what the display holds afterwards. The last test takes both generations through the
 * manager, from creating the calculator to Finish.
 */
#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/binaryframe.h"
#include "control/textcalibration.h"
#include "control/textframe.h"
#include "model/calculatecalibrationorvel.h"
#include "model/calculatecalibrationpellar.h"
#include "model/calibrationmanager.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/meter/fakemeter.h"
#include "sim/meter/fakemeterfactory.h"
#include "sim/meter/simcalibrationdisplayport.h"
#include "sim/meter/simcolorpanelwindows.h"
#include "sim/simphotometricdisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using Generation = SimPhotometricDisplay::Generation;

namespace {

Bytes BinaryFrame(uint8_t id, std::initializer_list<uint8_t> data)
{
    const std::vector<uint8_t> bytes(data);
    Bytes frame(kCommandFrameCapacity);
    // Goes in as the capacity of the buffer and comes back as the frame's real size, to which the
    // vector is then cut.
    int length = kCommandFrameCapacity;
    EXPECT_EQ(BuildBinaryFrame(id, kBinaryCalibration, bytes.data(), static_cast<int>(bytes.size()), frame.data(),
                               &length),
              0);
    frame.resize(static_cast<size_t>(length));
    return frame;
}

// A text frame with the display-ID prefix of display 5.
Bytes Addressed(const Bytes& frame)
{
    Bytes out(kCommandFrameCapacity);
    int length = 0;
    EXPECT_EQ(AddDisplayIdPrefix(5, frame.data(), static_cast<int>(frame.size()), out.data(), &length), 0);
    out.resize(static_cast<size_t>(length));
    return out;
}

Bytes GammaDataFrame(uint16_t start, char channel, uint16_t count, const uint16_t* values)
{
    Bytes frame(kCommandFrameCapacity);
    int length = kCommandFrameCapacity;
    EXPECT_EQ(BuildSendGammaTableDataCommand(start, channel, count, values, frame.data(), &length), 0);
    frame.resize(static_cast<size_t>(length));
    // The recorded second-generation frames already carry the display ID, so the expected frame
    // needs the prefix too.
    return Addressed(frame);
}

// A table of 12-bit entries; big-endian in memory for the first generation.
std::vector<uint16_t> Ramp(int entries, bool bigEndian)
{
    std::vector<uint16_t> table(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        // Runs from 0 to 4095 whatever the length: with 256 entries, entry 1 is 4095 / 255 = 16
        // and entry 255 is 4095. The max avoids dividing by zero for a single entry, and the min
        // keeps values within 12 bits.
        const uint16_t value = static_cast<uint16_t>(std::min(4095, i * 4095 / std::max(1, entries - 1)));
        if (bigEndian) {
            // Writing the high byte first gives the same memory layout on any host: 4095 becomes
            // the bytes 0F FF.
            const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
            std::memcpy(&table[static_cast<size_t>(i)], bytes, 2);
        } else {
            table[static_cast<size_t>(i)] = value;
        }
    }
    return table;
}

std::vector<uint16_t> Native(const std::vector<uint16_t>& bigEndian)
{
    std::vector<uint16_t> out;
    for (uint16_t v : bigEndian) {
        // Undoes the big-endian layout of Ramp by reading the bytes, so 0F FF gives 4095 again and
        // can be compared with the display's plain numbers.
        uint8_t bytes[2];
        std::memcpy(bytes, &v, 2);
        out.push_back(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
    }
    return out;
}

struct TableRig {
    // Without a device, the pointer stays null and the test brings its own, as the manager test
    // does. Otherwise the class follows the generation, which is known here because model is built
    // before the body runs. Calculators borrow the pointer, so tests declare them after the rig.
    TableRig(int modelType, bool withDevice = true)
        : model(modelType), display(IsFirstGenerationModel() ? Generation::First : Generation::Second), port(display),
          windows(display), meter(SensorTypeCA410, display)
    {
        meter.Open();
        if (withDevice) {
            if (IsFirstGenerationModel())
                device = std::make_unique<COrvelDisplayDevice>(modelType, 1);
            else
                device = std::make_unique<CPellarDisplayDevice>(modelType, 1);
            device->SetDisplayId(5);
        }
    }

    FakeClock clock;
    ScopedClock useClock{clock};
    ScopedModelType model;
    SimPhotometricDisplay display;
    CSimCalibrationDisplayPort port;
    CSimColorPanelWindows windows;
    CFakeMeter meter;
    std::unique_ptr<CDisplayDevice> device;
};

}  // namespace

TEST(CalibrationTableTest, FirstGenerationTableTravelsBetweenItsStartAndEndFrames)
{
    TableRig rig(2);
    CCalculateCalibrationOrvel calc(rig.port, rig.device.get());
    const std::vector<uint16_t> table = Ramp(1024, true);
    ASSERT_EQ(calc.SendGammaTable(4, 'g', table.data(), nullptr), 0);

    const Lines& lines = rig.port.Commands();
    // One start frame, 8 blocks of 3 pieces and one end frame make 26. The frames end in 67, the
    // code of 'g'.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines.front(), "SendCommand E0 46 06 01 67");
    EXPECT_EQ(lines.back(), "SendCommand E0 46 07 01 67");
    // A block of 128 values travels as 44 + 44 + 40. Block 7 starts its pieces at 896, 940 and
    // 984, and 984 + 40 reaches the full 1024.
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(lines[static_cast<size_t>(1 + 3 * b)], "SendGammaTableData " + std::to_string(128 * b) + " 44");
        EXPECT_EQ(lines[static_cast<size_t>(2 + 3 * b)], "SendGammaTableData " + std::to_string(128 * b + 44) + " 44");
        EXPECT_EQ(lines[static_cast<size_t>(3 + 3 * b)], "SendGammaTableData " + std::to_string(128 * b + 88) + " 40");
    }
    // Data pieces go through SendGammaTableData and are not counted here, which leaves the start
    // and end frames.
    ASSERT_EQ(rig.port.SentFrames().size(), 2u);
    EXPECT_EQ(rig.port.SentFrames()[0], BinaryFrame(5, {0x46, 0x06, 0x01, 'g'}));
    EXPECT_EQ(rig.port.SentFrames()[1], BinaryFrame(5, {0x46, 0x07, 0x01, 'g'}));
    EXPECT_EQ(rig.display.GammaTableEntries(4, 1), Native(table));
}

TEST(CalibrationTableTest, FirstGenerationSelectorsFollowTheGammaCode)
{
    struct Case {
        int gammaCode;
        const char* start;
    };
    // The third data byte is the selector. It does not rise with the gamma code: 8 gives 02 but 7
    // gives 03.
    for (const Case& c : {Case{1, "SendCommand E0 46 06 00 72"}, Case{4, "SendCommand E0 46 06 01 72"},
                          Case{8, "SendCommand E0 46 06 02 72"}, Case{7, "SendCommand E0 46 06 03 72"}}) {
        TableRig rig(1);
        CCalculateCalibrationOrvel calc(rig.port, rig.device.get());
        const std::vector<uint16_t> table = Ramp(1024, true);
        EXPECT_EQ(calc.SendGammaTable(c.gammaCode, 'r', table.data(), nullptr), 0);
        EXPECT_EQ(rig.port.Commands().front(), c.start);
    }
}

TEST(CalibrationTableTest, FirstGenerationFailingThirdPieceStillEndsTheTable)
{
    TableRig rig(3);
    CCalculateCalibrationOrvel calc(rig.port, rig.device.get());
    // The last argument is the number of calls that still succeed, so the third piece is the one
    // refused. No further piece follows, but the end frame does, so the display is not left inside
    // a table transfer.
    rig.port.FailOperation("SendGammaTableData", -501, 2);
    const std::vector<uint16_t> table = Ramp(1024, true);
    EXPECT_EQ(calc.SendGammaTable(8, 'b', table.data(), nullptr), -501);
    EXPECT_EQ(rig.port.Commands(), (Lines{"SendCommand E0 46 06 02 62", "SendGammaTableData 0 44",
                                          "SendGammaTableData 44 44", "SendGammaTableData 88 40",
                                          "SendCommand E0 46 07 02 62"}));
    EXPECT_NE(rig.display.GammaTableEntries(8, 2), Native(table));
}

TEST(CalibrationTableTest, FirstGenerationRefusalsAndFailingFrames)
{
    TableRig rig(1);
    CCalculateCalibrationOrvel calc(rig.port, rig.device.get());
    const std::vector<uint16_t> table = Ramp(1024, true);

    // Gamma code 2 has no selector here, so the refusal is logged and no frame goes out.
    EXPECT_EQ(calc.SendGammaTable(2, 'r', table.data(), nullptr), -1);
    EXPECT_EQ(rig.port.Commands(), (Lines{"LogCommandResult -1"}));
    EXPECT_TRUE(rig.port.SentFrames().empty());

    rig.port.ClearCommands();
    // A refused start frame ends the send at once: no pieces and no end frame follow.
    rig.port.FailOperation("SendCommand E0 46 06 01 72", -103);
    EXPECT_EQ(calc.SendGammaTable(4, 'r', table.data(), nullptr), -103);
    EXPECT_EQ(rig.port.Commands(), (Lines{"SendCommand E0 46 06 01 72", "LogCommandResult -103"}));

    rig.port.ClearCommands();
    rig.port.ClearFailures();
    // By the time the end frame fails the data has gone out, so the error is logged but the send
    // still returns 0.
    rig.port.FailOperation("SendCommand E0 46 07 01 72", -102);
    EXPECT_EQ(calc.SendGammaTable(4, 'r', table.data(), nullptr), 0);
    EXPECT_EQ(rig.port.Commands().back(), "LogCommandResult -102");

    CCalculateCalibrationOrvel detached(rig.port, nullptr);
    EXPECT_EQ(detached.SendGammaTable(4, 'r', table.data(), nullptr), static_cast<int>(E_POINTER));
}

TEST(CalibrationTableTest, SecondGenerationSendsOnlyThroughTheOpenWriteMode)
{
    TableRig rig(10);
    CCalculateCalibrationPellar calc(rig.port, rig.device.get());
    const std::vector<uint16_t> table = Ramp(256, false);
    // With no write mode open, a send returns 0 and transmits nothing, so a caller cannot take 0
    // as proof that the table went out.
    EXPECT_EQ(calc.SendGammaTable(257, 'r', table.data(), nullptr), 0);
    EXPECT_TRUE(rig.port.Commands().empty());

    ASSERT_EQ(calc.OpenGammaTableWrite(257), 0);
    EXPECT_EQ(rig.port.Commands(), (Lines{"SetGamma 257", "SendCommand AD94;RAD:005;VWB:GMS1"}));
    // While 257 is open, another open gives -700 and a send for 258 gives -1; neither disturbs the
    // open mode.
    EXPECT_EQ(calc.OpenGammaTableWrite(258), -700);
    EXPECT_EQ(calc.SendGammaTable(258, 'r', table.data(), nullptr), -1);

    rig.port.ClearCommands();
    for (char channel : {'r', 'g', 'b'})
        ASSERT_EQ(calc.SendGammaTable(257, channel, table.data(), nullptr), 0);
    // ClearCommands empties the command list but not the sent frames, so the opening frame still
    // counts as the 1. Each of the 3 channels adds 256 / 16 = 16 pieces, which puts the last blue
    // piece at index 48.
    ASSERT_EQ(rig.port.SentFrames().size(), 1u + 48u);
    for (int c = 0; c < 3; ++c)
        for (int piece = 0; piece < 16; ++piece)
            EXPECT_EQ(rig.port.SentFrames()[static_cast<size_t>(1 + 16 * c + piece)],
                      GammaDataFrame(static_cast<uint16_t>(16 * piece), "rgb"[c], 16, table.data() + 16 * piece))
                << "channel " << c << " piece " << piece;

    // Closing a code that is not the open one succeeds without doing anything, so 257 stays open.
    EXPECT_EQ(calc.CloseGammaTableWrite(258), 0);
    EXPECT_EQ(calc.GetOpenGammaCode(), 257);
    EXPECT_EQ(calc.CloseGammaTableWrite(257), 0);
    EXPECT_EQ(rig.port.Commands().back(), "SendCommand AD94;RAD:005;VWB:GMS0");
    EXPECT_EQ(calc.GetOpenGammaCode(), -1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(rig.display.GammaTableEntries(257, c), table);
}

TEST(CalibrationTableTest, LongTableModelsSendSixtyFivePiecesTheLastWithOneValue)
{
    for (int type : {19, 23, 27}) {
        SCOPED_TRACE(type);
        TableRig rig(type);
        CCalculateCalibrationPellar calc(rig.port, rig.device.get());
        const std::vector<uint16_t> table = Ramp(1025, false);
        ASSERT_EQ(calc.OpenGammaTableWrite(258), 0);
        rig.port.ClearCommands();
        ASSERT_EQ(calc.SendGammaTable(258, 'b', table.data(), nullptr), 0);
        // 1025 entries are 64 pieces of 16 plus one entry left over, which starts at 1024 and
        // travels alone.
        ASSERT_EQ(rig.port.CountOf("SendCommand"), 65u);
        EXPECT_EQ(rig.port.SentFrames().back(), GammaDataFrame(1024, 'b', 1, table.data() + 1024));
        ASSERT_EQ(calc.CloseGammaTableWrite(258), 0);
        EXPECT_EQ(rig.display.GammaTableEntries(258, 2), table);
    }
    TableRig shortRig(28);
    CCalculateCalibrationPellar calc(shortRig.port, shortRig.device.get());
    const std::vector<uint16_t> table = Ramp(256, false);
    ASSERT_EQ(calc.OpenGammaTableWrite(258), 0);
    ASSERT_EQ(calc.SendGammaTable(258, 'g', table.data(), nullptr), 0);
    // The commands were not cleared after opening, hence the extra 1 beside the 16 pieces.
    EXPECT_EQ(shortRig.port.CountOf("SendCommand"), 1u + 16u);
}

TEST(CalibrationTableTest, SecondGenerationFailuresAreLoggedAndEndTheSend)
{
    TableRig rig(10);
    CCalculateCalibrationPellar calc(rig.port, rig.device.get());
    const std::vector<uint16_t> table = Ramp(256, false);

    rig.port.FailOperation("SetGamma", -711);
    EXPECT_EQ(calc.OpenGammaTableWrite(257), -711);
    EXPECT_EQ(rig.port.CountOf("SendCommand"), 0u);
    rig.port.ClearFailures();
    // The open code is recorded only after the display accepts the frame. It stays at -1 here, so
    // the same code can be opened again below.
    rig.port.FailOperation("SendCommand AD94;RAD:005;VWB:GMS1", -102);
    EXPECT_EQ(calc.OpenGammaTableWrite(257), -102);
    EXPECT_EQ(rig.port.Commands().back(), "LogCommandResult -102");
    EXPECT_EQ(calc.GetOpenGammaCode(), -1);

    rig.port.ClearFailures();
    ASSERT_EQ(calc.OpenGammaTableWrite(257), 0);
    rig.port.ClearCommands();
    // Three pieces pass and the fourth fails. It starts at 3 * 16 = 48, is the frame that gets
    // logged, and the remaining 12 pieces are not sent.
    rig.port.FailOperation("SendCommand", -713, 3);
    EXPECT_EQ(calc.SendGammaTable(257, 'g', table.data(), nullptr), -713);
    EXPECT_EQ(rig.port.CountOf("SendCommand"), 4u);
    EXPECT_EQ(rig.port.Commands().back(), "LogCommandResult -713");
    EXPECT_EQ(rig.port.LoggedFrames().back(), GammaDataFrame(48, 'g', 16, table.data() + 48));

    rig.port.ClearFailures();
    EXPECT_EQ(calc.SendGammaTable(257, 'g', nullptr, nullptr), static_cast<int>(E_POINTER));
    // A failed close keeps 257 as the open code, so closing can be tried again.
    rig.port.FailOperation("SendCommand", -102);
    EXPECT_EQ(calc.CloseGammaTableWrite(257), -102);
    EXPECT_EQ(calc.GetOpenGammaCode(), 257);

    CCalculateCalibrationPellar detached(rig.port, nullptr);
    EXPECT_EQ(detached.OpenGammaTableWrite(257), static_cast<int>(E_POINTER));
}

TEST(CalibrationTableTest, ManagerForwardsChannelSendsAndReportsSkippedShares)
{
    for (int type : {2, 10}) {
        SCOPED_TRACE(type);
        // The rig makes no device because the manager works on the current device of its own list.
        TableRig rig(type, false);
        CFakeMeterFactory factory(rig.display);
        ScopedCalibrationSensorFactory useFactory(factory);
        CDisplayDeviceManager devices;
        CDisplayDevice* device = devices.AppendDevice(devices.CreateDevice(type));
        device->SetDisplayId(5);
        devices.SetCurrentDevice(device);
        CCalibrationManager manager;
        manager.SetDisplay(&rig.port, &devices);
        ASSERT_EQ(manager.CreateSensor(SensorTypeCA410), S_OK);
        ASSERT_EQ(manager.CreateCalculator(&rig.windows), 0);
        const bool first = type == 2;
        const int entries = first ? 1024 : 256;
        const std::vector<uint16_t> ramp = Ramp(entries, first);
        for (int c = 0; c < 3; ++c)
            std::copy(ramp.begin(), ramp.end(), manager.GetCalculator()->Data().gammaTables[kGammaTable22][c]);
        rig.port.ClearCommands();

        double share = 0.0;
        // With 1 as the last argument the channel is skipped: no command goes out, but the share
        // is still reported, 6.0 for the first generation and 2.0 for the second, so progress can
        // move on.
        EXPECT_EQ(manager.SendGamma24Channel('r', &share, 1), 0);
        EXPECT_DOUBLE_EQ(share, first ? 6.0 : 2.0);
        EXPECT_TRUE(rig.port.Commands().empty());
        EXPECT_EQ(manager.SendGamma22Channel('x', &share), -1);
        EXPECT_EQ(manager.SendGamma24Channel('x', &share, 0), -1);

        ASSERT_EQ(manager.OpenGammaTableWrite(first ? 4 : 257), 0);
        // The first generation has no write mode to occupy, so opening twice succeeds; the second
        // refuses the repeat with -700.
        EXPECT_EQ(manager.OpenGammaTableWrite(first ? 4 : 257), first ? 0 : -700);
        // Upper and lower case channel letters are both accepted.
        for (char channel : {'R', 'g', 'B'})
            EXPECT_EQ(manager.SendGamma22Channel(channel, &share), 0);
        // For the first generation this is a start and an end frame for each of three channels;
        // for the second, the opening frame and 3 * 16 pieces.
        EXPECT_EQ(rig.port.CountOf("SendCommand"), first ? 6u : 1u + 48u);
        if (!first) {
            auto* pellar = dynamic_cast<CCalculateCalibrationPellar*>(manager.GetCalculator());
            ASSERT_NE(pellar, nullptr);
            EXPECT_EQ(pellar->CloseGammaTableWrite(257), 0);
        }
        // Finish must leave the sent tables in place, which is why the display is read after it.
        EXPECT_EQ(manager.GetCalculator()->Finish(), 0);
        // What the display holds afterwards is the table that was sent.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rig.display.GammaTableEntries(first ? 4 : 257, c), first ? Native(ramp) : ramp);
    }
}
