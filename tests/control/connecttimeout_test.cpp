// Connects that never complete, on 127.0.140.x. A listener whose accept queue is full makes the
// kernel drop every further SYN, so the connect stays pending until the caller's time-out ends it:
// only then does the length of that time-out show. Each wait is measured on a fake clock, which the
// waits charge exactly what they waited. A transaction whose time ran out while it was kept from
// running (127.0.140.6) still takes the reply that came meanwhile, and a connect whose time ran out
// before it was tried is still tried (127.0.140.7 and .8).

#include "app/appglobals.h"
#include "control/displayproperty.h"
#include "control/displaysearch.h"
#include "control/tcpclient.h"
#include "platform/clock.h"
#include "platform/tcpsocket.h"
#include "sim/simlanendpoint.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The waits are charged in slices of 10 ms; on a loaded machine one more slice can pass before the
// give-up is seen. A wrong time-out (a second instead of 300 ms, three instead of one) is far outside.
void ExpectGaveUpAfter(uint64_t elapsedMs, uint64_t expectedMs, int which = 0)
{
    EXPECT_GE(elapsedMs, expectedMs) << which;
    EXPECT_LT(elapsedMs, expectedMs + 50) << which;
}

sockaddr_in Loopback(const char* address, int port)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &peer.sin_addr);
    return peer;
}

// A TCP socket listening on address (any port); -1 when it could not be made.
int ListeningOn(const char* address)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in here = Loopback(address, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&here), sizeof here) != 0 || listen(fd, 4) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

int BoundPort(int fd)
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

// A TCP listener that never accepts and whose accept queue has been filled.
class UnansweredListener {
public:
    explicit UnansweredListener(const char* address)
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in here = Loopback(address, 0);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<const sockaddr*>(&here), sizeof here) != 0 ||
            listen(m_listener, 0) != 0) {
            return;
        }
        m_port = BoundPort(m_listener);
        const sockaddr_in peer = Loopback(address, m_port);
        for (int filler = 0; filler < 16 && !m_full; ++filler) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_fillers.push_back(fd);
            connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
            pollfd p{fd, POLLOUT, 0};
            m_full = poll(&p, 1, 50) == 0;  // this one's SYN was dropped: the queue is full
        }
    }
    ~UnansweredListener()
    {
        for (int fd : m_fillers) {
            close(fd);
        }
        if (m_listener >= 0) {
            close(m_listener);
        }
    }
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    bool Full() const { return m_full; }
    int Port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<int> m_fillers;
};

// A UDP port that takes the discovery probe and never answers it.
class SilentUdpPort {
public:
    explicit SilentUdpPort(const char* address)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in here = Loopback(address, 0);
        bind(m_fd, reinterpret_cast<const sockaddr*>(&here), sizeof here);
        m_port = BoundPort(m_fd);
    }
    ~SilentUdpPort() { close(m_fd); }
    SilentUdpPort(const SilentUdpPort&) = delete;
    SilentUdpPort& operator=(const SilentUdpPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

uint32_t Address(const char* dotted)
{
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

}  // namespace

TEST(UnansweredConnect, SocketGivesUpAtItsTimeOutAndReportsTimedOut)
{
    UnansweredListener listener("127.0.140.1");
    ASSERT_TRUE(listener.Full());
    FakeClock clock;
    ScopedClock scoped(clock);
    for (uint32_t timeout : {10u, 250u}) {
        CTcpSocket socket;
        const uint64_t before = clock.TickCount64();
        EXPECT_EQ(socket.Connect("127.0.140.1", listener.Port(), timeout), CTcpSocket::Status::TimedOut);
        ExpectGaveUpAfter(clock.TickCount64() - before, timeout);
        EXPECT_FALSE(socket.IsOpen());
    }
}

// A first-generation LAN transaction tries to connect in attempts of 10 ms each, but gives up only
// when the reply time-out the connection was set up with has passed (a connect slowed by a busy
// machine is not a display gone); a second-generation one waits for the connect and its greeting
// with the connection's time-out. A connect that did not complete is -104.
TEST(UnansweredConnect, LanTransactionGivesUpAfterItsGenerationsConnectTimeOut)
{
    UnansweredListener listener("127.0.140.2");
    ASSERT_TRUE(listener.Full());
    struct Case {
        int modelType;
        int settingsTimeout;
        std::vector<uint8_t> request;
        uint64_t expectedMs;
    };
    const Case cases[] = {
        {3, 250, {0xA6, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x19, 0xBC}, 250},
        {4, 300, {0x02, 'P', 'O', 'N', 0x03}, 300},
    };
    for (const Case& c : cases) {
        ScopedModelType model(c.modelType);
        FakeClock clock(100000);
        ScopedClock scoped(clock);
        CDisplayProperty connection(c.modelType);
        ConnectionSettings settings;
        settings.SetLan("127.0.140.2", listener.Port(), "", "", c.settingsTimeout);
        ASSERT_EQ(connection.OpenLan(settings), 0);
        uint8_t reply[512] = {};
        int length = sizeof reply;
        const uint64_t before = clock.TickCount64();
        EXPECT_EQ(connection.SendCommand(c.request.data(), int(c.request.size()), reply, &length), -104);
        ExpectGaveUpAfter(clock.TickCount64() - before, c.expectedMs, c.modelType);
    }
}

// Once the discovery probe is answered the LAN search tries TCP: 300 ms for the first-generation
// reachability connect, 1000 ms for the second generation's greeting.
TEST(UnansweredConnect, LanSearchGivesUpOnTheConnectAfterItsOwnTimeOut)
{
    UnansweredListener listener("127.0.140.4");
    ASSERT_TRUE(listener.Full());
    CSimLanEndpoint prober("127.0.140.4", 0, 0);  // answers the probe with ACK
    prober.AddDisplay(std::make_shared<CSimDisplay>(SimDisplayConfig{}));
    std::string error;
    ASSERT_TRUE(prober.Start(error)) << error;
    struct Case {
        int secondGeneration;
        uint64_t expectedMs;
    };
    for (const Case c : {Case{0, 300}, Case{1, 1000}}) {
        ScopedModelType model(c.secondGeneration == 1 ? 4 : 3);
        FakeClock clock(100000);
        ScopedClock scoped(clock);
        std::vector<int> states;
        DisplaySearchJob job;
        InitSearchJob(job);
        job.callback = [&](const DisplaySearchResult& r) { states.push_back(r.state); };
        job.kind = kSearchKindLan;
        job.secondGeneration = c.secondGeneration;
        job.modelType = c.secondGeneration == 1 ? 4 : 3;
        job.firstAddress = Address("127.0.140.4");
        job.lastAddress = job.firstAddress;
        job.port = listener.Port();
        job.probePort = prober.UdpPort();
        const uint64_t before = clock.TickCount64();
        EXPECT_EQ(SearchLan(job), 0);
        ExpectGaveUpAfter(clock.TickCount64() - before, c.expectedMs, c.secondGeneration);
        EXPECT_EQ(states, (std::vector<int>{kSearchStarted, kSearchFinished}));
    }
}

// An unanswered discovery probe is given 1 s.
TEST(UnansweredConnect, UnansweredProbeIsGivenOneSecond)
{
    SilentUdpPort silent("127.0.140.5");
    FakeClock clock(100000);
    ScopedClock scoped(clock);
    const uint64_t before = clock.TickCount64();
    EXPECT_EQ(SearchUnitByUdp(Address("127.0.140.5"), silent.Port()), -2);
    ExpectGaveUpAfter(clock.TickCount64() - before, 1000);
}

// A transaction whose whole time ran out while its thread was kept from running (the clock passed
// the deadline between two of the program's steps, not while it waited on the display): the reply
// the display sent meanwhile is taken. A display that sent nothing has still timed out, at once.
TEST(KeptFromRunning, AReplyThatCameWhileTheTransactionsTimeRanOutIsTaken)
{
    constexpr int kTimeoutMs = 2000;
    const int listener = ListeningOn("127.0.140.6");
    ASSERT_GE(listener, 0);
    const int port = BoundPort(listener);
    const std::string answer = "00PON\r";
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "the display answered" : "the display sent nothing");
        FakeClock clock(100000);
        ScopedClock scoped(clock);
        CTcpClient client;
        client.BeginTransaction(kTimeoutMs);
        ASSERT_EQ(client.Connect("127.0.140.6", port, kTimeoutMs), 0);
        const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(peer, 0);
        if (answered) {
            // On loopback the bytes are in the program's socket once send returns.
            ASSERT_EQ(send(peer, answer.data(), answer.size(), MSG_NOSIGNAL), static_cast<ssize_t>(answer.size()));
        }
        clock.Advance(kTransactionTimeoutFactor * kTimeoutMs + 1000);
        const uint64_t before = clock.TickCount64();
        const uint8_t request[] = "00PON\r";
        uint8_t reply[512] = {};
        int replyLength = sizeof reply;
        const int result = client.SendAndReceive(request, sizeof request - 1, reply, &replyLength, kTimeoutMs);
        if (answered) {
            EXPECT_EQ(result, 0);
            const std::string got(reinterpret_cast<const char*>(reply), static_cast<size_t>(std::max(replyLength, 0)));
            EXPECT_EQ(result == 0 ? got : "no reply", answer);
        } else {
            EXPECT_EQ(result, -102);
        }
        EXPECT_EQ(clock.TickCount64(), before);
        client.Close();
        close(peer);
    }
    close(listener);
}

// A connect whose transaction's time ran out before it was even tried (the thread was kept from
// running between the transaction's start and its connect): the connect is still made, and only
// looks. A display that completes it at once is taken and gets the connection; one that cannot
// complete it has timed out, at once.
TEST(KeptFromRunning, AConnectWhoseTimeRanOutBeforeItWasTriedIsStillTried)
{
    constexpr int kTimeoutMs = 2000;
    const int listener = ListeningOn("127.0.140.7");
    ASSERT_GE(listener, 0);
    UnansweredListener unanswered("127.0.140.8");
    ASSERT_TRUE(unanswered.Full());
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "a display that accepts" : "a display whose connect stays pending");
        FakeClock clock(100000);
        ScopedClock scoped(clock);
        CTcpClient client;
        client.BeginTransaction(kTimeoutMs);
        clock.Advance(kTransactionTimeoutFactor * kTimeoutMs + 1000);
        const uint64_t before = clock.TickCount64();
        const int result = answers ? client.Connect("127.0.140.7", BoundPort(listener), kTimeoutMs)
                                   : client.Connect("127.0.140.8", unanswered.Port(), kTimeoutMs);
        EXPECT_EQ(clock.TickCount64(), before);
        if (answers) {
            ASSERT_EQ(result, 0);
            EXPECT_TRUE(client.IsConnected());
            // The display holds the connection the program made.
            const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            EXPECT_GE(peer, 0);
            if (peer >= 0) {
                close(peer);
            }
        } else {
            EXPECT_EQ(result, -104);
            EXPECT_TRUE(client.LastConnectTimedOut());
            EXPECT_FALSE(client.IsConnected());
        }
        client.Close();
    }
    close(listener);
}

// A transaction kept from running until its whole time had passed, before it even connected:
// the display has had none of its time, so its greeting is waited for as for any other connect.
// The display greets a moment after it accepted, as a busy one does.
TEST(KeptFromRunning, TheGreetingOfAConnectMadeAfterTheTransactionsTimeRanOutIsWaitedFor)
{
    constexpr int kTimeoutMs = 30000;
    const int listener = ListeningOn("127.0.140.9");
    ASSERT_GE(listener, 0);
    std::thread display([listener] {
        const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return;
        // Nothing is there yet when the program first looks.
        usleep(50000);
        static const char kGreeting[] = "NTCONTROL 0\r";
        (void)!send(peer, kGreeting, sizeof kGreeting - 1, MSG_NOSIGNAL);
        uint8_t byte = 0;
        (void)!recv(peer, &byte, 1, 0);
        close(peer);
    });
    FakeClock clock(100000);
    ScopedClock scoped(clock);
    CTcpClient client;
    client.BeginTransaction(kTimeoutMs);
    clock.Advance(kTransactionTimeoutFactor * kTimeoutMs + 1000);
    uint8_t greeting[64] = {};
    int length = sizeof greeting;
    EXPECT_EQ(client.ConnectAndReadGreeting("127.0.140.9", BoundPort(listener), greeting, &length, kTimeoutMs), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(greeting), static_cast<size_t>(std::max(length, 0))),
              "NTCONTROL 0\r");
    client.Close();
    display.join();
    close(listener);
}

// The display search's lone probe (no transaction begun) is given its greeting time-out three
// times over, counted from its start: a host that accepts the connect late (its accept queue is
// full until the probe has waited, so the connect completes at the kernel's next SYN) and then
// trickles a greeting that never ends holds the probe no longer than one that accepts at once.
// The host moves the clock in small steps as it trickles and stops once the probe's whole time
// has passed, so the probe gives up at its first look after it.
TEST(LoneProbe, AHostThatAcceptsLateAndTricklesItsGreetingHoldsItNoLongerThanItsWholeTime)
{
    constexpr int kTimeoutMs = 2000;  // more than the kernel's first SYN retransmission (1 s)
    constexpr uint64_t kWholeMs = kTransactionTimeoutFactor * kTimeoutMs;
    const char* const kAddress = "127.0.140.10";
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in here = Loopback(kAddress, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&here), sizeof here), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    const int port = BoundPort(listener);
    // Connections that fill the accept queue; the first whose SYN is dropped shows it full, and is
    // closed so that only the probe's SYN is left to be retransmitted.
    std::vector<int> queued;
    bool full = false;
    const sockaddr_in peer = Loopback(kAddress, port);
    for (int filler = 0; filler < 16 && !full; ++filler) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        pollfd p{fd, POLLOUT, 0};
        full = poll(&p, 1, 50) == 0;
        if (full)
            close(fd);
        else
            queued.push_back(fd);
    }
    ASSERT_TRUE(full);

    FakeClock clock(100000);
    ScopedClock scoped(clock);
    const uint64_t start = clock.TickCount64();
    std::atomic<bool> accepted{false};
    std::thread host([&] {
        // Room in the queue only once the probe's connect has waited: its SYN was dropped.
        while (clock.TickCount64() < start + 50)
            usleep(1000);
        for (size_t i = 0; i < queued.size(); ++i) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                close(fd);
        }
        const int probe = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (probe < 0)
            return;
        accepted = true;
        static const char kStart[] = "NTCONTROL";
        size_t sent = 0;
        for (;;) {
            pollfd p{probe, POLLIN, 0};
            if (poll(&p, 1, 2) > 0)
                break;  // the probe closed the connection: it gave up
            if (clock.TickCount64() >= start + kWholeMs)
                continue;
            clock.Advance(50);
            const char byte = sent < sizeof kStart - 1 ? kStart[sent] : ' ';
            (void)!send(probe, &byte, 1, MSG_NOSIGNAL);
            ++sent;
        }
        close(probe);
    });
    CTcpClient client;
    uint8_t greeting[512] = {};
    int length = sizeof greeting;
    EXPECT_EQ(client.ConnectAndReadGreeting(kAddress, port, greeting, &length, kTimeoutMs), -102);
    const uint64_t elapsed = clock.TickCount64() - start;
    client.Close();
    host.join();
    for (const int fd : queued)
        close(fd);
    close(listener);
    EXPECT_TRUE(accepted.load());
    EXPECT_GE(elapsed, kWholeMs);
    EXPECT_LT(elapsed, kWholeMs + 150) << "the probe was held " << elapsed << " ms";
}
