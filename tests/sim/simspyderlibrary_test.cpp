// The simulated Spyder library as the meter classes load it (the file beside the program): a
// reading no real library could hand over fails instead of wrapping into a number, and a reading
// of the served wall ends when the whole request has taken its limit, however the server paces
// its bytes.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "platform/dllloader.h"
#include "platform/meters/spyderentries.h"
#include "platform/programfolder.h"
#include "sim/vendors/simspydercontrol.h"

namespace {

// The Spyder5 file of the simulated library, loaded for one test and reset before and after.
class SpyderLibrary {
public:
    SpyderLibrary()
    {
        EXPECT_EQ(m_library.LoadFromFolder(GetProgramFolder() + "/" + kSpyder5Folder, kSpyderLibrary), S_OK);
        const auto control = m_library.GetFunction<SimSpyderControlFunction>(kSimSpyderControlSymbol);
        m_control = control ? control() : nullptr;
        if (m_control)
            m_control->Reset();
    }
    ~SpyderLibrary()
    {
        if (m_control)
            m_control->Reset();
    }
    ISimSpyderControl* Control() { return m_control; }
    bool Start()
    {
        uint8_t block[kSpyderStartupBlockSize] = {};
        const auto startup = m_library.GetFunction<SpyderStartupFunction>("DC_Startup");
        return startup && startup(block, 0x500) == 1;
    }
    // DC_GetXYZ's answer, and the thousandths it handed over.
    uint8_t Read(int& x, int& y, int& z)
    {
        const auto read = m_library.GetFunction<SpyderGetXyzFunction>("DC_GetXYZ");
        return read ? read(120, &x, &y, &z) : 0;
    }

private:
    CDllLoader m_library;
    ISimSpyderControl* m_control = nullptr;
};

class TestSpyderMeter : public ISimLightSource {
public:
    SimXyz Light() override { return {50.0, 52.5, 60.0}; }
};

TEST(SimSpyderLibraryTest, ReadingsNoIntCanHoldFailAsTheRealLibraryDoes)
{
    const double big = (static_cast<double>(std::numeric_limits<int>::max()) + 1000.0) / 1000.0;
    struct Case {
        const char* name;
        SimXyz light;
        bool read;
    };
    const Case cases[] = {
        {"ordinary", {95.047, 100.0, 108.883}, true},
        {"largest an int holds", {2147483.647, 100.0, 1.0}, true},
        {"X beyond an int", {3000000.0, 100.0, 1.0}, false},
        {"Y just beyond an int", {1.0, big, 1.0}, false},
        {"negative Z", {1.0, 1.0, -0.5}, false},
        {"not a number", {std::nan(""), 1.0, 1.0}, false},
        {"infinite", {1.0, std::numeric_limits<double>::infinity(), 1.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpyderLibrary library;
        ASSERT_NE(library.Control(), nullptr);
        TestSpyderMeter meter;
        library.Control()->Attach(&meter, 0x500);
        library.Control()->ScriptReadings({c.light});
        ASSERT_TRUE(library.Start());
        int x = -7, y = -7, z = -7;
        const uint8_t answer = library.Read(x, y, z);
        EXPECT_EQ(answer, c.read ? 1 : 0);
        if (c.read) {
            EXPECT_EQ(x, static_cast<int>(std::llround(c.light.X * 1000.0)));
            EXPECT_EQ(y, static_cast<int>(std::llround(c.light.Y * 1000.0)));
            EXPECT_EQ(z, static_cast<int>(std::llround(c.light.Z * 1000.0)));
        } else {
            EXPECT_EQ(x, -7);  // nothing handed over
        }
    }
}

// A scene server on loopback that answers a meter reading one byte at a time, each byte a while
// after the last, so that every single byte comes well within the client's limit while the whole
// answer takes many times as long.
class DrippingSceneServer {
public:
    DrippingSceneServer(const char* address, std::chrono::milliseconds pace) : m_pace(pace)
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        inet_pton(AF_INET, address, &bound.sin_addr);
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
            listen(m_listen, 4) != 0)
            return;
        socklen_t length = sizeof bound;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
        m_name = std::string(address) + ":" + std::to_string(ntohs(bound.sin_port));
        m_thread = std::thread([this] { Serve(); });
    }
    ~DrippingSceneServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            close(m_listen);
    }
    const std::string& Name() const { return m_name; }
    int BytesSent() const { return m_sent.load(); }
    bool WholeAnswerSent() const { return m_whole.load(); }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd entry{m_listen, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0)
                continue;
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            char request[64];
            (void)!recv(fd, request, sizeof request, 0);
            const std::string answer = "XYZ 95.047000 100.000000 108.883000\n";
            bool whole = true;
            for (const char c : answer) {
                if (m_stop || send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
                    whole = false;
                    break;
                }
                ++m_sent;
                std::this_thread::sleep_for(m_pace);
            }
            m_whole = whole;
            close(fd);
        }
    }

    std::chrono::milliseconds m_pace;
    int m_listen = -1;
    std::string m_name;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::atomic<bool> m_whole{false};
};

TEST(SimSpyderLibraryTest, AServedWallReadingEndsWhenTheWholeRequestHasTakenItsLimit)
{
    // 37 bytes 40 ms apart: the whole answer takes at least 1.4 s whatever the machine's load,
    // so a limit of 200 ms per request can never be met, while one per byte always would be.
    DrippingSceneServer server("127.0.213.1", std::chrono::milliseconds(40));
    ASSERT_FALSE(server.Name().empty());
    struct SceneVariable {
        explicit SceneVariable(const std::string& name) { setenv("QUILVANE_SIM_SCENE", name.c_str(), 1); }
        ~SceneVariable() { unsetenv("QUILVANE_SIM_SCENE"); }
    } variable(server.Name());
    SpyderLibrary library;
    ASSERT_NE(library.Control(), nullptr);
    library.Control()->SetSceneAnswerLimit(std::chrono::milliseconds(200));
    ASSERT_TRUE(library.Start());
    int x = -7, y = -7, z = -7;
    EXPECT_EQ(library.Read(x, y, z), 0);
    EXPECT_EQ(x, -7);
    EXPECT_GT(server.BytesSent(), 0);  // the server was reached and had begun its answer
    EXPECT_FALSE(server.WholeAnswerSent());
}

}  // namespace
