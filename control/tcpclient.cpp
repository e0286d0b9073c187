#include "control/tcpclient.h"

#include "control/commandresult.h"
#include "control/replyreader.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {
constexpr int kReplyCapacity = 512;
constexpr uint8_t kGreetingEnd = 0x0D;
constexpr std::string_view kGreetingStart = "NTCONTROL";

uint32_t NonNegative(int timeoutMs)
{
    return static_cast<uint32_t>(std::max(timeoutMs, 0));
}

// Whether the bytes so far may still grow into a greeting.
bool MayBeGreeting(const uint8_t* bytes, size_t count)
{
    const size_t compared = std::min(count, kGreetingStart.size());
    return std::memcmp(bytes, kGreetingStart.data(), compared) == 0;
}
}  // namespace

void CTcpClient::BeginTransaction(int timeoutMs)
{
    m_deadline = 0;
    m_deadline = DeadlineFor(timeoutMs);
}

uint64_t CTcpClient::DeadlineFor(int timeoutMs) const
{
    if (m_deadline != 0) {
        return m_deadline;
    }
    return GetClock().TickCount64() + static_cast<uint64_t>(kTransactionTimeoutFactor) * NonNegative(timeoutMs) + 1;
}

int CTcpClient::WaitForData(uint32_t timeoutMs, uint64_t deadline)
{
    const uint64_t now = GetClock().TickCount64();
    // A deadline that passed before this look passed while the program was kept from running, not
    // while it waited on the peer (no wait outlasts it): what the peer sent meanwhile is still
    // taken, and only a peer that sent nothing has timed out.
    const uint32_t wait = now >= deadline ? 0 : static_cast<uint32_t>(std::min<uint64_t>(timeoutMs, deadline - now));
    const auto waited = m_socket.WaitReadable(wait);
    if (waited == CTcpSocket::Status::TimedOut) {
        return kCommandTimeout;
    }
    return waited == CTcpSocket::Status::Ok ? 0 : kCommandIoError;
}

int CTcpClient::Connect(const char* address, int port, int timeoutMs)
{
    m_connectTimedOut = false;
    if (address == nullptr || *address == '\0') {
        return kCommandInvalidArgument;
    }
    const uint64_t deadline = DeadlineFor(timeoutMs);
    const uint64_t now = GetClock().TickCount64();
    // A deadline that passed before the attempt passed while the caller was kept from running, not
    // while it waited on the display: the connect is still made, and only looks. A display that
    // completes it at once (one that answers on the machine's own link) is taken, and only one
    // that did not complete it has timed out.
    const uint32_t timeout =
        now >= deadline ? 0 : static_cast<uint32_t>(std::min<uint64_t>(NonNegative(timeoutMs), deadline - now));
    const auto status = m_socket.Connect(address, port, timeout);
    m_connectTimedOut = status == CTcpSocket::Status::TimedOut;
    // Taken that late, the display has had none of its time yet: the transaction's time starts
    // again from the connect, so that its greeting and reply are waited for as for any other.
    if (status == CTcpSocket::Status::Ok && now >= deadline && m_deadline != 0) {
        m_deadline = 0;
        m_deadline = DeadlineFor(timeoutMs);
    }
    return status == CTcpSocket::Status::Ok ? 0 : kCommandOpenFailed;
}

int CTcpClient::SendAndReceive(const uint8_t* request, int length, uint8_t* reply, int* replyLength, int timeoutMs)
{
    if (request == nullptr || reply == nullptr || replyLength == nullptr || length <= 0 || *replyLength <= 0 ||
        *replyLength > kReplyCapacity) {
        return kCommandInvalidArgument;
    }
    const uint32_t timeout = NonNegative(timeoutMs);
    const uint64_t deadline = DeadlineFor(timeoutMs);
    // A failed send shows up as a closed connection or a time-out while reading.
    m_socket.SendAll(request, static_cast<size_t>(length));
    // One receive takes whatever of the reply has arrived; the display sends nothing after its
    // reply on this connection, which closes after the transaction.
    CReplyReader reader;
    uint8_t chunk[kReplyCapacity];
    for (;;) {
        const int waited = WaitForData(timeout, deadline);
        if (waited != 0) {
            return waited;
        }
        size_t received = 0;
        const auto status = m_socket.Receive(chunk, sizeof chunk, received);
        if (status == CTcpSocket::Status::Closed) {
            return kCommandConnectionClosed;
        }
        if (status != CTcpSocket::Status::Ok) {
            return kCommandIoError;
        }
        const auto step = reader.AddBytes(chunk, received);
        if (step == CReplyReader::Step::Overrun) {
            return kCommandIoError;
        }
        if (step == CReplyReader::Step::Done) {
            break;
        }
    }
    return reader.CopyTo(reply, replyLength);
}

int CTcpClient::ConnectAndReadGreeting(const char* address, int port, uint8_t* greeting, int* length, int timeoutMs)
{
    if (greeting == nullptr || length == nullptr || *length <= 0) {
        return kCommandInvalidArgument;
    }
    // A lone probe's time counts from its start, the connect's included: a host that accepts late
    // and trickles its greeting holds it no longer than one that accepts at once. Within a
    // transaction the connect may start the time again (see Connect), so it is taken after.
    const uint64_t loneDeadline = DeadlineFor(timeoutMs);
    const int connected = Connect(address, port, timeoutMs);
    if (connected != 0) {
        return connected == -1 ? -1 : -104;
    }
    const uint64_t deadline = m_deadline != 0 ? m_deadline : loneDeadline;
    const size_t capacity = static_cast<size_t>(std::min(*length, kReplyCapacity));
    size_t count = 0;
    int result = 0;
    // The greeting may come in several packets: read until its CR, until the bytes cannot be a
    // greeting any more, or until the buffer is full.
    while (count < capacity && MayBeGreeting(greeting, count) &&
           std::find(greeting, greeting + count, kGreetingEnd) == greeting + count) {
        result = WaitForData(NonNegative(timeoutMs), deadline);
        if (result != 0) {
            break;
        }
        size_t received = 0;
        const auto status = m_socket.Receive(greeting + count, capacity - count, received);
        if (status == CTcpSocket::Status::Closed) {
            result = kCommandConnectionClosed;
            break;
        }
        if (status != CTcpSocket::Status::Ok) {
            result = kCommandIoError;
            break;
        }
        count += received;
    }
    if (result != 0) {
        Close();
        return result;
    }
    *length = static_cast<int>(count);
    return 0;
}

void CTcpClient::Close()
{
    m_socket.Close();
    m_deadline = 0;
}
