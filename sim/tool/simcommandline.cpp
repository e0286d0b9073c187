/*
 * Holds the usage text and reads the arguments in one pass from left to right. Each option has its
 * own branch; those with a value take the next argument, and numbers go through ReadInt() before
 * the branch applies its own range. The pass ends at the first help request or refused option.
 * Fields are written as they are read, so the options are complete and checked only when the
 * result is Run.
 */
#include "sim/tool/simcommandline.h"

#include <cstdlib>

// Ranges and defaults are written out here as plain text, so a change to a check in the parser or
// to a default needs the same change here.
const char kSimUsage[] =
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
    "  --scene-port P   also serve what a camera sees of the wall (the displays in a grid), and\n"
    "                   what a colour meter reads on the display showing a measurement pattern,\n"
    "                   on the first address, TCP port P (0: any free one), for the simulated\n"
    "                   camera module and Spyder meters of a program started with\n"
    "                   QUILVANE_SIM_SCENE=<address>:<port>\n"
    "  --report-name NAME\n"
    "                   the model name every display reports, as Quilvane shows it: \"OV-\" and a\n"
    "                   model code (e.g. OV-55PS) for model types 4-32, a platform label (e.g.\n"
    "                   OR-47X1) for 1-3, 33 and 34; default: the first model of the type, the\n"
    "                   one the connection dialog accepts (use another to see a display refused)\n"
    "  --log FILE       write every request a display receives to FILE as it arrives, one line\n"
    "                   each: milliseconds since start, display ID, the request (bytes outside\n"
    "                   printable ASCII as \\xNN)\n"
    "  --user U         protected mode: the LAN login user name\n"
    "                   (the password comes from the environment variable QUILVANE_SIM_PASSWORD)\n"
    "  --help           this text\n"
    "\n"
    "On start it prints one line per display (\"display <id> <address>:<port>\"), then\n"
    "\"serial <pty path>\" when --serial is given, \"scene <address>:<port>\" when --scene-port is\n"
    "given, then \"ready\".\n"
    "\n"
    "Example: a wall of 4 second-generation displays on 127.0.0.11-14, port 1024:\n"
    "  quilvane-sim --model 4 --count 4 --address 127.0.0.11\n"
    "The same wall, photographed by the simulated camera through port 1025:\n"
    "  quilvane-sim --model 4 --count 4 --address 127.0.0.11 --scene-port 1025\n";

namespace {

// Takes a decimal number that fills the whole text: "12" passes, while "12x" and an empty text
// fail and leave out untouched. The common range is -1 to 65535, enough for ports and for the -1
// that switches discovery off; callers narrow it further.
bool ReadInt(const char* text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // A number too large for long needs no errno check: strtol then returns the largest or
    // smallest long, which this range refuses where long is wider than the limits.
    if (end == text || *end != '\0' || value < -1 || value > 65535) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

SimCommandLine ParseSimCommandLine(int argc, char** argv, SimToolOptions& options, std::string& badOption)
{
    SimWallConfig& config = options.wall;
    // Set before the loop so that --count can replace it.
    config.count = 4;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Moves i on to the value, so the loop's own step then goes past it. Whatever follows is
        // taken as the value, even if it looks like an option; at the end of the arguments the
        // result is null and i stays.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        bool ok = true;
        if (option == "--help" || option == "-h") {
            // Returns at once, so arguments after it are not looked at, but a bad option before it
            // has already ended the pass.
            return SimCommandLine::Help;
        } else if (option == "--model") {
            const char* v = value();
            // ReadInt() stores the number before the range is tested: "--model 40" is refused, yet
            // modelType already holds 40.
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
                // Only the presence of an address is checked here, not its form or range.
                config.firstAddress = v;
            }
        } else if (option == "--port") {
            const char* v = value();
            // ReadInt() lets -1 through, so each option for which -1 has no meaning must exclude
            // it itself.
            ok = v != nullptr && ReadInt(v, config.port) && config.port >= 0;
        } else if (option == "--udp-port") {
            const char* v = value();
            // No further test, because -1 is a valid choice here and means that no probe is
            // answered.
            ok = v != nullptr && ReadInt(v, config.udpPort);
        } else if (option == "--auto-setup-polls") {
            const char* v = value();
            ok = v != nullptr && ReadInt(v, config.autoSetupPolls) && config.autoSetupPolls >= 0 &&
                 config.autoSetupPolls <= 1000;
        } else if (option == "--scene-port") {
            const char* v = value();
            // 0 asks for any free port. -1 is refused because it is the field's own mark for no
            // scene, which is expressed by leaving the option out.
            ok = v != nullptr && ReadInt(v, options.scenePort) && options.scenePort >= 0;
        } else if (option == "--report-name") {
            const char* v = value();
            ok = v != nullptr && *v != '\0';
            if (ok) {
                config.reportedName = v;
            }
        } else if (option == "--log") {
            const char* v = value();
            // An empty path is refused because an empty logPath means that nothing is logged.
            ok = v != nullptr && *v != '\0';
            if (ok) {
                options.logPath = v;
            }
        } else if (option == "--no-lan") {
            config.lan = false;
        } else if (option == "--serial") {
            config.serial = true;
        } else if (option == "--user") {
            const char* v = value();
            ok = v != nullptr;
            if (ok) {
                config.user = v;
                // Naming a user is enough to turn protected mode on; the password is not taken
                // from the command line.
                config.protectedMode = true;
            }
        } else {
            // Reached by unknown options and by stray words without dashes alike.
            ok = false;
        }
        if (!ok) {
            // Reports the option, not its value: "--count abc" gives "--count". The copy in option
            // is needed because i may already point at the value.
            badOption = option;
            return SimCommandLine::Bad;
        }
    }
    return SimCommandLine::Run;
}
