// A desktop notification through the session's notification service
// (org.freedesktop.Notifications over D-Bus).
#pragma once

#include <QDBusConnection>
#include <QString>

// Asks the notification service on ABus (as a rule the session bus) to show ASummary and ABody
// from the program AAppName, and returns at once: the answer is not awaited. Without a bus
// nothing shows and a line in the log says so.
void SendDesktopNotification(const QDBusConnection& ABus, const QString& AAppName,
                             const QString& ASummary, const QString& ABody);
