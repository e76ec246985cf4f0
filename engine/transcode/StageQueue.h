// What travels between the stages of a run, and the bounded queue that carries it from one
// stage's thread to the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "core/AVHandles.h"

// One item between two stages: a packet, a decoded picture or sound block, a decoded
// subtitle, or a mark of how far the input has come.
struct TStageItem {
  enum class TKind {
    Packet,     // Packet: read or coded data
    Frame,      // Frame: a picture or sound block, Time its presentation time
    Subtitle,   // Subtitle: a decoded subtitle, Time its presentation time (may be unset)
    Position,   // nothing earlier than Time follows on this path (in the output's timeline)
    Restart,    // the input starts again from its beginning ("loop_input")
    SourceEnd,  // the input has ended; Time is where it announced its end (or unset)
    InputEnd,   // join mode: the current input has ended; the next one follows
  };
  TKind Kind = TKind::Packet;
  TPacketHandle Packet;
  TFrameHandle Frame;
  std::shared_ptr<TSubtitle> Subtitle;  // shared by every output stream that takes it
  int64_t Time = 0;                     // µs
  int64_t End = AV_NOPTS_VALUE;         // Frame: µs where its display ends

  static TStageItem Mark(TKind AKind, int64_t ATime = 0) {
    TStageItem item;
    item.Kind = AKind;
    item.Time = ATime;
    return item;
  }
};

// How many items a stage's input holds: packets, decoded pictures (large), sound blocks.
inline constexpr size_t kPacketQueueItems = 64;
inline constexpr size_t kPictureQueueItems = 4;
inline constexpr size_t kSoundQueueItems = 32;

// A queue of items from one producing thread to one consuming thread. Push waits while the
// queue holds its capacity of items (0: no limit). The producer closes the queue when it is
// done; a stop drops it, so that neither side waits any longer.
class TStageQueue {
 public:
  explicit TStageQueue(size_t ACapacity) : FCapacity(ACapacity) {}
  TStageQueue(const TStageQueue&) = delete;
  TStageQueue& operator=(const TStageQueue&) = delete;

  // Adds AItem, waiting for room. False when the queue was dropped (the item goes).
  bool Push(TStageItem AItem);
  // No more items follow. AEndsRun: this path's end ends the whole run ("shortest", a frame
  // limit reached), which the consumer passes on.
  void Close(bool AEndsRun = false);
  // Takes the next item, waiting for one. False at the end: the queue was closed and is empty,
  // or it was dropped.
  bool Pop(TStageItem& AItem);
  // Empties the queue and ends it for both sides at once; later pushes are refused.
  void Drop();

  // After Pop returned false: whether the producer's end ends the run.
  bool EndsRun() const;
  // After Pop returned false: whether the queue was dropped rather than closed.
  bool Dropped() const;

 private:
  const size_t FCapacity;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TStageItem> FItems;
  bool FClosed = false;
  bool FEndsRun = false;
  bool FDropped = false;
};
