// The process-wide codec lock.
#include "core/CodecLock.h"

std::mutex& CodecLock() {
  static std::mutex lock;
  return lock;
}
