#include "control/tcpclient.h"

#include "control/commandresult.h"
#include "control/replyreader.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kReplyCapacity = 512;
}  // namespace

int CTcpClient::Connect(const char* address, int port, int timeoutMs)
{
    if (address == nullptr || *address == '\0') {
        return kCommandInvalidArgument;
    }
    const auto status = m_socket.Connect(address, port, static_cast<uint32_t>(std::max(timeoutMs, 0)));
    return status == CTcpSocket::Status::Ok ? 0 : kCommandOpenFailed;
}

int CTcpClient::SendAndReceive(const uint8_t* request, int length, uint8_t* reply, int* replyLength, int timeoutMs)
{
    if (request == nullptr || reply == nullptr || replyLength == nullptr || length <= 0 || *replyLength <= 0 ||
        *replyLength > kReplyCapacity) {
        return kCommandInvalidArgument;
    }
    const uint32_t timeout = static_cast<uint32_t>(std::max(timeoutMs, 0));
    // A failed send shows up as a closed connection or a time-out while reading.
    m_socket.SendAll(request, static_cast<size_t>(length));
    CReplyReader reader;
    for (;;) {
        const auto waited = m_socket.WaitReadable(timeout);
        if (waited == CTcpSocket::Status::TimedOut) {
            return kCommandTimeout;
        }
        if (waited != CTcpSocket::Status::Ok) {
            return kCommandIoError;
        }
        uint8_t byte = 0;
        size_t received = 0;
        const auto status = m_socket.Receive(&byte, 1, received);
        if (status == CTcpSocket::Status::Closed) {
            return kCommandConnectionClosed;
        }
        if (status != CTcpSocket::Status::Ok) {
            return kCommandIoError;
        }
        const auto step = reader.Add(byte);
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
    const int connected = Connect(address, port, timeoutMs);
    if (connected != 0) {
        return connected == -1 ? -1 : -104;
    }
    int result = 0;
    const auto waited = m_socket.WaitReadable(static_cast<uint32_t>(std::max(timeoutMs, 0)));
    if (waited == CTcpSocket::Status::TimedOut) {
        result = kCommandTimeout;
    } else if (waited != CTcpSocket::Status::Ok) {
        result = kCommandIoError;
    } else {
        size_t received = 0;
        const auto status = m_socket.Receive(greeting, static_cast<size_t>(std::min(*length, kReplyCapacity)), received);
        if (status == CTcpSocket::Status::Closed) {
            result = kCommandConnectionClosed;
        } else if (status != CTcpSocket::Status::Ok) {
            result = kCommandIoError;
        } else {
            *length = static_cast<int>(received);
        }
    }
    if (result != 0) {
        Close();
    }
    return result;
}

void CTcpClient::Close()
{
    m_socket.Close();
}
