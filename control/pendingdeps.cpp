/*
 * Supplies fixed serial settings, the device path of a COM port, an MD5 helper and two checks that
 * turn a display's reply into a result code. The functions share no state and can be called in any
 * order. In both reply checks 0 means that no error was recognised, while negative values tell the
 * failures apart.
 */
#include "control/pendingdeps.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

int CurrentSendCommandInterval() { return 700; }
int CurrentRs232cWaitTime() { return 3; }
int CurrentRs232cPortClose() { return 0; }

std::string ComPortDevicePath(int portNumber)
{
    // An environment variable overrides the default path: port 3 looks for QUILVANE_COM3 and
    // otherwise gives /dev/ttyS2, because the tty numbers start at 0.
    const std::string key = "QUILVANE_COM" + std::to_string(portNumber);
    if (const char* path = std::getenv(key.c_str()); path != nullptr) {
        return path;
    }
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

int ComputeMd5(const uint8_t* data, size_t length, uint8_t digest[16])
{
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, EVP_md5(), nullptr) == 1 && size == 16 ? 0 : -1;
}

int CheckBinaryReplyStatus(const uint8_t* reply, int length)
{
    // Eight bytes are the minimum because reply[7] is read below, whatever the length byte says.
    if (reply == nullptr || length < 8) {
        return -1;
    }
    const int l = reply[4];
    // The length byte counts what follows the first five bytes, so l = 4 means a frame of nine
    // bytes; bytes beyond the frame are ignored.
    if (reply[0] != 0x21 || reply[2] != 0 || reply[3] != 0 || reply[5] != 1 || l + 5 > length) {
        return -500;
    }
    // The XOR over the whole frame, its check byte included, must come to zero.
    uint8_t x = 0;
    for (int i = 0; i < l + 5; ++i) {
        x ^= reply[i];
    }
    if (x != 0) {
        return -500;
    }
    // A nonzero byte here ends the check with success, so byte 7 is read as an error status only
    // when this one is 0.
    if (reply[6] != 0) {
        return 0;
    }
    switch (reply[7]) {
    case 0: return 0;
    case 2: case 4: return -502;
    case 3: return -503;
    default: return -501;
    }
}

int CheckTextErrorReply(const uint8_t* reply, int length)
{
    if (reply == nullptr || length <= 0) {
        return -1;
    }
    const std::string r(reinterpret_cast<const char*>(reply), static_cast<size_t>(length));
    auto word = [](const std::string& w) -> int {
        static const char* kWords[] = {"ERR1", "ERR2", "ERR3", "ERR4", "ERR5", "ERRA"};
        static const int kCodes[] = {-710, -711, -712, -713, -714, -715};
        for (int i = 0; i < 6; ++i) {
            if (w == kWords[i]) return kCodes[i];
        }
        // No entry in kCodes is 0, so 0 can stand for "not an error word".
        return 0;
    };
    const size_t n = r.size();
    const bool stx = r[0] == '\x02' && r[n - 1] == '\x03';
    const bool lan = n >= 2 && r.compare(0, 2, "00") == 0;
    if (lan && r[n - 1] != '\r') return 0;
    if (!stx && !lan) {
        // Without either framing, only a bare error word and CR is accepted: "ERR3" plus CR gives
        // -712, anything else -701.
        return n == 5 && r[4] == '\r' && word(r.substr(0, 4)) != 0 ? word(r.substr(0, 4)) : -701;
    }
    // The word is located from the end of the reply: in STX "ERR2" ETX, n is 6, the word starts at
    // index 1 and the result is -711.
    if (stx && n >= 6 && (r[n - 6] == ';' || r[n - 6] == '\x02') && word(r.substr(n - 5, 4))) return word(r.substr(n - 5, 4));
    if (lan && n >= 7 && r[n - 7] == '0' && r[n - 6] == '0' && word(r.substr(n - 5, 4))) return word(r.substr(n - 5, 4));
    if (stx && n >= 7 && (r[n - 7] == ';' || r[n - 7] == '\x02') && r.substr(n - 6, 5) == "ER401") return -701;
    if (lan && n >= 8 && r[n - 8] == '0' && r[n - 7] == '0' && r.substr(n - 6, 5) == "ER401") return -701;
    return 0;
}

std::string AppendColon(const std::string& text)
{
    return text + ":";
}
