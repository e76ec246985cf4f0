// A desktop notification through the session's notification service
// (org.freedesktop.Notifications over D-Bus).
#pragma once

#include <QString>

// Asks the notification service to show ASummary and ABody from the program AAppName, and
// returns at once: the answer is not awaited. Without a session bus or service nothing shows;
// a line in the log says so.
void SendDesktopNotification(const QString& AAppName, const QString& ASummary,
                             const QString& ABody);
