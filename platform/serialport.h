#pragma once
// One serial line opened through termios: 9600 baud, 8 data bits, no parity, 1 stop bit, raw,
// no flow control, opened exclusively. The command protocol above it lives in control/.

#include <cstddef>
#include <cstdint>
#include <string>

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens an existing device for reading and writing and sets the line up; false on failure.
    bool Open(const std::string& devicePath);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Discards what waits in both directions.
    bool Purge();
    // Bytes written (all or fewer), -1 on error.
    long Write(const uint8_t* bytes, size_t count);
    // Bytes still waiting to leave; -1 when that cannot be asked.
    int OutputPending() const;
    // 1 input is waiting, 0 time-out, -1 error; the time-out runs on the program's clock.
    int WaitForInput(uint32_t timeoutMs) const;
    // Reads at most count bytes that are already there: the count read, 0 none, -1 error.
    long ReadAvailable(uint8_t* bytes, size_t count);

private:
    int m_fd = -1;
};

// For tests: while the object lives, the next failures writes of every CSerialPort fail with -1
// (EIO) without sending a byte, as a line whose adapter was pulled would.
class ScopedSerialWriteFault {
public:
    explicit ScopedSerialWriteFault(int failures);
    ~ScopedSerialWriteFault();
    ScopedSerialWriteFault(const ScopedSerialWriteFault&) = delete;
    ScopedSerialWriteFault& operator=(const ScopedSerialWriteFault&) = delete;
};
