/*
 * Carries log lines from the posting thread to a text view on the view's own thread. PostMessage
 * only queues an event; event() picks it up, takes one line from the message manager and passes it
 * to InsertText, which rebuilds the whole view from m_lines. The text travels through the
 * manager's queue, so the message parameters are not read here.
 */
#include "view/mainwindow/messageedit.h"

#include "app/messagemanager.h"
#include "view/common/appmessage.h"

#include <QScrollBar>

CMessageEdit::CMessageEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

CMessageEdit::~CMessageEdit() = default;

void CMessageEdit::PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    PostAppMessage(this, message, static_cast<uintptr_t>(wParam), lParam);
}

bool CMessageEdit::event(QEvent* event)
{
    if (event->type() == CAppMessage::EventType()) {
        if (static_cast<CAppMessage*>(event)->Message() == WM_COMMANDLOG_LINE) {
            OnLogLineQueued();
        }
        // Application messages with another code end here too and do not reach the base class.
        return true;
    }
    return QPlainTextEdit::event(event);
}

int CMessageEdit::OnLogLineQueued()
{
    std::string line;
    theMessageManager.TakeLine(&line);
    InsertText(line);
    return 0;
}

int CMessageEdit::FirstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void CMessageEdit::InsertText(const std::string& text)
{
    // A display's own text (a name) may hold control characters; they never reach the view.
    std::string clean;
    // Each piece is stripped on its own and its CR LF put back, since CR and LF are control
    // characters themselves.
    size_t start = 0;
    while (true) {
        const size_t end = text.find("\r\n", start);
        clean += StripControlCharacters(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        clean += "\r\n";
        start = end + 2;
    }
    const size_t added = m_lines.InsertText(clean);
    // Must be read before setPlainText, which resets the scroll position.
    const int first = FirstVisibleLine();
    std::string shown = m_lines.Text();
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) {
        shown.erase(at, 1);
    }
    setPlainText(QString::fromStdString(shown));
    if (first > 0) {
        verticalScrollBar()->setValue(first + static_cast<int>(added));
    }
}
