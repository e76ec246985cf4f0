// One conversion through the engine component, as the window's run makes it.
#include "ProfileConversion.h"

#include <atomic>
#include <mutex>

#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"

TConversion Convert(const std::string& AInput, const std::string& AOutput, TOutputOptions ARecord) {
  TConversion result;
  TFFEngine engine;
  if (!engine.LoadAVLib("LibAV")) {
    result.Message = "LoadAVLib: " + engine.LastErrMsg();
    return result;
  }
  // Guards ended, taskEnded and the progress fields of result, which the engine's handlers write
  // and the end of Convert reads.
  std::mutex lock;
  TTerminateInfo ended;
  bool taskEnded = false;
  std::atomic<bool> runEnded = false;
  engine.SetOnTerminate([&](void*, const TTerminateInfo& AInfo) {
    // A negative TaskIndex marks the end of the whole run, which the serving loop waits for; the
    // atomic lets that be checked without the lock.
    if (AInfo.TaskIndex < 0) {
      runEnded = true;
      return;
    }
    const std::lock_guard<std::mutex> guard(lock);
    ended = AInfo;
    taskEnded = true;
  });
  engine.SetOnProgress([&](void*, PProgressInfo AInfo) {
    const std::lock_guard<std::mutex> guard(lock);
    result.ProgressSeen = true;
    result.LastProgress = *AInfo;
  });
  TInputOptions input;
  ResetInputOptions(input);
  const int32_t task = engine.AddTask(AInput, &input);
  if (task < 0) {
    result.Message = "AddTask: " + engine.LastErrMsg();
    return result;
  }
  if (!engine.SetOutputFile(task, AOutput, &ARecord)) {
    result.Message = "SetOutputFile: " + engine.LastErrMsg();
    return result;
  }
  engine.Start(1);
  // Blocks this thread, running the calls queued for it, until the run-end report arrives.
  TMainThreadQueue::Instance().ServeUntil([&] { return runEnded.load(); });
  const std::lock_guard<std::mutex> guard(lock);
  // Checked in order: no task report, an exception, an unfinished task; only a finished task
  // without an exception counts as Ok.
  if (!taskEnded) {
    result.Message = "the task reported no end";
  } else if (ended.Exception) {
    result.Message = "task failed: " + ended.ExceptionMsg;
  } else if (!ended.Finished) {
    result.Message = "task did not finish";
  } else {
    result.Ok = true;
  }
  return result;
}
