// Test helper: records every line the logger delivers while it lives.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/FFLogger.h"

struct TLogLine {
  void* Sender = nullptr;
  uint32_t ThreadID = 0;
  TLogLevel Level = llQuiet;
  std::string Msg;
};

class TLogCapture {
 public:
  // Installs itself as the logger's OnLog; the previous handler comes back on destruction.
  TLogCapture();
  ~TLogCapture();
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  std::vector<TLogLine> Lines() const;
  // True when a line at ALevel contains AText.
  bool Has(TLogLevel ALevel, const std::string& AText) const;
  // Lines at llError or more severe, for asserting that none was logged.
  std::vector<std::string> Errors() const;
  void Clear();

 private:
  // Shared with the handler: a line delivered late (a thread's line posted to the main thread
  // before the capture ended, run after) lands here harmlessly.
  struct TStore {
    std::mutex Lock;
    std::vector<TLogLine> Lines;
  };
  std::shared_ptr<TStore> FStore = std::make_shared<TStore>();
  TLogEvent FPrevious;
};
