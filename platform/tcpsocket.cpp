/*
 * Runs one IPv4 TCP connection over a single descriptor, where -1 stands for not connected.
 * Connect stores the descriptor only once the connection stands; SendAll, WaitReadable and Receive
 * then work on it, and Close ends it. Waits with a time-out go through WaitForFd, whose answer is
 * turned into a Status.
 */
#include "platform/tcpsocket.h"

#include "platform/fdwait.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

CTcpSocket::~CTcpSocket()
{
    Close();
}

CTcpSocket::Status CTcpSocket::Connect(const std::string& address, int port, uint32_t timeoutMs)
{
    Close();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (port < 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
        return Status::Error;
    }
    // Non-blocking while connecting, so that connect returns at once with EINPROGRESS and the wait
    // below can end after timeoutMs.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return Status::Error;
    }
    Status status = Status::Ok;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS) {
            status = errno == ECONNREFUSED ? Status::Refused : Status::Error;
        } else {
            const int ready = WaitForFd(fd, POLLOUT, timeoutMs);
            int error = 0;
            socklen_t length = sizeof error;
            // A writable socket means that the attempt has ended, not that it succeeded; SO_ERROR
            // tells which, for instance ECONNREFUSED when nothing listens on the port.
            if (ready == 0) {
                status = Status::TimedOut;
            } else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                status = Status::Error;
            } else if (error != 0) {
                status = error == ECONNREFUSED ? Status::Refused : Status::Error;
            }
        }
    }
    // Back to blocking mode, which SendAll relies on: it would take EAGAIN from a full send buffer
    // for a failure.
    if (status != Status::Ok || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return status == Status::Ok ? Status::Error : status;
    }
    m_fd = fd;
    return Status::Ok;
}

bool CTcpSocket::SendAll(const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (m_fd >= 0 && done < count) {
        // send may take part of the data: with 600 of 1000 bytes taken, the next turn starts at
        // offset 600 with 400 left.
        const ssize_t sent = send(m_fd, bytes + done, count - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return m_fd >= 0;
}

CTcpSocket::Status CTcpSocket::WaitReadable(uint32_t timeoutMs) const
{
    if (m_fd < 0) {
        return Status::Error;
    }
    const int ready = WaitForFd(m_fd, POLLIN, timeoutMs);
    return ready > 0 ? Status::Ok : ready == 0 ? Status::TimedOut : Status::Error;
}

// count must not be 0: recv would then return 0, which is read here as the peer's close.
CTcpSocket::Status CTcpSocket::Receive(uint8_t* bytes, size_t count, size_t& received)
{
    received = 0;
    if (m_fd < 0) {
        return Status::Error;
    }
    for (;;) {
        const ssize_t got = recv(m_fd, bytes, count, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno == ECONNRESET ? Status::Closed : Status::Error;
        }
        if (got == 0) {
            return Status::Closed;
        }
        received = static_cast<size_t>(got);
        return Status::Ok;
    }
}

void CTcpSocket::Close()
{
    if (m_fd >= 0) {
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_fd = -1;
    }
}
