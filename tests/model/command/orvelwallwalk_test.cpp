// Load all of a wall of four type-1 displays over LAN, the second display's link dropped inside its
// colour-temperature walk with the Cancel coming as the same request arrives, a row for each request
// of that walk: the display takes the request and closes the link, or answers it and closes every
// connection after at once (the put-back that goes out then may or may not have reached it). The
// display is named with each colour temperature, picture mode and input it was left in, and with
// none it holds as before (asked over its own protocol afterwards); one whose put-back went out on
// the failing link, as perhaps left. The second display shows another colour temperature in its
// picture mode than in its others, so that one left in another picture mode shows another colour
// temperature too: it is named with the picture mode it was left in.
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace savetest;

constexpr size_t kDisplays = 4;
constexpr size_t kLost = 1;  // the second display
// The second display's walk, by its request numbers: from its first switch to another colour
// temperature than its own to the last request that sets one, its own put back. The whole load's
// row checks that the load still walks these.
constexpr size_t kWalkFirst = 22;
constexpr size_t kWalkLast = 121;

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

// The settings a load names a display by that it holds differently (changed, as Changed gives it):
// a colour temperature of a picture mode (each mode's store; the shown one where the display
// shows the picture mode and input it showed before), its picture mode, its input.
std::set<std::string> LeftKeys(const std::string& changed)
{
    const bool elsewhere = changed.find("bin:50:") != std::string::npos ||
                           changed.find("input source") != std::string::npos;
    std::set<std::string> keys;
    std::istringstream lines(changed);
    for (std::string line; std::getline(lines, line);) {
        if ((line.find(" mode ") != std::string::npos && line.find(" / bin:52:") != std::string::npos) ||
            (!elsewhere && line.rfind("bin:52:", 0) == 0))
            keys.insert("ColorTemperature");
        if (line.rfind("bin:50:", 0) == 0)
            keys.insert("PictureMode");
        if (line.rfind("input source", 0) == 0)
            keys.insert("VideoInput");
    }
    return keys;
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

    // The wall, read and saved: the second display saved with another contrast, and the colour
    // temperature of the picture mode it shows set at its own keys to 03 (its others keep 06).
    void Prepare()
    {
        ASSERT_NO_FATAL_FAILURE(StartDisplay(1, "127.0.185.1", kDisplays));
        SimBinaryRequest temperature;
        temperature.code = kBinarySetVideoParameters2;
        temperature.data = {0x03, 0x04, 0x32};
        m_wall->Display(kLost).RespondBinary(temperature);
        for (size_t i = 0; i < kDisplays; ++i) {
            UseDisplay(i);
            m_sessions.push_back(OpenDevice());
        }
        m_session = m_sessions[kLost];
        ASSERT_NO_FATAL_FAILURE(ChangeContrast(61));
        const WallSaveResult saved = SaveWallOnto(SaveKind::SaveAll, m_path);
        ASSERT_TRUE(saved.result == 0 && saved.savedWhole == kDisplays) << saved.result << Named(saved);
        for (CDisplayDevice* session : m_sessions)
            session->Close();
        m_file = OpenReader(m_path);
        ASSERT_TRUE(m_file->Read() == 0 && m_file->GetDeviceCount() == static_cast<int>(kDisplays));
        for (size_t i = 0; i < kDisplays; ++i)
            m_before.push_back(m_wall->Display(i).State());
    }

    void PutBack()
    {
        for (size_t i = 0; i < kDisplays; ++i)
            m_wall->Display(i).UpdateState([&](SimDisplayState& s) { s = m_before[i]; });
    }

    std::unique_ptr<CDisplayDeviceDeserializer> m_file;
    std::vector<SimDisplayState> m_before;
};

class OrvelWallWalkRequestTest : public OrvelWallWalkTest, public ::testing::WithParamInterface<size_t> {};

}  // namespace

// The healthy side: the whole load leaves every display as it was, and walks the second display's
// colour temperatures over the requests the rows below drop its link on.
TEST_F(OrvelWallWalkTest, AWholeLoadLeavesEachDisplayAsItWasAndWalksTheRowsRequests)
{
    const ScopedModelType model(1);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    int own = -1;
    {
        UseDisplay(kLost);
        CDisplayDevice* probe = OpenDevice();
        ASSERT_GE(probe->GetCommandControl()->GetColorTemperature(probe, &own), 0);
        probe->Close();
    }
    const Run whole = LoadAll(*m_file, 0);
    for (size_t i = 0; i < kDisplays; ++i) {
        EXPECT_EQ(whole.outcomes[i].failure, 0) << "display " << i + 1;
        EXPECT_EQ(Changed(m_before[i], m_wall->Display(i).State()), "") << "display " << i + 1;
        EXPECT_EQ(whole.refused[i] + whole.lost[i] + whole.maybe[i], "") << "display " << i + 1;
    }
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
    EXPECT_EQ(first, kWalkFirst);
    EXPECT_EQ(last, kWalkLast);
}

TEST_P(OrvelWallWalkRequestTest, ACancelledLoadNamesWhatTheLostLinkLeftTheDisplayIn)
{
    const size_t at = GetParam();
    const ScopedModelType model(1);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    for (const SimFaultKind drop : {SimFaultKind::Close, SimFaultKind::CloseAtConnect}) {
        const Run run = LoadAll(*m_file, at, drop);
        SCOPED_TRACE(std::string(drop == SimFaultKind::Close ? "closed on" : "closing every connection after") +
                     " its request " + std::to_string(at) + ", the Cancel given as it arrived (the wall's " +
                     std::to_string(run.wallRequest) + " of " + std::to_string(run.wallRequests) + ")");
        EXPECT_NE(run.outcomes[kLost].failure, 0);
        // The second display is checked; another, cancelled at whatever request it had come to, is
        // not this row's matter.
        const std::string changed = Changed(m_before[kLost], m_wall->Display(kLost).State());
        SCOPED_TRACE("display 2 holds differently:\n" + changed);
        const std::set<std::string> left = LeftKeys(changed);
        const std::string definite = NamedKeys(run.refused[kLost] + ", " + run.lost[kLost]);
        const std::string perhaps = NamedKeys(run.maybe[kLost]);
        const std::string names =
            "refused: " + run.refused[kLost] + "\nlost: " + run.lost[kLost] + "\nperhaps: " + run.maybe[kLost];
        // A setting it was left in is named, and one it holds as before is not; as perhaps left
        // (where a put-back went out as its link failed) it may be either.
        for (const std::string key : {"ColorTemperature", "PictureMode", "VideoInput"}) {
            if (perhaps.find(key + "\n") != std::string::npos)
                continue;
            EXPECT_EQ(definite.find(key + "\n") != std::string::npos, left.count(key) != 0) << key << "\n" << names;
        }
        PutBack();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRequestOfTheWalk, OrvelWallWalkRequestTest,
                         ::testing::Range(kWalkFirst, kWalkLast + 1),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "Request" + std::to_string(info.param);
                         });

