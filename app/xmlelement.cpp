/*
 * Builds and searches the element tree, in which each element owns its children.
 */
#include "app/xmlelement.h"

void CXMLElement::Clear()
{
    m_name.clear();
    m_value.clear();
    m_attributes.clear();
    m_children.clear();
}

const std::string* CXMLElement::FindAttribute(std::string_view name) const
{
    for (const auto& [attributeName, value] : m_attributes) {
        if (attributeName == name) {
            return &value;
        }
    }
    return nullptr;
}

void CXMLElement::AddAttribute(std::string name, std::string value)
{
    m_attributes.emplace_back(std::move(name), std::move(value));
}

// The reference stays valid while more children are added, because the vector moves only the
// pointers, not the elements.
CXMLElement& CXMLElement::AppendChild()
{
    m_children.push_back(std::make_unique<CXMLElement>());
    return *m_children.back();
}
