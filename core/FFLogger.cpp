// Logger levels, the library log callback joining pieces into lines per thread, and delivery.
#include "core/FFLogger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/MainThreadQueue.h"
#include "core/TextFormat.h"
#include "core/TextHelpers.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
// A copy of the library's level that AVLogCallback reads on any thread, filtering before any
// formatting.
std::atomic<int> gAVLogLevel{AV_LOG_INFO};
}

TFFLogger& TFFLogger::Instance() {
  static TFFLogger logger;
  return logger;
}

// The logger's level starts from the library's: AV_LOG_INFO (32) gives 32/8+1 = 5, the "info"
// index in OptLogLevel's names.
TFFLogger::TFFLogger() : FLogLevel(AVToLevel(gAVLogLevel.load())) {}

int TFFLogger::LevelToAV(TLogLevel ALevel) {
  // Steps of 8 on the library's scale: index 0 gives -8, index 3 gives 16, index 5 gives 32.
  return 8 * static_cast<int>(ALevel) - 8;
}

TLogLevel TFFLogger::AVToLevel(int AValue) {
  // Inverse of LevelToAV: negative values give quiet, 0..47 give value/8+1 (24 and 31 both give
  // 4), and 48 and above give debug.
  if (AValue < 0)
    return llQuiet;
  if (AValue < 48)
    return static_cast<TLogLevel>(AValue / 8 + 1);
  return llDebug;
}

int TFFLogger::CurrentAVLevel() {
  return gAVLogLevel.load();
}

uint32_t TFFLogger::CurrentThreadID() {
  return static_cast<uint32_t>(::syscall(SYS_gettid));
}

TLogLevel TFFLogger::LogLevel() const {
  return FLogLevel;
}

void TFFLogger::SetLogLevel(TLogLevel ALevel) {
  // exchange returns the old level, so an unchanged level costs nothing. The library's level
  // follows only once it is bound.
  if (FLogLevel.exchange(ALevel) == ALevel)
    return;
  if (FLibraryBound) {
    gAVLogLevel = LevelToAV(ALevel);
    av_log_set_level(gAVLogLevel);
  }
}

bool TFFLogger::OptLogLevel(const std::string& AText) {
  static const char* const kNames[] = {"quiet",   "panic", "fatal",   "error",
                                       "warning", "info",  "verbose", "debug"};
  const std::string name = LowerCase(AText);
  int value = 0;
  bool found = false;
  // Names match case-insensitively. Otherwise the text must be a whole decimal on the library's
  // scale: "24" gives index 4. An empty string or trailing characters are refused.
  for (int i = 0; i < 8; ++i) {
    if (name == kNames[i]) {
      value = LevelToAV(static_cast<TLogLevel>(i));
      found = true;
    }
  }
  if (!found) {
    char* end = nullptr;
    const long v = std::strtol(AText.c_str(), &end, 10);
    if (AText.empty() || *end != '\0')
      return false;
    value = static_cast<int>(v);
  }
  SetLogLevel(AVToLevel(value));
  return true;
}

void TFFLogger::SetLibraryBound(bool ABound) {
  FLibraryBound = ABound;
}

void TFFLogger::InstallAVLogCallback() {
  av_log_set_callback(&TFFLogger::AVLogCallback);
  gAVLogLevel = LevelToAV(FLogLevel);
  av_log_set_level(gAVLogLevel);
}

bool TFFLogger::Passes(TLogLevel ALevel) const {
  const TLogLevel level = FLogLevel.load();
  // Levels up to the current one pass. Verbose also passes at any level except quiet.
  return ALevel <= level || (ALevel == llVerbose && level != llQuiet);
}

void TFFLogger::Log(void* Sender, TLogLevel ALevel, const std::string& AMsg) {
  if (Passes(ALevel))
    Deliver(Sender, CurrentThreadID(), ALevel, AMsg, true);
}

void TFFLogger::Post(void* Sender, TLogLevel ALevel, const std::string& AMsg) {
  if (Passes(ALevel))
    Deliver(Sender, CurrentThreadID(), ALevel, AMsg, false);
}

void TFFLogger::LogFmt(void* Sender, TLogLevel ALevel, const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  const std::string msg = VFormatText(AFormat, args);
  va_end(args);
  Log(Sender, ALevel, msg);
}

void TFFLogger::Deliver(void* Sender, uint32_t AThreadID, TLogLevel ALevel, const std::string& AMsg,
                        bool AWait) {
  const TLogEvent handler = OnLog;
  if (!handler)
    return;
  // Handled directly when main-thread delivery is off or this already is the main thread. Log
  // (AWait true) goes through Synchronize with references to its arguments. Post's lambda captures
  // copies, because it may run after Post has returned.
  if (!TriggerEventInMainThread || TMainThreadQueue::IsMainThread()) {
    handler(Sender, AThreadID, ALevel, AMsg);
  } else if (AWait) {
    TMainThreadQueue::Instance().Synchronize([&] { handler(Sender, AThreadID, ALevel, AMsg); });
  } else {
    TMainThreadQueue::Instance().Post(
        [handler, Sender, AThreadID, ALevel, AMsg] { handler(Sender, AThreadID, ALevel, AMsg); });
  }
}

void TFFLogger::AVLogCallback(void* AContext, int ALevel, const char* AFormat, va_list AArgs) {
  if (ALevel > gAVLogLevel.load())
    return;
  TFFLogger& logger = Instance();
  const uint32_t tid = CurrentThreadID();

  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> g(logger.FPendingLock);
    // Pieces are joined per thread ID, so that partial lines from different threads do not mix.
    std::string& pending = logger.FPending[tid];
    char buf[2048];
    buf[0] = '\0';
    int used = 0;
    // The "[name @ address]" prefix is added only at the start of a line. A truncated prefix is
    // dropped.
    if (AContext != nullptr && pending.empty()) {
      const AVClass* avc = *static_cast<AVClass**>(AContext);
      if (avc != nullptr && avc->item_name != nullptr) {
        used = std::snprintf(buf, sizeof buf, "[%s @ %p]", avc->item_name(AContext), AContext);
        if (used < 0 || used >= static_cast<int>(sizeof buf))
          used = 0;
      }
    }
    // A format the C library cannot apply adds nothing rather than undefined bytes.
    if (std::vsnprintf(buf + used, sizeof buf - static_cast<size_t>(used), AFormat, AArgs) < 0)
      buf[used] = '\0';
    pending += buf;
    size_t lf;
    // Only complete lines leave: "abc\nde" gives "abc" and keeps "de" for a later call.
    while ((lf = pending.find('\n')) != std::string::npos) {
      lines.push_back(pending.substr(0, lf));
      pending.erase(0, lf + 1);
    }
    // Erasing the empty entry keeps the map from growing with every thread that ever logged.
    if (pending.empty())
      logger.FPending.erase(tid);
  }
  // Library lines are queued without waiting: they may come from a codec's own threads while
  // the main thread is inside that codec (a conversion run on the main thread), and waiting
  // there would never end.
  for (const std::string& line : lines) {
    // The logger is the sender, so a handler can tell library lines apart from a component's own
    // messages.
    logger.Deliver(&logger, tid, AVToLevel(ALevel), line, false);
  }
}
