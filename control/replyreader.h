#pragma once
// The shape of one display reply as it is read byte by byte, shared by the serial port and the
// TCP client: bytes up to STX or "!" (a CR there ends the reply), then a text reply up to ETX or
// a binary reply of exactly its length byte's count of further bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

class CReplyReader {
public:
    enum class Step { More, Done, Overrun };
    enum class Kind { Unknown, Text, Binary };

    // Takes one byte; Done when the reply is complete, Overrun when it broke its budget.
    Step Add(uint8_t byte);
    // Takes bytes up to the end of the reply; bytes after it are not part of the reply and are
    // dropped. More when all were taken and the reply goes on.
    Step AddBytes(const uint8_t* bytes, size_t count);
    Kind GetKind() const { return m_kind; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Hands the finished reply over: 0, or -101 when it does not fit the caller's capacity.
    int CopyTo(uint8_t* reply, int* replyLength) const;

private:
    std::vector<uint8_t> m_bytes;
    Kind m_kind = Kind::Unknown;
    int m_budget = 512;
    size_t m_binaryStart = 0;
};
