// Display connection against the simulated display over loopback TCP (block 127.0.12.x) and a
// pseudo-terminal.

#include "app/appglobals.h"
#include "app/usersettings.h"
#include "control/comport.h"
#include "control/displayproperty.h"
#include "control/tcpclient.h"
#include "platform/arptable.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/programtimeclock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator interface (g++ ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A binary frame with its XOR checksum appended.
std::vector<uint8_t> WithChecksum(std::vector<uint8_t> frame)
{
    uint8_t x = 0;
    for (uint8_t b : frame) {
        x ^= b;
    }
    frame.push_back(x);
    return frame;
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char part[4];
    for (uint8_t b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        text += part;
    }
    return text;
}

const std::vector<uint8_t> kPon = {0x02, 'P', 'O', 'N', 0x03};
const std::vector<uint8_t> kGetPower1 = {0xA6, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x19, 0xBC};

struct Transaction {
    int result = 0;
    int length = 0;
    std::vector<uint8_t> reply;
};

Transaction Send(CDisplayProperty& connection, const std::vector<uint8_t>& request)
{
    uint8_t reply[512] = {};
    int length = sizeof reply;
    Transaction t;
    t.result = connection.SendCommand(request.data(), static_cast<int>(request.size()), reply, &length);
    t.length = length;
    t.reply.assign(reply, reply + length);
    return t;
}

// One simulated display of the model type on its loopback address, on ports of the system's choice.
std::unique_ptr<CSimDisplayWall> StartOneDisplay(const std::string& address, int modelType)
{
    SimWallConfig config;
    config.firstAddress = address;
    config.modelType = modelType;
    config.port = 0;
    config.udpPort = -1;
    auto wall = std::make_unique<CSimDisplayWall>(config);
    std::string error;
    EXPECT_TRUE(wall->Start(error)) << error;
    return wall;
}

class LanConnection : public ::testing::Test {
protected:
    void StartWall(const std::string& address, bool protectedMode, const std::string& user = "admin",
                   const std::string& password = "pass")
    {
        SimWallConfig config;
        config.firstAddress = address;
        config.port = 0;
        config.udpPort = -1;
        config.protectedMode = protectedMode;
        config.user = user;
        config.password = password;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        ConnectionSettings settings;
        settings.SetLan(address, m_wall->Endpoint(0).Port(), user, password, 300);
        ASSERT_EQ(m_connection.OpenLan(settings), 0);
    }

    ScopedModelType m_modelType{4};
    std::unique_ptr<CSimDisplayWall> m_wall;
    CDisplayProperty m_connection{4};
};

}  // namespace

TEST_F(LanConnection, ProtectedLoginSendsDigestThenCommand)
{
    StartWall("127.0.12.1", true);
    m_wall->Display(0).SetToken("abcdefgh");
    const Transaction t = Send(m_connection, kPon);
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.reply, Bytes("00PON\r"));
    const auto received = m_wall->Display(0).Received();
    ASSERT_EQ(received.size(), 1u);
    const std::vector<uint8_t> expected = Bytes(SimMd5Hex("admin:pass:abcdefgh") + "00PON\r");
    EXPECT_EQ(expected.size(), 38u);
    EXPECT_EQ(received[0], expected) << Hex(received[0]);
    EXPECT_EQ(m_connection.GetIpAddressText(), "127.0.12.1");
}

TEST_F(LanConnection, OpenModeSendsCommandOnly)
{
    StartWall("127.0.12.2", false);
    EXPECT_EQ(Send(m_connection, kPon).result, 0);
    const auto received = m_wall->Display(0).Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], Bytes("00PON\r"));
}

TEST_F(LanConnection, LongLoginStillLogsIn)
{
    const std::string user(99, 'u');
    const std::string password(99, 'p');
    StartWall("127.0.12.3", true, user, password);
    const Transaction t = Send(m_connection, {0x02, 'Q', 'P', 'W', 0x03});
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.reply, Bytes("001\r"));
}

#if defined(__SANITIZE_ADDRESS__)
// Counts heap blocks freed on the watching thread that still hold the watched text: the allocator
// calls the free hook before it releases a block.
thread_local const std::string* t_watched = nullptr;
thread_local int t_freedHolding = 0;

void CountFreedHolding(const volatile void* block)
{
    if (t_watched == nullptr || block == nullptr)
        return;
    const auto* bytes = const_cast<const void*>(block);
    const size_t size = __sanitizer_get_allocated_size(bytes);
    if (memmem(bytes, size, t_watched->data(), t_watched->size()) != nullptr)
        ++t_freedHolding;
}

void NoteAllocation(const volatile void*, size_t) {}
#endif

TEST_F(LanConnection, LoginLeavesNoPasswordInFreedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    static const int installed = __sanitizer_install_malloc_and_free_hooks(&NoteAllocation, &CountFreedHolding);
    ASSERT_NE(installed, 0);
    // Long enough that no part of the digest input fits a string's own small buffer.
    const std::string password = "correct-horse-battery-staple-4711";
    StartWall("127.0.12.8", true, "admin", password);
    m_wall->Display(0).SetToken("abcdefgh");
    t_watched = &password;
    t_freedHolding = 0;
    const Transaction t = Send(m_connection, kPon);
    t_watched = nullptr;
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t_freedHolding, 0);
    const auto received = m_wall->Display(0).Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], Bytes(SimMd5Hex("admin:" + password + ":abcdefgh") + "00PON\r"));
#else
    GTEST_SKIP() << "needs the address sanitizer's free hook";
#endif
}

TEST_F(LanConnection, ForeignGreetingIsRefusedAndClosed)
{
    StartWall("127.0.12.4", false);
    for (const char* greeting : {"NTCONTROL 2\r", "HELLO WORLD\r", "NTCONTROL 1\r"}) {
        m_wall->Display(0).SetGreeting(greeting);
        EXPECT_EQ(Send(m_connection, kPon).result, -702) << greeting;
    }
    EXPECT_TRUE(m_wall->Display(0).Received().empty());
    m_wall->Display(0).SetGreeting("");
    EXPECT_EQ(Send(m_connection, kPon).result, 0);
}

TEST_F(LanConnection, TransportFailuresHaveTheirOwnResults)
{
    StartWall("127.0.12.5", false);
    struct Case {
        SimFaultKind kind;
        std::string word;
        int expected;
    };
    const Case cases[] = {
        {SimFaultKind::SilentAtConnect, "", -102}, {SimFaultKind::CloseAtConnect, "", -103},
        {SimFaultKind::Silent, "", -102},          {SimFaultKind::Close, "", -103},
        {SimFaultKind::ErrorReply, "ER401", -701}, {SimFaultKind::ErrorReply, "ERR3", -712},
        {SimFaultKind::FailAfterBytes, "", -103}, {SimFaultKind::Slow, "", -102},
    };
    for (const Case& c : cases) {
        SimFault fault;
        fault.kind = c.kind;
        fault.errorWord = c.word;
        fault.delayMs = 400;
        fault.byteCount = 2;
        fault.times = 1;
        m_wall->Display(0).SetFault(fault);
        EXPECT_EQ(Send(m_connection, kPon).result, c.expected) << static_cast<int>(c.kind) << " " << c.word;
    }
    EXPECT_EQ(Send(m_connection, kPon).result, 0);
}

TEST_F(LanConnection, RefusedConnectGives104)
{
    ConnectionSettings settings;
    settings.SetLan("127.0.12.6", 9, "", "", 100);
    ASSERT_EQ(m_connection.OpenLan(settings), 0);
    EXPECT_EQ(Send(m_connection, kPon).result, -104);
}

// A greeting that arrives in two TCP packets is read whole, in open and in protected mode.
TEST_F(LanConnection, GreetingSplitOverTwoPacketsIsReadWhole)
{
    for (const bool protectedMode : {false, true}) {
        StartWall(protectedMode ? "127.0.12.8" : "127.0.12.7", protectedMode);
        m_wall->Display(0).SetToken("abcdefgh");
        SimFault fault;
        fault.kind = SimFaultKind::SplitGreeting;
        fault.delayMs = 40;
        fault.times = 1;
        m_wall->Display(0).SetFault(fault);
        const Transaction t = Send(m_connection, kPon);
        EXPECT_EQ(t.result, 0) << protectedMode;
        EXPECT_EQ(t.reply, Bytes("00PON\r")) << protectedMode;
        m_connection.Close();
        m_wall.reset();
    }
}

namespace {

// A peer that trickles its reply one byte at a time, each byte inside the read time-out, holds a
// transaction no longer than its one deadline; the time-out result is the transport's own.
struct TrickleCase {
    const char* name;
    int modelType;
    bool lan;
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
};

std::vector<uint8_t> LongTextReply(bool lan)
{
    const std::string body = "QID:" + std::string(30, 'A');
    return Bytes(lan ? "00" + body + "\r" : "\x02" + body + "\x03");
}

std::vector<uint8_t> LongBinaryReply()
{
    std::vector<uint8_t> reply = {0x21, 0x01, 0x00, 0x00, 0x1A, 0x01, 0x19};
    reply.resize(reply.size() + 0x1A - 3, 0x30);
    return WithChecksum(std::move(reply));
}

}  // namespace

TEST(TransactionDeadline, TricklingPeerIsCutOffAtTheDeadline)
{
    constexpr int kTimeoutMs = 100;
    constexpr int kByteIntervalMs = 50;
    const TrickleCase cases[] = {
        {"lan text", 4, true, kPon, LongTextReply(true)},
        {"lan binary", 3, true, kGetPower1, LongBinaryReply()},
        {"serial text", 4, false, {0x02, 'Q', 'I', 'D', 0x03}, LongTextReply(false)},
    };
    for (const TrickleCase& c : cases) {
        ScopedModelType model(c.modelType);
        SimWallConfig config;
        config.modelType = c.modelType;
        config.firstAddress = "127.0.12.30";
        config.port = 0;
        config.udpPort = -1;
        config.lan = c.lan;
        config.serial = !c.lan;
        CSimDisplayWall wall(config);
        std::string error;
        ASSERT_TRUE(wall.Start(error)) << error;
        FakeClock clock(100000);
        ScopedClock scoped(clock);
        CDisplayProperty connection(c.modelType);
        if (c.lan) {
            ConnectionSettings settings;
            settings.SetLan("127.0.12.30", wall.Endpoint(0).Port(), "", "", kTimeoutMs);
            ASSERT_EQ(connection.OpenLan(settings), 0);
        } else {
            setenv("QUILVANE_COM8", wall.Chain()->SlavePath().c_str(), 1);
            ASSERT_EQ(connection.OpenSerial(SerialPortSettings{8, kTimeoutMs}), 0);
        }
        connection.SetCommandInterval(1);
        SimFault fault;
        fault.kind = SimFaultKind::Trickle;
        fault.delayMs = kByteIntervalMs;
        fault.rawReply = c.reply;
        fault.times = 1;
        wall.Display(0).SetFault(fault);
        const uint64_t before = clock.TickCount64();
        // The whole reply takes over a second and a half to trickle in: a time-out, not the reply,
        // shows that the transaction was cut off at its deadline (and not when the bytes stopped).
        EXPECT_EQ(Send(connection, c.request).result, -102) << c.name;
        const uint64_t waited = clock.TickCount64() - before;
        EXPECT_LE(waited, static_cast<uint64_t>(kTransactionTimeoutFactor * kTimeoutMs + 60)) << c.name;
        connection.Close();
        unsetenv("QUILVANE_COM8");
    }
}

TEST(DisplayProperty, OfflineSendsNothingAndLeavesTheReply)
{
    CDisplayProperty offline(4);
    std::vector<uint8_t> reply(512, 0xEE);
    int length = 512;
    EXPECT_EQ(offline.SendCommand(kPon.data(), 5, reply.data(), &length), 0);
    EXPECT_EQ(length, 512);
    EXPECT_EQ(reply, std::vector<uint8_t>(512, 0xEE));
    EXPECT_FALSE(IsComPortOpen());
}

TEST(DisplayProperty, OneTransportKindPerConnection)
{
    CDisplayProperty lan(4);
    ConnectionSettings settings;
    settings.SetLan("127.0.12.7", 1024, "", "", 100);
    ASSERT_EQ(lan.OpenLan(settings), 0);
    EXPECT_EQ(lan.OpenSerial(SerialPortSettings{1, 500}), -1);
    CDisplayProperty serial(4);
    ASSERT_EQ(serial.OpenSerial(SerialPortSettings{1, 500}), 0);
    EXPECT_EQ(serial.OpenLan(settings), -1);
    EXPECT_TRUE(serial.IsSerial());
    EXPECT_EQ(serial.GetLanSettings(), nullptr);
    CDisplayProperty copy(lan);
    EXPECT_TRUE(copy.IsLan());
    EXPECT_EQ(copy.GetIpAddressText(), "127.0.12.7");
}

TEST(DisplayProperty, CommandIntervalFollowsModelAndSetting)
{
    CDisplayProperty late(33);
    EXPECT_EQ(late.GetCommandInterval(), 750);
    CDisplayProperty plain(3);
    const int64_t setting = plain.GetCommandInterval();
    EXPECT_EQ(setting, 700);
    EXPECT_EQ(plain.SetCommandInterval(-1), -1);
    EXPECT_EQ(plain.GetCommandInterval(), setting);
    EXPECT_EQ(plain.SetCommandInterval(250), 0);
    EXPECT_EQ(plain.GetCommandInterval(), 250);
    EXPECT_EQ(plain.SetCommandInterval(0), 0);
    EXPECT_EQ(plain.GetCommandInterval(), setting);
}

namespace {
class ZeroMacTable : public IArpTable {
public:
    bool Lookup(uint32_t, std::array<uint8_t, 6>& mac) override
    {
        mac = {};
        return true;
    }
};
}  // namespace

TEST(DisplayProperty, AllZeroMacIsDerivedFromTheAddress)
{
    ZeroMacTable table;
    SetArpTable(&table);
    CDisplayProperty connection(4);
    ConnectionSettings settings;
    settings.SetLan("192.168.0.10", 1024, "", "", 100);  // looked up only, never contacted
    EXPECT_EQ(connection.OpenLan(settings), 0);
    SetArpTable(nullptr);
    EXPECT_EQ(connection.GetMacAddressText(), "A0000AA88CC0");
}

namespace {

class SerialConnection : public ::testing::Test {
protected:
    void StartChain(int modelType, int count = 1)
    {
        SimWallConfig config;
        config.lan = false;
        config.serial = true;
        config.modelType = modelType;
        config.count = count;
        m_wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        ASSERT_TRUE(m_wall->Start(error)) << error;
        setenv("QUILVANE_COM7", m_wall->Chain()->SlavePath().c_str(), 1);
        m_connection = std::make_unique<CDisplayProperty>(modelType);
        ASSERT_EQ(m_connection->OpenSerial(SerialPortSettings{7, 500}), 0);
    }
    void TearDown() override
    {
        m_connection.reset();
        unsetenv("QUILVANE_COM7");
    }

    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CSimDisplayWall> m_wall;
    std::unique_ptr<CDisplayProperty> m_connection;
};

std::vector<uint8_t> SetInputFrame(uint8_t id)
{
    return WithChecksum({0xA6, id, 0x00, 0x00, 0x00, 0x07, 0x01, 0xAC, 0x09, 0x00, 0x01, 0x00});
}

}  // namespace

TEST_F(SerialConnection, BinaryRepliesAreReadToTheirLength)
{
    ScopedModelType model(3);
    StartChain(3);
    struct Case {
        std::vector<uint8_t> raw;
        int result;
        size_t length;
    };
    const Case cases[] = {
        {{0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x25, 0x77}, 0, 9},
        {{0x0D}, -1, 1},  // a bare CR completes the reply; it is too short to be a binary status
        {{0x21, 0x01, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00}, -101, 512},
    };
    for (const Case& c : cases) {
        SimFault fault;
        fault.kind = SimFaultKind::Raw;
        fault.rawReply = c.raw;
        fault.times = 1;
        m_wall->Display(0).SetFault(fault);
        const Transaction t = Send(*m_connection, kGetPower1);
        EXPECT_EQ(t.result, c.result) << Hex(c.raw);
        EXPECT_EQ(static_cast<size_t>(t.length), c.length) << Hex(c.raw);
    }
    const Transaction t = Send(*m_connection, kGetPower1);
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.reply, (std::vector<uint8_t>{0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x19, 0x02, 0x3E}));
}

// 700 ms between two first-generation commands (the SendCommandInterval default), 750 ms on
// model types 33 and 34, measured from the end of the first transaction.
TEST_F(SerialConnection, FirstGenerationCommandsArePaced)
{
    // Only the program's own waits pass, so that the gap is the pacing whatever the machine's load;
    // and the display takes a known time to answer, so that a gap measured from the start of the
    // transaction instead of its end falls short by it.
    ProgramTimeClock programTime(m_clock);
    ScopedClockSwap swap(programTime, m_clock);
    constexpr uint64_t kAnswerMs = 300;
    for (const auto& [modelType, interval] : {std::pair{3, 700u}, std::pair{33, 750u}}) {
        ScopedModelType model(modelType);
        StartChain(modelType);
        m_wall->Display(0).SetAnswerTime(&m_clock, kAnswerMs);
        const uint64_t firstStart = m_clock.TickCount64();
        ASSERT_EQ(Send(*m_connection, kGetPower1).result, 0);
        const uint64_t firstEnd = m_clock.TickCount64();
        ASSERT_GE(firstEnd - firstStart, kAnswerMs) << modelType;
        const uint64_t sleptBefore = m_clock.TotalSlept();
        ASSERT_EQ(Send(*m_connection, kGetPower1).result, 0);
        // The interval after the first answer, then the second answer's own time.
        EXPECT_EQ(m_clock.TickCount64() - firstEnd, interval + kAnswerMs) << modelType;
        // Nothing but the pacing.
        EXPECT_EQ(m_clock.TotalSlept() - sleptBefore, interval) << modelType;
        EXPECT_FALSE(IsComPortOpen());
        EXPECT_EQ(m_wall->Chain()->Received().size(), 2u);
        m_connection.reset();
        m_wall.reset();
    }
}

// The same pacing over the LAN, where each first-generation transaction opens its own connection.
TEST(DisplayProperty, FirstGenerationCommandsOverLanArePacedFromTheEndOfTheLast)
{
    FakeClock clock(100000);
    ScopedClock scopedClock(clock);
    ProgramTimeClock programTime(clock);
    ScopedClockSwap swap(programTime, clock);
    constexpr uint64_t kAnswerMs = 300;
    const struct {
        int modelType;
        uint64_t interval;
        const char* address;
    } cases[] = {{3, 700, "127.0.12.21"}, {33, 750, "127.0.12.22"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modelType);
        ScopedModelType model(c.modelType);
        SimWallConfig config;
        config.modelType = c.modelType;
        config.firstAddress = c.address;
        config.port = 0;
        config.udpPort = -1;
        CSimDisplayWall wall(config);
        std::string error;
        ASSERT_TRUE(wall.Start(error)) << error;
        wall.Display(0).SetAnswerTime(&clock, kAnswerMs);
        CDisplayProperty connection(c.modelType);
        ConnectionSettings settings;
        settings.SetLan(c.address, wall.Endpoint(0).Port(), "", "", 2000);
        ASSERT_EQ(connection.OpenLan(settings), 0);
        ASSERT_EQ(Send(connection, kGetPower1).result, 0);
        const uint64_t firstEnd = clock.TickCount64();
        const uint64_t sleptBefore = clock.TotalSlept();
        ASSERT_EQ(Send(connection, kGetPower1).result, 0);
        EXPECT_EQ(clock.TickCount64() - firstEnd, c.interval + kAnswerMs);
        EXPECT_EQ(clock.TotalSlept() - sleptBefore, c.interval);
        EXPECT_EQ(wall.Display(0).Received().size(), 2u);
    }
}

// A machine so busy that, for a while, each look at the clock finds 40 ms gone since the last: a
// first-generation LAN connect's own 10 ms ran out before it could even be tried. After the burst
// the clock stands still but for the program's own waits.
class BusyBurstClock final : public IClock {
public:
    BusyBurstClock(uint64_t start, uint64_t burstEnd) : m_ticks(start), m_burstEnd(burstEnd) {}
    uint64_t TickCount64() override
    {
        if (m_ticks < m_burstEnd) {
            m_ticks += 40;
        }
        return m_ticks;
    }
    void Sleep(uint32_t milliseconds) override { m_ticks += milliseconds; }
    LocalTime GetLocalTime() override { return {}; }

private:
    uint64_t m_ticks;
    uint64_t m_burstEnd;
};

// A connect whose own time ran out before it was tried is still tried: on a machine busy for a
// moment the first generation's transaction is answered. On one busy past the reply time-out the
// display still gets the request; one that then does not answer has timed out.
TEST(DisplayProperty, AFirstGenerationConnectKeptFromRunningIsTried)
{
    ScopedModelType model(1);
    const std::unique_ptr<CSimDisplayWall> started = StartOneDisplay("127.0.209.100", 1);
    CSimDisplayWall& wall = *started;
    for (const bool busyPastTimeOut : {false, true}) {
        SCOPED_TRACE(busyPastTimeOut ? "busy past the time-out" : "busy for a moment");
        BusyBurstClock clock(100000, busyPastTimeOut ? 200000 : 100400);
        ScopedClock scoped(clock);
        CTcpClient lone;
        EXPECT_EQ(lone.Connect("127.0.209.100", wall.Endpoint(0).Port(), 10), 0);
        lone.Close();
        SimFault silent;
        silent.kind = busyPastTimeOut ? SimFaultKind::Silent : SimFaultKind::None;
        wall.Display(0).SetFault(silent);
        CDisplayProperty connection(1);
        ConnectionSettings settings;
        settings.SetLan("127.0.209.100", wall.Endpoint(0).Port(), "", "", 2000);
        ASSERT_EQ(connection.OpenLan(settings), 0);
        wall.Display(0).ClearReceived();
        const Transaction t = Send(connection, kGetPower1);
        EXPECT_EQ(t.result, busyPastTimeOut ? -102 : 0) << Hex(t.reply);
        // The display takes the request on its own thread, maybe after the program gave up.
        for (int look = 0; look < 1000 && wall.Display(0).Received().empty(); ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(wall.Display(0).Received().size(), 1U);
        wall.Display(0).SetFault(SimFault{});
    }
}

TEST_F(SerialConnection, InputChangeOnLateModelsWaits1200ms)
{
    for (int modelType : {3, 33}) {
        ScopedModelType model(modelType);
        StartChain(modelType);
        m_connection->SetCommandInterval(1);
        m_clock.Advance(10);
        const uint64_t before = m_clock.TotalSlept();
        ASSERT_EQ(Send(*m_connection, SetInputFrame(1)).result, 0);
        const uint64_t slept = m_clock.TotalSlept() - before;
        if (modelType == 33) {
            EXPECT_GE(slept, 1200u);
            EXPECT_LT(slept, 1300u);
        } else {
            EXPECT_LT(slept, 1200u);
        }
        m_connection.reset();
        m_wall.reset();
    }
}

TEST_F(SerialConnection, SilentDisplayTimesOutOnTheClock)
{
    ScopedModelType model(4);
    StartChain(4);
    SimFault fault;
    fault.kind = SimFaultKind::Silent;
    m_wall->Display(0).SetFault(fault);
    const uint64_t before = m_clock.TickCount64();
    EXPECT_EQ(Send(*m_connection, {0x02, 'A', 'D', '9', '4', ';', 'R', 'A', 'D', ':', '0', '0', '1', ';', 'Q', 'P', 'W', 0x03}).result, -102);
    EXPECT_GE(m_clock.TickCount64() - before, 500u);
}

TEST_F(SerialConnection, TextRepliesAreCheckedForErrors)
{
    ScopedModelType model(4);
    StartChain(4);
    const std::vector<uint8_t> query = {0x02, 'A', 'D', '9', '4', ';', 'R', 'A', 'D', ':', '0', '0', '1', ';', 'Q', 'P', 'W', 0x03};
    Transaction t = Send(*m_connection, query);
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(std::string(t.reply.begin(), t.reply.end()), "\x02" "AD94;RAD:001;QPW:1\x03");
    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    fault.errorWord = "ERRA";
    fault.times = 1;
    m_wall->Display(0).SetFault(fault);
    EXPECT_EQ(Send(*m_connection, query).result, -715);
}

// Every display on the chain sees every reply: one whose ID prefix names another display than
// the request addressed is malformed, not the addressed display's answer.
TEST_F(SerialConnection, ReplyNamingAnotherDisplayIsMalformed)
{
    ScopedModelType model(4);
    StartChain(4);
    const std::vector<uint8_t> query = {0x02, 'A', 'D', '9', '4', ';', 'R', 'A', 'D', ':', '0', '0', '1', ';', 'Q', 'P', 'W', 0x03};
    struct Case {
        const char* reply;
        int result;
    };
    const Case cases[] = {
        {"\x02" "AD94;RAD:002;QPW:1\x03", -700},
        {"\x02" "AD94;RAD:0x1;QPW:1\x03", -700},
        {"\x02" "AD94;RAD:001;QPW:1\x03", 0},
        {"\x02" "QPW:1\x03", 0},
    };
    for (const Case& c : cases) {
        SimFault fault;
        fault.kind = SimFaultKind::Raw;
        fault.rawReply = Bytes(c.reply);
        fault.times = 1;
        m_wall->Display(0).SetFault(fault);
        EXPECT_EQ(Send(*m_connection, query).result, c.result) << c.reply;
    }
}

TEST_F(SerialConnection, PortCloseSettingIsHonoured)
{
    ScopedModelType model(4);
    StartChain(4);
    const std::vector<uint8_t> query = {0x02, 'Q', 'P', 'W', 0x03};
    for (int portClose : {0, 1}) {
        GetUserSettings().rs232cPortClose = portClose;
        EXPECT_EQ(Send(*m_connection, query).result, 0);
        EXPECT_EQ(IsComPortOpen(), portClose == 0);
    }
}

TEST(DisplayProperty, BinaryLanTransactionsCloseTheirSocketOnEveryPath)
{
    ScopedModelType model(3);
    const std::unique_ptr<CSimDisplayWall> started = StartOneDisplay("127.0.12.20", 3);
    CSimDisplayWall& wall = *started;
    FakeClock clock;
    ScopedClock scoped(clock);
    CDisplayProperty connection(3);
    ConnectionSettings settings;
    settings.SetLan("127.0.12.20", wall.Endpoint(0).Port(), "", "", 200);
    ASSERT_EQ(connection.OpenLan(settings), 0);
    struct Case {
        SimFaultKind kind;
        uint8_t status;
        int expected;
    };
    const Case cases[] = {
        {SimFaultKind::None, 0, 0},           {SimFaultKind::ErrorReply, 3, -503},
        {SimFaultKind::ErrorReply, 4, -502},  {SimFaultKind::ErrorReply, 1, -501},
        {SimFaultKind::Malformed, 0, -500},   {SimFaultKind::Silent, 0, -102},
        {SimFaultKind::FailAfterBytes, 0, -103},
    };
    for (const Case& c : cases) {
        SimFault fault;
        fault.kind = c.kind;
        fault.binaryStatus = c.status;
        fault.byteCount = 4;
        fault.times = 1;
        wall.Display(0).SetFault(fault);
        EXPECT_EQ(Send(connection, kGetPower1).result, c.expected) << static_cast<int>(c.kind);
        // The display serves one connection at a time: this answers only if the last one was closed.
        EXPECT_EQ(Send(connection, kGetPower1).result, 0) << static_cast<int>(c.kind);
    }
}

// A reply is taken as its bytes arrive: a text transaction over RS-232C pauses on nothing, and a
// reply that comes byte by byte is still whole.
TEST_F(SerialConnection, TextReplyIsReadWithoutPauses)
{
    ScopedModelType model(4);
    StartChain(4);
    // The time the program waits for the bytes themselves is not counted, however long a loaded
    // machine takes to deliver them: what is left are the program's own pauses.
    ProgramTimeClock programTime(m_clock);
    ScopedClockSwap swap(programTime, m_clock);
    const std::vector<uint8_t> query = {0x02, 'A', 'D', '9', '4', ';', 'R', 'A', 'D', ':', '0', '0', '1', ';', 'Q', 'P', 'W', 0x03};
    const uint64_t sleptBefore = m_clock.TotalSlept();
    Transaction t = Send(*m_connection, query);
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(std::string(t.reply.begin(), t.reply.end()), "\x02" "AD94;RAD:001;QPW:1\x03");
    EXPECT_EQ(m_clock.TotalSlept() - sleptBefore, 0u);

    SimFault trickle;
    trickle.kind = SimFaultKind::Trickle;
    trickle.delayMs = 2;
    trickle.rawReply = {0x02, 'A', 'D', '9', '4', ';', 'R', 'A', 'D', ':', '0', '0', '1', ';', 'Q', 'P', 'W', ':', '1', 0x03};
    trickle.times = 1;
    m_wall->Display(0).SetFault(trickle);
    t = Send(*m_connection, query);
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(std::string(t.reply.begin(), t.reply.end()), "\x02" "AD94;RAD:001;QPW:1\x03");
}
