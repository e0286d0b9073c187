/*
 * Turns a fixture into lines of text and back. Writing goes through FormatFixture(), which quotes
 * strings with Quote() and prints codes with Hex(); reading splits each line with Tokenize() and
 * picks a parser by its first word. The two sides must change together: what is written here has
 * to be accepted by ReadFixtureFile(), down to which tokens are quoted. Images are kept in
 * separate files, and the text holds only their names. Reading stops at the first line it can't
 * take and returns no partial fixture.
 */
#include "sim/ptpcamera/ptpfixturefile.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // The unsigned copy makes the range tests and the hex escape see 0x80 to 0xFF instead of
        // negative numbers.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Room for the backslash, the x, two digits and the terminator. Escaping control
            // characters keeps a value with a line break, written as \x0A, on its one line.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Pads to at least four digits, so 0xA prints as 0x000a; a full 32-bit value takes eight digits
// and still fits the buffer.
std::string Hex(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// The quoted flag keeps a quoted value apart from a keyword or number with the same characters,
// and lets an empty string count as a token.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted strings; false on an open quote or a bad escape.
bool Tokenize(const std::string& line, std::vector<Token>& tokens)
{
    size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank, so files with Windows line ends read the same
        // where the stream leaves it in the line.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        // A comment can begin only where a token could: in a word such as a#b, or inside quotes,
        // the sign is ordinary text.
        if (line[i] == '#') {
            break;
        }
        Token token;
        if (line[i] != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                token.text += line[i++];
            }
            tokens.push_back(token);
            continue;
        }
        token.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                token.text += c;
                continue;
            }
            if (i >= line.size()) {
                return false;
            }
            const char escaped = line[i++];
            if (escaped == '"' || escaped == '\\') {
                // The index test ensures that two characters remain. Exactly two digits are taken,
                // as Quote() writes them, so a digit after the escape belongs to the text: \x0A5
                // is a line break and then 5.
                token.text += escaped;
            } else if (escaped == 'x' && i + 2 <= line.size() && std::isxdigit(static_cast<unsigned char>(line[i])) &&
                       std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                token.text += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
                i += 2;
            } else {
                return false;
            }
        }
        if (!closed) {
            return false;
        }
        tokens.push_back(token);
    }
    return true;
}

// Accepts a bare word that is a number as a whole. Base 0 lets the prefix decide: 0x10 is 16, 010
// is octal 8 and 10 is ten. A word with no number or one beyond 64 bits throws and is refused;
// 12ab stops after two characters and fails the length test, though value has been set by then.
bool ParseNumber(const Token& token, int64_t& value)
{
    if (token.quoted || token.text.empty()) {
        return false;
    }
    const std::string& text = token.text;
    size_t used = 0;
    try {
        value = std::stoll(text, &used, 0);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size();
}

bool ParseCode(const Token& token, uint32_t limit, uint32_t& code)
{
    int64_t value = 0;
    // The comparison is made in 64 bits, so the largest 32-bit limit works and negative numbers
    // are refused before the cast.
    if (!ParseNumber(token, value) || value < 0 || value > limit) {
        return false;
    }
    code = static_cast<uint32_t>(value);
    return true;
}

bool ParseCodes(const std::vector<Token>& tokens, std::vector<uint16_t>& codes)
{
    // Token 0 is the keyword. A line with the keyword alone is valid and adds nothing, which is
    // how FormatFixture() writes an empty list. Codes are appended, so a second line of the same
    // kind extends the first.
    for (size_t i = 1; i < tokens.size(); ++i) {
        uint32_t code = 0;
        if (!ParseCode(tokens[i], 0xFFFF, code)) {
            return false;
        }
        codes.push_back(static_cast<uint16_t>(code));
    }
    return true;
}

// property <code> <type|string> <rw|ro> current <value> [enum <values...> | range <min> <max> <step>]
bool ParseProperty(const std::vector<Token>& tokens, PtpPropertyFixture& property)
{
    // Six tokens is the shortest form, ending with the current value; this test makes the fixed
    // indexes below valid.
    if (tokens.size() < 6 || tokens[4].text != "current" || tokens[4].quoted) {
        return false;
    }
    uint32_t code = 0;
    if (!ParseCode(tokens[1], 0xFFFF, code)) {
        return false;
    }
    property.code = static_cast<uint16_t>(code);
    uint32_t dataType = 0;
    if (tokens[2].text == "string" && !tokens[2].quoted) {
        property.dataType = PtpPropertyFixture::kString;
    } else if (ParseCode(tokens[2], 8, dataType) && dataType >= 1) {
        property.dataType = static_cast<uint16_t>(dataType);
    } else {
        return false;
    }
    if (tokens[3].text != "rw" && tokens[3].text != "ro") {
        return false;
    }
    property.settable = tokens[3].text == "rw";
    const bool text = property.dataType == PtpPropertyFixture::kString;
    // Strings must be quoted and numbers bare, so a current value of the wrong kind is refused
    // here rather than converted.
    if (text != tokens[5].quoted) {
        return false;
    }
    if (text) {
        property.currentText = tokens[5].text;
    } else if (!ParseNumber(tokens[5], property.current)) {
        return false;
    }
    if (tokens.size() == 6) {
        return true;
    }
    const std::string& form = tokens[6].text;
    // A range on a string property fails this test and is then refused below, as its form is not
    // enum.
    if (form == "range" && !text) {
        property.range = true;
        // Exactly ten tokens are required, so a missing step or an extra number refuses the line.
        return tokens.size() == 10 && ParseNumber(tokens[7], property.rangeMin) &&
               ParseNumber(tokens[8], property.rangeMax) && ParseNumber(tokens[9], property.rangeStep);
    }
    if (form != "enum") {
        return false;
    }
    for (size_t i = 7; i < tokens.size(); ++i) {
        // The quoting rule holds for each list entry too, so a list can't mix strings and numbers.
        if (text != tokens[i].quoted) {
            return false;
        }
        if (text) {
            property.texts.push_back(tokens[i].text);
            continue;
        }
        int64_t value = 0;
        if (!ParseNumber(tokens[i], value)) {
            return false;
        }
        property.values.push_back(value);
    }
    return true;
}

bool ReadBytes(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    // Binary mode matters on Windows, where text mode would translate line ends and alter the
    // image bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test must come after it to catch a disk that fills at the
    // end. A failed open is caught by the same test.
    out.close();
    return !out.fail();
}

}  // namespace

std::string FormatFixture(const PtpCameraFixture& camera, const std::string& jpegName, const std::string& nefName)
{
    std::ostringstream out;
    out << "# PTP camera fixture\n";
    out << "manufacturer " << Quote(camera.manufacturer) << "\n";
    out << "model " << Quote(camera.model) << "\n";
    out << "version " << Quote(camera.deviceVersion) << "\n";
    out << "serial " << Quote(camera.serialNumber) << "\n";
    out << "vendor-extension " << Hex(camera.vendorExtension) << "\n";
    out << "operations";
    for (const uint16_t code : camera.operations) {
        out << " " << Hex(code);
    }
    out << "\nevents";
    for (const uint16_t code : camera.events) {
        out << " " << Hex(code);
    }
    out << "\n";
    for (const PtpPropertyFixture& property : camera.properties) {
        const bool text = property.dataType == PtpPropertyFixture::kString;
        // The string type is written as a word because ParseProperty() takes numeric types only
        // from 1 to 8.
        out << "property " << Hex(property.code) << " " << (text ? std::string("string") : std::to_string(property.dataType))
            << " " << (property.settable ? "rw" : "ro") << " current "
            << (text ? Quote(property.currentText) : std::to_string(property.current));
        // Same precedence as in the packed description: a range hides the lists. With neither, the
        // line ends at the current value, such as "property 0xd1b1 1 ro current 10".
        if (property.range) {
            out << " range " << property.rangeMin << " " << property.rangeMax << " " << property.rangeStep;
        } else if (!property.values.empty() || !property.texts.empty()) {
            out << " enum";
            for (const int64_t value : property.values) {
                out << " " << value;
            }
            for (const std::string& item : property.texts) {
                out << " " << Quote(item);
            }
        }
        out << "\n";
    }
    // An empty name drops the line, so a reader leaves that image empty.
    if (!jpegName.empty()) {
        out << "jpeg " << Quote(jpegName) << "\n";
    }
    if (!nefName.empty()) {
        out << "nef " << Quote(nefName) << "\n";
    }
    return out.str();
}

bool WriteFixtureFile(const PtpCameraFixture& camera, const std::string& path, std::string& error)
{
    const std::filesystem::path target(path);
    const std::string stem = target.stem().string();
    const std::string jpegName = camera.jpeg.empty() ? std::string() : stem + ".jpg";
    const std::string nefName = camera.nef.empty() ? std::string() : stem + ".nef";
    // An image without a name has nothing to write and counts as success. Names are the bare stem
    // and extension, so path x/cam.txt yields x/cam.jpg and the text says "cam.jpg"; the files can
    // then move together.
    const auto image = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        return name.empty() || WriteBytes(target.parent_path() / name, std::string(bytes.begin(), bytes.end()));
    };
    // The images go first and the text last, so the text is not written when an image fails. Files
    // written before a failure stay on disk, and the error names the fixture's path whichever file
    // failed.
    if (!image(jpegName, camera.jpeg) || !image(nefName, camera.nef) ||
        !WriteBytes(target, FormatFixture(camera, jpegName, nefName))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::optional<PtpCameraFixture> ReadFixtureFile(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    PtpCameraFixture camera;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<Token> tokens;
        const bool split = Tokenize(line, tokens);
        // Blank and comment lines are skipped here, which also ensures that a split line has a
        // token 0 below.
        if (split && tokens.empty()) {
            continue;
        }
        // A line that can't be split, or one that starts with a quoted string, gets an empty
        // keyword. It matches no branch and is reported as not understood.
        const std::string keyword = split && !tokens[0].quoted ? tokens[0].text : std::string();
        const bool oneString = tokens.size() == 2 && tokens[1].quoted;
        bool understood = false;
        if (keyword == "manufacturer" || keyword == "model" || keyword == "version" || keyword == "serial") {
            std::string& field = keyword == "manufacturer" ? camera.manufacturer
                                 : keyword == "model"      ? camera.model
                                 : keyword == "version"    ? camera.deviceVersion
                                                           : camera.serialNumber;
            understood = oneString;
            if (understood) {
                field = tokens[1].text;
            }
        } else if (keyword == "vendor-extension") {
            uint32_t value = 0;
            understood = tokens.size() == 2 && ParseCode(tokens[1], 0xFFFFFFFFu, value);
            // Stored even when parsing failed, as is the property below; no caller sees it, since
            // the whole fixture is dropped then.
            camera.vendorExtension = value;
        } else if (keyword == "operations" || keyword == "events") {
            understood = ParseCodes(tokens, keyword == "operations" ? camera.operations : camera.events);
        } else if (keyword == "property") {
            PtpPropertyFixture property;
            understood = ParseProperty(tokens, property);
            camera.properties.push_back(property);
        } else if (keyword == "jpeg" || keyword == "nef") {
            understood = oneString && ReadBytes(folder / tokens[1].text, keyword == "jpeg" ? camera.jpeg : camera.nef);
            // A well-formed line whose image can't be read gets its own message, so that the user
            // looks for the file and not for a typing error.
            if (oneString && !understood) {
                error = path + ":" + std::to_string(number) + ": cannot read the image " + tokens[1].text;
                return std::nullopt;
            }
        }
        if (!understood) {
            error = path + ":" + std::to_string(number) + ": not understood: " + line;
            return std::nullopt;
        }
    }
    // The model is the one required item; other fields missing from the file keep their defaults.
    // An empty file ends here too.
    if (camera.model.empty()) {
        error = path + ": names no model";
        return std::nullopt;
    }
    return camera;
}
