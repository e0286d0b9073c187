// A language file (the program's string table, XML) into the XML reader.
#include "app/xmldocument.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CXMLDocument document;
    LoadXmlDocument(FuzzInputFile("English.xml", data, size), document);
    return 0;
}
