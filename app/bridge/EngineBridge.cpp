// Draining the main-thread call queue on the Qt event loop and forwarding log lines.
#include "app/bridge/EngineBridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"

TEngineBridge::TEngineBridge(QObject* AParent) : QObject(AParent) {
  // The application object outlives every window, so a wake-up posted by a late worker still
  // lands on a live object; the call runs whatever is queued by then.
  TMainThreadQueue::Instance().SetWakeUp([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [] { TMainThreadQueue::Instance().CheckSynchronize(); }, Qt::QueuedConnection);
  });
  // Lines from other threads are posted to the main thread and may run after this bridge is
  // gone; the guard (read on the main thread, where the bridge is destroyed) drops them then.
  QPointer<TEngineBridge> self(this);
  TFFLogger::Instance().OnLog = [self](void*, uint32_t AThreadID, TLogLevel ALevel,
                                       const std::string& AMessage) {
    if (self)
      emit self->LogLine(FormatLogLine(AThreadID, static_cast<int>(ALevel), AMessage));
  };
}

TEngineBridge::~TEngineBridge() {
  if (FAttached)
    TFFLogger::Instance().OnLog = nullptr;
  TMainThreadQueue::Instance().SetWakeUp({});
}

void TEngineBridge::Detach(TFFEngine& AEngine) {
  TFFLogger::Instance().OnLog = nullptr;
  AEngine.SetOnProgress({});
  AEngine.SetOnPreviewBitmap({});
  AEngine.SetOnCustomHook({});
  AEngine.SetOnTerminate({});
  FAttached = false;
}

QString TEngineBridge::FormatLogLine(uint32_t AThreadID, int ALevel, const std::string& AMessage) {
  return QStringLiteral("#%1.%2: %3")
      .arg(AThreadID)
      .arg(ALevel)
      .arg(QString::fromStdString(AMessage));
}
