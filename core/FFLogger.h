// The process-wide logger: receives the media libraries' log output and the engine's own
// messages and hands whole lines to OnLog, on the main thread when asked to.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

enum TLogLevel : int32_t {
  llQuiet,
  llPanic,
  llFatal,
  llError,
  llWarning,
  llInfo,
  llVerbose,
  llDebug
};

// Sender, thread id, level, message.
using TLogEvent = std::function<void(void* Sender, uint32_t AThreadID, TLogLevel ALogLevel,
                                     const std::string& ALogMsg)>;

class TFFLogger {
 public:
  // The one logger of the process, created on first use.
  static TFFLogger& Instance();

  TFFLogger(const TFFLogger&) = delete;
  TFFLogger& operator=(const TFFLogger&) = delete;

  // Library level of a logger level: 8 * position - 8 (llQuiet -8 ... llDebug 48).
  static int LevelToAV(TLogLevel ALevel);
  // Logger level of a library level: negative -> llQuiet, 0..47 -> v div 8 + 1, 48+ -> llDebug.
  static TLogLevel AVToLevel(int AValue);
  // The library level currently in force for library lines (32 at start).
  static int CurrentAVLevel();

  TLogLevel LogLevel() const;
  // Stores the level; when the libraries are bound, also sets the library's level.
  void SetLogLevel(TLogLevel ALevel);
  // A level by name (quiet, panic, fatal, error, warning, info, verbose, debug; any case) or
  // as a library level number. Returns false when the text is neither.
  bool OptLogLevel(const std::string& AText);

  bool TriggerEventInMainThread = true;
  // Assign on the main thread before workers run; read by every thread that delivers.
  TLogEvent OnLog;

  // An engine message: delivered when ALevel <= LogLevel, or when it is llVerbose and LogLevel
  // is not llQuiet. Thread-safe.
  void Log(void* Sender, TLogLevel ALevel, const std::string& AMsg);
  void LogFmt(void* Sender, TLogLevel ALevel, const char* AFormat, ...)
      __attribute__((format(printf, 4, 5)));
  // As Log, but off the main thread the message is queued for the main thread without waiting
  // for it: for threads that the main thread may itself be waiting for.
  void Post(void* Sender, TLogLevel ALevel, const std::string& AMsg);

  // Told by the library loader whether the utility library is bound; while it is,
  // SetLogLevel also sets the library's own level.
  void SetLibraryBound(bool ABound);

  // Installs the library log callback and applies the level to the library.
  void InstallAVLogCallback();

  // The library's log callback; public so that tests can feed it pieces directly.
  static void AVLogCallback(void* AContext, int ALevel, const char* AFormat, va_list AArgs);

  // Thread id as reported in log lines (the kernel's id of the calling thread).
  static uint32_t CurrentThreadID();

 private:
  TFFLogger();
  // An engine message at ALevel is delivered under the current level.
  bool Passes(TLogLevel ALevel) const;
  // Calls OnLog; off the main thread with TriggerEventInMainThread the call is marshalled,
  // waiting for it when AWait is set.
  void Deliver(void* Sender, uint32_t AThreadID, TLogLevel ALevel, const std::string& AMsg,
               bool AWait);

  // Read by every thread that logs, written on the main thread.
  std::atomic<TLogLevel> FLogLevel;
  std::atomic<bool> FLibraryBound{false};
  std::mutex FPendingLock;
  std::unordered_map<uint32_t, std::string> FPending;  // text not yet ended by a line feed
};
