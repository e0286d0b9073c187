/*
 * Collects a reply one byte at a time and decides where it ends. The first STX or "!" fixes the
 * kind, and from then on that kind's own end rule applies. The kind, budget and bytes are not
 * reset, so one reader serves one reply.
 */
#include "control/replyreader.h"

#include "control/binaryframe.h"
#include "control/textframe.h"

#include <cstring>


CReplyReader::Step CReplyReader::Add(uint8_t byte)
{
    // The budget is tested before storing, so a byte that exceeds it is not kept.
    if (m_budget <= 0) {
        return Step::Overrun;
    }
    m_bytes.push_back(byte);
    --m_budget;
    if (m_kind == Kind::Unknown) {
        if (byte == kCr) {
            return Step::Done;
        }
        if (byte == kStx) {
            m_kind = Kind::Text;
        } else if (byte == kBinaryReplyHeader) {
            m_kind = Kind::Binary;
            // Bytes may precede the header, so the length byte is located relative to it.
            m_binaryStart = m_bytes.size() - 1;
        }
    } else if (m_kind == Kind::Text) {
        if (byte == kEtx) {
            return Step::Done;
        }
    } else {
        const size_t read = m_bytes.size() - m_binaryStart;
        if (read == 5) {
            // The length byte counts the bytes still to come; one of 128 or more reads as negative.
            m_budget = static_cast<int8_t>(byte);
            if (m_budget < 0) {
                return Step::Overrun;
            }
        }
        // A length byte of 3 ends the reply at the eighth byte from the header; a length of 0 ends
        // it at once.
        if (read >= 5 && m_budget == 0) {
            return Step::Done;
        }
    }
    return Step::More;
}

CReplyReader::Step CReplyReader::AddBytes(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Step step = Add(bytes[i]);
        if (step != Step::More) {
            return step;
        }
    }
    return Step::More;
}

// On entry *replyLength is the capacity, on success the size; a failure leaves it and the buffer
// untouched.
int CReplyReader::CopyTo(uint8_t* reply, int* replyLength) const
{
    if (m_bytes.size() > static_cast<size_t>(*replyLength)) {
        return kCommandIoError;
    }
    std::memcpy(reply, m_bytes.data(), m_bytes.size());
    *replyLength = static_cast<int>(m_bytes.size());
    return 0;
}
