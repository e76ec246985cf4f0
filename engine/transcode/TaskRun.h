// What a running transcoder asks of the task that runs it: run control, the sender of its log
// lines and the sinks of its notifications. The task implements it; the transcoder knows
// nothing else of the task.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/options/OptionRecords.h"

// What a finished task made of one output file, for the check after the file was closed.
struct TOutputCheck {
  std::string FileName;
  int VideoStreams = 0;
  int AudioStreams = 0;
  int SubtitleStreams = 0;
  // µs: how long the converted sound and pictures last (what the run decoded of its sources,
  // not what the inputs announce); -1 when a limit of frames or size decides it.
  int64_t ExpectedDuration = -1;
  // Pictures the output's video should hold when its source had no times (a raw stream, timed
  // by its frame rate): the pictures decoded, at the output's frame rate; -1 otherwise, or when
  // a limit decides it. Times made up from a frame rate cannot show a loss of pictures: the
  // count can.
  int64_t ExpectedPictures = -1;
};

// The largest difference (µs) between two durations that still counts as the same: 2 % of
// AExpected, at least 0.5 s. Used by the output check and by the warning about inputs that end
// before their announced duration.
int64_t DurationTolerance(int64_t AExpected);

class ITaskRun {
 public:
  virtual ~ITaskRun() = default;

  // True once the task was asked to stop; the transcoder ends before its next packet.
  virtual bool StopRequested() const = 0;
  // Blocks the calling thread while the task is paused (the scheduler's route gate calls it
  // for every stage); returns at once when a stop was requested.
  virtual void WaitWhilePaused() = 0;
  // The sender the task's log lines carry.
  virtual void* LogSender() = 0;

  // Progress: the least time between two reports (µs), whether anyone listens, the report.
  virtual int64_t ProgressIntervalUs() const = 0;
  virtual bool HasProgressSink() const = 0;
  virtual void SendProgress(const TProgressInfo& AInfo) = 0;

  // The custom hook: a decoded picture for the listener, on the worker thread. The listener
  // may draw on the bitmap and sets Update and StopHook.
  virtual bool HasHookSink() const = 0;
  virtual void SendHook(THookInfo& AInfo) = 0;

  // Previews of output pictures: the task's switches, read under PostHookLock, and their
  // sinks. PaintPreview returns false when the window cannot be shown.
  virtual bool PreviewWindowOn() const = 0;
  virtual bool PreviewBitmapOn() const = 0;
  virtual bool HasPreviewBitmapSink() const = 0;
  virtual void SendPreviewBitmap(const TPreviewInfo& AInfo) = 0;
  virtual bool HasPreviewPainter() const = 0;
  virtual bool PaintPreview(const TRGBBitmap& ABitmap, int64_t APts) = 0;
};

// Held while a task applies its post hooks (previews) and while the component changes a
// task's preview switches. Process-wide.
std::mutex& PostHookLock();

// Number of tasks of the process that are converting right now. Each codec of a task gets
// max(1, cores / this count at the time it is opened) threads.
int RunningTaskCount();
// A task starts (+1) or ends (-1) converting.
void ChangeRunningTaskCount(int ADelta);
