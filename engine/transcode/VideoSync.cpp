/*
 * Decides how many times a decoded picture is written for a video sync method, given the picture's
 * slot on the output frame grid and APosition, the next free slot; method 0 passes time stamps
 * through, method 2 (or -1 with a variable rate) drops or moves, and any other method duplicates
 * pictures to fill gaps.
 */
#include "engine/transcode/VideoSync.h"

#include <algorithm>
#include <cmath>

int64_t VideoSyncRepeats(int AMethod, bool AVariableRate, double ASlot, int64_t& APosition) {
  const double delta = ASlot - static_cast<double>(APosition);
  if (AMethod == 0) {
    // Time stamps pass through; a slot already used is not used again.
    APosition = std::max(APosition, static_cast<int64_t>(std::llrint(ASlot)));
    return 1;
  }
  if (delta < -1.1)
    return 0;
  if (AMethod == 2 || (AMethod == -1 && AVariableRate)) {
    if (delta <= -0.6)
      return 0;
    if (delta > 0.6)
      APosition = std::llrint(ASlot);
    return 1;
  }
  return delta > 1.1 ? std::llrint(delta) : 1;
}

// At the end, method 0, method 2 and -1 with a variable rate write the picture once at the last
// slot; any other method fills every missing slot.
int64_t LastPictureRepeats(int AMethod, bool AVariableRate, int64_t AEndSlot, int64_t& APosition) {
  const int64_t missing = AEndSlot - APosition;
  if (missing <= 0)
    return 0;
  if (AMethod == 0 || AMethod == 2 || (AMethod == -1 && AVariableRate)) {
    APosition = AEndSlot - 1;
    return 1;
  }
  return missing;
}
