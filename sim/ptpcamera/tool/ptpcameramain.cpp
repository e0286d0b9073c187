// The loopback PTP/IP camera as a program of its own, for running the installed or built program
// against it by hand: quilvane-ptpcamera [address [port]], 127.0.0.31 and 15740 when not given.
// It plays the D7500 until it is interrupted.

#include "sim/ptpcamera/ptpipcamera.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const std::string address = argc > 1 ? argv[1] : "127.0.0.31";
    const long port = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 15740;
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "port out of range: %ld\n", port);
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the camera's thread inherits the mask

    PtpIpCamera camera(PtpCameraFixture::D7500());
    if (!camera.Start(address, static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "cannot listen on %s:%ld (loopback addresses only)\n", address.c_str(), port);
        return 1;
    }
    std::printf("QUILVANE_CAMERA_PORT=ptpip:%s:%u:%u\n", address.c_str(), camera.Port(), camera.Port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    camera.Stop();
    return 0;
}
