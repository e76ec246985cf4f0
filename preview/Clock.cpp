// The playback clock.
#include "preview/Clock.h"

#include <algorithm>
#include <cmath>

#include "preview/PlayerTypes.h"

TClock::TClock(double ARunLimit) : FPts(std::nan("")), FRunLimit(ARunLimit) {}

void TClock::Set(double APts, double ATime, int ASerial, bool ARunning) {
  std::lock_guard<std::mutex> lock(FLock);
  FPts = APts;
  FUpdated = ATime;
  FSerial = ASerial;
  FRunning = ARunning;
}

void TClock::SetRunLimit(double ARunLimit) {
  std::lock_guard<std::mutex> lock(FLock);
  FRunLimit = ARunLimit;
}

void TClock::SetPaused(bool APaused) {
  std::lock_guard<std::mutex> lock(FLock);
  FPaused = APaused;
}

double TClock::GetAt(double ANow) const {
  std::lock_guard<std::mutex> lock(FLock);
  if (!FRunning || FPaused || std::isnan(FPts))
    return FPts;
  return FPts + std::clamp(ANow - FUpdated, 0.0, FRunLimit);
}

double TClock::SetPoint() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FPts;
}

int TClock::Serial() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FSerial;
}

bool TClock::Running() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FRunning && !FPaused && !std::isnan(FPts);
}

double SyncedDelay(double ADelay, double ADiff) {
  // Waiting until the difference passed a whole frame let the pictures run up to a frame ahead
  // of a sound clock that goes a little slow, on average half of that.
  if (std::fabs(ADiff) < playback::kSyncThreshold || std::fabs(ADiff) >= playback::kNoSyncThreshold)
    return ADelay;
  return std::clamp(ADelay + ADiff, 0.0, 2 * ADelay);
}
