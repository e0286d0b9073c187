#pragma once
// Application messages between windows. A worker or a control "posts" a message to a window by
// queueing a CAppMessage event to it; dialogs and panels receive it in OnAppMessage. The message
// numbers are the program's own and stay as named constants.

#include "platform/appmessages.h"

#include <QEvent>

#include <cstdint>

class CAppMessage : public QEvent {
public:
    CAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

    static QEvent::Type EventType();

    unsigned Message() const { return m_message; }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }

private:
    unsigned m_message;
    uintptr_t m_wParam;
    intptr_t m_lParam;
};

// Queues the message to target; it is delivered on target's thread after the caller returns.
// A target that is destroyed first never gets it.
void PostAppMessage(QObject* target, unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
