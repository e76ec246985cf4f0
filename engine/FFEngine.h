// The conversion engine component: an ordered list of tasks, their scheduling over worker
// threads, pause, resume and stop, and the progress, preview, hook and termination events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/FFBaseComponent.h"
#include "engine/Previewer.h"
#include "engine/options/OptionRecords.h"
#include "engine/task/FFmpegTask.h"
#include "probe/AVProbe.h"

// Event handlers; Sender is the component.
using TProgressEvent = std::function<void(void* Sender, PProgressInfo AInfo)>;
using TPreviewBitmapEvent = std::function<void(void* Sender, const TPreviewInfo& AInfo)>;
using TCustomHookEvent = std::function<void(void* Sender, PHookInfo AInfo)>;
using TTerminateEvent = std::function<void(void* Sender, const TTerminateInfo& AInfo)>;

// All behaviour of the engine component.
//
// Threads. Building and control calls (AddTask ... Start, Stop, Pause, Resume, ClearTasks,
// the setters) belong to the thread that owns the component, as a rule the main thread. In
// thread mode each running task converts on a worker thread of its own, and every OnTerminate
// runs on a short-lived thread of its own; without thread mode tasks convert inside Start.
//
// Events. OnProgress and OnPreviewBitmap are marshalled to the main thread through
// TMainThreadQueue when TriggerEventInMainThread is set (the worker waits for the handler);
// OnCustomHook runs on the worker. One lock per event kind guards its info buffer and the call
// of its handler; the terminate lock also guards the task counters and the start of the next
// task. A main thread that has to wait (for a lock, a task or an event thread) keeps serving
// TMainThreadQueue meanwhile, so a worker blocked in a marshalled event is always served.
//
// Every task of a run reports its end exactly once (tasks stopped before they started
// included), and the final OnTerminate with TaskIndex -1 follows the last of them; in thread
// mode it is delivered only after every task event of the run has been handled.
class TFFEngine : public TFFBaseComponent {
 public:
  TFFEngine();
  // Stops a run with waiting, waits for event threads still running, enters and leaves each
  // event lock once, then frees the tasks and the probe.
  ~TFFEngine() override;
  TFFEngine(const TFFEngine&) = delete;
  TFFEngine& operator=(const TFFEngine&) = delete;

  static constexpr const char* Version = "3.3";

  // --- Task list ---
  // The building operations raise FFmpegException "Cannot %s while working." while a run has
  // started and the list was not cleared; every other failure is reported by the result and
  // LastErrMsg. Without the media libraries (LoadAVLib) AddTask fails with -1.

  // Creates a task for CustomMaxFiles files, applies AOptions (may be null) and opens AFileName
  // as its input 0; binds a probe to what it found. Returns the task index or -1. A listed
  // task keeps no file open and creates none: AddTask and SetOutputFile vet the input and the
  // output, and the task opens and creates them when it runs.
  int32_t AddTask(const std::string& AFileName, PInputOptions AOptions);
  // Same with the input record built from ExtOptions text. (The stream forms of AddTask and
  // SetOutputStream, "stream:%d:%s" names, are not offered: no I/O protocol of that name is
  // registered.)
  int32_t AddTask(const std::string& AFileName, const std::string& AExtOptions);
  // Adds a further input to a task; false with "max input files %d reached" when it is full.
  bool AddInputFile(int32_t ATaskIndex, const std::string& AFileName, PInputOptions AOptions);
  bool AddInputFile(int32_t ATaskIndex, const std::string& AFileName,
                    const std::string& AExtOptions);
  // Adds an output to a task; false with "max output files %d reached" when it is full.
  bool SetOutputFile(int32_t ATaskIndex, const std::string& AFileName, POutputOptions AOptions);
  bool SetOutputFile(int32_t ATaskIndex, const std::string& AFileName,
                     const std::string& AExtOptions);
  // Destroys a task; later tasks move up by one. An index out of range does nothing.
  void RemoveTask(int32_t ATaskIndex);
  // Swaps two tasks. Indexes out of range do nothing.
  void Exchange(int32_t ATaskIndex1, int32_t ATaskIndex2);
  // Destroys all tasks and returns to idle. Raises "Cannot ClearTasks while working." during a
  // run, and also when called from inside one of this component's event handlers (the task
  // that raised it is still on the calling thread's stack).
  void ClearTasks();
  int32_t TasksCount() const;
  // The probe bound to input AFileIndex of task ATaskIndex, or null. The probe describes the
  // input as it was when it was added, for the life of the task (it reads no file).
  TAVProbe* TaskAVProbe(int32_t ATaskIndex, int32_t AFileIndex) const;
  // The component's own probe for vetting files.
  TAVProbe* AVProbe() const { return FAVProbe.get(); }

  // --- Run control ---

  // Starts the list: AThreadCount > 0 runs at most that many tasks at once, in list order, on
  // worker threads, and returns at once; otherwise every task converts on the calling thread
  // before Start returns. Raises "Cannot StartTask while working.". An empty list reports the
  // final event at once.
  void Start(int32_t AThreadCount);
  // Halts the run: the worker threads of the running tasks stop between two packets, and a
  // task that starts while the run is paused (the next one, when a task ends) starts halted
  // and converts nothing until Resume. Has no effect on tasks without a worker thread.
  void Pause();
  // Releases every halted worker and lets the tasks started from now on run.
  void Resume();
  bool Paused() const { return FPaused.load(); }
  // Cancels the tasks not yet started (each reports its end, not finished) and asks the
  // running ones to end before their next packet. With AWaitFor returns once every task of
  // the run has reported its end; a waiting main thread serves TMainThreadQueue meanwhile.
  // Called from inside one of this component's event handlers it does not wait (the handler
  // itself holds up a task). Does nothing when no run has started.
  void Stop(bool AWaitFor);

  // --- Properties ---

  std::string About;
  void* UserData = nullptr;
  // Maximum inputs and outputs of each task created afterwards; task creation fails outside
  // 1..512.
  int32_t CustomMaxFiles = 20;
  // Minimum time between two progress reports of a task, ms; 100 or less is stored as 100.
  int32_t ProgressInterval() const { return FProgressInterval.load(); }
  void SetProgressInterval(int32_t AValue);
  TThreadPriority ThreadPriority = tpNormal;
  std::atomic<bool> TriggerEventInMainThread{true};
  // Log detail given to each task created afterwards.
  int32_t Verbose = 1;
  // Switches of every task in the list and of tasks created afterwards.
  bool Preview() const { return FPreview; }
  void SetPreview(bool AValue);
  bool PreviewBitmap() const { return FPreviewBitmap; }
  void SetPreviewBitmap(bool AValue);
  // Makes the conversion preview windows: while Preview is on, each running task shows its
  // output pictures in a window of its own (a TPreviewer), made on its first picture and freed
  // when the task ends or Preview goes off. Without a factory no window is shown. Owning
  // thread, outside a run.
  void SetPreviewWindowFactory(TPreviewWindowFactory AFactory);

  bool Working() const { return FWorking.load(); }
  // The current run has ended (its final event was raised).
  bool Terminated() const { return FTerminated.load(); }

  // Handlers; assign them on the owning thread. Assignment is safe while a run goes on: a
  // handler is copied under a lock before each call.
  void SetOnProgress(TProgressEvent AHandler);
  void SetOnPreviewBitmap(TPreviewBitmapEvent AHandler);
  void SetOnCustomHook(TCustomHookEvent AHandler);
  void SetOnTerminate(TTerminateEvent AHandler);

 private:
  struct TEventThread {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };

  void CheckWorking(const char* AName) const;
  TFFmpeg* TaskAt(int32_t ATaskIndex) const;
  int32_t IndexOf(const TCustomFFmpeg* ATask) const;
  bool CheckLibraries();
  void BindProbe(TFFmpeg* ATask, int AFileIndex);
  void Connect(TFFmpeg* ATask);

  // Takes the next pending task and starts it; false when none is pending.
  bool StartNext();
  // The end of ATask (the task's terminate notification).
  void TaskEnded(TCustomFFmpeg* ATask);
  // Raises the final event and marks the run terminated; terminate lock held.
  void EndRun();
  // Delivers AInfo as OnTerminate: on a thread of its own in thread mode, else directly.
  void DeliverTerminate(const TTerminateInfo& AInfo, bool AFinal);
  void SpawnEventThread(std::function<void()> ABody, bool ATaskEvent);
  // Waits until every event thread has run (serving the main-thread queue on the main
  // thread) and joins them.
  void JoinEventThreads();

  void TaskProgress(TCustomFFmpeg* ATask, const TProgressInfo& AInfo);
  void TaskPreviewBitmap(TCustomFFmpeg* ATask, const TPreviewInfo& AInfo);
  void TaskCustomHook(TCustomFFmpeg* ATask, THookInfo& AInfo);
  // The task's previewer paints a picture (task thread, PostHookLock held).
  bool TaskPreviewPaint(TCustomFFmpeg* ATask, const TRGBBitmap& ABitmap, int64_t APts);
  // Frees the task's previewer, if any; takes PostHookLock unless AHeld.
  void FreePreviewer(const TCustomFFmpeg* ATask, bool AHeld);

  std::unique_ptr<TAVProbe> FAVProbe;
  std::vector<std::unique_ptr<TFFmpeg>> FTasks;

  std::atomic<int32_t> FProgressInterval{500};
  bool FPreview = false;
  bool FPreviewBitmap = false;

  // Handlers, copied under FHandlerLock (a leaf lock held only for the copy).
  mutable std::mutex FHandlerLock;
  TProgressEvent FOnProgress;
  TPreviewBitmapEvent FOnPreviewBitmap;
  TCustomHookEvent FOnCustomHook;
  TTerminateEvent FOnTerminate;

  std::mutex FHookLock;
  std::mutex FPreviewLock;
  std::mutex FProgressLock;
  // Recursive: a task that fails while StartNext starts it reports its end on the same thread.
  std::recursive_mutex FTerminateLock;

  THookInfo FHookInfo;
  TProgressInfo FProgressInfo;
  TTerminateInfo FTerminateInfo;
  TPreviewInfo FPreviewInfo;

  TPreviewWindowFactory FPreviewWindowFactory;
  // The previewer of each task that showed a picture, with the pictures it was given; guarded
  // by PostHookLock.
  struct TTaskPreviewer {
    std::unique_ptr<TPreviewer> Previewer;
    int32_t Pictures = 0;
  };
  std::map<const TCustomFFmpeg*, TTaskPreviewer> FPreviewers;

  // Guarded by FTerminateLock.
  int32_t FCompleteTasks = 0;
  int32_t FCurrentTask = -1;
  int32_t FPendingTasks = 0;
  TThreadPriority FRunPriority = tpNormal;  // ThreadPriority when the run started

  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FThreadMode{false};
  std::atomic<bool> FWorking{false};
  std::atomic<bool> FDestroying{false};
  // The run is paused (Pause until Resume); written under FTerminateLock, so that a task that
  // StartNext starts either sees it or is already converting when Pause halts the tasks.
  std::atomic<bool> FPaused{false};

  // The threads that report OnTerminate and how many task events of the run are still running.
  std::mutex FEventLock;
  std::condition_variable FEventDone;
  std::vector<TEventThread> FEventThreads;
  int32_t FTaskEventsBusy = 0;
};
