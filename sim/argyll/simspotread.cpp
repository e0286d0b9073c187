// Stand-in spotread. It replays the dialogue of spotread 2.3.1 run with ARGYLL_NOT_INTERACTIVE=1
// (a key is one line on the input). The folder named by SIM_SPOTREAD_DIR holds:
//   ports       one "<path> (<name>)" per line; missing: one i1Pro 2
//   readings    one "X Y Z" per line in cd/m2, read in turn, the last one repeating
//   fault       one word: no-ports, no-instrument, silent-open, calibration-first,
//               calibration-fails, calibration-retry (only the retry prompt), silent-calibration,
//               silent-reading, exit-mid-session, split-result (each result line in two writes)
//   transcript  written: the arguments, the environment it was given, every key and reading
// "exit-mid-session" ends the program at its first reading.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string g_dir;

std::string PathOf(const char* name)
{
    return g_dir + "/" + name;
}

std::vector<std::string> Lines(const char* name)
{
    std::vector<std::string> lines;
    std::ifstream file(PathOf(name));
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string Fault()
{
    const std::vector<std::string> lines = Lines("fault");
    return lines.empty() ? std::string() : lines[0];
}

void Note(const std::string& text)
{
    std::ofstream(PathOf("transcript"), std::ios::app) << text << '\n';
}

std::vector<std::string> Ports()
{
    if (Fault() == "no-ports") {
        return {};
    }
    std::vector<std::string> ports = Lines("ports");
    if (ports.empty()) {
        ports.push_back("usb:/bus1/dev4/ (X-Rite i1 Pro 2)");
    }
    return ports;
}

int Usage()
{
    std::fprintf(stderr,
                 "Measure spot values, Version 2.3.1\n"
                 "Author: Graeme W. Gill, licensed under the GPL Version 2 or later\n"
                 "Diagnostic: Usage requested\n"
                 "usage: spotread [-options] [logfile]\n"
                 " -v                   Verbose mode\n"
                 " -s                   Print spectrum for each reading\n"
                 " -S                   Plot spectrum for each reading\n"
                 " -c listno            Set instrument port from the following list (default 1)\n");
    const std::vector<std::string> ports = Ports();
    if (ports.empty()) {
        std::fprintf(stderr, "    ** No ports found **\n");
    }
    for (size_t i = 0; i < ports.size(); ++i) {
        std::fprintf(stderr, "    %zu = '%s'\n", i + 1, ports[i].c_str());
    }
    std::fprintf(stderr,
                 " -t                   Use transmission measurement mode\n"
                 " -e                   Use emissive measurement mode (absolute results)\n"
                 " -x                   Display Yxy instead of Lab\n"
                 " -N                   Disable auto calibration of instrument\n");
    return 1;
}

// One key: the first character of a line, newline for an empty one; end of input quits.
char Key()
{
    std::string line;
    if (!std::getline(std::cin, line)) {
        return 'q';
    }
    const char key = line.empty() ? '\n' : line[0];
    Note(key == '\n' ? "key <LF>" : std::string("key ") + key);
    return key;
}

void Prompt()
{
    std::printf("\nPlace instrument on spot to be measured,\n"
                "and then hit [SPACE] or [ENTER] to start measurement,\n"
                "'h' to toggle high res., 'k' to do a calibration\n"
                "or hit Esc or Q to exit: ");
    std::fflush(stdout);
}

void Silent()
{
    for (;;) {
        pause();
    }
}

// False when the calibration was given up.
bool Calibration(const std::string& fault)
{
    std::printf("\nSet instrument sensor to calibration position,\n"
                " and then hit any key to continue,\n"
                " or hit Esc or Q to abort: ");
    std::fflush(stdout);
    const char key = Key();
    if (key == 'q' || key == 27) {
        return false;
    }
    std::printf("\nDoing a calibration\n");
    std::fflush(stdout);
    if (fault == "silent-calibration") {
        Silent();
    }
    if (fault == "calibration-fails" || fault == "calibration-retry") {
        if (fault == "calibration-fails") {
            std::printf("Calibration failed with 'Sensor is in wrong position' (Instrument needs setup)\n");
        }
        std::printf("Hit any key to retry, or Esc or Q to abort: ");
        std::fflush(stdout);
        Key();
        std::printf("\nSpot read got abort or error from calibrate\n");
        return false;
    }
    std::printf("Calibration complete\n");
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* dir = std::getenv("SIM_SPOTREAD_DIR");
    g_dir = dir ? dir : ".";
    std::string args;
    int port = 1;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            args += ' ';
        }
        args += argv[i];
        usage = usage || std::strcmp(argv[i], "-?") == 0;
        if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
            port = std::atoi(argv[i + 1]);
        }
    }
    Note("args " + args);
    const char* notInteractive = std::getenv("ARGYLL_NOT_INTERACTIVE");
    const char* locale = std::getenv("LC_ALL");
    Note(std::string("env ARGYLL_NOT_INTERACTIVE=") + (notInteractive ? notInteractive : "") +
         " LC_ALL=" + (locale ? locale : ""));
    if (usage) {
        return Usage();
    }
    const std::string fault = Fault();
    if (fault == "no-instrument" || port < 1 || static_cast<size_t>(port) > Ports().size()) {
        std::fprintf(stderr, "spotread: Error - No instrument at port %d\n", port);
        return 1;
    }
    std::vector<std::string> readings = Lines("readings");
    size_t next = 0;
    if (fault == "silent-open") {
        Silent();
    }
    if (fault == "calibration-first" && !Calibration({})) {
        return 1;
    }
    for (;;) {
        Prompt();
        const char key = Key();
        if (key == 'q' || key == 'Q' || key == 27) {
            std::printf("\n");
            return 0;
        }
        if (key == 'k') {
            Calibration(fault);
            continue;
        }
        if (fault == "exit-mid-session") {
            return 2;
        }
        if (fault == "silent-reading") {
            Silent();
        }
        double X = 0.0;
        double Y = 0.0;
        double Z = 0.0;
        if (!readings.empty()) {
            std::istringstream(readings[std::min(next, readings.size() - 1)]) >> X >> Y >> Z;
            ++next;
        }
        const double sum = X + Y + Z;
        Note("reading " + std::to_string(next));
        char result[200];
        std::snprintf(result, sizeof result, "\n Result is XYZ: %f %f %f, Yxy: %f %f %f\n\n", X, Y, Z, Y,
                      sum > 0 ? X / sum : 0.0, sum > 0 ? Y / sum : 0.0);
        std::string text = result;
        if (fault == "split-result") {
            // The line goes out in two writes, cut inside X's number, with a pause between them,
            // so that the reader gets it in two pieces.
            const size_t cut = text.find("XYZ: ") + 7;
            std::fputs(text.substr(0, cut).c_str(), stdout);
            std::fflush(stdout);
            usleep(100000);
            text.erase(0, cut);
        }
        std::fputs(text.c_str(), stdout);
    }
}
