#include "control/displayproperty.h"

#include "app/appglobals.h"
#include "app/usersettings.h"
#include "app/modelcatalog.h"
#include "control/binaryframe.h"
#include "control/commandresult.h"
#include "control/comport.h"
#include "control/textcommandkey.h"
#include "control/textframe.h"
#include "platform/md5.h"
#include "platform/arptable.h"
#include "platform/clock.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int kReplyCapacity = 512;
constexpr int kFirstGenerationLanConnectTimeoutMs = 10;
constexpr uint32_t kInputChangeSettleMs = 1200;
constexpr uint8_t kSetInputSourceCode = 0xAC;

bool IsLateFirstGenerationModel(int modelType)
{
    return modelType == 33 || modelType == 34;
}

// The address field need not be zero-terminated when the caller filled all of it.
std::string AddressOf(const ConnectionSettings& settings)
{
    return std::string(settings.address, strnlen(settings.address, sizeof settings.address));
}

// Length of the login token in a protected greeting.
constexpr size_t kTokenLength = 8;

// Appends length bytes to a fixed buffer; the caller sized the buffer for everything.
void Append(char* buffer, size_t& used, const char* text, size_t length)
{
    std::memcpy(buffer + used, text, length);
    used += length;
}

// On an RS-232C chain every display sees every reply: a reply whose display-ID prefix names
// another display than the request addressed is not this display's answer.
bool ReplyComesFromAddressedDisplay(const uint8_t* request, int length, const uint8_t* reply, int replyLength)
{
    int requested = -1;
    if (GetIdPrefixLength(request, length, &requested) <= 0 || requested < 0) {
        return true;
    }
    int answered = -1;
    const int prefix = GetIdPrefixLength(reply, replyLength, &answered);
    return prefix == 0 || (prefix > 0 && answered == requested);
}

}  // namespace

CDisplayProperty::CDisplayProperty() : m_commandInterval(GetUserSettings().sendCommandInterval)
{
}

CDisplayProperty::CDisplayProperty(int modelType)
    : m_commandInterval(IsLateFirstGenerationModel(modelType) ? 750 : GetUserSettings().sendCommandInterval),
      m_modelType(modelType)
{
}

CDisplayProperty::CDisplayProperty(const CDisplayProperty& other)
{
    CopyFrom(other);
}

CDisplayProperty& CDisplayProperty::operator=(const CDisplayProperty& other)
{
    if (this != &other) {
        Assign(other);
    }
    return *this;
}

CDisplayProperty::~CDisplayProperty()
{
    CDisplayProperty::Close();
}

void CDisplayProperty::CopyFrom(const CDisplayProperty& other)
{
    if (other.m_serialPort) {
        m_serialPort = std::make_unique<SerialPortHolder>();
    } else if (other.m_tcpClient) {
        m_tcpClient = std::make_unique<CTcpClient>();
    }
    m_settings = other.m_settings;
    m_serialNumber = other.m_serialNumber;
    m_commandInterval = other.m_commandInterval;
    m_pacing = other.m_pacing;
    m_modelType = other.m_modelType;
    m_macAddressText = other.m_macAddressText;
    // Copies log their traffic under the same address as the original.
    m_ipAddressText = other.m_ipAddressText;
}

void CDisplayProperty::Assign(const CDisplayProperty& other)
{
    if (this == &other) {
        return;
    }
    Close();
    CopyFrom(other);
}

int CDisplayProperty::GetSerialNumber() const
{
    return m_serialNumber;
}

void CDisplayProperty::SetSerialNumber(int serialNumber)
{
    m_serialNumber = serialNumber;
}

bool CDisplayProperty::HasSerialNumber(int serialNumber) const
{
    return m_serialNumber == serialNumber;
}

bool CDisplayProperty::IsSameDevice(const CDisplayProperty& other) const
{
    return m_serialNumber == other.m_serialNumber;
}

int CDisplayProperty::OpenSerial(const SerialPortSettings& settings)
{
    if (m_tcpClient) {
        return kCommandInvalidArgument;
    }
    if (!m_serialPort) {
        m_serialPort = std::make_unique<SerialPortHolder>();
    }
    m_settings.serial = settings;
    m_pacing->Restart();
    return 0;
}

int CDisplayProperty::OpenLan(const ConnectionSettings& settings)
{
    if (m_serialPort) {
        return kCommandInvalidArgument;
    }
    if (!m_tcpClient) {
        m_tcpClient = std::make_unique<CTcpClient>();
    }
    const std::string address = AddressOf(settings);
    in_addr parsed{};
    std::array<uint8_t, 6> mac{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) == 1 && GetArpTable().Lookup(parsed.s_addr, mac)) {
        if (mac == std::array<uint8_t, 6>{}) {
            // No hardware address known: one is derived from the IPv4 address instead.
            const uint8_t* octets = reinterpret_cast<const uint8_t*>(&parsed.s_addr);
            const uint32_t v = static_cast<uint32_t>(octets[0]) | static_cast<uint32_t>(octets[1]) << 8 |
                               static_cast<uint32_t>(octets[2]) << 16 | static_cast<uint32_t>(octets[3]) << 24;
            const int shifts[6] = {20, 16, 12, 8, 4, 0};
            for (size_t i = 0; i < 6; ++i) {
                mac[i] = static_cast<uint8_t>(v >> shifts[i]);
            }
        }
        char text[13] = {};
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        m_macAddressText = text;
    }
    // Loopback and other unlisted peers have no neighbour entry; the address is still known.
    m_ipAddressText = address;
    m_settings = settings;
    m_pacing->Restart();
    return 0;
}

int CDisplayProperty::Close()
{
    if (m_tcpClient) {
        m_tcpClient.reset();
    } else if (m_serialPort) {
        CloseComPort();
        m_serialPort.reset();
    }
    return 0;
}

int CDisplayProperty::SetCommandInterval(int64_t milliseconds)
{
    if (milliseconds < 0) {
        return kCommandInvalidArgument;
    }
    m_commandInterval = milliseconds == 0 ? GetUserSettings().sendCommandInterval : milliseconds;
    return 0;
}

bool CDisplayProperty::IsLan() const
{
    return m_tcpClient != nullptr;
}

bool CDisplayProperty::IsSerial() const
{
    return m_serialPort != nullptr;
}

const ConnectionSettings* CDisplayProperty::GetLanSettings() const
{
    return m_tcpClient ? &m_settings : nullptr;
}

const SerialPortSettings* CDisplayProperty::GetSerialSettings() const
{
    return m_serialPort ? &m_settings.serial : nullptr;
}

std::string CDisplayProperty::GetMacAddressText() const
{
    return m_macAddressText;
}

std::string CDisplayProperty::GetIpAddressText() const
{
    return m_ipAddressText;
}

void CDisplayProperty::WatchTransport()
{
    m_transportGivenUp = 0;
    m_linkFailed = false;
    m_transportWatched = true;
}

int CDisplayProperty::EndTransportWatch()
{
    m_transportWatched = false;
    m_linkFailed = false;
    return m_transportGivenUp.exchange(0);
}

CDisplayProperty::PutBack::PutBack(CDisplayProperty& display, bool wanted) : m_display(display), m_wanted(wanted)
{
    if (m_wanted) {
        ++m_display.m_putBacks;
    }
}

CDisplayProperty::PutBack::~PutBack()
{
    if (m_wanted) {
        --m_display.m_putBacks;
    }
}

void CDisplayProperty::GiveUpTransport(int result)
{
    int none = 0;
    m_transportGivenUp.compare_exchange_strong(none, result < 0 ? result : kCommandNotSent);
}

int CDisplayProperty::SendCommand(const uint8_t* request, int length, uint8_t* reply, int* replyLength)
{
    if (request == nullptr || reply == nullptr || replyLength == nullptr || length <= 0 || *replyLength <= 0) {
        return kCommandInvalidArgument;
    }
    if (!m_tcpClient && !m_serialPort) {
        // Offline: nothing is sent and the reply stays as the caller prepared it.
        return 0;
    }
    if (m_beforeSend) {
        m_beforeSend();
    }
    if (m_transportWatched && m_transportGivenUp.load() != 0 && !(m_putBacks.load() > 0 && TransportCancelled())) {
        *replyLength = 0;
        return kCommandNotSent;
    }
    const int capacity = *replyLength;
    int result = TransactCounted(request, length, reply, replyLength);
    // Outside a watched job the next request opens the link again: a put-back whose link was lost
    // as it went out goes once more, since the display may have taken the switch it undoes.
    if (IsTransportFailure(result) && !m_transportWatched && m_putBacks.load() > 0) {
        *replyLength = capacity;
        result = TransactCounted(request, length, reply, replyLength);
    }
    if (m_transportWatched) {
        if (IsTransportFailure(result)) {
            m_linkFailed = true;
            GiveUpTransport(result);
        }
    } else {
        // Unwatched, whether the link of the last request failed: a switch whose link was lost
        // may have been taken, and the caller puts it back or names it.
        m_linkFailed = IsTransportFailure(result);
    }
    return result;
}

int CDisplayProperty::TransactCounted(const uint8_t* request, int length, uint8_t* reply, int* replyLength)
{
    m_requestKeptBack = false;
    const int result = Transact(request, length, reply, replyLength);
    if (!m_requestKeptBack)
        ++m_sentCount;
    if (!IsTransportFailure(result))
        ++m_answeredCount;
    return result;
}

int CDisplayProperty::Transact(const uint8_t* request, int length, uint8_t* reply, int* replyLength)
{
    // No reply is longer than the 512-byte reply area, whatever room the caller offers.
    *replyLength = std::min(*replyLength, kReplyCapacity);
    const bool firstGeneration = UsesBinaryCommandSet();
    if (m_tcpClient) {
        if (firstGeneration) {
            return SendBinaryOverLan(request, length, reply, replyLength);
        }
        const int result = SendTextOverLan(request, length, reply, replyLength);
        return result < 0 ? result : CheckTextErrorReply(reply, *replyLength);
    }
    if (m_serialPort) {
        std::lock_guard transaction(ComPortTransactionLock());
        const int opened = OpenComPort(m_settings.serial.portNumber);
        if (opened < 0) {
            m_requestKeptBack = true;
            return opened;
        }
        // The turn also covers the settle time after an input change: no other path sends then.
        std::optional<CSendPacing::Turn> turn;
        if (firstGeneration) {
            turn.emplace(*m_pacing, m_commandInterval);
        }
        const int result = ComPortTransact(request, length, reply, replyLength, m_settings.serial.timeout);
        if (result < 0) {
            return result;
        }
        if (firstGeneration) {
            CloseComPort();
            turn->Sent();
            const int status = CheckBinaryReplyStatus(reply, *replyLength);
            if (status >= 0 && IsLateFirstGenerationModel(ModelType.load()) && length >= 9 &&
                request[7] == kSetInputSourceCode) {
                GetClock().Sleep(kInputChangeSettleMs);
            }
            return status;
        }
        if (GetUserSettings().rs232cPortClose != 0) {
            CloseComPort();
        }
        if (!ReplyComesFromAddressedDisplay(request, length, reply, *replyLength)) {
            return kCommandTextMalformed;
        }
        return CheckTextErrorReply(reply, *replyLength);
    }
    return 0;
}

int CDisplayProperty::SendBinaryOverLan(const uint8_t* request, int length, uint8_t* reply, int* replyLength)
{
    if (request == nullptr || reply == nullptr || replyLength == nullptr || length <= 0 || *replyLength <= 0 ||
        !m_tcpClient) {
        return kCommandInvalidArgument;
    }
    // Each attempt to connect waits its own short time, but a display is not taken for gone until
    // the reply time-out has passed: on a busy machine a loopback or LAN connect can take longer
    // than one attempt, and a link given up at that would leave a healthy display unread.
    IClock& clock = GetClock();
    const uint64_t start = clock.TickCount64();
    int connected = 0;
    for (;;) {
        connected = m_tcpClient->Connect(AddressOf(m_settings).c_str(), m_settings.port,
                                         kFirstGenerationLanConnectTimeoutMs);
        if (connected != kCommandOpenFailed || !m_tcpClient->LastConnectTimedOut() ||
            clock.TickCount64() - start >= static_cast<uint64_t>(std::max(m_settings.timeout, 0))) {
            break;
        }
    }
    if (connected != 0) {
        m_requestKeptBack = true;
        return connected;
    }
    CSendPacing::Turn turn(*m_pacing, m_commandInterval);
    m_tcpClient->BeginTransaction(m_settings.timeout);
    int result = m_tcpClient->SendAndReceive(request, length, reply, replyLength, m_settings.timeout);
    turn.Sent();
    if (result == 0) {
        result = CheckBinaryReplyStatus(reply, *replyLength);
    }
    m_tcpClient->Close();
    return result;
}

int CDisplayProperty::SendTextOverLan(const uint8_t* request, int length, uint8_t* reply, int* replyLength)
{
    if (request == nullptr || reply == nullptr || replyLength == nullptr || length < 2 || *replyLength <= 0 ||
        !m_tcpClient) {
        return kCommandInvalidArgument;
    }
    uint8_t greeting[kReplyCapacity] = {};
    int greetingLength = kReplyCapacity;
    m_tcpClient->BeginTransaction(m_settings.timeout);
    const int greeted = m_tcpClient->ConnectAndReadGreeting(AddressOf(m_settings).c_str(), m_settings.port, greeting,
                                                            &greetingLength, m_settings.timeout);
    // Kept back until the request itself goes out after the greeting.
    m_requestKeptBack = true;
    if (greeted != 0) {
        return greeted;
    }
    const int result = [&]() {
        if (greetingLength < 11 || std::memcmp(greeting, "NTCONTROL", 9) != 0) {
            return kCommandNotControlGreeting;
        }
        const uint8_t mode = greeting[10];
        std::vector<uint8_t> message;
        if (mode == '1') {
            if (greetingLength < 20) {
                return kCommandNotControlGreeting;  // protected mode without its token
            }
            // "user:password:token" is built in this one buffer and wiped after use: no copy
            // of the credentials is left behind in freed memory.
            char input[sizeof m_settings.user + 1 + sizeof m_settings.password + 1 + kTokenLength];
            size_t used = 0;
            Append(input, used, m_settings.user, strnlen(m_settings.user, sizeof m_settings.user));
            Append(input, used, ":", 1);
            Append(input, used, m_settings.password, strnlen(m_settings.password, sizeof m_settings.password));
            Append(input, used, ":", 1);
            Append(input, used, reinterpret_cast<const char*>(greeting) + 12, kTokenLength);
            Md5Digest digest{};
            const bool computed = ComputeMd5(input, used, digest);
            OPENSSL_cleanse(input, sizeof input);
            if (!computed) {
                return kCommandOtherCommand;
            }
            char hex[33] = {};
            for (int i = 0; i < 16; ++i) {
                std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
            }
            OPENSSL_cleanse(digest.data(), digest.size());
            message.assign(hex, hex + 32);
        } else if (mode != '0') {
            return kCommandNotControlGreeting;
        }
        message.push_back('0');
        message.push_back('0');
        message.insert(message.end(), request + 1, request + length - 1);
        message.push_back(kCr);
        m_requestKeptBack = false;
        return m_tcpClient->SendAndReceive(message.data(), static_cast<int>(message.size()), reply, replyLength,
                                           m_settings.timeout);
    }();
    m_tcpClient->Close();
    return result;
}
