// The second-generation controller against the simulated display: over an RS-232C chain on a
// pseudo-terminal (display ID 5) and over LAN on loopback (block 127.0.31.x).

#include "tests/model/command/pellartestsupport.h"

#include "model/displaydevicemanager.h"
#include "sim/simdisplaywall.h"

#include <cstdlib>
#include <memory>

namespace {

// Exercises the controller end to end against a simulated display instead of scripted replies. The
// serial fixture starts the simulator on a pseudo-terminal and opens the device on it; the LAN
// tests start one on loopback through a helper. Results are checked on both sides: return codes
// and stored values at the controller, received frames and state at the simulator. The simulator
// has to be started before the device is opened, since the port or terminal path is known only
// then. The last test also wires up the global message manager to check a complete log line.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// One simulated model-5 display on its own loopback address; the device is connected to it.
std::unique_ptr<CSimDisplayWall> StartLanDisplay(const std::string& address, CDisplayDevice& device)
{
    SimWallConfig config;
    config.firstAddress = address;
    // Port 0 lets the system pick a free port, which is why the real number is read from the
    // endpoint after Start.
    config.port = 0;
    config.udpPort = -1;
    config.modelType = 5;
    auto wall = std::make_unique<CSimDisplayWall>(config);
    std::string error;
    // A fatal ASSERT cannot be used here because the function returns a value.
    EXPECT_TRUE(wall->Start(error)) << error;
    ConnectionSettings settings;
    settings.SetLan(address, wall->Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    EXPECT_EQ(device.OpenLan(settings), 0);
    // The caller has to keep the returned object for as long as it talks to the display.
    return wall;
}

class PellarOverSerial : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimWallConfig config;
        config.lan = false;
        config.serial = true;
        config.modelType = 5;
        // Must equal the ID given to the device below, because requests on the chain are addressed
        // by it.
        config.firstId = 5;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        // Ties COM port 23 to the simulator's terminal. It has to be set before OpenSerial looks
        // for the port.
        setenv("QUILVANE_COM23", m_wall->Chain()->SlavePath().c_str(), 1);
        ASSERT_EQ(m_device.OpenSerial(SerialPortSettings{23, kDisplayReplyTimeoutMs}), 0);
        m_device.SetDisplayId(5);
        // Picture values are stored for the selected input and mode, so both are chosen before a
        // test sets or reads any.
        m_device.SelectInput(GetInputFamilyBase(GetInputFamily()));
        m_device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));
    }
    void TearDown() override
    {
        // Closes the port while the simulator still exists; the wall is destroyed later with the
        // fixture's members. Removing the variable keeps the mapping from reaching later tests in
        // the same process.
        m_device.Close();
        unsetenv("QUILVANE_COM23");
    }
    CSimDisplay& Display() { return m_wall->Display(0); }

    ScopedModelType m_modelType{5};
    ScopedConnectionMode m_mode{kConnectionModeRs232c};
    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    // Declared before the device, so it is destroyed after it.
    std::unique_ptr<CSimDisplayWall> m_wall;
    CPellarDisplayDevice m_device{5, 21};
    CapturedLog m_log{{&m_device}};
    CDisplayCommandControlPellarEx& m_control = theDisplayCommandControlPellar;
};

TEST_F(PellarOverSerial, BacklightQueryIsExactlyTheAddressedFrame)
{
    int value = 0;
    const int result = m_control.GetBackLight(&m_device, &value);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(value, 50);
    const auto received = Display().Received();
    // A count of one also shows that opening the port and selecting input and mode sent nothing to
    // the display.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], Bytes("\x02" "AD94;RAD:005;QPC:BLT\x03"));
}

TEST_F(PellarOverSerial, BacklightRepliesOfTheDisplay)
{
    struct Case {
        const char* stored;
        int result;
        int value;
        // The stored text becomes the value part of the reply: DEF reads as -1, 100 as 100, and 05
        // has only two characters and fails with -700.
        size_t lines;
    } const cases[] = {{"DEF", 0, -1, 0}, {"05", -700, 0, 1}, {"100", 0, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Display().UpdateState([&](SimDisplayState& s) { s.values["QPC:BLT"] = c.stored; });
        int value = 0;
        const int result = m_control.GetBackLight(&m_device, &value);
        EXPECT_EQ(result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(m_log.Lines().size(), c.lines);
    }
}

TEST_F(PellarOverSerial, SetThenReadBackThroughTheDisplay)
{
    EXPECT_EQ(m_control.SetBackLight(&m_device, 40), 0);
    EXPECT_EQ(m_device.GetBackLight(), 40);
    // The simulator keeps the value of the set command under the key of the query, with the three
    // digits as sent.
    EXPECT_EQ(Display().State().values.at("QPC:BLT"), "040");
    // 261 travels as DC and enhance level 1 as 2, so reading back the same numbers checks that
    // setter and getter use matching conversions.
    EXPECT_EQ(m_control.SetGamma(&m_device, 261), 0);
    int value = 0;
    const int gamma = m_control.GetGamma(&m_device, &value);
    EXPECT_EQ(gamma, 0);
    EXPECT_EQ(value, 261);
    EXPECT_EQ(m_control.SetEnhanceLevel(&m_device, 1), 0);
    const int level = m_control.GetEnhanceLevel(&m_device, &value);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(value, 1);
}

TEST_F(PellarOverSerial, DisplayIdOver100SendsNothing)
{
    // The connection is open, so the empty list of received frames comes from the refused address
    // and not from a missing link.
    m_device.SetDisplayId(101);
    int value = 0;
    const int result = m_control.GetBackLight(&m_device, &value);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(Display().Received().empty());
    EXPECT_EQ(m_log.Lines().size(), 1u);
}

TEST_F(PellarOverSerial, IdentityAndPower)
{
    Display().UpdateState([](SimDisplayState& s) { s.values["QSN"] = "        "; });
    std::string text;
    EXPECT_EQ(m_control.GetSerialNumber(&m_device, &text), 0);
    EXPECT_EQ(text, "--------");
    EXPECT_EQ(m_control.GetDisplayId(&m_device, &text), 0);
    EXPECT_EQ(text, "5");
    // Both 0 and 1 are successes of GetModelName; only negative results are failures.
    EXPECT_GE(m_control.GetModelName(&m_device, &text), 0);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(m_control.PowerOff(&m_device), 0);
    EXPECT_EQ(Display().State().power, 1);
    int state = 0;
    EXPECT_EQ(m_control.GetPowerState(&m_device, &state), 0);
    EXPECT_EQ(state, 1);
    // The name of nine bytes is refused before sending. The next call shows that the refusal does
    // not disturb later commands.
    EXPECT_EQ(m_control.SetDisplayName(&m_device, "ABCDEFGHI"), -1);
    EXPECT_EQ(m_control.SetDisplayName(&m_device, "Wall 1"), 0);
    EXPECT_EQ(m_control.GetDisplayName(&m_device, &text), 0);
    EXPECT_EQ(text, "Wall 1");
}

TEST_F(PellarOverSerial, ErrorReplyIsReturnedAndLoggedOnce)
{
    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    fault.errorWord = "ERR3";
    // The fault applies to one reply only, so it hits the SetContrast call below.
    fault.times = 1;
    Display().SetFault(fault);
    EXPECT_EQ(m_control.SetContrast(&m_device, 30), -712);
    EXPECT_FALSE(m_device.GetContrast().has_value());
    // Comparing the whole list proves two things at once: the wording of the line and that there
    // is exactly one. The expected prefix is built from the ID alone, with no name and no address.
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{CMessageManager::FormatLinePrefix({std::nullopt, 5, std::nullopt}) +
                                                      " " + TextByKey("Error.Pellar.SetContrast") + " " +
                                                      TextByKey("Error.Pellar.Error3")});
}

TEST(PellarOverLan, QueriesAndSetsWithoutPrefix)
{
    ScopedModelType modelType(5);
    ScopedConnectionMode mode(kConnectionModeLan);
    CPellarDisplayDevice device(5, 22);
    // No display ID is set on this device, which is why its frames carry no "AD94;" part.
    const auto wall = StartLanDisplay("127.0.31.1", device);
    device.SelectInput(GetInputFamilyBase(GetInputFamily()));
    device.SelectPictureMode(GetPictureModeFamilyBase(GetPictureModeFamily()));

    CDisplayCommandControlPellarEx& control = theDisplayCommandControlPellar;
    EXPECT_EQ(control.SetSharpness(&device, 20), 0);
    int value = 0;
    const int result = control.GetSharpness(&device, &value);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(value, 20);
    const auto received = wall->Display(0).Received();
    ASSERT_EQ(received.size(), 2u);
    // Index 0 is the set command and index 1 the query.
    const std::string last(received[1].begin(), received[1].end());
    EXPECT_NE(last.find("QPC:SHP"), std::string::npos);
    EXPECT_EQ(last.find("AD94;"), std::string::npos);
    // The wall is declared after the device and so goes away first; closing here ends the
    // connection while the simulator still runs.
    device.Close();
}

}  // namespace

namespace {

TEST(PellarOverLan, FailureLineNamesTheDisplayAndItsAddress)
{
    ScopedModelType modelType(5);
    ScopedConnectionMode mode(kConnectionModeLan);
    FakeClock clock;
    // The third number is the day of the week and does not appear in the line; the 5 after it is
    // the day of the month.
    clock.SetLocalTime(LocalTime{2024, 3, 2, 5, 14, 7, 9, 0});
    ScopedClock scopedClock(clock);
    CDisplayDeviceManager devices;
    CDisplayDevice* device = devices.AppendDevice(devices.CreateDevice(5));
    // A fatal check may stand here because nothing has been attached to the global message manager
    // yet.
    ASSERT_NE(device, nullptr);
    const auto wall = StartLanDisplay("127.0.31.2", *device);
    // With a name set, the line shows the name followed by the address in brackets, not the ID.
    device->SetDisplayName("Lobby");

    LineSink sink;
    LoadStringTable(GetStringTableFolder());
    InstallCommandResultLog(theMessageManager, devices);
    theMessageManager.SetTargetWindow(&sink);
    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    fault.errorWord = "ERR1";
    fault.times = 1;
    wall->Display(0).SetFault(fault);
    const int result = theDisplayCommandControlPellar.PowerOn(device);
    // The message manager is global while the sink and the device list are local, so all three
    // hooks are removed before the test ends. The line already posted can still be taken
    // afterwards.
    theMessageManager.SetTargetWindow(nullptr);
    theMessageManager.SetDeviceLookup(nullptr);
    theMessageManager.SetCommandDescriber(nullptr);

    // ERR1 maps to -710, as ERR3 maps to -712 in the serial test.
    EXPECT_EQ(result, -710);
    std::string line;
    ASSERT_TRUE(theMessageManager.TakeLine(&line));
    EXPECT_EQ(line, "2024/03/05 14:07:09 Lobby (127.0.31.2) " + TextByKey("Error.Pellar.PowerOn") + " " +
                        TextByKey("Error.Pellar.Error1"));
    // Nothing more is waiting, so one failure produced one line.
    EXPECT_FALSE(theMessageManager.TakeLine(&line));
    device->Close();
}

}  // namespace
