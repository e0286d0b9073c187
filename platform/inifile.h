#pragma once
// An ini file read and written with the profile-string rules: sections in square brackets,
// key=value lines, section and key names compared without regard to letter case (A-Z), the
// first section and key of a name win. Every line this class does not change is written back
// exactly as it was read, in its place, with the file's own line ends.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class IniLoadResult { Loaded, Missing, Unreadable };

class CIniFile {
public:
    // Reads the file. Missing or Unreadable leave an empty content.
    IniLoadResult Load(const std::string& path);
    // Replaces the whole content with the given text (as Load would read it from a file).
    void SetContent(std::string_view text);

    // The value of the key: blanks at both ends removed, one pair of enclosing quotes removed.
    // Empty optional when the section or key is missing.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;

    // Sets the key, creating the section and the key as needed. A CR, LF or NUL in the value
    // is written as a blank. False for a section or key name that cannot stand in the file
    // (empty, holding a bracket, '=', CR, LF or NUL, or blanks at either end).
    bool SetString(std::string_view section, std::string_view key, std::string_view value);

    // The content as it would be written.
    std::string ToText() const;
    // Writes the file through a temporary file renamed over it; false leaves the old file intact.
    bool Save(const std::string& path) const;

private:
    struct Range {
        size_t header = 0;  // index of the section line
        size_t end = 0;     // index after the last line of the section
    };
    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<size_t> FindKey(const Range& range, std::string_view key) const;

    std::vector<std::string> m_lines;
    std::string m_lineEnd = "\n";
    bool m_byteOrderMark = false;
    bool m_finalLineEnd = true;
};
