#pragma once
// Small helpers for the program's own text files.

#include <string>
#include <string_view>
#include <vector>

// Reads a whole regular file. False (errno set) when it cannot be opened, is not a regular file or
// is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& content, size_t maxBytes = 64u * 1024 * 1024);

// Letters A-Z and a-z taken as equal; no other folding.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// White space at both ends (space, tab, CR, LF, vertical tab, form feed) removed.
std::string_view TrimWhiteSpace(std::string_view text);

// The lines of a text, split at LF, each without its line end (a CR before the LF is dropped).
// A final line end does not start another line.
std::vector<std::string> SplitTextLines(std::string_view text);

// The non-empty pieces of the text between separators ("1..2" gives "1" and "2").
std::vector<std::string_view> SplitSkippingEmpty(std::string_view text, char separator);
