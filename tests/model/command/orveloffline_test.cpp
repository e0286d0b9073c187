// Offline the first-generation controller answers from the device and only stores into it:
// nothing is sent and nothing is logged.

#include <functional>

#include "control/commandresult.h"
#include "platform/hresult.h"
#include "tests/model/command/orveltestsupport.h"

namespace {

using Op = std::function<int(CDisplayCommandControlOrvelEx&, CDisplayDevice*)>;

// Going offline in SetUp puts the mode in place before a test makes its device or calls the
// controller.
class OrvelOffline : public OrvelFixture {
protected:
    void SetUp() override { GoOffline(); }
};

}  // namespace

// The order get, set, get matters. The first read proves that an empty device gives E_UNEXPECTED
// and not a default, so the value in the last read must come from the setter in between.
TEST_F(OrvelOffline, GettersFailUntilTheSetterStoredAndThenAnswerTheStoredValue)
{
    struct Case {
        const char* name;
        int model;
        Op set;
        Op get;  // returns the value read, or the failure
    };
    // Wraps a getter with one int output as an Op. Failure codes are negative and the values
    // stored here are not, so a single int can carry either. Starting v at -1 makes a getter that
    // reports success without writing anything miss the expected value.
    const auto one = [](auto getter) -> Op {
        return [getter](auto& c, auto* d) {
            int v = -1;
            const int r = (c.*getter)(d, &v);
            return r < 0 ? r : v;
        };
    };
    const Case cases[] = {
        {"volume", 1, [](auto& c, auto* d) { return c.SetVolume(d, 41); }, one(&CDisplayCommandControlOrvelEx::GetVolume)},
        {"H position", 1, [](auto& c, auto* d) { return c.SetHPosition(d, 42); },
         one(&CDisplayCommandControlOrvelEx::GetHPosition)},
        {"V position", 1, [](auto& c, auto* d) { return c.SetVPosition(d, 43); },
         one(&CDisplayCommandControlOrvelEx::GetVPosition)},
        {"backlight", 34, [](auto& c, auto* d) { return c.SetBacklightLevel(d, 44); },
         one(&CDisplayCommandControlOrvelEx::GetBacklightLevel)},
        {"initial input", 1, [](auto& c, auto* d) { return c.SetInitialInput(d, 5); },
         one(&CDisplayCommandControlOrvelEx::GetInitialInput)},
        {"gamma", 33, [](auto& c, auto* d) { return c.SetGamma(d, 12); }, one(&CDisplayCommandControlOrvelEx::GetGamma)},
        {"power", 1, [](auto& c, auto* d) { return c.PowerOff(d); }, one(&CDisplayCommandControlOrvelEx::GetPowerState)},
        {"treble and bass", 1, [](auto& c, auto* d) { return c.SetAudioParameters(d, 3, 4); },
         [](auto& c, auto* d) {
             int t = 0;
             int b = 0;
             const int r = c.GetAudioParameters(d, &t, &b);
             // Several outputs are packed into one number so that swapped values show: treble 3
             // and bass 4 give 3 * 100 + 4 = 304, while the reverse would give 403. The rows below
             // use the same method with their own factors.
             return r < 0 ? r : t * 100 + b;
         }},
        {"locks", 1, [](auto& c, auto* d) { return c.SetUserInputControl(d, 1, 0); },
         [](auto& c, auto* d) {
             int remote = 0;
             int buttons = 0;
             const int r = c.GetUserInputControl(d, &remote, &buttons);
             return r < 0 ? r : remote * 10 + buttons;
         }},
        {"aspect", 33, [](auto& c, auto* d) { return c.SetPictureFormat(d, 8); },
         [](auto& c, auto* d) {
             uint8_t a = 0;
             const int r = c.GetPictureFormat(d, &a);
             return r < 0 ? r : a;
         }},
        {"video parameters", 1, [](auto& c, auto* d) { return c.SetVideoParameters(d, 1, 2, 3, 4, 5, 1); },
         [](auto& c, auto* d) {
             int b = 0;
             int co = 0;
             int s = 0;
             int t = 0;
             int k = 0;
             const int r = c.GetVideoParameters(d, &b, &co, &s, &t, &k);
             return r < 0 ? r : b * 10000 + co * 1000 + s * 100 + t * 10 + k;
         }},
        {"gains", 33, [](auto& c, auto* d) { return c.SetColorGain(d, ColorRecord{0, 7, 8, 9}); },
         [](auto& c, auto* d) {
             ColorRecord g{};
             const int r = c.GetColorGain(d, &g);
             return r < 0 ? r : g[1] * 100 + g[2] * 10 + g[3];
         }},
        {"tiling", 1,
         [](auto& c, auto* d) {
             tagTilingInfo t;
             t.enable = 1;
             t.position = 4;
             t.vDisplays = 2;
             t.hDisplays = 2;
             return c.SetMultiDisplaySetup(d, t);
         },
         [](auto& c, auto* d) {
             tagTilingInfo t;
             const int r = c.GetMultiDisplaySetup(d, &t);
             return r < 0 ? r : t.position * 100 + t.vDisplays * 10 + t.hDisplays;
         }},
    };
    // Matched to the rows by position, so a row added, moved or removed above needs the same
    // change here. A row without an entry would read past the end of this array.
    const int expected[] = {41, 42, 43, 44, 5, 12, 1, 304, 10, 8, 12345, 789, 422};
    size_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDevice(c.model, 4, c.model >= 33 ? 6 : 1);
        if (c.model >= 33)
            device->SetColorTemperature(9);
        EXPECT_EQ(c.get(control, device.get()), E_UNEXPECTED);
        EXPECT_EQ(c.set(control, device.get()), 0);
        EXPECT_EQ(c.get(control, device.get()), expected[index++]);
        EXPECT_TRUE(device->sent.empty());
    }
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(OrvelOffline, SelectionsAndIdentityComeFromTheDevice)
{
    MakeDevice(1, 4, 1);
    int value = 0;
    // The last argument asks for the picture mode to be read back, but offline the input is just
    // selected and no request goes out.
    EXPECT_EQ(control.SetInput(device.get(), 2, true), 0);
    EXPECT_EQ(control.GetInput(device.get(), &value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(control.SetPictureMode(device.get(), 5), 0);
    EXPECT_EQ(control.GetPictureMode(device.get(), &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(control.GetColorTemperature(device.get(), &value), E_UNEXPECTED);
    EXPECT_EQ(control.SetColorTemperature(device.get(), 3), 0);
    EXPECT_EQ(control.GetColorTemperature(device.get(), &value), 0);
    EXPECT_EQ(value, 3);
    // Offline does not relax the checks on codes: model 1 still refuses input 7, picture mode 2
    // and style 9. The mode set earlier, 5, has to survive these refusals.
    EXPECT_EQ(control.SetInput(device.get(), 7, false), E_INVALIDARG);
    EXPECT_EQ(control.SetPictureMode(device.get(), 2), E_INVALIDARG);
    EXPECT_EQ(control.SetPictureStyle(device.get(), 9), E_INVALIDARG);
    EXPECT_EQ(device->GetCurrentPictureSetting()->code, 5);

    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.frameCompensation = 1;
    tiling.position = 3;
    tiling.vDisplays = 1;
    tiling.hDisplays = 4;
    // Offline the tiling goes to two places, the device's tiling info and the fields of the
    // currently selected input, and both have to agree.
    EXPECT_EQ(control.SetMultiDisplaySetup(device.get(), tiling), 0);
    EXPECT_EQ(device->GetTilingInfo(), tiling);
    EXPECT_EQ(device->GetCurrentInput()->hDisplays, 4);
    EXPECT_EQ(device->GetCurrentInput()->position, 3);

    std::string text;
    double h = 0;
    double v = 0;
    EXPECT_EQ(control.GetModelName(device.get(), &text), E_UNEXPECTED);
    device->SetModelName("LX-1");
    EXPECT_EQ(control.GetModelName(device.get(), &text), 0);
    EXPECT_EQ(text, "LX-1");
    // With one of the two frequencies known the read still fails; it answers once both are stored.
    device->SetHorizontalFrequency(67.5);
    EXPECT_EQ(control.GetFrequency(device.get(), &h, &v), E_UNEXPECTED);
    device->SetVerticalFrequency(60.0);
    EXPECT_EQ(control.GetFrequency(device.get(), &h, &v), 0);
    EXPECT_EQ(h, 67.5);
    EXPECT_TRUE(device->sent.empty());
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(OrvelOffline, OutOfRangeValuesAreNotStored)
{
    MakeDevice(34, 4, 6);
    device->SetBackLight(30);
    // The backlight setter returns 0 offline for 101 although it stores nothing, so 30 stays.
    // Online the same value gives E_INVALIDARG and a log entry. The tiling below is refused with
    // the same code as online, but offline without an entry.
    EXPECT_EQ(control.SetBacklightLevel(device.get(), 101), 0);
    EXPECT_EQ(device->GetBackLight(), 30);
    EXPECT_EQ(control.SetInitialInput(device.get(), 6), E_INVALIDARG);
    tagTilingInfo tiling;
    tiling.vDisplays = 11;
    tiling.hDisplays = 1;
    EXPECT_EQ(control.SetMultiDisplaySetup(device.get(), tiling), kCommandInvalidArgument);
    EXPECT_FALSE(device->GetTilingInfo().has_value());
    EXPECT_TRUE(device->sent.empty());
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(OrvelOffline, VideoParametersAndCalibrationCommandsSendNothing)
{
    // Calibration is tracked in the device even offline: the start sets the local dimming state to
    // 1 and the end sets it back to 0. The pattern, gamma table and alignment calls return 0
    // without a request, but an unsupported table number such as 2 is still refused.
    MakeDevice(1);
    EXPECT_EQ(control.SetVideoParameters(device.get(), 10, 20, 30, 40, 50, 0), 0);
    EXPECT_EQ(device->GetBrightness(), 10);
    EXPECT_EQ(control.StartCalibration(device.get()), 0);
    EXPECT_EQ(device->GetLocalDimmingState(), 1);
    EXPECT_EQ(control.EndCalibration(device.get()), 0);
    EXPECT_EQ(device->GetLocalDimmingState(), 0);
    const uint16_t values[2] = {1, 2};
    EXPECT_EQ(control.SetPattern(device.get(), 3), 0);
    EXPECT_EQ(control.SetGammaTable(device.get(), 8), 0);
    EXPECT_EQ(control.SetGammaTable(device.get(), 2), kCommandInvalidArgument);
    EXPECT_EQ(control.SendGammaTableData(device.get(), 0, 2, values), 0);
    EXPECT_EQ(control.SetTestPattern(device.get(), 1, 3, 1.0F), 0);
    EXPECT_EQ(control.VideoAlignment(device.get()), 0);
    EXPECT_TRUE(device->sent.empty());
    EXPECT_TRUE(log.entries.empty());
}
