// The process-wide state that running tasks share: the post-hook lock and the running count.
#include "engine/transcode/TaskRun.h"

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
