// Calibration commands of the first generation.

#include <cstring>

#include "control/commandresult.h"
#include "platform/hresult.h"
#include "tests/model/command/orveltestsupport.h"

namespace {

// Checks the calibration commands of the display control against a recording device: each call's
// result, the exact frames it leaves in the device's sent list, and the number of log entries it
// adds. The fixture supplies the control, device and log. MakeDevice comes first in each test, and
// answers queued on the device decide how the next commands end.
class OrvelCalibration : public OrvelFixture {};

}  // namespace

TEST_F(OrvelCalibration, PatternsAndGammaTableSelection)
{
    struct Case {
        const char* name;
        std::function<int(CDisplayCommandControlOrvelEx&, CDisplayDevice*)> op;
        std::vector<Bytes> frames;
        int result;
        size_t logged;
    };
    // Pattern frames carry three 16-bit levels, high byte first, in the order red, green, blue:
    // full red is 03 FF 00 00 00 00. Gamma table numbers are mapped, not passed on: 8 goes out as
    // 02 and 7 as 03. An unknown table logs an entry, while an unknown pattern does not.
    const Case cases[] = {
        {"red", [](auto& c, auto* d) { return c.SetPattern(d, 3); },
         {Request(kId, 0xE0, {0x46, 0x02, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x00})}, 0, 0},
        {"white", [](auto& c, auto* d) { return c.SetPattern(d, 2); },
         {Request(kId, 0xE0, {0x46, 0x02, 0x03, 0xFF, 0x03, 0xFF, 0x03, 0xFF})}, 0, 0},
        {"blue", [](auto& c, auto* d) { return c.SetPattern(d, 5); },
         {Request(kId, 0xE0, {0x46, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0xFF})}, 0, 0},
        {"black", [](auto& c, auto* d) { return c.SetPattern(d, 16); },
         {Request(kId, 0xE0, {0x46, 0x02, 0, 0, 0, 0, 0, 0})}, 0, 0},
        {"unknown pattern", [](auto& c, auto* d) { return c.SetPattern(d, 1); }, {}, E_INVALIDARG, 0},
        {"gamma table 8", [](auto& c, auto* d) { return c.SetGammaTable(d, 8); },
         {Request(kId, 0xE0, {0x46, 0x05, 0x02})}, 0, 0},
        {"gamma table 7", [](auto& c, auto* d) { return c.SetGammaTable(d, 7); },
         {Request(kId, 0xE0, {0x46, 0x05, 0x03})}, 0, 0},
        {"gamma table 1", [](auto& c, auto* d) { return c.SetGammaTable(d, 1); },
         {Request(kId, 0xE0, {0x46, 0x05, 0x00})}, 0, 0},
        {"unknown gamma table", [](auto& c, auto* d) { return c.SetGammaTable(d, 2); }, {}, kCommandInvalidArgument,
         1},
        {"null device", [](auto& c, auto*) { return c.SetPattern(nullptr, 3); }, {}, E_POINTER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDevice(1);
        // The log outlives the device of one case, so without clearing it the counts would add up
        // over the table.
        log.entries.clear();
        EXPECT_EQ(c.op(control, device.get()), c.result);
        EXPECT_TRUE(SameFrames(c.frames, device->sent));
        EXPECT_EQ(log.entries.size(), c.logged);
    }
}

TEST_F(OrvelCalibration, GammaTablePiecesCarryTheValuesAsTheyLieInMemory)
{
    MakeDevice(2);
    std::vector<uint16_t> values(40);
    // The two bytes differ for nearly all values, so a swapped byte order would show: value 1 is
    // 0x0103.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(0x0100 * i + 3);
    EXPECT_EQ(control.SendGammaTableData(device.get(), 300, 40, values.data()), 0);
    // After 0x66 come start and count, high byte first: 300 is 01 2C and 40 is 00 28. The values
    // keep the host's byte order instead, hence the memcpy.
    Bytes data = {0x66, 0x01, 0x2C, 0x00, 0x28};
    Bytes raw(80);
    std::memcpy(raw.data(), values.data(), raw.size());
    data.insert(data.end(), raw.begin(), raw.end());
    EXPECT_TRUE(SameFrames({Request(kId, 0xE0, data)}, device->sent));

    std::vector<uint16_t> tooMany(124);
    EXPECT_EQ(control.SendGammaTableData(device.get(), 0, 124, tooMany.data()), kCommandBinaryMalformed);
    EXPECT_EQ(control.SendGammaTableData(device.get(), 0, 1, nullptr), E_POINTER);
    // Both refused calls stop before sending, so only the first frame remains.
    EXPECT_EQ(device->sent.size(), 1u);
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(OrvelCalibration, CalibrationModeSetsTheFlagOnlyAfterSuccess)
{
    MakeDevice(1);
    // The queued failure serves one command, so the second start succeeds.
    device->Fail(kCommandTimeout);
    EXPECT_EQ(control.StartCalibration(device.get()), kCommandTimeout);
    EXPECT_FALSE(device->GetLocalDimmingState().has_value());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].serialNumber, kSerial);
    EXPECT_EQ(control.StartCalibration(device.get()), 0);
    EXPECT_EQ(device->GetLocalDimmingState(), 1);
    device->Reply(AckReply(kId, 3));  // the transport reports standby as a failure
    // This changes the answer queued just above, so it must follow Reply directly.
    device->answers.back().result = kCommandStandby;
    EXPECT_EQ(control.EndCalibration(device.get()), kCommandStandby);
    EXPECT_EQ(device->GetLocalDimmingState(), 1);
    EXPECT_EQ(control.EndCalibration(device.get()), 0);
    EXPECT_EQ(device->GetLocalDimmingState(), 0);
    // Failed attempts count as sent too. The mode byte runs opposite to the flag: start sends 00
    // and sets 1.
    EXPECT_TRUE(SameFrames({Request(kId, 0xE0, {0x46, 0x08, 0x00}), Request(kId, 0xE0, {0x46, 0x08, 0x00}),
                            Request(kId, 0xE0, {0x46, 0x08, 0x01}), Request(kId, 0xE0, {0x46, 0x08, 0x01})},
                           device->sent));
    // One entry each for the timeout and the standby; the successes add none.
    EXPECT_EQ(log.entries.size(), 2u);
}
