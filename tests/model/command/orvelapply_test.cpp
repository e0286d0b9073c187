// Application of sent first-generation set commands to the device model.

#include <functional>

#include "control/commandresult.h"
#include "platform/hresult.h"
#include "tests/model/command/orveltestsupport.h"

namespace {

using Check = std::function<void(const COrvelDisplayDevice&)>;

// The fixture turns a set frame into the record that ApplyCommandInfo takes once a command has
// gone out. A test makes a device, passes the record from Sent to the control and reads the
// device's getters. Most commands only store what the frame carried, while 0x32, 0x42 and 0x5A
// also ask the display for the values it kept.
class OrvelApply : public OrvelFixture {
protected:
    // A sent record of the frame, keyed as the queued path keys it.
    _CommandInfo Sent(const Bytes& frame)
    {
        // The key has to be filled in before the record is applied, and a frame that cannot be
        // keyed fails the test here. The frames altered by AsReply pass this step too, so their -1
        // comes from ApplyCommandInfo.
        _CommandInfo record;
        std::copy(frame.begin(), frame.end(), record.request.begin());
        record.requestLength = static_cast<int>(frame.size());
        EXPECT_EQ(control.CheckCommandInfo(&record), 0);
        return record;
    }
};

// The frame is taken by value, so the caller's stays a request. Only the first byte changes and
// nothing after it is computed again.
Bytes AsReply(Bytes frame)
{
    frame[0] = 0x21;
    return frame;
}

}  // namespace

// Applies each frame to a fresh device and compares the result and, where a check is given, the
// stored value. The checks on refused frames look for the value held before, or for none at all.
TEST_F(OrvelApply, StoresTheValueEachSetCommandCarried)
{
    // result is what ApplyCommandInfo must return. check may be empty where the result alone is
    // tested.
    struct Case {
        const char* name;
        int model;
        Bytes frame;
        int result;
        Check check;
    };
    // Codes on the wire are translated by model: on 33, 0x34 with 3 is stored as colour
    // temperature 10 and 0x66 with 4 as gamma 13. For inputs, 0x09 0x01 gives 5, while 0x03 gives
    // 2 even with 0x07 behind it. Frames marked as replies are refused for volume and calibration,
    // but user colour and gamma table data still answer 0.
    const Case cases[] = {
        {"power on", 1, Request(kId, 0x18, {2}), 0, [](auto& d) { EXPECT_EQ(d.GetPowerState(), 2); }},
        {"power standby", 1, Request(kId, 0x18, {1}), 0, [](auto& d) { EXPECT_EQ(d.GetPowerState(), 1); }},
        {"power other", 1, Request(kId, 0x18, {7}), 0, [](auto& d) { EXPECT_EQ(d.GetPowerState(), 0); }},
        {"remote locked", 1, Request(kId, 0x1C, {2}), 0,
         [](auto& d) {
             // One byte carries both locks, so each of the two cases also checks that the other
             // lock is off.
             EXPECT_EQ(d.GetRemoteControlLock(), 1);
             EXPECT_EQ(d.GetConsoleButtonLock(), 0);
         }},
        {"buttons locked", 1, Request(kId, 0x1C, {1}), 0,
         [](auto& d) {
             EXPECT_EQ(d.GetRemoteControlLock(), 0);
             EXPECT_EQ(d.GetConsoleButtonLock(), 1);
         }},
        {"tiling 2x3", 1, Request(kId, 0x22, {1, 0, 3, 8}), 0,
         [](auto& d) {
             // The third data byte is the position and the fourth the scale. Scale 8 stands for 2
             // rows of 3, which agrees with (2 - 1) * 5 + 3.
             tagTilingInfo expected;
             expected.enable = 1;
             expected.position = 3;
             expected.vDisplays = 2;
             expected.hDisplays = 3;
             EXPECT_EQ(d.GetTilingInfo(), expected);
             // The input shown takes the display's one tiling, which a save writes from it.
             EXPECT_EQ(d.GetCurrentInput()->tilingEnable, 1);
             EXPECT_EQ(d.GetCurrentInput()->position, 3);
             EXPECT_EQ(d.GetCurrentInput()->hDisplays, 3);
         }},
        {"tiling scale 0", 1, Request(kId, 0x22, {1, 0, 3, 0}), 0,
         [](auto& d) {
             // Scale 0 is accepted and stored as zero displays each way, not refused.
             EXPECT_EQ(d.GetTilingInfo()->vDisplays, 0);
             EXPECT_EQ(d.GetTilingInfo()->hDisplays, 0);
         }},
        {"tiling 10x10 on 33", 33, Request(kId, 0x22, {1, 1, 100, 100}), 0,
         [](auto& d) {
             // Model 33 counts the scale differently: 100 gives 10 by 10, which agrees with (10 -
             // 1) * 10 + 10.
             EXPECT_EQ(d.GetTilingInfo()->vDisplays, 10);
             EXPECT_EQ(d.GetTilingInfo()->hDisplays, 10);
         }},
        {"backlight", 34, Request(kId, 0x30, {40}), 0, [](auto& d) { EXPECT_EQ(d.GetBackLight(), 40); }},
        {"colour temperature on 33", 33, Request(kId, 0x34, {3}), 0,
         [](auto& d) { EXPECT_EQ(d.GetColorTemperature(), 10); }},
        {"colour temperature without code", 33, Request(kId, 0x34, {5}), -1,
         [](auto& d) { EXPECT_EQ(d.GetColorTemperature(), 9); }},
        {"gains only on 33", 33, Request(kId, 0x36, {1, 2, 3, 4, 5, 6}), 0,
         [](auto& d) {
             // The frame carries offsets 4, 5 and 6 as well, but model 33 takes only the gains.
             // The same data on model 34 stores offset B as 6.
             EXPECT_EQ(d.GetGainB(), 3);
             EXPECT_EQ(d.GetOffsetR(), 0);
             EXPECT_EQ(d.GetOffsetB(), 0);
         }},
        {"gains and offsets on 34", 34, Request(kId, 0x36, {1, 2, 3, 4, 5, 6}), 0,
         [](auto& d) { EXPECT_EQ(d.GetOffsetB(), 6); }},
        {"aspect", 1, Request(kId, 0x3A, {2}), 0, [](auto& d) { EXPECT_EQ(d.GetZoomMode(), 2); }},
        {"aspect without code", 1, Request(kId, 0x3A, {9}), -1,
         [](auto& d) { EXPECT_FALSE(d.GetZoomMode().has_value()); }},
        {"volume", 1, Request(kId, 0x44, {45}), 0, [](auto& d) { EXPECT_EQ(d.GetVolume(), 45); }},
        {"picture mode", 1, Request(kId, 0x50, {4}), 0,
         [](auto& d) { EXPECT_EQ(d.GetCurrentPictureSetting()->code, 4); }},
        {"picture mode 2", 1, Request(kId, 0x50, {2}), -1,
         [](auto& d) { EXPECT_EQ(d.GetCurrentPictureSetting()->code, 1); }},
        {"video parameters 2", 1, Request(kId, 0x52, {3, 7, 60}), 0,
         [](auto& d) {
             EXPECT_EQ(d.GetColorTemperature(), 3);
             EXPECT_EQ(d.GetGamma(), 7);
             EXPECT_EQ(d.GetBlackLevel(), 60);
         }},
        {"user colour", 1, Request(kId, 0x54, {1}), 0, nullptr},
        {"colour temperature with white balance", 1, Request(kId, 0x56, {2, 1, 2, 3, 4, 5, 6}), 0,
         [](auto& d) {
             // The temperature comes first in the frame and the six values belong to it, so they
             // must be readable with temperature 2 selected, not the 6 the device started with.
             EXPECT_EQ(d.GetColorTemperature(), 2);
             EXPECT_EQ(d.GetGainR(), 1);
             EXPECT_EQ(d.GetOffsetB(), 6);
         }},
        {"H position", 1, Request(kId, 0x58, {33}), 0, [](auto& d) { EXPECT_EQ(d.GetHPosition(), 33); }},
        {"initial input", 1, Request(kId, 0x5C, {2}), 0, [](auto& d) { EXPECT_EQ(d.GetInitialInput(), 2); }},
        {"picture style", 33, Request(kId, 0x64, {2}), 0,
         [](auto& d) { EXPECT_EQ(d.GetCurrentPictureSetting()->code, 8); }},
        {"picture style without code", 33, Request(kId, 0x64, {9}), -1, nullptr},
        {"gamma", 33, Request(kId, 0x66, {4}), 0, [](auto& d) { EXPECT_EQ(d.GetGamma(), 13); }},
        {"gamma without code", 33, Request(kId, 0x66, {5}), -1, nullptr},
        {"cold-start power", 1, Request(kId, 0xA3, {1}), 0, nullptr},
        {"volume limits", 1, Request(kId, 0xB8, {1, 2}), 0, nullptr},
        {"input 5", 1, Request(kId, 0xAC, {0x09, 0x01, 0x01, 0x00}), 0,
         [](auto& d) { EXPECT_EQ(d.GetCurrentInput()->code, 5); }},
        {"input 2 from any variant", 1, Request(kId, 0xAC, {0x03, 0x07, 0x01, 0x00}), 0,
         [](auto& d) { EXPECT_EQ(d.GetCurrentInput()->code, 2); }},
        {"input without code", 1, Request(kId, 0xAC, {0x02, 0x00, 0x01, 0x00}), -1,
         [](auto& d) { EXPECT_EQ(d.GetCurrentInput()->code, 4); }},
        {"start calibration", 1, Request(kId, 0xE0, {0x46, 0x08, 0x00}), 0,
         [](auto& d) { EXPECT_EQ(d.GetLocalDimmingState(), 1); }},
        {"end calibration", 1, Request(kId, 0xE0, {0x46, 0x08, 0x01}), 0,
         [](auto& d) { EXPECT_EQ(d.GetLocalDimmingState(), 0); }},
        {"calibration pattern", 1, Request(kId, 0xE0, {0x46, 0x02, 0, 0, 0, 0, 0, 0}), -1,
         [](auto& d) { EXPECT_FALSE(d.GetLocalDimmingState().has_value()); }},
        {"gamma table data", 1, Request(kId, 0xE0, {0x66, 0, 0, 0, 1, 9, 9}), 0, nullptr},
        {"a query", 1, Request(kId, 0x45), -1, nullptr},
        {"a reply instead of a request", 1, AsReply(Request(kId, 0x44, {45})), -1,
         [](auto& d) { EXPECT_FALSE(d.GetVolume().has_value()); }},
        {"user colour as a reply", 1, AsReply(Request(kId, 0x54, {1})), 0, nullptr},
        {"gamma table data as a reply", 1, AsReply(Request(kId, 0xE0, {0x66, 0, 0, 0, 0})), 0, nullptr},
        {"calibration as a reply", 1, AsReply(Request(kId, 0xE0, {0x46, 0x08, 0x00})), -1, nullptr},
        {"too short for its data", 1, Request(kId, 0x56, {2, 1, 2}), -1,
         [](auto& d) { EXPECT_EQ(d.GetColorTemperature(), 6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps one case's values out of the next.
        MakeDevice(c.model, 4, c.model >= 33 ? 6 : 1);
        // Gives the refusals something to preserve: 9 must survive the unknown code 5 on model 33,
        // and 6 the 0x56 frame that is too short.
        device->SetColorTemperature(c.model >= 33 ? 9 : 6);
        EXPECT_EQ(control.ApplyCommandInfo(device.get(), Sent(c.frame)), c.result);
        // Calling an empty std::function would throw.
        if (c.check)
            c.check(*device);
        // None of these commands may cause a read back.
        EXPECT_TRUE(device->sent.empty());
    }
    EXPECT_EQ(control.ApplyCommandInfo(nullptr, Sent(Request(kId, 0x44, {1}))), E_POINTER);
    // The refusals above are reported by their result alone and leave no log entry.
    EXPECT_TRUE(log.entries.empty());
}

// After 0x32, 0x42 and 0x5A the control sends the query one code higher, and what the display
// answers replaces what was sent.
TEST_F(OrvelApply, ReadsBackWhatTheDisplayMadeOfThreeCommands)
{
    MakeDevice(1);
    // The answer has to be scripted before the call, because the read back happens inside it. Its
    // order is brightness, colour, contrast, sharpness, tint.
    device->Reply(DataReply(kId, 0x33, {11, 12, 13, 14, 15}));
    // This command answers 8 although its read back succeeded, so a result other than 0 is not in
    // itself a failure.
    EXPECT_EQ(control.ApplyCommandInfo(device.get(), Sent(Request(kId, 0x32, {50, 40, 30, 20, 10}))), 8);
    EXPECT_EQ(device->GetBrightness(), 11);
    EXPECT_EQ(device->GetColor(), 12);
    EXPECT_EQ(device->GetContrast(), 13);
    EXPECT_EQ(device->GetSharpness(), 14);
    EXPECT_EQ(device->GetTint(), 15);

    // With the read back timed out the caller gets the timeout, yet the device keeps the sent 60
    // and 70.
    device->Fail(kCommandTimeout);
    EXPECT_EQ(control.ApplyCommandInfo(device.get(), Sent(Request(kId, 0x42, {60, 70}))), kCommandTimeout);
    EXPECT_EQ(device->GetTreble(), 60);
    EXPECT_EQ(device->GetBass(), 70);
    // The count covers the whole test so far, so the successful read back before this one logged
    // nothing.
    EXPECT_EQ(log.entries.size(), 1u);

    // The display settled on 48 where 50 was sent, and 48 is what must be stored.
    device->Reply(DataReply(kId, 0x5B, {48}));
    EXPECT_EQ(control.ApplyCommandInfo(device.get(), Sent(Request(kId, 0x5A, {50}))), 0);
    EXPECT_EQ(device->GetVPosition(), 48);
    // Only the queries appear: applying a record does not send its set command again.
    EXPECT_TRUE(SameFrames({Request(kId, 0x33), Request(kId, 0x43), Request(kId, 0x5B)}, device->sent));
}

// Offline, the read back is answered from the device's own values. The sent value must therefore
// be stored before the read back, or 37 could not come out of it.
TEST_F(OrvelApply, OfflineReadBackAnswersFromTheStoredValue)
{
    MakeDevice(1);
    GoOffline();
    EXPECT_EQ(control.ApplyCommandInfo(device.get(), Sent(Request(kId, 0x5A, {37}))), 0);
    EXPECT_EQ(device->GetVPosition(), 37);
    EXPECT_EQ(control.ApplyCommandInfo(device.get(), Sent(Request(kId, 0x42, {60, 70}))), 0);
    EXPECT_EQ(device->GetBass(), 70);
    EXPECT_TRUE(device->sent.empty());
}
