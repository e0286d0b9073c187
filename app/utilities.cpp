/*
 * Collects small helpers for the rest of the program: tolerant number parsing, IPv4 network
 * arithmetic, and creating, deleting and rotating folders. The stricter parsers build on the
 * saturating decimal one, and the folder functions share the listing and slash helpers. Apart from
 * the system calls for files, adapters and the clock, they keep no state between calls.
 */
#include "app/utilities.h"

#include "platform/clock.h"
#include "platform/networkadapters.h"
#include "platform/textfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// lstat does not follow links, so a dangling link also counts as an existing name; IsFolder
// follows links to their target.
bool PathExists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An empty path stays empty; adding a slash would turn it into the root folder.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Stops at one character, so "/" remains the root.
std::string WithoutSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// Entry names of a folder except "." and ".."; false when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>& names)
{
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(directory);
    return true;
}

}  // namespace

// Skips blanks, takes one optional sign and reads digits up to the first other character; no
// digits give 0. Results outside the int range are clamped, so "2147483648" gives INT_MAX.
int ParseDecimalPrefix(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once value exceeds INT_MAX + 1, further digits are skipped. It is then already certain
        // to be clamped, and long long cannot overflow however long the text is.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

int ParseIntStrict(std::string_view text)
{
    const int value = ParseDecimalPrefix(text);
    // A result of 0 may mean that no number was found, so it is accepted only for empty text or
    // text starting with '0' or '-'. Thus "12ab" gives 12 and "0" gives 0, but "abc" throws.
    if (value != 0 || text.empty() || text.front() == '0' || text.front() == '-') {
        return value;
    }
    throw ParseError();
}

// Reads from the last character backwards and stops at the first one that is no hex digit. A "0x"
// prefix therefore does no harm: "0x33" gives 3 + 3 * 16 = 51 and stops at the 'x'. Text ending in
// another character, such as "12G", gives 0.
int ParseHexText(std::string_view text)
{
    if (text.empty()) {
        return -1;
    }
    uint32_t value = 0;
    uint32_t power = 1;
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            break;
        }
        value += digit * power;
        power *= 16;  // wraps to 0 after the eighth digit, so further digits add nothing
    }
    return static_cast<int>(value);
}

// Joins all digits and ignores everything between them, signs included: "COM3" gives 3, "1-2"
// gives 12 and "-5" gives 5. Without a digit the result is -1.
int ParseDigits(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits.empty() ? -1 : ParseDecimalPrefix(digits);
}

bool IsOnText(std::string_view text)
{
    return EqualsIgnoreAsciiCase(text, "ON");
}

std::string ComputeNetworkAddress(std::string_view address, std::string_view mask)
{
    const auto addressParts = SplitSkippingEmpty(address, '.');
    const auto maskParts = SplitSkippingEmpty(mask, '.');
    std::string result;
    for (size_t i = 0; i < 4 && i < addressParts.size() && i < maskParts.size(); ++i) {
        if (!result.empty()) {
            result += '.';
        }
        result += std::to_string(ParseDecimalPrefix(addressParts[i]) & ParseDecimalPrefix(maskParts[i]));
    }
    return result;
}

void GetLocalAdapterAddress(std::string& address, std::string& mask)
{
    // These values remain if no adapter qualifies, so the caller always gets an address and a
    // mask.
    address = "192.168.0.8";
    mask = "255.255.255.0";
    std::set<std::string> seen;
    for (const NetworkAdapterAddress& adapter : ListNetworkAdapters()) {
        // Only each adapter's first address counts.
        if (!seen.insert(adapter.name).second) {
            continue;
        }
        if (adapter.loopback || !adapter.hasHardwareAddress || adapter.address == "0.0.0.0") {
            continue;
        }
        address = adapter.address;
        mask = adapter.mask;
        return;
    }
}

bool CreateFolderPath(std::string_view path)
{
    if (path.empty() || path.size() >= PATH_MAX) {
        return false;
    }
    std::string built = path.front() == '/' ? "/" : "";
    for (const std::string_view part : SplitSkippingEmpty(path, '/')) {
        built += part;
        built += '/';
        if (IsFolder(built)) {
            continue;
        }
        // Another process may create the folder between the check and mkdir, so EEXIST is
        // accepted, but only if the name is a folder and not a file. Folders already made stay
        // when a later part fails.
        if (mkdir(built.c_str(), 0755) != 0 && !(errno == EEXIST && IsFolder(built))) {
            return false;
        }
    }
    return true;
}

// Works depth first, since rmdir removes only empty folders, and stops at the first failure with
// the rest left in place. An empty path returns false because it cannot be listed.
bool DeleteFolderTree(const std::string& folder)
{
    const std::string base = WithSlash(folder);
    std::vector<std::string> names;
    if (!ListFolder(base, names)) {
        return false;
    }
    for (const std::string& name : names) {
        const std::string path = base + name;
        struct stat info {};
        // lstat reports a link inside the folder as a link, so the link itself is unlinked and the
        // folder it points to is not entered.
        if (lstat(path.c_str(), &info) != 0) {
            return false;
        }
        const bool removed = S_ISDIR(info.st_mode) ? DeleteFolderTree(path) : unlink(path.c_str()) == 0;
        if (!removed) {
            return false;
        }
    }
    return rmdir(WithoutSlash(folder).c_str()) == 0;
}

bool DeleteBitmapFiles(const std::string& folder)
{
    const std::string base = WithSlash(folder);
    std::vector<std::string> names;
    if (!ListFolder(base, names)) {
        return false;
    }
    constexpr std::string_view suffix = ".bmp";
    for (const std::string& name : names) {
        // The comparison is case-sensitive, so "A.BMP" is kept.
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        struct stat info {};
        const std::string path = base + name;
        // A folder whose name ends in ".bmp" is skipped, as is an entry that has vanished since
        // the listing.
        if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            continue;
        }
        if (unlink(path.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

// Ages the capture folders by one step, with S_ names for successful runs and E_ names for failed
// ones. Both chains shift on every run, so a failed run followed by three others goes from
// E_LastFolder through the second and third places into ErrorFolder.
bool RotateCaptureFolders(const std::string& workFolder, bool runSucceeded)
{
    const std::string base = WithSlash(workFolder);
    const auto folder = [&base](const char* name) { return base + name; };
    const auto remove = [](const std::string& path) {
        if (IsFolder(path)) {
            DeleteFolderTree(path);
        }
    };
    const auto move = [](const std::string& from, const std::string& to) {
        // Moves only onto a free name, which is why each step below empties the target before
        // filling it, from the oldest place to the newest.
        if (IsFolder(from) && !PathExists(to)) {
            std::rename(from.c_str(), to.c_str());
        }
    };
    // ErrorFolder is replaced only when a failed run is about to drop out of the chain; otherwise
    // the previously kept one stays.
    if (IsFolder(folder("E_3rdLastFolder"))) {
        remove(folder("ErrorFolder"));
        move(folder("E_3rdLastFolder"), folder("ErrorFolder"));
    }
    remove(folder("S_3rdLastFolder"));
    remove(folder("E_3rdLastFolder"));
    move(folder("S_2ndLastFolder"), folder("S_3rdLastFolder"));
    move(folder("E_2ndLastFolder"), folder("E_3rdLastFolder"));
    remove(folder("S_2ndLastFolder"));
    remove(folder("E_2ndLastFolder"));
    move(folder("S_LastFolder"), folder("S_2ndLastFolder"));
    move(folder("E_LastFolder"), folder("E_2ndLastFolder"));
    remove(folder("S_LastFolder"));
    remove(folder("E_LastFolder"));
    move(folder("TempFolder"), folder(runSucceeded ? "S_LastFolder" : "E_LastFolder"));
    return true;
}

// Builds names such as "vw202403050907.bmp" from the local time, with the prefix in front. The
// extension is what follows the last dot, or the whole text if there is none, so "shot.bmp" and
// "bmp" both give "bmp". Only the name is returned, without the folder, and no file is created.
std::string MakeTimestampedFileName(const std::string& folder, const char* extensionSource, const char* prefix)
{
    if (extensionSource == nullptr) {
        return {};
    }
    const std::string_view source = extensionSource;
    std::string_view extension = source;
    const size_t dot = source.rfind('.');
    if (dot != std::string_view::npos && source != ".") {
        extension = source.substr(dot + 1);
    }
    const std::string head = prefix != nullptr ? prefix : "";
    const LocalTime now = GetClock().GetLocalTime();
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "vw%d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute);
    std::string name = head + stamp + "." + std::string(extension);
    // Without a folder there is nowhere to look for an existing file, so no counter is added.
    if (folder.empty()) {
        return name;
    }
    const std::string base = WithSlash(folder);
    // The stamp only resolves minutes, so a second file within the same minute gets "_001" before
    // its extension, the next "_002", and the counter ends at 999.
    for (int counter = 1; counter <= 999 && PathExists(base + name); ++counter) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "_%03d.", counter);
        name = head + stamp + suffix + std::string(extension);
    }
    return name;
}

bool CameraModeNameEquals(const char* entryName, size_t capacity, std::string_view name)
{
    size_t length = 0;
    // A name that fills the whole buffer may lack a terminating zero, so the capacity bounds the
    // scan and is tested before the character is read.
    while (length < capacity && entryName[length] != '\0') {
        ++length;
    }
    return EqualsIgnoreAsciiCase(std::string_view(entryName, length), name);
}
