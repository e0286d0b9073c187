/*
 * Reads text held in memory front to back through one position, m_pos, shared by the readers.
 * Numbers go through one template and swallow the white space after them, line ends included, so a
 * ReadLine or SkipLine that follows starts at the next visible character. A failed number read
 * leaves the position at the text it could not take, past any leading white space.
 */
#include "Parvel/analysis/textscanner.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

int ReadWholeFile(const std::string& path, std::string& text)
{
    text.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return errno;
    }
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    // Taken before fclose, which may change errno. On an error the text still holds what was read
    // up to then.
    const int error = std::ferror(file) ? (errno ? errno : EIO) : 0;
    std::fclose(file);
    return error;
}

int CTextScanner::Load(const std::string& path)
{
    m_pos = 0;
    return ReadWholeFile(path, m_text);
}

void CTextScanner::SkipSpace()
{
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
        ++m_pos;
    }
}

template <typename T>
bool CTextScanner::ReadNumber(T& value)
{
    SkipSpace();
    size_t at = m_pos;
    if (at < m_text.size() && m_text[at] == '+') {
        ++at;
    }
    const char* begin = m_text.data() + at;
    const char* end = m_text.data() + m_text.size();
    T parsed{};
    const auto [next, error] = std::from_chars(begin, end, parsed);
    // from_chars accepts a minus but no plus, so the plus is stepped over above; without this test
    // "+-5" would read as -5.
    if (error != std::errc() || (at != m_pos && *begin == '-')) {
        return false;
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(parsed)) {
            return false;
        }
    }
    value = parsed;
    m_pos = size_t(next - m_text.data());
    SkipSpace();
    return true;
}

bool CTextScanner::ReadInt(int& value)
{
    return ReadNumber(value);
}

bool CTextScanner::ReadDouble(double& value)
{
    return ReadNumber(value);
}

bool CTextScanner::SkipLine()
{
    if (m_pos >= m_text.size()) {
        return false;
    }
    const size_t end = m_text.find('\n', m_pos);
    m_pos = end == std::string::npos ? m_text.size() : end + 1;
    return true;
}

bool CTextScanner::ReadLine(std::string& line, size_t maxLength)
{
    if (m_pos >= m_text.size()) {
        return false;
    }
    size_t end = m_text.find('\n', m_pos);
    const size_t next = end == std::string::npos ? m_text.size() : end + 1;
    if (end == std::string::npos) {
        end = m_text.size();
    }
    if (end > m_pos && m_text[end - 1] == '\r') {
        --end;
    }
    // The position stays at the start of an overlong line, so SkipLine can still pass it.
    if (end - m_pos > maxLength) {
        return false;
    }
    line.assign(m_text, m_pos, end - m_pos);
    m_pos = next;
    return true;
}
