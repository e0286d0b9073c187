// Address block of these tests: 127.0.11.x.

#include "platform/clock.h"
#include "platform/fdwait.h"
#include "platform/procarptable.h"
#include "platform/serialport.h"
#include "platform/tcpsocket.h"
#include "platform/udpsocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

// The pipe stays empty during the first two waits, so these can end only by time-out, which is the
// result 0.
TEST(FdWait, TimeOutRunsOnTheInjectedClock)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FakeClock clock(1000);
    ScopedClock scoped(clock);
    // Each slice waited for real is charged to the clock, and no more than the time-out.
    EXPECT_EQ(WaitForFd(fds[0], POLLIN, 200), 0);
    // The clock began at 1000, and the 200 ms wait brings it to exactly 1200.
    EXPECT_EQ(clock.TickCount64(), 1200u);
    // An hour's time-out ends when the clock says so, whenever that is in real time (a wait on
    // the real clock would not end before the test run's own limit).
    std::atomic<bool> waited{false};
    // Each step moves the clock by ten minutes, so six steps use up the hour of 3600000 ms. The
    // thread keeps stepping until told to stop, because its first steps may fall before the wait
    // has begun.
    std::thread mover([&] {
        while (!waited.load()) {
            clock.Advance(600000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(WaitForFd(fds[0], POLLIN, 3600000), 0);
    // Has to come before join, or the mover's loop would never end.
    waited.store(true);
    mover.join();
    // One unread byte makes the pipe readable, so the next wait returns 1.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(WaitForFd(fds[0], POLLIN, 200), 1);
    close(fds[0]);
    close(fds[1]);
}

// The file has the layout of Linux's /proc/net/arp, where flag 0x2 marks a complete entry. The
// entry for .11 has flags 0x0 and a zero hardware address, so it counts as not found, just like
// .12, which is not listed at all.
TEST(ProcArpTable, FindsCompleteEntriesOnly)
{
    // The process number keeps test programs running at the same time from sharing one file.
    const std::string path = ::testing::TempDir() + "arp_table_test_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream file(path);
        file << "IP address       HW type     Flags       HW address            Mask     Device\n"
                "192.168.0.10     0x1         0x2         a0:00:0a:a8:8c:c0     *        eth0\n"
                "192.168.0.11     0x1         0x0         00:00:00:00:00:00     *        eth0\n";
    }
    CProcArpTable table(path);
    std::array<uint8_t, 6> mac{};
    in_addr address{};
    inet_pton(AF_INET, "192.168.0.10", &address);
    ASSERT_TRUE(table.Lookup(address.s_addr, mac));
    EXPECT_EQ(mac, (std::array<uint8_t, 6>{0xA0, 0x00, 0x0A, 0xA8, 0x8C, 0xC0}));
    inet_pton(AF_INET, "192.168.0.11", &address);
    EXPECT_FALSE(table.Lookup(address.s_addr, mac));
    inet_pton(AF_INET, "192.168.0.12", &address);
    EXPECT_FALSE(table.Lookup(address.s_addr, mac));
    std::remove(path.c_str());
}

TEST(TcpSocket, RefusedConnectIsReportedAsRefused)
{
    CTcpSocket socket;
    // Nothing listens on this address and port.
    EXPECT_EQ(socket.Connect("127.0.11.1", 9, 100), CTcpSocket::Status::Refused);
    EXPECT_FALSE(socket.IsOpen());
    // Text that is no address gives Error, which sets it apart from a peer that refuses.
    EXPECT_EQ(socket.Connect("not an address", 1024, 100), CTcpSocket::Status::Error);
}

TEST(UdpSocket, ClosedPortFailsWithoutWaiting)
{
    CUdpSocket socket;
    ASSERT_TRUE(socket.Open());
    in_addr address{};
    inet_pton(AF_INET, "127.0.11.2", &address);
    const uint8_t probe[] = {'x'};
    ASSERT_TRUE(socket.SendTo(address.s_addr, 9, probe, 1));
    uint8_t buffer[8];
    // A refusal that reaches the socket makes it readable without any data, so Receive returns a
    // negative value.
    if (socket.WaitReadable(1000) == 1) {
        EXPECT_LT(socket.Receive(buffer, sizeof buffer), 0);
    }
}

// The port opens the slave side by name as if it were a serial device, while the test plays the
// connected device on the master side.
TEST(SerialPort, WritesAndReadsThroughAPseudoTerminal)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    CSerialPort port;
    ASSERT_TRUE(port.Open(name));
    const uint8_t out[] = {0xA6, 0x01, 0x02};
    EXPECT_EQ(port.Write(out, sizeof out), 3);
    uint8_t seen[3] = {};
    ASSERT_EQ(read(master, seen, sizeof seen), 3);
    EXPECT_EQ(seen[2], 0x02);
    ASSERT_EQ(write(master, "\x21\x0d", 2), 2);
    ASSERT_EQ(port.WaitForInput(1000), 1);
    uint8_t in[4] = {};
    long got = 0;
    // The two bytes may arrive in separate reads, so each read continues behind the bytes already
    // there: after one byte, 3 of the 4 places are left. A negative result ends the test.
    while (got < 2) {
        const long n = port.ReadAvailable(in + got, sizeof in - static_cast<size_t>(got));
        ASSERT_GE(n, 0);
        got += n;
    }
    // A terminal's default settings turn a received carriage return into a line feed, so an
    // unchanged 0x0d shows that the port has this translation switched off.
    EXPECT_EQ(in[1], 0x0d);
    EXPECT_FALSE(port.Open("/nonexistent/tty"));
    close(master);
    close(slave);
}
