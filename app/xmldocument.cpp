/*
 * Parses a file with pugixml and copies the result into the program's own element tree, so nothing
 * of the parser outlives the load.
 */
#include "app/xmldocument.h"

#include <pugixml.hpp>

namespace {

// Deeper trees are refused rather than risking the stack.
constexpr int kMaxDepth = 256;

// Copies one node and recurses into its child elements; false from any level ends the whole copy.
bool ReadDomElement(const pugi::xml_node& node, CXMLElement& target, int depth)
{
    // The root has depth 0, so 257 nested levels pass and the next one is refused.
    if (depth > kMaxDepth) {
        return false;
    }
    target.SetName(node.name());
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        target.AddAttribute(attribute.name(), attribute.value());
    }
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element) {
            if (!ReadDomElement(child, target.AppendChild(), depth + 1)) {
                return false;
            }
        } else if (child.type() == pugi::node_pcdata) {
            // The last piece of character data is the element's text.
            target.SetValue(child.value());
        }
    }
    return true;
}

}  // namespace

HRESULT LoadXmlDocument(const std::string& path, CXMLDocument& document)
{
    // Cleared first, so the early failures below leave no earlier content behind.
    document.Clear();
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        return E_FAIL;
    }
    const pugi::xml_node root = parsed.document_element();
    if (!root) {
        return E_FAIL;
    }
    if (!ReadDomElement(root, document, 0)) {
        // The copy fills the document as it goes, so a refusal leaves a partial tree to discard.
        document.Clear();
        return E_FAIL;
    }
    return S_OK;
}
