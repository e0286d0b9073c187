/*
 * Exchanges IPv4 datagrams over one descriptor, -1 when closed. Open binds it, SendTo chooses the
 * peer and sends, and WaitReadable and Receive then take the answer. Opening again closes the
 * former socket first.
 */
#include "platform/udpsocket.h"

#include "platform/fdwait.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

CUdpSocket::~CUdpSocket()
{
    Close();
}

bool CUdpSocket::Open()
{
    Close();
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system choose a free one.
    local.sin_port = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// Connecting anew for each datagram replaces the former peer; from then on the socket takes in
// datagrams from this address and port alone.
bool CUdpSocket::SendTo(uint32_t addressNetworkOrder, int port, const uint8_t* bytes, size_t count)
{
    if (m_fd < 0 || port < 0 || port > 65535) {
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = addressNetworkOrder;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    // Connected, so that a closed port on the peer is reported at once instead of by time-out.
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        return false;
    }
    const ssize_t sent = send(m_fd, bytes, count, MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(count);
}

int CUdpSocket::WaitReadable(uint32_t timeoutMs) const
{
    return m_fd < 0 ? -1 : WaitForFd(m_fd, POLLIN, timeoutMs);
}

long CUdpSocket::Receive(uint8_t* bytes, size_t count)
{
    if (m_fd < 0) {
        return -1;
    }
    for (;;) {
        // MSG_TRUNC makes recv return the datagram's real length: 600 bytes read into a buffer of
        // 512 give 600, so a result above count means that the tail is lost.
        const ssize_t got = recv(m_fd, bytes, count, MSG_TRUNC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got;
    }
}

void CUdpSocket::Close()
{
    if (m_fd >= 0) {
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_fd = -1;
    }
}
