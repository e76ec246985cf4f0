// Run control of a task: starting the conversion on a worker thread or the caller's, stopping,
// pausing and resuming it, and reporting its end.
#include "engine/task/FFmpegTask.h"

#include <unistd.h>

#include <chrono>

#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"
#include "core/TextFormat.h"
#include "engine/transcode/TaskFailure.h"
#include "engine/transcode/Transcoder.h"

namespace {

// The unset record returned for indexes that were never given.
template <typename T>
const T& UnsetRecord() {
  // One default-constructed record per type T, built on first use and kept for the program's life,
  // so the reference that InputOptions or OutputOptions hand out for an unset index never dangles.
  static const T record{};
  return record;
}

}  // namespace

TCustomFFmpeg::TCustomFFmpeg(int32_t AMaxFiles) : FMaxFiles(AMaxFiles) {
  if (AMaxFiles < 1 || AMaxFiles > 512)
    RaiseFmt("Invalid max files %d, must be in 1..512", AMaxFiles);
  // The vetting transcoder reaches the task only through its ITaskRun side. The range check above
  // runs first, so no transcoder is built for a rejected AMaxFiles.
  FVetted =
      std::make_unique<TTranscoder>(static_cast<ITaskRun&>(*this), AMaxFiles, TFileAccess::Vet);
}

TCustomFFmpeg::~TCustomFFmpeg() {
  // Stop(true) waits for a running conversion body or a never-started end report, so the thread
  // below has finished its work unless it is the current thread.
  Stop(true);
  if (FThread.joinable()) {
    // Joining a std::thread from itself fails, so when the destructor runs on that thread or on
    // the conversion's worker, the thread is detached instead.
    if (FThread.get_id() == std::this_thread::get_id() ||
        FWorkerId.load() == std::this_thread::get_id())
      FThread.detach();
    else
      FThread.join();
  }
  FRunning.reset();
  FVetted.reset();
}

int TCustomFFmpeg::nb_input_files() const {
  return FVetted->InputCount();
}
int TCustomFFmpeg::nb_output_files() const {
  return FVetted->OutputCount();
}

// Only steps of the requested kind are counted, and a step without a record still takes its index.
// For example, with steps [input A with options, output X, input B without options],
// FindStep(false, 0) gives A, while FindStep(false, 1) reaches B and returns null.
const TCustomFFmpeg::TSetupStep* TCustomFFmpeg::FindStep(bool AOutput, int AIndex) const {
  int seen = 0;
  for (const TSetupStep& step : FSetupSteps) {
    if (step.IsOutput != AOutput)
      continue;
    if (seen++ == AIndex)
      return step.HasOptions ? &step : nullptr;
  }
  return nullptr;
}

const TInputOptions& TCustomFFmpeg::InputOptions(int AIndex) const {
  const TSetupStep* step = FindStep(false, AIndex);
  // The reference points into FSetupSteps, so a later AddInputFile or SetOutputFile that grows the
  // vector may move the record it refers to.
  return step != nullptr ? step->Input : UnsetRecord<TInputOptions>();
}

const TOutputOptions& TCustomFFmpeg::OutputOptions(int AIndex) const {
  const TSetupStep* step = FindStep(true, AIndex);
  return step != nullptr ? step->Output : UnsetRecord<TOutputOptions>();
}

const AVFormatContext* TCustomFFmpeg::InputContext(int AIndex) const {
  return FVetted->InputContext(AIndex);
}

bool TCustomFFmpeg::CustomHook() const {
  return FVetted->CustomHook();
}

bool TCustomFFmpeg::AddInputFile(const std::string& AFileName, TInputOptions* AOptions) {
  FLastErrMsg.clear();
  if (FConverting || FTerminated) {
    FLastErrMsg = "Cannot add an input to a task that has run";
    return false;
  }
  const int index = nb_input_files();
  // The index counts the inputs already vetted. With FMaxFiles 2, the third call fails here before
  // anything is opened.
  if (index >= FMaxFiles) {
    FLastErrMsg = FormatText("max input files %d reached", FMaxFiles);
    return false;
  }
  // The caller's own record is written, so both the copy kept below and the record the caller
  // holds carry the file name.
  if (AOptions && AOptions->FileName.empty())
    AOptions->FileName = AFileName;
  try {
    // Vetting comes first: when it throws, no step is pushed, so only an input that vetting
    // accepted is replayed by OpenFiles.
    FVetted->AddInput(AFileName, AOptions);
    FSetupSteps.push_back({.IsOutput = false,
                           .FileName = AFileName,
                           .HasOptions = AOptions != nullptr,
                           .Input = AOptions ? *AOptions : TInputOptions{},
                           .Output = {}});
    return true;
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
  }
  return false;
}

bool TCustomFFmpeg::SetOutputFile(const std::string& AFileName, TOutputOptions* AOptions) {
  FLastErrMsg.clear();
  if (FConverting || FTerminated) {
    FLastErrMsg = "Cannot add an output to a task that has run";
    return false;
  }
  const int index = nb_output_files();
  if (index >= FMaxFiles) {
    FLastErrMsg = FormatText("max output files %d reached", FMaxFiles);
    return false;
  }
  if (AOptions && AOptions->FileName.empty())
    AOptions->FileName = AFileName;
  try {
    // As for inputs, the output is recorded only after the vetting transcoder accepted it. Only
    // std::exception is caught; any other throw leaves this method.
    FVetted->AddOutput(AFileName, AOptions);
    FSetupSteps.push_back({.IsOutput = true,
                           .FileName = AFileName,
                           .HasOptions = AOptions != nullptr,
                           .Input = {},
                           .Output = AOptions ? *AOptions : TOutputOptions{}});
    return true;
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
  }
  return false;
}

std::string TCustomFFmpeg::FatalMessage() const {
  std::lock_guard<std::mutex> lock(FStateLock);
  return FFatalMessage;
}

TCustomFFmpeg::TEndReason TCustomFFmpeg::EndReason() const {
  std::lock_guard<std::mutex> lock(FStateLock);
  return FEndReason;
}

void TCustomFFmpeg::KeepFatalError(const std::exception& AError) {
  // The first error wins, so an error thrown while closing codecs after a failed transcode does
  // not replace the failure that caused it.
  if (FFatalException)
    return;
  FFatalMessage = AError.what();
  FEndReason = TEndReason{.Cause = TEndCause::Other,
                          .Setting = TRefusedSetting::Unknown,
                          .Problem = TOutputProblem::Unknown};
  // The pointer form of dynamic_cast yields null for any other exception type, which leaves the
  // Other cause set just above.
  if (const auto* failure = dynamic_cast<const TTaskFailure*>(&AError))
    FEndReason = {
        .Cause = failure->Cause, .Setting = failure->Setting, .Problem = failure->Problem};
  FFatalException = true;
}

std::string TCustomFFmpeg::WarningMessage() const {
  std::lock_guard<std::mutex> lock(FStateLock);
  return FWarningMessage;
}

void TCustomFFmpeg::SetVerbose(int AVerbose) {
  FVerbose = AVerbose;
  // The running transcoder is built later and takes FVerbose in OpenFiles, so both values are set
  // here.
  FVetted->Settings().Verbose = AVerbose;
}
int TCustomFFmpeg::Verbose() const {
  return FVerbose;
}

void TCustomFFmpeg::SetPreview(bool AValue) {
  // LockServing keeps the main thread serving its call queue while a worker holds PostHookLock.
  // OnPreviewClose runs with that lock still held.
  auto lock = LockServing(PostHookLock());
  FPreview = AValue;
  if (!AValue && OnPreviewClose)
    OnPreviewClose(this);
}

void TCustomFFmpeg::SetPreviewBitmap(bool AValue) {
  auto lock = LockServing(PostHookLock());
  FPreviewBitmap = AValue;
}

bool TCustomFFmpeg::StartConvert(bool AUseThread, TThreadPriority APriority, bool APaused) {
  if (FConverting || FTerminated)
    return false;
  // Outputs are checked before inputs. EndWithError terminates the task, so it cannot be started
  // again afterwards.
  if (nb_output_files() == 0) {
    EndWithError("At least one output file must be specified");
    return false;
  }
  if (nb_input_files() == 0) {
    EndWithError("At least one input file must be specified");
    return false;
  }
  // Assigning to a joinable std::thread terminates the program, so any thread still held is joined
  // before FThread is reused.
  if (FThread.joinable())
    FThread.join();
  FBroken = false;
  FFinished = false;
  FVerified = false;
  FTerminated = false;
  // Only a worker can be held; a conversion on the caller's thread is never paused.
  FPaused = AUseThread && APaused;
  // The signals are armed before the task counts as converting, so that a Stop seeing it
  // converting also waits for its end.
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    FStopDone = false;
  }
  FHasThread = AUseThread;
  // The +1 here is balanced by the -1 in ReportEnd, which every RunConversion reaches.
  ChangeRunningTaskCount(1);
  FConverting = true;
  if (!AUseThread) {
    FWorkerId = std::this_thread::get_id();
    // On the caller's thread the whole body runs here, including OnTerminate, before false is
    // returned.
    RunConversion();
    return false;
  }
  FThread = std::thread([this, APriority] {
    FWorkerId = std::this_thread::get_id();
    ApplyThreadPriority(APriority);
    RunConversion();
  });
  return true;
}

void TCustomFFmpeg::EndWithError(const std::string& AMessage) {
  TFFLogger::Instance().Log(this, llQuiet, AMessage);
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    KeepFatalError(FFmpegException(AMessage));
  }
  // Marking the task as converting and counting it keeps ReportEnd's decrement balanced. FStopDone
  // keeps its value, so a later Stop(true) does not wait.
  FConverting = true;  // ReportEnd clears it; the task counts as run
  ChangeRunningTaskCount(1);
  ReportEnd();
}

void TCustomFFmpeg::RunConversion() {
  FFinished = false;
  // Each step is wrapped separately, so a failing step does not skip the closing and freeing after
  // it. Every error is logged, but only the first is kept.
  auto guarded = [this](const auto& AStep) {
    try {
      AStep();
    } catch (const std::exception& e) {
      TFFLogger::Instance().Log(this, llQuiet, e.what());
      std::lock_guard<std::mutex> lock(FStateLock);
      KeepFatalError(e);
    } catch (...) {
      TFFLogger::Instance().Log(this, llQuiet, "Unknown error");
      std::lock_guard<std::mutex> lock(FStateLock);
      KeepFatalError(FFmpegException("Unknown error"));
    }
  };
  guarded([this] {
    OpenFiles();
    FRunning->Transcode();
    // FBroken set by Stop means the loop was cut short: the task is stopped, not finished, and the
    // output checks are skipped.
    FFinished = !FBroken.load();
    if (!FFinished)
      return;
    FOutputChecks = FRunning->OutputChecks();
    const std::string warning = FRunning->InputShortfalls();
    if (!warning.empty())
      TFFLogger::Instance().Log(this, llWarning, warning);
    std::lock_guard<std::mutex> lock(FStateLock);
    FWarningMessage = warning;
  });
  // This covers an error thrown after FFinished was set above, for instance while reading the
  // output checks.
  if (FFatalException)
    FFinished = false;
  // FRunning stays null when OpenFiles threw, since it is assigned only after every step
  // succeeded; then there is nothing to close.
  if (FRunning) {
    guarded([this] { FRunning->CloseEncoders(); });
    guarded([this] { FRunning->CloseDecoders(); });
    // A failed run's outputs are unfinished: their part files go instead of taking the final
    // names. A stopped run keeps what it wrote.
    if (FFatalException)
      TellRemovedOutputs(FRunning->DiscardUnfinishedOutputs());
    guarded([this] { FRunning->FreeResources(); });
  }
  // The outputs are closed now: check what the task made before calling it finished.
  guarded([this] { VerifyOutputs(); });
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    if (!FFatalException)
      FEndReason.Cause = FFinished ? TEndCause::Finished : TEndCause::Stopped;
  }
  // The end is reported before FStopDone is set, so Stop(true) returns only after OnTerminate has
  // run.
  ReportEnd();
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    FStopDone = true;
  }
  // This wakes WaitFor and WaitWhilePaused on other threads; a main-thread waiter polls instead.
  FStateChanged.notify_all();
}

void TCustomFFmpeg::OpenFiles() {
  auto running =
      std::make_unique<TTranscoder>(static_cast<ITaskRun&>(*this), FMaxFiles, TFileAccess::Open);
  running->Settings().Verbose = FVerbose;
  for (TSetupStep& step : FSetupSteps) {
    if (step.IsOutput) {
      running->AddOutput(step.FileName, step.HasOptions ? &step.Output : nullptr);
      continue;
    }
    try {
      // A TTaskFailure is rethrown as it is, keeping its own cause, before the more general clause
      // can recast it as InputUnreadable. Errors from outputs pass unchanged.
      running->AddInput(step.FileName, step.HasOptions ? &step.Input : nullptr);
    } catch (const TTaskFailure&) {
      throw;
    } catch (const FFmpegException& e) {
      // The input vetted when it was added cannot be opened now (gone, changed, unreadable).
      throw TTaskFailure(TEndCause::InputUnreadable, e.what());
    }
  }
  // A partly opened transcoder is dropped with the local when a step throws.
  FRunning = std::move(running);
}

void TCustomFFmpeg::TellRemovedOutputs(const std::vector<std::string>& ANames) {
  if (ANames.empty())
    return;
  std::string names;
  for (const std::string& name : ANames)
    names += (names.empty() ? "" : ", ") + name;
  const std::string text =
      FormatText("the unfinished output%s %s %s removed", ANames.size() == 1 ? "" : "s",
                 names.c_str(), ANames.size() == 1 ? "was" : "were");
  TFFLogger::Instance().Log(this, llInfo, text);
  std::lock_guard<std::mutex> lock(FStateLock);
  FFatalMessage += " (" + text + ")";
}

void TCustomFFmpeg::VerifyOutputs() {
  FVerified = false;
  if (!FFinished || FFatalException || !OnVerifyOutput || FOutputChecks.empty())
    return;
  std::string failure;
  // Every output is checked even after a difference is found, but only the first difference
  // becomes the message.
  for (const TOutputCheck& check : FOutputChecks) {
    const std::string difference = OnVerifyOutput(check);
    if (difference.empty())
      continue;
    if (failure.empty())
      failure = difference;
  }
  if (failure.empty()) {
    FVerified = true;
    return;
  }
  // An output that does not hold what was converted is not left under its name as if it
  // were finished; neither are the others of the failed task.
  FFinished = false;
  std::vector<std::string> removed;
  // All checked outputs are unlinked, not only the one that differed. With two outputs and both
  // removed, the message ends " (the outputs were removed)".
  for (const TOutputCheck& check : FOutputChecks)
    if (unlink(check.FileName.c_str()) == 0)
      removed.push_back(check.FileName);
  failure += removed.empty()
                 ? " (the file was kept)"
                 : FormatText(" (the output%s removed)", removed.size() == 1 ? " was" : "s were");
  // The throw is caught by the guard in RunConversion, which keeps it as the task's fatal error.
  throw TTaskFailure(TEndCause::OutputCheckFailed, failure);
}

void TCustomFFmpeg::ReportEnd() {
  // Terminated goes up before converting goes down: a Stop in between must not take the task
  // for one that never started and report its end a second time.
  FTerminated = true;
  FConverting = false;
  FHasThread = false;
  // This decrement balances the increment made by StartConvert, EndWithError or
  // ReportEndNeverStarted.
  ChangeRunningTaskCount(-1);
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    FPaused = false;
  }
  // OnTerminate runs last, with the state final and no lock held, on whichever thread called
  // ReportEnd.
  if (OnTerminate)
    OnTerminate(this);
}

void TCustomFFmpeg::WaitFor(bool TCustomFFmpeg::*ASignal) {
  const bool main = TMainThreadQueue::IsMainThread();
  std::unique_lock<std::mutex> lock(FStateLock);
  while (!(this->*ASignal)) {
    // The main thread must not block, since a worker may be waiting for a call to run there. It
    // serves the queue in 20 ms slices with the lock released.
    if (main) {
      lock.unlock();
      TMainThreadQueue::Instance().CheckSynchronize(20);
      lock.lock();
    } else {
      // The 20 ms timeout means a notification missed between the check and the wait delays the
      // waiter by at most that long.
      FStateChanged.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
}

void TCustomFFmpeg::Stop(bool AWaitFor) {
  // Called on the worker, for example from a notification, waiting would never end: the body that
  // sets FStopDone runs on this same thread.
  const bool onWorker = FWorkerId.load() == std::this_thread::get_id();
  if (FConverting) {
    FBroken = true;
    {
      std::lock_guard<std::mutex> lock(FStateLock);
      FPaused = false;
    }
    // Clearing the pause and notifying wakes a worker held in WaitWhilePaused; its predicate also
    // sees FBroken.
    FStateChanged.notify_all();
    if (AWaitFor && !onWorker)
      WaitFor(&TCustomFFmpeg::FStopDone);
    return;
  }
  if (FTerminated)
    return;
  // Never started: the end is reported from a helper thread.
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    // A true FTerminateDone means no helper is running. Clearing it under the lock lets only one
    // caller start the helper; others just wait for it.
    if (FTerminateDone) {
      FTerminateDone = false;
      start = true;
    }
  }
  if (start) {
    if (FThread.joinable())
      FThread.join();
    FThread = std::thread([this] {
      ReportEndNeverStarted();
      {
        std::lock_guard<std::mutex> lock(FStateLock);
        FTerminateDone = true;
      }
      FStateChanged.notify_all();
    });
  }
  if (AWaitFor)
    WaitFor(&TCustomFFmpeg::FTerminateDone);
}

void TCustomFFmpeg::ReportEndNeverStarted() {
  // Like EndWithError, the task is counted and marked as converting only so that ReportEnd can
  // balance it. No fatal error is kept, and the cause is NotStarted.
  FFinished = false;
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    FEndReason.Cause = TEndCause::NotStarted;
  }
  FConverting = true;  // balanced by ReportEnd
  ChangeRunningTaskCount(1);
  ReportEnd();
}

void TCustomFFmpeg::Pause() {
  // A run on the caller's thread is never paused, since no other thread would be free to resume
  // it.
  if (!FConverting || !FHasThread)
    return;
  std::lock_guard<std::mutex> lock(FStateLock);
  FPaused = true;
}

void TCustomFFmpeg::Resume() {
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    FPaused = false;
  }
  FStateChanged.notify_all();
}

void TCustomFFmpeg::WaitWhilePaused() {
  // This unlocked read of the atomic spares the lock on every packet. The wait also ends on
  // FBroken, so Stop releases a paused worker.
  if (!FPaused)
    return;
  std::unique_lock<std::mutex> lock(FStateLock);
  FStateChanged.wait(lock, [this] { return !FPaused || FBroken; });
}

TFFmpeg::TFFmpeg(int32_t AMaxFiles) : TCustomFFmpeg(AMaxFiles) {}

TFFmpeg::~TFFmpeg() = default;

TAVProbe* TFFmpeg::InputProbe(int AIndex) const {
  // FProbes may be shorter than the input count, so an index that was never set yields null.
  if (AIndex < 0 || AIndex >= static_cast<int>(FProbes.size()))
    return nullptr;
  return FProbes[AIndex].get();
}

void TFFmpeg::SetInputProbe(int AIndex, std::unique_ptr<TAVProbe> AProbe) {
  // Indexes outside 0..FMaxFiles-1 are ignored. On an empty vector, SetInputProbe(3, p) grows it
  // to 4 entries, leaving indexes 0 to 2 null.
  if (AIndex < 0 || AIndex >= FMaxFiles)
    return;
  if (static_cast<int>(FProbes.size()) <= AIndex)
    FProbes.resize(AIndex + 1);
  FProbes[AIndex] = std::move(AProbe);
}
