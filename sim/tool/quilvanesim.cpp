// quilvane-sim: plays a wall of simulated displays on loopback addresses and, optionally, on a
// pseudo-terminal daisy chain, until it is interrupted; on request it also serves what a camera
// sees of the wall to the simulated camera module of another process.

#include "sim/simdisplaywall.h"
#include "sim/simsceneserver.h"
#include "sim/tool/simcommandline.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

    CSimDisplayWall wall(config);
    std::string error;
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
