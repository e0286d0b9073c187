/*
 * Reads and writes sectioned text, one mode at a time. Opening for reading takes the whole file
 * into m_lines, and m_nextLine is then the only read position, which ReadLine advances and
 * UnreadLine steps back. Output from the section and value writers passes through WriteLine, which
 * sends it to the file writer or to m_memoryText. Alongside, two parallel stacks follow the open
 * sections, one with bare names and one with labels. Close must be called to put a written file in
 * place, since destruction discards it.
 */
#include "app/serializer.h"

#include "platform/textfile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The callers replace lone surrogates beforehand, so none is encoded here. As an example, 0x20AC
// takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// UTF-16LE bytes (after the byte-order mark) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // An odd last byte is dropped: five bytes give two units.
    const size_t units = bytes.size() / 2;
    // The casts to uint8_t keep bytes from 0x80 up from being sign-extended into the upper bits.
    const auto unitAt = [&bytes](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i])) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[2 * i + 1])) << 8);
    };
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = unitAt(i);
        // A high surrogate followed by anything but a low one is replaced alone, and the next unit
        // is then decoded in its own right.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    return out;
}

// Works on single bytes, which cannot damage UTF-8 because the bytes of a multi-byte character are
// all 0x80 or higher. The length is kept, so CR LF becomes two blanks.
std::string SingleLine(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    return result;
}

}  // namespace

CSerializer::~CSerializer()
{
    if (m_writer) {
        m_writer->Discard();
    }
}

bool CSerializer::IsOpen() const
{
    return m_reading || IsWriting();
}

HRESULT CSerializer::OpenInMemory()
{
    if (IsOpen()) {
        return E_UNEXPECTED;
    }
    m_openSections.clear();
    m_openNames.clear();
    // Cleared here and not in Close, so Written still gives the text after Close, until the next
    // OpenInMemory.
    m_memoryText.clear();
    m_inMemory = true;
    return S_OK;
}

HRESULT CSerializer::Open(const std::string& path, bool forReading)
{
    if (IsOpen()) {
        return E_UNEXPECTED;
    }
    if (forReading) {
        std::string content;
        if (!ReadWholeFile(path, content)) {
            return E_ACCESSDENIED;
        }
        std::string_view text = content;
        if (text.size() >= 2 && text[0] == '\xFF' && text[1] == '\xFE') {
            content = Utf16LeToUtf8(text.substr(2));
            // The assignment replaced the buffer that text pointed into, so the view must be taken
            // again.
            text = content;
        } else if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
            text.remove_prefix(kUtf8Bom.size());
        }
        m_lines = SplitTextLines(text);
        m_nextLine = 0;
        m_reading = true;
        return S_OK;
    }
    // Kept in a local until it has opened, so a failed Open leaves the serializer closed and ready
    // for another try.
    auto writer = std::make_unique<CAtomicFileWriter>();
    if (!writer->Open(path)) {
        return E_ACCESSDENIED;
    }
    m_openSections.clear();
    m_openNames.clear();
    m_writer = std::move(writer);
    m_writer->Write(kUtf8Bom);
    return S_OK;
}

HRESULT CSerializer::Close()
{
    if (m_inMemory) {
        m_inMemory = false;
        return S_OK;
    }
    if (m_reading) {
        m_reading = false;
        m_lines.clear();
        m_nextLine = 0;
        return S_OK;
    }
    if (!m_writer) {
        return S_FALSE;
    }
    const bool committed = m_writer->Commit();
    // Must be read before the reset below destroys the writer that holds it.
    const int error = m_writer->LastError();
    m_writer.reset();
    m_lastError = committed ? 0 : error;
    if (committed) {
        return S_OK;
    }
    return error == EACCES || error == EPERM ? E_ACCESSDENIED : E_FAIL;
}

void CSerializer::WriteLine(std::string_view text)
{
    if (!IsWriting()) {
        return;
    }
    // Cleaned before the line end is added, so the only CR LF in the output is the one written
    // here.
    std::string line = SingleLine(text);
    line += "\r\n";
    if (m_inMemory) {
        m_memoryText += line;
    } else {
        m_writer->Write(line);
    }
}

std::string CSerializer::SectionLabel(std::string_view name, std::string_view firstKey, std::string_view firstValue)
{
    std::string label(name);
    if (!firstKey.empty()) {
        label.append("{").append(firstKey).append("=").append(firstValue).append("}");
    }
    return label;
}

// The first value line after BeginSection also settles the section's label: BeginSection("A") and
// then WriteInt("N", 5) turn "A" into "A{N=5}". Later values leave the label alone, and a value
// outside any section labels nothing. A null key is written as an empty one.
void CSerializer::WriteValueLine(const char* key, std::string_view value)
{
    const std::string_view name = key != nullptr ? key : "";
    if (IsWriting() && !m_sectionLabelled && !m_openSections.empty()) {
        m_openSections.back() = SectionLabel(m_openNames.back(), name, SingleLine(value));
        m_sectionLabelled = true;
    }
    std::string line(name);
    line.append("=\"").append(value).append("\"");
    WriteLine(line);
}

void CSerializer::BeginSection(const char* name)
{
    std::string line(1, '[');
    line.append(name != nullptr ? name : "").append("]");
    WriteLine(line);
    if (IsWriting()) {
        m_openNames.emplace_back(name != nullptr ? name : "");
        m_openSections.push_back(m_openNames.back());
        m_sectionLabelled = false;
    }
}

// The name is used only for the text of the line. The innermost section is popped whatever name is
// given, so calls must be paired by the caller; a surplus call writes its line but pops nothing.
void CSerializer::EndSection(const char* name)
{
    std::string line("[/");
    line.append(name != nullptr ? name : "").append("]");
    WriteLine(line);
    if (IsWriting() && !m_openSections.empty()) {
        m_openSections.pop_back();
        m_openNames.pop_back();
        // The enclosing section's label was settled by its own first value line, if it had one
        // before this section began; a later value line does not name it.
        m_sectionLabelled = true;
    }
}

void CSerializer::WriteString(const char* key, const std::string& value)
{
    WriteValueLine(key, value);
}

void CSerializer::WriteText(const char* key, const char* value)
{
    if (value != nullptr) {
        WriteValueLine(key, value);
    }
}

void CSerializer::WriteInt(const char* key, int value)
{
    // The longest int, -2147483648, needs 11 characters, so the conversion cannot run out of room
    // and its error is not tested.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    WriteValueLine(key, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void CSerializer::WriteDouble(const char* key, double value)
{
    // Large enough for the fixed form of any double.
    char buffer[400];
    // Rounds to six decimals: 0.1234567 is written as 0.123457.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) {
        return;
    }
    WriteValueLine(key, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

bool CSerializer::ReadLine(std::string& line)
{
    if (!m_reading || m_nextLine >= m_lines.size()) {
        return false;
    }
    line = m_lines[m_nextLine++];
    return true;
}

// Meant to follow a ReadLine that returned true. At the end of the file ReadLine does not advance,
// so a step back there would give the last line a second time.
void CSerializer::UnreadLine()
{
    if (m_reading && m_nextLine > 0) {
        --m_nextLine;
    }
}

int CSerializer::ParseLine(std::string_view line, std::string& token, std::string& key, std::string& value)
{
    const std::string_view text = TrimWhiteSpace(line);
    // The shortest section line has three characters, as in "[a]"; "[]" and "a=" are therefore
    // ignored.
    if (text.size() < 3) {
        return 0;
    }
    // Tested before the search for '=', so "[a=b]" is a section line with the token "a=b".
    if (text.front() == '[' && text.back() == ']') {
        token = std::string(text.substr(1, text.size() - 2));
        return 1;
    }
    // The first '=' divides the line, so a value may contain further ones.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return 0;
    }
    key = std::string(TrimWhiteSpace(text.substr(0, equals)));
    std::string_view rest = TrimWhiteSpace(text.substr(equals + 1));
    // Blanks were trimmed before the quotes are removed, so blanks inside the quotes remain part
    // of the value. Every quote at either end goes, while quotes in the middle stay.
    while (!rest.empty() && rest.back() == '"') {
        rest.remove_suffix(1);
    }
    while (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
    }
    value = std::string(rest);
    return 2;
}

// Takes the token from ParseLine, which keeps the slash of a closing line: "[/Name]" arrives as
// "/Name" and gives 2 for "Name".
int CSerializer::MatchSection(std::string_view token, std::string_view name)
{
    if (EqualsIgnoreAsciiCase(token, name)) {
        return 1;
    }
    if (!token.empty() && token.front() == '/' && EqualsIgnoreAsciiCase(token.substr(1), name)) {
        return 2;
    }
    return 0;
}
