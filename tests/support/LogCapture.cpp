// Records delivered log lines for tests.
#include "LogCapture.h"

TLogCapture::TLogCapture() {
  TFFLogger& logger = TFFLogger::Instance();
  FPrevious = logger.OnLog;
  logger.OnLog = [this](void* Sender, uint32_t AThreadID, TLogLevel ALevel,
                        const std::string& AMsg) {
    std::lock_guard<std::mutex> g(FLock);
    FLines.push_back({Sender, AThreadID, ALevel, AMsg});
  };
}

TLogCapture::~TLogCapture() {
  TFFLogger::Instance().OnLog = FPrevious;
}

std::vector<TLogLine> TLogCapture::Lines() const {
  std::lock_guard<std::mutex> g(FLock);
  return FLines;
}

bool TLogCapture::Has(TLogLevel ALevel, const std::string& AText) const {
  std::lock_guard<std::mutex> g(FLock);
  for (const TLogLine& l : FLines) {
    if (l.Level == ALevel && l.Msg.find(AText) != std::string::npos)
      return true;
  }
  return false;
}

std::vector<std::string> TLogCapture::Errors() const {
  std::lock_guard<std::mutex> g(FLock);
  std::vector<std::string> out;
  for (const TLogLine& l : FLines) {
    if (l.Level != llQuiet && l.Level <= llError)
      out.push_back(l.Msg);
  }
  return out;
}

void TLogCapture::Clear() {
  std::lock_guard<std::mutex> g(FLock);
  FLines.clear();
}
