// How the stages of one run meet its scheduler: the gate of its routes (a pause), the run's end (a
// stop, an error, a limit reached) and the first error. One per run, shared by every stage's
// thread; every member may be called from any of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

#include "engine/transcode/StageQueue.h"
#include "engine/transcode/TaskRun.h"

class TStageControl final : public TRouteGate {
 public:
  explicit TStageControl(ITaskRun& ARun) : FRun(ARun) {}
  TStageControl(const TStageControl&) = delete;
  TStageControl& operator=(const TStageControl&) = delete;

  ITaskRun& Run() const { return FRun; }

  // The gate of the run's routes: the scheduler holds every stage there while the task is
  // paused.
  void Pass() const override { FRun.WaitWhilePaused(); }

  // True once the run ends early: a stop was asked for, a stage failed, or the writer reached
  // a limit. Readers read no further; the scheduler drops the queues.
  bool Ending() const { return FEnding.load() || FRun.StopRequested(); }
  bool Failed() const { return FFailed.load(); }

  // Runs AStage, the body of a stage's thread, and counts it as running meanwhile. An
  // exception it throws ends the run; the first one is kept for the scheduler.
  void RunStage(const std::function<void()>& AStage);
  // Counts a stage whose thread is about to start (before the thread exists, so that the
  // scheduler never sees a moment with none running).
  void StageStarting();
  int RunningStages() const;

  // A stage's thread could not be started: the run ends with AError.
  void StageNotStarted(std::exception_ptr AError);

  // The writer reached the end of the run early: a frame or size limit, "shortest".
  void EndRun();
  bool RunEnded() const { return FRunEnded.load(); }

  // Scheduler: waits up to ATimeoutMs for a stage to end, fail or end the run.
  void WaitForChange(int ATimeoutMs);
  // Scheduler: throws the first error a stage threw, when there was one.
  void RethrowFailure() const;

 private:
  void Notify();
  // Keeps AError when it is the first; the run ends. Under FLock.
  void KeepFailure(std::exception_ptr AError);

  ITaskRun& FRun;
  std::atomic<bool> FEnding{false};
  std::atomic<bool> FFailed{false};
  std::atomic<bool> FRunEnded{false};
  mutable std::mutex FLock;  // guards what follows
  std::condition_variable FChanged;
  int FRunning = 0;
  std::exception_ptr FFailure;
};
