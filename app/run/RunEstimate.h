// The whole list's progress and time left during a run: from the media durations still to
// convert and the speed measured so far, with pauses left out of the measure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Plain bookkeeping without a clock of its own: every call gives the wall-clock time in ms, so
// that tests can drive it. Media times are µs.
class TRunEstimate {
 public:
  // A run of tasks with these media durations (µs; 0 or less when unknown) starts at ANowMs.
  void Start(const std::vector<int64_t>& ADurationsUs, int64_t ANowMs);
  // Task ATask has converted ACurrentUs; ATotalUs, when greater than 0, is its duration as the
  // engine knows it and replaces the one given at start.
  void Progress(int ATask, int64_t ACurrentUs, int64_t ATotalUs);
  // Task ATask ended (finished, failed or stopped): nothing of it is left to convert.
  void TaskEnded(int ATask);
  void Pause(int64_t ANowMs);
  void Resume(int64_t ANowMs);

  // The share of the list's media time that is done, 0 to 100 (truncated), or -1 when a
  // task's duration is unknown or the list is empty.
  int Percent() const;
  // Seconds left at ANowMs; kTimeLeftUnknown when a task's duration is unknown, and
  // kTimeLeftMeasuring while less than a second of converting was measured or nothing was
  // converted yet.
  int64_t SecondsLeft(int64_t ANowMs) const;
  static constexpr int64_t kTimeLeftMeasuring = -1;
  static constexpr int64_t kTimeLeftUnknown = -2;
  // True, and remembers ANowMs, when the shown text may change: at most once a second.
  bool TextDue(int64_t ANowMs);

 private:
  struct TTask {
    int64_t DurationUs = 0;
    int64_t ConvertedUs = 0;
    bool Ended = false;
  };
  // Wall-clock time spent converting (not paused) up to ANowMs.
  int64_t RunningMs(int64_t ANowMs) const;
  bool DurationsKnown() const;

  std::vector<TTask> FTasks;
  int64_t FStartMs = 0;
  int64_t FPausedMs = 0;       // paused time before the current pause
  int64_t FPauseStartMs = -1;  // -1 while not paused
  int64_t FLastTextMs = -1;
};

// The status bar's text for a time left in seconds: "剩余时间：" and hh:mm:ss (the hours never
// wrap), "剩余时间：正在估算…" while it is measured, "剩余时间：未知" when it cannot be told; in
// the window's language.
std::string TimeLeftText(int64_t ASeconds);

// The window title during a run: the list's percentage before the program's title, or the
// title alone when the percentage is not known.
std::string RunTitle(int APercent, const std::string& ATitle);
