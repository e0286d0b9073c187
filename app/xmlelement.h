#pragma once
// An element of a small in-memory XML tree: name, text, attributes and child elements in
// document order. Read-only once built, so several threads may walk it at once.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CXMLElement {
public:
    CXMLElement() = default;
    virtual ~CXMLElement() = default;
    CXMLElement(const CXMLElement&) = delete;
    CXMLElement& operator=(const CXMLElement&) = delete;

    // Empties name, text, attributes and children.
    virtual void Clear();

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // The element's text: its last piece of character data.
    const std::string& Value() const { return m_value; }
    void SetValue(std::string value) { m_value = std::move(value); }

    // The value of the first attribute whose name equals the given one exactly (letter case
    // counts), or nullptr.
    const std::string* FindAttribute(std::string_view name) const;
    void AddAttribute(std::string name, std::string value);

    // A new empty child element appended at the end of the children.
    CXMLElement& AppendChild();
    const std::vector<std::unique_ptr<CXMLElement>>& Children() const { return m_children; }

private:
    std::string m_name;
    std::string m_value;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::unique_ptr<CXMLElement>> m_children;
};
