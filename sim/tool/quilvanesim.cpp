// quilvane-sim: plays a wall of simulated displays on loopback addresses and, optionally, on a
// pseudo-terminal daisy chain, until it is interrupted.

#include "sim/simdisplaywall.h"
#include "sim/tool/simcommandline.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    SimWallConfig config;
    std::string badOption;
    switch (ParseSimCommandLine(argc, argv, config, badOption)) {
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
    std::printf("ready\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    wall.Stop();
    return 0;
}
