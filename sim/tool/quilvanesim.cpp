// quilvane-sim: plays a wall of simulated displays on loopback addresses and, optionally, on a
// pseudo-terminal daisy chain, until it is interrupted.

#include "sim/simdisplaywall.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "Usage: quilvane-sim [options]\n"
    "Plays a wall of simulated displays for Quilvane until it gets SIGINT or SIGTERM.\n"
    "Each display listens on its own loopback address (the first address, then the next ones),\n"
    "answers the discovery probe \"Z00SEARCH\\r\" on the UDP port, and speaks the binary command\n"
    "set (model types 1-3, 33, 34) or the text command set with the NTCONTROL greeting.\n"
    "\n"
    "Options:\n"
    "  --model N        model type of every display, 1-34 (default 4)\n"
    "  --count N        number of displays (default 4)\n"
    "  --first-id N     display ID of the first display; the others follow (default 1)\n"
    "  --address A      first address, must lie in 127.0.0.0/8 (default 127.0.0.1)\n"
    "  --port P         TCP control port (default 1024)\n"
    "  --udp-port P     UDP discovery port (default 10000; -1 answers no probe)\n"
    "  --no-lan         no LAN endpoints (serial chain only)\n"
    "  --serial         also put the displays on one RS-232C chain behind a pseudo-terminal;\n"
    "                   point Quilvane's COM port at it with QUILVANE_COM<n>=<path>\n"
    "  --auto-setup-polls N\n"
    "                   progress queries an auto setup answers with \"NW\" before \"OK\" (default 2)\n"
    "  --user U         protected mode: the LAN login user name\n"
    "                   (the password comes from the environment variable QUILVANE_SIM_PASSWORD)\n"
    "  --help           this text\n"
    "\n"
    "On start it prints one line per display (\"display <id> <address>:<port>\"), then\n"
    "\"serial <pty path>\" when --serial is given, then \"ready\".\n"
    "\n"
    "Example: a wall of 4 second-generation displays on 127.0.0.11-14, port 1024:\n"
    "  quilvane-sim --model 4 --count 4 --address 127.0.0.11\n";

bool ReadInt(const char* text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -1 || value > 65535) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    SimWallConfig config;
    config.count = 4;
    int autoSetupPolls = SimDisplayState{}.autoSetupPolls;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        bool ok = true;
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (option == "--model") {
            const char* v = value();
            ok = v != nullptr && ReadInt(v, config.modelType) && config.modelType >= 1 && config.modelType <= 34;
        } else if (option == "--count") {
            const char* v = value();
            ok = v != nullptr && ReadInt(v, config.count) && config.count >= 1 && config.count <= 250;
        } else if (option == "--first-id") {
            const char* v = value();
            ok = v != nullptr && ReadInt(v, config.firstId) && config.firstId >= 0 && config.firstId <= 100;
        } else if (option == "--address") {
            const char* v = value();
            ok = v != nullptr;
            if (ok) {
                config.firstAddress = v;
            }
        } else if (option == "--port") {
            const char* v = value();
            ok = v != nullptr && ReadInt(v, config.port) && config.port >= 0;
        } else if (option == "--udp-port") {
            const char* v = value();
            ok = v != nullptr && ReadInt(v, config.udpPort);
        } else if (option == "--auto-setup-polls") {
            const char* v = value();
            ok = v != nullptr && ReadInt(v, autoSetupPolls) && autoSetupPolls >= 0 && autoSetupPolls <= 1000;
        } else if (option == "--no-lan") {
            config.lan = false;
        } else if (option == "--serial") {
            config.serial = true;
        } else if (option == "--user") {
            const char* v = value();
            ok = v != nullptr;
            if (ok) {
                config.user = v;
                config.protectedMode = true;
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "quilvane-sim: bad option or value: %s\n\n%s", option.c_str(), kUsage);
            return 2;
        }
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
        wall.Display(i).UpdateState([autoSetupPolls](SimDisplayState& state) { state.autoSetupPolls = autoSetupPolls; });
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
