#include "application/screensaverkeepawake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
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
    // Only a bus the session announces; never start one just to be told nobody listens.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void CScreenSaverKeepAwake::Pulse()
{
    if (!IsAvailable()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Fire and forget: a desktop without a screen saver service simply has nothing to wake.
        bus.send(ActivityMessage());
    }
}
