/*
 * Plays a row of displays at the far end of a serial line made from a pseudo-terminal pair. A
 * worker thread polls the master end, cuts whole binary or text frames off the bytes, records each
 * frame and hands it to the display its ID names; the response goes back through the same end. A
 * request that no display answers is reported to a hook on that thread. The mutex guards only the
 * recorded frames and the hook, so displays have to be added before Start.
 */
#include "sim/simserialchain.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {
// A frame left unfinished this long is dropped, as a display's receive buffer would.
constexpr int kFrameIdleMs = 1000;
}  // namespace

CSimSerialChain::CSimSerialChain() = default;

CSimSerialChain::~CSimSerialChain()
{
    Stop();
}

void CSimSerialChain::AddDisplay(std::shared_ptr<CSimDisplay> display)
{
    m_displays.push_back(std::move(display));
}

bool CSimSerialChain::Start(std::string& error)
{
    char name[256] = {};
    if (openpty(&m_masterFd, &m_slaveFd, name, nullptr, nullptr) != 0) {
        error = std::string("openpty failed: ") + std::strerror(errno);
        return false;
    }
    m_slavePath = name;
    termios settings{};
    tcgetattr(m_slaveFd, &settings);
    // Raw mode keeps the terminal layer from echoing, translating line ends or acting on control
    // bytes. With echo left on, the answers written to the master would come back from it as new
    // requests.
    cfmakeraw(&settings);
    tcsetattr(m_slaveFd, TCSANOW, &settings);
    fcntl(m_masterFd, F_SETFD, FD_CLOEXEC);
    // The slave end stays open here as well, so the master sees no hang-up when the program closes
    // its port and opens it again.
    fcntl(m_slaveFd, F_SETFD, FD_CLOEXEC);
    m_worker.Start([this] { Run(); });
    return true;
}

void CSimSerialChain::Stop()
{
    m_worker.Stop();
    // The worker uses the master end, so it is stopped first. -1 marks a closed descriptor, which
    // lets the destructor call Stop again after an explicit Stop without closing a number that has
    // since been reused.
    for (int* fd : {&m_masterFd, &m_slaveFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void CSimSerialChain::SetUnansweredHook(std::function<void(int)> hook)
{
    std::lock_guard lock(m_mutex);
    m_unansweredHook = std::move(hook);
}

std::vector<std::vector<uint8_t>> CSimSerialChain::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void CSimSerialChain::ClearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

void CSimSerialChain::Run()
{
    std::vector<uint8_t> pending;
    auto lastByte = std::chrono::steady_clock::now();
    while (!m_worker.Stopping()) {
        pollfd fds[2] = {{m_worker.WakeFd(), POLLIN, 0}, {m_masterFd, POLLIN, 0}};
        if (poll(fds, 2, 100) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // Measured from the last chunk, not from the frame's start, and tested before new bytes
        // are added: a half frame followed by a 1500 ms pause is dropped and the late bytes start
        // afresh.
        if (!pending.empty() && now - lastByte > std::chrono::milliseconds(kFrameIdleMs)) {
            pending.clear();
        }
        if ((fds[1].revents & POLLIN) == 0) {
            continue;
        }
        uint8_t chunk[512];
        const ssize_t got = read(m_masterFd, chunk, sizeof chunk);
        if (got <= 0) {
            continue;
        }
        lastByte = now;
        pending.insert(pending.end(), chunk, chunk + got);
        // Cut whole frames off the front of what has arrived.
        while (!pending.empty()) {
            if (pending[0] == kSimBinaryRequestHeader) {
                // The size test comes first because the length is worked out from the leading
                // bytes, which must have arrived. An incomplete frame stays in pending for the
                // next read.
                if (pending.size() < 6 || pending.size() < SimBinaryRequestLength(pending.data())) {
                    break;
                }
                const auto end = pending.begin() + static_cast<long>(SimBinaryRequestLength(pending.data()));
                HandleFrame(std::vector<uint8_t>(pending.begin(), end));
                pending.erase(pending.begin(), end);
            } else if (pending[0] == kSimStx) {
                const auto etx = std::find(pending.begin(), pending.end(), kSimEtx);
                if (etx == pending.end()) {
                    break;
                }
                HandleFrame(std::vector<uint8_t>(pending.begin(), etx + 1));
                pending.erase(pending.begin(), etx + 1);
            } else {
                // A byte that starts neither kind of frame is skipped alone, so the stream falls
                // into step at the next header or STX.
                pending.erase(pending.begin());
            }
        }
    }
}

void CSimSerialChain::HandleFrame(const std::vector<uint8_t>& frame)
{
    {
        // The lock ends before the frame is handled, since Unanswered takes the same non-recursive
        // mutex and an answer may sleep.
        std::lock_guard lock(m_mutex);
        m_received.push_back(frame);
    }
    if (frame[0] == kSimStx) {
        HandleText(frame);
    } else {
        HandleBinary(frame);
    }
}

CSimDisplay* CSimSerialChain::DisplayForId(int displayId)
{
    for (auto& display : m_displays) {
        if (display->Config().displayId == displayId) {
            return display.get();
        }
    }
    return nullptr;
}

void CSimSerialChain::HandleText(const std::vector<uint8_t>& frame)
{
    SimTextRequest request;
    if (!SimSplitTextCommand(std::string(frame.begin() + 1, frame.end() - 1), request) || m_displays.empty()) {
        Unanswered(-1);
        return;
    }
    if (request.displayId >= 0) {
        CSimDisplay* display = DisplayForId(request.displayId);
        if (display == nullptr || display->UsesBinaryFrames()) {
            Unanswered(request.displayId);
            return;
        }
        display->RecordRequest(frame);
        Write(display->RespondText(request, false));
        return;
    }
    // Unaddressed: every display acts on it, the first on the chain answers.
    SimResponse first;
    // A display on binary frames is passed over, so the answer may come from a later one. The
    // others still run the command and lose their responses; if the chosen response is no reply,
    // none of theirs replaces it.
    bool answered = false;
    for (auto& display : m_displays) {
        if (display->UsesBinaryFrames()) {
            continue;
        }
        display->RecordRequest(frame);
        SimResponse response = display->RespondText(request, false);
        if (!answered) {
            first = std::move(response);
            answered = true;
        }
    }
    if (answered) {
        Write(first);
    } else {
        Unanswered(-1);
    }
}

void CSimSerialChain::HandleBinary(const std::vector<uint8_t>& frame)
{
    SimBinaryRequest request;
    if (!SimParseBinaryRequest(frame, request)) {
        Unanswered(frame.size() > 1 ? frame[1] : -1);
        return;
    }
    // ID 0 goes to the front display whatever its own ID is.
    CSimDisplay* display = request.displayId == 0 && !m_displays.empty() ? m_displays.front().get()
                                                                          : DisplayForId(request.displayId);
    if (display == nullptr || !display->UsesBinaryFrames()) {
        Unanswered(request.displayId);
        return;
    }
    display->RecordRequest(frame);
    Write(display->RespondBinary(request));
}

void CSimSerialChain::Unanswered(int displayId)
{
    // Copied under the lock and called outside it, so the hook may itself call Received or
    // SetUnansweredHook.
    std::function<void(int)> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_unansweredHook;
    }
    if (hook) {
        hook(displayId);
    }
}

void CSimSerialChain::Write(const SimResponse& response)
{
    if (response.action != SimResponse::Action::Reply) {
        Unanswered(-1);
        return;
    }
    SimTakeAnswerTime(response);
    if (response.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
    }
    size_t done = 0;
    // write may take fewer bytes than offered, hence the loop. When trickling, the pause falls
    // between bytes: four bytes at 50 ms take three pauses, 150 ms.
    while (done < response.bytes.size()) {
        if (response.byteIntervalMs > 0 && done > 0) {
            if (m_worker.Stopping()) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(response.byteIntervalMs));
        }
        // One byte at a time when trickling.
        const size_t chunk = response.byteIntervalMs > 0 ? 1 : response.bytes.size() - done;
        const ssize_t written = write(m_masterFd, response.bytes.data() + done, chunk);
        if (written <= 0) {
            return;
        }
        done += static_cast<size_t>(written);
    }
    if (response.closeAfter) {
        Unanswered(-1);
    }
}
