/*
 * Keeps one XML document of translated texts for the whole process and answers key lookups from
 * it. Loading clears that document, chooses a language entry from the index and parses the chosen
 * file into it; a lookup then walks the document's children in order and unescapes a copy of the
 * value. Loading takes no lock, so it has to finish before lookups start.
 */
#include "app/stringtable.h"

#include "app/utilities.h"
#include "platform/programfolder.h"
#include "platform/textfile.h"

#include <climits>

namespace {

CXMLDocument& StringDocument()
{
    static CXMLDocument document;
    return document;
}

constexpr size_t kMaxSourceLength = 127;

// Misses are returned by reference, so the empty string needs static lifetime.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

// One pass from left to right, so an escaped backslash followed by n gives a backslash and the
// letter n, not a line break. Unknown escapes and a lone final backslash stay as they are.
void Unescape(std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\\' || next == 'n' || next == 'r') {
                result += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    text = std::move(result);
}

}  // namespace

std::string GetStringTableFolder()
{
    const std::string folder = GetProgramFolder();
    return folder.empty() ? std::string() : folder + "Resource/String/";
}

const CXMLDocument& GetStringDocument()
{
    return StringDocument();
}

HRESULT LoadStringTable(const std::string& folder)
{
    // Cleared first, so that after a failed load lookups miss instead of finding texts of an
    // earlier table.
    StringDocument().Clear();
    if (folder.empty() || folder.size() + 16 >= PATH_MAX) {
        return E_FAIL;
    }
    CXMLDocument index;
    const HRESULT loaded = LoadXmlDocument(folder + "Strings.xml", index);
    if (Failed(loaded)) {
        return loaded;
    }
    int defaultLcid = 0;
    if (EqualsIgnoreAsciiCase(index.Name(), "Locales")) {
        const std::string* text = index.FindAttribute("DefaultLcid");
        if (text == nullptr) {
            return E_FAIL;
        }
        defaultLcid = ParseHexText(*text);
    }
    std::string source;
    for (const auto& child : index.Children()) {
        if (!EqualsIgnoreAsciiCase(child->Name(), "Locale")) {
            continue;
        }
        const std::string* lcidText = child->FindAttribute("Lcid");
        if (lcidText == nullptr) {
            return E_FAIL;
        }
        const int lcid = ParseHexText(*lcidText);
        const bool preferred = lcid == 0x1033 || lcid == 0x33;
        // Masking the default also accepts an entry for the bare language: a default of 0411
        // matches 0411 and 11. Among such matches the last one wins, whereas a preferred entry
        // ends the search.
        if (!preferred && lcid != defaultLcid && lcid != (defaultLcid & 0x3FF)) {
            continue;
        }
        const std::string* sourceText = child->FindAttribute("Source");
        if (sourceText == nullptr) {
            return E_FAIL;
        }
        source = *sourceText;
        if (preferred) {
            break;
        }
    }
    if (source.empty()) {
        return S_OK;
    }
    // The language file must lie inside this folder.
    if (source.size() > kMaxSourceLength || source.front() == '/' || ("/" + source + "/").find("/../") != std::string::npos ||
        folder.size() + source.size() >= PATH_MAX) {
        // With a slash added at both ends, one search finds a ".." part at the start, middle or
        // end, while "a..b" passes.
        return E_FAIL;
    }
    LoadXmlDocument(folder + source, StringDocument());
    return S_OK;
}

const std::string& LoadStringByKey(std::string_view key, std::string& text)
{
    for (const auto& entry : StringDocument().Children()) {
        const std::string* id = entry->FindAttribute("id");
        if (id == nullptr) {
            break;
        }
        if (EqualsIgnoreAsciiCase(*id, key)) {
            text = entry->Value();
            Unescape(text);
            return text;
        }
    }
    return EmptyText();
}

const std::string& GetStringByKey(std::string_view key, std::string& text)
{
    return LoadStringByKey(key, text);
}

std::string TextByKey(std::string_view key)
{
    std::string text;
    LoadStringByKey(key, text);
    return text;
}
