// What travels between the stages of a run, the two ends of a route between two stages (the
// ports the scheduler binds to each stage), and the bounded queue that makes a route from one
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
  int64_t Time = 0;                     // µs; a packet read from an input: its presentation time
  int64_t End = AV_NOPTS_VALUE;         // Frame: µs where its display ends
  AVRational TimeBase{0, 1};            // a packet read from an input: its stream's time base

  static TStageItem Mark(TKind AKind, int64_t ATime = 0) {
    TStageItem item;
    item.Kind = AKind;
    item.Time = ATime;
    return item;
  }
};

// Where the scheduler holds the stages of a run at a pause: both ends of every route pass the
// gate before they move an item, outside every lock, so that a held stage waits at its ports
// between two items and no stage looks at the pause itself.
class TRouteGate {
 public:
  virtual ~TRouteGate() = default;
  // Returns at once while the run goes on; waits while it is held (until it goes on or stops).
  virtual void Pass() const = 0;
};

// How many items a stage's input holds: packets, decoded pictures (large), sound blocks.
inline constexpr size_t kPacketQueueItems = 64;
inline constexpr size_t kPictureQueueItems = 4;
inline constexpr size_t kSoundQueueItems = 32;

// The producing end of a route: where a stage hands on what it makes. The stage knows nothing
// of what lies behind it; the scheduler binds it. Used by one producing thread.
class TStageOutput {
 public:
  virtual ~TStageOutput() = default;
  // Hands on AItem, waiting for room on a bounded route. False when the route was dropped or
  // takes nothing more (the item goes).
  virtual bool Push(TStageItem AItem) = 0;
  // No more items follow. AEndsRun: this path's end ends the whole run ("shortest", a frame
  // limit reached), which the consumer passes on.
  virtual void Close(bool AEndsRun) = 0;
  // Ends the route at once, as a stop does: what it still holds may go, and the consumer ends
  // without what a closed route's end would make it do.
  virtual void Abandon() = 0;
};

// The consuming end of a route: where a stage takes its work from. Used by one consuming
// thread; the scheduler may drop the route from any thread.
class TStageInput {
 public:
  virtual ~TStageInput() = default;
  // Takes the next item, waiting for one. False at the end: the route was closed and is empty,
  // or it was dropped.
  virtual bool Pop(TStageItem& AItem) = 0;
  // Empties the route and ends it for both sides at once; later pushes are refused.
  virtual void Drop() = 0;
  // After Pop returned false: whether the producer's end ends the run.
  virtual bool EndsRun() const = 0;
  // After Pop returned false: whether the route was dropped rather than closed.
  virtual bool Dropped() const = 0;
};

// A route between two stages: a queue of items from one producing thread to one consuming
// thread. Push waits while the queue holds its capacity of items (0: no limit). The producer
// closes the queue when it is done; a stop drops it, so that neither side waits any longer.
// Push and Pop pass AGate (when given) first.
class TStageQueue final : public TStageOutput, public TStageInput {
 public:
  explicit TStageQueue(size_t ACapacity, const TRouteGate* AGate = nullptr)
      : FCapacity(ACapacity), FGate(AGate) {}
  TStageQueue(const TStageQueue&) = delete;
  TStageQueue& operator=(const TStageQueue&) = delete;

  bool Push(TStageItem AItem) override;
  void Close(bool AEndsRun) override;
  void Abandon() override { Drop(); }
  bool Pop(TStageItem& AItem) override;
  void Drop() override;
  bool EndsRun() const override;
  bool Dropped() const override;

 private:
  const size_t FCapacity;
  const TRouteGate* const FGate;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TStageItem> FItems;
  bool FClosed = false;
  bool FEndsRun = false;
  bool FDropped = false;
};
