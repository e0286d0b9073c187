/*
 * Keeps an INI file as its list of text lines and edits those lines in place, so comments, blank
 * lines and unknown text survive a load and save. Lookups scan the lines afresh each time:
 * FindSection finds a section's extent, FindKey searches inside it, and both ignore ASCII case.
 * SetContent also notes the byte order mark, the line ending and whether the last line was ended,
 * and ToText puts them back.
 */
#include "platform/inifile.h"

#include "platform/atomicfilewriter.h"
#include "platform/textfile.h"

#include <cerrno>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::optional<std::string_view> SectionName(std::string_view line)
{
    const std::string_view trimmed = TrimWhiteSpace(line);
    if (trimmed.empty() || trimmed.front() != '[') {
        return std::nullopt;
    }
    const size_t close = trimmed.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // Text after the bracket is ignored: "[ Main ] x" names the section "Main". A line with no
    // closing bracket is neither header nor key.
    return TrimWhiteSpace(trimmed.substr(1, close - 1));
}

// Key and value of a key=value line; nothing for comments and other lines.
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::string_view trimmed = TrimWhiteSpace(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') {
        return false;
    }
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    // Only the first equals sign divides the line, so "a=b=c" gives key "a" and value "b=c".
    key = TrimWhiteSpace(trimmed.substr(0, equals));
    value = TrimWhiteSpace(trimmed.substr(equals + 1));
    return !key.empty();
}

bool IsUsableName(std::string_view name)
{
    // Readers trim the names they find, so a name with outer blanks would never match again and
    // each SetString would add another copy.
    if (name.empty() || TrimWhiteSpace(name).size() != name.size()) {
        return false;
    }
    // The explicit length keeps the null character in the set; a view made from the bare literal
    // would stop before it.
    return name.find_first_of(std::string_view("[]=\r\n\0", 7)) == std::string_view::npos;
}

}  // namespace

IniLoadResult CIniFile::Load(const std::string& path)
{
    std::string content;
    if (!ReadWholeFile(path, content)) {
        // Read before SetContent runs, as later library calls may change errno.
        const bool missing = errno == ENOENT;
        SetContent({});
        return missing ? IniLoadResult::Missing : IniLoadResult::Unreadable;
    }
    SetContent(content);
    return IniLoadResult::Loaded;
}

void CIniFile::SetContent(std::string_view text)
{
    m_byteOrderMark = text.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    if (m_byteOrderMark) {
        text.remove_prefix(kUtf8Bom.size());
    }
    const size_t firstLf = text.find('\n');
    // The first line break decides the ending ToText writes for the whole file; text without any
    // gets "\n".
    m_lineEnd = firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r' ? "\r\n" : "\n";
    m_finalLineEnd = text.empty() || text.back() == '\n';
    m_lines = SplitTextLines(text);
}

std::optional<CIniFile::Range> CIniFile::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = SectionName(m_lines[i]);
        if (!name || !EqualsIgnoreAsciiCase(*name, section)) {
            continue;
        }
        // The range runs from the header up to, but not including, the next header or the end of
        // the file. For the lines "[A]", "x=1", "[B]", section A is 0 to 2. With duplicate
        // sections the first one wins.
        Range range{i, i + 1};
        while (range.end < m_lines.size() && !SectionName(m_lines[range.end])) {
            ++range.end;
        }
        return range;
    }
    return std::nullopt;
}

std::optional<size_t> CIniFile::FindKey(const Range& range, std::string_view key) const
{
    for (size_t i = range.header + 1; i < range.end; ++i) {
        std::string_view name;
        std::string_view value;
        if (SplitKeyLine(m_lines[i], name, value) && EqualsIgnoreAsciiCase(name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CIniFile::GetString(std::string_view section, std::string_view key) const
{
    const auto range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    const auto index = FindKey(*range, key);
    if (!index) {
        return std::nullopt;
    }
    std::string_view name;
    std::string_view value;
    SplitKeyLine(m_lines[*index], name, value);
    // Strips one matching pair of quotes, which preserves blanks inside them. The size test keeps
    // a lone quote from being paired with itself.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool CIniFile::SetString(std::string_view section, std::string_view key, std::string_view value)
{
    // A key starting with a semicolon would be read back as a comment.
    if (!IsUsableName(section) || !IsUsableName(key) || key.front() == ';') {
        return false;
    }
    std::string line(key);
    line += '=';
    for (const char c : value) {
        // A line break in the value would spill into a line of its own and could pass for another
        // key or header.
        line += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
    }
    auto range = FindSection(section);
    if (!range) {
        std::string header(1, '[');
        header.append(section).push_back(']');
        m_lines.push_back(std::move(header));
        m_lines.push_back(std::move(line));
        m_finalLineEnd = true;
        return true;
    }
    if (const auto index = FindKey(*range, key)) {
        // Keep the key as the file spells it.
        std::string_view existing;
        std::string_view oldValue;
        SplitKeyLine(m_lines[*index], existing, oldValue);
        // The tail of the new line begins at its equals sign: with "Key=1" in the file, setting
        // "key" to 2 gives "Key=2". The right side is complete before the assignment, which
        // matters because the existing name is a view into the line being replaced.
        m_lines[*index] = std::string(existing) + line.substr(key.size());
        return true;
    }
    // A new key goes after the section's last non-blank line, before blank lines that part sections.
    size_t insertAt = range->end;
    // With the header at 0, a key at 1, blanks at 2 and 3 and the end at 4, the new key goes in at
    // 2. The lower bound keeps it below the header.
    while (insertAt > range->header + 1 && TrimWhiteSpace(m_lines[insertAt - 1]).empty()) {
        --insertAt;
    }
    if (insertAt == m_lines.size()) {
        m_finalLineEnd = true;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
    return true;
}

std::string CIniFile::ToText() const
{
    std::string text;
    if (m_byteOrderMark) {
        text += kUtf8Bom;
    }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        // Line ends go between lines, and after the last one only if the file had it or a line was
        // added at the end.
        if (i + 1 < m_lines.size() || m_finalLineEnd) {
            text += m_lineEnd;
        }
    }
    return text;
}

bool CIniFile::Save(const std::string& path) const
{
    return CAtomicFileWriter::WriteWholeFile(path, ToText());
}
