// Powering off through logind.
#include "app/run/PowerOff.h"

#include <QDBusConnection>
#include <QDBusInterface>

void RequestPowerOff() {
  QDBusInterface login(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
  // The false argument asks logind not to prompt for authorization. The call waits for the reply
  // and then discards it.
  login.call(QStringLiteral("PowerOff"), false);
}
