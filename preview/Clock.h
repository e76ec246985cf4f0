// A playback clock: a time in seconds that runs on with the wall clock from where it was last
// set. A playback has three: the audio clock (the sound being heard), the video clock (the
// picture on show) and the external clock.
#pragma once

#include <limits>
#include <mutex>

// Thread-safe: one thread sets it, any thread reads it.
class TClock {
 public:
  // ARunLimit: how far (seconds) past its last setting the clock runs on; the audio clock runs
  // on for one device buffer at most, the others without limit.
  explicit TClock(double ARunLimit = std::numeric_limits<double>::infinity());

  // Sets the clock to APts at the wall-clock time ATime (both seconds), for the packets of
  // ASerial. From there it runs on with the wall clock while ARunning and not paused.
  void Set(double APts, double ATime, int ASerial, bool ARunning = true);
  void SetRunLimit(double ARunLimit);
  // A paused clock stands at the time it was last set to.
  void SetPaused(bool APaused);

  // The time at the wall-clock time ANow (seconds): NaN before the first Set.
  double GetAt(double ANow) const;
  // The time it was last set to, not run on; NaN before the first Set.
  double SetPoint() const;
  // The serial of what set it last; -1 before the first Set.
  int Serial() const;
  // Set, running and not paused: the clock moves with the wall clock.
  bool Running() const;

 private:
  mutable std::mutex FLock;
  double FPts;
  double FUpdated = 0;  // wall-clock seconds of the last Set
  double FRunLimit;
  int FSerial = -1;
  bool FRunning = false;
  bool FPaused = false;
};

// The delay (seconds) before the next picture, ADelay its frame's own, corrected by ADiff, how
// far the video clock is ahead of the master clock (negative: behind): beyond the
// synchronisation threshold (10 ms) the difference is taken out of the delay, so that the
// picture comes sooner (at once at most) or waits longer (one more frame at most); a difference
// of 10 s or more is a fault of the file's times and changes nothing.
double SyncedDelay(double ADelay, double ADiff);
