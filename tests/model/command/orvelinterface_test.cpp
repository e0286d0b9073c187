// The first-generation controller's interface operations against a recording transport.

#include <functional>

#include "control/commandresult.h"
#include "platform/hresult.h"
#include "tests/model/command/orveltestsupport.h"

namespace {

using Op = std::function<int(CDisplayCommandControlOrvelEx&, CDisplayDevice*)>;

// One row of the send table: op runs against a new device of the given model, its return value is
// compared with result, and frames is compared with the complete device->sent. An unexpected extra
// request therefore fails the row just as a wrong byte does.
struct SetCase {
    const char* name;
    int model;
    Op op;
    std::vector<Bytes> frames;
    int result;
};

class OrvelInterface : public OrvelFixture {};

}  // namespace

TEST_F(OrvelInterface, SetOperationsSendTheseFrames)
{
    // The last byte of the tiling frame packs the matrix as (vDisplays - 1) * 5 + hDisplays on
    // model 1, here (2 - 1) * 5 + 3 = 8. It follows enable 1, frameCompensation 0 and position 3.
    // The table row captures this local by reference, so it has to outlive the loop.
    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.frameCompensation = 0;
    tiling.position = 3;
    tiling.vDisplays = 2;
    tiling.hDisplays = 3;
    // Codes are translated per model before they go out: input 7 on 33 becomes 0x05, 0x01, and
    // picture code 8 there goes out as 0x02 under 0x64 instead of 0x50. Red on model 1 takes two
    // requests, the pattern data first and then the same 0x46, 0x01 that white sends alone. On 34
    // the pattern is a single byte, so the level 0.5F does not show in it.
    const SetCase cases[] = {
        {"PowerOn", 1, [](auto& c, auto* d) { return c.PowerOn(d); }, {Request(kId, 0x18, {0x02})}, 0},
        {"PowerOff", 2, [](auto& c, auto* d) { return c.PowerOff(d); }, {Request(kId, 0x18, {0x01})}, 0},
        {"SetInput 4", 1, [](auto& c, auto* d) { return c.SetInput(d, 4, false); },
         {Request(kId, 0xAC, {0x09, 0x00, 0x01, 0x00})}, 0},
        {"SetInput 7 on 33", 33, [](auto& c, auto* d) { return c.SetInput(d, 7, false); },
         {Request(kId, 0xAC, {0x05, 0x01, 0x01, 0x00})}, 0},
        {"Tiling 2x3 on 1", 1, [&](auto& c, auto* d) { return c.SetMultiDisplaySetup(d, tiling); },
         {Request(kId, 0x22, {0x01, 0x00, 0x03, 0x08})}, 0},
        {"SetPictureMode 4 on 3", 3, [](auto& c, auto* d) { return c.SetPictureMode(d, 4); },
         {Request(kId, 0x50, {0x04})}, 0},
        {"SetPictureMode on 33 is a picture style", 33, [](auto& c, auto* d) { return c.SetPictureMode(d, 8); },
         {Request(kId, 0x64, {0x02})}, 0},
        {"Test pattern 12 on 34", 34, [](auto& c, auto* d) { return c.SetTestPattern(d, 1, 12, 0.5F); },
         {Request(kId, 0x0A, {0x01})}, 0},
        {"Test pattern white on 1", 1, [](auto& c, auto* d) { return c.SetTestPattern(d, 1, 1, 1.0F); },
         {Request(kId, 0xE0, {0x46, 0x01})}, 0},
        {"Test pattern red on 1", 1, [](auto& c, auto* d) { return c.SetTestPattern(d, 1, 3, 1.0F); },
         {Request(kId, 0xE0, {0x46, 0x02, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x00}), Request(kId, 0xE0, {0x46, 0x01})},
         0},
        {"Test pattern off on 2", 2, [](auto& c, auto* d) { return c.SetTestPattern(d, 0, 1, 1.0F); },
         {Request(kId, 0xE0, {0x46, 0x00})}, 0},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDevice(c.model, 4, c.model >= 33 ? 6 : 1);
        EXPECT_EQ(c.op(control, device.get()), c.result);
        EXPECT_TRUE(SameFrames(c.frames, device->sent));
    }
    EXPECT_TRUE(log.entries.empty());
}

// The return value is the one trace these refusals leave: E_POINTER for a null device or output,
// E_INVALIDARG for a code the model does not accept. Other refusals do write a log entry, such as
// a tiling outside the matrix, so a row belongs here when it is meant to stay silent.
TEST_F(OrvelInterface, RefusedArgumentsSendNothingAndAreNotLogged)
{
    struct Case {
        const char* name;
        int model;
        Op op;
        int result;
    };
    const Case cases[] = {
        {"SetInput 7 on 2", 2, [](auto& c, auto* d) { return c.SetInput(d, 7, false); }, E_INVALIDARG},
        {"SetPictureMode 2 on 3", 3, [](auto& c, auto* d) { return c.SetPictureMode(d, 2); }, E_INVALIDARG},
        {"Test pattern 6 on 34", 34, [](auto& c, auto* d) { return c.SetTestPattern(d, 1, 6, 1.0F); },
         E_INVALIDARG},
        {"null device", 1, [](auto& c, auto*) { return c.PowerOn(nullptr); }, E_POINTER},
        {"null out", 1, [](auto& c, auto* d) { return c.GetPowerState(d, nullptr); }, E_POINTER},
        {"null tiling out", 1, [](auto& c, auto* d) { return c.GetMultiDisplaySetup(d, nullptr); }, E_POINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDevice(c.model);
        EXPECT_EQ(c.op(control, device.get()), c.result);
        EXPECT_TRUE(device->sent.empty());
    }
    EXPECT_TRUE(log.entries.empty());
}

// Some reads turn an acknowledgement into a default value, but the power read needs real data. The
// value goes to the caller and the device's own power state stays empty. An acknowledgement gives
// kCommandOtherCommand and one log entry, and leaves the caller's variable alone.
TEST_F(OrvelInterface, GetPowerStateReadsTheStateAndRefusesAnAcknowledgement)
{
    MakeDevice(1);
    device->Reply(DataReply(kId, 0x19, {0x02}));
    int state = 0;
    EXPECT_EQ(control.GetPowerState(device.get(), &state), 0);
    EXPECT_EQ(state, 2);
    EXPECT_FALSE(device->GetPowerState().has_value());
    EXPECT_TRUE(SameFrames({Request(kId, 0x19)}, device->sent));

    device->Reply(AckReply(kId));
    state = 9;
    EXPECT_EQ(control.GetPowerState(device.get(), &state), kCommandOtherCommand);
    EXPECT_EQ(state, 9);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].serialNumber, kSerial);
    EXPECT_EQ(log.entries[0].result, kCommandOtherCommand);
}

// The queued failure is used up by the first PowerOn, and the second gets an acknowledgement. The
// stored state 2 comes from the command itself, not from a read, so storing it before the send had
// succeeded would record a state the display may not have.
TEST_F(OrvelInterface, PowerOnStoresTheStateOnlyAfterSuccess)
{
    MakeDevice(1);
    device->Fail(kCommandTimeout);
    EXPECT_EQ(control.PowerOn(device.get()), kCommandTimeout);
    EXPECT_FALSE(device->GetPowerState().has_value());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].result, kCommandTimeout);
    EXPECT_EQ(control.PowerOn(device.get()), 0);
    EXPECT_EQ(device->GetPowerState(), 2);
}

// The rows for models 1 to 3 accept a length byte of 15 or more, take fifteen characters and pass
// over a bad checksum. Those for 33 and 34 take length minus 3 characters, stop at a zero byte and
// refuse a bad checksum. Blanks or a bare acknowledgement on model 1 count as success and give
// eight dashes.
TEST_F(OrvelInterface, SerialNumberReplies)
{
    struct Case {
        const char* name;
        int model;
        Bytes reply;
        int result;
        std::string serial;
    };
    const Bytes fifteen = {'A', 'B', 'C', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'X', 'Y'};
    // DataReply sets the length byte to the data count plus 3, so the eleven characters kept here
    // give a length of 14, one short of what the read accepts.
    Bytes fourteenLong(fifteen.begin(), fifteen.end() - 4);
    Bytes blanks(15, ' ');
    Bytes badChecksum = DataReply(kId, 0x15, fifteen);
    badChecksum.back() ^= 0xFF;
    const Case cases[] = {
        {"fifteen bytes on 1", 1, DataReply(kId, 0x15, fifteen), 0, "ABC1234567890XY"},
        {"L of 14 on 1", 1, DataReply(kId, 0x15, fourteenLong), kCommandInvalidArgument, ""},
        {"blanks on 1", 1, DataReply(kId, 0x15, blanks), 0, "--------"},
        {"checksum not checked on 2", 2, badChecksum, 0, "ABC1234567890XY"},
        {"fifteen bytes behind L of 15 on 3", 3, [&] {
             // Twelve data characters give a length byte of 12 + 3 = 15. The remaining three are
             // then put in ahead of the checksum, so the frame holds fifteen characters while its
             // length accounts for twelve. The read must still return the full fifteen.
             Bytes r = DataReply(kId, 0x15, Bytes(fifteen.begin(), fifteen.end() - 3));
             r.insert(r.end() - 1, fifteen.end() - 3, fifteen.end());
             r[4] = 15;
             return r;
         }(), 0, "ABC1234567890XY"},
        {"acknowledgement", 1, AckReply(kId), 0, "--------"},
        {"exactly L-3 bytes on 33", 33, DataReply(kId, 0x15, {'S', 'N', '4', '2'}), 0, "SN42"},
        {"text ends at zero on 33", 33, DataReply(kId, 0x15, {'S', 0, 'X'}), 0, "S"},
        {"checksum checked on 34", 34, [] {
             Bytes r = DataReply(kId, 0x15, {'S'});
             r.back() ^= 1;
             return r;
         }(), kCommandBinaryMalformed, ""},
        {"other code", 1, DataReply(kId, 0x16, fifteen), kCommandWrongCode, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDevice(c.model);
        device->Reply(c.reply);
        // Failure codes are negative, and a failed read must leave this text as it was. The empty
        // serial in the failing rows is not compared.
        std::string serial = "unchanged";
        EXPECT_EQ(control.GetSerialNumber(device.get(), &serial), c.result);
        EXPECT_EQ(serial, c.result < 0 ? "unchanged" : c.serial);
        EXPECT_TRUE(SameFrames({Request(kId, 0x15)}, device->sent));
    }
}

TEST_F(OrvelInterface, LabelsAndIdentityReads)
{
    MakeDevice(1);
    // Replies are queued ahead and used in the order of the calls. The model name ends at the zero
    // byte, so the Z is dropped. The acknowledgement gives an empty version with result 0, and the
    // 33-character reply is refused, which accounts for the single log entry.
    device->Reply(DataReply(kId, 0xA2, {'O', 'R', '-', '5', 0, 'Z'}));
    device->Reply(AckReply(kId));
    device->Reply(DataReply(kId, 0xA2, Bytes(33, 'x')));
    std::string text = "old";
    EXPECT_EQ(control.GetModelName(device.get(), &text), 0);
    EXPECT_EQ(text, "OR-5");
    EXPECT_EQ(control.GetSoftVersion(device.get(), &text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(control.GetModelName(device.get(), &text), kCommandInvalidArgument);
    EXPECT_TRUE(SameFrames({Request(kId, 0xA2, {0x01}), Request(kId, 0xA2, {0x00}), Request(kId, 0xA2, {0x01})},
                           device->sent));
    EXPECT_EQ(log.entries.size(), 1u);

    device->sent.clear();
    device->Reply(DataReply(kId, 0x5E, {67, 60}));
    // The hours arrive high byte first: 0x01 * 256 + 0x2C = 256 + 44 = 300.
    device->Reply(DataReply(kId, 0x0F, {0x01, 0x2C}));
    device->Reply(AckReply(kId));
    double h = -1;
    double v = -1;
    int hours = -1;
    EXPECT_EQ(control.GetFrequency(device.get(), &h, &v), 0);
    EXPECT_EQ(h, 67.0);
    EXPECT_EQ(v, 60.0);
    EXPECT_EQ(control.GetMonitorUsedTime(device.get(), &hours), 0);
    EXPECT_EQ(hours, 300);
    // Reset to show that an acknowledgement gives result 0 yet writes no hours, so a caller cannot
    // tell from the result alone that a value was read.
    hours = -1;
    EXPECT_EQ(control.GetMonitorUsedTime(device.get(), &hours), 0);
    EXPECT_EQ(hours, -1);
    EXPECT_TRUE(SameFrames({Request(kId, 0x5E), Request(kId, 0x0F, {0x02}), Request(kId, 0x0F, {0x02})},
                           device->sent));

    std::string id = "kept";
    EXPECT_EQ(control.GetDisplayId(device.get(), &id), 0);
    EXPECT_EQ(id, "kept");
    EXPECT_EQ(control.GetDisplayId(nullptr, &id), E_POINTER);
}

// The second data byte is looked up, not copied: 13 means input 9 and 16 means input 12. A byte
// without a known input, such as 3, gives 255 with result 0, and so does an acknowledgement. With
// 0xFC in place of 0xFD as the first byte the read fails and the caller's value stays.
TEST_F(OrvelInterface, GetInputDecodesTheSourceByte)
{
    struct Case {
        Bytes reply;
        int result;
        int input;
    };
    const Case cases[] = {
        {DataReply(kId, 0xAD, {0xFD, 13}), 0, 9},
        {DataReply(kId, 0xAD, {0xFD, 3}), 0, 255},
        {DataReply(kId, 0xAD, {0xFD, 1}), 0, 1},
        {DataReply(kId, 0xAD, {0xFD, 16}), 0, 12},
        {DataReply(kId, 0xAD, {0xFC, 1}), kCommandWrongCode, -1},
        {AckReply(kId), 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.reply));
        MakeDevice(33);
        device->Reply(c.reply);
        int input = -1;
        EXPECT_EQ(control.GetInput(device.get(), &input), c.result);
        EXPECT_EQ(input, c.input);
    }
}

// The scale byte unpacks as v = (scale - 1) / n + 1 and h = (scale - 1) % n + 1, with n = 5 on
// model 1 and n = 10 on 33 and 34. Scale 8 on model 1 gives 7 / 5 + 1 = 2 and 7 % 5 + 1 = 3. Zero,
// or a scale above n * n such as 26 on model 1, reads as 0 by 0 and is still a success.
TEST_F(OrvelInterface, TilingScaleDecodesUpToTheModelsMatrix)
{
    struct Case {
        int model;
        uint8_t scale;
        int v;
        int h;
    };
    const Case cases[] = {
        {1, 8, 2, 3},   {1, 25, 5, 5},   {1, 5, 1, 5},   {1, 0, 0, 0},    {1, 26, 0, 0}, {1, 32, 0, 0},
        {33, 100, 10, 10}, {34, 45, 5, 5}, {33, 31, 4, 1}, {34, 101, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " scale " << int(c.scale));
        MakeDevice(c.model);
        device->Reply(DataReply(kId, 0x23, {0x01, 0x01, 0x04, c.scale}));
        tagTilingInfo tiling;
        // The reply has no bytes for these two fields, so the read has to keep the caller's
        // values.
        tiling.bezelH = 12;
        tiling.orientation = 1;
        EXPECT_EQ(control.GetMultiDisplaySetup(device.get(), &tiling), 0);
        EXPECT_EQ(tiling.enable, 1);
        EXPECT_EQ(tiling.frameCompensation, 1);
        EXPECT_EQ(tiling.position, 4);
        EXPECT_EQ(tiling.vDisplays, c.v);
        EXPECT_EQ(tiling.hDisplays, c.h);
        EXPECT_EQ(tiling.bezelH, 12);
        EXPECT_EQ(tiling.orientation, 1);
    }
}

// Packed as (v - 1) * n + h in one byte, a bad matrix could turn into a different valid one. On
// model 1, 1x6 would give 6, which reads back as 2x1; on 34, 30x30 would give 320, which cuts down
// to 64 and reads back as 7x4. Both sides therefore have to lie in 1 to n, with 0x0 as the one
// exception.
TEST_F(OrvelInterface, TilingOutsideTheMatrixIsRefusedNotWrapped)
{
    struct Case {
        int model;
        int v;
        int h;
        bool sent;
        uint8_t scale;
    };
    const Case cases[] = {
        {33, 10, 10, true, 100}, {1, 5, 5, true, 25}, {1, 6, 1, false, 0}, {1, 1, 6, false, 0},
        {1, 0, 3, false, 0},     {1, 3, 0, false, 0},   {33, 11, 1, false, 0}, {34, 30, 30, false, 0},
        // What a display without a matrix reports (scale 0) is written back as scale 0.
        {1, 0, 0, true, 0},      {33, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " " << c.v << "x" << c.h);
        MakeDevice(c.model);
        log.entries.clear();
        tagTilingInfo tiling;
        tiling.enable = 1;
        tiling.position = 1;
        tiling.vDisplays = c.v;
        tiling.hDisplays = c.h;
        const int result = control.SetMultiDisplaySetup(device.get(), tiling);
        if (c.sent) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(SameFrames({Request(kId, 0x22, {0x01, 0x00, 0x01, c.scale})}, device->sent));
        } else {
            EXPECT_EQ(result, kCommandInvalidArgument);
            EXPECT_TRUE(device->sent.empty());
            EXPECT_EQ(log.entries.size(), 1u);
        }
        // Online, the tiling is not kept in the device even when the send succeeds; offline, the
        // same call does store it.
        EXPECT_FALSE(device->GetTilingInfo().has_value());
    }
}

TEST_F(OrvelInterface, SetInputSelectsAndReadsThePictureModeBack)
{
    MakeDevice(1, 4, 1);
    // The acknowledgement answers the input request and has to be queued first. The last argument,
    // true, then makes SetInput read the picture mode and select the one that comes back.
    device->Reply(AckReply(kId));
    device->Reply(DataReply(kId, 0x51, {0x05}));
    EXPECT_EQ(control.SetInput(device.get(), 2, true), 0);
    EXPECT_TRUE(SameFrames({Request(kId, 0xAC, {0x03, 0x00, 0x01, 0x00}), Request(kId, 0x51)}, device->sent));
    ASSERT_NE(device->GetCurrentInput(), nullptr);
    EXPECT_EQ(device->GetCurrentInput()->code, 2);
    ASSERT_NE(device->GetCurrentPictureSetting(), nullptr);
    EXPECT_EQ(device->GetCurrentPictureSetting()->code, 5);

    // A failing picture-mode read leaves the input selected and returns the read's failure.
    device->sent.clear();
    device->Reply(AckReply(kId));
    device->Reply(DataReply(kId, 0x51, {0x02}));
    EXPECT_EQ(control.SetInput(device.get(), 1, true), kCommandInvalidArgument);
    EXPECT_EQ(device->GetCurrentInput()->code, 1);
    EXPECT_EQ(log.entries.size(), 1u);

    // A failed send changes nothing.
    device->Fail(kCommandIoError);
    EXPECT_EQ(control.SetInput(device.get(), 5, false), kCommandIoError);
    EXPECT_EQ(device->GetCurrentInput()->code, 1);
    EXPECT_EQ(log.entries.size(), 2u);
}

TEST_F(OrvelInterface, PictureModeAndColourTemperatureReads)
{
    MakeDevice(1);
    device->Reply(DataReply(kId, 0x51, {0x04}));
    device->Reply(AckReply(kId));
    // On model 1 the colour temperature is the first data byte of the 0x53 reply. The result 6 is
    // 3 data bytes plus 3 and equals the value 6 by coincidence. The next reply carries code 0x52
    // and is refused, although its data byte is the same.
    device->Reply(DataReply(kId, 0x53, {0x06, 0x04, 0x32}));
    device->Reply(DataReply(kId, 0x52, {0x06}));
    int value = -1;
    EXPECT_EQ(control.GetPictureMode(device.get(), &value), 0);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(control.GetPictureMode(device.get(), &value), 0);
    EXPECT_EQ(value, 255);
    EXPECT_EQ(control.GetColorTemperature(device.get(), &value), 6);  // the reply's length byte
    EXPECT_EQ(value, 6);
    EXPECT_EQ(control.GetColorTemperature(device.get(), &value), kCommandWrongCode);
    EXPECT_TRUE(SameFrames({Request(kId, 0x51), Request(kId, 0x51), Request(kId, 0x53), Request(kId, 0x53)},
                           device->sent));

    MakeDevice(34, 4, 6);
    device->Reply(DataReply(kId, 0x65, {0x03}));
    device->Reply(DataReply(kId, 0x35, {0x04}));
    EXPECT_EQ(control.GetPictureMode(device.get(), &value), 0);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(control.GetColorTemperature(device.get(), &value), 0);
    EXPECT_EQ(value, 11);
    EXPECT_TRUE(SameFrames({Request(kId, 0x65), Request(kId, 0x35)}, device->sent));
}

TEST_F(OrvelInterface, MalformedRepliesAreFramingFailures)
{
    MakeDevice(1);
    // Three unusable replies: one from display 2 instead of kId, one that stops at its length
    // byte, and one with two data bytes where the video parameters need five. The one that stops
    // early gives kCommandInvalidArgument, the other two kCommandBinaryMalformed, and the three
    // are logged alike.
    Bytes wrongId = DataReply(2, 0x31, {10});
    Bytes shortReply = {0x21, kId, 0x00, 0x00, 0x04};
    Bytes truncatedData = DataReply(kId, 0x33, {1, 2});
    device->Reply(wrongId);
    device->Reply(shortReply);
    device->Reply(truncatedData);
    int level = -1;
    int b = 0;
    EXPECT_EQ(control.GetBacklightLevel(device.get(), &level), kCommandBinaryMalformed);
    EXPECT_EQ(control.GetBacklightLevel(device.get(), &level), kCommandInvalidArgument);
    EXPECT_EQ(control.GetVideoParameters(device.get(), &b, &b, &b, &b, &b), kCommandBinaryMalformed);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(log.entries.size(), 3u);
}
