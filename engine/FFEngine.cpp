// The engine component: task list, scheduling over worker threads, stop/pause/resume, events.
#include "engine/FFEngine.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "core/MainThreadQueue.h"
#include "engine/task/OutputVerifier.h"
#include "probe/AVProbe.h"

namespace {

// Components whose event handler runs on this thread right now (innermost last).
thread_local std::vector<const TFFEngine*> tlsHandlerOwners;

// Marks this thread as running one of the engine's handlers while the scope lives; InHandlerOf
// reads the mark to refuse ClearTasks and to keep Stop from waiting on itself.
class THandlerScope {
 public:
  explicit THandlerScope(const TFFEngine* AOwner) { tlsHandlerOwners.push_back(AOwner); }
  ~THandlerScope() { tlsHandlerOwners.pop_back(); }
  THandlerScope(const THandlerScope&) = delete;
  THandlerScope& operator=(const THandlerScope&) = delete;
};

// Searches the whole stack, so nested handlers of several components are all found.
bool InHandlerOf(const TFFEngine* AOwner) {
  return std::find(tlsHandlerOwners.begin(), tlsHandlerOwners.end(), AOwner) !=
         tlsHandlerOwners.end();
}

// Runs ACall on the main thread when asked to and not already there; the caller waits.
void CallMarshalled(bool AInMainThread, const std::function<void()>& ACall) {
  // On a worker the call is queued and the worker blocks until the main thread has run it, so
  // references the call captures stay valid.
  if (AInMainThread && !TMainThreadQueue::IsMainThread()) {
    TMainThreadQueue::Instance().Synchronize(ACall);
  } else {
    ACall();
  }
}

}  // namespace

TFFEngine::TFFEngine()
    : TFFBaseComponent(kEngineLibraries), FAVProbe(std::make_unique<TAVProbe>()) {}

TFFEngine::~TFFEngine() {
  // The owner may be inside Stop's wait on another path; make sure the run is over first.
  try {
    // Only a run that has not ended needs stopping; after EndRun FTerminated is set while FWorking
    // stays true until ClearTasks.
    if (FWorking.load() && !FTerminated.load())
      Stop(true);
  } catch (const std::exception& e) {
    TFFLogger::Instance().LogFmt(this, llError, "engine stop on destruction: %s", e.what());
  }
  // Waits until every event thread has ended and joins it before the members those threads use go
  // away.
  JoinEventThreads();
  // No event may be in progress when the locks go away.
  { auto l = LockServing(FHookLock); }
  { auto l = LockServing(FPreviewLock); }
  { auto l = LockServing(FProgressLock); }
  { auto l = LockServing(FTerminateLock); }
  // From here on task notifications (a never-started task reports its end when destroyed) are
  // ignored.
  FDestroying = true;
  FWorking = false;
  {
    auto lock = LockServing(PostHookLock());
    // Previewers are dropped under PostHookLock, so no paint runs while they are freed.
    FPreviewers.clear();
  }
  // A task that reports its end while being destroyed reaches TaskEnded, which with FDestroying
  // set only looks for a previewer, already cleared above.
  FTasks.clear();
  FAVProbe.reset();
}

// --- Task list ---

void TFFEngine::CheckWorking(const char* AName) const {
  // FWorking stays true from Start until ClearTasks, so list changes are also refused after a
  // finished run until the list is cleared.
  if (FWorking.load())
    throw FFmpegException(FormatText("Cannot %s while working.", AName));
}

TFFmpeg* TFFEngine::TaskAt(int32_t ATaskIndex) const {
  // Indexes out of range, negative ones included, give null rather than an exception.
  if (ATaskIndex < 0 || ATaskIndex >= static_cast<int32_t>(FTasks.size()))
    return nullptr;
  return FTasks[static_cast<size_t>(ATaskIndex)].get();
}

int32_t TFFEngine::IndexOf(const TCustomFFmpeg* ATask) const {
  for (size_t i = 0; i < FTasks.size(); ++i) {
    if (FTasks[i].get() == ATask)
      return static_cast<int32_t>(i);
  }
  // -1 when the task is not in the list.
  return -1;
}

int32_t TFFEngine::TasksCount() const {
  return static_cast<int32_t>(FTasks.size());
}

bool TFFEngine::CheckLibraries() {
  // Checked in this order, and the first library missing names the error; avDevice and lbSDL are
  // not required here.
  static const std::pair<TLibrary, const char*> kNames[] = {
      {avCodec, "LibAVCodec not loaded."},   {avFilter, "LibAVFilter not loaded."},
      {avFormat, "LibAVFormat not loaded."}, {avUtil, "LibAVUtil not loaded."},
      {swScale, "LibSwScale not loaded."},   {myUtil, "MyUtil not loaded."}};
  const TFFmpegLoader& loader = TFFmpegLoader::Instance();
  for (const auto& [lib, text] : kNames) {
    if (!loader.Loaded(lib)) {
      FLastErrMsg = text;
      return false;
    }
  }
  return true;
}

void TFFEngine::BindProbe(TFFmpeg* ATask, int AFileIndex) {
  auto probe = std::make_unique<TAVProbe>();
  // The probe reads the task's description of the input, which the task owns for its life.
  probe->SetFileHandle(const_cast<AVFormatContext*>(ATask->InputContext(AFileIndex)));
  ATask->SetInputProbe(AFileIndex, std::move(probe));
}

void TFFEngine::Connect(TFFmpeg* ATask) {
  ATask->OnProgress = [this](TCustomFFmpeg* ASender, const TProgressInfo& AInfo) {
    TaskProgress(ASender, AInfo);
  };
  // Every task callback goes through the engine, which adds the task's index and applies the
  // engine's locks and handlers.
  ATask->OnTerminate = [this](TCustomFFmpeg* ASender) { TaskEnded(ASender); };
  ATask->OnCustomHook = [this](TCustomFFmpeg* ASender, THookInfo& AInfo) {
    TaskCustomHook(ASender, AInfo);
  };
  ATask->OnPreviewBitmap = [this](TCustomFFmpeg* ASender, const TPreviewInfo& AInfo) {
    TaskPreviewBitmap(ASender, AInfo);
  };
  ATask->OnPreviewPaint = [this](TCustomFFmpeg* ASender, const TRGBBitmap& ABitmap, int64_t APts) {
    return TaskPreviewPaint(ASender, ABitmap, APts);
  };
  // Under PostHookLock already (the task's SetPreview).
  ATask->OnPreviewClose = [this](TCustomFFmpeg* ASender) { FreePreviewer(ASender, true); };
  // Output checking needs no engine state, so this callback captures nothing.
  ATask->OnVerifyOutput = [](const TOutputCheck& ACheck) { return VerifyOutput(ACheck); };
}

int32_t TFFEngine::AddTask(const std::string& AFileName, PInputOptions AOptions) {
  CheckWorking("AddTask");
  if (!CheckLibraries())
    return -1;
  try {
    // The unique pointer owns the task until it is pushed, so a failed or throwing add discards
    // it.
    auto task = std::make_unique<TFFmpeg>(CustomMaxFiles);
    // Current engine settings are copied into the task; later SetPreview and SetPreviewBitmap
    // calls reach it through the list.
    task->SetVerbose(Verbose);
    task->SetPreview(FPreview);
    task->SetPreviewBitmap(FPreviewBitmap);
    if (!task->AddInputFile(AFileName, AOptions)) {
      FLastErrMsg = task->LastErrMsg();
      return -1;
    }
    BindProbe(task.get(), 0);
    Connect(task.get());
    FTasks.push_back(std::move(task));
    // Index of the new task: the first task added gets 0, the next gets 1.
    return static_cast<int32_t>(FTasks.size()) - 1;
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return -1;
  }
}

int32_t TFFEngine::AddTask(const std::string& AFileName, const std::string& AExtOptions) {
  CheckWorking("AddTask");
  // The text becomes a local option record whose address is valid only for the inner call.
  TInputOptions options = InputOptionsFromText(AExtOptions);
  return AddTask(AFileName, &options);
}

bool TFFEngine::AddInputFile(int32_t ATaskIndex, const std::string& AFileName,
                             PInputOptions AOptions) {
  CheckWorking("AddInputFile");
  TFFmpeg* task = TaskAt(ATaskIndex);
  if (task == nullptr) {
    FLastErrMsg = FormatText("invalid task index %d", ATaskIndex);
    return false;
  }
  try {
    if (!task->AddInputFile(AFileName, AOptions)) {
      FLastErrMsg = task->LastErrMsg();
      return false;
    }
    // The new input is the task's last file, e.g. index 1 after a second AddInputFile.
    BindProbe(task, task->nb_input_files() - 1);
    return true;
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return false;
  }
}

bool TFFEngine::AddInputFile(int32_t ATaskIndex, const std::string& AFileName,
                             const std::string& AExtOptions) {
  CheckWorking("AddInputFile");
  TInputOptions options = InputOptionsFromText(AExtOptions);
  return AddInputFile(ATaskIndex, AFileName, &options);
}

bool TFFEngine::SetOutputFile(int32_t ATaskIndex, const std::string& AFileName,
                              POutputOptions AOptions) {
  CheckWorking("SetOutputFile");
  TFFmpeg* task = TaskAt(ATaskIndex);
  if (task == nullptr) {
    FLastErrMsg = FormatText("invalid task index %d", ATaskIndex);
    return false;
  }
  try {
    if (!task->SetOutputFile(AFileName, AOptions)) {
      FLastErrMsg = task->LastErrMsg();
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    FLastErrMsg = e.what();
    return false;
  }
}

bool TFFEngine::SetOutputFile(int32_t ATaskIndex, const std::string& AFileName,
                              const std::string& AExtOptions) {
  CheckWorking("SetOutputFile");
  TOutputOptions options = OutputOptionsFromText(AExtOptions);
  return SetOutputFile(ATaskIndex, AFileName, &options);
}

void TFFEngine::RemoveTask(int32_t ATaskIndex) {
  CheckWorking("RemoveTask");
  // An unknown index is ignored without an error; later tasks shift down by one index.
  if (TaskAt(ATaskIndex) == nullptr)
    return;
  // Outside a run the task's end is no event: destroying it reports to nobody.
  FTasks.erase(FTasks.begin() + ATaskIndex);
}

void TFFEngine::Exchange(int32_t ATaskIndex1, int32_t ATaskIndex2) {
  CheckWorking("Exchange");
  // Both indexes must be valid, or nothing happens.
  if (TaskAt(ATaskIndex1) == nullptr || TaskAt(ATaskIndex2) == nullptr)
    return;
  std::swap(FTasks[static_cast<size_t>(ATaskIndex1)], FTasks[static_cast<size_t>(ATaskIndex2)]);
}

void TFFEngine::ClearTasks() {
  // Refused during a live run and from inside any of this engine's handlers on this thread.
  if ((FWorking.load() && !FTerminated.load()) || InHandlerOf(this)) {
    throw FFmpegException("Cannot ClearTasks while working.");
  }
  {
    // A worker may still be leaving its end report; the lock waits for it to let go.
    auto lock = LockServing(FTerminateLock);
    // Besides the destructor, only this clears FWorking, which opens the list to changes again.
    FWorking = false;
    FCompleteTasks = 0;
    FCurrentTask = -1;
    FPendingTasks = 0;
    FTerminated = false;
    FThreadMode = false;
  }
  // Each task's destructor waits for its worker thread to leave.
  FTasks.clear();
  FLastErrMsg.clear();
  // Reap the event threads of the last run that have ended.
  std::lock_guard<std::mutex> g(FEventLock);
  // Threads still running are kept for a later reap or for the destructor's join.
  auto done = std::stable_partition(FEventThreads.begin(), FEventThreads.end(),
                                    [](const TEventThread& t) { return !t.Done->load(); });
  for (auto it = done; it != FEventThreads.end(); ++it)
    it->Thread.join();
  FEventThreads.erase(done, FEventThreads.end());
}

TAVProbe* TFFEngine::TaskAVProbe(int32_t ATaskIndex, int32_t AFileIndex) const {
  TFFmpeg* task = TaskAt(ATaskIndex);
  // Null for a bad task index or for a file index outside 0 .. nb_input_files()-1.
  if (task == nullptr || AFileIndex < 0 || AFileIndex >= task->nb_input_files())
    return nullptr;
  return task->InputProbe(AFileIndex);
}

// --- Properties ---

void TFFEngine::SetProgressInterval(int32_t AValue) {
  // Values at or below 100 become 100, e.g. 50 -> 100, while 250 stays 250; milliseconds, turned
  // into microseconds in StartNext.
  FProgressInterval = AValue <= 100 ? 100 : AValue;
}

void TFFEngine::SetPreview(bool AValue) {
  FPreview = AValue;
  // Applied to every listed task and remembered for tasks added later.
  for (auto& task : FTasks)
    task->SetPreview(AValue);
}

void TFFEngine::SetPreviewBitmap(bool AValue) {
  FPreviewBitmap = AValue;
  for (auto& task : FTasks)
    task->SetPreviewBitmap(AValue);
}

void TFFEngine::SetPreviewWindowFactory(TPreviewWindowFactory AFactory) {
  // Refused while working, as the list changes are.
  CheckWorking("SetPreviewWindowFactory");
  FPreviewWindowFactory = std::move(AFactory);
}

void TFFEngine::SetOnProgress(TProgressEvent AHandler) {
  // Setters and the event paths meet on FHandlerLock; each event copies the handler under it and
  // calls the copy outside it.
  std::lock_guard<std::mutex> g(FHandlerLock);
  FOnProgress = std::move(AHandler);
}

void TFFEngine::SetOnPreviewBitmap(TPreviewBitmapEvent AHandler) {
  std::lock_guard<std::mutex> g(FHandlerLock);
  FOnPreviewBitmap = std::move(AHandler);
}

void TFFEngine::SetOnCustomHook(TCustomHookEvent AHandler) {
  std::lock_guard<std::mutex> g(FHandlerLock);
  FOnCustomHook = std::move(AHandler);
}

void TFFEngine::SetOnTerminate(TTerminateEvent AHandler) {
  std::lock_guard<std::mutex> g(FHandlerLock);
  FOnTerminate = std::move(AHandler);
}

// --- Run control ---

void TFFEngine::Start(int32_t AThreadCount) {
  CheckWorking("StartTask");
  {
    auto lock = LockServing(FTerminateLock);
    // Run counters are reset under the same lock that the end reports take.
    FCompleteTasks = 0;
    FCurrentTask = 0;
    FPendingTasks = TasksCount();
    FTerminated = false;
    // A count of 0 or less selects the non-thread mode, where StartNext starts tasks in turn until
    // none is pending.
    FThreadMode = AThreadCount > 0;
    // The priority is fixed for the whole run, even if ThreadPriority changes later.
    FRunPriority = ThreadPriority;
    FPaused = false;
    FWorking = true;
    if (FTasks.empty()) {
      // An empty list still ends the run, so the final OnTerminate with TaskIndex -1 is delivered.
      EndRun();
      return;
    }
  }
  if (!FThreadMode.load()) {
    while (StartNext()) {
    }
    return;
  }
  // At most AThreadCount tasks start here; each task's end starts the next one in TaskEnded, so
  // with 5 tasks and 2 threads, 2 start here and 3 later.
  for (int32_t i = 0; i < AThreadCount; ++i) {
    if (!StartNext())
      break;
  }
}

bool TFFEngine::StartNext() {
  auto lock = LockServing(FTerminateLock);
  // False ends Start's loop once every task has been handed out or Stop has cleared the count.
  if (FPendingTasks <= 0)
    return false;
  --FPendingTasks;
  TFFmpeg* task = FTasks[static_cast<size_t>(FCurrentTask)].get();
  // Counted before the start: a task that fails at once reports its end (and may take the
  // next task) from inside StartConvert.
  ++FCurrentTask;
  // Milliseconds to microseconds, e.g. 500 -> 500000.
  task->ProgressInterval = static_cast<int64_t>(FProgressInterval.load()) * 1000;
  if (FThreadMode.load()) {
    // Only creates the worker; the lock makes the start of the next task one step.
    task->StartConvert(true, FRunPriority, FPaused.load());
    return true;
  }
  // Released before the task runs, since its end report takes the same lock.
  lock.unlock();
  task->StartConvert(false, FRunPriority);
  return true;
}

void TFFEngine::Pause() {
  {
    auto lock = LockServing(FTerminateLock);
    // Recorded so that tasks started later in the run receive the pause too.
    FPaused = true;
  }
  for (auto& task : FTasks)
    task->Pause();
}

void TFFEngine::Resume() {
  {
    auto lock = LockServing(FTerminateLock);
    FPaused = false;
  }
  for (auto& task : FTasks)
    task->Resume();
}

void TFFEngine::Stop(bool AWaitFor) {
  if (!FWorking.load())
    return;
  {
    auto lock = LockServing(FTerminateLock);
    // No further task starts; the tasks already running are stopped below.
    FPendingTasks = 0;
  }
  // A handler of ours on this thread holds up a task (or holds the terminate lock that the end
  // reports need): waiting here could never end.
  const bool wait = AWaitFor && !InHandlerOf(this);
  // Stop goes to every task in the list, whether it is running or not.
  for (auto& task : FTasks)
    task->Stop(wait);
}

// --- Ending tasks and the run ---

void TFFEngine::TaskEnded(TCustomFFmpeg* ATask) {
  // The window goes with the end of its task, before the end is reported.
  FreePreviewer(ATask, false);
  // Outside a run (a never-started task being destroyed) the end is no event.
  if (FDestroying.load() || !FWorking.load())
    return;
  // The terminate lock makes filling FTerminateInfo, counting the end and starting the next task
  // one step.
  auto lock = LockServing(FTerminateLock);
  bool assigned = false;
  {
    std::lock_guard<std::mutex> g(FHandlerLock);
    assigned = static_cast<bool>(FOnTerminate);
  }
  if (assigned) {
    // The record is filled only when a handler is set; the counting below happens either way.
    FTerminateInfo.TaskIndex = IndexOf(ATask);
    FTerminateInfo.Finished = ATask->Finished();
    FTerminateInfo.Exception = ATask->FatalException();
    // The message is kept only when the task ended by an exception, and the warning only when it
    // finished.
    FTerminateInfo.ExceptionMsg = FTerminateInfo.Exception ? ATask->FatalMessage() : "";
    FTerminateInfo.Verified = ATask->Verified();
    const TCustomFFmpeg::TEndReason reason = ATask->EndReason();
    FTerminateInfo.Cause = reason.Cause;
    FTerminateInfo.RefusedSetting = reason.Setting;
    FTerminateInfo.OutputProblem = reason.Problem;
    FTerminateInfo.WarningMsg = FTerminateInfo.Finished ? ATask->WarningMessage() : "";
    DeliverTerminate(FTerminateInfo, false);
  }
  ++FCompleteTasks;
  // The run ends when no task is pending and every listed task has reported; with 3 tasks, the
  // third end makes FCompleteTasks 3 and calls EndRun.
  if (FPendingTasks <= 0) {
    if (FCompleteTasks >= TasksCount())
      EndRun();
  } else if (FThreadMode.load()) {
    // In thread mode the freed slot takes the next pending task; in the other mode Start's loop
    // does that.
    StartNext();
  }
}

void TFFEngine::EndRun() {
  // Keeps the final event to one per run, even if EndRun is reached twice.
  if (FTerminated.load())
    return;
  // Set first, so that a final handler may already clear the list.
  FTerminated = true;
  bool assigned = false;
  {
    std::lock_guard<std::mutex> g(FHandlerLock);
    assigned = static_cast<bool>(FOnTerminate);
  }
  if (!assigned)
    return;
  // The final record carries TaskIndex -1 and neutral values, so handlers can tell it from a
  // task's end.
  FTerminateInfo.TaskIndex = -1;
  FTerminateInfo.Finished = true;
  FTerminateInfo.Exception = false;
  FTerminateInfo.ExceptionMsg.clear();
  FTerminateInfo.Verified = false;
  FTerminateInfo.Cause = TEndCause::Finished;
  FTerminateInfo.RefusedSetting = TRefusedSetting::Unknown;
  FTerminateInfo.OutputProblem = TOutputProblem::Unknown;
  FTerminateInfo.WarningMsg.clear();
  DeliverTerminate(FTerminateInfo, true);
}

void TFFEngine::DeliverTerminate(const TTerminateInfo& AInfo, bool AFinal) {
  TTerminateEvent handler;
  {
    std::lock_guard<std::mutex> g(FHandlerLock);
    handler = FOnTerminate;
  }
  if (!handler)
    return;
  // In the non-thread mode the handler runs on the reporting thread while the terminate lock is
  // held.
  if (!FThreadMode.load()) {
    // The end report must go on whatever the handler does.
    try {
      THandlerScope scope(this);
      handler(this, AInfo);
    } catch (const std::exception& e) {
      TFFLogger::Instance().LogFmt(this, llError, "OnTerminate handler failed: %s", e.what());
    } catch (...) {
      TFFLogger::Instance().Log(this, llError, "OnTerminate handler failed");
    }
    return;
  }
  // The event thread gets its own copies of the record and the handler.
  SpawnEventThread(
      [this, handler, info = AInfo, AFinal]() {
        if (AFinal) {
          // The final event follows every task event of the run.
          std::unique_lock<std::mutex> l(FEventLock);
          // Task events raise FTaskEventsBusy before their thread starts, so this waits for every
          // task event spawned earlier.
          FEventDone.wait(l, [this] { return FTaskEventsBusy == 0; });
        }
        THandlerScope scope(this);
        handler(this, info);
      },
      !AFinal);
}

void TFFEngine::SpawnEventThread(std::function<void()> ABody, bool ATaskEvent) {
  // The flag is shared with the thread, so the list can see that the thread has ended without
  // joining it.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> g(FEventLock);
  // Reap the threads that have ended.
  auto ended = std::stable_partition(FEventThreads.begin(), FEventThreads.end(),
                                     [](const TEventThread& t) { return !t.Done->load(); });
  for (auto it = ended; it != FEventThreads.end(); ++it)
    it->Thread.join();
  FEventThreads.erase(ended, FEventThreads.end());
  if (ATaskEvent)
    ++FTaskEventsBusy;
  TEventThread entry;
  entry.Done = done;
  // A handler's exception is logged and ends only that event thread.
  entry.Thread = std::thread([this, body = std::move(ABody), done, ATaskEvent]() {
    try {
      body();
    } catch (const std::exception& e) {
      TFFLogger::Instance().LogFmt(this, llError, "OnTerminate handler failed: %s", e.what());
    } catch (...) {
      TFFLogger::Instance().Log(this, llError, "OnTerminate handler failed");
    }
    // The count, the flag and the notification are handled under FEventLock, the lock that the
    // final event and JoinEventThreads wait on.
    std::lock_guard<std::mutex> l(FEventLock);
    if (ATaskEvent)
      --FTaskEventsBusy;
    done->store(true);
    FEventDone.notify_all();
  });
  FEventThreads.push_back(std::move(entry));
}

void TFFEngine::JoinEventThreads() {
  auto allDone = [this] {
    std::lock_guard<std::mutex> g(FEventLock);
    return std::all_of(FEventThreads.begin(), FEventThreads.end(),
                       [](const TEventThread& t) { return t.Done->load(); });
  };
  if (TMainThreadQueue::IsMainThread()) {
    // The main thread keeps serving posted calls in 20 ms slices while it waits, so an event
    // thread blocked in a Synchronize to it can still finish.
    TMainThreadQueue::Instance().ServeUntil(allDone, 20);
  } else {
    std::unique_lock<std::mutex> l(FEventLock);
    FEventDone.wait(l, [this] {
      return std::all_of(FEventThreads.begin(), FEventThreads.end(),
                         [](const TEventThread& t) { return t.Done->load(); });
    });
  }
  std::lock_guard<std::mutex> g(FEventLock);
  // Every thread has set Done by now, so these joins only wait for the threads to return.
  for (auto& t : FEventThreads)
    t.Thread.join();
  FEventThreads.clear();
}

// --- Events from the tasks ---

void TFFEngine::TaskProgress(TCustomFFmpeg* ATask, const TProgressInfo& AInfo) {
  TProgressEvent handler;
  {
    std::lock_guard<std::mutex> g(FHandlerLock);
    handler = FOnProgress;
  }
  if (!handler)
    return;
  // One FProgressInfo is reused for every report; the lock keeps concurrent tasks from overwriting
  // it while a handler reads it.
  auto lock = LockServing(FProgressLock);
  FProgressInfo = AInfo;
  FProgressInfo.TaskIndex = IndexOf(ATask);
  // The handler gets a pointer to the member, valid only during the call; CallMarshalled waits, so
  // the [&] captures stay valid.
  CallMarshalled(TriggerEventInMainThread.load(), [&] {
    THandlerScope scope(this);
    handler(this, &FProgressInfo);
  });
}

void TFFEngine::TaskPreviewBitmap(TCustomFFmpeg* ATask, const TPreviewInfo& AInfo) {
  TPreviewBitmapEvent handler;
  {
    std::lock_guard<std::mutex> g(FHandlerLock);
    handler = FOnPreviewBitmap;
  }
  if (!handler)
    return;
  // Same pattern as TaskProgress, with its own lock and record.
  auto lock = LockServing(FPreviewLock);
  FPreviewInfo = AInfo;
  FPreviewInfo.TaskIndex = IndexOf(ATask);
  CallMarshalled(TriggerEventInMainThread.load(), [&] {
    THandlerScope scope(this);
    handler(this, FPreviewInfo);
  });
}

bool TFFEngine::TaskPreviewPaint(TCustomFFmpeg* ATask, const TRGBBitmap& ABitmap, int64_t APts) {
  // Without a factory no window is made, and the paint reports false.
  if (!FPreviewWindowFactory)
    return false;
  // One previewer per task, created on its first paint with the task's index at that moment.
  TTaskPreviewer& entry = FPreviewers[ATask];
  if (!entry.Previewer)
    entry.Previewer = std::make_unique<TPreviewer>(IndexOf(ATask), FPreviewWindowFactory);
  // Pictures is counted before the paint, so the first frame is number 1.
  return entry.Previewer->PaintFrame(ABitmap, ++entry.Pictures, APts);
}

void TFFEngine::FreePreviewer(const TCustomFFmpeg* ATask, bool AHeld) {
  std::unique_lock<std::mutex> lock;
  // AHeld says the caller already holds PostHookLock, as the task's OnPreviewClose does; the lock
  // is taken here only when it is not held.
  if (!AHeld)
    lock = LockServing(PostHookLock());
  const auto found = FPreviewers.find(ATask);
  // Nothing to free when the task never painted or its previewer was already freed.
  if (found == FPreviewers.end())
    return;
  // The window is freed on the main thread while the lock keeps every paint out.
  found->second.Previewer.reset();
  FPreviewers.erase(found);
}

void TFFEngine::TaskCustomHook(TCustomFFmpeg* ATask, THookInfo& AInfo) {
  TCustomHookEvent handler;
  {
    std::lock_guard<std::mutex> g(FHandlerLock);
    handler = FOnCustomHook;
  }
  if (!handler) {
    // Nothing drew on the picture: no need to copy it back.
    AInfo.Update = false;
    return;
  }
  // Runs on the task's own thread without marshalling; the hook lock serialises hooks from
  // concurrent tasks over the one FHookInfo.
  auto lock = LockServing(FHookLock);
  FHookInfo = AInfo;
  FHookInfo.TaskIndex = IndexOf(ATask);
  {
    THandlerScope scope(this);
    handler(this, &FHookInfo);
  }
  // Only these two flags go back to the task; other changes to the record stay in the engine's
  // copy.
  AInfo.Update = FHookInfo.Update;
  AInfo.StopHook = FHookInfo.StopHook;
}
