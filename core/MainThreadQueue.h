// The one crossing point from worker threads to the main thread: a worker posts a call and
// blocks until the main thread has run it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class TMainThreadQueue {
 public:
  // The process-wide queue.
  static TMainThreadQueue& Instance();

  // True on the thread that started the process.
  static bool IsMainThread();

  // Runs ACall on the main thread and returns once it has run; an exception thrown by the call
  // is rethrown here. Called on the main thread, it runs ACall at once.
  void Synchronize(const std::function<void()>& ACall);

  // Queues ACall for the main thread and returns at once; calls run in the order posted.
  // Called on the main thread, it runs ACall at once.
  void Post(std::function<void()> ACall);

  // Main thread only: runs every call posted so far. When none is waiting, waits up to
  // ATimeoutMs for one. Returns true when at least one call ran.
  bool CheckSynchronize(int ATimeoutMs = 0);

  // Main thread only: serves posted calls until ADone() is true, checking every ASliceMs.
  void ServeUntil(const std::function<bool()>& ADone, int ASliceMs = 20);
  // Main thread only: serves posted calls until ADone() is true. Between two looks at ADone it
  // waits, without a time limit, for a post or a Wake: whatever makes ADone true calls Wake
  // afterwards.
  void ServeUntilWoken(const std::function<bool()>& ADone);
  // Any thread: makes a main thread waiting in ServeUntilWoken look at its condition again.
  void Wake();

  // Called on the posting thread after every post; a GUI wakes its event loop here so that it
  // calls CheckSynchronize. May be empty.
  void SetWakeUp(std::function<void()> AWakeUp);

 private:
  struct TCall {
    std::function<void()> Fn;
    bool Waited = false;  // a Synchronize caller blocks on Done
    bool Done = false;
    std::exception_ptr Error;
  };

  std::mutex FLock;
  std::condition_variable FPosted;  // main thread waits for work
  std::condition_variable FRan;     // workers wait for their call
  std::deque<std::shared_ptr<TCall>> FCalls;
  uint64_t FWakes = 0;  // counts Wake calls
  std::function<void()> FWakeUp;

  void Enqueue(const std::shared_ptr<TCall>& ACall);
};
