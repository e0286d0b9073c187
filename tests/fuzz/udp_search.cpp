// A display's answer to the discovery probe, played by the input over loopback UDP and read by
// the display search.
#include "control/displaysearch.h"
#include "tests/fuzz/fuzzloopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Answers one probe with the input, from the probed port.
void Answer(int fd, std::string answer)
{
    pollfd probe{fd, POLLIN, 0};
    if (poll(&probe, 1, 1000) <= 0) {
        return;
    }
    char buffer[64];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    if (recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) < 0) {
        return;
    }
    (void)!sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int port = 0;
    const int fd = LoopbackSocket<SOCK_DGRAM>(port);
    std::thread display(Answer, fd, std::string(reinterpret_cast<const char*>(data), size));
    SearchUnitByUdp(htonl(INADDR_LOOPBACK), port);
    display.join();
    return 0;
}
