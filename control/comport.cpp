#include "control/comport.h"

#include "control/commandresult.h"
#include "control/replyreader.h"
#include "platform/comports.h"
#include "platform/clock.h"
#include "platform/fdwait.h"
#include "platform/serialport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The most one read takes from the port: a whole reply area.
constexpr size_t kReplyChunk = 512;

struct ComPortState {
    std::recursive_mutex mutex;
    CSerialPort port;
    int number = 0;
};

ComPortState& State()
{
    static ComPortState state;
    return state;
}


// Waits until the port has sent everything; false when that takes longer than the time-out.
bool DrainOutput(CSerialPort& port, uint64_t since, uint64_t timeoutMs)
{
    IClock& clock = GetClock();
    while (port.OutputPending() > 0) {
        if (clock.TickCount64() - since > timeoutMs) {
            return false;
        }
        PauseOnClock(1);
    }
    return true;
}

}  // namespace

std::recursive_mutex& ComPortTransactionLock()
{
    static std::recursive_mutex lock;
    return lock;
}

int OpenComPort(int portNumber)
{
    ComPortState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.port.IsOpen()) {
        if (state.number == portNumber) {
            if (state.port.Purge()) {
                return 1;
            }
            state.port.Close();
            return kCommandOpenFailed;
        }
        state.port.Close();
    }
    if (!state.port.Open(GetComPortDevicePath(portNumber)) || !state.port.Purge()) {
        state.port.Close();
        return kCommandOpenFailed;
    }
    state.number = portNumber;
    return 0;
}

int CloseComPort()
{
    ComPortState& state = State();
    std::lock_guard lock(state.mutex);
    state.port.Close();
    return 0;
}

bool IsComPortOpen()
{
    ComPortState& state = State();
    std::lock_guard lock(state.mutex);
    return state.port.IsOpen();
}

int ComPortTransact(const uint8_t* request, int length, uint8_t* reply, int* replyLength, int timeoutMs)
{
    ComPortState& state = State();
    std::lock_guard lock(state.mutex);
    if (request == nullptr || reply == nullptr || replyLength == nullptr || length <= 0 || *replyLength <= 0 ||
        !state.port.IsOpen()) {
        return kCommandInvalidArgument;
    }
    IClock& clock = GetClock();
    const uint64_t timeout = static_cast<uint64_t>(std::max(timeoutMs, 0));
    if (!DrainOutput(state.port, clock.TickCount64(), timeout)) {
        return kCommandTimeout;
    }
    // A display may still answer a request that timed out; those late bytes are no answer to
    // this request, so the line is emptied of them first.
    state.port.Purge();
    if (state.port.Write(request, static_cast<size_t>(length)) != length) {
        const int number = state.number;
        state.port.Close();
        if (OpenComPort(number) < 0 || state.port.Write(request, static_cast<size_t>(length)) != length) {
            return kCommandIoError;
        }
    }
    if (!DrainOutput(state.port, clock.TickCount64(), timeout)) {
        return kCommandTimeout;
    }

    // The reply is taken as its bytes arrive: every wait ends as soon as the port has input, and
    // one read takes all that has come.
    CReplyReader reader;
    const uint64_t readStart = clock.TickCount64();
    uint8_t chunk[kReplyChunk];
    for (;;) {
        const uint64_t elapsed = clock.TickCount64() - readStart;
        if (elapsed > timeout) {
            return kCommandTimeout;
        }
        const int ready = state.port.WaitForInput(static_cast<uint32_t>(timeout - elapsed));
        if (ready < 0) {
            return kCommandIoError;
        }
        if (ready == 0) {
            return kCommandTimeout;  // nothing came in the rest of the time-out
        }
        const long got = state.port.ReadAvailable(chunk, sizeof chunk);
        if (got < 0) {
            return kCommandIoError;
        }
        const auto step = reader.AddBytes(chunk, static_cast<size_t>(got));
        if (step == CReplyReader::Step::Overrun) {
            return kCommandIoError;
        }
        if (step == CReplyReader::Step::Done) {
            break;
        }
    }
    return reader.CopyTo(reply, replyLength);
}
