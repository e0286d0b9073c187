#pragma once
// Reads the work files the way formatted input does ("%d ", "%lf " skip any white space after
// a number too), without depending on the locale and refusing numbers that do not fit their
// type. A skipped line is skipped whole, however long.

#include <cstddef>
#include <string>

class CTextScanner {
public:
    explicit CTextScanner(std::string text = {}) : m_text(std::move(text)) {}

    // Loads a whole file. 0, or the system error number when it cannot be read.
    int Load(const std::string& path);

    bool ReadInt(int& value);
    // Finite numbers only.
    bool ReadDouble(double& value);
    bool SkipLine();
    // One whole line without its end (CR LF or LF); false at the end of the text or when the
    // line is longer than maxLength.
    bool ReadLine(std::string& line, size_t maxLength);

private:
    void SkipSpace();
    template <typename T>
    bool ReadNumber(T& value);

    std::string m_text;
    size_t m_pos = 0;
};

// The whole file as it is. 0, or the system error number.
int ReadWholeFile(const std::string& path, std::string& text);
