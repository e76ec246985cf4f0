// Packet queue between the read thread and the decoding paths.
#include "preview/PacketQueue.h"

#include "preview/PlayerTypes.h"

extern "C" {
#include <libavcodec/packet.h>
}

TPacketQueue::~TPacketQueue() {
  Flush();
}

void TPacketQueue::Init() {
  Flush();
  std::lock_guard<std::mutex> lock(FMutex);
  FAbort = false;
}

int TPacketQueue::Put(AVPacket* APkt) {
  AVPacket* copy = av_packet_alloc();
  if (!copy)
    return -1;
  // The copy owns its data even when the demuxer lent its own buffer.
  if (!APkt->buf && APkt->data && av_packet_make_refcounted(APkt) < 0) {
    av_packet_free(&copy);
    return -1;
  }
  av_packet_move_ref(copy, APkt);
  std::lock_guard<std::mutex> lock(FMutex);
  FNodes.push_back({copy});
  ++FPackets;
  FBytes += copy->size + playback::kPacketNodeBytes;
  FCond.notify_all();
  return 0;
}

void TPacketQueue::PutFlush() {
  std::lock_guard<std::mutex> lock(FMutex);
  FNodes.push_back({nullptr});
  ++FPackets;
  FBytes += playback::kPacketNodeBytes;
  FCond.notify_all();
}

void TPacketQueue::PutEmpty(int AStreamIndex) {
  AVPacket* pkt = av_packet_alloc();
  if (!pkt)
    return;
  pkt->stream_index = AStreamIndex;
  std::lock_guard<std::mutex> lock(FMutex);
  FNodes.push_back({pkt});
  ++FPackets;
  FBytes += playback::kPacketNodeBytes;
  FCond.notify_all();
}

TPacketQueue::TGetResult TPacketQueue::Get(AVPacket* APkt, bool ABlock) {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    if (FAbort)
      return grAborted;
    if (!FNodes.empty()) {
      TNode node = FNodes.front();
      FNodes.pop_front();
      --FPackets;
      FBytes -= playback::kPacketNodeBytes;
      if (!node.Pkt)
        return grFlush;
      FBytes -= node.Pkt->size;
      av_packet_move_ref(APkt, node.Pkt);
      av_packet_free(&node.Pkt);
      return grPacket;
    }
    if (!ABlock)
      return grNone;
    FCond.wait(lock);
  }
}

void TPacketQueue::Flush() {
  std::lock_guard<std::mutex> lock(FMutex);
  for (TNode& node : FNodes)
    av_packet_free(&node.Pkt);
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
