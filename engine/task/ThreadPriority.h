// The scheduling priority of a task's worker thread.
#pragma once

#include <cstdint>

enum TThreadPriority : int32_t {
  tpIdle,
  tpLowest,
  tpLower,
  tpNormal,
  tpHigher,
  tpHighest,
  tpTimeCritical
};

// Applies APriority to the calling thread: idle -> SCHED_IDLE, lowest nice 19, lower nice 10,
// normal nice 0, higher -5, highest -10, time-critical -15. Raising above normal needs the
// right to do so; without it the thread stays at normal, silently.
void ApplyThreadPriority(TThreadPriority APriority);
