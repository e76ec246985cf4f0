// A ring of decoded frames between a decoding thread and the play thread that shows them: the
// picture queue (two slots) and the subpicture queue (four) of a playback.
#pragma once

#include <array>
#include <condition_variable>
#include <mutex>

// One writer (the video or subtitle thread) fills the slot at the write index and pushes it;
// the reader (the play thread) looks at the head and pops it. The count, the indexes, the
// abort mark and whatever the owner keeps in the slots are guarded by Mutex(); a caller holds
// it around every call below (a std::unique_lock named in the signature where the call waits).
template <typename TSlot, int N>
class TFrameQueue {
 public:
  std::mutex& Mutex() { return FMutex; }

  // Writer: waits until a slot is free; the slot to fill, or null once the queue is aborted.
  TSlot* WaitWritable(std::unique_lock<std::mutex>& ALock) {
    FChanged.wait(ALock, [this] { return FSize < N || FAborted; });
    return FAborted ? nullptr : &FSlots[FWrite];
  }
  // Writer: waits until APredicate holds or the queue is aborted; false when aborted.
  template <typename TPredicate>
  bool WaitFor(std::unique_lock<std::mutex>& ALock, TPredicate APredicate) {
    FChanged.wait(ALock, [&] { return FAborted || APredicate(); });
    return !FAborted;
  }
  // Writer: the slot WaitWritable gave joins the queue.
  void Push() {
    FWrite = (FWrite + 1) % N;
    ++FSize;
  }

  // Reader.
  int Size() const { return FSize; }
  bool Full() const { return FSize >= N; }
  // The slot AOffset places after the head (0: the head); AOffset below Size().
  TSlot& Peek(int AOffset = 0) { return FSlots[(FRead + AOffset) % N]; }
  // The head leaves the queue; a waiting writer wakes.
  void Pop() {
    FRead = (FRead + 1) % N;
    --FSize;
    FChanged.notify_all();
  }
  // Empties the queue (the slots keep what they hold for the owner to free or reuse).
  void Clear() {
    FRead = FWrite = FSize = 0;
    FChanged.notify_all();
  }
  // Wakes waiters after the owner changed a slot they wait for.
  void Notify() { FChanged.notify_all(); }

  // Any side: an aborted queue refuses writers until Restart.
  void Abort() {
    FAborted = true;
    FChanged.notify_all();
  }
  void Restart() { FAborted = false; }
  bool Aborted() const { return FAborted; }

  // Every slot, for freeing what they hold.
  std::array<TSlot, N>& Slots() { return FSlots; }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::array<TSlot, N> FSlots{};
  int FRead = 0;
  int FWrite = 0;
  int FSize = 0;
  bool FAborted = false;
};
