#pragma once
// For the harnesses that play a peer: one socket of the type bound to 127.0.0.1 on a port of the
// system's choosing, made once per process. Stream sockets listen.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

template <int Type>
int LoopbackSocket(int& port)
{
    static int boundPort = 0;
    static const int fd = [] {
        const int made = socket(AF_INET, Type | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (made < 0 || bind(made, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            (Type == SOCK_STREAM && listen(made, 4) != 0) ||
            getsockname(made, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            __builtin_trap();
        }
        boundPort = ntohs(address.sin_port);
        return made;
    }();
    port = boundPort;
    return fd;
}
