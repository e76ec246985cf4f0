// Blocking calls from worker threads onto the main thread.
#include "core/MainThreadQueue.h"

#include <chrono>
#include <thread>

namespace {
// Static initialisation runs on the thread that starts the process.
const std::thread::id gMainThreadId = std::this_thread::get_id();
}  // namespace

TMainThreadQueue& TMainThreadQueue::Instance() {
  static TMainThreadQueue queue;
  return queue;
}

bool TMainThreadQueue::IsMainThread() {
  return std::this_thread::get_id() == gMainThreadId;
}

void TMainThreadQueue::Synchronize(const std::function<void()>& ACall) {
  if (IsMainThread()) {
    ACall();
    return;
  }
  // The shared pointer keeps the record alive for both this waiter and the main thread that runs
  // it.
  auto call = std::make_shared<TCall>();
  call->Fn = ACall;
  call->Waited = true;
  Enqueue(call);
  std::unique_lock<std::mutex> g(FLock);
  // Done is written under FLock by CheckSynchronize, so this wait cannot miss it.
  FRan.wait(g, [&] { return call->Done; });
  if (call->Error)
    std::rethrow_exception(call->Error);
}

void TMainThreadQueue::Post(std::function<void()> ACall) {
  if (IsMainThread()) {
    ACall();
    return;
  }
  // Not marked Waited: an exception thrown by this call is swallowed by CheckSynchronize.
  auto call = std::make_shared<TCall>();
  call->Fn = std::move(ACall);
  Enqueue(call);
}

void TMainThreadQueue::Enqueue(const std::shared_ptr<TCall>& ACall) {
  // The wake-up callback is copied under the lock and called after it is released, so the callback
  // can itself use the queue.
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> g(FLock);
    FCalls.push_back(ACall);
    wake = FWakeUp;
  }
  FPosted.notify_all();
  if (wake)
    wake();
}

bool TMainThreadQueue::CheckSynchronize(int ATimeoutMs) {
  std::deque<std::shared_ptr<TCall>> calls;
  {
    std::unique_lock<std::mutex> g(FLock);
    if (FCalls.empty() && ATimeoutMs > 0) {
      FPosted.wait_for(g, std::chrono::milliseconds(ATimeoutMs), [&] { return !FCalls.empty(); });
    }
    // Takes all pending calls at once and runs them without the lock, so a call may post again;
    // such posts run on the next round.
    calls.swap(FCalls);
  }
  for (auto& call : calls) {
    try {
      call->Fn();
    } catch (...) {
      // A posted call has nobody to hand its error to; a waited one rethrows in its caller.
      if (call->Waited)
        call->Error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> g(FLock);
      // Each waiter is released as soon as its own call has run, not after the whole batch.
      call->Done = true;
    }
    FRan.notify_all();
  }
  return !calls.empty();
}

void TMainThreadQueue::ServeUntil(const std::function<bool()>& ADone, int ASliceMs) {
  // With nothing posted, a change of ADone is noticed up to ASliceMs late (20 ms by default).
  while (!ADone())
    CheckSynchronize(ASliceMs);
}

void TMainThreadQueue::ServeUntilWoken(const std::function<bool()>& ADone) {
  for (;;) {
    // The count is read before ADone is checked, so a Wake that lands between that check and the
    // wait below still ends the wait.
    uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> g(FLock);
      seen = FWakes;
    }
    if (ADone())
      return;
    // Something ran and may have made ADone true, so look again before waiting.
    if (CheckSynchronize(0))
      continue;
    std::unique_lock<std::mutex> g(FLock);
    FPosted.wait(g, [&] { return !FCalls.empty() || FWakes != seen; });
  }
}

void TMainThreadQueue::Wake() {
  {
    std::lock_guard<std::mutex> g(FLock);
    ++FWakes;
  }
  FPosted.notify_all();
}

void TMainThreadQueue::SetWakeUp(std::function<void()> AWakeUp) {
  std::lock_guard<std::mutex> g(FLock);
  FWakeUp = std::move(AWakeUp);
}
