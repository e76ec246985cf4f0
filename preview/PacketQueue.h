// A queue of demultiplexed packets between the read thread and one stream's decoder.
#pragma once

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

struct AVPacket;

// Thread-safe. The read thread puts, one decoding thread (or the audio callback) gets. Every
// packet carries the queue's serial at the time it was put; a flush marker starts the next
// serial, so that what was put or decoded before a seek is recognised by its serial. The end
// marker (a packet without data) tells the decoder to give out what it still holds.
class TPacketQueue {
 public:
  enum TGetResult { grAborted = -1, grNone = 0, grPacket = 1, grFlush = 2 };

  TPacketQueue() = default;
  ~TPacketQueue();
  TPacketQueue(const TPacketQueue&) = delete;
  TPacketQueue& operator=(const TPacketQueue&) = delete;

  // Runs after every packet or marker taken (the read thread waits for room with it). Set
  // before the queue is used; called without the queue's lock.
  void SetOnTaken(std::function<void()> AOnTaken) { FOnTaken = std::move(AOnTaken); }
  // Empties the queue and clears the abort mark.
  void Init();
  // Takes over the packet's data (APkt is left blank). Returns -1 when out of memory.
  int Put(AVPacket* APkt);
  // Puts a flush marker, which starts a new serial. AFrom (seconds) is the time the new serial
  // is wanted from, after a seek by time or from a start position (NaN: from where it starts).
  void PutFlush(double AFrom = std::nan(""));
  // Puts the end marker: an empty packet of stream AStreamIndex.
  void PutEnd(int AStreamIndex);
  // Takes the head packet into APkt (which must be blank) and its serial into ASerial; for a
  // flush marker, its AFrom into AFrom. With ABlock waits for one; returns grAborted as soon as
  // the queue is aborted.
  TGetResult Get(AVPacket* APkt, bool ABlock, int* ASerial = nullptr, double* AFrom = nullptr);
  void Flush();
  // Marks the queue aborted and wakes every waiter.
  void Abort();

  bool Aborted() const;
  int Packets() const;
  int Bytes() const;
  // The serial of what is put now.
  int Serial() const;

 private:
  struct TNode {
    AVPacket* Pkt = nullptr;  // null for the flush marker
    int Serial = 0;
    double From = 0;  // the flush marker's
  };
  void Append(AVPacket* APkt, int ABytes, double AFrom = 0);  // FMutex held

  std::function<void()> FOnTaken;  // set before use, then only read
  mutable std::mutex FMutex;       // guards everything below
  std::condition_variable FCond;
  std::deque<TNode> FNodes;
  int FPackets = 0;  // nb_packets
  int FBytes = 0;    // size: data bytes plus a node size per packet
  int FSerial = 0;
  bool FAbort = false;
};
