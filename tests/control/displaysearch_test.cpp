// Display search against simulated walls: LAN on 127.0.13.x (the program test on 127.0.14.x),
// RS-232C on a pseudo-terminal chain, time on a fake clock.

#include "app/appglobals.h"
#include "control/displaysearch.h"
#include "control/textcommands.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs the LAN and serial display searches against simulated displays and compares the reports
// they make, in order, as short strings. A test first starts its displays, then fills a job whose
// callback appends to a Collector, runs the search and compares the collected list. Where a search
// would wait long, a fake clock replaces the real one, moved on by a ClockDriver or by the serial
// chain's hook for unanswered questions. The two searches at the end run in real time against the
// simulator started as a separate process, which must have printed that it is ready.
extern char** environ;

namespace {

// The result is in network byte order, as inet_pton stores it; the job's address fields and
// SearchUnitByUdp are given it in that form.
uint32_t Address(const char* dotted)
{
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

// Joins state, generation, address, detail and label with slashes, so a whole report compares as
// one string. In these tests "0/0//0/" opens a search and "2/0//0/" closes it, while state 1 is a
// display found: "1/0//5/OR-65XY" is a first-generation display on the serial line with ID 5 and
// that label, its address empty.
std::string Describe(const DisplaySearchResult& r)
{
    return std::to_string(r.state) + "/" + std::to_string(r.secondGeneration) + "/" + r.address + "/" +
           std::to_string(r.detail) + "/" + r.label;
}

struct Collector {
    std::vector<std::string> reports;
    // The callback keeps a pointer to this collector, so the collector must stay alive and in
    // place for as long as a search can report. Nothing locks the vector, so read it once the
    // search is over.
    DisplaySearchCallback Callback()
    {
        return [this](const DisplaySearchResult& r) { reports.push_back(Describe(r)); };
    }
};

// Moves a fake clock on from another thread, so that waits with nothing to wait for end soon.
class ClockDriver {
public:
    // Every real millisecond or so adds 50 ms of fake time, so a fake wait of 1000 ms ends after
    // about 20 rounds. The clock is held by reference: declare the driver after it, so that the
    // thread is joined before the clock goes.
    explicit ClockDriver(FakeClock& clock)
        : m_thread([this, &clock] {
              while (!m_stop) {
                  clock.Advance(50);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~ClockDriver()
    {
        // The flag has to be set before the join, because the thread leaves its loop on nothing
        // else.
        m_stop = true;
        m_thread.join();
    }

private:
    // Declared before m_thread on purpose: members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::vector<uint8_t> ProbeAnswer(const std::string& head, size_t size = 56)
{
    std::string answer = head;
    // Pads a short head with spaces: "Z01ACK" gets 50 of them to make 56 bytes. A head longer than
    // size would be cut.
    answer.resize(size, ' ');
    return std::vector<uint8_t>(answer.begin(), answer.end());
}

SimWallConfig LanWall(const std::string& first, int count, int modelType)
{
    SimWallConfig config;
    config.firstAddress = first;
    config.count = count;
    config.modelType = modelType;
    return config;
}

void PrepareLanJob(DisplaySearchJob& job, Collector& collector, int secondGeneration, const char* first,
                   const char* last)
{
    // Initialise first, then set the fields, so that the values below are not overwritten by the
    // defaults.
    InitSearchJob(job);
    job.callback = collector.Callback();
    job.kind = kSearchKindLan;
    job.secondGeneration = secondGeneration;
    job.firstAddress = Address(first);
    job.lastAddress = Address(last);
}

}  // namespace

TEST(DisplaySearch, ProbeAnswersMapToResults)
{
    CSimDisplayWall wall(LanWall("127.0.13.1", 1, 4));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    struct Case {
        std::vector<uint8_t> answer;
        int expected;
    };
    // The table fixes three outcomes besides silence: 2 for ACK, 1 or 0 depending on the status
    // after the B, and -3 for an answer that is not accepted. One byte less than 56 turns the ACK
    // from 2 into -3, and so does a head that starts with Z02. The status is case-sensitive text:
    // B0b counts like B0F, not like B0E.
    const Case cases[] = {
        {ProbeAnswer("Z01ACK"), 2}, {ProbeAnswer("Z01B0F"), 1}, {ProbeAnswer("Z01B0b"), 1},
        {ProbeAnswer("Z01B0E"), 0}, {ProbeAnswer("Z01BC2"), 0}, {ProbeAnswer("Z01ACK", 55), -3},
        {ProbeAnswer("Z02ACK"), -3}, {ProbeAnswer("Z01X00"), -3},
    };
    for (const Case& c : cases) {
        wall.Display(0).SetRawProbeAnswer(c.answer);
        EXPECT_EQ(SearchUnitByUdp(Address("127.0.13.1"), 10000), c.expected)
            << std::string(c.answer.begin(), c.answer.begin() + 6) << " " << c.answer.size();
    }
    // Nobody listening on the probe port, and a display that keeps quiet.
    EXPECT_EQ(SearchUnitByUdp(Address("127.0.13.2"), 10000), -2);
    // From here on time is fake. The silent display leaves the probe waiting for its time-out, and
    // the driver is what makes that time pass.
    FakeClock clock;
    ScopedClock scoped(clock);
    ClockDriver driver(clock);
    wall.Display(0).SetProbeAnswer(SimProbeAnswer::Silent);
    EXPECT_EQ(SearchUnitByUdp(Address("127.0.13.1"), 10000), -2);
}

TEST(DisplaySearch, LanRangeReportsInOrderEitherWay)
{
    ScopedModelType model(4);
    CSimDisplayWall wall(LanWall("127.0.13.11", 3, 4));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    // A greeting with NTCONTROL 1 marks a display that wants a login; the search reports it with
    // detail 1 where its neighbour has 0.
    wall.Display(1).SetGreeting("NTCONTROL 1 abcdefgh\r");
    // Status E makes the probe return 0, and the search then reports the display with state 3
    // instead of 1.
    wall.Display(2).SetProbeAnswer(SimProbeAnswer::StatusB, 'E');

    struct Case {
        const char* first;
        const char* last;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"127.0.13.11", "127.0.13.14",
         {"0/0//0/", "1/1/127.0.13.11/0/", "1/1/127.0.13.12/1/", "3/1/127.0.13.13/0/", "2/0//0/"}},
        {"127.0.13.13", "127.0.13.11",
         {"0/0//0/", "3/1/127.0.13.13/0/", "1/1/127.0.13.12/1/", "1/1/127.0.13.11/0/", "2/0//0/"}},
        {"127.0.13.12", "127.0.13.12", {"0/0//0/", "1/1/127.0.13.12/1/", "2/0//0/"}},
    };
    for (const Case& c : cases) {
        DisplaySearchJob job;
        Collector collector;
        PrepareLanJob(job, collector, 1, c.first, c.last);
        EXPECT_EQ(SearchLan(job), 0);
        EXPECT_EQ(collector.reports, c.expected) << c.first << " - " << c.last;
    }
}

TEST(DisplaySearch, AddressWithoutProbeAnswerIsStillTriedOverTcp)
{
    ScopedModelType model(4);
    CSimDisplayWall wall(LanWall("127.0.13.41", 1, 4));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    // The probe gives -2 here, the same as for an address with nobody on it, so only the TCP
    // connection can tell that a display is there.
    wall.Display(0).SetProbeAnswer(SimProbeAnswer::Silent);
    DisplaySearchJob job;
    Collector collector;
    PrepareLanJob(job, collector, 1, "127.0.13.41", "127.0.13.41");
    EXPECT_EQ(SearchLan(job), 0);
    EXPECT_EQ(collector.reports, (std::vector<std::string>{"0/0//0/", "1/1/127.0.13.41/0/", "2/0//0/"}));
}

TEST(DisplaySearch, LanRangeIsWalkedInHostOrderAcrossOctets)
{
    ScopedModelType model(4);
    CSimDisplayWall wall(LanWall("127.0.15.255", 2, 4));
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    DisplaySearchJob job;
    Collector collector;
    // The two addresses are neighbours only in host order, 0x7F000FFF and 0x7F001000. Read as the
    // stored network-order values on a little-endian machine they are 0xFF0F007F and 0x0010007F,
    // so a search that compared or counted those would go the wrong way.
    PrepareLanJob(job, collector, 1, "127.0.15.255", "127.0.16.0");
    EXPECT_EQ(SearchLan(job), 0);
    EXPECT_EQ(collector.reports, (std::vector<std::string>{"0/0//0/", "1/1/127.0.15.255/0/", "1/1/127.0.16.0/0/",
                                                           "2/0//0/"}));
}

TEST(DisplaySearch, LanSearchPowersOnWithTheLogin)
{
    ScopedModelType model(4);
    SimWallConfig config = LanWall("127.0.13.21", 1, 4);
    config.protectedMode = true;
    config.user = "admin";
    config.password = "secret";
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    // The display starts with power 1 and reaches 2 only after some polls, so the search has to
    // keep asking after it has sent the power-on.
    wall.Display(0).UpdateState([](SimDisplayState& s) {
        s.power = 1;
        s.powerOnDelayPolls = 2;
    });
    FakeClock clock;
    ScopedClock scoped(clock);
    DisplaySearchJob job;
    Collector collector;
    PrepareLanJob(job, collector, 1, "127.0.13.21", "127.0.13.21");
    job.autoPowerOn = 1;
    job.userName = "admin";
    job.password = "secret";
    StartSearchJob(job);
    // Releasing the job comes before the checks, since one of them is that the password no longer
    // stays in the job afterwards.
    ReleaseSearchJob(job);
    EXPECT_EQ(collector.reports, (std::vector<std::string>{"0/0//0/", "1/1/127.0.13.21/1/", "2/0//0/"}));
    EXPECT_EQ(wall.Display(0).State().power, 2);
    EXPECT_TRUE(job.password.empty());
}

TEST(DisplaySearch, FirstGenerationLanAsksEveryDisplayIdBehindTheAddress)
{
    ScopedModelType model(3);
    // One address with several displays behind it, on the TCP port 1024 and the probe port 10000.
    // For the first generation the detail in a report is the display ID, which tells the three
    // apart.
    CSimLanEndpoint endpoint("127.0.13.31", 1024, 10000);
    SimDisplayConfig one;
    one.modelType = 3;
    one.displayId = 1;
    auto first = std::make_shared<CSimDisplay>(one);
    one.displayId = 5;
    auto fifth = std::make_shared<CSimDisplay>(one);
    fifth->UpdateState([](SimDisplayState& s) {
        s.platformLabel = "OR-42AB";
        s.power = 1;
    });
    // The top of the range of IDs behind one address is asked too.
    one.displayId = 26;
    auto last = std::make_shared<CSimDisplay>(one);
    endpoint.AddDisplay(first);
    endpoint.AddDisplay(fifth);
    endpoint.AddDisplay(last);
    std::string error;
    ASSERT_TRUE(endpoint.Start(error)) << error;
    FakeClock clock;
    ScopedClock scoped(clock);
    // The pass without automatic power-on must come first: display 5 starts with power 1 and is
    // left out of that pass, whereas the second pass switches it on and reports it between IDs 1
    // and 26.
    for (uint8_t autoPowerOn : {0, 1}) {
        DisplaySearchJob job;
        Collector collector;
        PrepareLanJob(job, collector, 0, "127.0.13.31", "127.0.13.31");
        job.autoPowerOn = autoPowerOn;
        EXPECT_EQ(SearchLan(job), 0);
        std::vector<std::string> expected{"0/0//0/", "1/0/127.0.13.31/1/OR-55X1"};
        if (autoPowerOn == 1) {
            expected.push_back("1/0/127.0.13.31/5/OR-42AB");
        }
        expected.push_back("1/0/127.0.13.31/26/OR-55X1");
        expected.push_back("2/0//0/");
        EXPECT_EQ(collector.reports, expected);
    }
}

namespace {

// Puts simulated displays on a pseudo-terminal and prepares a job for it. Each test calls
// StartChain itself with its model and IDs, then sets the range of IDs before it searches.
class SerialSearch : public ::testing::Test {
protected:
    void StartChain(int modelType, std::vector<int> ids)
    {
        for (int id : ids) {
            SimDisplayConfig display;
            display.displayId = id;
            display.modelType = modelType;
            m_displays.push_back(std::make_shared<CSimDisplay>(display));
        }
        m_chain = std::make_unique<CSimSerialChain>();
        for (auto& display : m_displays) {
            m_chain->AddDisplay(display);
        }
        std::string error;
        ASSERT_TRUE(m_chain->Start(error)) << error;
        // A display that never answers costs no real time: the clock jumps past the time-out.
        m_chain->SetUnansweredHook([this](int) { m_clock.Advance(600); });
        // The search opens COM port 9 through this variable, so its number must agree with comPort
        // below and with the SerialPortSettings in the tests.
        setenv("QUILVANE_COM9", m_chain->SlavePath().c_str(), 1);
        InitSearchJob(m_job);
        m_job.callback = m_collector.Callback();
        m_job.kind = kSearchKindSerial;
        m_job.comPort = 9;
        m_job.modelType = modelType;
        // Model 3 is the first-generation case here; the other models used, 4 and 10, count as
        // second generation.
        m_job.secondGeneration = modelType == 3 ? 0 : 1;
    }
    void TearDown() override
    {
        // The chain exists only if the test got as far as creating it. It is stopped while the
        // clock and the displays its hook uses are still there.
        if (m_chain) {
            m_chain->Stop();
        }
        unsetenv("QUILVANE_COM9");
    }
    std::vector<std::string> FramesReceived() const
    {
        std::vector<std::string> frames;
        for (const auto& frame : m_chain->Received()) {
            // Built from a range and not from a C string, so a zero byte inside a frame would not
            // cut it short.
            frames.emplace_back(frame.begin(), frame.end());
        }
        return frames;
    }

    // The order of these members matters: they are destroyed from the bottom up, so the chain goes
    // before the displays and the clock, and m_scoped lets go of m_clock before it disappears.
    FakeClock m_clock{5000};
    ScopedClock m_scoped{m_clock};
    std::vector<std::shared_ptr<CSimDisplay>> m_displays;
    std::unique_ptr<CSimSerialChain> m_chain;
    DisplaySearchJob m_job;
    Collector m_collector;
};

}  // namespace

TEST_F(SerialSearch, FirstGenerationWalksDownwardsAndSkipsSilentIds)
{
    ScopedModelType model(3);
    StartChain(3, {3, 5});
    m_displays[1]->UpdateState([](SimDisplayState& s) { s.platformLabel = "OR-65XY"; });
    m_job.firstId = 5;
    m_job.lastId = 3;
    EXPECT_EQ(SearchSerial(m_job), 0);
    EXPECT_EQ(m_collector.reports, (std::vector<std::string>{"0/0//0/", "1/0//5/OR-65XY", "1/0//3/OR-55X1", "2/0//0/"}));
    std::vector<int> asked;
    for (const auto& frame : m_chain->Received()) {
        // Byte 1 of a frame is the display ID and byte 7 the command. Repeated questions to one ID
        // are folded into one entry, so the silent ID 4 counts once however often it was asked.
        if (frame[7] == 0x19 && (asked.empty() || asked.back() != frame[1])) {
            asked.push_back(frame[1]);
        }
    }
    EXPECT_EQ(asked, (std::vector<int>{5, 4, 3}));
}

TEST_F(SerialSearch, FirstGenerationPowerOnGivesUpAfter100Polls)
{
    ScopedModelType model(3);
    StartChain(3, {1});
    m_displays[0]->UpdateState([](SimDisplayState& s) {
        s.power = 1;
        // With -1 the display never comes on, which leaves the limit on polls as the only way out
        // of the wait.
        s.powerOnDelayPolls = -1;
    });
    m_job.autoPowerOn = 1;
    CDisplayProperty connection(3);
    connection.OpenSerial(SerialPortSettings{9, 500});
    EXPECT_EQ(EnsurePowerOnBinary(m_job, 1, connection), -500);
    size_t queries = 0;
    for (const auto& frame : m_chain->Received()) {
        queries += frame[7] == 0x19 ? 1 : 0;
    }
    // The first query finds the display off, and the 100 polls after the power-on come on top of
    // it, hence 101.
    EXPECT_EQ(queries, 101u);
}

TEST_F(SerialSearch, SecondGenerationFindsPresentIdsAndGivesUpOnSilentOnes)
{
    ScopedModelType model(4);
    StartChain(4, {1, 2});
    m_displays[1]->UpdateState([](SimDisplayState& s) { s.power = 1; });
    m_job.autoPowerOn = 1;
    m_job.firstId = 1;
    m_job.lastId = 4;
    // When each silent ID was asked. The chain stamps a frame once it has read it, after the time
    // the program's line waits charged meanwhile, which grows with the machine's load: a stamp is
    // never before the program's own note of the question, and may be later.
    std::mutex askedLock;
    std::map<int, std::vector<uint64_t>> asked;
    m_chain->SetUnansweredHook([&](int id) {
        {
            const std::lock_guard lock(askedLock);
            // The stamp is taken before the clock moves, so it is the time of the question. The
            // 600 ms added afterwards make every later stamp strictly greater, which the checks
            // below rely on.
            asked[id].push_back(m_clock.TickCount64());
        }
        m_clock.Advance(600);
    });
    // All limits below are measured from here, because the fake clock starts at 5000 and not at
    // zero.
    const uint64_t start = m_clock.TickCount64();
    EXPECT_EQ(SearchSerial(m_job), 0);
    const std::string name = "OV-32PA";
    EXPECT_EQ(m_collector.reports,
              (std::vector<std::string>{"0/0//0/", "1/1//1/" + name, "1/1//2/" + name, "2/0//0/"}));
    // Silent IDs are asked round after round until 45 s have passed since the start, and given up
    // in the round after that: a question stamped within the 45 s is always asked again, and at
    // most the one noted before the 45 s ended and the last come after them.
    const std::lock_guard lock(askedLock);
    for (int id : {3, 4}) {
        const std::vector<uint64_t>& times = asked[id];
        ASSERT_GE(times.size(), 2u) << id;
        for (size_t i = 0; i + 1 < times.size(); ++i) {
            EXPECT_LT(times[i], times[i + 1]) << id;
        }
        EXPECT_GT(times.back() - start, 45000u) << id;
        const auto late = std::count_if(times.begin(), times.end(), [&](uint64_t t) { return t - start > 45000u; });
        EXPECT_LE(late, 2) << id;
    }
    const auto frames = FramesReceived();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0], "\x02PON\x03");
    // The power-on goes out once, without an ID, ahead of all questions. It must not be repeated
    // for each ID or each round.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), std::string("\x02PON\x03")), 1);
    EXPECT_EQ(frames[1], "\x02SID:SID1\x03");
    // The literal is split because A and D are hex digits: written in one piece, "\x02AD94" would
    // be read as a single escape.
    EXPECT_EQ(frames[2], "\x02" "AD94;RAD:001;QPW\x03");
    EXPECT_EQ(m_displays[1]->State().power, 2);
}

TEST_F(SerialSearch, UnreadableRepliesKeepTheIdPendingUntilTheGiveUp)
{
    ScopedModelType model(10);
    StartChain(10, {1, 2});
    SimFault fault;
    fault.kind = SimFaultKind::Malformed;
    // Display 2 does answer, but with replies that cannot be parsed, so it is neither silent nor
    // found.
    m_displays[1]->SetFault(fault);
    m_job.firstId = 1;
    m_job.lastId = 2;
    // Starting the chain may already have used the clock, so only the difference counts as the
    // search's own sleeping.
    const uint64_t sleptBefore = m_clock.TotalSlept();
    EXPECT_EQ(SearchSerial(m_job), 0);
    EXPECT_EQ(m_collector.reports,
              (std::vector<std::string>{"0/0//0/", "1/1//1/OV-65PB", "2/0//0/"}));
    const auto frames = FramesReceived();
    EXPECT_EQ(frames[0], "\x02VDO\x03");
    EXPECT_EQ(std::count(frames.begin(), frames.end(), std::string("\x02VDO\x03")), 1);
    EXPECT_GE(m_clock.TotalSlept() - sleptBefore, 3000u);
    // More than two questions to ID 2 show that a damaged reply keeps it in the rounds instead of
    // dropping it after the first try.
    EXPECT_GT(std::count(frames.begin(), frames.end(), std::string("\x02" "AD94;RAD:002;QPW\x03")), 2);
}

TEST_F(SerialSearch, CancelDuringRoundsEndsWithTheFinishedReport)
{
    ScopedModelType model(4);
    StartChain(4, {1});
    m_job.firstId = 1;
    m_job.lastId = 3;
    int unanswered = 0;
    m_chain->SetUnansweredHook([&](int) {
        m_clock.Advance(600);
        if (++unanswered == 3) {
            // Cancelling from inside the hook lands in the middle of the rounds, while IDs 2 and 3
            // are still pending.
            m_job.cancel = 1;
        }
    });
    EXPECT_EQ(SearchSerial(m_job), 0);
    ASSERT_GE(m_collector.reports.size(), 2u);
    EXPECT_EQ(m_collector.reports.back(), "2/0//0/");
    // The clock started at 5000, so waiting out the full 45 s would have ended beyond 50000. A
    // reading under 45000 proves the search stopped early.
    EXPECT_LT(m_clock.TickCount64(), 45000u);
}

TEST_F(SerialSearch, PowerQueryOfADisplayThatIsOnSendsNoPowerOn)
{
    ScopedModelType model(4);
    StartChain(4, {7});
    for (uint8_t autoPowerOn : {0, 1}) {
        // Without this, the second pass would also see the frame of the first, and the comparison
        // with exactly one frame would fail.
        m_chain->ClearReceived();
        m_job.autoPowerOn = autoPowerOn;
        CDisplayProperty connection(4);
        connection.OpenSerial(SerialPortSettings{9, 500});
        EXPECT_EQ(EnsurePowerOnText(m_job, 7, connection), 1);
        EXPECT_EQ(FramesReceived(), (std::vector<std::string>{"\x02" "AD94;RAD:007;QPW\x03"}));
    }
}

TEST(SimulatorProgram, HelpExplainsHowToStartAWall)
{
    const std::string command = std::string(QUILVANE_SIM_PROGRAM) + " --help";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    // Read to the end before pclose, so that the program can finish writing and its exit status is
    // its own.
    while (fgets(buffer, sizeof buffer, out) != nullptr) {
        text += buffer;
    }
    EXPECT_EQ(pclose(out), 0);
    EXPECT_NE(text.find("--count"), std::string::npos);
    EXPECT_NE(text.find("--serial"), std::string::npos);
    EXPECT_NE(text.find("127.0.0.0/8"), std::string::npos);
}

namespace {

// Starts quilvane-sim with the arguments and reads its start-up lines up to "ready".
class SimulatorProcess {
public:
    explicit SimulatorProcess(std::vector<const char*> arguments)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            // m_pid and m_out are still -1 here, so Ready is false and Stop has nothing to do.
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        arguments.insert(arguments.begin(), QUILVANE_SIM_PROGRAM);
        // posix_spawn finds the end of the argument list by this null pointer, just as it expects
        // the program name in front.
        arguments.push_back(nullptr);
        if (posix_spawn(&m_pid, QUILVANE_SIM_PROGRAM, &actions, nullptr, const_cast<char* const*>(arguments.data()),
                        environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copy of the write end. If the parent kept this one open, a child
        // that exits early would not show as end of file, and the loop below would sit out its
        // poll time-out.
        close(pipeFds[1]);
        m_out = pipeFds[0];
        // The whole output so far is searched each time, because a read can end anywhere: "rea"
        // and "dy\n" may arrive separately. The 10 s limit applies to each wait, not to the whole
        // start-up.
        while (m_pid > 0 && m_output.find("ready\n") == std::string::npos) {
            pollfd p{m_out, POLLIN, 0};
            char buffer[256];
            if (poll(&p, 1, 10000) != 1) {
                break;
            }
            const ssize_t got = read(m_out, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            m_output.append(buffer, static_cast<size_t>(got));
        }
    }
    ~SimulatorProcess() { Stop(); }

    bool Ready() const { return m_output.find("ready\n") != std::string::npos; }
    const std::string& Output() const { return m_output; }
    // The value of the start-up line beginning with the word, e.g. the pty of "serial".
    std::string Line(const std::string& word) const
    {
        const size_t at = m_output.find(word + " ");
        // For "serial /dev/pts/5\n" the word is found at 0 and the newline at 17, so the value
        // starts at 7 and is 17 - 0 - 6 - 1 = 10 characters long. An absent word gives an empty
        // string.
        return at == std::string::npos ? std::string()
                                       : m_output.substr(at + word.size() + 1, m_output.find('\n', at) - at - word.size() - 1);
    }
    // Returns the raw wait status, to be read with WIFEXITED and its like, or -1 if no process was
    // running. Both handles are reset, so the destructor may call this again after a test without
    // signalling a process ID that is no longer ours.
    int Stop()
    {
        int status = -1;
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
};

}  // namespace

TEST(SimulatorProgram, ASearchFindsTheWallItPlays)
{
    SimulatorProcess simulator({"--model", "4", "--count", "3", "--address", "127.0.14.1"});
    ASSERT_TRUE(simulator.Ready()) << simulator.Output();
    EXPECT_NE(simulator.Output().find("display 2 127.0.14.2:1024"), std::string::npos) << simulator.Output();

    ScopedModelType model(4);
    DisplaySearchJob job;
    Collector collector;
    PrepareLanJob(job, collector, 1, "127.0.14.1", "127.0.14.3");
    SearchLan(job);
    const int status = simulator.Stop();
    EXPECT_EQ(collector.reports, (std::vector<std::string>{"0/0//0/", "1/1/127.0.14.1/0/", "1/1/127.0.14.2/0/",
                                                           "1/1/127.0.14.3/0/", "2/0//0/"}));
    // Death by SIGTERM would make WIFEXITED false, so this asks that the simulator handles the
    // signal and exits by itself with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SimulatorProgram, ASerialSearchFindsItsDaisyChain)
{
    SimulatorProcess simulator({"--model", "4", "--count", "2", "--first-id", "3", "--no-lan", "--serial"});
    ASSERT_TRUE(simulator.Ready()) << simulator.Output();
    const std::string pty = simulator.Line("serial");
    ASSERT_FALSE(pty.empty()) << simulator.Output();
    setenv("QUILVANE_COM11", pty.c_str(), 1);

    ScopedModelType model(4);
    DisplaySearchJob job;
    InitSearchJob(job);
    Collector collector;
    job.callback = collector.Callback();
    job.kind = kSearchKindSerial;
    job.secondGeneration = 1;
    job.modelType = 4;
    job.comPort = 11;
    // The range matches the chain exactly. A missing ID would keep the search asking until its
    // give-up time, and there is no fake clock here to shorten that.
    job.firstId = 3;
    job.lastId = 4;
    EXPECT_EQ(SearchSerial(job), 0);
    unsetenv("QUILVANE_COM11");
    const std::string name = "OV-32PA";
    EXPECT_EQ(collector.reports, (std::vector<std::string>{"0/0//0/", "1/1//3/" + name, "1/1//4/" + name, "2/0//0/"}));
}
