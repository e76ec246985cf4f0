// The decoder of one stream of a playback with the packet queue that feeds it: one for the
// sound, one for the pictures, one for the subtitles.
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "core/AVHandles.h"
#include "preview/PacketQueue.h"
#include "preview/PlayerSettings.h"

// The read thread puts packets into Queue(); one decoding thread takes them (the video or the
// subtitle thread, which the decoder owns, or the audio callback). Open and Close run on the
// thread that controls the playback while no decoding thread runs.
class TDecoder {
 public:
  enum TResult {
    drFrame,    // a frame was decoded
    drPacket,   // a packet with a time was taken (PacketTime()); decoding goes on
    drFlushed,  // a flush marker was taken: the decoder dropped what it held, a serial begins
    drRefused,  // the decoder refused a packet; it is dropped and the next one may decode
    drEnded,    // the decoder has given out all it held after the end marker
    drEmpty,    // no packet waits (or none may be taken now)
    drAborted   // the queue was aborted
  };
  // How Decode may take a packet when the decoder needs one.
  enum TTake { tkWait, tkIfQueued, tkNone };

  TDecoder() = default;
  ~TDecoder();
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  // Opens a decoder for AStream (of AContext) with the decoder settings of ASettings, holding
  // the codec lock; empties the queue and puts a flush marker into it, with AFrom as its time
  // (see From). False when there is no decoder or it cannot be opened.
  bool Open(AVFormatContext* AContext, int AStreamIndex, const TPlayerSettings& ASettings,
            double AFrom = std::nan(""));
  // Starts the decoding thread.
  void Start(std::function<void()> ABody);
  // Aborts the queue, waits for the decoding thread, empties the queue and closes the decoder
  // holding the codec lock. AWake runs after the abort, to wake the thread where it may wait
  // outside the queue.
  void Close(const std::function<void()>& AWake = {});

  bool IsOpen() const { return FContext != nullptr; }
  int StreamIndex() const { return FStreamIndex; }
  AVStream* Stream() const { return FStream; }
  AVCodecContext* Context() const { return FContext.get(); }
  TPacketQueue& Queue() { return FQueue; }
  const TPacketQueue& Queue() const { return FQueue; }

  // Decoding thread: decodes the next frame into AFrame (sound or pictures). Packets are taken
  // as ATake allows; a packet the decoder refuses is dropped (drRefused). The end marker makes
  // the decoder give out what it holds, then drEnded, once.
  TResult Decode(AVFrame* AFrame, TTake ATake);
  // Decoding thread: decodes the next subtitle into ASubtitle (drFrame when one was made),
  // waiting for a packet; APts is its packet's time in seconds (0 when unknown).
  TResult DecodeSubtitle(AVSubtitle* ASubtitle, double& APts);
  // The serial of the packets the frames decoded now come from. Decoding thread.
  int Serial() const { return FSerial; }
  // The time (seconds) of the packet drPacket told of. Decoding thread.
  double PacketTime() const { return FPacketTime; }
  // The time (seconds) the frames of the current serial are wanted from: what decodes before
  // it comes from before a seek's or a start position's target. NaN: all of it is wanted.
  // Decoding thread.
  double From() const { return FFrom; }
  // drEnded was given since the last flush marker. Any thread.
  bool Ended() const { return FEnded; }

 private:
  // Takes the next packet as ATake allows: drPacket when a packet (or the end marker) was
  // taken and decoding goes on; otherwise what Decode gives.
  TResult TakePacket(TTake ATake);

  TCodecContextHandle FContext;
  AVStream* FStream = nullptr;
  int FStreamIndex = -1;
  TPacketQueue FQueue;
  std::thread FThread;
  // Decoding thread only.
  TPacketHandle FPacket;
  bool FPending = false;   // FPacket is still to be sent
  bool FDraining = false;  // the decoder was told the end
  int FSerial = -1;
  double FPacketTime = 0;
  double FFrom = std::nan("");
  std::atomic<bool> FEnded{false};
};
