/*
 * Plays a PTP/IP camera over two TCP connections, serving one host at a time from a single worker
 * thread. Start binds the listener and launches Run, which accepts a command connection, has
 * Handshake pair it with an event connection, and lets Serve answer packets until a channel fails
 * or the wake pipe is written. An operation request goes through HandleOperation, which collects
 * incoming data, and Execute, which decides the reply under the mutex; sending happens after the
 * lock is released. That mutex also guards the fixture values, faults and operation counts that
 * the public accessors touch from other threads.
 */
#include "sim/ptpcamera/ptpipcamera.h"

#include "sim/ptpcamera/ptpdataset.h"
#include "sim/ptpcamera/ptpfixturedatasets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Packet types of PTP/IP.
constexpr uint32_t kInitCommandRequest = 1;
constexpr uint32_t kInitCommandAck = 2;
constexpr uint32_t kInitEventRequest = 3;
constexpr uint32_t kInitEventAck = 4;
constexpr uint32_t kOperationRequest = 6;
constexpr uint32_t kOperationResponse = 7;
constexpr uint32_t kStartData = 9;
constexpr uint32_t kData = 10;
constexpr uint32_t kEndData = 12;
constexpr uint32_t kProbeRequest = 13;
constexpr uint32_t kProbeResponse = 14;

// Response codes.
constexpr uint16_t kNotSupported = 0x2005;
constexpr uint16_t kInvalidHandle = 0x2009;
constexpr uint16_t kPropertyNotSupported = 0x200A;
constexpr uint16_t kAccessDenied = 0x200F;
constexpr uint16_t kInvalidStorage = 0x2013;
constexpr uint16_t kInvalidPropertyValue = 0x201C;

// Bound on the length a peer announces, header included. ReadPacket checks it before it allocates
// the payload.
constexpr uint32_t kMaxPacket = 64 * 1024 * 1024;
// Reply data goes out in blocks of at most 262144 bytes: 600000 bytes become two full kData blocks
// and a kEndData block of 75712.
constexpr size_t kDataBlock = 256 * 1024;
// Applies to each wait in Handshake separately, not to the handshake as a whole.
constexpr int kHandshakeMs = 5000;

// TCP may deliver a packet in pieces, so this loops until size bytes are in. On false some bytes
// may already be consumed, so the caller has to give up the connection. A size of zero succeeds
// without touching the socket.
bool ReadExact(int fd, uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::recv(fd, buffer + done, size - done, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteExact(int fd, const uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // Without MSG_NOSIGNAL, writing to a connection the host has closed would raise SIGPIPE,
        // which by default ends the process; with it send just fails.
        const ssize_t sent = ::send(fd, buffer + done, size - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Also true when the peer has hung up, since poll reports that too; the read that follows then
// fails. A timeout of 0 only looks, and an interrupted poll counts as not readable.
bool Readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

}  // namespace

PtpIpCamera::PtpIpCamera(PtpCameraFixture fixture) : m_fixture(std::move(fixture)) {}

PtpIpCamera::~PtpIpCamera()
{
    // A std::thread destroyed while still joinable terminates the program, so the worker is joined
    // here at the latest.
    Stop();
}

bool PtpIpCamera::Start(const std::string& address, uint16_t port)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // Loopback only: a test camera never listens anywhere else.
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 || (ntohl(where.sin_addr.s_addr) >> 24) != 127) {
        // inet_pton takes only dotted IPv4 text, so a host name such as "localhost" ends here as
        // well as an address outside 127.x.x.x.
        return false;
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    socklen_t length = sizeof(where);
    // The calls run left to right and stop at the first failure. getsockname overwrites the
    // requested address with the bound one, which is how port 0 becomes the real port stored
    // below.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 ||
        ::listen(m_listen, 4) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&where), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        CloseChannel(m_listen);
        return false;
    }
    m_port = ntohs(where.sin_port);
    // Started last, because Run reads m_listen and m_wake without a lock. They must be set before
    // the thread exists and stay unchanged until it is joined.
    m_thread = std::thread([this] { Run(); });
    return true;
}

// The byte written here is never read from the pipe, so it stays visible to both Serve and Run.
// The descriptors are closed only after the join because the worker still polls them. A second
// call finds no thread and only -1 descriptors, and does nothing.
void PtpIpCamera::Stop()
{
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
    for (int& fd : m_wake) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void PtpIpCamera::SetFaults(const PtpCameraFaults& faults)
{
    // All faults are replaced together, so a default PtpCameraFaults clears them. The change takes
    // effect with the next operation that reaches Execute.
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

// Gives -1 for a property the fixture lacks, so -1 alone does not prove that the property is
// missing.
int64_t PtpIpCamera::Value(uint16_t property)
{
    std::lock_guard lock(m_mutex);
    const PtpPropertyFixture* p = m_fixture.Find(property);
    return p != nullptr ? p->current : -1;
}

std::string PtpIpCamera::Text(uint16_t property)
{
    std::lock_guard lock(m_mutex);
    const PtpPropertyFixture* p = m_fixture.Find(property);
    return p != nullptr ? p->currentText : std::string();
}

// Sets the value directly, without the settable flag and allowed list that a host's write has to
// pass. An unknown property is ignored.
void PtpIpCamera::SetValue(uint16_t property, int64_t value)
{
    std::lock_guard lock(m_mutex);
    if (PtpPropertyFixture* p = m_fixture.Find(property)) {
        p->current = value;
    }
}

// Includes operations that were refused or dropped, since Execute counts before it decides
// anything.
int PtpIpCamera::Operations(uint16_t code)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_operations.find(code);
    return found != m_operations.end() ? found->second : 0;
}

// Resetting the caller's variable to -1 makes a repeated call harmless; the system may meanwhile
// have given the old number to another descriptor.
void PtpIpCamera::CloseChannel(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void PtpIpCamera::Run()
{
    for (;;) {
        pollfd waits[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // An interrupted poll falls through with both revents still zero, so the loop simply polls
        // again.
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (waits[1].revents != 0) {
            return;
        }
        if ((waits[0].revents & POLLIN) == 0) {
            continue;
        }
        int command = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (command < 0) {
            continue;
        }
        ++m_openChannels;
        ++m_channelsOpened;
        // Stays -1 until Handshake accepts an event connection. Handshake can still fail after
        // that, so the cleanup below tests the descriptor, not the result.
        int event = -1;
        if (Handshake(command, event)) {
            Serve(command, event);
        }
        // Each count drops before its close, so a host that sees the connection end and then asks
        // OpenChannels does not find the old number.
        if (event >= 0) {
            --m_openChannels;
        }
        CloseChannel(event);
        --m_openChannels;
        CloseChannel(command);
        if (Readable(m_wake[0], 0)) {
            return;
        }
    }
}

// The order is fixed: command request, command acknowledgement, second connection, event request,
// event acknowledgement. On failure an accepted event descriptor is left in the out parameter for
// Run to count down and close.
bool PtpIpCamera::Handshake(int command, int& event)
{
    Packet packet;
    if (!Readable(command, kHandshakeMs) || !ReadPacket(command, packet) || packet.type != kInitCommandRequest) {
        return false;
    }
    PtpDataset ack;
    ack.Put32(1);  // connection number
    // PTP/IP expects a 16-byte GUID here; these are the bytes 0xA0 to 0xAF, the same in each
    // session.
    for (int i = 0; i < 16; ++i) {
        ack.Put8(static_cast<uint8_t>(0xA0 + i));
    }
    ack.PutWide(m_fixture.model);
    ack.Put32(0x00010000);
    if (!WritePacket(command, kInitCommandAck, ack.Bytes())) {
        return false;
    }
    if (!Readable(m_listen, kHandshakeMs)) {
        return false;
    }
    event = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (event < 0) {
        return false;
    }
    ++m_openChannels;
    ++m_channelsOpened;
    if (!Readable(event, kHandshakeMs) || !ReadPacket(event, packet) || packet.type != kInitEventRequest) {
        return false;
    }
    return WritePacket(event, kInitEventAck, {});
}

// Returning from here ends the session: Run then closes both channels and waits for the next host.
void PtpIpCamera::Serve(int command, int event)
{
    for (;;) {
        pollfd waits[3] = {{command, POLLIN, 0}, {event, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(waits, 3, -1) < 0 && errno != EINTR) {
            return;
        }
        if (waits[2].revents != 0) {
            return;
        }
        Packet packet;
        // Any event counts, not just POLLIN, so a hang-up also leads to ReadPacket, which fails
        // and ends the session.
        if (waits[1].revents != 0) {
            if (!ReadPacket(event, packet)) {
                return;
            }
            if (packet.type == kProbeRequest) {
                WritePacket(event, kProbeResponse, {});
            }
        }
        if (waits[0].revents != 0) {
            if (!ReadPacket(command, packet)) {
                return;
            }
            if (packet.type == kProbeRequest) {
                WritePacket(command, kProbeResponse, {});
            } else if (packet.type == kOperationRequest && !HandleOperation(command, packet)) {
                return;
            }
        }
    }
}

bool PtpIpCamera::HandleOperation(int command, const Packet& request)
{
    PtpDataset in(request.payload);
    const uint32_t dataPhase = in.Get32();
    const uint16_t code = in.Get16();
    const uint32_t transaction = in.Get32();
    std::vector<uint32_t> params;
    // Data phase, code and transaction take 4 + 2 + 4 = 10 bytes, and the rest is 32-bit
    // parameters. A payload of 18 bytes gives two, at offsets 10 and 14; a tail shorter than four
    // bytes is ignored. The offset only counts, as the dataset keeps its own read position.
    for (size_t offset = 10; offset + 4 <= request.payload.size(); offset += 4) {
        params.push_back(in.Get32());
    }
    std::vector<uint8_t> dataOut;
    // A property write (0x1016) waits for its data whatever the data phase field says, since
    // Execute needs the value.
    if (code == 0x1016 || dataPhase == 2) {
        Packet packet;
        if (!ReadPacket(command, packet) || packet.type != kStartData) {
            return false;
        }
        // The kEndData packet ends the transfer, not the length announced in kStartData, and it
        // may carry data itself. The first four bytes of each payload are the transaction number:
        // payloads of 104 and 24 bytes give 120 bytes of data.
        do {
            if (!ReadPacket(command, packet) || (packet.type != kData && packet.type != kEndData) ||
                packet.payload.size() < 4) {
                return false;
            }
            dataOut.insert(dataOut.end(), packet.payload.begin() + 4, packet.payload.end());
        } while (packet.type != kEndData);
    }
    const Reply reply = Execute(code, transaction, params, dataOut);
    // False travels through Serve to Run, which closes both channels, so the host gets no response
    // at all.
    if (reply.drop) {
        return false;
    }
    if (reply.hasData) {
        PtpDataset start;
        start.Put32(transaction);
        start.Put64(reply.data.size());
        if (!WritePacket(command, kStartData, start.Bytes())) {
            return false;
        }
        // With 1000000 bytes and cutAfter 500000, blocks of 262144 and 237856 go out. Neither
        // reaches the full size, so both are kData and the host never sees kEndData.
        const size_t limit = reply.cutAfter != 0 ? reply.cutAfter : reply.data.size();
        size_t offset = 0;
        // The body runs at least once, so an empty dataset still sends the kEndData packet that
        // closes the data phase.
        do {
            const size_t length = std::min(kDataBlock, limit - offset);
            const bool last = offset + length >= reply.data.size();
            PtpDataset block;
            block.Put32(transaction);
            block.PutBytes(std::vector<uint8_t>(reply.data.begin() + static_cast<std::ptrdiff_t>(offset),
                                                reply.data.begin() + static_cast<std::ptrdiff_t>(offset + length)));
            if (!WritePacket(command, last ? kEndData : kData, block.Bytes())) {
                return false;
            }
            offset += length;
        } while (offset < limit);
        if (reply.cutAfter != 0) {
            return false;
        }
    }
    PtpDataset response;
    response.Put16(reply.code);
    response.Put32(transaction);
    for (const uint32_t param : reply.params) {
        response.Put32(param);
    }
    return WritePacket(command, kOperationResponse, response.Bytes());
}

// Only fills in a Reply and never writes to the socket, so a slow host cannot hold the mutex. The
// reply starts out with the success code 0x2001, and the cases below change it only to refuse.
PtpIpCamera::Reply PtpIpCamera::Execute(uint16_t code, uint32_t /*transaction*/, const std::vector<uint32_t>& params,
                                        const std::vector<uint8_t>& dataOut)
{
    std::lock_guard lock(m_mutex);
    ++m_operations[code];
    Reply reply;
    if (m_faults.dropAtOperation == code) {
        reply.drop = true;
        return reply;
    }
    // A missing parameter counts as 0. The iterator found next is valid only until m_objects
    // changes.
    const uint32_t first = params.empty() ? 0 : params[0];
    auto object = std::find_if(m_objects.begin(), m_objects.end(), [first](const Object& o) { return o.handle == first; });
    auto data = [&reply](std::vector<uint8_t> bytes) {
        reply.hasData = true;
        reply.data = std::move(bytes);
    };
    switch (code) {
    case 0x1001:
        data(PackDeviceInfo(m_fixture));
        break;
    case 0x1002:
    case 0x1003:
    case 0x90C1:
    case 0x90C2:
    case 0x90C8:
        // Accepted without effect. No session state is kept, so the other operations do not depend
        // on these.
        break;
    case 0x1004:
    case 0x1007: {
        // The lists are empty even while objects exist; a host learns the handles from the events
        // of 0x90C7.
        PtpDataset none;
        none.PutArray32({});
        data(none.Bytes());
        break;
    }
    case 0x1005:
        reply.code = kInvalidStorage;
        break;
    case 0x1008:
        if (object == m_objects.end()) {
            reply.code = kInvalidHandle;
        } else {
            data(ObjectInfo(*object));
        }
        break;
    case 0x1009:
        if (object == m_objects.end()) {
            reply.code = kInvalidHandle;
        } else {
            // Copies the bytes before AnnounceNextObject, whose push_back may invalidate the
            // iterator. The object itself stays until the host deletes it with 0x100B.
            data(*object->bytes);
            if (m_faults.cutTransfer) {
                reply.cutAfter = object->bytes->size() / 2;
            } else {
                AnnounceNextObject();
            }
        }
        break;
    case 0x100B:
        if (object == m_objects.end()) {
            reply.code = kInvalidHandle;
        } else {
            m_objects.erase(object);
            AnnounceNextObject();
        }
        break;
    case 0x1014:
    case 0x1015: {
        const PtpPropertyFixture* property = m_fixture.Find(static_cast<uint16_t>(first));
        if (property == nullptr) {
            reply.code = kPropertyNotSupported;
        } else if (code == 0x1014) {
            data(PackPropertyDescription(*property));
        } else {
            PtpDataset value;
            if (property->dataType == PtpPropertyFixture::kString) {
                value.PutString(property->currentText);
            } else {
                value.PutValue(property->dataType, property->current);
            }
            data(value.Bytes());
        }
        break;
    }
    case 0x1016: {
        PtpPropertyFixture* property = m_fixture.Find(static_cast<uint16_t>(first));
        if (property == nullptr) {
            reply.code = kPropertyNotSupported;
            break;
        }
        if (!property->settable || m_faults.refuseSetOf == property->code) {
            reply.code = kAccessDenied;
            break;
        }
        PtpDataset value(dataOut);
        if (property->dataType == PtpPropertyFixture::kString) {
            const std::string text = value.GetString();
            // A text must be in the property's list, so an empty list refuses every text. For
            // numbers below, an empty list accepts any value.
            if (value.Short() || std::find(property->texts.begin(), property->texts.end(), text) == property->texts.end()) {
                reply.code = kInvalidPropertyValue;
            } else {
                property->currentText = text;
            }
        } else {
            const int64_t number = value.GetValue(property->dataType);
            const auto& allowed = property->values;
            if (value.Short() || (!allowed.empty() && std::find(allowed.begin(), allowed.end(), number) == allowed.end())) {
                reply.code = kInvalidPropertyValue;
            } else {
                property->current = number;
            }
        }
        break;
    }
    case 0x90C0:
    case 0x9207:
        // The reply carries no handle; the result of the shot shows up only as events.
        Capture();
        break;
    case 0x90C7: {
        PtpDataset events;
        // A 16-bit count, then a 16-bit code and a 32-bit parameter per event: two events make 2 +
        // 2 * 6 = 14 bytes. The queue is emptied, so each event is reported once.
        events.Put16(static_cast<uint16_t>(m_events.size()));
        for (const auto& [event, param] : m_events) {
            events.Put16(event);
            events.Put32(param);
        }
        m_events.clear();
        data(events.Bytes());
        break;
    }
    default:
        reply.code = kNotSupported;
        break;
    }
    return reply;
}

void PtpIpCamera::Capture()
{
    const PtpPropertyFixture* compression = m_fixture.Find(0x5004);
    // Below 4 a shot gives a JPEG, 4 gives a raw file, and above 4 both. Without the property, 2
    // means a JPEG.
    const int64_t kind = compression != nullptr ? compression->current : 2;
    if (!m_faults.noObjectAfterCapture) {
        const bool raw = kind >= 4;
        const bool jpeg = kind != 4 && !(raw && m_faults.firstFileOnly);
        // Taken once, before the handles advance, so both files of a shot share a number. A first
        // shot with both gets handles 0xFFFF0001 and 0xFFFF0002 and the name DSC_0001 twice; the
        // next shot is DSC_0003.
        const uint32_t number = (m_nextHandle & 0xFFFF);
        char name[16];
        if (raw) {
            std::snprintf(name, sizeof(name), "DSC_%04u.NEF", number);
            // The object points at the fixture's bytes instead of copying them, so m_fixture must
            // not be replaced while objects exist.
            m_waiting.push_back(Object{m_nextHandle++, name, 0xB101, &m_fixture.nef});
        }
        if (jpeg) {
            std::snprintf(name, sizeof(name), "DSC_%04u.JPG", number);
            m_waiting.push_back(Object{m_nextHandle++, name, 0x3801, &m_fixture.jpeg});
        }
        // Announces the oldest waiting file, which may belong to an earlier shot.
        AnnounceNextObject();
    }
    // Queued even when no object appears, so a host sees the shot complete without an image.
    m_events.emplace_back(0x400D, 0);
}

void PtpIpCamera::AnnounceNextObject()
{
    // The camera's memory hands out one image at a time: the next one of a shot appears once the
    // host has fetched or deleted the one before.
    if (!m_waiting.empty()) {
        m_objects.push_back(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        m_events.emplace_back(0xC101, m_objects.back().handle);
    }
}

// The host tells the fields apart by position alone, so their order and widths must stay as they
// are.
std::vector<uint8_t> PtpIpCamera::ObjectInfo(const Object& object)
{
    PtpDataset info;
    info.Put32(0);  // in the camera's memory, not on a card
    info.Put16(object.format);
    info.Put16(0);
    info.Put32(static_cast<uint32_t>(object.bytes->size()));
    info.Put16(0);
    info.Put32(0);
    info.Put32(0);
    info.Put32(0);
    // Image width, height and bit depth are the same for every object, whatever the fixture's
    // files contain.
    info.Put32(5568);
    info.Put32(3712);
    info.Put32(24);
    info.Put32(0);
    info.Put16(0);
    info.Put32(0);
    info.Put32(0);
    info.PutString(object.name);
    info.PutString("20261212T120000");
    info.PutString("20261212T120000");
    info.PutString("");
    return info.Bytes();
}

bool PtpIpCamera::ReadPacket(int fd, Packet& packet)
{
    uint8_t header[8];
    if (!ReadExact(fd, header, sizeof(header))) {
        return false;
    }
    PtpDataset fields(std::vector<uint8_t>(header, header + 8));
    const uint32_t length = fields.Get32();
    packet.type = fields.Get32();
    if (length < 8 || length > kMaxPacket) {
        return false;
    }
    // The length includes the 8-byte header, so 8 means an empty payload. Anything smaller was
    // refused above, as the subtraction would wrap around.
    packet.payload.resize(length - 8);
    return packet.payload.empty() || ReadExact(fd, packet.payload.data(), packet.payload.size());
}

bool PtpIpCamera::WritePacket(int fd, uint32_t type, const std::vector<uint8_t>& payload)
{
    PtpDataset packet;
    packet.Put32(static_cast<uint32_t>(payload.size() + 8));
    packet.Put32(type);
    packet.PutBytes(payload);
    return WriteExact(fd, packet.Bytes().data(), packet.Bytes().size());
}
