#pragma once
// An XML file held in memory: the document is its root element. Loaded with pugixml; a
// document type declaration is skipped and no external entity is ever fetched.

#include "app/xmlelement.h"
#include "platform/hresult.h"

#include <string>

class CXMLDocument : public CXMLElement {
};

// Loads the file into the document. S_OK, or E_FAIL (missing, unreadable or malformed file, no
// root element) with the document left empty.
HRESULT LoadXmlDocument(const std::string& path, CXMLDocument& document);
