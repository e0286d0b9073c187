// Batches of first-generation set commands and the command key.

#include "control/commandresult.h"
#include "platform/hresult.h"
#include "tests/model/command/orveltestsupport.h"

namespace {

// The fixture builds batches from three parts: source holds the settings wanted, device is the
// target that supplies values the source lacks, and list collects the frames. The Append methods
// only add records to list; nothing in it is sent or applied here. What the target itself does not
// know is read through cache or asked of the display, and a failed read ends the batch.
class OrvelBatch : public OrvelFixture {
protected:
    // A settings container of the current model with one input and picture mode.
    COrvelDisplayDevice& MakeSource(int input = 4, int mode = 1)
    {
        // The model is taken from the global as it stands now, so it must be set before this call.
        // A second call destroys the earlier source, and references returned for it dangle.
        source = std::make_unique<COrvelDisplayDevice>(ModelType.load(), 99);
        // Settings are kept per input and picture mode, so both are selected before a test sets
        // any value.
        source->SelectInput(input);
        source->SelectPictureMode(mode);
        return *source;
    }
    // A model-1 target that knows everything a frame may need to complete.
    static void SetWhiteBalance(COrvelDisplayDevice& d, int gainR, int gainG, int gainB, int offsetR, int offsetG,
                                int offsetB)
    {
        // These values go to the colour temperature selected at the time, so callers select it
        // first.
        d.SetGainR(gainR);
        d.SetGainG(gainG);
        d.SetGainB(gainB);
        d.SetOffsetR(offsetR);
        d.SetOffsetG(offsetG);
        d.SetOffsetB(offsetB);
    }
    void FillTarget(COrvelDisplayDevice& d)
    {
        // The numbers are all different so that a frame shows where each byte came from. In the
        // order of 0x32, which is brightness, colour, contrast, sharpness, tint, they read 51, 55,
        // 52, 53, 54.
        d.SetBrightness(51);
        d.SetContrast(52);
        d.SetSharpness(53);
        d.SetTint(54);
        d.SetColor(55);
        d.SetColorTemperature(6);
        d.SetGamma(4);
        d.SetBlackLevel(50);
        SetWhiteBalance(d, 100, 101, 102, 103, 104, 105);
    }

    ScriptedOrvelCache cache;
    std::unique_ptr<COrvelDisplayDevice> source;
    // The Append methods add to what is already here, so a test clears it between calls it wants
    // to compare separately.
    CommandInfoList list;
};

}  // namespace

// A 0x32 frame carries five values, but the source sets only one. The other four are known once
// the picture read has filled the target.
TEST_F(OrvelBatch, PartialVideoParametersAreCompletedFromTheTargetAfterItsRead)
{
    MakeDevice(1);
    // The target stays empty until the control asks for the read, so a frame built too early could
    // not be complete.
    cache.pictureValues = [this](CDisplayDevice*) { FillTarget(*device); };
    MakeSource().SetContrast(70);
    EXPECT_EQ(control.AppendPictureCommands(device.get(), source.get(), list, false), 0);
    // Contrast 70 is the source's; 51, 55, 53 and 54 are the target's.
    EXPECT_TRUE(SameFrames({Request(kId, 0x32, {51, 55, 70, 53, 54})}, Requests(list)));
    EXPECT_EQ(cache.calls, (std::vector<std::string>{"ReadPictureValues"}));
    EXPECT_TRUE(device->sent.empty());
    // Building the frame leaves the target's own contrast alone, since nothing has been sent yet.
    EXPECT_EQ(device->GetContrast(), 52);
    // The key is still blank at this stage; CheckCommandInfo fills it from the request.
    EXPECT_EQ(list[0].commandKey[0], 0);
    EXPECT_EQ(list[0].result, 0);
    EXPECT_EQ(list[0].replyLength, kCommandFrameCapacity);
}

// With the flag set, each temperature the source has a white balance for is selected by 0x52 and
// then written by 0x56. The last 0x52 goes back to 5, the source's current one. Gamma 4 and black
// level 50 come from the target.
TEST_F(OrvelBatch, WhiteBalanceOfEveryKnownColourTemperatureWithTheFlag)
{
    MakeDevice(1);
    FillTarget(*device);
    COrvelDisplayDevice& s = MakeSource();
    s.SetColorTemperature(2);
    SetWhiteBalance(s, 1, 2, 3, 4, 5, 6);
    s.SetColorTemperature(5);
    s.SetGainR(7);  // the rest of 5's white balance comes from the target
    EXPECT_EQ(control.AppendPictureCommands(device.get(), source.get(), list, true), 0);
    EXPECT_TRUE(SameFrames({Request(kId, 0x52, {5, 4, 50}), Request(kId, 0x52, {2, 4, 50}),
                            Request(kId, 0x56, {2, 1, 2, 3, 4, 5, 6}), Request(kId, 0x52, {5, 4, 50}),
                            Request(kId, 0x56, {5, 7, 101, 102, 103, 104, 105}), Request(kId, 0x52, {5, 4, 50})},
                           Requests(list)));

    // Without the flag only the current temperature 5 is written, and temperature 2 stays out.
    list.clear();
    EXPECT_EQ(control.AppendPictureCommands(device.get(), source.get(), list, false), 0);
    EXPECT_TRUE(SameFrames({Request(kId, 0x52, {5, 4, 50}), Request(kId, 0x56, {5, 7, 101, 102, 103, 104, 105})},
                           Requests(list)));
}

// State 1 travels as a last byte of 0x00 and state 0 as 0x01. Outside service mode the state is
// left out without an error.
TEST_F(OrvelBatch, CalibrationStateTravelsOnlyInServiceMode)
{
    MakeDevice(1);
    FillTarget(*device);
    MakeSource().SetLocalDimmingState(1);
    EXPECT_EQ(control.AppendPictureCommands(device.get(), source.get(), list, false), 0);
    EXPECT_TRUE(list.empty());

    // The value holds until the end of the test, so the model 34 part below also runs in service
    // mode and still gets no frame.
    ScopedAppValue service(ServiceMode, 1);
    EXPECT_EQ(control.AppendPictureCommands(device.get(), source.get(), list, false), 0);
    source->SetLocalDimmingState(0);
    EXPECT_EQ(control.AppendPictureCommands(device.get(), source.get(), list, false), 0);
    EXPECT_TRUE(SameFrames({Request(kId, 0xE0, {0x46, 0x08, 0x00}), Request(kId, 0xE0, {0x46, 0x08, 0x01})},
                           Requests(list)));

    MakeDevice(34, 4, 6);
    MakeSource(4, 6).SetLocalDimmingState(1);
    list.clear();
    EXPECT_EQ(control.AppendPictureCommands(device.get(), source.get(), list, false), 0);
    EXPECT_TRUE(list.empty());
}

// Model 34 sends temperature, gamma and backlight each in a frame of its own, so the target need
// not supply anything. Temperature 10 and gamma 12 both travel as code 3.
TEST_F(OrvelBatch, DravinPictureFramesUseTheirOwnCommands)
{
    MakeDevice(34, 4, 6);
    COrvelDisplayDevice& s = MakeSource(4, 6);
    s.SetColorTemperature(10);
    s.SetGamma(12);
    s.SetBackLight(80);
    SetWhiteBalance(s, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(control.AppendPictureCommands(device.get(), source.get(), list, false), 0);
    EXPECT_TRUE(SameFrames({Request(kId, 0x34, {3}), Request(kId, 0x66, {3}), Request(kId, 0x30, {80}),
                            Request(kId, 0x36, {1, 2, 3, 4, 5, 6})},
                           Requests(list)));
}

// Treble and bass share a frame, as do the two locks, so a source with one half needs the other
// from the target.
TEST_F(OrvelBatch, OtherSettingsInTheirOrderWithPairsCompletedFromTheDisplay)
{
    MakeDevice(1);
    MakeSource();
    EXPECT_EQ(control.AppendOtherCommands(device.get(), source.get(), list), 0);
    EXPECT_TRUE(list.empty());

    source->SetHPosition(30);
    source->SetVPosition(40);
    source->SetZoomMode(2);
    source->SetVolume(50);
    source->SetTreble(60);
    source->SetRemoteControlLock(1);
    source->SetInitialInput(3);
    // The target knows both locks, so no query is needed for them. Remote locked and buttons free
    // make the byte 2.
    device->SetRemoteControlLock(1);
    device->SetConsoleButtonLock(0);
    // Only the bass of this answer is used: 0x42 carries the source's treble 60, not the display's
    // 11, together with bass 70.
    device->Reply(DataReply(kId, 0x43, {11, 70}));
    EXPECT_EQ(control.AppendOtherCommands(device.get(), source.get(), list), 0);
    EXPECT_TRUE(SameFrames({Request(kId, 0x58, {30}), Request(kId, 0x5A, {40}), Request(kId, 0x3A, {2}),
                            Request(kId, 0x44, {50}), Request(kId, 0x42, {60, 70}), Request(kId, 0x1C, {2}),
                            Request(kId, 0x5C, {3})},
                           Requests(list)));
    EXPECT_TRUE(SameFrames({Request(kId, 0x43)}, device->sent));
    EXPECT_EQ(device->GetBass(), 70);
}

// Treble cannot be completed without the bass, so the batch stops there. The caller gets
// E_INVALIDARG instead of the read's timeout, and the frames before it stay in the list.
TEST_F(OrvelBatch, FirstRefusalEndsTheBatchAndKeepsWhatWasAppended)
{
    MakeDevice(1);
    MakeSource();
    source->SetHPosition(30);
    source->SetVolume(50);
    source->SetTreble(60);  // the target cannot tell its bass: the display refuses the read
    device->Fail(kCommandTimeout);
    EXPECT_EQ(control.AppendOtherCommands(device.get(), source.get(), list), E_INVALIDARG);
    EXPECT_TRUE(SameFrames({Request(kId, 0x58, {30}), Request(kId, 0x44, {50})}, Requests(list)));

    // All settings: a picture failure stops before the other settings.
    list.clear();
    // The target knows none of the other four picture values and no read fills them in, so this
    // 0x32 cannot be completed. The empty list shows that H position was not tried after it.
    source->SetBrightness(10);
    EXPECT_EQ(control.AppendAllSettingCommands(device.get(), source.get(), list, false), E_INVALIDARG);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(control.AppendAllSettingCommands(device.get(), nullptr, list, false), E_POINTER);
    // Colour matching adds no frames for this generation, but still checks its pointers.
    EXPECT_EQ(control.AppendColorMatchingCommands(device.get(), source.get(), list, 1), 0);
    EXPECT_EQ(control.AppendColorMatchingCommands(nullptr, source.get(), list, 1), E_POINTER);
    EXPECT_TRUE(list.empty());

    // Now the picture frame can be completed, and the failure moves on to the treble, behind H
    // position and volume.
    FillTarget(*device);
    device->Fail(kCommandTimeout);
    EXPECT_EQ(control.AppendAllSettingCommands(device.get(), source.get(), list, false), E_INVALIDARG);
    EXPECT_TRUE(SameFrames({Request(kId, 0x32, {10, 55, 52, 53, 54}), Request(kId, 0x58, {30}),
                            Request(kId, 0x44, {50})},
                           Requests(list)));
}

// The target shows input 2 and mode 3, while the source lists input 4 first. The batch must visit
// all six combinations and end where the target was.
TEST_F(OrvelBatch, LayoutWalksEveryInputAndModeThenRestoresTheTarget)
{
    MakeDevice(1, 2, 3);
    FillTarget(*device);
    COrvelDisplayDevice& s = MakeSource(4, 1);
    for (const int input : {4, 2}) {
        s.SelectInput(input);
        for (const int mode : {1, 3, 4}) {
            s.SelectPictureMode(mode);
            // Gives each combination its own brightness, such as 34 for mode 3 on input 4, so a
            // frame built from the wrong selection shows up.
            s.SetBrightness(mode * 10 + input);
        }
    }
    // The tiling is applied to the selected input, so input 4 is selected again first. Only that
    // input gets a 0x22 frame.
    s.SelectInput(4);
    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.position = 2;
    tiling.vDisplays = 2;
    tiling.hDisplays = 2;
    s.ApplyTilingInfo(tiling);

    EXPECT_EQ(control.AppendLayoutCommands(device.get(), source.get(), list), 0);
    std::vector<Bytes> expected;
    for (const int input : {4, 2}) {
        expected.push_back(Request(kId, 0xAC, {static_cast<uint8_t>(input == 4 ? 0x09 : 0x03), 0x00, 0x01, 0x00}));
        if (input == 4)
            expected.push_back(Request(kId, 0x22, {1, 0, 2, 7}));
        for (const int mode : {1, 3, 4}) {
            expected.push_back(Request(kId, 0x50, {static_cast<uint8_t>(mode)}));
            expected.push_back(Request(kId, 0x32, {static_cast<uint8_t>(mode * 10 + input), 55, 52, 53, 54}));
            // The source set none of these three values; temperature 6, gamma 4 and black level 50
            // come from the target.
            expected.push_back(Request(kId, 0x52, {6, 4, 50}));
        }
        // The input shows again the mode listed first for it.
        expected.push_back(Request(kId, 0x50, {1}));
    }
    // The closing frames put the target's own input, mode and video parameters back.
    expected.push_back(Request(kId, 0xAC, {0x03, 0x00, 0x01, 0x00}));
    expected.push_back(Request(kId, 0x50, {3}));
    expected.push_back(Request(kId, 0x52, {6, 4, 50}));
    EXPECT_TRUE(SameFrames(expected, Requests(list)));
    // The walk moves the source's selection and leaves it on the target's, with a temperature the
    // source was not given. A caller that needs the earlier selection must select it again.
    EXPECT_EQ(source->GetCurrentInput()->code, 2);
    EXPECT_EQ(source->GetCurrentPictureSetting()->code, 3);
    EXPECT_EQ(source->GetColorTemperature(), 6);
    EXPECT_TRUE(device->sent.empty());
}

// A target that cannot say what to return to is refused before any frame is added.
TEST_F(OrvelBatch, LayoutNeedsTheTargetsCurrentSelectionAndSkipsSharedInputModesOnDravin)
{
    MakeDevice(1);
    MakeSource();
    EXPECT_EQ(control.AppendLayoutCommands(device.get(), source.get(), list), kCommandInvalidArgument);
    EXPECT_TRUE(list.empty());

    MakeDevice(34, 3, 6);
    device->SetColorTemperature(9);
    COrvelDisplayDevice& s = MakeSource(3, 6);
    s.SelectPictureMode(7);
    EXPECT_EQ(control.AppendLayoutCommands(device.get(), source.get(), list), 0);
    // The source has modes 6 and 7 on this input, and no frame selects either. Each leaves only
    // its 0x34, where 0 is the code for temperature 9, and the last two frames restore the target.
    EXPECT_TRUE(SameFrames({Request(kId, 0xAC, {0x05, 0x00, 0x01, 0x00}), Request(kId, 0x34, {0}),
                            Request(kId, 0x34, {0}), Request(kId, 0xAC, {0x05, 0x00, 0x01, 0x00}),
                            Request(kId, 0x34, {0})},
                           Requests(list)));
}

// A failed setting must not leave the display on the input or mode the walk had reached, so the
// restoring frames are added before the error is returned.
TEST_F(OrvelBatch, LayoutReturnsTheFirstSettingsFailureAfterRestoringTheTarget)
{
    MakeDevice(1, 2, 3);
    FillTarget(*device);
    COrvelDisplayDevice& s = MakeSource(4, 1);
    tagTilingInfo tiling;
    tiling.enable = 1;
    s.ApplyTilingInfo(tiling);  // V = H = 0: scale 0, as the display reported it
    s.SetHPosition(30);
    s.SetTreble(60);  // the target cannot tell its bass: the display refuses the read
    device->Fail(kCommandTimeout);
    EXPECT_EQ(control.AppendLayoutCommands(device.get(), source.get(), list), E_INVALIDARG);
    const std::vector<Bytes> requests = Requests(list);
    // Guards the index and the iterator arithmetic below.
    ASSERT_GE(requests.size(), 5u);
    EXPECT_EQ(requests[1], Request(kId, 0x22, {1, 0, 0, 0}));
    EXPECT_TRUE(SameFrames({Request(kId, 0xAC, {0x03, 0x00, 0x01, 0x00}), Request(kId, 0x50, {3}),
                            Request(kId, 0x52, {6, 4, 50})},
                           std::vector<Bytes>(requests.end() - 3, requests.end())));
}

// Equal keys mark frames of the same setting. Most commands are keyed by their code alone, but
// 0xE0 also needs its data to tell its uses apart.
TEST_F(OrvelBatch, CommandKeyFromTheRequest)
{
    CDisplayCommandControlOrvelEx c;
    _CommandInfo record;
    const auto fill = [&record](const Bytes& frame) {
        PrepareCommandInfo(record);
        std::copy(frame.begin(), frame.end(), record.request.begin());
        record.requestLength = static_cast<int>(frame.size());
        // The filler shows that the key is fully rewritten: a byte left over would read 'x'
        // instead of 0.
        record.commandKey.fill('x');
    };
    fill(Bytes(8, 0xA6));
    EXPECT_EQ(c.CheckCommandInfo(&record), kCommandInvalidArgument);
    fill(Request(kId, 0xE0, {0x46, 0x08, 0x01}));
    EXPECT_EQ(c.CheckCommandInfo(&record), 0);
    EXPECT_EQ(Bytes(record.commandKey.begin(), record.commandKey.end()),
              (Bytes{0xE0, 0x46, 0x08, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The five values stay out of the key, so two 0x32 frames with different values share it.
    fill(Request(kId, 0x32, {1, 2, 3, 4, 5}));
    EXPECT_EQ(c.CheckCommandInfo(&record), 0);
    EXPECT_EQ(Bytes(record.commandKey.begin(), record.commandKey.end()), (Bytes{0x32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.CheckCommandInfo(nullptr), E_POINTER);
}
