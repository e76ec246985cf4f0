// One conversion task: its input and output files, the set-up of their streams, the
// transcoding run on a worker thread or the caller's, and the run control (stop, pause,
// resume) with the notifications the engine component listens to.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/FFmpegException.h"
#include "core/MainThreadQueue.h"
#include "engine/options/OptionRecords.h"
#include "engine/task/ThreadPriority.h"
#include "engine/transcode/TaskRun.h"
#include "probe/AVProbe.h"

struct AVFormatContext;
class TTranscoder;

// Locks AMutex. On the main thread the main-thread call queue is served while the lock is
// busy, since its holder may be a worker waiting for a call to run there.
template <class TMutex>
std::unique_lock<TMutex> LockServing(TMutex& AMutex) {
  std::unique_lock<TMutex> lock(AMutex, std::try_to_lock);
  if (lock.owns_lock())
    return lock;
  if (!TMainThreadQueue::IsMainThread()) {
    lock.lock();
    return lock;
  }
  while (!lock.try_lock())
    TMainThreadQueue::Instance().CheckSynchronize(1);
  return lock;
}

// The task is the transcoder's ITaskRun: the transcoder reaches the task through it alone.
class TCustomFFmpeg : private ITaskRun {
 public:
  // Notifications to the component; assign them before StartConvert. ASender is this task.
  // Progress values of one report: the TaskIndex field is left for the receiver.
  using TProgressNotify = std::function<void(TCustomFFmpeg* ASender, const TProgressInfo& AInfo)>;
  // The end of the task; called exactly once per started or stopped task, on the thread that
  // ran the conversion (or a helper thread for a task stopped before it started).
  using TTerminateNotify = std::function<void(TCustomFFmpeg* ASender)>;
  // A decoded picture for the custom hook, on the worker thread; the handler may draw on the
  // bitmap and sets Update/StopHook. TaskIndex is left for the receiver.
  using THookNotify = std::function<void(TCustomFFmpeg* ASender, THookInfo& AInfo)>;
  // An output picture for the preview-bitmap event, at most every 100 ms.
  using TPreviewNotify = std::function<void(TCustomFFmpeg* ASender, const TPreviewInfo& AInfo)>;
  // Paints an output picture into the task's conversion preview window; returns false when
  // the window cannot be shown (the task then switches its preview window off). Called under
  // PostHookLock on the worker thread.
  using TPreviewPainter =
      std::function<bool(TCustomFFmpeg* ASender, const TRGBBitmap& ABitmap, int64_t APts)>;
  // Closes the task's preview window (switch cleared); under PostHookLock.
  using TPreviewCloser = std::function<void(TCustomFFmpeg* ASender)>;
  // Checks one closed output of a finished task; returns what differed (empty when the output
  // is as expected). Called on the thread that ran the conversion, before the end is reported.
  using TVerifyNotify = std::function<std::string(const TOutputCheck& ACheck)>;

  // A task for at most AMaxFiles inputs and AMaxFiles outputs, settings reset. Throws
  // FFmpegException "Invalid max files %d, must be in 1..512" when AMaxFiles lies outside
  // 1..512.
  explicit TCustomFFmpeg(int32_t AMaxFiles);
  // Stops the task and waits for its end (Stop(true)), then frees everything.
  virtual ~TCustomFFmpeg();
  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // --- Building (caller's thread, before StartConvert) ---
  // Building vets the files and keeps none open: an input is opened, read for what it holds
  // and closed again, keeping its description; an output is built in memory once it is clear
  // that its file could be created, and nothing is created on disk. The run opens the inputs
  // and creates the outputs anew, from the same records in the same order.

  // Applies AOptions (when not null) to the settings and opens AFileName as the next input.
  // On failure the input is not kept, LastErrMsg says why and the stored record of that index
  // is reset. A non-null AOptions with an empty FileName receives AFileName.
  bool AddInputFile(const std::string& AFileName, TInputOptions* AOptions);
  // Applies AOptions (when not null) and sets up the output AFileName with its streams. On
  // failure nothing of the output is kept, LastErrMsg says why and the stored record of that
  // index is reset.
  bool SetOutputFile(const std::string& AFileName, TOutputOptions* AOptions);

  const std::string& LastErrMsg() const { return FLastErrMsg; }
  int32_t MaxFiles() const { return FMaxFiles; }
  int nb_input_files() const;
  int nb_output_files() const;  // distinct output files (a joined output counts once)
  // Copies of the records given, by file index (unset records for indexes never given).
  const TInputOptions& InputOptions(int AIndex) const;
  const TOutputOptions& OutputOptions(int AIndex) const;
  // The description of input AIndex as it was added (format, tags, programs, streams), or null;
  // it holds no file and lives as long as the task. For binding a probe to the input.
  const AVFormatContext* InputContext(int AIndex) const;
  // True when an output record set CustomHook: decoded pictures go to OnCustomHook.
  bool CustomHook() const;

  // --- Run control ---

  // Starts the conversion: with AUseThread on a worker thread at APriority and returns true
  // ("a thread was started"); otherwise converts now, on the calling thread, and returns false.
  // Does nothing and returns false when the task is converting or has terminated. A task
  // without output or input ends at once with an error ("At least one output file must be
  // specified", "At least one input file must be specified"), reported through OnTerminate.
  // With APaused a worker starts paused: it converts nothing until Resume (or Stop).
  bool StartConvert(bool AUseThread, TThreadPriority APriority, bool APaused = false);
  // Requests the end of the conversion before its next packet; resumes a paused worker first.
  // A task that never started reports its end from a helper thread. With AWaitFor, returns
  // after the end was reported, serving the main-thread call queue meanwhile when called on
  // the main thread.
  void Stop(bool AWaitFor);
  // Holds the worker thread before its next packet; no effect without a worker thread.
  void Pause();
  void Resume();

  bool Converting() const { return FConverting.load(); }
  bool Broken() const { return FBroken.load(); }
  bool Finished() const { return FFinished.load(); }
  bool Terminated() const { return FTerminated.load(); }
  bool Paused() const { return FPaused.load(); }
  bool FatalException() const { return FFatalException.load(); }
  // How the task ended, with what exactly for the causes that tell more; Finished until then.
  struct TEndReason {
    TEndCause Cause = TEndCause::Finished;
    TRefusedSetting Setting = TRefusedSetting::Unknown;
    TOutputProblem Problem = TOutputProblem::Unknown;
  };
  TEndReason EndReason() const;
  // Every output of the finished task passed OnVerifyOutput.
  bool Verified() const { return FVerified.load(); }
  std::string FatalMessage() const;
  // What a finished task has to say although it finished: an input that ended well before the
  // duration it announces (everything there was converted). Empty otherwise.
  std::string WarningMessage() const;

  // Minimum time between two progress reports, µs (500,000 by default).
  int64_t ProgressInterval = 500000;
  // Log detail of the task (-1 quiet ... 3 chatty); also the settings' verbose.
  void SetVerbose(int AVerbose);
  int Verbose() const;

  // Preview switches; PostHookLock is taken inside. Clearing the window switch closes the
  // window through OnPreviewClose.
  void SetPreview(bool AValue);
  void SetPreviewBitmap(bool AValue);
  bool Preview() const { return FPreview.load(); }
  bool PreviewBitmap() const { return FPreviewBitmap.load(); }

  TProgressNotify OnProgress;
  TTerminateNotify OnTerminate;
  THookNotify OnCustomHook;
  TPreviewNotify OnPreviewBitmap;
  TPreviewPainter OnPreviewPaint;
  TPreviewCloser OnPreviewClose;
  // Set by the component: each output of a task that finished is checked once it is closed.
  // A check that finds a difference ends the task as failed with that message (the file
  // stays).
  TVerifyNotify OnVerifyOutput;

  // Caller's value, for the component (for example its own bookkeeping).
  void* UserData = nullptr;

 protected:
  // Body of a conversion: transcodes, catches the error, closes codecs, frees everything and
  // reports the end.
  void RunConversion();
  void ReportEnd();
  // Ends the task with AMessage as its fatal message without converting.
  void EndWithError(const std::string& AMessage);
  // Keeps AError as the task's fatal error unless it has one already: its message, and its
  // cause when it is a TTaskFailure (Other when not). FStateLock held.
  void KeepFatalError(const std::exception& AError);
  // Reports the end of a task stopped before it started (on the helper thread).
  void ReportEndNeverStarted();
  // Runs OnVerifyOutput over FOutputChecks of a finished task. When one differs the task fails
  // and every checked output is removed, the message saying so.
  void VerifyOutputs();
  // Logs that the unfinished outputs ANames were removed and adds it to the fatal message.
  void TellRemovedOutputs(const std::vector<std::string>& ANames);
  // The run's set-up: FRunning is made from FSetupSteps, opening the inputs and creating the
  // outputs. Throws FFmpegException.
  void OpenFiles();
  // Waits until the signal is set; on the main thread serves the call queue meanwhile.
  void WaitFor(bool TCustomFFmpeg::*ASignal);

  int32_t FMaxFiles;
  std::string FLastErrMsg;
  // One set-up call that succeeded, with the record it was given (when one was).
  struct TSetupStep {
    bool IsOutput = false;
    std::string FileName;
    bool HasOptions = false;
    TInputOptions Input;
    TOutputOptions Output;
  };
  // The records given are kept here alone: the run sets itself up from them, and
  // InputOptions and OutputOptions read them.
  std::vector<TSetupStep> FSetupSteps;
  // The step of input or output AIndex when it was given a record; null otherwise.
  const TSetupStep* FindStep(bool AOutput, int AIndex) const;
  int FVerbose = 1;
  // The set-up as the building calls vetted it: input descriptions and outputs in memory.
  // Owning thread.
  std::unique_ptr<TTranscoder> FVetted;
  // The set-up with the files opened, made when the conversion starts; conversion thread.
  std::unique_ptr<TTranscoder> FRunning;

  std::atomic<bool> FConverting{false};
  std::atomic<bool> FBroken{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFatalException{false};
  std::atomic<bool> FVerified{false};
  // Filled by the transcoder when the loop ended by itself; read after the outputs closed.
  std::vector<TOutputCheck> FOutputChecks;
  std::atomic<bool> FPaused{false};
  std::atomic<bool> FPreview{false};
  std::atomic<bool> FPreviewBitmap{false};
  std::atomic<bool> FHasThread{false};
  std::string FFatalMessage;
  TEndReason FEndReason;
  std::string FWarningMessage;

  // Guards the signals, the pause state, FFatalMessage, FEndReason and FWarningMessage.
  mutable std::mutex FStateLock;
  std::condition_variable FStateChanged;
  bool FStopDone = true;       // no conversion body in progress
  bool FTerminateDone = true;  // no end report of a never-started task in progress
  std::thread FThread;         // worker or end-report helper; joined by the destructor
  std::atomic<std::thread::id> FWorkerId{};  // the conversion's worker, once it runs

 private:
  // ITaskRun, for the task's transcoder.
  bool StopRequested() const override { return FBroken.load(); }
  // Worker side of Pause: blocks while paused and not broken.
  void WaitWhilePaused() override;
  void* LogSender() override { return this; }
  int64_t ProgressIntervalUs() const override { return ProgressInterval; }
  bool HasProgressSink() const override { return static_cast<bool>(OnProgress); }
  void SendProgress(const TProgressInfo& AInfo) override { OnProgress(this, AInfo); }
  bool HasHookSink() const override { return static_cast<bool>(OnCustomHook); }
  void SendHook(THookInfo& AInfo) override { OnCustomHook(this, AInfo); }
  bool PreviewWindowOn() const override { return FPreview.load(); }
  bool PreviewBitmapOn() const override { return FPreviewBitmap.load(); }
  bool HasPreviewBitmapSink() const override { return static_cast<bool>(OnPreviewBitmap); }
  void SendPreviewBitmap(const TPreviewInfo& AInfo) override { OnPreviewBitmap(this, AInfo); }
  bool HasPreviewPainter() const override { return static_cast<bool>(OnPreviewPaint); }
  bool PaintPreview(const TRGBBitmap& ABitmap, int64_t APts) override {
    return OnPreviewPaint(this, ABitmap, APts);
  }
};

// The task as the component keeps it: the transcoder plus one probe per opened input. The
// probe is created and bound by the component; the task owns it.
class TFFmpeg : public TCustomFFmpeg {
 public:
  explicit TFFmpeg(int32_t AMaxFiles);
  ~TFFmpeg() override;

  TAVProbe* InputProbe(int AIndex) const;
  // Keeps AProbe for input AIndex.
  void SetInputProbe(int AIndex, std::unique_ptr<TAVProbe> AProbe);

 private:
  std::vector<std::unique_ptr<TAVProbe>> FProbes;
};
