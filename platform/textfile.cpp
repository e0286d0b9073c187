/*
 * Reads whole files and takes text apart. ReadWholeFile and SplitTextLines give the caller strings
 * of its own, while TrimWhiteSpace and SplitSkippingEmpty return views into the caller's text,
 * which must outlive them. No function here keeps state between calls.
 */
#include "platform/textfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadWholeFile(const std::string& path, std::string& content, size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > maxBytes) {
        const int error = S_ISREG(info.st_mode) ? EFBIG : EISDIR;
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = error;
        return false;
    }
    std::string result;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (got == 0) {
            break;
        }
        // Checked again while reading, as the file may have grown since fstat, or may report a
        // size of 0 and still have content.
        if (result.size() + static_cast<size_t>(got) > maxBytes) {
            ::close(fd);
            errno = EFBIG;
            return false;
        }
        result.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // Assigned at the very end, so a failed read leaves the caller's string as it was.
    content = std::move(result);
    return true;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string_view TrimWhiteSpace(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists here, so last is valid. It is inclusive, hence the + 1: "  ab "
    // gives first 2, last 3 and a length of 2.
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> SplitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        // Steps over the LF. In "a\r\nb\n" the turns start at 0 and 3; the next start, 5, equals
        // the size and ends the loop without an empty last line.
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> SplitSkippingEmpty(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find(separator, start);
        if (stop == std::string_view::npos) {
            stop = text.size();
        }
        if (stop > start) {
            pieces.push_back(text.substr(start, stop - start));
        }
        start = stop + 1;
    }
    return pieces;
}
