// Where engine callbacks meet the Qt event loop: the main-thread call queue is drained on the Qt
// event loop whenever a worker posts to it, and the logger's lines arrive as a Qt signal.
#pragma once

#include <QObject>
#include <QString>

class TFFEngine;

// One per window. While it lives, a call posted to TMainThreadQueue from any thread wakes the Qt
// event loop, which runs every posted call (CheckSynchronize) on the UI thread. The logger's
// OnLog is connected to LogLine; the destructor detaches both.
class TEngineBridge : public QObject {
  Q_OBJECT
 public:
  explicit TEngineBridge(QObject* AParent = nullptr);
  ~TEngineBridge() override;

  // Detaches the logger's event and the engine's events (progress, preview, hook, termination);
  // nothing from them reaches the window afterwards.
  void Detach(TFFEngine& AEngine);

  // A log line as the diagnostic log shows it: "#" + thread id + "." + level + ": " + message.
  static QString FormatLogLine(uint32_t AThreadID, int ALevel, const std::string& AMessage);

 signals:
  // UI thread.
  void LogLine(const QString& ALine);

 private:
  bool FAttached = true;
};
