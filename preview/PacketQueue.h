// A queue of demultiplexed packets between the read thread and one decoding path.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct AVPacket;

// Thread-safe. The read thread puts, one decoding thread (or the audio callback) gets. The
// flush packet is a marker that tells the decoder to drop its buffers; the empty packet
// (no data) tells it to give out the pictures it still holds.
class TPacketQueue {
 public:
  enum TGetResult { grAborted = -1, grNone = 0, grPacket = 1, grFlush = 2 };

  TPacketQueue() = default;
  ~TPacketQueue();
  TPacketQueue(const TPacketQueue&) = delete;
  TPacketQueue& operator=(const TPacketQueue&) = delete;

  // Empties the queue and clears the abort mark.
  void Init();
  // Takes over the packet's data (APkt is left blank). Returns -1 when out of memory.
  int Put(AVPacket* APkt);
  void PutFlush();
  // Puts an empty packet of stream AStreamIndex, the end marker.
  void PutEmpty(int AStreamIndex);
  // Takes the head packet into APkt (which must be blank). With ABlock waits for one;
  // returns grAborted as soon as the queue is aborted.
  TGetResult Get(AVPacket* APkt, bool ABlock);
  void Flush();
  // Marks the queue aborted and wakes every waiter.
  void Abort();
  // Flushes the queue (the end of its use by a stream).
  void End() { Flush(); }

  bool Aborted() const;
  int Packets() const;
  int Bytes() const;

 private:
  struct TNode {
    AVPacket* Pkt = nullptr;  // null for the flush marker
  };
  mutable std::mutex FMutex;
  std::condition_variable FCond;
  std::deque<TNode> FNodes;
  int FPackets = 0;  // nb_packets
  int FBytes = 0;    // size: data bytes plus a node size per packet
  bool FAbort = false;
};
