#pragma once
// The lines of the command-result log view, newest first and at most 500; the view widget
// shows Text() and keeps its scroll position with the count InsertText returns.

#include <string>
#include <vector>

class CMessageEditLines {
public:
    static constexpr size_t kMaxLines = 500;

    // Splits text at every CR LF and puts the pieces, in their order, above the newest line;
    // the oldest lines beyond the limit are dropped. Returns the number of new lines.
    size_t InsertText(const std::string& text);

    const std::vector<std::string>& Lines() const { return m_lines; }
    // All lines joined with CR LF.
    std::string Text() const;

private:
    std::vector<std::string> m_lines;
};
