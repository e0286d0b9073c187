// A sectioned file (the .dsi / .dsc line format) through the line reader, in any encoding, and
// every line through the line parser and the section matcher.
#include "app/serializer.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzInputFile("file.dsc", data, size);
    CSerializer reader;
    if (reader.Open(path, true) != S_OK) {
        return 0;
    }
    std::string line;
    std::string token;
    std::string key;
    std::string value;
    while (reader.ReadLine(line)) {
        CSerializer::ParseLine(line, token, key, value);
        CSerializer::MatchSection(token, "DisplayInfo");
        CSerializer::MatchSection(line, "/FileInfo");
    }
    reader.Close();
    return 0;
}
