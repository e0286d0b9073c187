// quilvane-sim: plays a wall of simulated displays on loopback addresses and, optionally, on a
// pseudo-terminal daisy chain, until it is interrupted; on request it also serves what a camera
// sees of the wall to the simulated camera module of another process.

#include "sim/simdisplaywall.h"
#include "sim/simsceneserver.h"
#include "sim/tool/simcommandline.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One line per request, written as it arrives, so that a peer's test can tell what the display
// was asked and when.
class RequestLog {
public:
    explicit RequestLog(std::FILE* file) : m_file(file), m_start(std::chrono::steady_clock::now()) {}
    ~RequestLog()
    {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void Write(int displayId, const std::vector<uint8_t>& request)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
        std::string line = std::to_string(elapsed.count()) + " " + std::to_string(displayId) + " ";
        for (const uint8_t byte : request) {
            if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
                line.push_back(static_cast<char>(byte));
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                line += escaped;
            }
        }
        line.push_back('\n');
        std::lock_guard lock(m_mutex);
        std::fputs(line.c_str(), m_file);
        std::fflush(m_file);
    }

private:
    std::mutex m_mutex;
    std::FILE* m_file;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace

int main(int argc, char** argv)
{
    SimToolOptions options;
    SimWallConfig& config = options.wall;
    std::string badOption;
    switch (ParseSimCommandLine(argc, argv, options, badOption)) {
    case SimCommandLine::Help:
        std::fputs(kSimUsage, stdout);
        return 0;
    case SimCommandLine::Bad:
        std::fprintf(stderr, "quilvane-sim: bad option or value: %s\n\n%s", badOption.c_str(), kSimUsage);
        return 2;
    case SimCommandLine::Run:
        break;
    }
    if (const char* password = std::getenv("QUILVANE_SIM_PASSWORD"); password != nullptr) {
        config.password = password;
        config.protectedMode = true;
    }

    // Block the stop signals before the serving threads start, so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<RequestLog> log;
    if (!options.logPath.empty()) {
        std::FILE* file = std::fopen(options.logPath.c_str(), "w");
        if (file == nullptr) {
            std::fprintf(stderr, "quilvane-sim: cannot write %s\n", options.logPath.c_str());
            return 1;
        }
        log = std::make_unique<RequestLog>(file);
    }

    CSimDisplayWall wall(config);
    std::string error;
    if (log) {
        // Before the endpoints start, so that the first request is written too.
        for (size_t i = 0; i < wall.Count(); ++i) {
            CSimDisplay& display = wall.Display(i);
            const int id = display.Config().displayId;
            display.SetRequestObserver([&log, id](const std::vector<uint8_t>& request) { log->Write(id, request); });
        }
    }
    if (!wall.Start(error)) {
        std::fprintf(stderr, "quilvane-sim: %s\n", error.c_str());
        return 1;
    }
    for (size_t i = 0; i < wall.Count(); ++i) {
        wall.Display(i).UpdateState([&config](SimDisplayState& state) { state.autoSetupPolls = config.autoSetupPolls; });
        const SimDisplayConfig& display = wall.Display(i).Config();
        if (config.lan) {
            std::printf("display %d %s:%d\n", display.displayId, display.address.c_str(), wall.Endpoint(i).Port());
        } else {
            std::printf("display %d\n", display.displayId);
        }
    }
    if (wall.Chain() != nullptr) {
        std::printf("serial %s\n", wall.Chain()->SlavePath().c_str());
    }
    std::unique_ptr<CSimSceneServer> scene;
    if (options.scenePort >= 0) {
        std::vector<CSimDisplay*> displays;
        for (size_t i = 0; i < wall.Count(); ++i) {
            displays.push_back(&wall.Display(i));
        }
        scene = std::make_unique<CSimSceneServer>(config.firstAddress, options.scenePort, displays);
        if (!scene->Start(error)) {
            std::fprintf(stderr, "quilvane-sim: %s\n", error.c_str());
            wall.Stop();
            return 1;
        }
        std::printf("scene %s:%d\n", scene->Address().c_str(), scene->Port());
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    if (scene) {
        scene->Stop();
    }
    wall.Stop();
    return 0;
}
