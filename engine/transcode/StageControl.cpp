// The run's shared state between its stages and its scheduler.
#include "engine/transcode/StageControl.h"

#include <algorithm>
#include <chrono>

void TStageControl::Notify() {
  FChanged.notify_all();
}

void TStageControl::StageStarting() {
  std::lock_guard<std::mutex> lock(FLock);
  ++FRunning;
}

void TStageControl::KeepFailure(std::exception_ptr AError) {
  if (!FFailure)
    FFailure = std::move(AError);
  FFailed = true;
  FEnding = true;
}

void TStageControl::RunStage(const std::function<void()>& AStage) {
  std::exception_ptr error;
  try {
    AStage();
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (error)
      KeepFailure(error);
    --FRunning;
  }
  Notify();
}

void TStageControl::StageNotStarted(std::exception_ptr AError) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    KeepFailure(std::move(AError));
    --FRunning;
  }
  Notify();
}

int TStageControl::RunningStages() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FRunning;
}

void TStageControl::EndRun() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FRunEnded = true;
    FEnding = true;
  }
  Notify();
}

void TStageControl::WaitForChange(int ATimeoutMs) {
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait_for(lock, std::chrono::milliseconds(ATimeoutMs));
}

void TStageControl::RethrowFailure() const {
  std::lock_guard<std::mutex> lock(FLock);
  if (FFailure)
    std::rethrow_exception(FFailure);
}

void TStageControl::ReportJoinPosition(int64_t APosition) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FJoinLargest = FJoinReports == 0 ? APosition : std::max(FJoinLargest, APosition);
    ++FJoinReports;
  }
  Notify();
}

bool TStageControl::WaitJoinPositions(int AExpected, int64_t& ALargest) {
  std::unique_lock<std::mutex> lock(FLock);
  // A stop is asked for from outside the run; look at it now and then.
  while (FJoinReports < AExpected && !Ending())
    FChanged.wait_for(lock, std::chrono::milliseconds(20));
  if (FJoinReports < AExpected)
    return false;
  ALargest = AExpected > 0 ? FJoinLargest : 0;
  FJoinReports = 0;
  FJoinLargest = 0;
  return true;
}
