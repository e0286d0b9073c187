/*
 * Drives a serial device as a raw 9600 baud line with eight data bits, no parity and one stop bit.
 * The descriptor is non-blocking, so waiting is done through WaitForFd, and calls on a closed port
 * report failure. An injected fault count, shared by the whole process, can make writes fail.
 */
#include "platform/serialport.h"

#include "platform/fdwait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<int> g_writeFailures{0};

// True when an injected fault takes this write.
bool TakeWriteFault()
{
    int left = g_writeFailures.load();
    while (left > 0) {
        // A failed exchange reloads left, so threads writing at once never take more faults than
        // were set.
        if (g_writeFailures.compare_exchange_weak(left, left - 1)) {
            errno = EIO;
            return true;
        }
    }
    return false;
}
}  // namespace

ScopedSerialWriteFault::ScopedSerialWriteFault(int failures)
{
    g_writeFailures.store(failures);
}

ScopedSerialWriteFault::~ScopedSerialWriteFault()
{
    g_writeFailures.store(0);
}

CSerialPort::~CSerialPort()
{
    Close();
}

bool CSerialPort::Open(const std::string& devicePath)
{
    Close();
    const int fd = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    termios line{};
    if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &line) != 0) {
        close(fd);
        return false;
    }
    cfmakeraw(&line);
    // HUPCL is cleared so that closing the port does not drop the modem control lines.
    line.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS | HUPCL);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    // With software flow control off, the bytes 0x11 and 0x13 pass as plain data.
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at zero, a read returns at once with whatever has arrived.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (cfsetispeed(&line, B9600) != 0 || cfsetospeed(&line, B9600) != 0 || tcsetattr(fd, TCSANOW, &line) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CSerialPort::Close()
{
    if (m_fd >= 0) {
        ioctl(m_fd, TIOCNXCL);
        close(m_fd);
        m_fd = -1;
    }
}

bool CSerialPort::Purge()
{
    return m_fd >= 0 && tcflush(m_fd, TCIOFLUSH) == 0;
}

// Returns the bytes accepted, which may be fewer than count when the device stays full for a whole
// wait or an error follows a partial write. -1 means an error before any byte went out.
long CSerialPort::Write(const uint8_t* bytes, size_t count)
{
    if (m_fd < 0 || TakeWriteFault()) {
        return -1;
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t written = write(m_fd, bytes + done, count - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                if (WaitForFd(m_fd, POLLOUT, 5000) != 1) {
                    break;
                }
                continue;
            }
            return done > 0 ? static_cast<long>(done) : -1;
        }
        done += static_cast<size_t>(written);
    }
    return static_cast<long>(done);
}

// Counts bytes still in the driver's output queue, as Write returns before they are sent.
int CSerialPort::OutputPending() const
{
    int pending = 0;
    if (m_fd < 0 || ioctl(m_fd, TIOCOUTQ, &pending) != 0) {
        return -1;
    }
    return pending;
}

int CSerialPort::WaitForInput(uint32_t timeoutMs) const
{
    return m_fd < 0 ? -1 : WaitForFd(m_fd, POLLIN, timeoutMs);
}

long CSerialPort::ReadAvailable(uint8_t* bytes, size_t count)
{
    if (m_fd < 0) {
        return -1;
    }
    const ssize_t got = read(m_fd, bytes, count);
    if (got < 0) {
        // Nothing to read yet, or an interrupted call, counts as zero bytes and not as an error.
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    return got;
}
