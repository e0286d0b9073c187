// quilvane-readbench: reads every setting of one simulated display (the same display code that
// quilvane-sim plays, run in this process so that every frame on the wire can be counted) over
// LAN and over a pseudo-terminal, twice: the first read into an empty device, the second with
// every value held. For each read it prints the frames sent, the strict repeats (a query asked
// again with no setting frame sent since its last asking), the time taken and the floor of the
// same run:
//   - binary command set: frames x command interval (+1200 ms per input switch of types 33/34
//     over RS-232C, the settle time the display needs);
//   - text command set over RS-232C: the 9600-baud wire time of every request and reply
//     (10 bits a byte);
//   - text command set over LAN: the time a raw client takes to replay the same frames.
// With --wall it reads whole walls instead, as a save does (every display side by side where the
// links allow): 4 and 25 LAN displays and a chain of 4 displays on one RS-232C port. For each it
// prints the time, the one-display floor of the same run (one display of the wall read alone)
// and the ratio, and the time the same wall took read one display after another.
// With --save it saves walls of 4 and 25 LAN displays as Save all does after a connect (each
// display's picture page read first, as a connect reads it), then again, after File > Reload, and
// as the two exit saves do: the frames the displays received during each save's read and its time, and the
// time the file took to write as the save writes it (read back included).
// Not a test: run by hand, e.g.  build/rel/tests/control/bench/quilvane-readbench --interval 20

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/comport.h"
#include "control/replyreader.h"
#include "model/cachemanager.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/wallreader.h"
#include "model/orveldisplaydevice.h"
#include "model/wallfilesave.h"
#include "model/pellardisplaydevice.h"
#include "sim/simdisplaywall.h"
#include "tests/simwallstart.h"

namespace {

using Frame = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kComPort = 91;
constexpr int kReplyTimeoutMs = 2000;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

bool IsBinary(const Frame& frame)
{
    return !frame.empty() && frame[0] == 0xA6;
}

// The command of a request without its transport framing: LAN "00...CR", serial STX [ID prefix] ... ETX.
std::string CommandText(const Frame& frame)
{
    std::string text(frame.begin(), frame.end());
    if (!text.empty() && text.front() == '\x02')
        text.erase(0, 1);
    if (text.rfind("00", 0) == 0)
        text.erase(0, 2);
    const size_t prefix = text.find("RAD:");
    if (text.rfind("AD94;", 0) == 0 && prefix != std::string::npos && text.find(';', prefix) != std::string::npos)
        text.erase(0, text.find(';', prefix) + 1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\x03'))
        text.pop_back();
    return text;
}

bool IsQuery(const Frame& frame)
{
    if (IsBinary(frame))
        return frame.size() > 7 && (frame[7] & 1) != 0;
    const std::string text = CommandText(frame);
    return !text.empty() && text[0] == 'Q';
}

// Queries asked again while nothing was set since their last asking.
int StrictRepeats(const std::vector<Frame>& frames)
{
    std::set<std::string> asked;
    int repeats = 0;
    for (const Frame& frame : frames) {
        if (!IsQuery(frame)) {
            asked.clear();
            continue;
        }
        if (!asked.insert(std::string(frame.begin(), frame.end())).second)
            ++repeats;
    }
    return repeats;
}

// Reads one reply in as few calls as the framing allows; the reply's bytes, empty on failure.
Frame ReadReply(int fd)
{
    CReplyReader reader;
    uint8_t buffer[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kReplyTimeoutMs) <= 0)
            return {};
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        for (ssize_t i = 0; i < got; ++i) {
            const auto step = reader.Add(buffer[i]);
            if (step == CReplyReader::Step::Overrun)
                return {};
            if (step == CReplyReader::Step::Done)
                return reader.Bytes();
        }
    }
}

int ConnectTo(const std::string& address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A raw client's replay of the frames over LAN: one connection a frame, the greeting read first
// for the text set. The total reply bytes go to replyBytes.
double ReplayLan(const std::vector<Frame>& frames, const std::string& address, int port)
{
    const auto start = Clock::now();
    for (const Frame& frame : frames) {
        const int fd = ConnectTo(address, port);
        if (fd < 0)
            return -1;
        if (!IsBinary(frame)) {
            char greeting[64];
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, kReplyTimeoutMs) <= 0 || read(fd, greeting, sizeof greeting) <= 0) {
                close(fd);
                return -1;
            }
        }
        if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()) || ReadReply(fd).empty()) {
            close(fd);
            return -1;
        }
        close(fd);
    }
    return Seconds(start);
}

// The replies to the frames over the pseudo-terminal, for their wire time; -1 on failure.
long ReplaySerialBytes(const std::vector<Frame>& frames, const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    long bytes = 0;
    for (const Frame& frame : frames) {
        if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
            close(fd);
            return -1;
        }
        const Frame reply = ReadReply(fd);
        if (reply.empty()) {
            close(fd);
            return -1;
        }
        bytes += static_cast<long>(frame.size() + reply.size());
    }
    close(fd);
    return bytes;
}

struct Options {
    std::vector<int> types{1, 4, 33};
    bool lan = true;
    bool serial = true;
    int interval = 0;  // 0: the display's own command interval
    bool dump = false;  // print every frame of every read
    bool wall = false;  // whole walls instead of one display
    bool save = false;  // Save all of walls read as a connect reads them
};

std::unique_ptr<CDisplayDevice> MakeDevice(int modelType)
{
    if (IsFirstGenerationModel())
        return std::make_unique<COrvelDisplayDevice>(modelType, 0);
    return std::make_unique<CPellarDisplayDevice>(modelType, 0);
}

SimWallStart WallStart(int modelType, size_t count, const std::string& firstAddress, bool serial)
{
    return {.modelType = modelType,
            .count = count,
            .firstAddress = firstAddress,
            .comPort = serial ? kComPort : 0,
            .replyTimeoutMs = kReplyTimeoutMs};
}

// The wall of start, over LAN or on one chain behind the pseudo-terminal that the COM port's
// variable points at; null when it cannot start.
std::unique_ptr<CSimDisplayWall> StartWall(const SimWallStart& start)
{
    std::string error;
    auto wall = StartSimDisplayWall(start, error);
    if (!wall)
        std::fprintf(stderr, "type %d: %s\n", start.modelType, error.c_str());
    return wall;
}

// The device of the wall's display index (on the chain: the display's own ID).
std::unique_ptr<CDisplayDevice> OpenDevice(CSimDisplayWall& wall, size_t index, const SimWallStart& start,
                                           const Options& options)
{
    auto device = MakeDevice(start.modelType);
    device->SetSerialNumber(static_cast<int>(index) + 1);
    OpenSimWallDevice(*device, wall, index, start);
    if (options.interval > 0)
        device->SetCommandInterval(options.interval);
    return device;
}

bool Run(int modelType, bool serial, const Options& options)
{
    const ScopedModelType model(modelType);
    const ScopedConnectionMode mode(serial ? kConnectionModeRs232c : kConnectionModeLan);
    const SimWallStart plan = WallStart(modelType, 1, "127.0.71." + std::to_string(modelType), serial);
    const std::unique_ptr<CSimDisplayWall> started = StartWall(plan);
    if (!started)
        return false;
    CSimDisplayWall& wall = *started;
    const SimWallConfig& config = wall.Config();
    auto device = OpenDevice(wall, 0, plan, options);
    const std::string comVariable = SimComPortVariable(kComPort);
    const bool binary = UsesBinaryCommandSet();
    // One manager for both reads, as the program has one.
    CCacheManager manager;
    bool ok = true;
    for (int pass = 1; pass <= 2; ++pass) {
        CSimDisplay& display = wall.Display(0);
        const SimDisplayState before = display.State();
        if (serial)
            wall.Chain()->ClearReceived();
        else
            display.ClearReceived();
        const auto start = Clock::now();
        manager.StartReadAllSettings(device.get(), 1);
        manager.WaitReadAllSettings(24 * 3600 * 1000);
        const double seconds = Seconds(start);
        const std::vector<Frame> frames = serial ? wall.Chain()->Received() : display.Received();
        const SimDisplayState after = display.State();
        // The floor of the same run.
        double floor = 0;
        const char* floorName = "";
        if (binary) {
            floor = static_cast<double>(frames.size()) * static_cast<double>(device->GetCommandInterval()) / 1000.0;
            if (serial && (modelType == 33 || modelType == 34)) {
                for (const Frame& frame : frames)
                    if (frame.size() > 7 && frame[7] == 0xAC)
                        floor += 1.2;
            }
            floorName = "frames x interval";
        } else {
            display.UpdateState([&](SimDisplayState& s) { s = before; });
            if (serial) {
                CloseComPort();
                const long bytes = ReplaySerialBytes(frames, wall.Chain()->SlavePath());
                floor = bytes < 0 ? -1 : static_cast<double>(bytes) * 10.0 / 9600.0;
                floorName = "9600-baud wire";
            } else {
                floor = ReplayLan(frames, config.firstAddress, wall.Endpoint(0).Port());
                floorName = "raw client";
            }
            display.UpdateState([&](SimDisplayState& s) { s = after; });
        }
        std::printf("type %2d %-6s read %d: %5zu frames %4d strict repeats %8.2f s  floor (%s) %8.2f s  ratio %.2f%s\n",
                    modelType, serial ? "RS232C" : "LAN", pass, frames.size(), StrictRepeats(frames), seconds,
                    floorName, floor, floor > 0 ? seconds / floor : 0.0,
                    manager.LastExitCode() == 0 ? "" : "  (read failed)");
        if (options.dump) {
            for (const Frame& frame : frames) {
                std::string line;
                for (const uint8_t byte : frame) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, byte >= 0x20 && byte < 0x7F ? "%c" : "<%02X>", byte);
                    line += hex;
                }
                std::printf("  %s\n", line.c_str());
            }
        }
        std::fflush(stdout);
        ok = ok && manager.LastExitCode() == 0 && floor >= 0;
    }
    device->Close();
    if (serial)
        unsetenv(comVariable.c_str());
    return ok;
}

// Reads every display of the wall into its emptied device through the wall reader with at most
// links connections at once; the seconds taken, -1 when a display could not be read.
double ReadWall(const std::vector<CDisplayDevice*>& displays, size_t links)
{
    CCacheManager manager;
    CWallReader reader;
    reader.maxLinks = links;
    const auto start = Clock::now();
    const std::vector<CWallReader::Outcome> outcomes =
        reader.Run(displays, [&manager](CDisplayDevice* display, const std::function<void(double)>& progress) {
            display->ClearAllSettings();
            display->ClearDeviceInfo();
            return manager.ReadAllSettings(display, 1, progress) == 1 ? 0 : -1;
        });
    const double seconds = Seconds(start);
    for (const CWallReader::Outcome& outcome : outcomes)
        if (outcome.failure != 0 || outcome.result != 0)
            return -1;
    return seconds;
}

// One wall of count displays of the model type, over LAN or on one RS-232C chain.
bool RunWall(int modelType, size_t count, bool serial, const Options& options)
{
    const ScopedModelType model(modelType);
    const ScopedConnectionMode mode(serial ? kConnectionModeRs232c : kConnectionModeLan);
    const SimWallStart plan = WallStart(modelType, count, "127.0.72.1", serial);
    const std::unique_ptr<CSimDisplayWall> wall = StartWall(plan);
    if (!wall)
        return false;
    const std::string comVariable = SimComPortVariable(kComPort);
    std::vector<std::unique_ptr<CDisplayDevice>> devices;
    std::vector<CDisplayDevice*> displays;
    for (size_t i = 0; i < count; ++i) {
        devices.push_back(OpenDevice(*wall, i, plan, options));
        displays.push_back(devices.back().get());
    }
    // The floor: the wall's first display read alone, in the same run.
    const double one = ReadWall({displays.front()}, CWallReader::kMaxLinks);
    const double parallel = ReadWall(displays, CWallReader::kMaxLinks);
    const double sequential = ReadWall(displays, 1);
    std::printf("type %2d %-6s wall of %2zu: %8.2f s  one display %6.2f s  ratio %5.2f   one after another %8.2f s "
                "(ratio %5.2f)\n",
                modelType, serial ? "RS232C" : "LAN", count, parallel, one, one > 0 ? parallel / one : 0.0, sequential,
                one > 0 ? sequential / one : 0.0);
    std::fflush(stdout);
    for (auto& device : devices)
        device->Close();
    if (serial)
        unsetenv(comVariable.c_str());
    return one > 0 && parallel > 0 && sequential > 0;
}

// Save all of a LAN wall of count displays, each read first as a connect reads it.
bool RunSaveWall(int modelType, size_t count, const Options& options)
{
    const ScopedModelType model(modelType);
    const ScopedConnectionMode mode(kConnectionModeLan);
    // The program's cache manager registers the readers a connect reads through.
    GetCacheManager();
    const SimWallStart plan = WallStart(modelType, count, "127.0.72.1", false);
    const std::unique_ptr<CSimDisplayWall> wall = StartWall(plan);
    if (!wall)
        return false;
    std::vector<std::unique_ptr<CDisplayDevice>> devices;
    std::vector<CDisplayDevice*> displays;
    for (size_t i = 0; i < count; ++i) {
        devices.push_back(OpenDevice(*wall, i, plan, options));
        displays.push_back(devices.back().get());
        displays.back()->RefreshDeviceInfo();
        displays.back()->RefreshPictureSettings();
        wall->Display(i).ClearReceived();
    }
    // Each save path in turn, as the user meets them: Save all after the connect, Save all again,
    // Save all after File > Reload, and the two exit saves (which empty what the program holds).
    const std::string file = "/tmp/quilvane-readbench-" + std::to_string(::getpid()) + ".dsi";
    const auto save = [&](const char* path, bool everyInput, bool reload) {
        for (size_t i = 0; i < count; ++i) {
            if (reload) {
                displays[i]->ClearAllSettings();
                displays[i]->ClearDeviceInfo();
            }
            wall->Display(i).ClearReceived();
        }
        CWallReader reader;
        reader.maxLinks = CWallReader::kMaxLinks;
        const auto start = Clock::now();
        const std::vector<CWallReader::Outcome> outcomes =
            reader.Run(displays, [&](CDisplayDevice* display, const std::function<void(double)>& progress) {
                return ReadDisplayForSave(display, everyInput, progress) == 1 ? 0 : -1;
            });
        const double seconds = Seconds(start);
        bool ok = true;
        for (const CWallReader::Outcome& outcome : outcomes)
            ok = ok && outcome.failure == 0 && outcome.result == 0;
        size_t frames = 0;
        for (size_t i = 0; i < count; ++i)
            frames += wall->Display(i).Received().size();
        // The file written as the save writes it (completed from the one before, read back).
        const auto writing = Clock::now();
        const WallSaveResult written =
            SaveWallFile(file, displays, std::vector<SaveRead>(count, SaveRead::Whole), everyInput);
        const double writeSeconds = Seconds(writing);
        ok = ok && written.result == 0 && written.savedWhole == count;
        std::printf("type %2d LAN    %-32s of %2zu: %6zu frames (%.1f a display) %8.2f s, file %6.3f s%s\n", modelType,
                    path, count, frames, static_cast<double>(frames) / static_cast<double>(count), seconds,
                    writeSeconds, ok ? "" : "  (read failed or not saved whole)");
        std::fflush(stdout);
        return ok;
    };
    bool ok = save("Save all after a connect", false, false);
    ok = save("Save all after a save", false, false) && ok;
    for (CDisplayDevice* display : displays) {
        display->ClearAllSettings();
        display->ClearDeviceInfo();
        display->RefreshDeviceInfo();
        display->RefreshPictureSettings();
    }
    ok = save("Save all after File > Reload", false, false) && ok;
    ok = save("exit save of the current inputs", false, true) && ok;
    ok = save("exit save of every input", true, true) && ok;
    for (auto& device : devices)
        device->Close();
    std::remove(file.c_str());
    return ok;
}

std::vector<int> ParseTypes(const char* text)
{
    std::vector<int> types;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ','))
        types.push_back(std::atoi(item.c_str()));
    return types;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--types" && value != nullptr) {
            options.types = ParseTypes(value);
            ++i;
        } else if (option == "--interval" && value != nullptr) {
            options.interval = std::atoi(value);
            ++i;
        } else if (option == "--dump") {
            options.dump = true;
        } else if (option == "--wall") {
            options.wall = true;
        } else if (option == "--save") {
            options.save = true;
        } else if (option == "--lan-only") {
            options.serial = false;
        } else if (option == "--serial-only") {
            options.lan = false;
        } else {
            std::fputs("Usage: quilvane-readbench [--types 1,4,33] [--interval MS] [--lan-only | --serial-only] [--dump]\n"
                       "       quilvane-readbench --wall [--types 1,4,33] [--interval MS] [--lan-only | --serial-only]\n"
                       "       quilvane-readbench --save [--types 1,4,33] [--interval MS]\n"
                       "Reads a whole simulated display of each type over LAN and over a pseudo-terminal,\n"
                       "twice, and prints frames, strict repeats, time, the floor of the run and the ratio.\n"
                       "--wall reads walls of 4 and 25 LAN displays and a chain of 4 on one RS-232C port\n"
                       "and prints the time, one display's read in the same run and the ratio;\n"
                       "--save saves walls of 4 and 25 LAN displays read as a connect reads them, as Save all\n"
                       "does, and prints the frames the displays received and the time;\n"
                       "--interval sets the first-generation command interval (default: the display's own);\n"
                       "--dump prints every frame sent.\n",
                       stderr);
            return 2;
        }
    }
    CDisplayCommandControlOrvelEx orvel;
    SetGenerationCommandControls(&orvel, &theDisplayCommandControlPellar);
    bool ok = true;
    for (const int type : options.types) {
        if (type < kModelTypeFirst || type > kModelTypeLast)
            continue;
        if (options.save) {
            ok = RunSaveWall(type, 4, options) && RunSaveWall(type, 25, options) && ok;
            continue;
        }
        if (options.wall) {
            if (options.lan)
                ok = RunWall(type, 4, false, options) && RunWall(type, 25, false, options) && ok;
            if (options.serial)
                ok = RunWall(type, 4, true, options) && ok;
            continue;
        }
        if (options.lan)
            ok = Run(type, false, options) && ok;
        if (options.serial)
            ok = Run(type, true, options) && ok;
    }
    SetGenerationCommandControls(nullptr, nullptr);
    return ok ? 0 : 1;
}
