// A display on the LAN, played by the input over loopback: its greeting (the login challenge of
// protected mode, "NTCONTROL 1 xxxxxxxx\r") and its reply to one text command, read by the
// program's LAN connection with a login set.
//
// Input: the greeting's length (one byte), the greeting, then the reply.
#include "app/appglobals.h"
#include "control/displayproperty.h"
#include "tests/fuzz/fuzzloopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {

// One connection: the greeting, then the reply once the request has come (or after 50 ms).
void Serve(int listener, std::string greeting, std::string reply)
{
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 1000) <= 0) {
        return;
    }
    const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
        return;
    }
    if (!greeting.empty()) {
        (void)!send(peer, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    }
    pollfd request{peer, POLLIN, 0};
    char buffer[256];
    if (poll(&request, 1, 50) > 0 && recv(peer, buffer, sizeof buffer, 0) > 0 && !reply.empty()) {
        (void)!send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    close(peer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t greetingLength = std::min<size_t>(data[0], size - 1);
    const std::string greeting(reinterpret_cast<const char*>(data) + 1, greetingLength);
    const std::string reply(reinterpret_cast<const char*>(data) + 1 + greetingLength, size - 1 - greetingLength);
    int port = 0;
    const int listener = LoopbackSocket<SOCK_STREAM>(port);
    std::thread display(Serve, listener, greeting, reply);

    ScopedModelType model(20);
    CDisplayProperty connection(20);
    ConnectionSettings settings;
    settings.SetLan("127.0.0.1", port, "admin", "secret", 60);
    connection.OpenLan(settings);
    const uint8_t request[] = {0x02, 'Q', 'P', 'W', 0x03};
    uint8_t answer[512];
    int answerLength = sizeof answer;
    connection.SendCommand(request, sizeof request, answer, &answerLength);
    connection.Close();
    display.join();
    return 0;
}
