// The bounded queue between two stages of a run.
#include "engine/transcode/StageQueue.h"

// Push and Pop share one lock and one condition variable and notify all after unlocking, since
// producer and consumer wait on the same variable. A dropped queue refuses pushes and makes Pop
// return false even with items left; a closed one still hands out what it holds.
bool TStageQueue::Push(TStageItem AItem) {
  if (FGate != nullptr)
    FGate->Pass();
  std::unique_lock<std::mutex> lock(FLock);
  // A capacity of 0 means no limit; with a capacity of 4 the fifth push waits until a pop.
  FChanged.wait(lock, [this] { return FDropped || FCapacity == 0 || FItems.size() < FCapacity; });
  if (FDropped)
    return false;
  FItems.push_back(std::move(AItem));
  lock.unlock();
  FChanged.notify_all();
  return true;
}

void TStageQueue::Close(bool AEndsRun) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FClosed = true;
    FEndsRun = FEndsRun || AEndsRun;
  }
  FChanged.notify_all();
}

bool TStageQueue::Pop(TStageItem& AItem) {
  if (FGate != nullptr)
    FGate->Pass();
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait(lock, [this] { return FDropped || FClosed || !FItems.empty(); });
  if (FDropped || FItems.empty())
    return false;
  AItem = std::move(FItems.front());
  FItems.pop_front();
  lock.unlock();
  FChanged.notify_all();
  return true;
}

void TStageQueue::Drop() {
  std::deque<TStageItem> dropped;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FDropped = true;
    // The items are swapped out here and freed only when this function returns, after the lock is
    // released.
    dropped.swap(FItems);
  }
  FChanged.notify_all();
}

bool TStageQueue::EndsRun() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FEndsRun;
}

bool TStageQueue::Dropped() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FDropped;
}
