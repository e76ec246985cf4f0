// The encoding stage of one output stream, on a thread of its own during the run: takes the
// converter's pictures, sound frames or subtitles, encodes them with the stream's encoder
// (pictures and sound by send/receive, subtitles a whole subtitle at a time, DVB subtitles
// with their clearing packet), writes the two-pass statistics, gives each coded picture its
// duration, and hands the packets on to its output route (the writer's inlet of the stream).
// Owns its packet and its subtitle buffer; uses the stream's encoder, which set-up opened.
#pragma once

#include <cstdint>
#include <vector>

#include "core/AVHandles.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"
#include "engine/transcode/TranscodeStreams.h"

class TStreamEncoder {
 public:
  // Encodes for AOst.
  TStreamEncoder(TStageControl& AControl, const TTaskSettings& ASettings, TOutputStream& AOst);
  TStreamEncoder(const TStreamEncoder&) = delete;
  TStreamEncoder& operator=(const TStreamEncoder&) = delete;

  // Wiring before the run: the route from the converter and the route to the writer.
  void Bind(TStageInput& AInput, TStageOutput& AOutput);

  // The stage's thread: encodes until the input ends, then drains the encoder (also after a
  // stop, so that the file gets every picture sent) and closes its output route.
  // Throws FFmpegException.
  void Run();

 private:
  // Sends AFrame (null: the end) and hands every packet on.
  void Encode(const AVFrame* AFrame);
  // Encodes ASub, shown from AStart (µs, output time). A subtitle the encoder refuses costs the
  // output its subtitles from there on, not the conversion (logged; thrown with "xerror").
  void EncodeSubtitle(const AVSubtitle& ASub, int64_t AStart);
  // Hands on the held DVB clearing packet when it comes before ANext (the next subtitle's
  // packet time; AV_NOPTS_VALUE at the end), else drops it.
  void HandPendingClear(int64_t ANext);
  // A coded picture: the two-pass statistics and its duration.
  void TakeCodedPicture(AVPacket* APacket);
  void Hand(AVPacket* APacket);

  TStageControl& FControl;
  const TTaskSettings& FSettings;
  TOutputStream& FOst;
  TStageInput* FInput = nullptr;
  TStageOutput* FOutput = nullptr;
  TPacketHandle FPacket;
  std::vector<uint8_t> FSubtitleBuf;
  bool FSubtitlesLeftOut = false;  // the encoder refused one; the rest go too
  // DVB subtitles: the packet that clears the last one, handed on when the next one comes later
  // than it (or at the end); dropped when the next one comes first and replaces it.
  TPacketHandle FPendingClear;
};
