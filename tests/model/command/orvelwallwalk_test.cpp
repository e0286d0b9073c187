// Load all of a wall of four type-1 displays over LAN, the second display's link dropped inside its
// colour-temperature walk with the Cancel coming as the same request arrives, at each request of
// that walk: the display takes the request and closes the link, or answers it and closes every
// connection after at once (the put-back that goes out then may or may not have reached it). The
// display is named with the colour temperature it was left in, and with none it holds as before
// (asked over its own protocol afterwards); one whose put-back went out on the failing link, as
// perhaps left.
// Simulated displays on the loopback block 127.0.185.x.

#include "tests/model/command/savetablesupport.h"

#include "control/binaryframe.h"
#include "model/command/wallload.h"
#include "model/command/wallreader.h"
#include "sim/simframes.h"
#include "tests/programtimeclock.h"
#include "tests/simstatecompare.h"
#include "tests/threadtimeclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace savetest;

constexpr size_t kDisplays = 4;
constexpr size_t kLost = 1;  // the second display

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The colour temperature a first-generation request switches to, as its first data byte: the
// family's video parameters, or the colour temperature of its own.
std::optional<uint8_t> ColorTemperatureSet(const std::vector<uint8_t>& frame)
{
    SimBinaryRequest request;
    const bool parsed = !frame.empty() && frame[0] == 0xA6 && SimParseBinaryRequest(frame, request);
    const bool setsOne = request.code == kBinarySetVideoParameters2 || request.code == kBinarySetColorTemperature;
    return parsed && setsOne && !request.data.empty() ? std::optional<uint8_t>(request.data[0]) : std::nullopt;
}

class OrvelWallWalkTest : public SessionFixture {
protected:
    // The four displays are loaded side by side, each pacing its own requests: on the one shared
    // fake clock the others' pacing would move a display's reply deadline while it waits for a
    // reply, and a load would fail by the machine's scheduling alone.
    ThreadTimeClock m_wallClock{100000};
    ScopedClockSwap m_useWallClock{m_wallClock, m_clock};

    struct Run {
        std::vector<CWallReader::Outcome> outcomes;
        // By display: what Load all's message names it with, refused and kept by the lost link.
        std::vector<std::string> refused;
        std::vector<std::string> lost;
        std::vector<std::string> maybe;
        size_t wallRequest = 0;  // the wall's request number the Cancel came at (0: none)
        size_t wallRequests = 0;
    };

    // Load all of the file on fresh devices of the wall. As the second display's request number
    // at (1 on; 0: never) arrives, its link drops as drop says (Close: it takes the request and
    // closes the link; CloseAtConnect: it closes every later connection at once), and the user
    // cancels.
    Run LoadAll(const CDisplayDeviceDeserializer& file, size_t at, SimFaultKind drop = SimFaultKind::Close)
    {
        std::vector<CDisplayDevice*> devices;
        for (size_t i = 0; i < kDisplays; ++i) {
            UseDisplay(i);
            devices.push_back(OpenDevice());
            m_wall->Display(i).ClearReceived();
        }
        Run run;
        CWallReader reader;
        std::mutex mutex;
        size_t arrived = 0;
        size_t ofLost = 0;
        for (size_t i = 0; i < kDisplays; ++i) {
            CSimDisplay& display = m_wall->Display(i);
            display.SetRequestObserver([&, i](const std::vector<uint8_t>&) {
                const std::lock_guard lock(mutex);
                ++arrived;
                if (i != kLost || ++ofLost != at)
                    return;
                SimFault fault;
                fault.kind = drop;
                fault.times = drop == SimFaultKind::Close ? 1 : -1;
                m_wall->Display(kLost).SetFault(fault);
                reader.Cancel();
                run.wallRequest = arrived;
            });
        }
        run.outcomes = reader.Run(devices, [&](CDisplayDevice* target, const std::function<void(double)>& progress) {
            const size_t index = static_cast<size_t>(std::find(devices.begin(), devices.end(), target) - devices.begin());
            return SendLoadEntries(target, {file.GetDevice(static_cast<int>(index))}, {}, false, progress);
        });
        for (size_t i = 0; i < kDisplays; ++i) {
            m_wall->Display(i).SetRequestObserver(nullptr);
            m_wall->Display(i).ClearFault();
        }
        run.wallRequests = arrived;
        for (CDisplayDevice* device : devices) {
            std::vector<std::string> lost;
            std::vector<std::string> maybe;
            run.refused.push_back(Joined(device->TakeLeftSwitched(&lost, &maybe)));
            run.lost.push_back(Joined(lost));
            run.maybe.push_back(Joined(maybe));
            device->Close();
        }
        return run;
    }
};

}  // namespace

TEST_F(OrvelWallWalkTest, ACancelledLoadNamesWhatTheLostLinkLeftEachDisplayIn)
{
    const ScopedModelType model(1);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(1, "127.0.185.1", kDisplays));
    for (size_t i = 0; i < kDisplays; ++i) {
        UseDisplay(i);
        m_sessions.push_back(OpenDevice());
    }
    // The file: the wall as it is, the second display saved with another contrast.
    m_session = m_sessions[kLost];
    ASSERT_NO_FATAL_FAILURE(ChangeContrast(61));
    const WallSaveResult saved = SaveWallOnto(SaveKind::SaveAll, m_path);
    ASSERT_TRUE(saved.result == 0 && saved.savedWhole == kDisplays) << saved.result << Named(saved);
    for (CDisplayDevice* session : m_sessions)
        session->Close();
    const std::unique_ptr<CDisplayDeviceDeserializer> file = OpenReader(m_path);
    ASSERT_TRUE(file->Read() == 0 && file->GetDeviceCount() == static_cast<int>(kDisplays));
    std::vector<SimDisplayState> before;
    for (size_t i = 0; i < kDisplays; ++i)
        before.push_back(m_wall->Display(i).State());
    const auto putBack = [&] {
        for (size_t i = 0; i < kDisplays; ++i)
            m_wall->Display(i).UpdateState([&](SimDisplayState& s) { s = before[i]; });
    };

    // The second display's walk: from its first switch to another colour temperature than its
    // own to the last request that sets one, its own put back.
    int own = -1;
    {
        UseDisplay(kLost);
        CDisplayDevice* probe = OpenDevice();
        ASSERT_GE(probe->GetCommandControl()->GetColorTemperature(probe, &own), 0);
        probe->Close();
    }
    const Run whole = LoadAll(*file, 0);
    for (size_t i = 0; i < kDisplays; ++i)
        ASSERT_EQ(whole.outcomes[i].failure, 0) << "display " << i + 1;
    const std::vector<std::vector<uint8_t>> frames = m_wall->Display(kLost).Received();
    size_t first = 0;
    size_t last = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const std::optional<uint8_t> set = ColorTemperatureSet(frames[k]);
        if (set && first == 0 && *set != own)
            first = k + 1;
        if (set && first != 0)
            last = k + 1;
    }
    ASSERT_NE(first, 0U) << "the load switches the second display to no other colour temperature";
    ASSERT_GT(last, first);
    for (size_t i = 0; i < kDisplays; ++i)
        EXPECT_EQ(Changed(before[i], m_wall->Display(i).State()), "") << "display " << i + 1;
    putBack();

    for (const SimFaultKind drop : {SimFaultKind::Close, SimFaultKind::CloseAtConnect}) {
        for (size_t at = first; at <= last; ++at) {
            const Run run = LoadAll(*file, at, drop);
            SCOPED_TRACE(std::string(drop == SimFaultKind::Close ? "closed on" : "closing every connection after") +
                         " its request " + std::to_string(at) + " of " + std::to_string(frames.size()) +
                         ", the Cancel given as it arrived (the wall's " + std::to_string(run.wallRequest) + " of " +
                         std::to_string(run.wallRequests) + ")");
            EXPECT_NE(run.outcomes[kLost].failure, 0);
            // The second display is checked; another, cancelled at whatever request it had come to,
            // is not this sweep's matter.
            {
                const size_t i = kLost;
                const std::string changed = Changed(before[i], m_wall->Display(i).State());
                SCOPED_TRACE("display " + std::to_string(i + 1) + " holds differently:\n" + changed);
                // A colour temperature it was left in is named, and one it holds as before is not;
                // as perhaps left (where a put-back went out as its link failed) it may be either.
                // What else a walk cut short leaves (another picture mode) is not this sweep's matter.
                const auto hasTemperature = [](const std::string& keys) {
                    return keys.find("ColorTemperature\n") != std::string::npos;
                };
                const bool left = hasTemperature(SwitchedKeys(changed));
                const std::string names =
                    "refused: " + run.refused[i] + "\nlost: " + run.lost[i] + "\nperhaps: " + run.maybe[i];
                if (run.maybe[i].empty()) {
                    EXPECT_EQ(hasTemperature(NamedKeys(run.refused[i] + ", " + run.lost[i])), left) << names;
                } else {
                    EXPECT_TRUE(!left || hasTemperature(NamedKeys(run.maybe[i]))) << names;
                }
            }
            putBack();
        }
    }
}
