// The loopback PTP/IP camera as a program of its own, for running the installed or built program
// against it by hand: quilvane-ptpcamera [--fixture FILE] [address [port]], 127.0.0.31 and 15740
// when not given. It plays the built-in D7500, or the camera of a fixture file (made by
// quilvane-ptp-fixture from a real camera's log), until it is interrupted.

#include "sim/ptpcamera/ptpfixturefile.h"
#include "sim/ptpcamera/ptpipcamera.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    PtpCameraFixture fixture = PtpCameraFixture::D7500();
    if (argc > 1 && std::string(argv[1]) == "--fixture") {
        if (argc < 3) {
            std::fprintf(stderr, "--fixture needs a file\n");
            return 2;
        }
        std::string error;
        std::optional<PtpCameraFixture> loaded = ReadFixtureFile(argv[2], error);
        if (!loaded) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        fixture = std::move(*loaded);
        argc -= 2;
        argv += 2;
    }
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

    PtpIpCamera camera(std::move(fixture));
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
