// Records delivered log lines for tests.
#include "LogCapture.h"

TLogCapture::TLogCapture() {
  TFFLogger& logger = TFFLogger::Instance();
  FPrevious = logger.OnLog;
  // The handler captures its own copy of the shared store, so a line delivered after this capture
  // is destroyed still has somewhere to go. The previous handler is replaced, not chained, so it
  // receives nothing while the capture lives.
  logger.OnLog = [store = FStore](void* Sender, uint32_t AThreadID, TLogLevel ALevel,
                                  const std::string& AMsg) {
    std::lock_guard<std::mutex> g(store->Lock);
    store->Lines.push_back({Sender, AThreadID, ALevel, AMsg});
  };
}

TLogCapture::~TLogCapture() {
  // Nested captures must be destroyed in the reverse order of their creation for the original
  // handler to come back.
  TFFLogger::Instance().OnLog = FPrevious;
}

std::vector<TLogLine> TLogCapture::Lines() const {
  std::lock_guard<std::mutex> g(FStore->Lock);
  return FStore->Lines;
}

bool TLogCapture::Has(TLogLevel ALevel, const std::string& AText) const {
  std::lock_guard<std::mutex> g(FStore->Lock);
  for (const TLogLine& l : FStore->Lines) {
    if (l.Level == ALevel && l.Msg.find(AText) != std::string::npos)
      return true;
  }
  return false;
}

std::vector<std::string> TLogCapture::Errors() const {
  std::lock_guard<std::mutex> g(FStore->Lock);
  std::vector<std::string> out;
  for (const TLogLine& l : FStore->Lines) {
    // Keeps levels that compare at or below llError in the enum's order, leaving out llQuiet
    // explicitly.
    if (l.Level != llQuiet && l.Level <= llError)
      out.push_back(l.Msg);
  }
  return out;
}

void TLogCapture::Clear() {
  std::lock_guard<std::mutex> g(FStore->Lock);
  FStore->Lines.clear();
}
