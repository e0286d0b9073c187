#include "app/ui/screensaverkeepawake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace {

QDBusMessage ActivityMessage()
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("SimulateUserActivity"));
}

}  // namespace

bool CScreenSaverKeepAwake::IsAvailable()
{
    return QDBusConnection::sessionBus().isConnected();
}

void CScreenSaverKeepAwake::Pulse()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Fire and forget: a desktop without a screen saver service simply has nothing to wake.
        bus.send(ActivityMessage());
    }
}
