#pragma once
// The command-result log view at the bottom of the sub-control panel: a read-only multi-line
// edit that shows the newest line first. It is the command-result log's target window: every
// queued line arrives as WM_COMMANDLOG_LINE and is taken off the queue on the UI thread.

#include "app/messageeditlines.h"
#include "platform/messagesink.h"

#include <QPlainTextEdit>

#include <string>

class CMessageEdit : public QPlainTextEdit, public IMessageSink {
    Q_OBJECT

public:
    explicit CMessageEdit(QWidget* parent = nullptr);
    ~CMessageEdit() override;

    // Any thread: queues the message to this view.
    void PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override;

    // Takes the oldest queued line of the command-result log and shows it.
    int OnLogLineQueued();
    // Puts text (lines split at CR LF) at the top. A view scrolled away from the top keeps
    // showing the same lines; at the top the new lines come into view.
    void InsertText(const std::string& text);

    const CMessageEditLines& Lines() const { return m_lines; }
    // The index of the first line in view.
    int FirstVisibleLine() const;

protected:
    bool event(QEvent* event) override;

private:
    CMessageEditLines m_lines;
};
