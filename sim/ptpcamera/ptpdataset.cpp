/*
 * Puts append to one byte vector while gets move a separate position through it, so values must be
 * read in the order and widths they were written. Wider numbers are built from narrower ones, low
 * half first. Every get ends in GetNumber(), whose short flag stays set once raised, so a caller
 * can read a whole dataset and ask Short() once at the end.
 */
#include "sim/ptpcamera/ptpdataset.h"

namespace {

size_t SizeOf(uint16_t dataType)
{
    switch (dataType) {
    case 1:
    case 2:
        return 1;
    case 3:
    case 4:
        return 2;
    case 5:
    case 6:
        return 4;
    // Everything outside 1 to 6 counts as 8 bytes, the string type too, so callers must handle
    // strings before asking.
    default:
        return 8;
    }
}

bool Signed(uint16_t dataType)
{
    return dataType % 2 == 1;
}

}  // namespace

void PtpDataset::Put16(uint16_t value)
{
    Put8(static_cast<uint8_t>(value));
    Put8(static_cast<uint8_t>(value >> 8));
}

void PtpDataset::Put32(uint32_t value)
{
    Put16(static_cast<uint16_t>(value));
    Put16(static_cast<uint16_t>(value >> 16));
}

void PtpDataset::Put64(uint64_t value)
{
    Put32(static_cast<uint32_t>(value));
    Put32(static_cast<uint32_t>(value >> 32));
}

void PtpDataset::PutValue(uint16_t dataType, int64_t value)
{
    const auto bits = static_cast<uint64_t>(value);
    // Only the low bytes are written, in two's complement: -333 as type 3 is 0xFEB3 and goes out
    // as B3 FE.
    for (size_t i = 0; i < SizeOf(dataType); ++i) {
        Put8(static_cast<uint8_t>(bits >> (8 * i)));
    }
}

void PtpDataset::PutString(const std::string& ascii)
{
    if (ascii.empty()) {
        Put8(0);
        return;
    }
    // The count is a single byte that includes the terminator, so the text may have at most 254
    // characters.
    Put8(static_cast<uint8_t>(ascii.size() + 1));
    PutWide(ascii);
}

void PtpDataset::PutWide(const std::string& ascii)
{
    for (const char c : ascii) {
        // The cast keeps a char above 0x7F from being sign-extended into the high byte.
        Put16(static_cast<uint8_t>(c));
    }
    Put16(0);
}

void PtpDataset::PutArray16(const std::vector<uint16_t>& values)
{
    Put32(static_cast<uint32_t>(values.size()));
    for (const uint16_t value : values) {
        Put16(value);
    }
}

void PtpDataset::PutArray32(const std::vector<uint32_t>& values)
{
    Put32(static_cast<uint32_t>(values.size()));
    for (const uint32_t value : values) {
        Put32(value);
    }
}

void PtpDataset::PutBytes(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

uint64_t PtpDataset::GetNumber(size_t bytes)
{
    if (m_read + bytes > m_bytes.size()) {
        m_short = true;
        // Moving to the end makes later reads fail too, instead of picking up leftover bytes as a
        // narrower value.
        m_read = m_bytes.size();
        return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        value |= uint64_t{m_bytes[m_read + i]} << (8 * i);
    }
    m_read += bytes;
    return value;
}

uint8_t PtpDataset::Get8()
{
    return static_cast<uint8_t>(GetNumber(1));
}

uint16_t PtpDataset::Get16()
{
    return static_cast<uint16_t>(GetNumber(2));
}

uint32_t PtpDataset::Get32()
{
    return static_cast<uint32_t>(GetNumber(4));
}

int64_t PtpDataset::GetValue(uint16_t dataType)
{
    const size_t bytes = SizeOf(dataType);
    const uint64_t raw = GetNumber(bytes);
    // A set top bit is extended upwards: 0xFEB3 read as type 3 becomes -333. The width test also
    // keeps the shift below 64, since a shift by the full width is undefined.
    if (Signed(dataType) && bytes < 8 && (raw >> (8 * bytes - 1)) != 0) {
        return static_cast<int64_t>(raw | (~uint64_t{0} << (8 * bytes)));
    }
    return static_cast<int64_t>(raw);
}

std::string PtpDataset::GetString()
{
    const uint8_t count = Get8();
    std::string text;
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t c = Get16();
        if (c != 0) {
            text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
    }
    return text;
}

std::vector<uint16_t> PtpDataset::GetArray16()
{
    const uint32_t count = Get32();
    std::vector<uint16_t> values;
    // The count comes from the data and may be up to 2^32 - 1; the short flag ends the loop soon
    // after the bytes run out.
    for (uint32_t i = 0; i < count && !m_short; ++i) {
        values.push_back(Get16());
    }
    return values;
}
