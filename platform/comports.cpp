/*
 * Resolves a COM number by asking the environment first and the table second, and lists ports by
 * trying every number in turn. Nothing is cached, so each call sees the current variables and
 * devices. An override only has to exist, while a table entry must also be a character device and,
 * for ttyS, have a UART.
 */
#include "platform/comports.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

struct DeviceRange {
    int firstNumber;
    const char* prefix;
    int count;
};

// The ranges adjoin without overlapping; numbers from 97 up have no entry and are reachable only
// through an override.
constexpr DeviceRange kTable[] = {
    {1, "/dev/ttyS", 32},
    {33, "/dev/ttyUSB", 32},
    {65, "/dev/ttyACM", 32},
};

std::string OverridePath(int number)
{
    const std::string name = "QUILVANE_COM" + std::to_string(number);
    const char* value = std::getenv(name.c_str());
    // An unset variable and an empty one look the same to the callers: no override.
    return value != nullptr ? std::string(value) : std::string();
}

bool IsCharacterDevice(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The kernel registers every ttyS line whether hardware answers or not; type 0 means no UART.
bool IsPresentSerialLine(const std::string& path)
{
    const std::string device = path.substr(path.rfind('/') + 1);
    if (device.rfind("ttyS", 0) != 0) {
        return true;
    }
    std::ifstream typeFile("/sys/class/tty/" + device + "/type");
    int type = 0;
    // A type file that is missing or holds no number fails the extraction, and the line counts as
    // absent.
    return typeFile >> type && type != 0;
}

}  // namespace

std::string GetComPortDevicePath(int number)
{
    if (number < 1 || number > kMaxComPortNumber) {
        return {};
    }
    std::string overridden = OverridePath(number);
    if (!overridden.empty()) {
        return overridden;
    }
    for (const DeviceRange& range : kTable) {
        if (number >= range.firstNumber && number < range.firstNumber + range.count) {
            // COM35 falls in the range starting at 33, so 35 - 33 = 2 gives /dev/ttyUSB2.
            return range.prefix + std::to_string(number - range.firstNumber);
        }
    }
    return {};
}

std::vector<int> ListComPorts()
{
    std::vector<int> numbers;
    for (int number = 1; number <= kMaxComPortNumber; ++number) {
        const std::string overridden = OverridePath(number);
        if (!overridden.empty()) {
            struct stat info {};
            if (stat(overridden.c_str(), &info) == 0) {
                numbers.push_back(number);
            }
            // An override whose device is missing hides the number altogether; the table entry is
            // not tried instead.
            continue;
        }
        const std::string path = GetComPortDevicePath(number);
        if (!path.empty() && IsCharacterDevice(path) && IsPresentSerialLine(path)) {
            numbers.push_back(number);
        }
    }
    return numbers;
}
