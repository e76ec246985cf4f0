// A desktop notification through org.freedesktop.Notifications.
#include "app/run/DesktopNotification.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "core/FFLogger.h"

void SendDesktopNotification(const QDBusConnection& ABus, const QString& AAppName,
                             const QString& ASummary, const QString& ABody) {
  QDBusConnection bus = ABus;
  // On an unconnected bus nothing is sent, and the log line carries the bus's last error.
  if (!bus.isConnected()) {
    TFFLogger::Instance().Log(
        nullptr, llWarning,
        "desktop notification: no session bus: " + bus.lastError().message().toStdString());
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (the
  // server's default).
  call << AAppName << uint32_t{0} << QStringLiteral("org.velnor.Velnor") << ASummary << ABody
       << QStringList() << QVariantMap() << int32_t{-1};
  // send only queues the call without awaiting a reply. It fails only when the message cannot be
  // queued, so a refusal by the server is not seen here.
  if (!bus.send(call))
    TFFLogger::Instance().Log(nullptr, llWarning,
                              "desktop notification: " + bus.lastError().message().toStdString());
}
