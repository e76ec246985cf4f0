// The process-wide state that running tasks share (the post-hook lock and the running count),
// and the tolerance of duration comparisons.
#include "engine/transcode/TaskRun.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> gRunningTasks{0};
}

std::mutex& PostHookLock() {
  static std::mutex lock;
  return lock;
}

int RunningTaskCount() {
  return gRunningTasks.load();
}

void ChangeRunningTaskCount(int ADelta) {
  gRunningTasks += ADelta;
}

int64_t DurationTolerance(int64_t AExpected) {
  return std::max<int64_t>(500000, AExpected / 50);
}
