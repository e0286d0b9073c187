/*
 * Rebuilds a camera fixture from the text of a PTP debug log. ReadPtpDebugLog feeds lines to a
 * LogReader, which opens a transaction at a "Sending" line and files the hexdumps that follow
 * under the phase named by the latest "Reading" line. A transaction is decoded when the next one
 * starts or the log ends, and only device information and property descriptions answered with OK
 * are kept. Fixture has to be the last call, because it closes the open transaction and uses up
 * the collected properties.
 */
#include "tools/ptp-fixture/ptpdebuglog.h"

#include "sim/ptpcamera/ptpfixturedatasets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace {

constexpr uint16_t kGetDeviceInfo = 0x1001;
constexpr uint16_t kGetPropertyDescription = 0x1014;
constexpr uint16_t kResponseOk = 0x2001;

// PTP/IP packet types of the command channel.
constexpr uint32_t kIpResponse = 7;
constexpr uint32_t kIpStartData = 9;
constexpr uint32_t kIpData = 10;
constexpr uint32_t kIpEndData = 12;
// USB container types.
constexpr uint16_t kUsbData = 2;
constexpr uint16_t kUsbResponse = 3;
constexpr size_t kUsbHeader = 12;

// One hexdump. When complete is false, bytes still holds whatever was read before the cut, so
// check the flag before relying on the length.
struct Dump {
    std::vector<uint8_t> bytes;
    bool header = false;  // a PTP/IP packet header, logged apart from its data
    bool complete = true;
};

// Both lists keep log order, which matters for PTP/IP: a header dump is matched with the dump
// right after it.
struct Transaction {
    uint16_t code = 0;
    bool ip = false;
    std::vector<Dump> data;
    std::vector<Dump> response;
};

// Reads a little-endian number of at most four bytes: 14 10 gives 0x1014. Bytes past the end count
// as zero, so a short input yields a smaller value instead of a read out of range.
uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size && at + i < bytes.size(); ++i) {
        value |= uint32_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

std::string Hex(uint32_t value)
{
    // Room for the longest result: "0x", eight digits and the terminator make 11.
    char text[12];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

int HexDigit(char c)
{
    // The ctype functions are undefined for negative values, which a plain char above 0x7f can be.
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isxdigit(byte))
        return -1;
    return std::isdigit(byte) ? c - '0' : std::tolower(byte) - 'a' + 10;
}

// "... Reading PTP_OC 0x1014 (...) data..." -> 0x1014; false when the line names no operation.
bool OperationOf(const std::string& line, const char* marker, uint16_t& code)
{
    const size_t at = line.find(marker);
    if (at == std::string::npos) {
        return false;
    }
    size_t i = at + std::char_traits<char>::length(marker);
    uint32_t value = 0;
    size_t digits = 0;
    // Four digits at most, so the value fits the 16-bit code.
    while (i < line.size() && HexDigit(line[i]) >= 0 && digits < 4) {
        value = value * 16 + static_cast<uint32_t>(HexDigit(line[i]));
        ++i;
        ++digits;
    }
    code = static_cast<uint16_t>(value);
    return digits > 0;
}

bool EndsWith(const std::string& line, const char* tail)
{
    std::string trimmed = line;
    // std::getline leaves the carriage return of a CRLF log on the line, which would defeat the
    // comparison.
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ')) {
        trimmed.pop_back();
    }
    const std::string end(tail);
    return trimmed.size() >= end.size() && trimmed.compare(trimmed.size() - end.size(), end.size(), end) == 0;
}

// The byte count of "(hexdump of N bytes)", -1 when the line announces no dump.
long DumpSize(const std::string& line)
{
    const std::string marker = "(hexdump of ";
    const size_t at = line.find(marker);
    if (at == std::string::npos) {
        return -1;
    }
    size_t i = at + marker.size();
    long size = 0;
    size_t digits = 0;
    // Nine digits fit even a 32-bit long. With a tenth, the text at i is no longer " bytes)" and
    // the line counts as announcing no dump.
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && digits < 9) {
        size = size * 10 + (line[i] - '0');
        ++i;
        ++digits;
    }
    return digits > 0 && line.compare(i, 7, " bytes)") == 0 ? size : -1;
}

// One row of a dump: "0010  00 00 03 50 00 00      -      ...P..": a four-digit offset, two
// spaces, then up to sixteen bytes at fixed columns (the ASCII column may look like hex too).
bool ReadDumpRow(const std::string& line, size_t expectedOffset, size_t count, std::vector<uint8_t>& bytes)
{
    if (line.size() < 6 || line[4] != ' ' || line[5] != ' ') {
        return false;
    }
    size_t offset = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int digit = HexDigit(line[i]);
        if (digit < 0) {
            return false;
        }
        offset = offset * 16 + static_cast<size_t>(digit);
    }
    // A missing or foreign row shows up as a wrong offset, so bytes from different places are
    // never joined.
    if (offset != expectedOffset) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        // Byte 0 sits at column 6, byte 1 at 9, byte 15 at 51. Stopping at count keeps the ASCII
        // column of a short last row from being read as data.
        const size_t column = 6 + 3 * i;
        if (column + 1 >= line.size()) {
            return false;
        }
        const int high = HexDigit(line[column]);
        const int low = HexDigit(line[column + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// The data phase's payload; nothing when a dump is cut or the framing does not add up.
std::optional<std::vector<uint8_t>> DataPayload(const Transaction& transaction)
{
    std::vector<uint8_t> payload;
    if (transaction.ip) {
        bool started = false;
        for (size_t i = 0; i < transaction.data.size(); ++i) {
            const Dump& head = transaction.data[i];
            if (!head.header) {
                continue;
            }
            // A PTP/IP header is 8 bytes, the packet length at 0 and the type at 4, and it needs a
            // following dump as its body.
            if (!head.complete || head.bytes.size() != 8 || i + 1 >= transaction.data.size()) {
                return std::nullopt;
            }
            // Advancing i here consumes the body, so the loop goes on with the next header.
            const Dump& body = transaction.data[++i];
            const uint32_t type = Little(head.bytes, 4, 4);
            // The packet length includes the header: a 14-byte body needs a length of 22. The body
            // begins with a 4-byte transaction ID, which is skipped when the payload is collected.
            if (!body.complete || body.header || body.bytes.size() + 8 != Little(head.bytes, 0, 4) || body.bytes.size() < 4) {
                return std::nullopt;
            }
            if (type == kIpStartData) {
                started = true;
            } else if (type == kIpData || type == kIpEndData) {
                payload.insert(payload.end(), body.bytes.begin() + 4, body.bytes.end());
            }
        }
        // A start packet without any data after it gives an empty payload, which is not the same
        // as none.
        return started ? std::optional(payload) : std::nullopt;
    }
    // Over USB the container may be spread over several dumps, so they are joined before the
    // header is read.
    std::vector<uint8_t> stream;
    for (const Dump& dump : transaction.data) {
        if (!dump.complete) {
            return std::nullopt;
        }
        stream.insert(stream.end(), dump.bytes.begin(), dump.bytes.end());
    }
    const size_t length = Little(stream, 0, 4);
    // The container length counts its 12-byte header, so 20 means 8 bytes of payload; bytes beyond
    // it are ignored. The lower bound on length also keeps the range below from ending before it
    // begins.
    if (stream.size() < kUsbHeader || Little(stream, 4, 2) != kUsbData || Little(stream, 6, 2) != transaction.code ||
        length < kUsbHeader || length > stream.size()) {
        return std::nullopt;
    }
    return std::vector<uint8_t>(stream.begin() + kUsbHeader, stream.begin() + static_cast<std::ptrdiff_t>(length));
}

// The response code, 0 when the log shows none.
uint16_t ResponseCode(const Transaction& transaction)
{
    for (size_t i = 0; i < transaction.response.size(); ++i) {
        const Dump& dump = transaction.response[i];
        if (!dump.complete) {
            continue;
        }
        if (transaction.ip) {
            // Over PTP/IP the code opens the dump after the header; over USB it is at offset 6 of
            // the container itself.
            if (dump.header && Little(dump.bytes, 4, 4) == kIpResponse && i + 1 < transaction.response.size() &&
                transaction.response[i + 1].bytes.size() >= 2) {
                return static_cast<uint16_t>(Little(transaction.response[i + 1].bytes, 0, 2));
            }
        } else if (dump.bytes.size() >= kUsbHeader && Little(dump.bytes, 4, 2) == kUsbResponse) {
            return static_cast<uint16_t>(Little(dump.bytes, 6, 2));
        }
    }
    return 0;
}

// Holds one open transaction at a time and appends to the caller's notes, which must outlive the
// reader.
class LogReader {
public:
    explicit LogReader(std::vector<std::string>& notes) : m_notes(notes) {}

    // Takes one line (and the rows of a dump it announces); returns the line that ended a cut
    // dump, which the caller hands back next.
    std::optional<std::string> Line(std::istream& log, const std::string& line)
    {
        uint16_t code = 0;
        if (OperationOf(line, "Sending PTP_OC 0x", code)) {
            // The previous transaction has to be decoded before it is overwritten below.
            Finish();
            m_open = true;
            // Until a "Reading" line names a phase, dumps belong to nothing kept and are dropped.
            m_phase = nullptr;
            m_transaction = Transaction{};
            m_transaction.code = code;
            m_transaction.ip = line.find("ptpip") != std::string::npos;
            return std::nullopt;
        }
        if (OperationOf(line, "Reading PTP_OC 0x", code) && m_open && code == m_transaction.code) {
            m_transaction.ip = m_transaction.ip || line.find("ptpip") != std::string::npos;
            m_phase = EndsWith(line, "data...")       ? &m_transaction.data
                      : EndsWith(line, "response...") ? &m_transaction.response
                                                      : nullptr;
            return std::nullopt;
        }
        const long size = DumpSize(line);
        if (size < 0) {
            return std::nullopt;
        }
        // The rows are read even when no phase wants them, otherwise they would come back as log
        // lines.
        Dump dump;
        dump.header = line.find("header") != std::string::npos;
        std::string row;
        std::optional<std::string> next;
        for (long offset = 0; offset < size; offset += 16) {
            // For 20 bytes, the row at offset 0 has 16 and the row at 16 has 4.
            const size_t count = static_cast<size_t>(std::min<long>(16, size - offset));
            if (!std::getline(log, row) || !ReadDumpRow(row, static_cast<size_t>(offset), count, dump.bytes)) {
                dump.complete = false;
                // False when getline itself failed, as there is then no line to hand back.
                if (log) {
                    next = row;  // the line after a cut dump may start the next item
                }
                break;
            }
        }
        // A cut dump is stored too, so that DataPayload sees it and rejects the transaction.
        if (m_phase != nullptr) {
            m_phase->push_back(std::move(dump));
        }
        return next;
    }

    void Finish()
    {
        if (!m_open) {
            return;
        }
        // Cleared first, so a further call does nothing until another transaction opens.
        m_open = false;
        const uint16_t code = m_transaction.code;
        if (code != kGetDeviceInfo && code != kGetPropertyDescription) {
            return;
        }
        const std::optional<std::vector<uint8_t>> payload = DataPayload(m_transaction);
        const uint16_t response = ResponseCode(m_transaction);
        // A missing payload decides the note before the response does. With a payload but no
        // response found, it reads "0x1014 answered 0x0000: left out".
        if (!payload || response != kResponseOk) {
            m_notes.push_back(Hex(code) + (payload ? " answered " + Hex(response) : " data cut or unframed") +
                              ": left out");
            return;
        }
        if (code == kGetDeviceInfo) {
            m_deviceInfo = *payload;
            return;
        }
        std::optional<PtpPropertyFixture> property = UnpackPropertyDescription(*payload);
        if (!property) {
            m_notes.push_back("a property description of an unknown form or type: left out");
            return;
        }
        m_properties[property->code] = *property;  // the last answer is the camera's latest state
    }

    std::optional<PtpCameraFixture> Fixture()
    {
        // No "Sending" line follows the last transaction, so it is still open here.
        Finish();
        PtpCameraFixture camera;
        if (!m_deviceInfo) {
            m_notes.push_back("no device information in the log");
            return std::nullopt;
        }
        const std::optional<std::vector<uint16_t>> listed = UnpackDeviceInfo(*m_deviceInfo, camera);
        if (!listed) {
            m_notes.push_back("the device information ends early");
            return std::nullopt;
        }
        for (const uint16_t code : *listed) {
            const auto found = m_properties.find(code);
            if (found == m_properties.end()) {
                m_notes.push_back("property " + Hex(code) + " listed but never described: left out");
                continue;
            }
            camera.properties.push_back(found->second);
            // What remains in the map afterwards is exactly what was described but not listed, and
            // a code listed twice is added once.
            m_properties.erase(found);
        }
        // These follow the listed properties, in ascending order of code.
        for (const auto& [code, property] : m_properties) {
            m_notes.push_back("property " + Hex(code) + " described but not listed: kept");
            camera.properties.push_back(property);
        }
        return camera;
    }

private:
    std::vector<std::string>& m_notes;
    bool m_open = false;
    Transaction m_transaction;
    // Points into m_transaction of this same object, so a copied reader would still write to the
    // original.
    std::vector<Dump>* m_phase = nullptr;
    std::optional<std::vector<uint8_t>> m_deviceInfo;
    std::map<uint16_t, PtpPropertyFixture> m_properties;
};

}  // namespace

std::optional<PtpCameraFixture> ReadPtpDebugLog(std::istream& log, std::vector<std::string>& notes)
{
    LogReader reader(notes);
    std::string line;
    std::optional<std::string> pending;
    // The handed-back line is tested first; calling getline before that would overwrite it. If a
    // "Sending" line cuts a dump short, it thus still opens its transaction.
    while (pending || std::getline(log, line)) {
        if (pending) {
            line = std::move(*pending);
        }
        pending = reader.Line(log, line);
    }
    return reader.Fixture();
}
