// Batch builders of the second-generation controller: what each appends, in which order, and
// what a failure leaves in the list.

#include "tests/model/command/pellarlisttesting.h"

#include "platform/hresult.h"

namespace {

// Builds command lists from two devices and compares their texts frame by frame. The source holds
// the values wanted; the target is the display addressed, and its state decides the address
// prefix, the brackets around values, the components the source lacks and what is restored at the
// end. Both start on an input and picture mode of the family, since picture values are stored
// under the current ones. Builders append to the list they are given, so a test that builds twice
// clears it in between unless it is still empty, and which frames appear follows the
// ScopedModelType in force.
class PellarBatch : public PellarOperationTest {
protected:
    explicit PellarBatch(int modelType = 10) : PellarOperationTest(modelType), m_source(modelType, 99)
    {
        m_target.SelectFirstInputAndMode();
        m_source.SelectInput(GetInputFamilyBase(GetInputFamily()));
        m_source.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
    }

    // Another name for the base fixture's device, so that the tests read as source and target;
    // there is no second target object.
    ScriptedPellarDevice& m_target = m_device;
    CPellarDisplayDevice m_source;
    CommandInfoList m_list;
};

TEST_F(PellarBatch, PictureListHoldsOnlyWhatTheSourceKnowsAddressedForTheTarget)
{
    // The target's ID alone puts the RAD:007 prefix in front; the source's ID plays no part in the
    // frame.
    m_target.SetDisplayId(7);
    m_source.SetContrast(50);
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &m_source, m_list, false), 0);
    EXPECT_EQ(Texts(m_list), std::vector<std::string>{"AD94;RAD:007;VPC:PIC050"});
    // Building a list must not talk to the display; the frames only go into the list.
    EXPECT_TRUE(m_target.sent.empty());
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, nullptr, m_list, false), E_POINTER);
}

TEST_F(PellarBatch, BacklightOnBeamtagModelsSwitchesBeamtagOffFirst)
{
    {
        // The devices were built for type 10, but the builder goes by the type in force. Ending
        // this block before type 23 is set keeps the two scopes from nesting.
        ScopedModelType model24{24};
        m_source.SetBackLight(40);
        EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &m_source, m_list, false), 0);
        EXPECT_EQ(Texts(m_list), (std::vector<std::string>{"BTG:MOD0", "VPC:BLT040"}));
    }
    ScopedModelType model23{23};
    m_list.clear();
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &m_source, m_list, false), 0);
    EXPECT_EQ(Texts(m_list), std::vector<std::string>{"VPC:BLT040"});
}

TEST_F(PellarBatch, GammaIsLeftOutForTheNativeColourTemperature)
{
    // With no colour temperature known on either device, the gamma is left out as well.
    m_source.SetGamma(257);
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &m_source, m_list, false), 0);
    EXPECT_TRUE(m_list.empty());
    m_target.SetColorTemperature(263);
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &m_source, m_list, false), 0);
    EXPECT_TRUE(m_list.empty());
    // The source's own temperature takes precedence over the target's 263, which is still set, so
    // the gamma now goes out, after the temperature it belongs to.
    m_source.SetColorTemperature(259);
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &m_source, m_list, false), 0);
    EXPECT_EQ(Texts(m_list), (std::vector<std::string>{"VPC:TMP065", "VWB:GMM22"}));
}

TEST_F(PellarBatch, WhiteBalanceGoesInsideACalibrationBracket)
{
    m_source.SetColorTemperature(259);
    m_source.SetGainR(300);
    // The target's state shapes the bracket: power save is on and so is switched off and later on
    // again, and the on-screen display is off and must end up off.
    m_target.SetEcoMode(0);
    m_target.SetPowerSave(1);
    m_target.SetOnScreenDisplay(0);
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &m_source, m_list, false), 0);
    const std::vector<std::string> texts = Texts(m_list);
    const std::vector<std::string> head(texts.begin(), texts.begin() + 8);
    // The temperature goes ahead of the bracket because it selects the white balance the gain is
    // written to. OSP:OSD0 follows CAL0 because leaving calibration brings the on-screen display
    // back on, as the controller also files it when it applies CAL0.
    EXPECT_EQ(head, (std::vector<std::string>{"VPC:TMP065", "OSP:OSD0", "SSU:ECO0", "VDO", "VWB:CAL1",
                                              "VWB:RGN300", "VWB:CAL0", "OSP:OSD0"}));
    // The restore list follows because the suspend list switched power save off.
    EXPECT_EQ(texts[8], "OSP:OSD0");
    EXPECT_EQ(texts.back(), "VDO");
    // Power save must come back somewhere in the restore list; its exact place is not fixed here,
    // only that VDO ends the list.
    EXPECT_NE(std::find(texts.begin() + 8, texts.end(), "SSU:ECO1"), texts.end());
    // The undo keeps the bracket: what opens it and what closes it are marked, the value is not.
    const std::vector<int> roles{m_list[1].undoFlag, m_list[4].undoFlag, m_list[5].undoFlag, m_list[6].undoFlag,
                                 m_list[7].undoFlag, m_list[8].undoFlag};
    // The role comes from the position and not from the text: OSP:OSD0 opens the bracket at index
    // 1 and closes it at 7 and 8. Index 5 is the gain itself, the one frame here with no bracket
    // mark.
    EXPECT_EQ(roles, (std::vector<int>{kUndoOpensBracket, kUndoOpensBracket, 0, kUndoClosesBracket,
                                       kUndoClosesBracket, kUndoClosesBracket}));
}

TEST_F(PellarBatch, TargetIdThePrefixCannotCarryFailsWithoutAppending)
{
    // The same source values that give a calibration bracket above, so a failure halfway through
    // could leave an opened bracket behind; the list must stay empty instead.
    m_source.SetColorTemperature(259);
    m_source.SetGainR(300);
    m_target.SetDisplayId(1);
    m_target.SetEcoMode(0);
    m_target.SetPowerSave(1);
    // A display ID the prefix cannot carry makes every frame fail: nothing is appended.
    m_target.SetDisplayId(101);
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &m_source, m_list, false), -1);
    EXPECT_TRUE(m_list.empty());
}

TEST_F(PellarBatch, ColorMatchingCompletesComponentsFromTheTarget)
{
    // A CML frame carries all three components, but the source knows only the middle one. The
    // target supplies -5 and 7, which gives -005, 0020, 0007.
    m_source.Set6SegmentColorValue(0, 1, 20);
    m_target.Set6SegmentColorValue(0, 0, -5);
    m_target.Set6SegmentColorValue(0, 2, 7);
    m_source.SetColorMatchingTestPattern(2);
    EXPECT_EQ(m_control.AppendColorMatchingCommands(&m_target, &m_source, m_list, 0), 0);
    EXPECT_EQ(Texts(m_list), (std::vector<std::string>{"VWB:CMF1", "VWB:CMLR-00500200007", "CTP:CGPG1"}));

    m_list.clear();
    // The last argument is now 1, which lists these values in place of the six colours. The first
    // set becomes 2048, 0000, 0000; the second set, though complete, adds no frame. The test
    // pattern set earlier still closes the list.
    m_source.SetColorMatchingValue(0, 0, 2048);
    m_source.SetColorMatchingValue(0, 1, 0);
    m_source.SetColorMatchingValue(0, 2, 0);
    m_source.SetColorMatchingValue(1, 0, 1024);
    m_source.SetColorMatchingValue(1, 1, 2048);
    m_source.SetColorMatchingValue(1, 2, 1024);
    EXPECT_EQ(m_control.AppendColorMatchingCommands(&m_target, &m_source, m_list, 1), 0);
    EXPECT_EQ(Texts(m_list), (std::vector<std::string>{"CTP:CMGR204800000000", "CTP:CGPG1"}));
}

TEST_F(PellarBatch, TwelveSegmentListOnlyWhenAnAxisIsKnown)
{
    ScopedModelType model20{20};
    EXPECT_EQ(m_control.AppendColorMatchingCommands(&m_target, &m_source, m_list, 0), 0);
    EXPECT_TRUE(m_list.empty());
    // Component 3 has no field in the frame: CWLCC carries components 0 to 2 as 0001, 0002, 0003.
    // CMF2 goes first to switch the function to the twelve segments.
    m_source.Set12SegmentColorValue(3, 3, 0);
    m_source.Set12SegmentColorValue(3, 0, 1);
    m_source.Set12SegmentColorValue(3, 1, 2);
    m_source.Set12SegmentColorValue(3, 2, 3);
    EXPECT_EQ(m_control.AppendColorMatchingCommands(&m_target, &m_source, m_list, 0), 0);
    EXPECT_EQ(Texts(m_list), (std::vector<std::string>{"VWB:CMF2", "VWB:CWLCC000100020003"}));
}

TEST_F(PellarBatch, OtherSettingsPowerPartFramesTheEcoMode)
{
    m_source.SetEcoMode(1);
    // The target's eco mode is on, so ECS0 switches it off before the source's mode is set.
    m_target.SetEcoMode(2);
    EXPECT_EQ(m_control.AppendOtherCommands(&m_target, &m_source, m_list), 0);
    EXPECT_EQ(Texts(m_list), (std::vector<std::string>{"SSU:ECS0", "SSU:ECS1"}));
    m_list.clear();
    // With the target's eco mode already off, no leading ECS0 is needed. The source still holds
    // eco mode 1, and it must come after the power setting AOF1.
    m_target.SetEcoMode(0);
    m_source.SetNoSignalPowerOff(1);
    EXPECT_EQ(m_control.AppendOtherCommands(&m_target, &m_source, m_list), 0);
    EXPECT_EQ(Texts(m_list), (std::vector<std::string>{"SSU:AOF1", "SSU:ECS1"}));
}

TEST_F(PellarBatch, NothingKnownAppendsNothing)
{
    CPellarDisplayDevice empty(10, 98);
    EXPECT_EQ(m_control.AppendOtherCommands(&m_target, &empty, m_list), 0);
    EXPECT_EQ(m_control.AppendPictureCommands(&m_target, &empty, m_list, true), 0);
    EXPECT_TRUE(m_list.empty());
}

TEST_F(PellarBatch, ClockFramesByModel)
{
    // The frame is a four-digit year followed by two digits each for month, day, hour and minute,
    // so 9:30 is written as 0930.
    m_source.SetDateAndTime(2026, 12, 24, 9, 30);
    EXPECT_EQ(m_control.AppendOtherCommands(&m_target, &m_source, m_list), 0);
    EXPECT_EQ(Texts(m_list), std::vector<std::string>{"TIM:DAT202612240930"});
    ScopedModelType model13{13};
    m_list.clear();
    EXPECT_EQ(m_control.AppendOtherCommands(&m_target, &m_source, m_list), 0);
    EXPECT_TRUE(m_list.empty());
}

class PellarBatch21 : public PellarBatch {
protected:
    PellarBatch21() : PellarBatch(21) {}
};

TEST_F(PellarBatch21, BackupInputWalksTheOtherModesAndEndsOnTheSourcesMode)
{
    // Inputs are filed under the mode selected at that moment: 1 and 2 belong to mode 1, 3 and 4
    // to mode 2. Mode 2, selected last, is the source's current mode and so the one the list must
    // end on.
    m_source.SetInputChangeMode(1);
    m_source.SetPrimaryBackupInput(1);
    m_source.SetSecondaryBackupInput(2);
    m_source.SetAutoSwitchBackMode(1);
    m_source.SetInputChangeMode(2);
    m_source.SetPrimaryBackupInput(3);
    m_source.SetSecondaryBackupInput(4);
    m_source.SetChangingMode(1);
    EXPECT_EQ(m_control.AppendOtherCommands(&m_target, &m_source, m_list), 0);
    const std::vector<std::string> texts = Texts(m_list);
    ASSERT_EQ(texts.size(), 5u);
    // A mode is first selected by its bare word and then given its inputs in a longer frame with
    // the same start.
    EXPECT_EQ(texts[0], "SBI:QIC");
    EXPECT_EQ(texts[1].substr(0, 7), "SBI:QIC");
    EXPECT_GT(texts[1].size(), 7u);
    EXPECT_EQ(texts[2], "SBI:CHM2");
    EXPECT_EQ(texts[3], "SBI:NOR");
    EXPECT_EQ(texts[4].substr(0, 7), "SBI:NOR");
    // The source must stand on mode 2 again after the call, because its backup input getters and
    // setters work on the current mode.
    EXPECT_EQ(static_cast<int>(m_source.GetInputChangeMode().value()), 2);
}

TEST_F(PellarBatch, LayoutPutsTheOrientationFirstExceptOnModel13)
{
    tagTilingInfo tiling;
    tiling.orientation = 1;
    m_source.SetTilingInfo(&tiling);
    m_source.SetContrast(50);
    m_source.SetOnScreenDisplay(0);
    const int input = m_source.GetCurrentInput()->code;
    const int mode = m_source.GetCurrentPictureSetting()->code;
    // The target stands one input and one mode further than the source, so the frames that restore
    // it can be told from those that select the source's.
    m_target.SelectInput(input + 1);
    m_target.SelectPictureMode(mode + 1);

    EXPECT_EQ(m_control.AppendLayoutCommands(&m_target, &m_source, m_list), 0);
    std::vector<std::string> texts = Texts(m_list);
    ASSERT_GE(texts.size(), 7u);
    EXPECT_EQ(texts.front(), "SSU:DOR1");
    EXPECT_EQ(texts[1], "OSP:OSD1");
    EXPECT_EQ(texts[2].substr(0, 4), "IMS:");
    EXPECT_EQ(texts[3].substr(0, 7), "VPC:MEN");
    EXPECT_EQ(texts[4], "VPC:PIC050");
    // The picture mode is sent again after the picture values, with the same frame as before them.
    EXPECT_EQ(texts[5], texts[3]);
    // The target's input and picture mode are restored last, and the source follows them.
    EXPECT_EQ(texts[texts.size() - 2].substr(0, 4), "IMS:");
    EXPECT_NE(texts[texts.size() - 2], texts[2]);
    EXPECT_EQ(texts.back().substr(0, 7), "VPC:MEN");
    // The call moves the source's selection as well, so a caller must not expect it to be on its
    // former input afterwards.
    EXPECT_EQ(m_source.GetCurrentInput()->code, input + 1);

    ScopedModelType model13{13};
    CPellarDisplayDevice source13(13, 97);
    ScriptedPellarDevice target13(13);
    source13.SetTilingInfo(&tiling);
    source13.SetContrast(50);
    m_list.clear();
    EXPECT_EQ(m_control.AppendLayoutCommands(&target13, &source13, m_list), 0);
    texts = Texts(m_list);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "SSU:DOR1");
    // The orientation is moved to the end on this model, not sent in both places.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "SSU:DOR1"), 1);
}

TEST_F(PellarBatch21, LayoutAppendsTheMultiInputFrameExceptOnModel25)
{
    MultiInputInfo info;
    info.type = 0;
    m_source.SetMultiInputInfo(info);
    EXPECT_EQ(m_control.AppendLayoutCommands(&m_target, &m_source, m_list), 0);
    std::vector<std::string> texts = Texts(m_list);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MDC:MSC0KEP"), texts.end());

    ScopedModelType model25{25};
    CPellarDisplayDevice source25(25, 96);
    ScriptedPellarDevice target25(25);
    source25.SetMultiInputInfo(info);
    m_list.clear();
    EXPECT_EQ(m_control.AppendLayoutCommands(&target25, &source25, m_list), 0);
    texts = Texts(m_list);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "MDC:MSC0KEP"), texts.end());
}

// The first second-generation model type for which the predicate holds.
int FirstModelWhere(bool (*predicate)())
{
    // The predicates take no argument and read the model type in force, so each candidate is set
    // for one pass and withdrawn at its end. A result of 0 means that none fits, which the callers
    // check before using it.
    for (int modelType = 4; modelType <= 32; ++modelType) {
        ScopedModelType model(modelType);
        if (predicate())
            return modelType;
    }
    return 0;
}

// A failed other-settings list ends the input walk and leaves the multi-input frame out; the
// target's input and picture mode are still restored. (The multi-input models are those with the
// DisplayPort input.)
TEST(PellarBatchModels, FailedOtherSettingsStillRestoreTheTargetAndAreReturned)
{
    const int modelType = FirstModelWhere([] { return ModelHasExtendedStandbyPower() && ModelHasDisplayPortInput(); });
    ASSERT_NE(modelType, 0);
    ScopedModelType model(modelType);
    ScopedConnectionMode mode(kConnectionModeLan);
    ScriptedPellarDevice target(modelType);
    target.SelectFirstInputAndMode();
    CPellarDisplayDevice source(modelType, 95);
    source.SelectInput(target.GetCurrentInput()->code);
    source.SelectPictureMode(target.GetCurrentPictureSetting()->code);
    source.SetContrast(10);
    source.SetMultiInputInfo(MultiInputInfo{0, {}, 0});
    source.SetStandbyPowerExtended(7);  // kept by the device, refused by the frame builder
    CommandInfoList list;
    // Unlike a picture list with an ID that cannot be framed, a failed layout returns -1 with
    // frames in the list: the contrast stays and the restoring pair still ends it.
    EXPECT_EQ(theDisplayCommandControlPellar.AppendLayoutCommands(&target, &source, list), -1);
    const std::vector<std::string> texts = Texts(list);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2].substr(0, 4), "IMS:");
    EXPECT_EQ(texts.back().substr(0, 7), "VPC:MEN");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "VPC:PIC010"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "MDC:MSC0KEP"), texts.end());

    // Without the failure the same source ends its layout with the multi-input frame.
    source.SetStandbyPowerExtended(0);
    list.clear();
    EXPECT_EQ(theDisplayCommandControlPellar.AppendLayoutCommands(&target, &source, list), 0);
    const std::vector<std::string> clean = Texts(list);
    EXPECT_NE(std::find(clean.begin(), clean.end(), "MDC:MSC0KEP"), clean.end());
}

TEST(PellarBatchModels, EveryColourTemperatureOfTheDicomModeOnlyTakes259And261)
{
    const int modelType = FirstModelWhere([] { return GetPictureModeFamily() == 4; });
    ASSERT_NE(modelType, 0);
    ScopedModelType model(modelType);
    ScriptedPellarDevice target(modelType);
    CPellarDisplayDevice source(modelType, 94);
    source.SelectInput(GetInputFamilyBase(GetInputFamily()));
    source.SelectPictureMode(305);
    for (const int code : {259, 260, 261}) {
        source.SetColorTemperature(code);
        // The gain is filed under the temperature just selected: 100 for 259, 101 for 260 and 102
        // for 261.
        source.SetGainG(100 + code - 259);
    }
    source.SetColorTemperature(260);
    target.SetOnScreenDisplay(1);
    CommandInfoList list;
    // The last argument, true, asks for the white balance of every colour temperature and not just
    // of the current one.
    EXPECT_EQ(theDisplayCommandControlPellar.AppendPictureCommands(&target, &source, list, true), 0);
    std::vector<std::string> gains;
    std::vector<std::string> temperatures;
    for (const std::string& text : Texts(list)) {
        if (text.rfind("VWB:GGN", 0) == 0)
            gains.push_back(text);
        if (text.rfind("VPC:TMP", 0) == 0)
            temperatures.push_back(text);
    }
    // 101 is missing although 260 is the source's current temperature: this picture mode takes
    // white balance for 259 and 261 only. In the temperatures below, 259 is TMP065, 260 is TMP075
    // and 261 is TMP093.
    EXPECT_EQ(gains, (std::vector<std::string>{"VWB:GGN100", "VWB:GGN102"}));
    // The source's own colour temperature first as a picture value, then per block, then last.
    EXPECT_EQ(temperatures, (std::vector<std::string>{"VPC:TMP075", "VPC:TMP065", "VPC:TMP093", "VPC:TMP075"}));
}

// All settings of one model of each family: the frames and their order. Colour matching belongs
// to every model of group 4 (model 10 has no 12 segments but has the six colours, the function
// and the device values).
TEST(PellarBatchModels, AllSettingsListOfEachFamily)
{
    struct Case {
        int modelType;
        std::vector<std::string> expected;
    } const cases[] = {
        {4, {"VPC:PIC040", "VPC:TMP065", "VWB:GMM22", "AMT:1"}},
        {10,
         {"VPC:PIC040", "VPC:TMP065", "VWB:GMM22", "VWB:CMF1", "VWB:CMLR0010-0050003", "VWB:CMF1",
          "CTP:CMGR204800000000", "AMT:1"}},
        {20,
         {"VPC:PIC040", "VPC:TMP065", "VWB:GMM22", "VWB:CMF1", "VWB:CMLR0010-0050003", "VWB:CMF2",
          "VWB:CWLRR000100020003", "VWB:CMF1", "CTP:CMGR204800000000", "AMT:1"}},
    };
    // Every model gets the same source values, so the lists differ by model alone: type 4 drops
    // all colour matching and type 10 the twelve segments. The last CMF1 comes from the source's
    // own function, so the display does not stay on the one switched to for writing segments.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelType);
        ScopedModelType model(c.modelType);
        ScopedConnectionMode mode(kConnectionModeLan);
        ScriptedPellarDevice target(c.modelType);
        target.SelectFirstInputAndMode();
        CPellarDisplayDevice source(c.modelType, 93);
        source.SelectInput(target.GetCurrentInput()->code);
        source.SelectPictureMode(target.GetCurrentPictureSetting()->code);
        source.SetContrast(40);
        source.SetColorTemperature(259);
        source.SetGamma(257);
        source.Set6SegmentColorValue(0, 0, 10);
        source.Set6SegmentColorValue(0, 1, -5);
        source.Set6SegmentColorValue(0, 2, 3);
        source.Set12SegmentColorValue(0, 0, 1);
        source.Set12SegmentColorValue(0, 1, 2);
        source.Set12SegmentColorValue(0, 2, 3);
        source.SetColorMatchingFunction(1);
        source.SetColorMatchingValue(0, 0, 2048);
        source.SetColorMatchingValue(0, 1, 0);
        source.SetColorMatchingValue(0, 2, 0);
        source.SetAudioMute(1);
        CommandInfoList list;
        EXPECT_EQ(theDisplayCommandControlPellar.AppendAllSettingCommands(&target, &source, list, false), 0);
        EXPECT_EQ(Texts(list), c.expected);
        EXPECT_TRUE(target.sent.empty());
    }
}

// Inputs the source lacks come from the target's entry of the source's mode, never from the
// entry of the target's own current mode.
TEST_F(PellarBatch21, BackupInputsAreCompletedFromTheTargetsEntryOfTheSameMode)
{
    // The target's current mode is 2, with inputs 7 and 8. The source is on mode 1 and has no
    // inputs, so taking the target's current entry would send 7 and 8 in place of 5 and 6.
    m_target.SetInputChangeMode(1);
    m_target.SetPrimaryBackupInput(5);
    m_target.SetSecondaryBackupInput(6);
    m_target.SetInputChangeMode(2);
    m_target.SetPrimaryBackupInput(7);
    m_target.SetSecondaryBackupInput(8);
    m_target.SetAutoSwitchBackMode(0);
    m_source.SetInputChangeMode(1);
    m_source.SetAutoSwitchBackMode(1);
    CommandInfoList fromTarget;
    ASSERT_EQ(m_control.AppendInputChangeModeCommands(&m_target, &m_source, fromTarget), 0);

    // The expected frames come from a device that holds 5 and 6 itself, so the input codes need
    // not be spelled out here.
    CPellarDisplayDevice reference(21, 92);
    reference.SetInputChangeMode(1);
    reference.SetPrimaryBackupInput(5);
    reference.SetSecondaryBackupInput(6);
    reference.SetAutoSwitchBackMode(1);
    ASSERT_EQ(m_control.AppendInputChangeModeCommands(&m_target, &reference, m_list), 0);
    // Two empty lists would also compare equal, so the size is checked first.
    ASSERT_EQ(m_list.size(), 2u);
    EXPECT_EQ(Texts(fromTarget), Texts(m_list));
}

}  // namespace
