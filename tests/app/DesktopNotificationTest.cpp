// The desktop notification as a notification service receives it, on a message bus of the
// test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <mutex>
#include <vector>

#include "app/run/DesktopNotification.h"
#include "tests/support/LogCapture.h"

namespace {

// The notification service: answers Notify and keeps each call it got. The bus may deliver on
// a thread of its own.
class TFakeNotifications : public QDBusVirtualObject {
 public:
  // Returns no introspection data. The test only looks at the Notify calls that arrive.
  QString introspect(const QString&) const override { return {}; }
  // Only a Notify call on the notifications interface is handled. Any other message returns false,
  // so it is reported as not handled.
  bool handleMessage(const QDBusMessage& AMessage, const QDBusConnection& ABus) override {
    if (AMessage.interface() != QStringLiteral("org.freedesktop.Notifications") ||
        AMessage.member() != QStringLiteral("Notify"))
      return false;
    // The lock is needed because the bus may call handleMessage on its own thread while the test
    // thread polls Calls().
    std::lock_guard<std::mutex> lock(FLock);
    FCalls.push_back(AMessage);
    // The reply's uint32 is the call count after recording, so the first notification gets id 1.
    // The call is stored before the reply goes out.
    ABus.send(AMessage.createReply(QVariant::fromValue(static_cast<uint32_t>(FCalls.size()))));
    return true;
  }
  // Returns a copy taken under the lock, so the caller can inspect it without holding the mutex.
  std::vector<QDBusMessage> Calls() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FCalls;
  }

 private:
  mutable std::mutex FLock;
  std::vector<QDBusMessage> FCalls;
};

// A private session bus for one test.
class TPrivateBus {
 public:
  // Runs dbus-daemon in the foreground with --print-address, so its bus address is the first line
  // of its output. If the start or the first line takes longer than 5 s, the address stays empty
  // and the test reports that the daemon did not start.
  TPrivateBus() {
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (FDaemon.waitForStarted(5000) && FDaemon.waitForReadyRead(5000))
      FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
  }
  ~TPrivateBus() {
    // The daemon gets up to 5 s to exit, so each test's bus is gone before the next test starts.
    FDaemon.terminate();
    FDaemon.waitForFinished(5000);
  }
  const QString& Address() const { return FAddress; }

 private:
  QProcess FDaemon;
  QString FAddress;
};

TEST(DesktopNotification, ReachesTheNotificationServiceWithItsTexts) {
  TPrivateBus bus;
  ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
  TFakeNotifications service;
  {
    // The notification service is registered on its own named connection and the sender uses a
    // second one. The call therefore travels through the daemon as it would from a separate
    // client.
    QDBusConnection receiver =
        QDBusConnection::connectToBus(bus.Address(), QStringLiteral("notification-service"));
    ASSERT_TRUE(receiver.isConnected());
    ASSERT_TRUE(receiver.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(
        receiver.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    QDBusConnection sender =
        QDBusConnection::connectToBus(bus.Address(), QStringLiteral("notification-sender"));
    ASSERT_TRUE(sender.isConnected());

    // The capture starts before sending, so any warning the send logs is caught; a good send must
    // log nothing.
    TLogCapture log;
    SendDesktopNotification(sender, QStringLiteral("VelnorMP4/MPG格式转换器"),
                            QStringLiteral("转换结束"), QStringLiteral("完成 2 个，失败 1 个"));
    QElapsedTimer timer;
    timer.start();
    // Delivery is asynchronous, so events are processed in 20 ms slices until the call arrives or
    // 10 s pass.
    while (service.Calls().empty() && timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const std::vector<QDBusMessage> calls = service.Calls();
    ASSERT_EQ(calls.size(), 1u);
    const QDBusMessage& call = calls[0];
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout.
    EXPECT_EQ(call.signature(), QStringLiteral("susssasa{sv}i"));
    const QList<QVariant> args = call.arguments();
    // Indexes 2, 5 and 6 (icon, actions, hints) are not checked. A replaces_id of 0 asks for a new
    // notification, and an expire_timeout of -1 leaves the timeout to the server.
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("VelnorMP4/MPG格式转换器"));
    EXPECT_EQ(args[1].toUInt(), 0u);
    EXPECT_EQ(args[3].toString(), QStringLiteral("转换结束"));
    EXPECT_EQ(args[4].toString(), QStringLiteral("完成 2 个，失败 1 个"));
    EXPECT_EQ(args[7].toInt(), -1);
    EXPECT_TRUE(log.Lines().empty());
    // The object is unregistered while the receiver is still connected, before the connections are
    // dropped by name below.
    receiver.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  }
  // Named connections stay open until they are disconnected by name. This is done after the
  // handles leave the inner scope.
  QDBusConnection::disconnectFromBus(QStringLiteral("notification-sender"));
  QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
}

TEST(DesktopNotification, WithoutABusALineSaysSo) {
  TLogCapture log;
  {
    // No bus can exist at this socket path, so the connection fails. The unconnected object is
    // still handed to SendDesktopNotification to exercise its failure path.
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/velnor-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(nowhere.isConnected());
    SendDesktopNotification(nowhere, QStringLiteral("Velnor"), QStringLiteral("转换结束"),
                            QStringLiteral("完成 1 个，失败 0 个"));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
  // Without a bus the failure shows only as a warning mentioning the desktop notification. The
  // line count is streamed to help when the check fails.
  EXPECT_TRUE(log.Has(llWarning, "desktop notification")) << log.Lines().size();
}

}  // namespace
