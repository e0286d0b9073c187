/*
 * Checks how the device model records what is known of a display: which inputs share a record,
 * which values the setters accept, what the virtual defaults fill in and what clearing or closing
 * forgets. Settings hang in a chain, with picture settings and white balances kept under an input,
 * so the tests select an input, then a picture mode, then a colour temperature before storing
 * values that depend on them. The refresh tests replace the cache and the commands with recording
 * fakes, then check which reads were requested, in what order, and that known values are not asked
 * for again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "fakecontrols.h"
#include "model/orveldisplaydevice.h"

namespace {

// A first-generation device of the given model type with the program's model type set alike.
class OrvelDevice {
public:
    // Members are built in the order they are declared, so the program's model type is already set
    // when the device is constructed, and it is restored only after the device is gone.
    explicit OrvelDevice(int modelType) : model(modelType), device(modelType, 0) {}
    ScopedModelType model;
    COrvelDisplayDevice device;
};

// For model type 33, inputs 1, 4 and 7 fall in one group and 3 and 5 in the other. Selecting
// another member of a group keeps the record and its picture settings but changes the code it
// carries, as when 7 replaces 4 here.
TEST(OrvelDisplayDevice, DravinInputsOfOneGroupShareOneRecord)
{
    OrvelDevice d(33);
    d.device.SelectInput(4);
    d.device.SelectPictureMode(6);
    d.device.SetBrightness(61);
    d.device.SelectInput(7);
    EXPECT_EQ(d.device.GetInputCount(), 1);
    EXPECT_EQ(d.device.GetCurrentInput()->code, 7);
    // Picture mode 6 was stored while input 4 was selected. Finding brightness 61 under input 7
    // shows that the existing setting is reused and not created afresh.
    d.device.SelectPictureMode(6);
    EXPECT_EQ(d.device.GetBrightness(), 61);
    EXPECT_NE(d.device.FindPictureSetting(1, 6), nullptr);  // any member of the group finds it
    EXPECT_EQ(d.device.FindPictureSetting(5, 6), nullptr);  // the other group has no record yet

    // Input 3 creates the second record and input 5 takes it over, so the count goes to 2 and
    // stays there.
    d.device.SelectInput(3);
    d.device.SelectInput(5);
    EXPECT_EQ(d.device.GetInputCount(), 2);
    EXPECT_EQ(d.device.GetCurrentInput()->code, 5);
}

// With model type 2 the same kind of selection gives two records, as no input stands in for
// another.
TEST(OrvelDisplayDevice, OrvelInputsHaveARecordEach)
{
    OrvelDevice d(2);
    d.device.SelectInput(4);
    d.device.SelectInput(2);
    EXPECT_EQ(d.device.GetInputCount(), 2);
    EXPECT_EQ(d.device.ResolveInputCode(4), nullptr);
}

// One setter call and the value the getter should then return. An expected nullopt means that the
// setter refused the value and the setting stayed unknown.
struct SetterCase {
    int modelType;
    const char* name;
    std::function<void(COrvelDisplayDevice&)> set;
    std::function<std::optional<int>(const COrvelDisplayDevice&)> get;
    std::optional<int> expected;
};

// Converts the zoom value to a plain int so that it fits the getter type of SetterCase, and keeps
// an unknown zoom as nullopt instead of turning it into a number.
std::optional<int> ZoomMode(const COrvelDisplayDevice& device)
{
    const auto zoom = device.GetZoomMode();
    return zoom ? std::optional<int>(*zoom) : std::nullopt;
}

TEST(OrvelDisplayDevice, SettersStoreOnlyValuesInTheirRange)
{
    using D = COrvelDisplayDevice;
    // Several ranges depend on the model type: zoom 3 and gamma 4 are stored for type 1 and
    // refused for 33, while zoom 9 and gamma 9 are the reverse. Zoom 256 is tried because its low
    // byte is 0, so a value cut to a byte before the check could pass unnoticed. The gain and
    // offset cases select a colour temperature first, since those values live in its white
    // balance; the last case leaves that out and nothing is stored.
    const std::vector<SetterCase> cases = {
        {1, "initial input 6", [](D& d) { d.SetInitialInput(6); }, &D::GetInitialInput, std::nullopt},
        {1, "initial input 5", [](D& d) { d.SetInitialInput(5); }, &D::GetInitialInput, 5},
        {1, "initial input -1", [](D& d) { d.SetInitialInput(-1); }, &D::GetInitialInput, std::nullopt},
        {1, "remote lock 7", [](D& d) { d.SetRemoteControlLock(7); }, &D::GetRemoteControlLock, 7},
        {1, "zoom 5", [](D& d) { d.SetZoomMode(5); }, ZoomMode, std::nullopt},
        {33, "zoom 5", [](D& d) { d.SetZoomMode(5); }, ZoomMode, std::nullopt},
        {1, "zoom 3", [](D& d) { d.SetZoomMode(3); }, ZoomMode, 3},
        {33, "zoom 3", [](D& d) { d.SetZoomMode(3); }, ZoomMode, std::nullopt},
        {33, "zoom 9", [](D& d) { d.SetZoomMode(9); }, ZoomMode, 9},
        {1, "zoom 256", [](D& d) { d.SetZoomMode(256); }, ZoomMode, std::nullopt},
        {1, "H position 101", [](D& d) { d.SetHPosition(101); }, &D::GetHPosition, std::nullopt},
        {1, "V position 0", [](D& d) { d.SetVPosition(0); }, &D::GetVPosition, 0},
        {1, "volume -1", [](D& d) { d.SetVolume(-1); }, &D::GetVolume, std::nullopt},
        {1, "brightness 100", [](D& d) { d.SetBrightness(100); }, &D::GetBrightness, 100},
        {1, "brightness 101", [](D& d) { d.SetBrightness(101); }, &D::GetBrightness, std::nullopt},
        {1, "gamma 4", [](D& d) { d.SetGamma(4); }, &D::GetGamma, 4},
        {1, "gamma 9", [](D& d) { d.SetGamma(9); }, &D::GetGamma, std::nullopt},
        {33, "gamma 9", [](D& d) { d.SetGamma(9); }, &D::GetGamma, 9},
        {33, "gamma 4", [](D& d) { d.SetGamma(4); }, &D::GetGamma, std::nullopt},
        {1, "colour temperature 0", [](D& d) { d.SetColorTemperature(0); }, &D::GetColorTemperature, 0},
        {1, "colour temperature 9", [](D& d) { d.SetColorTemperature(9); }, &D::GetColorTemperature, std::nullopt},
        {34, "colour temperature 12", [](D& d) { d.SetColorTemperature(12); }, &D::GetColorTemperature, 12},
        {1, "gain R 300", [](D& d) { d.SetColorTemperature(3); d.SetGainR(300); }, &D::GetGainR, std::nullopt},
        {1, "gain R 255", [](D& d) { d.SetColorTemperature(3); d.SetGainR(255); }, &D::GetGainR, 255},
        {1, "offset B -1", [](D& d) { d.SetColorTemperature(3); d.SetOffsetB(-1); }, &D::GetOffsetB, std::nullopt},
        {1, "gain without white balance", [](D& d) { d.SetGainG(10); }, &D::GetGainG, std::nullopt},
    };
    for (const SetterCase& c : cases) {
        // A new device for each case keeps a value stored by one case from answering for the next.
        OrvelDevice d(c.modelType);
        d.device.SelectInput(4);
        // The picture mode must be one the model type knows: 4 for the types up to 3, and 6 for
        // the Dravin types 33 and 34.
        d.device.SelectPictureMode(c.modelType <= 3 ? 4 : 6);
        c.set(d.device);
        EXPECT_EQ(c.get(d.device), c.expected) << "model type " << c.modelType << ": " << c.name;
    }
}

// The first brightness comes with no input selected, the second with an input but no picture mode.
// Both are dropped, and the colour temperature creates no white balance either.
TEST(OrvelDisplayDevice, PictureSettersNeedACurrentPictureSetting)
{
    OrvelDevice d(1);
    d.device.SetBrightness(50);
    d.device.SelectInput(4);
    d.device.SetBrightness(50);
    d.device.SetColorTemperature(3);
    EXPECT_FALSE(d.device.GetBrightness());
    EXPECT_EQ(d.device.GetCurrentInput()->whiteBalanceSettings.size(), 0U);
}

// Inputs 4, 2 and 5 with white balances of one colour temperature; input 2's gain is known,
// input 5's is not.
void PrepareThreeInputs(CDisplayDevice& device, int colorTemperature, int knownGain)
{
    // Input 4 comes last so that it is the current one when the caller sets a gain. The known gain
    // is stored at input 2 before the other two have records, so it cannot spread to them.
    for (const int input : {2, 5, 4}) {
        device.SelectInput(input);
        device.SelectPictureMode(4);
        device.SetColorTemperature(colorTemperature);
        if (input == 2)
            device.SetGainR(knownGain);
    }
}

// A gain set at input 4 is copied to input 2, where 10 becomes 200, because both have a white
// balance for colour temperature 3. Input 5 has one too, but its gain was never read, so it stays
// unknown and is not given a value the display did not report.
TEST(OrvelDisplayDevice, GainReachesOnlyOtherInputsThatAlreadyKnowIt)
{
    OrvelDevice d(1);
    PrepareThreeInputs(d.device, 3, 10);
    d.device.SetGainR(200);
    EXPECT_EQ(d.device.FindWhiteBalanceSetting(2, 3)->gainR, 200);
    EXPECT_FALSE(d.device.FindWhiteBalanceSetting(5, 3)->gainR);
    EXPECT_EQ(d.device.GetGainR(), 200);
}

// Colour temperature 0 is the exception to the sharing: input 4 takes 255 while input 2 keeps its
// 10.
TEST(OrvelDisplayDevice, UserColourTemperatureStaysInTheCurrentInput)
{
    OrvelDevice d(1);
    PrepareThreeInputs(d.device, 0, 10);
    d.device.SetGainR(255);
    EXPECT_EQ(d.device.GetGainR(), 255);
    EXPECT_EQ(d.device.FindWhiteBalanceSetting(2, 0)->gainR, 10);
}

// Type 1 gets five inputs, each with a white balance for the nine codes 0 to 8, which makes 45
// records. Backlight stays unknown, and yet the picture information counts as complete, so a
// missing backlight must not be taken as incomplete for this type.
TEST(OrvelDisplayDevice, VirtualDefaultsOfModelType1AreComplete)
{
    OrvelDevice d(1);
    d.device.SetVirtualDefaults();
    ASSERT_NE(d.device.GetCurrentInput(), nullptr);
    EXPECT_EQ(d.device.GetCurrentInput()->code, 4);
    EXPECT_EQ(d.device.GetCurrentPictureSetting()->code, 4);
    EXPECT_EQ(d.device.GetColorTemperature(), 6);
    EXPECT_EQ(d.device.GetInputCount(), 5);
    for (const int input : {4, 2, 1, 5, 3}) {
        for (int code = 0; code <= 8; ++code) {
            const WhiteBalanceSetting* balance = d.device.FindWhiteBalanceSetting(input, code);
            // The check has to stop the test on a null pointer, because the next lines read
            // through it.
            ASSERT_NE(balance, nullptr) << "input " << input << ", code " << code;
            EXPECT_EQ(balance->gainR, 128);
            EXPECT_EQ(balance->offsetB, 128);
        }
    }
    EXPECT_EQ(d.device.GetSharpness(), 20);
    EXPECT_EQ(d.device.GetGamma(), 4);
    EXPECT_FALSE(d.device.GetBackLight());
    EXPECT_EQ(d.device.GetInitialInput(), 3);
    EXPECT_EQ(d.device.GetZoomMode(), 3);
    // Not calibrating: local dimming on, as the display leaves the factory.
    EXPECT_EQ(d.device.GetLocalDimmingState(), 0);
    EXPECT_FALSE(d.device.IsPictureInfoIncomplete());
    EXPECT_FALSE(d.device.IsWhiteBalanceIncomplete());
    EXPECT_FALSE(d.device.IsOtherInfoIncomplete());
    EXPECT_TRUE(d.device.HasAnySettings());
}

// Type 33 differs from type 1 in what is left open: colour temperature 11 is current but has no
// gain, and the initial input, the H position and local dimming have no value. The picture values,
// backlight included, are filled in.
TEST(OrvelDisplayDevice, VirtualDefaultsOfModelType33LeaveOtherSettingsIncomplete)
{
    OrvelDevice d(33);
    d.device.SetVirtualDefaults();
    EXPECT_EQ(d.device.GetCurrentInput()->code, 4);
    EXPECT_EQ(d.device.GetInputCount(), 2);  // the two Dravin input groups
    EXPECT_EQ(d.device.GetCurrentPictureSetting()->code, 6);
    EXPECT_EQ(d.device.GetColorTemperature(), 11);
    EXPECT_FALSE(d.device.GetGainR());  // colour temperature 11 was left empty
    // The offset default is 0 here but 128 for model type 34, so the two Dravin types cannot share
    // one set of defaults.
    EXPECT_EQ(d.device.FindWhiteBalanceSetting(4, 9)->offsetR, 0);
    EXPECT_EQ(d.device.GetBackLight(), 50);
    EXPECT_EQ(d.device.GetZoomMode(), 9);
    EXPECT_FALSE(d.device.GetInitialInput());
    EXPECT_FALSE(d.device.GetHPosition());
    EXPECT_FALSE(d.device.GetLocalDimmingState());
    EXPECT_TRUE(d.device.IsOtherInfoIncomplete());
}

TEST(OrvelDisplayDevice, VirtualDefaultsOfModelType34KeepOffsets128)
{
    OrvelDevice d(34);
    d.device.SetVirtualDefaults();
    EXPECT_EQ(d.device.FindWhiteBalanceSetting(5, 9)->offsetG, 128);
}

// Clearing drops the inputs and the values read from the display, such as the volume.
// HasAnySettings is still true afterwards, so it cannot be used to tell whether a device has just
// been cleared.
TEST(OrvelDisplayDevice, ClearAllSettingsForgetsInputsButKeepsIdentityAndTiling)
{
    OrvelDevice d(1);
    d.device.SetVirtualDefaults();
    d.device.SetDisplayName("A");
    d.device.ClearAllSettings();
    EXPECT_EQ(d.device.GetInputCount(), 0);
    EXPECT_EQ(d.device.GetCurrentInput(), nullptr);
    EXPECT_FALSE(d.device.GetVolume());
    EXPECT_EQ(d.device.GetLocalDimmingState(), 0);  // not a value read: it stays
    EXPECT_TRUE(d.device.GetTilingInfo());
    EXPECT_EQ(d.device.GetDisplayName(), "A");
    EXPECT_TRUE(d.device.HasAnySettings());  // the tiling record stays
}

// The display cannot be asked for its local dimming: what the program's own commands set is
// kept through Reload (which clears every setting) and the reads after it, and forgotten only
// when the connection is closed.
TEST(OrvelDisplayDevice, TheLocalDimmingTheProgramSetOutlastsReloadAndReadsAndGoesWithTheConnection)
{
    ScopedFakeControls fakes;
    // The fakes answer the reads, so the refresh further down runs without a display. They are set
    // once, before the loop, and serve both states.
    fakes.orvelCache.Answer("ReadPictureValues", 1);
    fakes.orvelCache.Answer("ReadWhiteBalance", 1);
    // Both states are tried because 0 is a real value, meaning on, and must not be confused with
    // unknown, which is an empty optional.
    for (const int state : {0, 1}) {
        SCOPED_TRACE(state);
        OrvelDevice d(1);
        ASSERT_EQ(d.device.OpenSerial(SerialPortSettings{71, 100}), 0);
        d.device.SelectInput(4);
        d.device.SelectPictureMode(4);
        d.device.SetLocalDimmingState(state);  // as a calibration frame that went through stores it
        d.device.ClearPictureSettings();
        EXPECT_EQ(d.device.GetLocalDimmingState(), state);
        d.device.ClearAllSettings();
        EXPECT_EQ(d.device.GetLocalDimmingState(), state);
        // The full clear removed the input records, so an input and a picture mode must be
        // selected again before a refresh has somewhere to store values.
        d.device.SelectInput(4);
        d.device.SelectPictureMode(4);
        d.device.RefreshPictureSettings();
        EXPECT_EQ(d.device.GetLocalDimmingState(), state);
        // Closing is what ends the validity of the state: both the connection and the stored local
        // dimming are gone afterwards.
        EXPECT_EQ(d.device.Close(), 0);
        EXPECT_FALSE(d.device.IsSerial());
        EXPECT_FALSE(d.device.GetLocalDimmingState());
    }
}

// The call reports 1 although neither the cache nor the commands were used, so the result does not
// mean that something was read.
TEST(OrvelDisplayDevice, RefreshOsdSettingsReadsNothing)
{
    ScopedFakeControls fakes;
    OrvelDevice d(1);
    EXPECT_EQ(d.device.RefreshOsdSettings(), 1);
    EXPECT_TRUE(fakes.orvelCache.calls.empty());
    EXPECT_TRUE(fakes.orvelCommands.calls.empty());
}

// The defaults leave input 4 current at colour temperature 6, with its balances filled in.
// Blanking one value in codes 2 and 7 makes just those two incomplete, so the refresh selects 2,
// then 7, and finally goes back to 6. The return is a switch without a read, hence three
// selections but two reads.
TEST(OrvelDisplayDevice, RefreshWhiteBalancesVisitsIncompleteTemperaturesAndReturns)
{
    ScopedFakeControls fakes;
    OrvelDevice d(1);
    d.device.SetVirtualDefaults();
    d.device.FindWhiteBalanceSetting(4, 2)->gainB.reset();
    d.device.FindWhiteBalanceSetting(4, 7)->offsetR.reset();
    fakes.orvelCache.Answer("SelectColorTemperature", 0);

    EXPECT_EQ(d.device.RefreshWhiteBalances(), 1);
    EXPECT_EQ(fakes.orvelCache.selectedTemperatures, (std::vector<int>{2, 7, 6}));
    EXPECT_EQ(fakes.orvelCache.Count("ReadWhiteBalance"), 2);
    EXPECT_EQ(d.device.GetColorTemperature(), 6);

    // A display that refuses the switch is not read.
    fakes.orvelCache.selectedTemperatures.clear();
    // The fake reads filled in nothing, so codes 2 and 7 are still incomplete and the refresh
    // tries again. The read count covers the whole test, so an unchanged 2 means no new read
    // followed the refused switch, and the result is 0.
    fakes.orvelCache.Answer("SelectColorTemperature", -102);
    EXPECT_EQ(d.device.RefreshWhiteBalances(), 0);
    EXPECT_EQ(fakes.orvelCache.Count("ReadWhiteBalance"), 2);
}

// An input and a picture mode are selected but no colour temperature has been stored. The refresh
// then returns 0 without touching the cache, not even to select a temperature.
TEST(OrvelDisplayDevice, RefreshWhiteBalancesWithoutKnownTemperatureReadsNothing)
{
    ScopedFakeControls fakes;
    OrvelDevice d(1);
    d.device.SelectInput(4);
    d.device.SelectPictureMode(4);
    EXPECT_EQ(d.device.RefreshWhiteBalances(), 0);
    EXPECT_TRUE(fakes.orvelCache.calls.empty());
}

TEST(OrvelDisplayDevice, RefreshPictureSettingsOfDravinAsksTemperatureGammaAndBacklight)
{
    ScopedFakeControls fakes;
    OrvelDevice d(33);
    d.device.SelectInput(4);
    d.device.SelectPictureMode(6);
    fakes.orvelCache.Answer("ReadPictureValues", 1);
    fakes.orvelCache.Answer("ReadWhiteBalance", 1);
    // The second argument is the result of the command, 0 for success, and the third is the value
    // it delivers, which the device should store.
    fakes.orvelCommands.Answer("GetColorTemperatureCode", 0, 10);
    fakes.orvelCommands.Answer("GetGamma", 0, 11);
    fakes.orvelCommands.Answer("GetBacklightLevel", 0, 70);

    EXPECT_EQ(d.device.RefreshPictureSettings(), 1);
    EXPECT_EQ(d.device.GetColorTemperature(), 10);
    EXPECT_EQ(d.device.GetGamma(), 11);
    EXPECT_EQ(d.device.GetBackLight(), 70);
    // Local dimming cannot be asked: the read leaves it unknown rather than guess.
    EXPECT_FALSE(d.device.GetLocalDimmingState().has_value());
    // The combined cache read used for the Orvel types must not be made here, as a Dravin display
    // is asked for the two values by separate commands.
    EXPECT_EQ(fakes.orvelCache.Count("ReadColorTemperatureAndGamma"), 0);

    // Everything known now: nothing more is asked, and the result is 0.
    EXPECT_EQ(d.device.RefreshPictureSettings(), 0);
    EXPECT_EQ(fakes.orvelCommands.Count("GetBacklightLevel"), 1);
    EXPECT_EQ(fakes.orvelCommands.Count("GetGamma"), 1);
}

// For model type 2 the colour temperature and gamma come from one cache read and no direct command
// is sent. The comparison covers the order too: picture values first, then the temperature, and
// the white balance last, since a balance is stored under its colour temperature.
TEST(OrvelDisplayDevice, RefreshPictureSettingsOfOrvelReadsThroughTheCache)
{
    ScopedFakeControls fakes;
    OrvelDevice d(2);
    d.device.SelectInput(4);
    d.device.SelectPictureMode(4);
    fakes.orvelCache.Answer("ReadPictureValues", 1);
    fakes.orvelCache.Answer("ReadColorTemperatureAndGamma", 1);
    fakes.orvelCache.Answer("ReadWhiteBalance", 1);
    EXPECT_EQ(d.device.RefreshPictureSettings(), 0);
    EXPECT_EQ(fakes.orvelCache.calls,
              (std::vector<std::string>{"ReadPictureValues", "ReadColorTemperatureAndGamma", "ReadWhiteBalance"}));
    EXPECT_TRUE(fakes.orvelCommands.calls.empty());
}

}  // namespace
