// Waits that serve the main thread, the manual-reset event and the event ring.
#include "preview/PlayerTypes.h"

#include <chrono>

#include "core/MainThreadQueue.h"

namespace {

// Wakes the waits of threads other than the main thread (which waits in the main-thread
// queue's own condition).
std::mutex gWaitLock;
std::condition_variable gWaitCond;
// The generation counter lets a waiter see a notification that comes between its ADone check and
// its sleep.
uint64_t gWaitGeneration = 0;  // under gWaitLock

}  // namespace

void NotifyWaiters() {
  {
    std::lock_guard<std::mutex> lock(gWaitLock);
    // The counter is raised under gWaitLock so that a waiter holding the old value cannot miss it.
    ++gWaitGeneration;
  }
  gWaitCond.notify_all();
  // The main thread waits in its queue instead of gWaitCond, so it is woken there.
  TMainThreadQueue::Instance().Wake();
}

void WaitServing(const std::function<bool()>& ADone) {
  if (TMainThreadQueue::IsMainThread()) {
    TMainThreadQueue::Instance().ServeUntilWoken(ADone);
    return;
  }
  std::unique_lock<std::mutex> lock(gWaitLock);
  for (;;) {
    // The generation is read before ADone runs unlocked. If NotifyWaiters runs in between, the
    // value differs and the wait returns at once.
    const uint64_t seen = gWaitGeneration;
    lock.unlock();
    if (ADone())
      return;
    lock.lock();
    gWaitCond.wait(lock, [seen] { return gWaitGeneration != seen; });
  }
}

// The main thread keeps retrying try_lock while it serves. unlock's NotifyWaiters makes it try
// again.
void TServedMutex::lock() {
  if (TMainThreadQueue::IsMainThread())
    WaitServing([this] { return FMutex.try_lock(); });
  else
    FMutex.lock();
}

void TServedMutex::unlock() {
  FMutex.unlock();
  NotifyWaiters();
}

void TManualEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FSet = true;
  }
  FCond.notify_all();
  // WaitServing conditions that test IsSet are re-evaluated.
  NotifyWaiters();
}

void TManualEvent::Reset() {
  std::lock_guard<std::mutex> lock(FLock);
  FSet = false;
}

bool TManualEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FSet;
}

bool TManualEvent::WaitFor(int AMs) const {
  std::unique_lock<std::mutex> lock(FLock);
  return FCond.wait_for(lock, std::chrono::milliseconds(AMs), [this] { return FSet; });
}

void TPlayEvent::Put(int32_t AKind, int64_t AValue) {
  {
    std::lock_guard<std::mutex> lock(Lock);
    // The newest entry sits one slot before Tailer: with Tailer 0 and kSize 10, that is slot 9.
    const int newest = (Tailer + kSize - 1) % kSize;
    // The same kind as the newest entry overwrites its value, and FCount stays the same.
    if (FCount > 0 && Events[static_cast<size_t>(newest)].Kind == AKind) {
      Events[static_cast<size_t>(newest)].Value = AValue;
    } else {
      // When the ring is full, the oldest entry is dropped by advancing Header.
      if (FCount == kSize) {
        Header = (Header + 1) % kSize;
        --FCount;
      }
      Events[static_cast<size_t>(Tailer)] = {AKind, AValue};
      Tailer = (Tailer + 1) % kSize;
      ++FCount;
    }
    Event.Set();
  }
  FPut.notify_all();
}

TPlayEventEntry TPlayEvent::TakeOldest() {
  const TPlayEventEntry entry = Events[static_cast<size_t>(Header)];
  Header = (Header + 1) % kSize;
  // Event stays set exactly while FCount is above zero.
  if (--FCount == 0)
    Event.Reset();
  return entry;
}

TPlayEventEntry TPlayEvent::Get() {
  std::lock_guard<std::mutex> lock(Lock);
  return FCount == 0 ? TPlayEventEntry{} : TakeOldest();
}

bool TPlayEvent::Wait(TPlayEventEntry& AEntry) {
  std::unique_lock<std::mutex> lock(Lock);
  FPut.wait(lock, [this] { return FCount > 0 || FClosed; });
  // Close wins even over entries that are still waiting, which are then never delivered.
  if (FClosed)
    return false;
  AEntry = TakeOldest();
  return true;
}

void TPlayEvent::Close() {
  {
    std::lock_guard<std::mutex> lock(Lock);
    FClosed = true;
  }
  FPut.notify_all();
}

int TPlayEvent::Count() {
  std::lock_guard<std::mutex> lock(Lock);
  return FCount;
}
