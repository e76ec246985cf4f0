// The run's shared state between its stages and its scheduler.
#include "engine/transcode/StageControl.h"

#include <chrono>

// Keeps the run's count of running stage threads and its first failure under one lock, and wakes
// the scheduler through one condition variable whenever a stage ends, fails or ends the run.
// StageStarting counts a stage before its thread exists; RunStage uncounts it when its body
// returns or throws, and StageNotStarted does so when the thread never started.
void TStageControl::Notify() {
  FChanged.notify_all();
}

void TStageControl::StageStarting() {
  std::lock_guard<std::mutex> lock(FLock);
  ++FRunning;
}

void TStageControl::KeepFailure(std::exception_ptr AError) {
  // Only the first error is kept; later ones still set both flags, so Ending turns true.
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
  // Without a predicate this returns on a notify, a spurious wake or the timeout alike; the caller
  // checks the state again.
  FChanged.wait_for(lock, std::chrono::milliseconds(ATimeoutMs));
}

void TStageControl::RethrowFailure() const {
  std::lock_guard<std::mutex> lock(FLock);
  if (FFailure)
    std::rethrow_exception(FFailure);
}
