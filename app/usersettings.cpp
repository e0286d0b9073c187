/*
 * Moves the user's settings between an INI file and one struct in memory. A table ties each
 * numeric or address key to its struct member, and loading and saving both walk that table, so a
 * new key of these kinds needs just one new row. Window bounds and the password hash are handled
 * separately. Saving starts from the file's present content and overwrites only the keys it knows.
 */
#include "app/usersettings.h"

#include "app/utilities.h"

#include <variant>

namespace {

constexpr size_t kMaxNumberText = 127;

struct IntKey {
    int UserSettings::*member;
    // Stored by LoadUserSettings when the key yields no number, replacing whatever the member held
    // before.
    int missing;
};
using AddressKey = std::optional<Ipv4Address> UserSettings::*;

struct KeyRow {
    const char* section;
    const char* key;
    // The alternative held here selects the handling: integers fall back to their missing value,
    // addresses may be absent.
    std::variant<IntKey, AddressKey> target;
};

// In the order the file is read and written.
const KeyRow kKeys[] = {
    {"Connect", "TarselModelType", IntKey{&UserSettings::tarselModelType, 4}},
    {"Connect", "ConnectionType", IntKey{&UserSettings::connectionType, 2}},
    {"Connect", "StartIPAddress", &UserSettings::startIpAddress},
    {"Connect", "EndIPAddress", &UserSettings::endIpAddress},
    {"Connect", "CheckedEndIPAddress", IntKey{&UserSettings::checkedEndIpAddress, 0}},
    {"Connect", "PortNum", IntKey{&UserSettings::portNum, 1024}},
    {"Connect", "LanAutoPowerON", IntKey{&UserSettings::lanAutoPowerOn, 1}},
    {"Connect", "StartDisplayID", IntKey{&UserSettings::startDisplayId, 1}},
    {"Connect", "EndDisplayID", IntKey{&UserSettings::endDisplayId, 100}},
    {"Connect", "CheckedEndDisplayID", IntKey{&UserSettings::checkedEndDisplayId, 0}},
    {"Connect", "COMPortNum", IntKey{&UserSettings::comPortNum, 3}},
    {"Connect", "Rs232cAutoPowerON", IntKey{&UserSettings::rs232cAutoPowerOn, 1}},
    {"Main", "SendCommandInterval", IntKey{&UserSettings::sendCommandInterval, 700}},
    {"Main", "FinishSaveType", IntKey{&UserSettings::finishSaveType, 0}},
    {"Main", "RS232CPortClose", IntKey{&UserSettings::rs232cPortClose, 1}},
    {"Main", "RS232CWaitTime", IntKey{&UserSettings::rs232cWaitTime, 3}},
    {"Connect", "SetupIPAddress", &UserSettings::setupIpAddress},
    {"Connect", "SetupSubnetmask", &UserSettings::setupSubnetmask},
    {"Connect", "SetupGateway", &UserSettings::setupGateway},
    {"Connect", "SetupDhcp", IntKey{&UserSettings::setupDhcp, 0}},
    {"Connect", "SetupDisplayID", IntKey{&UserSettings::setupDisplayId, 1}},
    {"Connect", "SetupAutoIncrement", IntKey{&UserSettings::setupAutoIncrement, 0}},
};

constexpr const char* kSides[] = {"Left", "Top", "Right", "Bottom"};

// The returned pointer refers into bounds itself, so it can be used for writing; side must be 0 to
// 3, in the order of kSides.
int* SideOf(ScreenRect& bounds, size_t side)
{
    int* sides[] = {&bounds.left, &bounds.top, &bounds.right, &bounds.bottom};
    return sides[side];
}

// For example, "MainWindowBounds" with side 2 gives "MainWindowBounds.Right".
std::string SideKey(std::string_view name, size_t side)
{
    return std::string(name) + "." + kSides[side];
}

void ReadAddress(const CIniFile& file, const char* section, const char* key, std::optional<Ipv4Address>& address)
{
    const auto text = file.GetString(section, key);
    if (!text || text->empty()) {
        return;
    }
    // Cleared before parsing, so text that is no address leaves the setting absent, while the
    // early return above keeps the old address.
    address.reset();
    Ipv4Address parsed;
    try {
        parsed.Parse(*text);
        address = parsed;
    } catch (const ParseError&) {
    }
}

}  // namespace

// Creation on first use is thread-safe, but nothing here locks later access to the members.
UserSettings& GetUserSettings()
{
    static UserSettings settings;
    return settings;
}

int ReadIniInt(const CIniFile& file, std::string_view section, std::string_view key, int& value)
{
    const auto text = file.GetString(section, key);
    if (!text || text->empty() || text->size() > kMaxNumberText) {
        return 0;
    }
    try {
        // The assignment happens only if parsing does not throw, which keeps the caller's value
        // intact on failure. Trailing characters are tolerated: "12ab" gives 12.
        value = ParseIntStrict(*text);
    } catch (const ParseError&) {
        return 0;
    }
    return static_cast<int>(text->size());
}

void ReadWindowBounds(const CIniFile& file, std::string_view name, ScreenRect& bounds)
{
    for (size_t side = 0; side < 4; ++side) {
        const auto text = file.GetString("Application", SideKey(name, side));
        *SideOf(bounds, side) = text && text->size() <= kMaxNumberText ? ParseDecimalPrefix(*text) : 0;
    }
}

void WriteWindowBounds(CIniFile& file, std::string_view name, const ScreenRect& bounds)
{
    // SideOf needs a modifiable rectangle, hence the copy.
    ScreenRect copy = bounds;
    for (size_t side = 0; side < 4; ++side) {
        file.SetString("Application", SideKey(name, side), std::to_string(*SideOf(copy, side)));
    }
}

void LoadUserSettings(const std::string& path, UserSettings& settings)
{
    CIniFile file;
    file.Load(path);
    ReadWindowBounds(file, "MainWindowBounds", settings.mainWindowBounds);
    ReadWindowBounds(file, "LayoutWindowBounds", settings.layoutWindowBounds);
    // Reset first, so a missing or empty key leaves no hash from an earlier load.
    settings.servicePasswordHash.reset();
    if (auto hash = file.GetString("Application", "ServicePasswordHash"); hash && !hash->empty()) {
        settings.servicePasswordHash = std::move(*hash);
    }
    for (const KeyRow& row : kKeys) {
        if (const auto* intKey = std::get_if<IntKey>(&row.target)) {
            int value = 0;
            // The returned length tells success from failure, not the value: "0" returns 1 and
            // stores 0, while a missing key returns 0 and stores the row's missing value.
            settings.*(intKey->member) = ReadIniInt(file, row.section, row.key, value) > 0 ? value : intKey->missing;
        } else {
            ReadAddress(file, row.section, row.key, settings.*std::get<AddressKey>(row.target));
        }
    }
}

// The password hash is not set here; one already in the file survives because the file is loaded
// first.
bool SaveUserSettings(const std::string& path, const UserSettings& settings)
{
    CIniFile file;
    // A file that exists but cannot be read is not replaced by one without its other content.
    if (file.Load(path) == IniLoadResult::Unreadable) {
        return false;
    }
    WriteWindowBounds(file, "MainWindowBounds", settings.mainWindowBounds);
    WriteWindowBounds(file, "LayoutWindowBounds", settings.layoutWindowBounds);
    for (const KeyRow& row : kKeys) {
        if (const auto* intKey = std::get_if<IntKey>(&row.target)) {
            file.SetString(row.section, row.key, std::to_string(settings.*(intKey->member)));
        } else if (const auto& address = settings.*std::get<AddressKey>(row.target)) {
            // Reached only when the address is present; otherwise the loaded text of the key
            // stays.
            file.SetString(row.section, row.key, address->ToText());
        }
    }
    return file.Save(path);
}
