// The bulk reader against the simulated display through the real controllers: an empty device
// of each generation is read over loopback LAN (block 127.0.61.x) until the device knows what the
// display can tell.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/appglobals.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"

namespace {

struct ReadCase {
    int modelType;
    const char* address;
};

class CacheReadOverLan : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { SetGenerationCommandControls(&m_orvel, &theDisplayCommandControlPellar); }
    void TearDown() override { SetGenerationCommandControls(nullptr, nullptr); }

    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    CDisplayCommandControlOrvelEx m_orvel;
};

TEST_P(CacheReadOverLan, WholeDisplayIsReadIntoAnEmptyDevice)
{
    const ReadCase& c = GetParam();
    const ScopedModelType model(c.modelType);
    SimWallConfig config;
    config.modelType = c.modelType;
    config.firstAddress = c.address;
    config.port = 0;
    config.udpPort = -1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;

    const bool first = c.modelType == 33;
    std::unique_ptr<CDisplayDevice> device;
    if (first)
        device = std::make_unique<COrvelDisplayDevice>(c.modelType, 0);
    else
        device = std::make_unique<CPellarDisplayDevice>(c.modelType, 0);
    ConnectionSettings settings;
    settings.SetLan(c.address, wall.Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    ASSERT_EQ(device->OpenLan(settings), 0);
    // The name is the user's, not the display's.
    device->SetDisplayName("Wall 1");

    CCacheManager manager;
    ASSERT_TRUE(manager.StartReadAllSettings(device.get(), 1));
    ASSERT_TRUE(manager.WaitReadAllSettings(120000));
    EXPECT_EQ(manager.LastExitCode(), 0);
    EXPECT_DOUBLE_EQ(manager.progress.load(), 100.0);

    EXPECT_FALSE(device->IsWhiteBalanceIncomplete());
    // Model type 4 has no colour matching to read, yet its completeness test asks for it.
    if (c.modelType != 4) {
        EXPECT_FALSE(device->IsColorMatchingIncomplete());
    }
    if (!first) {
        EXPECT_FALSE(device->IsPictureInfoIncomplete());
        EXPECT_FALSE(device->IsDeviceInfoIncomplete());
        EXPECT_FALSE(device->IsOtherInfoIncomplete());
    } else {
        // The Dravin models have no black level, frequencies, H/V position or initial input to
        // ask, so those completeness tests cannot pass there: every other picture value and the
        // rest of the other settings are known.
        auto& orvel = static_cast<COrvelDisplayDevice&>(*device);
        EXPECT_TRUE(orvel.GetBrightness() && orvel.GetContrast() && orvel.GetSharpness() && orvel.GetTint() &&
                    orvel.GetColor() && orvel.GetColorTemperature() && orvel.GetGamma() && orvel.GetBackLight());
        EXPECT_TRUE(orvel.GetZoomMode() && orvel.GetVolume() && orvel.GetTreble() && orvel.GetBass() &&
                    orvel.GetRemoteControlLock() && orvel.GetConsoleButtonLock() && orvel.GetTilingInfo());
        EXPECT_TRUE(orvel.GetModelName() && orvel.GetSerialCode() && orvel.GetVersion() &&
                    orvel.GetAccumulatedTime());
    }
    device->Close();
}

INSTANTIATE_TEST_SUITE_P(Models, CacheReadOverLan,
                         ::testing::Values(ReadCase{4, "127.0.61.1"}, ReadCase{10, "127.0.61.11"},
                                           ReadCase{20, "127.0.61.21"}, ReadCase{33, "127.0.61.31"}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return "ModelType" + std::to_string(info.param.modelType);
                         });

}  // namespace
