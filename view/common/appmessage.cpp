/*
 * Carries a message number and its two parameters through Qt's event queue.
 */
#include "view/common/appmessage.h"

#include <QCoreApplication>

CAppMessage::CAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type CAppMessage::EventType()
{
    // Registered once, since each registration would return a different number and receivers
    // compare against this one.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostAppMessage(QObject* target, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (target) {
        QCoreApplication::postEvent(target, new CAppMessage(message, wParam, lParam));
    }
}
