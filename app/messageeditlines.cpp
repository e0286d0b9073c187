/*
 * Keeps log lines in a vector that grows at the front and is cut at the back.
 */
#include "app/messageeditlines.h"

size_t CMessageEditLines::InsertText(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t found = text.find("\r\n"); found != std::string::npos; found = text.find("\r\n", start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + 2;
    }
    // The rest after the last CR LF counts as a piece even when empty, so empty text still adds
    // one blank line.
    pieces.push_back(text.substr(start));
    m_lines.insert(m_lines.begin(), pieces.begin(), pieces.end());
    if (m_lines.size() > kMaxLines)
        m_lines.resize(kMaxLines);
    return pieces.size();
}

std::string CMessageEditLines::Text() const
{
    std::string joined;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            joined += "\r\n";
        joined += m_lines[i];
    }
    return joined;
}
