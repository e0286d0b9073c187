#pragma once
// A child program run with an explicit argument vector (never through a shell), its standard input
// and output on pipes. Every wait is bounded on the program's clock; the child is always reaped,
// killed first when it has not ended by then.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();  // kills and reaps a child still running
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // argv[0] is the program's path. The environment is the program's own with the given
    // "NAME=value" entries in place of any of the same names. With mergeErrors, standard error
    // shares the output pipe; otherwise it has its own, read with ReadErrors.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment, bool mergeErrors);

    bool IsRunning() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    bool Write(const std::string& text);
    // Appends what arrives on the output pipe within the time-out: 1 some text, 0 time-out, -1 end
    // of output (the child closed it or died).
    int Read(std::string& text, uint32_t timeoutMs);
    // Appends what is waiting on the error pipe, without waiting.
    void ReadErrors(std::string& text);

    // Waits for the child to end within the time-out and reaps it; a child still running then is
    // killed. The exit status as waitpid gives it; -1 when it had to be killed or none ran.
    int Finish(uint32_t timeoutMs);

private:
    void CloseFds();

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
};
