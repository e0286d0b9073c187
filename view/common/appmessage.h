#pragma once
// Application messages between windows. A worker or a control "posts" a message to a window by
// queueing a CAppMessage event to it; dialogs and panels receive it in OnAppMessage. The message
// numbers are the program's own and stay as named constants.

#include <QEvent>

#include <cstdint>

inline constexpr unsigned WM_APP = 0x8000;
inline constexpr unsigned WM_WAIT_SETMESSAGE = WM_APP + 0x71;      // 0x8071
inline constexpr unsigned WM_PROGRESS_SETMESSAGE = WM_APP + 0x81;  // 0x8081
inline constexpr unsigned WM_PROGRESS_SETPOS = WM_APP + 0x82;      // 0x8082
inline constexpr unsigned WM_DISPLAYINFO_REFRESH = WM_APP + 0xA3;  // 0x80A3
inline constexpr unsigned WM_DISPLAY_CHECK_TOGGLED = WM_APP + 0xA6;  // 0x80A6
inline constexpr unsigned WM_UPDATE_UNDO_REDO = WM_APP + 0xA8;     // 0x80A8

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
