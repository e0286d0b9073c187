// The simulated display's replies, byte for byte, as the displays put them on the wire: text
// replies in LAN form ("00", text, CR) and RS-232C form (STX, ID prefix, text, ETX), binary replies
// in the reply frame (0x21, ID, 00 00, length byte, 01, code or 00, data or status, XOR). The
// client ignores much of a reply (a set's echo, for one), so the tests that lean on the simulator
// rest on these. Written with plain sockets and the pty; address block 127.0.141.x.

#include "sim/simdisplaywall.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string Hex(const Bytes& bytes)
{
    std::string text;
    char part[4];
    for (uint8_t b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        text += part;
    }
    return text;
}

// Reads exactly count bytes (each within 2 s), then makes sure nothing follows within 50 ms.
Bytes ReadExactly(int fd, size_t count)
{
    Bytes bytes;
    while (bytes.size() < count) {
        pollfd p{fd, POLLIN, 0};
        uint8_t b = 0;
        if (poll(&p, 1, 2000) != 1 || read(fd, &b, 1) != 1) {
            return bytes;
        }
        bytes.push_back(b);
    }
    pollfd p{fd, POLLIN, 0};
    uint8_t extra = 0;
    if (poll(&p, 1, 50) == 1 && read(fd, &extra, 1) == 1) {
        bytes.push_back(extra);
    }
    return bytes;
}

// One request on a fresh LAN connection; the text displays greet first.
Bytes LanExchange(const std::string& address, int port, const Bytes& request, size_t replyLength, bool greeted)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    Bytes reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        if (greeted) {
            const Bytes greeting = ReadExactly(fd, 12);
            EXPECT_EQ(greeting, Of("NTCONTROL 0\r"));
        }
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            reply = ReadExactly(fd, replyLength);
        }
    }
    close(fd);
    return reply;
}

class SerialLine {
public:
    explicit SerialLine(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        termios settings{};
        tcgetattr(m_fd, &settings);
        cfmakeraw(&settings);
        tcsetattr(m_fd, TCSANOW, &settings);
    }
    ~SerialLine() { close(m_fd); }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    bool IsOpen() const { return m_fd >= 0; }

    Bytes Exchange(const Bytes& request, size_t replyLength)
    {
        if (write(m_fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
            return {};
        }
        return ReadExactly(m_fd, replyLength);
    }

private:
    int m_fd;
};

SimWallConfig Wall(int modelType, const std::string& address)
{
    SimWallConfig config;
    config.modelType = modelType;
    config.count = 1;
    config.firstId = 1;
    config.port = 0;
    config.udpPort = -1;
    if (address.empty()) {
        config.lan = false;
        config.serial = true;
    } else {
        config.firstAddress = address;
    }
    return config;
}

// Second-generation requests to display 1, in order (each may depend on the ones before), with
// the reply text as it arrives over the LAN and over RS-232C.
struct TextCase {
    std::string request;  // command text
    std::string lan;      // whole LAN reply
    std::string serial;   // whole RS-232C reply
};

const TextCase kTextCases[] = {
    {"QPW", "001\r", "\x02" "AD94;RAD:001;QPW:1\x03"},
    // A set command is echoed whole: command, sub-command and value.
    {"VPC:BLT040", "00VPC:BLT040\r", "\x02" "AD94;RAD:001;VPC:BLT040\x03"},
    {"QPC:BLT", "00BLT040\r", "\x02" "AD94;RAD:001;QPC:BLT040\x03"},
    {"VPC:PIC100", "00VPC:PIC100\r", "\x02" "AD94;RAD:001;VPC:PIC100\x03"},
    {"QPC:PIC", "00PIC100\r", "\x02" "AD94;RAD:001;QPC:PIC100\x03"},
    {"QPC:BLT", "00BLT040\r", "\x02" "AD94;RAD:001;QPC:BLT040\x03"},
    {"QMN", "0032PA\r", "\x02" "AD94;RAD:001;QMN:32PA\x03"},
    {"POF", "00POF\r", "\x02" "AD94;RAD:001;POF\x03"},
    {"QPW", "000\r", "\x02" "AD94;RAD:001;QPW:0\x03"},
    {"PON", "00PON\r", "\x02" "AD94;RAD:001;PON\x03"},
    {"QPW", "001\r", "\x02" "AD94;RAD:001;QPW:1\x03"},
    {"XYZ", "00ERR1\r", "\x02" "AD94;RAD:001;ERR1\x03"},
    {"VPC:B", "00ERR3\r", "\x02" "AD94;RAD:001;ERR3\x03"},
};

// First-generation requests to display 1 and the reply frames, the same on both links.
struct BinaryCase {
    const char* what;
    Bytes request;
    Bytes reply;
};

const BinaryCase kBinaryCases[] = {
    {"power query, on", {0xA6, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x19, 0xBC},
     {0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x19, 0x02, 0x3E}},
    {"standby, accepted", {0xA6, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x18, 0x01, 0xBB},
     {0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x25}},
    {"power query, standby", {0xA6, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x19, 0xBC},
     {0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x19, 0x01, 0x3D}},
    {"power state 7, invalid", {0xA6, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x18, 0x07, 0xBD},
     {0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x00, 0x04, 0x21}},
    {"power on, accepted", {0xA6, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x18, 0x02, 0xB8},
     {0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00, 0x25}},
    {"platform label", {0xA6, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0xA2, 0x01, 0x01},
     {0x21, 0x01, 0x00, 0x00, 0x0A, 0x01, 0xA2, 'O', 'R', '-', '5', '5', 'X', '1', 0xD0}},
    {"unknown code, invalid", {0xA6, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x7E, 0xDB},
     {0x21, 0x01, 0x00, 0x00, 0x04, 0x01, 0x00, 0x02, 0x27}},
};

}  // namespace

TEST(SimReplyFrames, TextRepliesInLanForm)
{
    CSimDisplayWall wall(Wall(4, "127.0.141.1"));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    for (const TextCase& c : kTextCases) {
        const Bytes reply =
            LanExchange("127.0.141.1", wall.Endpoint(0).Port(), Of("00" + c.request + "\r"), c.lan.size(), true);
        EXPECT_EQ(reply, Of(c.lan)) << c.request << ": " << Hex(reply);
    }
}

TEST(SimReplyFrames, TextRepliesInRs232cFormCarryTheRequestsIdPrefix)
{
    CSimDisplayWall wall(Wall(4, ""));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    SerialLine line(wall.Chain()->SlavePath());
    ASSERT_TRUE(line.IsOpen());
    for (const TextCase& c : kTextCases) {
        const Bytes reply = line.Exchange(Of("\x02" "AD94;RAD:001;" + c.request + "\x03"), c.serial.size());
        EXPECT_EQ(reply, Of(c.serial)) << c.request << ": " << Hex(reply);
    }
    // Without the prefix the reply carries none.
    EXPECT_EQ(line.Exchange(Of("\x02VPC:BLT060\x03"), 12), Of("\x02VPC:BLT060\x03"));
    EXPECT_EQ(line.Exchange(Of("\x02QPC:BLT\x03"), 12), Of("\x02QPC:BLT060\x03"));
}

TEST(SimReplyFrames, BinaryRepliesOverLan)
{
    CSimDisplayWall wall(Wall(3, "127.0.141.2"));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    for (const BinaryCase& c : kBinaryCases) {
        const Bytes reply = LanExchange("127.0.141.2", wall.Endpoint(0).Port(), c.request, c.reply.size(), false);
        EXPECT_EQ(reply, c.reply) << c.what << ": " << Hex(reply);
    }
}

TEST(SimReplyFrames, BinaryRepliesOverRs232c)
{
    CSimDisplayWall wall(Wall(3, ""));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    SerialLine line(wall.Chain()->SlavePath());
    ASSERT_TRUE(line.IsOpen());
    for (const BinaryCase& c : kBinaryCases) {
        const Bytes reply = line.Exchange(c.request, c.reply.size());
        EXPECT_EQ(reply, c.reply) << c.what << ": " << Hex(reply);
    }
}
