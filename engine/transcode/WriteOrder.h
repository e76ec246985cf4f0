// The order of the packets into the writer, kept by the scheduler: every output stream's stage
// hands its packets and position marks to the stream's inlet, and the writer takes them in one
// order that depends only on the packets (the smallest time first, deciding only when every
// stream has shown its next item or its end), so the files come out the same whatever the
// threads' timing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/transcode/StageQueue.h"

class TWriteOrder {
 public:
  // One inlet per output stream; APacketTbs: the time base of each stream's packets. The inlets'
  // Push and Next pass AGate (when given) first.
  explicit TWriteOrder(std::vector<AVRational> APacketTbs, const TRouteGate* AGate = nullptr);
  TWriteOrder(const TWriteOrder&) = delete;
  TWriteOrder& operator=(const TWriteOrder&) = delete;

  // The route into the writer of output stream AStream, for the stage that feeds it: a packet
  // in the stream's packet time base, or a Position. Push never waits.
  TStageOutput& Inlet(int AStream) { return FInlets[AStream]; }

  // What the writer gets next.
  enum class TNext {
    Item,     // an item of a stream
    Done,     // every stream is done
    EndRun,   // everything of a stream whose end ends the run is written: so is the run
    Aborted,  // the run failed: nothing more is written
  };
  // The writer's thread: waits until every open stream has an item or is done, then takes the
  // item that comes first. After anything but Item the order takes nothing more.
  TNext Next(int& AStream, TStageItem& AItem);
  // The writer stops early (a size limit): what still comes goes.
  void Finish();
  // A stage failed: the writer ends at once.
  void Abort();
  // For each stream: its stage is done and everything it sent was taken.
  std::vector<bool> EndedStreams() const;

 private:
  class TInlet final : public TStageOutput {
   public:
    TInlet(TWriteOrder& AOrder, int AStream) : FOrder(AOrder), FStream(AStream) {}
    bool Push(TStageItem AItem) override { return FOrder.Put(FStream, std::move(AItem)); }
    void Close(bool AEndsRun) override { FOrder.CloseStream(FStream, AEndsRun); }
    // The stream ends; what was handed on is still written.
    void Abandon() override { FOrder.CloseStream(FStream, false); }

   private:
    TWriteOrder& FOrder;
    const int FStream;
  };
  struct TStreamState {
    std::deque<TStageItem> Items;
    bool Closed = false;
    bool EndsRun = false;
    int64_t LastKey = INT64_MIN;  // µs of the last item taken
  };

  bool Put(int AStream, TStageItem AItem);
  void CloseStream(int AStream, bool AEndsRun);
  // Picks the stream whose item comes first; Item, or why there is none. Under FLock.
  TNext Choose(std::unique_lock<std::mutex>& ALock, int& AStream);
  // The time (µs) that orders AItem of AStream. Under FLock.
  int64_t ItemKey(int AStream, const TStageItem& AItem) const;

  const std::vector<AVRational> FPacketTbs;  // immutable
  const TRouteGate* const FGate;
  std::vector<TInlet> FInlets;  // immutable
  mutable std::mutex FLock;     // guards what follows
  std::condition_variable FArrived;
  std::vector<TStreamState> FState;
  bool FAborted = false;
  bool FFinished = false;  // nothing more is written: what still comes goes
};
