// Thread priorities mapped onto Linux scheduling: SCHED_IDLE and nice values per thread.
#include "engine/task/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void ApplyThreadPriority(TThreadPriority APriority) {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  sched_param param{};
  param.sched_priority = 0;
  if (APriority == tpIdle) {
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    return;
  }
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
  static const int kNice[] = {19, 19, 10, 0, -5, -10, -15};
  const int nice = kNice[APriority];
  // Raising the priority needs the right to do so; without it the thread stays normal.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && nice < 0)
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 0);
}
