// A first-generation calibration bracket with a gamma table, through the real controller over
// loopback TCP (block 127.0.58.x): what the simulated display holds afterwards is the table that
// was sent.

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "model/calculatecalibrationorvel.h"
#include "model/calibrationsensorcontrol.h"
#include "model/command/orvelcommandsupport.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/model/command/orveltestsupport.h"

namespace {

// The calibration's first-generation commands on the first-generation controller; the
// second-generation ones are not reached by this calculator.
class OrvelCalibrationPort final : public ICalibrationDisplayPort {
public:
    // Keeps only a reference, so the controller has to outlive the port.
    explicit OrvelCalibrationPort(CDisplayCommandControlOrvelEx& control) : m_control(control) {}

    int GetVideoParameters(CDisplayDevice* d, int* b, int* c, int* s, int* t, int* col) override
    {
        return m_control.GetVideoParameters(d, b, c, s, t, col);
    }
    int SetVideoParameters(CDisplayDevice* d, int b, int c, int s, int t, int col, int option) override
    {
        return m_control.SetVideoParameters(d, b, c, s, t, col, option);
    }
    int SetVideoParameters2(CDisplayDevice* d, int ct, int gamma, int black) override
    {
        return m_control.SetVideoParameters2(d, ct, gamma, black);
    }
    int SendColorTempRgb(CDisplayDevice* d, int ct, const WhiteBalanceValues& g, const WhiteBalanceValues& o) override
    {
        // The controller takes four-field records, so both sets of values are repacked with a
        // leading 0.
        return m_control.SendColorTempRgb(d, ct, ColorRecord{0, g.R, g.G, g.B}, ColorRecord{0, o.R, o.G, o.B});
    }
    int SetGammaTable(CDisplayDevice* d, int gamma) override { return m_control.SetGammaTable(d, gamma); }
    int GetVideoParameters2(CDisplayDevice* d, int* ct, int* gamma, int* black) override
    {
        return m_control.GetVideoParameters2(d, ct, gamma, black);
    }
    int SendGammaTableData(CDisplayDevice* d, uint16_t position, uint16_t count, const uint16_t* values) override
    {
        return m_control.SendGammaTableData(d, position, count, values);
    }
    int StartCalibration(CDisplayDevice* d) override { return m_control.StartCalibration(d); }
    int EndCalibration(CDisplayDevice* d) override { return m_control.EndCalibration(d); }
    // Raw request bytes are wrapped in a command record with result 0 before sending, and the
    // caller gets the send's own return value.
    int SendCommand(CDisplayDevice* d, const std::vector<uint8_t>& request) override
    {
        _CommandInfo record;
        Fill(record, request, 0);
        return SendOrvelRecord(record, *d, 0);
    }
    // The record sent earlier is not kept, so it is built again from the same bytes, this time
    // with the result the calculator passes in.
    void LogCommandResult(CDisplayDevice* d, const std::vector<uint8_t>& request, int result) override
    {
        _CommandInfo record;
        Fill(record, request, result);
        LogOrvelFailure(*d, record);
    }

    // From here on each command answers -1 and leaves its out parameters unwritten. If the
    // calculator came to call one, it would get a nonzero code instead of a success that never
    // reached the display.
    int SetBackLight(CDisplayDevice*, int) override { return -1; }
    int SetPattern(CDisplayDevice*, int, int, int, int) override { return -1; }
    int SetGamma(CDisplayDevice*, int) override { return -1; }
    int SetColorTemperature(CDisplayDevice*, int) override { return -1; }
    int SetRedDrive(CDisplayDevice*, int) override { return -1; }
    int SetGreenDrive(CDisplayDevice*, int) override { return -1; }
    int SetBlueDrive(CDisplayDevice*, int) override { return -1; }
    int SetRedCutoff(CDisplayDevice*, int) override { return -1; }
    int SetGreenCutoff(CDisplayDevice*, int) override { return -1; }
    int SetBlueCutoff(CDisplayDevice*, int) override { return -1; }
    int SetQXRBeginEnd(CDisplayDevice*, int) override { return -1; }
    int SuspendDisturbingFeatures(CDisplayDevice*, int*) override { return -1; }
    int RestoreDisturbingFeatures(CDisplayDevice*) override { return -1; }
    int SetTestPattern(CDisplayDevice*, int, int, float) override { return -1; }
    int GetPictureMode(CDisplayDevice*, int*) override { return -1; }
    int SetPictureMode(CDisplayDevice*, int) override { return -1; }
    int SetInput(CDisplayDevice*, int, int) override { return -1; }
    int GetGamma(CDisplayDevice*, int*) override { return -1; }
    int GetColorTemperature(CDisplayDevice*, int*) override { return -1; }
    int SetLocalDimming(CDisplayDevice*, int) override { return -1; }
    int SetOnScreenDisplay(CDisplayDevice*, int) override { return -1; }
    int GetBackLight(CDisplayDevice*, int*) override { return -1; }
    int ClearOnScreenDisplay(CDisplayDevice*) override { return -1; }
    int AddressCommand(CDisplayDevice*, std::vector<uint8_t>&) override { return -1; }

private:
    // Shared by sending and logging, so both see the same record for the same bytes. The record is
    // prepared first, and the bytes, length and result are laid over it afterwards.
    static void Fill(_CommandInfo& record, const std::vector<uint8_t>& request, int result)
    {
        PrepareCommandInfo(record);
        // A request longer than the record's buffer is cut to fit, and requestLength then gives
        // the copied length, not the original one.
        const size_t length = std::min(request.size(), record.request.size());
        std::memcpy(record.request.data(), request.data(), length);
        record.requestLength = static_cast<int>(length);
        record.result = result;
    }

    CDisplayCommandControlOrvelEx& m_control;
};

class NoWindows final : public IColorPanelWindows {
public:
    // Attach is given a windows object, but nothing here looks at what would be shown, so the call
    // is dropped.
    void SetColorMode(int, COLORREF) override {}
};

// Stands in for a sensor so that Attach has one to work with. It counts as opened from
// construction, reports that zero calibration is needed and already done, and answers 0 to a
// measurement without filling in the result.
class IdleMeter final : public CCalibrationSensorControl {
public:
    IdleMeter() : CCalibrationSensorControl(SensorTypeCA410) { m_opened = 1; }
    int Open() override { return 0; }
    int Close() override { return 0; }
    int NeedsZeroCalibration() override { return 1; }
    int IsZeroCalibrated() override { return 1; }
    int ZeroCalibrate() override { return 0; }
    int Measure(SensorMeasurement*) override { return 0; }
};

// The tables a first-generation display received: start frame, data pieces, end frame.
class TableReceiver {
public:
    // Rebuilds tables from the frames. A start frame (46 06) clears the buffer, data frames (66)
    // fill it, and an end frame (46 07) files it under that frame's last two bytes. Mode frames
    // (46 08) are noted separately. Every frame, recognised or not, gets the same default answer.
    SimBinaryResult Receive(const SimBinaryRequest& request)
    {
        std::lock_guard lock(m_mutex);
        const std::vector<uint8_t>& d = request.data;
        if (d.size() == 3 && d[0] == 0x46 && d[1] == 0x08) {
            modes.push_back(d[2]);
        } else if (d.size() == 4 && d[0] == 0x46 && d[1] == 0x06) {
            m_current = {d[2], d[3]};
            // Zeroing for each table keeps a previous channel's values from showing through where
            // a piece is missing; such entries read 0.
            m_pending.assign(1024, 0);
        } else if (d.size() >= 5 && d[0] == 0x66) {
            // Position and count are 16-bit, high byte first: 01 00 is 256. Both count table
            // entries, not bytes.
            const size_t position = static_cast<size_t>(d[1] << 8 | d[2]);
            const size_t count = static_cast<size_t>(d[3] << 8 | d[4]);
            // Stops at whichever comes first: the stated count, the last complete byte pair or the
            // end of the table. A 9-byte frame claiming 3 values yields 2. Before any start frame
            // the buffer is empty, so nothing is stored.
            for (size_t i = 0; i < count && 5 + 2 * i + 1 < d.size() && position + i < m_pending.size(); ++i)
                m_pending[position + i] = static_cast<uint16_t>(d[5 + 2 * i] << 8 | d[6 + 2 * i]);
        } else if (d.size() == 4 && d[0] == 0x46 && d[1] == 0x07) {
            // A table becomes visible only here, so a transfer without its end frame leaves no
            // entry. Sending the same pair again replaces the earlier table.
            tables[{d[2], d[3]}] = m_pending;
        }
        return SimBinaryResult{};
    }

    // Returns a copy made under the lock, so the caller can examine it while further frames may
    // still arrive.
    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint16_t>> Tables()
    {
        std::lock_guard lock(m_mutex);
        return tables;
    }
    std::vector<uint8_t> Modes()
    {
        std::lock_guard lock(m_mutex);
        return modes;
    }

private:
    std::mutex m_mutex;
    std::pair<uint8_t, uint8_t> m_current{};
    std::vector<uint16_t> m_pending;
    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint16_t>> tables;
    std::vector<uint8_t> modes;
};

}  // namespace

TEST(CalibrationBracketLoopback, FirstGenerationTableSentThroughTheBracketIsWhatTheDisplayHolds)
{
    FakeClock clock(100000);
    ScopedClock useClock(clock);
    ScopedConnectionMode lan(kConnectionModeLan);
    ScopedModelType model(2);
    CommandLogRecorder log;

    SimWallConfig config;
    config.modelType = 2;
    config.firstAddress = "127.0.58.1";
    // Port 0 lets the system choose a free port, which is why the device is given the endpoint's
    // actual port further down.
    config.port = 0;
    config.udpPort = -1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    TableReceiver receiver;
    // Requests with command 0xE0 go to the receiver, whose record is what the test later compares
    // with the tables sent.
    wall.Display(0).SetBinaryHandler(0xE0, [&receiver](SimDisplayState&, const SimBinaryRequest& request) {
        return receiver.Receive(request);
    });

    COrvelDisplayDevice device(2, 7);
    ConnectionSettings settings;
    settings.SetLan("127.0.58.1", wall.Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    ASSERT_EQ(device.OpenLan(settings), 0);
    device.SetDisplayId(1);

    CDisplayCommandControlOrvelEx control;
    OrvelCalibrationPort port(control);
    CCalculateCalibrationOrvel calc(port, &device);
    NoWindows windows;
    IdleMeter meter;
    ASSERT_EQ(calc.Attach(&windows, &meter), 0);

    // A 2.2 table per channel, each a different curve, big-endian in memory as the calculator holds it.
    std::vector<uint16_t> expected[3];
    for (int c = 0; c < 3; ++c) {
        uint16_t* table = calc.Data().gammaTables[kGammaTable22][c];
        for (int i = 0; i < 1024; ++i) {  // the first generation's tables hold 1024 entries
            // The channel offset makes a swapped channel show up, and the modulus keeps values
            // within 12 bits. Entry 1023 is 4092 for channel 0, but 4099 wraps to 3 for channel 1
            // and 4106 to 10 for channel 2.
            const uint16_t value = static_cast<uint16_t>((i * 4 + c * 7) % 4096);
            // Splitting by shifts gives high byte first on any host: 4092 is stored as 0F FC. The
            // expected list keeps the plain number, which is also what the receiver rebuilds.
            const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
            std::memcpy(&table[i], bytes, 2);
            expected[c].push_back(value);
        }
    }
    double share = 0.0;
    EXPECT_EQ(calc.SendGamma22Red(&share), 0);
    EXPECT_EQ(calc.SendGamma22Green(&share), 0);
    EXPECT_EQ(calc.SendGamma22Blue(&share), 0);
    EXPECT_EQ(calc.Finish(), 0);

    const auto tables = receiver.Tables();
    // Stops the test here on a wrong count, since the lookups below throw for a missing key.
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables.at({1, 'r'}), expected[0]);
    EXPECT_EQ(tables.at({1, 'g'}), expected[1]);
    EXPECT_EQ(tables.at({1, 'b'}), expected[2]);
    // One 0 and one 1 for the whole exchange means the three tables share a single bracket. A
    // bracket around each table would give 0, 1 three times over.
    EXPECT_EQ(receiver.Modes(), (std::vector<uint8_t>{0, 1}));
    EXPECT_TRUE(log.entries.empty());
}
