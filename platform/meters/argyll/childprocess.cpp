/*
 * Runs one child program at a time over pipes, with posix_spawn and without a shell. Start leaves
 * this side with the write end of the child's input and the read ends of its outputs; text then
 * passes both ways until Finish closes the pipes and reaps the child, after which the object can
 * start another. A pid above 0 means a child not yet reaped, even if it has already exited.
 * Nothing here locks, so calls on one object must not overlap.
 */
#include "platform/meters/argyll/childprocess.h"

#include "platform/clock.h"
#include "platform/fdwait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

constexpr uint32_t kReapSliceMs = 10;
// A key or two never fills a pipe; a child that reads nothing for this long is not listening.
constexpr uint32_t kWriteTimeoutMs = 1000;

void CloseFd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

bool MakePipe(int fds[2])
{
    // Close-on-exec keeps these descriptors out of the child; the copies that dup2 makes on 0, 1
    // and 2 lose the flag and survive.
    return pipe2(fds, O_CLOEXEC) == 0;
}

std::string NameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// An override takes the place of an inherited entry of the same name: with LC_ALL=de_DE inherited
// and LC_ALL=C given, only LC_ALL=C reaches the child, so it never has to choose between the two.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& o : overrides) {
            replaced = replaced || NameOf(o) == NameOf(entry);
        }
        if (!replaced) {
            merged.push_back(entry);
        }
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

// The pointers lead into the given strings, so the vector must outlive them unchanged; the closing
// null ends the list as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

CChildProcess::~CChildProcess()
{
    Finish(0);
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                          bool mergeErrors)
{
    if (IsRunning() || argv.empty()) {
        return false;
    }
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (!MakePipe(in) || !MakePipe(out) || (!mergeErrors && !MakePipe(err))) {
        // The pipes not made still hold -1, which CloseFd skips.
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) {
            CloseFd(*fd);
        }
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, mergeErrors ? out[1] : err[1], STDERR_FILENO);

    std::vector<std::string> args = argv;
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    // The child starts with no signal blocked or ignored, whatever the calling thread holds.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: with out[1] still open on this side, Read would never
    // see the end of the output.
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (failed != 0) {
        CloseFd(in[1]);
        CloseFd(out[0]);
        CloseFd(err[0]);
        return false;
    }
    m_pid = pid;
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    // Writing a key never blocks for long, and reading errors never waits.
    fcntl(m_in, F_SETFL, fcntl(m_in, F_GETFL) | O_NONBLOCK);
    if (m_err >= 0) {
        fcntl(m_err, F_SETFL, fcntl(m_err, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

bool CChildProcess::Write(const std::string& text)
{
    if (m_in < 0) {
        return false;
    }
    // A child that has ended must not end us with SIGPIPE: the signal is held for this thread and
    // taken back before it is unblocked.
    sigset_t pipeSignal;
    sigset_t old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    bool written = true;
    size_t done = 0;
    while (written && done < text.size()) {
        const ssize_t n = write(m_in, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The bound applies to each wait for room, not to the whole text.
            written = WaitForFd(m_in, POLLOUT, kWriteTimeoutMs) == 1;
        } else if (!(n < 0 && errno == EINTR)) {
            written = false;
        }
    }
    timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return written;
}

int CChildProcess::Read(std::string& text, uint32_t timeoutMs)
{
    if (m_out < 0) {
        return -1;
    }
    const int ready = WaitForFd(m_out, POLLIN, timeoutMs);
    if (ready == 0) {
        return 0;
    }
    if (ready < 0) {
        return -1;
    }
    char buffer[4096];
    const ssize_t n = read(m_out, buffer, sizeof buffer);
    if (n <= 0) {
        // An interrupted read counts as 1 with nothing appended, so the caller simply asks again.
        if (n < 0 && errno == EINTR) {
            return 1;
        }
        return -1;
    }
    text.append(buffer, static_cast<size_t>(n));
    return 1;
}

void CChildProcess::ReadErrors(std::string& text)
{
    if (m_err < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(m_err, buffer, sizeof buffer);
        // The pipe does not block: an empty one ends the loop here just as a closed one does.
        if (n <= 0) {
            return;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

// Closing the input first lets a child that reads until the end of its input leave by itself. The
// child is then polled every 10 ms; with a time-out of 0 it is looked at once and killed if still
// running.
int CChildProcess::Finish(uint32_t timeoutMs)
{
    CloseFd(m_in);
    if (m_pid <= 0) {
        CloseFds();
        return -1;
    }
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        // An error other than an interruption, such as a child already reaped elsewhere, ends the
        // wait too, with -1.
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            m_pid = -1;
            CloseFds();
            return done > 0 ? status : -1;
        }
        if (clock.TickCount64() - start >= timeoutMs) {
            break;
        }
        PauseOnClock(kReapSliceMs);
    }
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    CloseFds();
    return -1;
}

void CChildProcess::CloseFds()
{
    CloseFd(m_in);
    CloseFd(m_out);
    CloseFd(m_err);
}
