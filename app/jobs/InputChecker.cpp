// The workers that check files being added.
#include "app/jobs/InputChecker.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"
#include "probe/AVProbe.h"
#include "profiles/ProfileParameters.h"

namespace {

// How far the workers may run ahead of the results taken: enough to keep them busy, few enough
// that a cancelled operation stops soon.
constexpr size_t kLookAhead = 16;

}  // namespace

TInputChecker::TInputChecker(std::vector<std::string> APaths, const TOutputOptions& ARecord,
                             std::string AScratchFolder, std::string AExtension, int AThreads)
    : FPaths(std::move(APaths)),
      FRecord(ARecord),
      FScratchFolder(std::move(AScratchFolder)),
      FExtension(std::move(AExtension)),
      FResults(FPaths.size()) {
  const int workers =
      static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(1, AThreads)), FPaths.size()));
  FRunning = workers;
  for (int i = 0; i < workers; ++i)
    FWorkers.emplace_back([this, i] { Work(i); });
}

TInputChecker::~TInputChecker() {
  {
    const std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
  }
  FChanged.notify_all();
  const auto ended = [this] {
    const std::lock_guard<std::mutex> lock(FLock);
    return FRunning == 0;
  };
  if (TMainThreadQueue::IsMainThread())
    TMainThreadQueue::Instance().ServeUntil(ended, 10);
  for (std::thread& worker : FWorkers)
    worker.join();
}

std::optional<TCheckedInput> TInputChecker::Next(int ATimeoutMs) {
  std::unique_lock<std::mutex> lock(FLock);
  if (FTaken >= FPaths.size() ||
      !FChanged.wait_for(lock, std::chrono::milliseconds(ATimeoutMs),
                         [this] { return FResults[FTaken].has_value(); }))
    return std::nullopt;
  TCheckedInput result = std::move(*FResults[FTaken]);
  FResults[FTaken].reset();
  ++FTaken;
  lock.unlock();
  FChanged.notify_all();
  return result;
}

void TInputChecker::Work(int AWorker) {
  {
    // The worker's own engine component: its tasks never meet the window's.
    TFFEngine engine;
    const std::string vetting = FScratchFolder + "/vetting" + std::to_string(AWorker) + FExtension;
    for (;;) {
      size_t index = 0;
      {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [this] {
          return FStopping || FNext >= FPaths.size() || FNext < FTaken + kLookAhead;
        });
        if (FStopping || FNext >= FPaths.size())
          break;
        index = FNext++;
      }
      TCheckedInput result = Check(FPaths[index], engine, vetting);
      {
        const std::lock_guard<std::mutex> lock(FLock);
        FResults[index] = std::move(result);
      }
      FChanged.notify_all();
    }
  }
  {
    const std::lock_guard<std::mutex> lock(FLock);
    --FRunning;
  }
  FChanged.notify_all();
}

TCheckedInput TInputChecker::Check(const std::string& APath, TFFEngine& AEngine,
                                   const std::string& AVettingPath) const {
  using TOutcome = TCheckedInput::TOutcome;
  TCheckedInput result;
  result.Input.Path = APath;
  if (!PathExists(APath))
    return result;
  TInputOptions input;
  ResetInputOptions(input);
  const int32_t task = AEngine.AddTask(APath, &input);
  if (task < 0) {
    // The probe tells a file to skip (not media) from one the engine fails on.
    const std::string openError = AEngine.LastErrMsg();
    TAVProbe probe;
    bool readable = false;
    try {
      readable = probe.LoadFile(APath, "");
    } catch (const std::exception& e) {
      result.Error = e.what();
    }
    result.Outcome = readable ? TOutcome::OpenFailed : TOutcome::Unreadable;
    if (readable)
      result.Error = openError;
    else if (result.Error.empty())
      result.Error = probe.LastErrMsg();
    // A file whose content a container format recognises is media that is damaged (cut short,
    // say), which the user is told of, not a file of another kind to pass over.
    if (!readable) {
      const std::string container = RecognisedContainer(APath);
      if (!container.empty()) {
        result.Outcome = TOutcome::Damaged;
        result.Error = "recognised as " + container + " but cannot be read: " + result.Error;
      }
    }
    return result;
  }
  if (TAVProbe* probe = AEngine.TaskAVProbe(task, 0)) {
    result.Input.DurationUs = probe->FileStreamInfo().Duration;
    result.Input.SizeBytes = probe->FileSize();
    result.InfoText = probe->FileInfoText();
  }
  TOutputOptions record = FRecord;
  const bool accepted = AEngine.SetOutputFile(task, AVettingPath, &record);
  result.Outcome = accepted ? TOutcome::Accepted : TOutcome::Refused;
  if (!accepted)
    result.Error = AEngine.LastErrMsg();
  AEngine.ClearTasks();
  return result;
}
