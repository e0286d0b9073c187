/*
 * Checks the spotread session beneath the meter classes: its time limits, its parsing of
 * spotread's text, and its behaviour with a real spotread that has no USB devices. The timeout
 * test drives a session from a second thread while the main thread moves a fake clock. The parsing
 * tests need no process at all. The tests on the real program skip themselves where the system
 * does not suit them, and one runs in a forked child so that its changes to /dev stay there.
 */
#include "platform/meters/argyll/argylli1prolibrary.h"
#include "platform/clock.h"
#include "platform/meters/argyll/spotreadsession.h"
#include "tests/platform/argyll/standinfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

bool LogHas(const std::vector<std::string>& log, const std::string& text)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace

// Pins the defaults, because other tests shorten these bounds and would not notice a changed one.
TEST(SpotreadBounds, AreTheRealWaitsOfTheMeters)
{
    const SpotreadBounds bounds;
    EXPECT_EQ(bounds.openMs, 30000u);
    EXPECT_EQ(bounds.readingMs, 20000u);
    EXPECT_EQ(bounds.calibrationMs, 120000u);
    EXPECT_EQ(bounds.exitMs, 5000u);
}

using SpotreadOnClock = StandInSpotread;

// The real bound, on the program's clock: a reading that never comes fails once the clock passes
// 20 s, not before.
TEST_F(SpotreadOnClock, SilentReadingFailsWhenTheClockPassesTwentySeconds)
{
    FakeClock clock;
    // Installed before the session exists, so that its waits run on a clock that moves only
    // through Advance; the real sleeps below use up none of the 20 s.
    ScopedClock installed(clock);
    SetFault("silent-reading");
    CSpotreadSession session(StandIn(), SpotreadBounds{});
    ASSERT_TRUE(session.Open(1, {}));
    std::atomic<bool> done{false};
    // Read blocks until the bound runs out, so it needs a thread of its own while this one moves
    // the clock.
    std::thread reader([&] {
        SpotreadXyz xyz;
        EXPECT_FALSE(session.Read(xyz));
        done = true;
    });
    // Once the stand-in has the key, the reading's wait has begun.
    const auto asked = std::chrono::steady_clock::now();
    while (Transcript().back() != "key <LF>" && std::chrono::steady_clock::now() - asked < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // One second short of the bound. The real pause after it gives a reading that fails too early
    // the time to show.
    clock.Advance(19000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    // 19000 + 1000 = 20000: reaching the bound exactly is enough.
    clock.Advance(1000);
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(done);
    // Joined before the log is read, so the reader no longer touches the session.
    reader.join();
    EXPECT_TRUE(LogHas(session.Log(), "no reading within 20000 ms"));
    EXPECT_FALSE(session.IsOpen());
    EXPECT_TRUE(NoChildLeft());
}

TEST(SpotreadParsing, PortListAndResultLines)
{
    const std::string usage =
        "usage: spotread [-options] [logfile]\n"
        " -c listno            Set instrument port from the following list (default 1)\n"
        "    1 = '/dev/ttyS0'\n"
        "    2 = 'usb:/bus1/dev4/ (X-Rite i1 Pro 2)'\n"
        "    3 = 'usb:/bus2/dev7/ (Datacolor SpyderX)'\n"
        "    4 = 'usb:/bus2/dev9/ (X-Rite i1 DisplayPro, ColorMunki Display)' !! Disabled - no firmware !!\n"
        " -e                   Use emissive measurement mode (absolute results)\n";
    const std::vector<SpotreadPort> ports = ParseSpotreadPorts(usage);
    // Two of four entries remain: the first has no model name in brackets and the fourth is
    // disabled. The others keep spotread's own numbers, 2 and 3, which are what "-c" needs.
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].number, 2);
    EXPECT_EQ(ports[0].path, "usb:/bus1/dev4/");
    EXPECT_EQ(ports[0].name, "X-Rite i1 Pro 2");
    EXPECT_EQ(ports[1].number, 3);
    EXPECT_EQ(ports[1].name, "Datacolor SpyderX");
    EXPECT_TRUE(ParseSpotreadPorts(" -c listno  Set instrument port\n    ** No ports found **\n").empty());

    for (const char* name : {"X-Rite i1 Pro", "X-Rite i1 Pro 2", "X-Rite i1 Pro 3"}) {
        EXPECT_TRUE(CArgyllI1ProLibrary::IsI1Pro(name)) << name;
    }
    // This name also starts with "X-Rite i1" and contains "Pro", so neither alone may decide the
    // match.
    EXPECT_FALSE(CArgyllI1ProLibrary::IsI1Pro("X-Rite i1 DisplayPro, ColorMunki Display"));

    SpotreadXyz xyz;
    ASSERT_TRUE(ParseSpotreadResult(" Result is XYZ: 95.047000 100.000000 108.883000, Yxy: 100.000000 0.312727 0.329023",
                                    xyz));
    EXPECT_DOUBLE_EQ(xyz.X, 95.047);
    EXPECT_DOUBLE_EQ(xyz.Y, 100.0);
    EXPECT_DOUBLE_EQ(xyz.Z, 108.883);
    // A value that is not a number, or a missing third one, rejects the line.
    EXPECT_FALSE(ParseSpotreadResult(" Result is XYZ: 95.0 nan", xyz));
    EXPECT_FALSE(ParseSpotreadResult("Spot read failed due to misread", xyz));
}

// Without a USB bus folder the packaged spotread blocks while it probes: no meter, and it is not
// even started.
TEST(RealSpotread, WithoutUsbBusFolderThereIsNoDeviceAtOnce)
{
    const SpotreadProgram program{"/usr/bin/spotread", "/dev/bus/usb"};
    struct stat folder {};
    if (stat(program.usbBusFolder.c_str(), &folder) == 0) {
        GTEST_SKIP() << "this system has " << program.usbBusFolder;
    }
    CArgyllI1ProLibrary library(program);
    const auto start = std::chrono::steady_clock::now();
    I1_DeviceHandle* devices = nullptr;
    int count = -1;
    ASSERT_EQ(library.GetDevices(&devices, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    errno = 0;
    // No child at all, not even one that has ended and waits to be reaped.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

namespace {

// In a child process with its own mount namespace: a /dev of a few nodes and an empty USB bus
// folder. 0 passed, 77 the namespace or its /dev could not be made, others name the failed check.
int RunInPrivateDev()
{
    // The mounts are made private before /dev is covered; where they are shared, the new /dev
    // would otherwise spread to the rest of the system.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/dev", "tmpfs", 0, "mode=755") != 0) {
        return 77;
    }
    if (mkdir("/dev/bus", 0755) != 0 || mkdir("/dev/bus/usb", 0755) != 0 ||
        mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0 || mknod("/dev/zero", S_IFCHR | 0666, makedev(1, 5)) != 0 ||
        mknod("/dev/urandom", S_IFCHR | 0666, makedev(1, 9)) != 0) {
        return 77;
    }
    SpotreadBounds bounds;
    bounds.listMs = 20000;
    CSpotreadSession session(SpotreadProgram{"/usr/bin/spotread", "/dev/bus/usb"}, bounds);
    if (!session.ListPorts().empty()) {
        return 10;
    }
    if (LogHas(session.Log(), "no port list")) {
        return 11;
    }
    // Port 1 is opened although the list was empty, to see spotread's own error reach the log.
    if (session.Open(1, {}) || session.IsOpen()) {
        return 12;
    }
    if (!LogHas(session.Log(), "No instrument at port 1")) {
        return 13;
    }
    errno = 0;
    if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) {
        return 14;
    }
    return 0;
}

}  // namespace

TEST(RealSpotread, InPrivateMountNamespaceFindsNoPortsAndOpenFailsLogged)
{
    if (geteuid() != 0 || access("/usr/bin/spotread", X_OK) != 0) {
        GTEST_SKIP() << "needs root and argyll's /usr/bin/spotread";
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit leaves without running the exit handlers and buffered output the child inherited
        // from the test program.
        _exit(RunInPrivateDev());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Being root is not always enough, as a container may still forbid the mounts; that is a skip
    // and not a failure.
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no private mount namespace with its own /dev here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check " << WEXITSTATUS(status);
}
