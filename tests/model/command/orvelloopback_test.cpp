// The first-generation controller against the simulated display: the bytes that reach the
// display over loopback TCP (block 127.0.41.x) and over a pseudo-terminal, and the values that
// come back.

#include <cstdlib>
#include <memory>

#include "control/commandresult.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/model/command/orveltestsupport.h"

namespace {

// Runs the controller through a real device connection to a simulated wall, so a test can check
// the returned values, the bytes the display received and the display's own state. A test calls
// StartLan or StartSerial first; these set the model type, start the wall, open the device and
// then give it its display ID.
class OrvelLoopback : public ::testing::Test {
protected:
    void StartLan(int modelType, const std::string& address)
    {
        m_model = std::make_unique<ScopedModelType>(modelType);
        SimWallConfig config;
        config.modelType = modelType;
        config.firstAddress = address;
        // With port 0 the real port is known after the wall has started, which is why the
        // connection settings are filled in later from Endpoint(0).
        config.port = 0;
        config.udpPort = -1;
        StartWall(config);
        device = std::make_unique<COrvelDisplayDevice>(modelType, kSerial);
        ConnectionSettings settings;
        settings.SetLan(address, m_wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
        ASSERT_EQ(device->OpenLan(settings), 0);
        device->SetDisplayId(1);
    }

    void StartSerial(int modelType, int displayId)
    {
        m_model = std::make_unique<ScopedModelType>(modelType);
        SimWallConfig config;
        config.modelType = modelType;
        // Two displays share the chain, so a test can address one and check that the other stayed
        // untouched.
        config.count = 2;
        config.lan = false;
        config.serial = true;
        StartWall(config);
        // The variable has to hold the pseudo-terminal's path before OpenSerial is called for port
        // 8. m_serialSet tells TearDown to remove it again, so later tests do not pick up a stale
        // path.
        setenv("QUILVANE_COM8", m_wall->Chain()->SlavePath().c_str(), 1);
        m_serialSet = true;
        device = std::make_unique<COrvelDisplayDevice>(modelType, kSerial);
        ASSERT_EQ(device->OpenSerial(SerialPortSettings{8, kDisplayReplyTimeoutMs}), 0);
        device->SetDisplayId(displayId);
    }

    void TearDown() override
    {
        // The device is declared before m_wall, and members are destroyed in reverse order, so
        // without this reset the wall would go away while the device was still connected to it.
        device.reset();
        if (m_serialSet)
            unsetenv("QUILVANE_COM8");
    }

    CSimDisplay& Display(size_t index) { return m_wall->Display(index); }

    CDisplayCommandControlOrvelEx control;
    CommandLogRecorder log;
    std::unique_ptr<COrvelDisplayDevice> device;
    std::unique_ptr<CSimDisplayWall> m_wall;

private:
    void StartWall(const SimWallConfig& config)
    {
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
    }

    // The clock has to be declared ahead of the ScopedClock that refers to it, so that it is built
    // first and destroyed last.
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    std::unique_ptr<ScopedModelType> m_model;
    bool m_serialSet = false;
};

}  // namespace

TEST_F(OrvelLoopback, SettingsRoundTripOverLan)
{
    StartLan(1, "127.0.41.1");
    // These selections change the device object and send nothing, as the list of received frames
    // below shows.
    device->SelectInput(4);
    device->SelectPictureMode(1);

    EXPECT_EQ(control.SetVideoParameters(device.get(), 50, 30, 20, 10, 40, 1), 0);
    int b = 0;
    int c = 0;
    int s = 0;
    int t = 0;
    int k = 0;
    // The result is the reply's length byte, 5 data bytes plus 3. Success here is a value that is
    // not negative, not plain 0.
    EXPECT_EQ(control.GetVideoParameters(device.get(), &b, &c, &s, &t, &k), 8);
    EXPECT_EQ((std::vector<int>{b, c, s, t, k}), (std::vector<int>{50, 30, 20, 10, 40}));

    EXPECT_EQ(control.SetInput(device.get(), 5, false), 0);
    int input = 0;
    EXPECT_EQ(control.GetInput(device.get(), &input), 0);
    EXPECT_EQ(input, 5);

    tagTilingInfo tiling;
    tiling.enable = 1;
    tiling.position = 6;
    tiling.vDisplays = 2;
    tiling.hDisplays = 3;
    EXPECT_EQ(control.SetMultiDisplaySetup(device.get(), tiling), 0);
    tagTilingInfo read;
    EXPECT_EQ(control.GetMultiDisplaySetup(device.get(), &read), 0);
    EXPECT_EQ(read, tiling);

    EXPECT_EQ(control.SetUserInputControl(device.get(), 1, 0), 0);
    int remote = -1;
    int buttons = -1;
    EXPECT_EQ(control.GetUserInputControl(device.get(), &remote, &buttons), 0);
    EXPECT_EQ(remote, 1);
    EXPECT_EQ(buttons, 0);

    EXPECT_EQ(control.StartCalibration(device.get()), 0);
    EXPECT_EQ(control.PowerOff(device.get()), 0);
    int power = 0;
    EXPECT_EQ(control.GetPowerState(device.get(), &power), 0);
    EXPECT_EQ(power, 1);

    // After the video-parameters change, video parameters 2 (the factory 9300K, gamma 2.2, black
    // level 50) are read back and written again.
    EXPECT_TRUE(SameFrames({Request(1, 0x32, {50, 40, 30, 20, 10}), Request(1, 0x53), Request(1, 0x52, {6, 4, 50}),
                            Request(1, 0x33),
                            Request(1, 0xAC, {0x09, 0x01, 0x01, 0x00}), Request(1, 0xAD),
                            Request(1, 0x22, {1, 0, 6, 8}), Request(1, 0x23), Request(1, 0x1C, {2}), Request(1, 0x1D),
                            Request(1, 0xE0, {0x46, 0x08, 0x00}), Request(1, 0x18, {1}), Request(1, 0x19)},
                           Display(0).Received()));
    EXPECT_EQ(device->GetLocalDimmingState(), 1);
    EXPECT_EQ(device->GetCurrentInput()->code, 5);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(OrvelLoopback, DisplayRefusalsAreLoggedOnceOverLan)
{
    StartLan(2, "127.0.41.2");
    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    fault.binaryStatus = 3;
    // The fault covers one reply, so it has to be set again before the second call. That call
    // reuses the struct with a new kind, and the two failures must leave exactly two log entries.
    fault.times = 1;
    Display(0).SetFault(fault);
    EXPECT_EQ(control.SetVolume(device.get(), 30), kCommandStandby);
    EXPECT_FALSE(device->GetVolume().has_value());
    fault.kind = SimFaultKind::Malformed;
    Display(0).SetFault(fault);
    int volume = 0;
    EXPECT_EQ(control.GetVolume(device.get(), &volume), kCommandBinaryMalformed);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].result, kCommandStandby);
    EXPECT_EQ(log.entries[1].result, kCommandBinaryMalformed);
    EXPECT_EQ(log.entries[1].serialNumber, kSerial);
}

TEST_F(OrvelLoopback, DravinSettingsOverRs232cReachTheAddressedDisplay)
{
    StartSerial(33, 2);
    device->SelectInput(4);
    device->SelectPictureMode(6);
    device->SetColorTemperature(9);

    EXPECT_EQ(control.SetPictureStyle(device.get(), 12), 0);
    int mode = 0;
    EXPECT_EQ(control.GetPictureStyle(device.get(), &mode), 0);
    EXPECT_EQ(mode, 12);
    // Model 33 sends the gains and drops the offsets 1, 2, 3: the 0x36 request has three data
    // bytes, and the device's red offset is 0 afterwards.
    EXPECT_EQ(control.SendColorTempRgb(device.get(), 9, ColorRecord{0, 10, 20, 30}, ColorRecord{0, 1, 2, 3}), 0);
    ColorRecord gains{};
    EXPECT_EQ(control.GetColorGain(device.get(), &gains), 0);
    EXPECT_EQ(gains, (ColorRecord{0, 10, 20, 30}));
    EXPECT_EQ(control.SetTestPattern(device.get(), 1, 16, 1.0F), 0);

    const std::vector<Bytes> expected = {Request(2, 0x64, {6}), Request(2, 0x65), Request(2, 0x36, {10, 20, 30}),
                                         Request(2, 0x37), Request(2, 0x0A, {11})};
    EXPECT_TRUE(SameFrames(expected, m_wall->Chain()->Received()));
    // The style request, sent to ID 2, must show up in the second display's state and not in the
    // first's, although both sit on the same line.
    EXPECT_EQ(Display(1).State().values.count("bin:64"), 1u);
    EXPECT_EQ(Display(0).State().values.count("bin:64"), 0u);
    EXPECT_EQ(device->GetOffsetR(), 0);
    EXPECT_TRUE(log.entries.empty());
}
