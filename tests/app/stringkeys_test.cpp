// Every key the program's sources look up must have a text in the shipped English language file.
// A key is found as a string literal in the arguments of any call of a function whose name ends
// in "ByKey" (LoadStringByKey("Word.OK", text), ShowMessageBoxByKey(...), ...) or of StringKey().

#include "app/stringtable.h"

#include <gtest/gtest.h>

#include <cctype>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// The source with comments replaced by blanks; string and character literals kept.
std::string WithoutComments(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size();) {
        const char c = source[i];
        if (c == '"' || c == '\'') {
            const size_t start = i++;
            while (i < source.size() && source[i] != c && source[i] != '\n') {
                i += source[i] == '\\' ? 2 : 1;
            }
            ++i;
            out.append(source, start, std::min(i, source.size()) - start);
        } else if (source.compare(i, 2, "//") == 0) {
            while (i < source.size() && source[i] != '\n') {
                ++i;
            }
        } else if (source.compare(i, 2, "/*") == 0) {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
            out += ' ';
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The text of each string literal in the argument list that starts at open (a '(').
std::vector<std::string> LiteralsInArguments(const std::string& code, size_t open)
{
    std::vector<std::string> literals;
    int depth = 0;
    for (size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) {
                break;
            }
        } else if (c == '"' || c == '\'') {
            std::string text;
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] == '\\' && i + 1 < code.size()) {
                    text += code[i++];
                }
                text += code[i];
            }
            if (c == '"') {
                literals.push_back(text);
            }
        }
    }
    return literals;
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// A key's shape: "Family.Name", a letter first, then parts of letters, digits and '_' joined by dots.
bool HasKeyShape(const std::string& literal)
{
    if (literal.empty() || std::isalpha(static_cast<unsigned char>(literal.front())) == 0)
        return false;
    size_t dots = 0;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '.') {
            if (i + 1 == literal.size() || literal[i + 1] == '.')
                return false;
            ++dots;
        } else if (!IsWordChar(literal[i])) {
            return false;
        }
    }
    return dots > 0;
}

// The literals that look like keys ("Family.Name") in the arguments of key calls: a call of a
// function whose name ends in "ByKey", or of StringKey.
std::vector<std::string> KeysInCode(const std::string& source)
{
    const std::string code = WithoutComments(source);
    std::vector<std::string> keys;
    size_t i = 0;
    while (i < code.size()) {
        if (!IsWordChar(code[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < code.size() && IsWordChar(code[end]))
            ++end;
        const std::string word = code.substr(i, end - i);
        i = end;
        const bool byKey = word.size() >= 5 && word.compare(word.size() - 5, 5, "ByKey") == 0;
        if (!byKey && word != "StringKey")
            continue;
        size_t open = end;
        while (open < code.size() && std::isspace(static_cast<unsigned char>(code[open])) != 0)
            ++open;
        if (open == code.size() || code[open] != '(')
            continue;
        for (const std::string& literal : LiteralsInArguments(code, open)) {
            if (HasKeyShape(literal))
                keys.push_back(literal);
        }
        i = open + 1;
    }
    return keys;
}

// key -> one place that uses it
std::map<std::string, std::string> KeysUsedInSources(const fs::path& root)
{
    std::map<std::string, std::string> keys;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (it->is_directory()) {
            if (name.front() == '.' || name == "build" || (it.depth() == 0 && name == "tests")) {
                it.disable_recursion_pending();
            }
            continue;
        }
        const std::string extension = path.extension().string();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        std::ifstream file(path);
        const std::string code{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        for (const std::string& key : KeysInCode(code)) {
            keys.emplace(key, fs::relative(path, root).string());
        }
    }
    return keys;
}

}  // namespace

TEST(StringKeys, ScannerFindsKeysInCallsAndTables)
{
    const std::string code =
        "ShowMessageBoxByKey(hwnd, \"Question.ExitApp\", 4); // LoadStringByKey(\"Commented.Out\")\n"
        "const char* keys[] = {StringKey(\"Word.Yes\"), \"Not.AKey\"};\n"
        "/* TextByKey(\"Also.Commented\") */ LoadStringByKey(Format(\"x(%d)\", 1) + \"Word.No\", text);";
    EXPECT_EQ(KeysInCode(code), (std::vector<std::string>{"Question.ExitApp", "Word.Yes", "Word.No"}));
}

TEST(StringKeys, EveryKeyUsedInTheSourcesHasAnEnglishText)
{
    ASSERT_EQ(LoadStringTable(GetStringTableFolder()), S_OK);
    ASSERT_FALSE(GetStringDocument().Children().empty()) << "no language file loaded from " << GetStringTableFolder();
    std::set<std::string> ids;
    for (const auto& entry : GetStringDocument().Children()) {
        const std::string* id = entry->FindAttribute("id");
        ASSERT_NE(id, nullptr) << "an entry without id hides every entry after it";
        std::string folded = *id;
        for (char& c : folded) {
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        EXPECT_TRUE(ids.insert(folded).second) << "id " << *id << " is hidden by an earlier entry";
    }
    for (const auto& [key, place] : KeysUsedInSources(QUILVANE_SOURCE_DIR)) {
        std::string text;
        LoadStringByKey(key, text);
        EXPECT_FALSE(text.empty()) << "key \"" << key << "\" used in " << place << " has no text";
    }
}
