// Whole-wall reads side by side (loopback block 127.0.64.x): LAN displays are read at the same
// time, each over its own connection; the displays of an RS-232C chain one after another, each
// read whole before the next; never more LAN connections at once than the bound; a display
// whose link fails is given up at that failure while the others are read to their end.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/appglobals.h"
#include "control/commandresult.h"
#include "control/commandsendmgr.h"
#include "control/textcommandkey.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/wallreader.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "sim/simdisplaywall.h"
#include "tests/simwallstart.h"

namespace {

constexpr int kModelType = 5;
constexpr int kComPort = 93;

// Counts the threads inside a section and keeps the most seen at once; Await lets the threads
// meet (a time-out only ends a test that already failed: sequential work never meets).
class Meeting {
public:
    void Enter()
    {
        const std::lock_guard lock(m_lock);
        m_most = std::max(m_most, ++m_inside);
        m_changed.notify_all();
    }
    void Leave()
    {
        const std::lock_guard lock(m_lock);
        --m_inside;
        m_changed.notify_all();
    }
    bool Await(int count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_lock);
        // Once met, every waiter may go, however many have left since.
        return m_changed.wait_for(lock, limit, [&] { return m_most >= count || m_released; });
    }
    // Lets every waiter go (the meeting cannot be reached any more).
    void Release()
    {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    int Most()
    {
        const std::lock_guard lock(m_lock);
        return m_most;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_inside = 0;
    int m_most = 0;
    bool m_released = false;
};

class WallReaderTest : public ::testing::Test {
protected:
    void SetUp() override { SetGenerationCommandControls(&m_orvel, &theDisplayCommandControlPellar); }
    void TearDown() override
    {
        for (auto& device : m_devices) {
            device->Close();
        }
        if (m_wall) {
            m_wall->Stop();
        }
        unsetenv(SimComPortVariable(kComPort).c_str());
        SetGenerationCommandControls(nullptr, nullptr);
    }

    // count displays from firstAddress on (LAN) or on one RS-232C chain with IDs 1, 2, ...
    void StartWall(size_t count, const std::string& firstAddress, bool serial,
                   int timeoutMs = kDisplayReplyTimeoutMs)
    {
        const SimWallStart start{.modelType = kModelType,
                                 .count = count,
                                 .firstAddress = firstAddress,
                                 .comPort = serial ? kComPort : 0,
                                 .replyTimeoutMs = timeoutMs};
        std::string error;
        m_wall = StartSimDisplayWall(start, error);
        ASSERT_TRUE(m_wall) << error;
        for (size_t i = 0; i < count; ++i) {
            auto device = std::make_unique<CPellarDisplayDevice>(kModelType, static_cast<int>(i) + 1);
            ASSERT_EQ(OpenSimWallDevice(*device, *m_wall, i, start), 0);
            m_devices.push_back(std::move(device));
        }
    }

    std::vector<CDisplayDevice*> Displays() const
    {
        std::vector<CDisplayDevice*> displays;
        for (const auto& device : m_devices) {
            displays.push_back(device.get());
        }
        return displays;
    }

    // A whole read of each display into its empty device.
    std::vector<CWallReader::Outcome> ReadAll(CWallReader& reader)
    {
        return reader.Run(Displays(), [this](CDisplayDevice* display, const std::function<void(double)>& progress) {
            return m_manager.ReadAllSettings(display, 1, progress) == 1 ? 0 : -1;
        });
    }

    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    ScopedModelType m_model{kModelType};
    CDisplayCommandControlOrvelEx m_orvel;
    CCacheManager m_manager;
    std::unique_ptr<CSimDisplayWall> m_wall;
    std::vector<std::unique_ptr<CDisplayDevice>> m_devices;
};

}  // namespace

TEST_F(WallReaderTest, LanDisplaysAreReadSideBySideEachWhole)
{
    const ScopedConnectionMode lan(kConnectionModeLan);
    // A long reply time-out: a display waits for the others inside its answer.
    ASSERT_NO_FATAL_FAILURE(StartWall(3, "127.0.64.1", false, 60000));
    // Each display holds its first picture query until all three are inside one: only reads that
    // run at the same time get there.
    auto meeting = std::make_shared<Meeting>();
    for (size_t i = 0; i < 3; ++i) {
        const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("QPC");
        auto first = std::make_shared<bool>(true);
        m_wall->Display(i).SetTextHandler("QPC", [meeting, answer, first](SimDisplayState& s, const SimTextRequest& r) {
            if (*first) {
                *first = false;
                meeting->Enter();
                if (!meeting->Await(3)) {
                    meeting->Release();
                }
                meeting->Leave();
            }
            return answer(s, r);
        });
    }
    CWallReader reader;
    const std::vector<CWallReader::Outcome> outcomes = ReadAll(reader);
    EXPECT_EQ(meeting->Most(), 3);
    ASSERT_EQ(outcomes.size(), 3U);
    for (const CWallReader::Outcome& outcome : outcomes) {
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.failure, 0);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_DOUBLE_EQ(outcome.percent, 100.0);
    }
    for (const auto& device : m_devices) {
        EXPECT_FALSE(device->IsPictureInfoIncomplete());
    }
}

TEST_F(WallReaderTest, AnRs232cChainIsReadOneDisplayAfterAnother)
{
    const ScopedConnectionMode serial(kConnectionModeRs232c);
    ASSERT_NO_FATAL_FAILURE(StartWall(3, "127.0.64.11", true));
    CWallReader reader;
    const std::vector<CWallReader::Outcome> outcomes = ReadAll(reader);
    for (const CWallReader::Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.failure, 0);
        EXPECT_EQ(outcome.result, 0);
    }
    // The chain's requests in wire order carry the display IDs 1..1, 2..2, 3..3: each display is
    // read whole before the next begins.
    std::vector<int> order;
    for (const std::vector<uint8_t>& frame : m_wall->Chain()->Received()) {
        int id = -1;
        ASSERT_GT(GetIdPrefixLength(frame.data(), static_cast<int>(frame.size()), &id), 0);
        if (order.empty() || order.back() != id) {
            order.push_back(id);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(WallReaderTest, NoMoreConnectionsAtOnceThanTheBound)
{
    // More LAN displays than the bound asked for their power state side by side; each holds its
    // answer until the referee lets them go: once the bound's number are held it gives one more
    // connection a moment to show up (only a broken bound lets one in; none may).
    const ScopedConnectionMode lan(kConnectionModeLan);
    constexpr int kBound = CCommandSendMgr::kMaxConnectionsAtOnce;
    constexpr size_t kDisplays = kBound + 4;
    ASSERT_NO_FATAL_FAILURE(StartWall(kDisplays, "127.0.64.40", false, 60000));
    auto meeting = std::make_shared<Meeting>();
    for (size_t i = 0; i < kDisplays; ++i) {
        const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("QPW");
        m_wall->Display(i).SetTextHandler("QPW", [meeting, answer](SimDisplayState& s, const SimTextRequest& r) {
            meeting->Enter();
            meeting->Await(1000);
            meeting->Leave();
            return answer(s, r);
        });
    }
    std::thread referee([meeting] {
        meeting->Await(kBound);
        meeting->Await(kBound + 1, std::chrono::seconds(2));
        meeting->Release();
    });
    CWallReader reader;
    const auto outcomes = reader.Run(Displays(), [](CDisplayDevice* display, const std::function<void(double)>&) {
        int power = 0;
        return theDisplayCommandControlPellar.GetPowerState(display, &power) < 0 ? -1 : 0;
    });
    referee.join();
    EXPECT_EQ(meeting->Most(), kBound);
    for (const CWallReader::Outcome& outcome : outcomes) {
        EXPECT_EQ(outcome.result, 0);
    }
}

TEST_F(WallReaderTest, ADisplayWhoseLinkFailsIsGivenUpAndTheOthersAreReadWhole)
{
    const ScopedConnectionMode lan(kConnectionModeLan);
    ASSERT_NO_FATAL_FAILURE(StartWall(3, "127.0.64.21", false));
    SimFault fault;
    fault.kind = SimFaultKind::Close;
    fault.afterRequests = 40;
    m_wall->Display(1).SetFault(fault);
    CWallReader reader;
    const std::vector<CWallReader::Outcome> outcomes = ReadAll(reader);
    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_EQ(outcomes[1].failure, kCommandConnectionClosed);
    EXPECT_EQ(m_wall->Display(1).Received().size(), 41U);
    EXPECT_EQ(outcomes[0].failure, 0);
    EXPECT_EQ(outcomes[2].failure, 0);
    EXPECT_EQ(outcomes[0].result, 0);
    EXPECT_EQ(outcomes[2].result, 0);
    // The watch ended with the read: the display is asked again afterwards.
    EXPECT_EQ(m_devices[1]->TransportGivenUp(), 0);
    m_wall->Display(1).ClearFault();
    int power = 0;
    EXPECT_GE(theDisplayCommandControlPellar.GetPowerState(m_devices[1].get(), &power), 0);
}

// Cancelled while the first display of an RS-232C chain waits for an answer: the displays after it,
// still waiting for the link, are never started (their job never runs, nothing goes to their
// IDs), and the first ends after that one answer.
TEST_F(WallReaderTest, AfterCancelNoDisplayWaitingForItsLinkIsStarted)
{
    const ScopedConnectionMode serial(kConnectionModeRs232c);
    ASSERT_NO_FATAL_FAILURE(StartWall(3, "127.0.64.31", true));
    auto meeting = std::make_shared<Meeting>();
    const SimTextHandler answer = CSimDisplay::DefaultTextHandlers().at("QPW");
    m_wall->Display(0).SetTextHandler("QPW", [meeting, answer](SimDisplayState& s, const SimTextRequest& r) {
        meeting->Enter();
        meeting->Await(2);  // the test's own arrival: it has cancelled
        return answer(s, r);
    });
    CWallReader reader;
    std::thread user([&] {
        meeting->Await(1);
        reader.Cancel();
        meeting->Enter();
    });
    std::vector<int> jobs;
    std::mutex jobsLock;
    const auto outcomes = reader.Run(Displays(), [&](CDisplayDevice* display, const std::function<void(double)>&) {
        {
            const std::lock_guard lock(jobsLock);
            jobs.push_back(*display->GetDisplayId());
        }
        int power = 0;
        for (int i = 0; i < 3; ++i) {
            theDisplayCommandControlPellar.GetPowerState(display, &power);
        }
        return 0;
    });
    user.join();
    EXPECT_TRUE(reader.Cancelled());
    EXPECT_EQ(jobs, std::vector<int>{1});
    ASSERT_EQ(outcomes.size(), 3U);
    EXPECT_TRUE(outcomes[0].started);
    EXPECT_EQ(outcomes[0].failure, kCommandNotSent);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(outcomes[i].started) << i;
        EXPECT_TRUE(outcomes[i].ended) << i;
        EXPECT_EQ(outcomes[i].failure, kCommandNotSent) << i;
    }
    // Only the first display's one power query went out on the chain.
    const std::vector<std::vector<uint8_t>> frames = m_wall->Chain()->Received();
    ASSERT_EQ(frames.size(), 1U);
    int id = -1;
    ASSERT_GT(GetIdPrefixLength(frames.front().data(), static_cast<int>(frames.front().size()), &id), 0);
    EXPECT_EQ(id, 1);
}
