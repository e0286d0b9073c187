// The simulated display as shipped serves a whole bulk read of every model type without one
// failed frame: its defaults are values the model takes and it answers every command the
// program asks of the model. In process for every model type (loopback block 127.0.62.x), and
// from a quilvane-sim process for one model of each kind (127.0.63.x).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/appglobals.h"
#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "control/binaryframe.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/orveldisplaydevice.h"
#include "model/pellardisplaydevice.h"
#include "platform/clock.h"
#include "platform/messagesink.h"
#include "sim/simdisplaywall.h"
#include "sim/simframes.h"
#include "sim/simstrictsettings.h"

namespace {

struct NullSink : IMessageSink {
    void PostMessage(uint32_t, intptr_t, intptr_t) override {}
};

// Every failed command the controllers hand to the command-result log, as its request text.
class FailedFrames {
public:
    FailedFrames()
    {
        theMessageManager.SetTargetWindow(&m_sink);
        theMessageManager.SetDeviceLookup([](int, CommandLogSource*) { return true; });
        theMessageManager.SetCommandDescriber([this](_CommandInfo& record, std::string*) {
            std::string text;
            for (int i = 0; i < std::min(record.requestLength, 40); ++i) {
                const auto c = static_cast<unsigned char>(record.request[static_cast<size_t>(i)]);
                char hex[4];
                std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "<%02X>", c);
                text += hex;
            }
            std::lock_guard lock(m_lock);
            m_frames.push_back(text + " -> " + std::to_string(record.result));
            return false;
        });
    }
    ~FailedFrames()
    {
        theMessageManager.SetTargetWindow(nullptr);
        theMessageManager.SetDeviceLookup(nullptr);
        theMessageManager.SetCommandDescriber(nullptr);
    }
    std::vector<std::string> Frames()
    {
        std::lock_guard lock(m_lock);
        return m_frames;
    }

private:
    NullSink m_sink;
    std::mutex m_lock;
    std::vector<std::string> m_frames;
};

// One simulated display of the model type at the address, on a free port and without the
// search's UDP port.
SimWallConfig OneDisplay(int modelType, const std::string& address)
{
    SimWallConfig config;
    config.modelType = modelType;
    config.firstAddress = address;
    config.port = 0;
    config.udpPort = -1;
    return config;
}

class WholeDisplayRead : public ::testing::Test {
protected:
    void SetUp() override { SetGenerationCommandControls(&m_orvel, &theDisplayCommandControlPellar); }
    void TearDown() override { SetGenerationCommandControls(nullptr, nullptr); }

    // Reads every setting of one display into an empty device; the frames that failed.
    std::vector<std::string> Read(int modelType, const std::string& address, int port)
    {
        const ScopedModelType model(modelType);
        std::unique_ptr<CDisplayDevice> device;
        if (IsFirstGenerationModel())
            device = std::make_unique<COrvelDisplayDevice>(modelType, 0);
        else
            device = std::make_unique<CPellarDisplayDevice>(modelType, 0);
        ConnectionSettings settings;
        settings.SetLan(address, port, "", "", kDisplayReplyTimeoutMs);
        EXPECT_EQ(device->OpenLan(settings), 0);
        FailedFrames failed;
        CCacheManager manager;
        EXPECT_TRUE(manager.StartReadAllSettings(device.get(), 1));
        EXPECT_TRUE(manager.WaitReadAllSettings(120000));
        EXPECT_EQ(manager.LastExitCode(), 0);
        device->Close();
        return failed.Frames();
    }

    FakeClock m_clock{100000};
    ScopedClock m_scopedClock{m_clock};
    ScopedConnectionMode m_lan{kConnectionModeLan};
    CDisplayCommandControlOrvelEx m_orvel;
};

TEST_F(WholeDisplayRead, EveryModelTypeInProcess)
{
    for (int modelType = kModelTypeFirst; modelType <= kModelTypeLast; ++modelType) {
        SCOPED_TRACE(modelType);
        const SimWallConfig config = OneDisplay(modelType, "127.0.62." + std::to_string(modelType));
        CSimDisplayWall wall(config);
        std::string error;
        ASSERT_TRUE(wall.Start(error)) << error;
        EXPECT_EQ(Read(modelType, config.firstAddress, wall.Endpoint(0).Port()), std::vector<std::string>{});
    }
}

// What a display holds, for telling whether a request changed anything.
bool SameState(const SimDisplayState& a, const SimDisplayState& b)
{
    const auto held = [](const SimDisplayState& s) {
        return std::tie(s.power, s.inputSource, s.values, s.scopedValues, s.serialIdFunction, s.autoIdParameter);
    };
    return held(a) == held(b);
}

// Each request a display received with what the display held when it came.
struct SeenRequest {
    std::vector<uint8_t> frame;
    SimDisplayState before;
};

// A whole read of a first-generation display sends nothing it does not need: each switch of
// input, picture mode or colour temperature changes what the display shows, no question is
// asked again while the display is as it was when it was last asked, and the display ends as it
// began. Nothing a save writes is left unread for it: on model type 1 every input holds the white
// balance of every colour temperature.
TEST_F(WholeDisplayRead, AFirstGenerationReadSendsNoRequestItDoesNotNeed)
{
    const std::set<uint8_t> switches = {kBinarySetInputSource, kBinarySetPictureMode, kBinarySetVideoParameters2,
                                        kBinarySetPictureStyle, kBinarySetColorTemperature};
    for (const int modelType : {1, 33}) {
        SCOPED_TRACE(modelType);
        const SimWallConfig config = OneDisplay(modelType, "127.0.62." + std::to_string(100 + modelType));
        CSimDisplayWall wall(config);
        std::string error;
        ASSERT_TRUE(wall.Start(error)) << error;
        CSimDisplay& display = wall.Display(0);
        const ScopedModelType model(modelType);
        // Reads the whole display into an empty device.
        const auto readAll = [&] {
            auto device = std::make_unique<COrvelDisplayDevice>(modelType, 0);
            ConnectionSettings settings;
            settings.SetLan(config.firstAddress, wall.Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
            EXPECT_EQ(device->OpenLan(settings), 0);
            CCacheManager manager;
            EXPECT_EQ(manager.ReadAllSettings(device.get(), 1), 1);
            device->Close();
            return device;
        };
        // A first read makes the display hold every value it shows as its own rather than as a
        // factory default, so that a switch to what it shows leaves its state as it was.
        readAll();
        std::mutex lock;
        std::vector<SeenRequest> seen;
        display.SetRequestObserver([&](const std::vector<uint8_t>& frame) {
            SeenRequest request{frame, display.State()};
            const std::lock_guard guard(lock);
            seen.push_back(std::move(request));
        });
        const SimDisplayState start = display.State();
        const std::unique_ptr<COrvelDisplayDevice> device = readAll();
        display.SetRequestObserver(nullptr);
        seen.push_back({{}, display.State()});

        ASSERT_GT(seen.size(), 1U);
        EXPECT_TRUE(SameState(seen.back().before, start));
        for (size_t i = 0; i + 1 < seen.size(); ++i) {
            SimBinaryRequest request;
            ASSERT_TRUE(SimParseBinaryRequest(seen[i].frame, request)) << i;
            const std::string what = "request " + std::to_string(i) + " (command " + std::to_string(request.code) + ")";
            if (switches.count(request.code) != 0) {
                EXPECT_FALSE(SameState(seen[i].before, seen[i + 1].before)) << what << " switched to what was shown";
                continue;
            }
            for (size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(seen[j].frame == seen[i].frame && SameState(seen[j].before, seen[i].before))
                    << what << " asks again what request " << j << " asked";
            }
        }
        if (modelType != 1)
            continue;
        std::vector<int> inputs;
        device->ListInputCodes(inputs);
        std::vector<int> temperatures;
        device->ListColorTemperatures(temperatures);
        for (const int input : inputs) {
            for (const int code : temperatures) {
                const WhiteBalanceSetting* balance = device->FindWhiteBalanceSetting(input, code);
                EXPECT_TRUE(balance != nullptr && balance->IsComplete()) << "input " << input << " colour " << code;
            }
        }
    }
}

// A display may refuse the colour-temperature change in one picture mode and take it in another:
// the whole read then reads an input's white balances in its next mode, so that every input still
// holds the white balance of every colour temperature.
TEST_F(WholeDisplayRead, WhiteBalancesRefusedInOnePictureModeAreReadInTheNext)
{
    const int modelType = 20;
    const SimWallConfig config = OneDisplay(modelType, "127.0.62.140");
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    std::map<std::string, SimTextHandler> table = CSimDisplay::DefaultTextHandlers();
    AddSimStrictSettingRules(table, modelType);
    // Every colour-temperature change asked in the first picture mode one is asked in is refused.
    auto refused = std::make_shared<std::optional<std::string>>();
    wall.Display(0).SetTextHandler(
        "VPC", [refused, set = table.at("VPC")](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.rfind("TMP", 0) == 0) {
                const auto mode = s.values.find("QPC:MEN");
                const std::string shown = mode != s.values.end() ? mode->second : std::string();
                if (!*refused)
                    *refused = shown;
                if (**refused == shown) {
                    SimTextResult result;
                    result.error = "ERR2";
                    return result;
                }
            }
            return set(s, r);
        });

    const ScopedModelType model(modelType);
    CPellarDisplayDevice device(modelType, 0);
    ConnectionSettings settings;
    settings.SetLan(config.firstAddress, wall.Endpoint(0).Port(), "", "", kDisplayReplyTimeoutMs);
    ASSERT_EQ(device.OpenLan(settings), 0);
    CCacheManager manager;
    EXPECT_EQ(manager.ReadAllSettings(&device, 1), 1);
    device.Close();

    ASSERT_TRUE(refused->has_value());
    std::vector<int> inputs;
    device.ListInputCodes(inputs);
    std::vector<int> temperatures;
    device.ListColorTemperatures(temperatures);
    ASSERT_FALSE(inputs.empty());
    ASSERT_FALSE(temperatures.empty());
    for (const int input : inputs) {
        for (const int code : temperatures) {
            const WhiteBalanceSetting* balance = device.FindWhiteBalanceSetting(input, code);
            EXPECT_TRUE(balance != nullptr && balance->IsComplete()) << "input " << input << " colour " << code;
        }
    }
}

// A quilvane-sim process with one display; stopped (SIGTERM to its own id) when it goes.
class SimProcess {
public:
    SimProcess(int modelType, const std::string& address)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const std::string model = std::to_string(modelType);
            const std::string path = SimPath();
            execl(path.c_str(), path.c_str(), "--model", model.c_str(), "--count", "1", "--address", address.c_str(),
                  "--port", "0", "--udp-port", "-1", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[256];
        while (lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr) {
            int id = 0;
            char host[64] = {};
            int port = 0;
            if (std::sscanf(line, "display %d %63[0-9.]:%d", &id, host, &port) == 3)
                m_port = port;
            if (std::string(line) == "ready\n")
                break;
        }
        m_lines = lines;
    }
    ~SimProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_lines != nullptr)
            std::fclose(m_lines);
    }
    int Port() const { return m_port; }

private:
    static std::string SimPath()
    {
        char self[4096] = {};
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
        return path.substr(0, path.rfind('/') + 1) + "quilvane-sim";
    }

    pid_t m_pid = -1;
    int m_port = 0;
    FILE* m_lines = nullptr;
};

TEST_F(WholeDisplayRead, FromAQuilvaneSimProcess)
{
    for (const int modelType : {1, 4, 20, 33}) {
        SCOPED_TRACE(modelType);
        const std::string address = "127.0.63." + std::to_string(modelType);
        SimProcess sim(modelType, address);
        ASSERT_NE(sim.Port(), 0);
        EXPECT_EQ(Read(modelType, address, sim.Port()), std::vector<std::string>{});
    }
}

}  // namespace
