// The order of the packets into the writer.
#include "engine/transcode/WriteOrder.h"

namespace {

// Ordering keys are microseconds, so packets from streams with different time bases compare
// directly.
constexpr AVRational kMicros{1, AV_TIME_BASE};

}  // namespace

TWriteOrder::TWriteOrder(std::vector<AVRational> APacketTbs, const TRouteGate* AGate)
    : FPacketTbs(std::move(APacketTbs)), FGate(AGate), FState(FPacketTbs.size()) {
  // The reserve keeps the vector from reallocating, so the references that Inlet hands out stay
  // valid for the order's whole life.
  FInlets.reserve(FPacketTbs.size());
  for (size_t s = 0; s < FPacketTbs.size(); ++s)
    FInlets.emplace_back(*this, static_cast<int>(s));
}

// The gate is passed before the lock is taken. Once the order is aborted or finished, the item is
// dropped and the stage sees false.
bool TWriteOrder::Put(int AStream, TStageItem AItem) {
  if (FGate != nullptr)
    FGate->Pass();
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FAborted || FFinished)
      return false;
    FState[AStream].Items.push_back(std::move(AItem));
  }
  FArrived.notify_one();
  return true;
}

void TWriteOrder::CloseStream(int AStream, bool AEndsRun) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FState[AStream].Closed = true;
    // EndsRun only ever turns on, so a later Abandon (false) cannot clear a Close(true).
    FState[AStream].EndsRun = FState[AStream].EndsRun || AEndsRun;
  }
  FArrived.notify_one();
}

void TWriteOrder::Abort() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FAborted = true;
  }
  FArrived.notify_one();
}

void TWriteOrder::Finish() {
  std::lock_guard<std::mutex> lock(FLock);
  FFinished = true;
}

// Non-packet items carry their own time. A packet uses dts, falling back to pts. For example, dts
// 90000 in 1/90000 rescales to 1000000 µs.
int64_t TWriteOrder::ItemKey(int AStream, const TStageItem& AItem) const {
  if (AItem.Kind != TStageItem::TKind::Packet)
    return AItem.Time;
  const AVPacket* pkt = AItem.Packet.get();
  const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
  if (ts == AV_NOPTS_VALUE)
    return FState[AStream].LastKey;
  return av_rescale_q(ts, FPacketTbs[AStream], kMicros);
}

TWriteOrder::TNext TWriteOrder::Choose(std::unique_lock<std::mutex>& ALock, int& AStream) {
  for (;;) {
    if (FAborted)
      return TNext::Aborted;
    bool waiting = false;
    int best = -1;
    int64_t bestKey = 0;
    bool bestIsPosition = false;
    for (int s = 0; s < static_cast<int>(FState.size()); ++s) {
      const TStreamState& st = FState[s];
      if (st.Items.empty()) {
        if (!st.Closed) {
          waiting = true;
          continue;
        }
        // A run-ending stream that is closed and empty ends the run at once, even while other
        // streams still hold items or are open.
        if (st.EndsRun)
          return TNext::EndRun;
        continue;
      }
      const TStageItem& head = st.Items.front();
      const int64_t key = ItemKey(s, head);
      const bool isPosition = head.Kind != TStageItem::TKind::Packet;
      // The smallest time first; a packet before a mark of the same time; then stream order.
      if (best < 0 || key < bestKey || (key == bestKey && bestIsPosition && !isPosition)) {
        best = s;
        bestKey = key;
        bestIsPosition = isPosition;
      }
    }
    // The choice is made only when no open stream is empty, so it never depends on which stage
    // happens to be quicker.
    if (!waiting) {
      AStream = best;
      return best < 0 ? TNext::Done : TNext::Item;
    }
    // The wait releases FLock. Put, CloseStream and Abort wake it, and the loop checks everything
    // again, which also covers spurious wakeups.
    FArrived.wait(ALock);
  }
}

TWriteOrder::TNext TWriteOrder::Next(int& AStream, TStageItem& AItem) {
  if (FGate != nullptr)
    FGate->Pass();
  std::unique_lock<std::mutex> lock(FLock);
  const TNext next = Choose(lock, AStream);
  if (next == TNext::Aborted)
    return next;
  if (next != TNext::Item) {
    // Done and EndRun mark the order finished, so any Put after them is refused. Aborted needs no
    // mark because FAborted already refuses.
    FFinished = true;
    return next;
  }
  TStreamState& st = FState[AStream];
  // The key is stored before the item is moved out, because later packets of this stream with no
  // time take it as their own.
  st.LastKey = ItemKey(AStream, st.Items.front());
  AItem = std::move(st.Items.front());
  st.Items.pop_front();
  return next;
}

std::vector<bool> TWriteOrder::EndedStreams() const {
  std::lock_guard<std::mutex> lock(FLock);
  std::vector<bool> ended(FState.size());
  for (size_t s = 0; s < FState.size(); ++s)
    ended[s] = FState[s].Closed && FState[s].Items.empty();
  return ended;
}
