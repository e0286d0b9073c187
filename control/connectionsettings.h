#pragma once
// How one display is reached: the LAN form (address, control port, login, reply time-out) or the
// RS-232C form (COM port number, reply time-out). Copied whole; the login is wiped on release.

#include <cstring>
#include <string>

// The reply time-out the program opens its displays with, over LAN and RS-232C alike.
inline constexpr int kDisplayReplyTimeoutMs = 10000;

struct SerialPortSettings {
    int portNumber = 0;  // n of COMn
    int timeout = 0;     // reply time-out, ms
};

struct ConnectionSettings {
    char address[20] = {};   // dotted IPv4, zero-terminated
    int port = 0;
    char user[100] = {};
    char password[100] = {};
    int timeout = 0;         // reply time-out, ms
    SerialPortSettings serial;

    ConnectionSettings() = default;
    ConnectionSettings(const ConnectionSettings&) = default;
    ConnectionSettings& operator=(const ConnectionSettings&) = default;
    ~ConnectionSettings() { WipeLogin(); }

    void WipeLogin();
    // Each text is cut to what its field holds (19 and 99 characters).
    void SetLan(const std::string& addressText, int controlPort, const std::string& userName,
                const std::string& passwordText, int timeoutMs);
};
