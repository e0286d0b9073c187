// The simulated display is checked with plain sockets and the pty, apart from control/.
// Address block of these tests: 127.0.10.x.

#include "sim/simdisplaywall.h"

#include <atomic>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Returns a connected TCP socket that the caller must close, or -1. After a failed connect the
// socket is closed here, so there is nothing left to release.
int ConnectTo(const std::string& address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until the terminator arrives, the peer closes or 2 s pass.
std::string ReadUntil(int fd, char terminator)
{
    std::string text;
    while (text.empty() || text.back() != terminator) {
        pollfd p{fd, POLLIN, 0};
        // The 2 s limit starts again with each byte. On a timeout, an error or a close, the caller
        // gets whatever arrived, without the terminator.
        if (poll(&p, 1, 2000) <= 0) {
            break;
        }
        char c = 0;
        // Bytes are taken one at a time so that nothing after the terminator is consumed. The
        // serial test calls this repeatedly on one descriptor and would otherwise lose the start
        // of the next reply.
        if (read(fd, &c, 1) != 1) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// Opens a connection for one command: reads the greeting, sends, reads the reply up to CR and
// closes. Whatever carries over from one call to the next is therefore held by the display, not by
// the connection.
std::string LanExchange(const std::string& address, int port, const std::string& message, std::string* greeting = nullptr)
{
    const int fd = ConnectTo(address, port);
    EXPECT_GE(fd, 0);
    const std::string hello = ReadUntil(fd, '\r');
    if (greeting != nullptr) {
        *greeting = hello;
    }
    std::string toSend = message;
    // In "NTCONTROL 1 xxxxxxxx" the mode digit is at index 10 and the eight characters that go
    // into the digest start at 12. The size check comes first because the open greeting has only
    // 12 characters. Only a message starting with the marker gets a digest; others go out
    // unchanged, so a test can send a wrong one. The user and password here must match those in
    // the wall's configuration.
    if (hello.size() >= 20 && hello[10] == '1' && message.find("{digest}") == 0) {
        toSend = SimMd5Hex("admin:pass:" + hello.substr(12, 8)) + message.substr(8);
    }
    // With MSG_NOSIGNAL, a peer that has already closed causes an error return instead of a
    // SIGPIPE that would end the test process.
    send(fd, toSend.data(), toSend.size(), MSG_NOSIGNAL);
    const std::string reply = ReadUntil(fd, '\r');
    close(fd);
    return reply;
}

SimWallConfig LanWall(const std::string& first, int count, int modelType = 4)
{
    SimWallConfig config;
    config.firstAddress = first;
    config.count = count;
    config.modelType = modelType;
    // Port 0 lets the system pick a free port, so tests must ask the started endpoint for the real
    // number.
    config.port = 0;
    config.udpPort = 0;
    return config;
}

}  // namespace

TEST(SimDisplay, OpenModeGreetsAndKeepsPowerState)
{
    CSimDisplayWall wall(LanWall("127.0.10.1", 1));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    const int port = wall.Endpoint(0).Port();
    std::string greeting;
    EXPECT_EQ(LanExchange("127.0.10.1", port, "00POF\r", &greeting), "00POF\r");
    EXPECT_EQ(greeting, "NTCONTROL 0\r");
    EXPECT_EQ(LanExchange("127.0.10.1", port, "00QPW\r"), "000\r");
    EXPECT_EQ(LanExchange("127.0.10.1", port, "00PON\r"), "00PON\r");
    EXPECT_EQ(LanExchange("127.0.10.1", port, "00QPW\r"), "001\r");
    EXPECT_EQ(LanExchange("127.0.10.1", port, "00QMN\r"), "0032PA\r");
    EXPECT_EQ(LanExchange("127.0.10.1", port, "00XYZ\r"), "00ERR1\r");
}

TEST(SimDisplay, ProtectedModeChecksTheDigest)
{
    SimWallConfig config = LanWall("127.0.10.2", 1);
    config.protectedMode = true;
    config.user = "admin";
    config.password = "pass";
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    const int port = wall.Endpoint(0).Port();
    std::string greeting;
    EXPECT_EQ(LanExchange("127.0.10.2", port, "{digest}00QPW\r", &greeting), "001\r");
    EXPECT_EQ(greeting.substr(0, 12), "NTCONTROL 1 ");
    // Twelve characters of prefix, eight for the digest and the CR make 21.
    EXPECT_EQ(greeting.size(), 21u);
    // A digest of the right length that does not match gets ERRA, without the "00" that starts
    // other replies.
    EXPECT_EQ(LanExchange("127.0.10.2", port, std::string(32, '0') + "00QPW\r"), "ERRA\r");
}

TEST(SimDisplay, FaultsAreSettings)
{
    CSimDisplayWall wall(LanWall("127.0.10.3", 1));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    const int port = wall.Endpoint(0).Port();
    SimFault fault;
    fault.kind = SimFaultKind::ErrorReply;
    fault.errorWord = "ER401";
    // The fault is used up by one command, so the same query succeeds right after it.
    fault.times = 1;
    wall.Display(0).SetFault(fault);
    EXPECT_EQ(LanExchange("127.0.10.3", port, "00QPW\r"), "00ER401\r");
    EXPECT_EQ(LanExchange("127.0.10.3", port, "00QPW\r"), "001\r");
    fault = SimFault{};
    fault.kind = SimFaultKind::Malformed;
    wall.Display(0).SetFault(fault);
    EXPECT_EQ(LanExchange("127.0.10.3", port, "00QPW\r"), "00#?\r");
    fault.kind = SimFaultKind::FailAfterBytes;
    fault.byteCount = 2;
    wall.Display(0).SetFault(fault);
    // The reply is cut before its CR, so ReadUntil hands back just the two bytes.
    EXPECT_EQ(LanExchange("127.0.10.3", port, "00QPW\r"), "00");
}

TEST(SimDisplay, BinaryDisplayAnswersFramesByIdOverLan)
{
    CSimDisplayWall wall(LanWall("127.0.10.4", 1, 3));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    const int fd = ConnectTo("127.0.10.4", wall.Endpoint(0).Port());
    ASSERT_GE(fd, 0);
    // The last byte is the XOR of all those before it: A6^01^03^01^19 = BC. The reply follows the
    // same rule and ends in 3E. No greeting is read before sending.
    const uint8_t query[] = {0xA6, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x19, 0xBC};
    send(fd, query, sizeof query, MSG_NOSIGNAL);
    uint8_t reply[16] = {};
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    ASSERT_EQ(recv(fd, reply, sizeof reply, 0), 9);
    const std::vector<uint8_t> expected{0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x19, 0x02, 0x3E};
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 9), expected);
    close(fd);
}

TEST(SimDisplay, AnswersTheDiscoveryProbe)
{
    CSimDisplayWall wall(LanWall("127.0.10.5", 1));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    wall.Display(0).SetProbeAnswer(SimProbeAnswer::StatusB, 'E');
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(wall.Endpoint(0).UdpPort()));
    inet_pton(AF_INET, "127.0.10.5", &peer.sin_addr);
    sendto(fd, "Z00SEARCH\r", 10, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    char answer[128] = {};
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    ASSERT_EQ(recv(fd, answer, sizeof answer, 0), 56);
    EXPECT_EQ(std::string(answer, 6), "Z01B0E");
    close(fd);
}

TEST(SimDisplay, RefusesAddressesOffLoopback)
{
    std::string error;
    CSimLanEndpoint endpoint("192.168.0.10", 0, -1);
    EXPECT_FALSE(endpoint.Start(error));
    CSimDisplayWall wall(LanWall("127.255.255.255", 2));
    EXPECT_FALSE(wall.Start(error));
}

TEST(SimDisplay, SerialChainRoutesByDisplayId)
{
    SimWallConfig config;
    config.lan = false;
    config.serial = true;
    config.count = 3;
    config.firstId = 1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    // Counted on the chain's thread, read on this one.
    std::atomic<int> unanswered{0};
    wall.Chain()->SetUnansweredHook([&](int) { ++unanswered; });
    const int fd = open(wall.Chain()->SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios settings{};
    tcgetattr(fd, &settings);
    // Raw mode is needed because the frames end in 0x03, not in a newline. A cooked terminal would
    // hold back input until a line end and treat 0x03 as the interrupt character.
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);

    // The literal is split because a hex escape takes in every hex digit that follows, and "AD94"
    // would be read as part of it.
    const std::string ask = "\x02" "AD94;RAD:002;QPW\x03";
    ASSERT_EQ(write(fd, ask.data(), ask.size()), static_cast<ssize_t>(ask.size()));
    EXPECT_EQ(ReadUntil(fd, '\x03'), "\x02" "AD94;RAD:002;QPW:1\x03");

    const std::string off = "\x02POF\x03";  // unaddressed: all act, the first answers
    ASSERT_EQ(write(fd, off.data(), off.size()), static_cast<ssize_t>(off.size()));
    EXPECT_EQ(ReadUntil(fd, '\x03'), "\x02POF\x03");
    // The third display sent nothing, so only its state can show that it acted too.
    EXPECT_EQ(wall.Display(2).State().power, 1);

    const std::string absent = "\x02" "AD94;RAD:009;QPW\x03";
    ASSERT_EQ(write(fd, absent.data(), absent.size()), static_cast<ssize_t>(absent.size()));
    pollfd p{fd, POLLIN, 0};
    // The 200 ms of silence also give the chain's thread time to run the hook before the count is
    // read.
    EXPECT_EQ(poll(&p, 1, 200), 0);
    EXPECT_EQ(unanswered.load(), 1);
    close(fd);
}
