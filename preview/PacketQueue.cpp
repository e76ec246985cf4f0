// Packet queue between the read thread and a decoder.
#include "preview/PacketQueue.h"

#include "core/AVHandles.h"
#include "preview/PlayerTypes.h"

TPacketQueue::~TPacketQueue() {
  Flush();
}

// Flush takes FMutex itself, so it runs before this lock is taken, because std::mutex cannot be
// locked twice by one thread.
void TPacketQueue::Init() {
  Flush();
  std::lock_guard<std::mutex> lock(FMutex);
  FAbort = false;
}

void TPacketQueue::Append(AVPacket* APkt, int ABytes, double AFrom) {
  FNodes.push_back({APkt, FSerial, AFrom});
  ++FPackets;
  // Each node also counts kPacketNodeBytes. A 1000-byte packet adds 1072, and a flush or end
  // marker adds 72.
  FBytes += ABytes + playback::kPacketNodeBytes;
  FCond.notify_all();
}

int TPacketQueue::Put(AVPacket* APkt) {
  TPacketHandle copy(av_packet_alloc());
  if (!copy)
    return -1;
  // The copy owns its data even when the demuxer lent its own buffer.
  if (!APkt->buf && APkt->data && av_packet_make_refcounted(APkt) < 0)
    return -1;
  // This leaves APkt blank. On the early returns above, the handle frees the packet it allocated.
  av_packet_move_ref(copy.get(), APkt);
  std::lock_guard<std::mutex> lock(FMutex);
  // The size is read before release, while the handle still owns the packet.
  const int bytes = copy->size;
  Append(copy.release(), bytes);
  return 0;
}

void TPacketQueue::PutFlush(double AFrom) {
  std::lock_guard<std::mutex> lock(FMutex);
  // The serial goes up before the marker is appended, so the marker already carries the new
  // serial: serial 3 becomes 4, and the marker is tagged 4.
  ++FSerial;
  Append(nullptr, 0, AFrom);
}

void TPacketQueue::PutEnd(int AStreamIndex) {
  TPacketHandle pkt(av_packet_alloc());
  if (!pkt)
    return;
  pkt->stream_index = AStreamIndex;
  std::lock_guard<std::mutex> lock(FMutex);
  Append(pkt.release(), 0);
}

TPacketQueue::TGetResult TPacketQueue::Get(AVPacket* APkt, bool ABlock, int* ASerial,
                                           double* AFrom) {
  TGetResult result = grNone;
  {
    std::unique_lock<std::mutex> lock(FMutex);
    if (ABlock)
      FCond.wait(lock, [this] { return FAbort || !FNodes.empty(); });
    // Abort is checked before emptiness, so an aborted queue returns grAborted even while packets
    // wait.
    if (FAbort)
      return grAborted;
    if (FNodes.empty())
      return grNone;
    TNode node = FNodes.front();
    FNodes.pop_front();
    --FPackets;
    FBytes -= playback::kPacketNodeBytes;
    if (ASerial)
      *ASerial = node.Serial;
    if (node.Pkt) {
      TPacketHandle pkt(node.Pkt);
      // The size is subtracted before av_packet_move_ref blanks the packet. The end marker's size
      // is 0.
      FBytes -= pkt->size;
      av_packet_move_ref(APkt, pkt.get());
      result = grPacket;
    } else {
      result = grFlush;
      if (AFrom)
        *AFrom = node.From;
    }
  }
  // This runs after the lock is released, so the callback may call Bytes or Packets without
  // deadlocking. An empty non-blocking Get never reaches it.
  if (FOnTaken)
    FOnTaken();
  return result;
}

void TPacketQueue::Flush() {
  std::lock_guard<std::mutex> lock(FMutex);
  // Each handle frees its packet. Flush markers hold null.
  for (TNode& node : FNodes)
    TPacketHandle drop(node.Pkt);
  // FSerial is left alone, so serials keep rising across flushes.
  FNodes.clear();
  FPackets = 0;
  FBytes = 0;
}

void TPacketQueue::Abort() {
  std::lock_guard<std::mutex> lock(FMutex);
  FAbort = true;
  FCond.notify_all();
}

bool TPacketQueue::Aborted() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FAbort;
}

int TPacketQueue::Packets() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FPackets;
}

int TPacketQueue::Bytes() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FBytes;
}

int TPacketQueue::Serial() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FSerial;
}
