// Picture, white-balance and other-settings operations of the first-generation controller.

#include <functional>

#include "control/commandresult.h"
#include "platform/hresult.h"
#include "tests/model/command/orveltestsupport.h"

namespace {

using Op = std::function<int(CDisplayCommandControlOrvelEx&, CDisplayDevice*)>;
using Check = std::function<void(const COrvelDisplayDevice&)>;

// Index 0 of a ColorRecord is left at 0; red, green and blue sit at 1, 2 and 3.
ColorRecord Rgb(int r, int g, int b) { return ColorRecord{0, r, g, b}; }

class OrvelSettings : public OrvelFixture {
protected:
    // A model-1 device that knows its colour temperature, gamma and black level.
    void PrepareColour(COrvelDisplayDevice& d)
    {
        // Model 1 sends these three together in one 0x52 request, so changing the colour
        // temperature alone needs the other two in the device. The gains request also takes its
        // first byte from the stored colour temperature.
        d.SetColorTemperature(6);
        d.SetGamma(4);
        d.SetBlackLevel(50);
    }
};

}  // namespace

TEST_F(OrvelSettings, SettersSendTheseFramesAndStoreAfterSuccess)
{
    // Some rows depend on the selected input as well as the model, hence the input column. check
    // looks at what the device stored after the send and is null where a row has nothing to look
    // at.
    struct Case {
        const char* name;
        int model;
        int input;
        Op op;
        std::vector<Bytes> frames;
        int result;
        Check check;
    };
    // The argument order is not the wire order: SetVideoParameters takes brightness, contrast,
    // sharpness, tint, colour, while the 0x32 request puts colour second, so 50, 30, 20, 10, 40
    // goes out as 50, 40, 30, 20, 10. From 33 up, codes are translated: colour temperature 10 is
    // sent as 3, gamma 11 as 2 and aspect 6 as 2. On model 1 the same kinds of value go out
    // unchanged.
    const Case cases[] = {
        {"video parameters", 1, 4, [](auto& c, auto* d) { return c.SetVideoParameters(d, 50, 30, 20, 10, 40, 1); },
         // Types 1-3 read video parameters 2 back after a change (the recorder's acknowledgement
         // is no data reply, so nothing is written back).
         {Request(kId, 0x32, {50, 40, 30, 20, 10}), Request(kId, 0x53)}, 0,
         [](auto& d) {
             EXPECT_EQ(d.GetBrightness(), 50);
             EXPECT_EQ(d.GetContrast(), 30);
             EXPECT_EQ(d.GetSharpness(), 20);
             EXPECT_EQ(d.GetTint(), 10);
             EXPECT_EQ(d.GetColor(), 40);
         }},
        {"video parameters cached", 2, 4,
         [](auto& c, auto* d) { return c.SetVideoParametersCached(d, 1, 2, 3, 4, 5); },
         {Request(kId, 0x32, {1, 5, 2, 3, 4}), Request(kId, 0x53)}, 0, nullptr},
        {"video parameters 2", 1, 4, [](auto& c, auto* d) { return c.SetVideoParameters2(d, 3, 7, 60); },
         {Request(kId, 0x52, {3, 7, 60})}, 0,
         [](auto& d) {
             EXPECT_EQ(d.GetColorTemperature(), 3);
             EXPECT_EQ(d.GetGamma(), 7);
             EXPECT_EQ(d.GetBlackLevel(), 60);
         }},
        {"video parameters 2 on 33", 33, 4, [](auto& c, auto* d) { return c.SetVideoParameters2(d, 10, 11, 70); },
         {Request(kId, 0x34, {3}), Request(kId, 0x66, {2})}, 0,
         [](auto& d) {
             // Model 33 splits the call into a colour temperature request and a gamma request.
             // Neither carries a black level, so the 70 passed in is stored as 0.
             EXPECT_EQ(d.GetColorTemperature(), 10);
             EXPECT_EQ(d.GetGamma(), 11);
             EXPECT_EQ(d.GetBlackLevel(), 0);
         }},
        {"colour temperature and white balance", 1, 4,
         [](auto& c, auto* d) { return c.SendColorTempRgb(d, 3, Rgb(10, 20, 30), Rgb(40, 50, 60)); },
         {Request(kId, 0x56, {3, 10, 20, 30, 40, 50, 60})}, 0,
         [](auto& d) {
             EXPECT_EQ(d.GetGainR(), 10);
             EXPECT_EQ(d.GetOffsetB(), 60);
         }},
        {"white balance on 33 sends gains only", 33, 4,
         [](auto& c, auto* d) { return c.SendColorTempRgb(d, 9, Rgb(10, 20, 30), Rgb(40, 50, 60)); },
         {Request(kId, 0x36, {10, 20, 30})}, 0,
         [](auto& d) {
             // The stored offsets must match what was sent, not what was passed in: the request
             // has no bytes for 40, 50 and 60, so they become 0. Model 34 sends and keeps them.
             EXPECT_EQ(d.GetGainG(), 20);
             EXPECT_EQ(d.GetOffsetR(), 0);
             EXPECT_EQ(d.GetOffsetG(), 0);
             EXPECT_EQ(d.GetOffsetB(), 0);
         }},
        {"white balance on 34 sends all six", 34, 4,
         [](auto& c, auto* d) { return c.SendColorTempRgb(d, 9, Rgb(10, 20, 30), Rgb(40, 50, 60)); },
         {Request(kId, 0x36, {10, 20, 30, 40, 50, 60})}, 0, [](auto& d) { EXPECT_EQ(d.GetOffsetG(), 50); }},
        {"gains on 1 carry the current colour temperature", 1, 4,
         [](auto& c, auto* d) { return c.SetColorGain(d, Rgb(1, 2, 3)); }, {Request(kId, 0x56, {6, 1, 2, 3, 0, 0, 0})},
         0, [](auto& d) { EXPECT_EQ(d.GetGainB(), 3); }},
        {"cutoff on 34", 34, 4, [](auto& c, auto* d) { return c.SetColorCutoff(d, Rgb(1, 2, 3), Rgb(4, 5, 6)); },
         {Request(kId, 0x36, {1, 2, 3, 4, 5, 6})}, 0, nullptr},
        {"gamma on 33", 33, 4, [](auto& c, auto* d) { return c.SetGamma(d, 11); }, {Request(kId, 0x66, {2})}, 0,
         [](auto& d) { EXPECT_EQ(d.GetGamma(), 11); }},
        {"gamma on 1 sends nothing", 1, 4, [](auto& c, auto* d) { return c.SetGamma(d, 7); }, {}, 0,
         [](auto& d) { EXPECT_EQ(d.GetGamma(), 7); }},
        {"colour temperature on 33", 33, 4, [](auto& c, auto* d) { return c.SetColorTemperature(d, 10); },
         {Request(kId, 0x34, {3})}, 0, [](auto& d) { EXPECT_EQ(d.GetColorTemperature(), 10); }},
        {"colour temperature on 1 goes with gamma and black level", 1, 4,
         [](auto& c, auto* d) { return c.SetColorTemperature(d, 2); }, {Request(kId, 0x52, {2, 4, 50})}, 0,
         [](auto& d) { EXPECT_EQ(d.GetColorTemperature(), 2); }},
        {"backlight", 34, 4, [](auto& c, auto* d) { return c.SetBacklightLevel(d, 70); }, {Request(kId, 0x30, {70})},
         0, [](auto& d) { EXPECT_EQ(d.GetBackLight(), 70); }},
        {"video alignment", 1, 4, [](auto& c, auto* d) { return c.VideoAlignment(d); },
         {Request(kId, 0x70, {0x40, 0x00})}, 0, nullptr},
        {"H position", 1, 4, [](auto& c, auto* d) { return c.SetHPosition(d, 30); }, {Request(kId, 0x58, {30})}, 0,
         [](auto& d) { EXPECT_EQ(d.GetHPosition(), 30); }},
        {"V position", 1, 4, [](auto& c, auto* d) { return c.SetVPosition(d, 100); }, {Request(kId, 0x5A, {100})},
         0, [](auto& d) { EXPECT_EQ(d.GetVPosition(), 100); }},
        {"aspect on 1", 1, 4, [](auto& c, auto* d) { return c.SetPictureFormat(d, 2); }, {Request(kId, 0x3A, {2})},
         0, [](auto& d) { EXPECT_EQ(d.GetZoomMode(), 2); }},
        {"aspect on 33", 33, 4, [](auto& c, auto* d) { return c.SetPictureFormat(d, 6); }, {Request(kId, 0x3A, {2})},
         0, [](auto& d) { EXPECT_EQ(d.GetZoomMode(), 6); }},
        {"volume", 1, 4, [](auto& c, auto* d) { return c.SetVolume(d, 40); }, {Request(kId, 0x44, {40})}, 0,
         [](auto& d) { EXPECT_EQ(d.GetVolume(), 40); }},
        {"treble and bass", 1, 4, [](auto& c, auto* d) { return c.SetAudioParameters(d, 60, 70); },
         {Request(kId, 0x42, {60, 70})}, 0,
         [](auto& d) {
             EXPECT_EQ(d.GetTreble(), 60);
             EXPECT_EQ(d.GetBass(), 70);
         }},
        {"remote locked only", 1, 4, [](auto& c, auto* d) { return c.SetUserInputControl(d, 1, 0); },
         {Request(kId, 0x1C, {2})}, 0,
         [](auto& d) {
             // The lock byte has one bit per control, set while that control is free: 1 for the
             // remote and 2 for the buttons. Remote locked with buttons free is 0 + 2 = 2, both
             // locked is 0 and none locked is 1 + 2 = 3.
             EXPECT_EQ(d.GetRemoteControlLock(), 1);
             EXPECT_EQ(d.GetConsoleButtonLock(), 0);
         }},
        {"buttons locked only", 1, 4, [](auto& c, auto* d) { return c.SetUserInputControl(d, 0, 1); },
         {Request(kId, 0x1C, {1})}, 0, nullptr},
        {"both locked", 1, 4, [](auto& c, auto* d) { return c.SetUserInputControl(d, 1, 1); },
         {Request(kId, 0x1C, {0})}, 0, nullptr},
        {"none locked", 1, 4, [](auto& c, auto* d) { return c.SetUserInputControl(d, 0, 0); },
         {Request(kId, 0x1C, {3})}, 0, nullptr},
        {"initial input", 1, 4, [](auto& c, auto* d) { return c.SetInitialInput(d, 3); }, {Request(kId, 0x5C, {3})},
         0, [](auto& d) { EXPECT_EQ(d.GetInitialInput(), 3); }},
        {"picture style on 1 is a picture mode", 1, 4, [](auto& c, auto* d) { return c.SetPictureStyle(d, 4); },
         {Request(kId, 0x50, {4})}, 0, [](auto& d) { EXPECT_EQ(d.GetCurrentPictureSetting()->code, 4); }},
        {"picture style on 33", 33, 4, [](auto& c, auto* d) { return c.SetPictureStyle(d, 12); },
         {Request(kId, 0x64, {6})}, 0, [](auto& d) { EXPECT_EQ(d.GetCurrentPictureSetting()->code, 12); }},
        {"picture style on 34 with input 3 sends nothing", 34, 3,
         [](auto& c, auto* d) { return c.SetPictureStyle(d, 8); }, {}, 1,
         [](auto& d) { EXPECT_EQ(d.GetCurrentPictureSetting()->code, 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDevice(c.model, c.input);
        // Models 1 to 3 get the full colour set because the row for colour temperature 2 expects
        // the stored gamma 4 and black level 50 in its frame. The newer models send colour
        // temperature by itself and are given just that.
        if (c.model <= 3)
            PrepareColour(*device);
        else
            device->SetColorTemperature(9);
        // Success is not 0 in each row: a picture style on 34 with input 3 returns 1 after storing
        // the code without a request.
        EXPECT_EQ(c.op(control, device.get()), c.result);
        EXPECT_TRUE(SameFrames(c.frames, device->sent));
        // Calling an empty std::function throws, so rows with a null check must be skipped.
        if (c.check)
            c.check(*device);
    }
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(OrvelSettings, RefusedValuesAndWhetherTheyAreLogged)
{
    struct Case {
        const char* name;
        int model;
        Op op;
        int result;
        // Refusals differ in whether they leave a log entry, and the error code does not tell
        // which: E_INVALIDARG is logged for backlight 101 but not for initial input 6. The column
        // therefore has to be set row by row.
        bool logged;
    };
    // Values of 256 do not fit in one data byte, yet the code depends on the operation:
    // kCommandInvalidArgument for video parameters and kCommandBinaryMalformed for white balance.
    // Some values fail on one family alone, such as colour temperature 9, which is refused on
    // model 1 but used on 33 and 34 in other tests.
    const Case cases[] = {
        {"backlight 101", 34, [](auto& c, auto* d) { return c.SetBacklightLevel(d, 101); }, E_INVALIDARG, true},
        {"initial input 6", 1, [](auto& c, auto* d) { return c.SetInitialInput(d, 6); }, E_INVALIDARG, false},
        {"H position 101", 1, [](auto& c, auto* d) { return c.SetHPosition(d, 101); }, kCommandInvalidArgument,
         true},
        {"volume -1", 1, [](auto& c, auto* d) { return c.SetVolume(d, -1); }, kCommandInvalidArgument, true},
        {"video parameter 256", 1, [](auto& c, auto* d) { return c.SetVideoParameters(d, 256, 0, 0, 0, 0, 1); },
         kCommandInvalidArgument, true},
        {"video parameters 2 colour temperature 9", 1,
         [](auto& c, auto* d) { return c.SetVideoParameters2(d, 9, 4, 50); }, E_INVALIDARG, false},
        {"video parameters 2 gamma 2", 1, [](auto& c, auto* d) { return c.SetVideoParameters2(d, 3, 2, 50); },
         E_INVALIDARG, false},
        {"white balance colour temperature 9 on 1", 1,
         [](auto& c, auto* d) { return c.SendColorTempRgb(d, 9, Rgb(1, 1, 1), Rgb(1, 1, 1)); }, E_INVALIDARG,
         false},
        {"white balance value 256", 1,
         [](auto& c, auto* d) { return c.SendColorTempRgb(d, 1, Rgb(256, 1, 1), Rgb(1, 1, 1)); },
         kCommandBinaryMalformed, true},
        {"picture style without code on 33", 33, [](auto& c, auto* d) { return c.SetPictureStyle(d, 1); },
         E_INVALIDARG, true},
        {"colour temperature without code on 33", 33, [](auto& c, auto* d) { return c.SetColorTemperature(d, 2); },
         E_INVALIDARG, true},
        {"colour temperature on 1 without gamma", 1, [](auto& c, auto* d) { return c.SetColorTemperature(d, 2); },
         E_INVALIDARG, true},
        {"gamma without code", 34, [](auto& c, auto* d) { return c.SetGamma(d, 4); }, E_INVALIDARG, true},
        {"aspect without code", 1, [](auto& c, auto* d) { return c.SetPictureFormat(d, 7); }, E_INVALIDARG, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is left without colour values on purpose. The row that sets colour
        // temperature on model 1 relies on gamma being missing, and HasAnySettings below has to be
        // false for a refused call to count as storing nothing.
        MakeDevice(c.model);
        log.entries.clear();
        EXPECT_EQ(c.op(control, device.get()), c.result);
        EXPECT_TRUE(device->sent.empty());
        EXPECT_EQ(log.entries.size(), c.logged ? 1u : 0u);
        EXPECT_FALSE(device->HasAnySettings());
    }
}

// The display's own status comes back to the caller unchanged and appears in the log with the
// serial number, while the volume stays unset because storing waits for a successful send.
TEST_F(OrvelSettings, FailedSendLeavesTheCacheAndLogsOnce)
{
    MakeDevice(1);
    device->Fail(kCommandStandby);
    EXPECT_EQ(control.SetVolume(device.get(), 20), kCommandStandby);
    EXPECT_FALSE(device->GetVolume().has_value());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].serialNumber, kSerial);
    EXPECT_EQ(log.entries[0].result, kCommandStandby);
}

TEST_F(OrvelSettings, GettersDecodeTheirReplies)
{
    MakeDevice(1);
    // The reply uses the wire order of the set request, with colour second. The data 50, 40, 30,
    // 20, 10 therefore means brightness 50, colour 40, contrast 30, sharpness 20 and tint 10, and
    // the result 8 is the length byte, 5 + 3.
    device->Reply(DataReply(kId, 0x33, {50, 40, 30, 20, 10}));
    int b = 0;
    int c = 0;
    int s = 0;
    int t = 0;
    int k = 0;
    EXPECT_EQ(control.GetVideoParameters(device.get(), &b, &c, &s, &t, &k), 8);
    EXPECT_EQ((std::vector<int>{b, k, c, s, t}), (std::vector<int>{50, 40, 30, 20, 10}));

    int remote = -1;
    int buttons = -1;
    // The byte 2 has the buttons' bit set and the remote's clear, so the remote is locked and the
    // buttons are free.
    device->Reply(DataReply(kId, 0x1D, {2}));
    EXPECT_EQ(control.GetUserInputControl(device.get(), &remote, &buttons), 0);
    EXPECT_EQ(remote, 1);
    EXPECT_EQ(buttons, 0);
    // The value 5 lies outside the four lock states 0 to 3. The read still returns 0 but does not
    // write remote, which keeps its -1.
    device->Reply(DataReply(kId, 0x1D, {5}));
    remote = buttons = -1;
    EXPECT_EQ(control.GetUserInputControl(device.get(), &remote, &buttons), 0);
    EXPECT_EQ(remote, -1);
    // An acknowledgement has no lock byte and is read like 0, which means both controls are
    // locked.
    device->Reply(AckReply(kId));
    EXPECT_EQ(control.GetUserInputControl(device.get(), &remote, &buttons), 0);
    EXPECT_EQ(remote, 1);
    EXPECT_EQ(buttons, 1);

    ColorRecord gains{};
    ColorRecord offsets{};
    // The first data byte, 6, is the colour temperature and has no output here; gains start at the
    // second byte and offsets at the fifth.
    device->Reply(DataReply(kId, 0x57, {6, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(control.GetColorTempRgb(device.get(), &gains, &offsets), 0);
    EXPECT_EQ(gains, Rgb(1, 2, 3));
    EXPECT_EQ(offsets, Rgb(4, 5, 6));

    uint8_t aspect = 99;
    int value = -1;
    // Without data the aspect read on model 1 succeeds with 0. On 33 the same acknowledgement
    // gives 4, so the default depends on the model.
    device->Reply(AckReply(kId));
    EXPECT_EQ(control.GetPictureFormat(device.get(), &aspect), 0);
    EXPECT_EQ(aspect, 0);
    device->Reply(DataReply(kId, 0x53, {4, 7, 55}));
    int gamma = 0;
    int black = 0;
    EXPECT_EQ(control.GetVideoParameters2(device.get(), &value, &gamma, &black), 6);
    EXPECT_EQ((std::vector<int>{value, gamma, black}), (std::vector<int>{4, 7, 55}));
    device->Reply(DataReply(kId, 0x45, {33}));
    EXPECT_EQ(control.GetVolume(device.get(), &value), 0);
    EXPECT_EQ(value, 33);
    EXPECT_TRUE(SameFrames({Request(kId, 0x33), Request(kId, 0x1D), Request(kId, 0x1D), Request(kId, 0x1D),
                            Request(kId, 0x57), Request(kId, 0x3B), Request(kId, 0x53), Request(kId, 0x45)},
                           device->sent));
    EXPECT_TRUE(log.entries.empty());
    // Online reads hand their values to the caller without storing them; the 33 just read must not
    // appear in the device.
    EXPECT_FALSE(device->GetVolume().has_value());
}

TEST_F(OrvelSettings, WhiteBalanceReadNeedsAWholeDataReplyOnModelsOneToThree)
{
    MakeDevice(2);
    // An acknowledgement and a reply with code 0x56 instead of 0x57 both count as malformed here,
    // where the colour temperature read would report a wrong code. A transport failure is passed
    // on as it is. In the three cases the caller's gains must stay at 9, and one entry is logged
    // per call.
    device->Reply(AckReply(kId));
    device->Reply(DataReply(kId, 0x56, {6, 1, 2, 3, 4, 5, 6}));
    device->Fail(kCommandTimeout);
    ColorRecord gains = Rgb(9, 9, 9);
    ColorRecord offsets = Rgb(9, 9, 9);
    EXPECT_EQ(control.GetColorTempRgb(device.get(), &gains, &offsets), kCommandBinaryMalformed);
    EXPECT_EQ(control.GetColorTempRgb(device.get(), &gains, &offsets), kCommandBinaryMalformed);
    EXPECT_EQ(control.GetColorTempRgb(device.get(), &gains, &offsets), kCommandTimeout);
    EXPECT_EQ(gains, Rgb(9, 9, 9));
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].result, kCommandBinaryMalformed);
}

TEST_F(OrvelSettings, SecondFamilyReadsGoThroughTheirOwnCommands)
{
    MakeDevice(33);
    // The reply holds gains alone, so the offsets are written as 0 over the caller's 5 instead of
    // being left unchanged.
    device->Reply(DataReply(kId, 0x37, {7, 8, 9}));
    ColorRecord gains{};
    ColorRecord offsets = Rgb(5, 5, 5);
    EXPECT_EQ(control.GetColorTempRgb(device.get(), &gains, &offsets), 0);
    EXPECT_EQ(gains, Rgb(7, 8, 9));
    EXPECT_EQ(offsets, Rgb(0, 0, 0));

    // On 33 this read is made of two requests, colour temperature and then gamma, so both replies
    // have to be queued in that order. Byte 6 is looked up as colour temperature 12 and byte 2 as
    // gamma 11. Black level is written as 0, and the result is 0 rather than a length byte.
    device->Reply(DataReply(kId, 0x35, {6}));
    device->Reply(DataReply(kId, 0x67, {2}));
    int code = 0;
    int gamma = 0;
    int black = 9;
    EXPECT_EQ(control.GetVideoParameters2(device.get(), &code, &gamma, &black), 0);
    EXPECT_EQ((std::vector<int>{code, gamma, black}), (std::vector<int>{12, 11, 0}));

    uint8_t aspect = 0;
    device->Reply(AckReply(kId));
    EXPECT_EQ(control.GetPictureFormat(device.get(), &aspect), 0);
    EXPECT_EQ(aspect, 4);

    // Gamma has no default for a reply without data, so the acknowledgement that satisfied the
    // aspect read is a failure here. The style byte 9 in the next reply has no picture code and
    // fails the same way. These two failures are the two log entries counted below.
    device->Reply(AckReply(kId));
    EXPECT_EQ(control.GetGamma(device.get(), &gamma), kCommandInvalidArgument);
    device->Reply(DataReply(kId, 0x65, {9}));
    EXPECT_EQ(control.GetPictureStyle(device.get(), &code), kCommandInvalidArgument);
    EXPECT_TRUE(SameFrames({Request(kId, 0x37), Request(kId, 0x35), Request(kId, 0x67), Request(kId, 0x3B),
                            Request(kId, 0x67), Request(kId, 0x65)},
                           device->sent));
    EXPECT_EQ(log.entries.size(), 2u);
}
