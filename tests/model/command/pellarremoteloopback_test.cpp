// Remote keys, colour matching and measurement commands against the simulated display: over an
// RS-232C chain on a pseudo-terminal (display ID 3) and over LAN on loopback (block 127.0.57.x).

#include "tests/model/command/pellartestsupport.h"

#include "sim/simdisplaywall.h"

#include <cstdlib>
#include <memory>

namespace {

// Turns a literal into the byte form in which the simulated display records frames, so whole
// frames can be compared, start and end marks included.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Connects a real device object to one simulated display through a pseudo-terminal, so commands
// pass through the actual serial path. SetUp starts the wall, points the port variable at it,
// opens the port and presets ID, input, picture mode and colour temperature. Tests can then look
// at both ends: the frames and state of the display, and the values stored in the device.
class PellarRemoteOverSerial : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimWallConfig config;
        config.lan = false;
        config.serial = true;
        config.modelType = 10;
        config.firstId = 3;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        // Makes port number 57 lead to the pseudo-terminal. The path exists only once the wall has
        // started, and the variable must be set before OpenSerial looks for the port.
        setenv("QUILVANE_COM57", m_wall->Chain()->SlavePath().c_str(), 1);
        ASSERT_EQ(m_device.OpenSerial(SerialPortSettings{57, kDisplayReplyTimeoutMs}), 0);
        m_device.SetDisplayId(3);
        m_device.SelectInput(GetInputFamilyBase(GetInputFamily()));
        m_device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
        m_device.SetColorTemperature(259);
    }
    void TearDown() override
    {
        // The device lets go of the port while the wall still exists, since members are destroyed
        // after TearDown. The variable is removed because the environment is shared by all tests
        // of the process.
        m_device.Close();
        unsetenv("QUILVANE_COM57");
    }
    CSimDisplay& Display() { return m_wall->Display(0); }

    // Declaration order matters: model type, connection mode and clock are in force before the
    // device is built, and the log needs the finished device. Destruction runs the other way, so
    // the device goes before the wall it talks to.
    ScopedModelType m_modelType{10};
    ScopedConnectionMode m_mode{kConnectionModeRs232c};
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    CPellarDisplayDevice m_device{10, 31};
    CapturedLog m_log{{&m_device}};
    CDisplayCommandControlPellarEx& m_control = theDisplayCommandControlPellar;
};

TEST_F(PellarRemoteOverSerial, VolumeKeyAndRecallAreExactlyTheAddressedFrames)
{
    EXPECT_EQ(m_control.PressRemoteVolumeKey(&m_device, 1), 0);
    EXPECT_EQ(m_control.Recall(&m_device), 0);
    const auto received = Display().Received();
    ASSERT_EQ(received.size(), 2u);
    // The literal is split after \x02 because the A of AD94 is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ(received[0], Bytes("\x02" "AD94;RAD:003;ZRM:A30002\x03"));
    EXPECT_EQ(received[1], Bytes("\x02" "AD94;RAD:003;DDS\x03"));
    EXPECT_EQ(Display().State().values.at("ZRM"), "A30002");
}

TEST_F(PellarRemoteOverSerial, FineDriveReachesTheDisplayAndIsStored)
{
    EXPECT_EQ(m_control.SetRedDriveFine(&m_device, 300), 0);
    // Fine and coarse drive are one value at two scales: "0150" fine is 300 coarse.
    EXPECT_EQ(Display().Received().back(), Bytes("\x02" "AD94;RAD:003;VWB:RGN0150\x03"));
    // The simulator files the value under the query name at the coarse scale, so the coarse read
    // below gets 300 although 0150 was sent.
    EXPECT_EQ(Display().State().values.at("QWB:RGN"), "300");
    EXPECT_EQ(m_device.GetGainR(), 300);
    int drive = 0;
    EXPECT_EQ(m_control.GetRedDrive(&m_device, &drive), 0);
    EXPECT_EQ(drive, 300);
    EXPECT_EQ(m_control.SetRedCutoffFine(&m_device, 0), 0);
    // The cut-off is kept with three digits, and the lowest value 0 is written as 000 rather than
    // left out.
    EXPECT_EQ(Display().State().values.at("QWB:RBS"), "000");
    EXPECT_EQ(m_log.Lines().size(), 0u);
}

TEST_F(PellarRemoteOverSerial, ColorMatchingValuesRoundTripPerColour)
{
    EXPECT_EQ(m_control.SetColorMatchingValue(&m_device, 2, 10, 20, 2048), 0);
    // Negative components must keep their sign on the way out and back.
    EXPECT_EQ(m_control.Set6SegmentColorValue(&m_device, 4, -300, 12, -7), 0);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(m_control.GetColorMatchingValue(&m_device, 2, &a, &b, &c), 0);
    EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{10, 20, 2048}));
    EXPECT_EQ(m_control.Get6SegmentColorValue(&m_device, 4, &a, &b, &c), 0);
    EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{-300, 12, -7}));
    // Colour 0 was not written here, so 2048 is what the display started with. Had the write to
    // colour 2 reached the wrong colour, 10 would come back.
    EXPECT_EQ(m_control.GetColorMatchingValue(&m_device, 0, &a, &b, &c), 0);
    EXPECT_EQ(a, 2048);
}

TEST_F(PellarRemoteOverSerial, RawCommandAnswersWithoutPrefixOrFraming)
{
    std::string reply;
    EXPECT_EQ(m_control.SendRawCommand(&m_device, "QPW", &reply), 0);
    // The answer begins with the command name, so the start mark has been removed, whereas the
    // frame sent still carries the address prefix.
    EXPECT_EQ(reply.substr(0, 4), "QPW:");
    EXPECT_EQ(Display().Received().back(), Bytes("\x02" "AD94;RAD:003;QPW\x03"));
}

TEST(PellarMeasureOverLan, PatternAndCalibrationBracketReachTheDisplay)
{
    ScopedModelType modelType(10);
    ScopedConnectionMode mode(kConnectionModeLan);
    CPellarDisplayDevice device(10, 32);
    SimWallConfig config;
    config.firstAddress = "127.0.57.1";
    // Port 0 lets the system choose a free one; the device must therefore be given the port read
    // back from the started wall.
    config.port = 0;
    config.udpPort = -1;
    config.modelType = 10;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    ConnectionSettings settings;
    settings.SetLan("127.0.57.1", wall.Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    ASSERT_EQ(device.OpenLan(settings), 0);

    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    EXPECT_EQ(control.StartCalibration(&device), 0);
    EXPECT_EQ(control.SetPattern(&device, true, 1023, 512, 0), 0);
    EXPECT_EQ(control.EndCalibration(&device), 0);
    // Model type 10 has no long-life mode: the display refuses the query.
    int longLife = 7;
    EXPECT_EQ(control.GetLongLifeMode(&device, &longLife), kCommandErr1);
    // A refused query leaves the caller's value as it was.
    EXPECT_EQ(longLife, 7);
    EXPECT_EQ(wall.Display(0).State().values.at("$SP"), "PTN1102305120000");
    const auto received = wall.Display(0).Received();
    // Start, pattern, end and the refused query: a refusal is not followed by a second attempt.
    ASSERT_EQ(received.size(), 4u);
    const std::string first(received[0].begin(), received[0].end());
    // Looks for the command within the frame only, so the test does not depend on what surrounds
    // it over LAN.
    EXPECT_NE(first.find("VWB:CAL1"), std::string::npos);
    device.Close();
}

}  // namespace
