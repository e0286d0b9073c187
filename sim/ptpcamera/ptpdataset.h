#pragma once
// PTP datasets as bytes: little-endian numbers, strings of counted UTF-16 characters and counted
// arrays, written and read in order.

#include <cstdint>
#include <string>
#include <vector>

class PtpDataset {
public:
    PtpDataset() = default;
    explicit PtpDataset(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    void Put8(uint8_t value) { m_bytes.push_back(value); }
    void Put16(uint16_t value);
    void Put32(uint32_t value);
    void Put64(uint64_t value);
    // A number of a PTP data type (1 int8 ... 8 uint64; strings are 0xFFFF).
    void PutValue(uint16_t dataType, int64_t value);
    // A PTP string: character count with the terminator, then UTF-16; the empty string is one 0.
    void PutString(const std::string& ascii);
    // A UTF-16 string with its terminator and no count (PTP/IP names).
    void PutWide(const std::string& ascii);
    void PutArray16(const std::vector<uint16_t>& values);
    void PutArray32(const std::vector<uint32_t>& values);
    void PutBytes(const std::vector<uint8_t>& bytes);

    // Reading from the front; a read past the end gives 0 and marks the dataset short.
    uint8_t Get8();
    uint16_t Get16();
    uint32_t Get32();
    int64_t GetValue(uint16_t dataType);
    std::string GetString();
    // A counted array; stops at the end of the bytes (the dataset is then short).
    std::vector<uint16_t> GetArray16();
    bool Short() const { return m_short; }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    uint64_t GetNumber(size_t bytes);

    std::vector<uint8_t> m_bytes;
    size_t m_read = 0;
    bool m_short = false;
};
