// Sent second-generation set commands applied back to the device model.

#include "tests/model/command/pellartestsupport.h"

#include "control/inputcodetable.h"
#include "control/textcommands.h"
#include "control/textpicturecommands.h"
#include "model/tilinginfo.h"

#include <cstring>

namespace {

// Checks what the device model holds after a sent command's frame is applied back to it. A text is
// framed and keyed here, handed to ApplyCommandInfo, and the effect is read through the getters of
// a scripted device. Picture values are filed under the current input, picture mode and, for white
// balance, colour temperature, so the order of the Apply calls matters. The model type in force
// decides which words count; a test of another model nests its own ScopedModelType and device.
_CommandInfo Keyed(const std::string& text)
{
    _CommandInfo record;
    const std::string framed = Framed(text);
    std::memcpy(record.request.data(), framed.data(), framed.size());
    record.requestLength = static_cast<int>(framed.size());
    theDisplayCommandControlPellar.CheckCommandInfo(&record);
    return record;
}

// The text of a frame a builder made, without STX and ETX.
std::string Built(int (*builder)(int, uint8_t*, int*), int index)
{
    uint8_t frame[kCommandFrameCapacity];
    int length = kCommandFrameCapacity;
    EXPECT_GE(builder(index, frame, &length), 0);
    return std::string(reinterpret_cast<const char*>(frame) + 1, static_cast<size_t>(length - 2));
}

class PellarApply : public ::testing::Test {
protected:
    int Apply(const std::string& text) { return theDisplayCommandControlPellar.ApplyCommandInfo(&m_device, Keyed(text)); }

    // Declared ahead of m_device because members are built in this order: the model type is in
    // force while the device is constructed and until it is destroyed.
    ScopedModelType m_modelType{5};
    ScriptedPellarDevice m_device{5, 3};
};

TEST_F(PellarApply, BatchSelectsInputAndModeBeforeStoringValues)
{
    m_device.SelectFirstInputAndMode();
    m_device.SetBackLight(70);
    PictureAdjustment* former = m_device.GetCurrentInput();

    // Index 1 counts from the family's base code, so both selections land on base + 1. The
    // backlight of 40 reaches that pair only if the selections are applied first.
    EXPECT_EQ(Apply(Built(&BuildSetInputChangeCommand, 1)), 0);
    EXPECT_EQ(Apply(Built(&BuildSetPictureModeCommand, 1)), 0);
    EXPECT_EQ(Apply("VPC:BLT040"), 0);

    EXPECT_EQ(m_device.GetCurrentInput()->code, GetInputFamilyBase(GetInputFamily()) + 1);
    EXPECT_EQ(m_device.GetCurrentPictureSetting()->code, GetPictureModeFamilyBase(GetPictureModeFamily()) + 1);
    EXPECT_EQ(m_device.GetBackLight(), 40);
    // Back on the former input and mode the 70 is still there, so the 40 was filed under the new
    // pair alone.
    m_device.SelectInput(former->code);
    m_device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
    EXPECT_EQ(m_device.GetBackLight(), 70);
}

TEST_F(PellarApply, PictureValueForms)
{
    m_device.SelectFirstInputAndMode();
    struct Case {
        const char* request;
        std::optional<int> backlight;
    } const cases[] = {
        {"VPC:BLT100", 100}, {"VPC:BLTDEF", 100}, {"VPC:BLT101", 100}, {"VPC:BLT05", 100},
        {"VPC:BLT0309", 30}, {"QPC:BLT050", 30},  {"VPC:BLTABC", 30},
    };
    // The rows share one device, so an expected value is what the rows up to there leave. BLT0309
    // yields 30 from its first three digits; the query and the letters after it keep that 30, yet
    // still return 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Apply(c.request), 0);
        EXPECT_EQ(m_device.GetBackLight(), c.backlight);
    }
}

TEST_F(PellarApply, AspectWords)
{
    m_device.SelectFirstInputAndMode();
    EXPECT_EQ(Apply("DAM:ZOM2"), 0);
    EXPECT_EQ(m_device.GetAspect(), 3);
    Apply("DAM:zoom");
    Apply("DAM:ZOOMX");
    EXPECT_EQ(m_device.GetAspect(), 3);
    Apply("DAM:NORM");
    EXPECT_EQ(m_device.GetAspect(), 1);
}

TEST_F(PellarApply, ColorTemperatureThenGainStoresInThatWhiteBalance)
{
    m_device.SelectFirstInputAndMode();
    // 065 is filed as code 259 and makes that white balance the current one, which is where the
    // gain of 300 goes.
    Apply("VPC:TMP065");
    EXPECT_EQ(m_device.GetColorTemperature(), 259);
    Apply("VWB:RGN300");
    EXPECT_EQ(m_device.GetGainR(), 300);
    Apply("VWB:RDR200");
    EXPECT_EQ(m_device.GetGainR(), 300);
}

TEST_F(PellarApply, DriveWordsOnlyOnModelFour)
{
    ScopedModelType four(4);
    ScriptedPellarDevice device(4, 4);
    device.SelectFirstInputAndMode();
    // With a colour temperature chosen the gain has a white balance to go to, so the empty gain
    // after RGN is down to the word: RDR fills it.
    device.SetColorTemperature(256);
    theDisplayCommandControlPellar.ApplyCommandInfo(&device, Keyed("VWB:RGN300"));
    EXPECT_FALSE(device.GetGainR().has_value());
    theDisplayCommandControlPellar.ApplyCommandInfo(&device, Keyed("VWB:RDR300"));
    EXPECT_EQ(device.GetGainR(), 300);
}

TEST_F(PellarApply, GroupDependentAndDeviceRows)
{
    m_device.SelectFirstInputAndMode();
    // PAJ depends on the model: here 2 is the Mid enhancement, while on type 4 below it is a
    // switch that takes 1 and ignores 2.
    Apply("VPC:PAJ2");
    EXPECT_EQ(m_device.GetColorEnhancement(), ColorEnhancementState::Mid);
    Apply("VWB:GMMDC");
    EXPECT_EQ(m_device.GetGamma(), 261);
    // The calibration words touch the on-screen display too: CAL1 leaves it without a value, CAL0
    // files it as 1.
    Apply("VWB:CAL1");
    EXPECT_FALSE(m_device.GetOnScreenDisplay().has_value());
    Apply("VWB:CAL0");
    EXPECT_EQ(m_device.GetOnScreenDisplay(), 1);
    Apply("BTG:MOD2");
    EXPECT_EQ(m_device.GetBeamtagFunction(), 2);
    Apply("BTG:BLT3");
    EXPECT_EQ(m_device.GetBeamtagBacklight(), 3);
    Apply("BTG:XYZ1");
    EXPECT_EQ(m_device.GetBeamtagBacklight(), 3);
    Apply("VPC:SHE2");
    EXPECT_EQ(m_device.GetEnhanceLevel(), EnhanceLevelState::High);

    ScopedModelType groupOne(4);
    ScriptedPellarDevice four(4, 5);
    four.SelectFirstInputAndMode();
    theDisplayCommandControlPellar.ApplyCommandInfo(&four, Keyed("VPC:PAJ2"));
    EXPECT_FALSE(four.GetColorEnhancementSwitch().has_value());
    theDisplayCommandControlPellar.ApplyCommandInfo(&four, Keyed("VPC:PAJ1"));
    EXPECT_EQ(four.GetColorEnhancementSwitch(), 1);
    theDisplayCommandControlPellar.ApplyCommandInfo(&four, Keyed("VWB:GMMDC"));
    EXPECT_FALSE(four.GetGamma().has_value());
}

TEST_F(PellarApply, SixColourValuesStoreEachComponentInItsRange)
{
    m_device.SelectFirstInputAndMode();
    // After the colour letter come three four-character fields: 0600, 0010 and -005. 600 is out of
    // range and is dropped alone; 10 and -5 are stored.
    Apply("VWB:CMLB06000010-005");
    EXPECT_FALSE(m_device.Get6SegmentColorValue(2, 0).has_value());
    EXPECT_EQ(m_device.Get6SegmentColorValue(2, 1), 10);
    EXPECT_EQ(m_device.Get6SegmentColorValue(2, 2), -5);
}

TEST_F(PellarApply, WithoutCurrentInputValuesAreDroppedButInputChangeSelects)
{
    Apply("VPC:BLT040");
    EXPECT_FALSE(m_device.GetBackLight().has_value());
    Apply(Built(&BuildSetInputChangeCommand, 0));
    ASSERT_NE(m_device.GetCurrentInput(), nullptr);
}

// A tiling sent (Load all, the layout dialog) changes the display's one tiling record and every input
// record that holds the tiling, which a save writes; without a record nothing is filed (the save
// reads the tiling then), and a frame that does not convert changes nothing.
TEST_F(PellarApply, TilingGoesToTheRecordAndEveryInputHoldingIt)
{
    const int base = GetInputFamilyBase(GetInputFamily());
    m_device.SelectInput(base);
    Apply("MDC:EXP10202000000003");
    EXPECT_FALSE(m_device.GetTilingInfo().has_value());
    EXPECT_FALSE(m_device.GetCurrentInput()->tilingEnable.has_value());

    tagTilingInfo held{};
    held.position = 1;
    held.vDisplays = 1;
    held.hDisplays = 1;
    // SetTilingInfo fills the display's one record, ApplyTilingInfo the current input's, hence the
    // second ApplyTilingInfo once base + 1 is selected.
    m_device.SetTilingInfo(&held);
    m_device.ApplyTilingInfo(held);
    m_device.SelectInput(base + 1);
    m_device.ApplyTilingInfo(held);
    m_device.SelectInput(base + 2);  // holds no tiling
    m_device.SelectInput(base);

    // The digits split as 1, 03, 02, 005, 006, 004: enable, hDisplays, vDisplays, bezelH, bezelV
    // and position.
    Apply("MDC:EXP10302005006004");
    Apply("MDC:FCT3");
    Apply("MDC:RVS1");
    Apply("SSU:DOR1");
    // These two follow good frames, so a partial store would show: hDisplays and frameControl must
    // both stay 3.
    Apply("MDC:EXP1x302005006004");
    Apply("MDC:FCT9");
    const std::optional<tagTilingInfo> tiling = m_device.GetTilingInfo();
    ASSERT_TRUE(tiling);
    EXPECT_EQ(tiling->enable, 1);
    EXPECT_EQ(tiling->hDisplays, 3);
    EXPECT_EQ(tiling->vDisplays, 2);
    EXPECT_EQ(tiling->bezelH, 5);
    EXPECT_EQ(tiling->bezelV, 6);
    EXPECT_EQ(tiling->position, 4);
    EXPECT_EQ(tiling->frameControl, 3);
    EXPECT_EQ(tiling->reverseScan, 1);
    EXPECT_EQ(tiling->orientation, 1);
    for (const int input : {base, base + 1}) {
        SCOPED_TRACE(input);
        m_device.SelectInput(input);
        const PictureAdjustment& record = *m_device.GetCurrentInput();
        EXPECT_EQ(record.tilingEnable, 1);
        EXPECT_EQ(record.hDisplays, 3);
        EXPECT_EQ(record.vDisplays, 2);
        EXPECT_EQ(record.position, 4);
        EXPECT_EQ(record.frameControl, 3);
        EXPECT_EQ(record.reverseScan, 1);
    }
    m_device.SelectInput(base + 2);
    EXPECT_FALSE(m_device.GetCurrentInput()->tilingEnable.has_value());
}

TEST_F(PellarApply, UnkeyedRecordAndNullDevice)
{
    // A record without a key is passed over and counts as success; a null device is reported.
    EXPECT_EQ(theDisplayCommandControlPellar.ApplyCommandInfo(&m_device, _CommandInfo{}), 0);
    EXPECT_EQ(theDisplayCommandControlPellar.ApplyCommandInfo(nullptr, Keyed("VPC:BLT040")),
              static_cast<int>(E_POINTER));
}

}  // namespace
