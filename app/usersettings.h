#pragma once
// The user's choices kept between runs in UserConfig.ini: read once at start-up, changed in
// memory by their dialogs, written back at exit. Foreign lines of the file are kept.

#include "app/ipv4address.h"
#include "app/screenrect.h"
#include "platform/inifile.h"

#include <optional>
#include <string>
#include <string_view>

struct UserSettings {
    // [Application]
    ScreenRect mainWindowBounds;
    ScreenRect layoutWindowBounds;
    // The salted hash of the service password (app/servicepassword.h); read only, never written
    // back. Absent: the program's own default.
    std::optional<std::string> servicePasswordHash;
    // [Connect]
    int tarselModelType = 3;
    int connectionType = 2;
    std::optional<Ipv4Address> startIpAddress;
    std::optional<Ipv4Address> endIpAddress;
    int checkedEndIpAddress = 0;
    int portNum = 1024;
    int lanAutoPowerOn = 1;
    int startDisplayId = 1;
    int endDisplayId = 100;
    int checkedEndDisplayId = 0;
    int comPortNum = 3;
    int rs232cAutoPowerOn = 1;
    // [Main]
    int sendCommandInterval = 700;
    int finishSaveType = 0;
    int rs232cPortClose = 1;
    int rs232cWaitTime = 3;
    // [Connect], LAN-setup dialog
    std::optional<Ipv4Address> setupIpAddress;
    std::optional<Ipv4Address> setupSubnetmask;
    std::optional<Ipv4Address> setupGateway;
    int setupDhcp = 0;
    int setupDisplayId = 1;
    int setupAutoIncrement = 0;
};

// The program's one instance.
UserSettings& GetUserSettings();

// Reads every key; a missing, empty, over-long or non-numeric key gives its missing-key value
// (an address key keeps its value when empty and becomes absent when it is no address). A file
// that does not exist gives every missing-key value.
void LoadUserSettings(const std::string& path, UserSettings& settings);
// Writes every value (absent addresses are not written, so the file keeps their text) and keeps
// all other content of an existing file. Replaces the file only when completely written.
bool SaveUserSettings(const std::string& path, const UserSettings& settings);

// The number of characters read when the key holds a number (value then set), else 0 with
// value unchanged.
int ReadIniInt(const CIniFile& file, std::string_view section, std::string_view key, int& value);
// The four keys name.Left/.Top/.Right/.Bottom of [Application]; a side that is no number reads 0.
void ReadWindowBounds(const CIniFile& file, std::string_view name, ScreenRect& bounds);
void WriteWindowBounds(CIniFile& file, std::string_view name, const ScreenRect& bounds);
