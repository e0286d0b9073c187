// Second-generation settings written to the simulated display and read back: over an
// RS-232C chain on a pseudo-terminal (display ID 5) and over LAN on loopback (block 127.0.47.x).

#include "tests/model/command/pellartestsupport.h"

#include "control/inputcodetable.h"
#include "control/texttimercommands.h"
#include "model/cachecontrolpellar.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/pellarexlist.h"
#include "sim/simdisplaywall.h"
#include "tests/model/command/simlantesting.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr int kModelType = 10;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

tagTilingInfo WallTile()
{
    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.hDisplays = 4;
    tiling.vDisplays = 2;
    tiling.bezelH = 12;
    tiling.bezelV = 7;
    tiling.position = 6;
    tiling.orientation = 1;
    tiling.frameControl = 3;
    tiling.reverseScan = 1;
    return tiling;
}

class PellarSettingsOverSerial : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimWallConfig config;
        config.lan = false;
        config.serial = true;
        config.modelType = kModelType;
        config.firstId = 5;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        setenv("QUILVANE_COM47", m_wall->Chain()->SlavePath().c_str(), 1);
        ASSERT_EQ(m_device.OpenSerial(SerialPortSettings{47, kDisplayReplyTimeoutMs}), 0);
        m_device.SetDisplayId(5);
        m_device.SelectInput(GetInputFamilyBase(GetInputFamily()));
        m_device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
    }
    void TearDown() override
    {
        m_device.Close();
        unsetenv("QUILVANE_COM47");
    }
    CSimDisplay& Display() { return m_wall->Display(0); }

    ScopedModelType m_modelType{kModelType};
    ScopedConnectionMode m_mode{kConnectionModeRs232c};
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    CPellarDisplayDevice m_device{kModelType, 31};
    CapturedLog m_log{{&m_device}};
    CDisplayCommandControlPellarEx& m_control = theDisplayCommandControlPellar;
};

TEST_F(PellarSettingsOverSerial, TilingAndMultiInputReadBackAsWritten)
{
    ASSERT_EQ(m_control.SetMultiDisplaySetup(&m_device, WallTile()), 0);
    const auto received = Display().Received();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0], Bytes("\x02" "AD94;RAD:005;SSU:DOR1\x03"));
    EXPECT_EQ(received[1], Bytes("\x02" "AD94;RAD:005;MDC:EXP10402012007006\x03"));
    EXPECT_EQ(received[3], Bytes("\x02" "AD94;RAD:005;MDC:RVS1\x03"));
    tagTilingInfo read;
    ASSERT_EQ(m_control.GetMultiDisplaySetup(&m_device, &read), 0);
    EXPECT_EQ(read, WallTile());

    const int hm1 = GetInputFamilyBase(GetInputFamily());
    const MultiInputInfo pictureInPicture{5, {hm1 + 1, hm1}, 6};
    ASSERT_EQ(m_control.SetMultiInput(&m_device, pictureInPicture), 0);
    MultiInputInfo info;
    ASSERT_EQ(m_control.GetMultiInput(&m_device, &info), 0);
    EXPECT_EQ(info, pictureInPicture);
    ASSERT_EQ(m_control.SetMultiInput(&m_device, MultiInputInfo{0, {}, 0}), 0);
    info = MultiInputInfo{};
    ASSERT_EQ(m_control.GetMultiInput(&m_device, &info), 0);
    EXPECT_EQ(info.type, 0);
    EXPECT_EQ(m_log.Lines().size(), 0u);
}

TEST_F(PellarSettingsOverSerial, InputBackupInputClockAndGeometryReadBackAsWritten)
{
    const int hm2 = GetInputFamilyBase(GetInputFamily()) + 1;
    EXPECT_EQ(m_control.SetPictureMode(&m_device, 303), 0);
    EXPECT_EQ(m_control.SetAspect(&m_device, 5), 0);
    // Picture mode and aspect belong to the input: the second input has its own.
    ASSERT_EQ(m_control.SetInput(&m_device, hm2, true), 0);
    EXPECT_EQ(m_device.GetCurrentInput()->code, hm2);
    EXPECT_EQ(m_device.GetCurrentPictureSetting()->code, 302);
    EXPECT_EQ(m_device.GetAspect(), 0);
    int value = 0;
    EXPECT_EQ(m_control.GetInput(&m_device, &value), 0);
    EXPECT_EQ(value, hm2);
    ASSERT_EQ(m_control.SetInput(&m_device, hm2 - 1, true), 0);
    EXPECT_EQ(m_device.GetCurrentPictureSetting()->code, 303);
    EXPECT_EQ(m_device.GetAspect(), 5);

    ASSERT_EQ(m_control.SetInputChangeModeQuick(&m_device, 5, 7, 1), 0);
    int primary = 0, secondary = 0, flag = 0;
    EXPECT_EQ(m_control.GetInputChangeMode(&m_device, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(m_control.GetInputChangeModeQuick(&m_device, &primary, &secondary, &flag), 0);
    EXPECT_EQ(std::make_tuple(primary, secondary, flag), std::make_tuple(5, 7, 1));
    EXPECT_EQ(m_control.GetInputChangeModeNormal(&m_device, &primary, &secondary, &flag), -700);
    EXPECT_EQ(m_log.Lines().size(), 1u);

    ASSERT_EQ(m_control.SetDateAndTime(&m_device, 2024, 3, 15, 9, 30), 0);
    std::array<int, 5> date{};
    ASSERT_EQ(m_control.GetDateAndTime(&m_device, &date[0], &date[1], &date[2], &date[3], &date[4]), 0);
    EXPECT_EQ(date, (std::array<int, 5>{2024, 3, 15, 9, 30}));

    ASSERT_EQ(m_control.SetVerticalSize(&m_device, -12), 0);
    EXPECT_EQ(m_control.GetVerticalSize(&m_device, &value), 0);
    EXPECT_EQ(value, -12);
    ASSERT_EQ(m_control.SetDotClock(&m_device, -5), 0);
    EXPECT_EQ(m_control.GetDotClock(&m_device, &value), 0);
    EXPECT_EQ(value, -5);
    ASSERT_EQ(m_control.SetAudioMute(&m_device, 1), 0);
    EXPECT_EQ(m_control.GetAudioMute(&m_device, &value), 0);
    EXPECT_EQ(value, 1);
    // The auto setup reports progress ("NW") for two queries before it is done.
    EXPECT_EQ(m_control.AutoSetup(&m_device), 0);
    EXPECT_EQ(m_control.GetAutoSetup(&m_device, &value), 3);
    EXPECT_EQ(m_control.GetAutoSetup(&m_device, &value), 3);
    EXPECT_EQ(m_control.GetAutoSetup(&m_device, &value), 0);
    EXPECT_EQ(m_log.Lines().size(), 0u);
}

TEST(PellarSettingsOverLan, EnergyClockAndBackupInputReadBackWithoutEcho)
{
    ScopedModelType modelType(kModelType);
    ScopedConnectionMode mode(kConnectionModeLan);
    CPellarDisplayDevice device(kModelType, 32);
    CapturedLog log({&device});
    const auto wall = ConnectToSimDisplay(device, "127.0.47.1", kModelType);
    ASSERT_TRUE(wall);

    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    EXPECT_EQ(control.SetHDMIPowerManagement(&device, 1), 0);
    EXPECT_EQ(control.SetHDMIPowerManagement(&device, 1), 0);
    EXPECT_EQ(wall->Display(0).Received().size(), 1u);
    int value = 0;
    EXPECT_EQ(control.GetHDMIPowerManagement(&device, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(control.SetEcoMode(&device, 2), 0);
    EXPECT_EQ(control.GetEcoMode(&device, &value), 0);
    EXPECT_EQ(value, 2);

    EXPECT_EQ(control.SetPresentTime(&device, 9, 5), 0);
    int hour = 0, minute = 0;
    EXPECT_EQ(control.GetPresentTime(&device, &hour, &minute), 0);
    EXPECT_EQ(std::make_pair(hour, minute), std::make_pair(9, 5));

    EXPECT_EQ(control.SetInputChangeModeOff(&device, 1), 0);
    EXPECT_EQ(control.GetInputChangeMode(&device, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(control.GetInputChangeModeOff(&device, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(control.SetChangingMode(&device, 1), 0);
    EXPECT_EQ(control.GetChangingMode(&device, &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(control.SetHorizontalPosition(&device, 124), 0);
    EXPECT_EQ(control.GetHorizontalPosition(&device, &value), 0);
    EXPECT_EQ(value, 124);
    EXPECT_EQ(log.Lines().size(), 0u);
    device.Close();
}

// A type-4 display that refuses the local-dimming query: what the program itself sent stays the
// state through Reload's clearing and the read after it, On as Off; the read still asks the display,
// and an answer wins over the record (one it contradicts goes). Closing the connection forgets it.
TEST(PellarSettingsOverLan, LocalDimmingTheProgramSentOutlastsReloadWhereTheDisplayDoesNotTell)
{
    constexpr int kDimmingModel = 4;
    ScopedModelType modelType(kDimmingModel);
    ScopedConnectionMode mode(kConnectionModeLan);
    ASSERT_TRUE(ModelHasLocalDimming());
    // The cache reads through the program's second-generation control.
    struct UsePellarControl {
        UsePellarControl() { SetGenerationCommandControls(nullptr, &theDisplayCommandControlPellar); }
        ~UsePellarControl() { SetGenerationCommandControls(nullptr, nullptr); }
    } const useControl;
    CPellarDisplayDevice device(kDimmingModel, 33);
    const auto wall = ConnectToSimDisplay(device, "127.0.47.2", kDimmingModel);
    ASSERT_TRUE(wall);
    CSimDisplay& display = wall->Display(0);
    const SimTextHandler answers = CSimDisplay::DefaultTextHandlers().at("QSP");
    const auto refuse = [&] {
        display.SetTextHandler("QSP", [answers](SimDisplayState& s, const SimTextRequest& r) {
            return r.parameter.rfind("LDM", 0) == 0 ? SimTextResult{false, "", "ERR3"} : answers(s, r);
        });
    };
    const auto held = [&] { return display.State().values["QSP:LDM"]; };
    const auto asked = [&] {
        for (const std::vector<uint8_t>& request : display.Received()) {
            if (std::string(request.begin(), request.end()).find("QSP:LDM") != std::string::npos)
                return true;
        }
        return false;
    };
    CCacheControlPellar cache;
    // As Reload does: every setting forgotten, then the picture read again.
    const auto reload = [&] {
        device.ClearAllSettings();
        device.SelectInput(GetInputFamilyBase(GetInputFamily()));
        device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        display.ClearReceived();
        cache.ReadPictureValues(&device);
    };
    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    refuse();
    for (const int state : {0, 1, 0}) {
        SCOPED_TRACE(state);
        ASSERT_EQ(control.SetLocalDimming(&device, state), 0);
        ASSERT_EQ(held(), std::to_string(state));
        reload();
        EXPECT_TRUE(asked());
        EXPECT_EQ(device.GetLocalDimmingState(), state);
        reload();
        EXPECT_EQ(device.GetLocalDimmingState(), state);
    }

    // The display answers, and holds on what the program last set off (switched at the display).
    display.SetTextHandler("QSP", answers);
    display.UpdateState([](SimDisplayState& s) { s.values["QSP:LDM"] = "1"; });
    reload();
    EXPECT_EQ(device.GetLocalDimmingState(), 1);
    refuse();
    reload();
    EXPECT_FALSE(device.GetLocalDimmingState());

    ASSERT_EQ(control.SetLocalDimming(&device, 0), 0);
    EXPECT_EQ(device.Close(), 0);
    EXPECT_FALSE(device.GetLocalDimmingState());
    device.ClearAllSettings();
    EXPECT_FALSE(device.GetLocalDimmingState());
}

}  // namespace

// What the multi-input page and Load all send is filed as a read of the display gives it back:
// a picture in picture or by picture chosen with four sub-windows holds the two it sends, and a
// switch-off (the page's "MDC:MSC0KEP", or the "MDC:0" that Load all sends before each input's
// aspect) type 0 with the sub-windows of the mode that was on. The display, asked afresh, agrees.
TEST(PellarSettingsOverLan, MultiInputIsFiledAsTheDisplayReportsIt)
{
    for (const int type : {24, 21}) {
        SCOPED_TRACE(type);
        ScopedModelType modelType(type);
        ScopedConnectionMode mode(kConnectionModeLan);
        CPellarDisplayDevice device(type, 34);
        const auto wall = ConnectToSimDisplay(device, type == 24 ? "127.0.47.3" : "127.0.47.4", type);
        ASSERT_TRUE(wall);
        CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
        std::vector<int> inputs;
        device.ListInputCodes(inputs);
        ASSERT_GE(inputs.size(), 4u);
        const std::vector<int> four{inputs[2], inputs[0], inputs[3], inputs[1]};
        // Each setting chosen, then switched off by the page or by Load all's bare frame.
        for (const int chosen : {1, 3, 7}) {
            for (const bool bare : {false, true}) {
                SCOPED_TRACE(std::to_string(chosen) + (bare ? " MDC:0" : " MDC:MSC0KEP"));
                ASSERT_EQ(control.SetMultiInput(&device, MultiInputInfo{chosen, four, 2}), 0);
                MultiInputInfo read;
                ASSERT_EQ(control.GetMultiInput(&device, &read), 0);
                EXPECT_EQ(read.type, chosen);
                EXPECT_EQ(read.sources.size(), chosen == 1 ? 4u : 2u);
                EXPECT_EQ(device.GetMultiInputInfo(), read);

                if (bare) {
                    // As Load all sends and files it.
                    CommandInfoList list;
                    ASSERT_EQ(AppendPellarFrame(&device, list, BuildSetMultiScreenOffCommand), 0);
                    ASSERT_EQ(list.size(), 1u);
                    list[0].replyLength = kCommandFrameCapacity;
                    ASSERT_EQ(GetDisplayCommandManager().SendCommand(&list[0], &device, true), 0);
                    ASSERT_GE(list[0].result, 0);
                    control.CheckCommandInfo(&list[0]);
                    ASSERT_EQ(control.ApplyCommandInfo(&device, list[0]), 0);
                } else {
                    ASSERT_EQ(control.SetMultiInput(&device, MultiInputInfo{0, {inputs[1], inputs[1]}, 0}), 0);
                }
                const MultiInputInfo off{0, read.sources, read.sound};
                MultiInputInfo after;
                ASSERT_EQ(control.GetMultiInput(&device, &after), 0);
                EXPECT_EQ(after, off);
                EXPECT_EQ(device.GetMultiInputInfo(), off);
            }
        }
        // A display whose multi-screen is off while the mode's own reply still says on shows one
        // input: the read says off, with the mode's sub-windows.
        wall->Display(0).UpdateState([](SimDisplayState& s) {
            s.values["QDC:MSC"] = "0PIP";
            s.values["QDC:PIP"] = "11HM2HM1IN1";
        });
        MultiInputInfo stale;
        ASSERT_EQ(control.GetMultiInput(&device, &stale), 0);
        EXPECT_EQ(stale, (MultiInputInfo{0, {GetInputCodeNumber("HM2"), GetInputCodeNumber("HM1")}, 7}));
        device.Close();
    }
}
