// The encoding stage of one output stream, on a thread of its own during the run: takes the
// converter's pictures, sound frames or subtitles, encodes them with the stream's encoder
// (pictures and sound by send/receive, subtitles a whole subtitle at a time, DVB subtitles
// with their clearing packet), writes the two-pass statistics, gives each coded picture its
// duration, and hands the packets on to its output route (the writer's inlet of the stream).
// Owns the stream's encoder (from the settings set-up made to its closing), its two-pass log,
// its packet and its subtitle buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/AVHandles.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"
#include "engine/transcode/TranscodeStreams.h"
#include "engine/transcode/TwoPassLog.h"

class TStreamEncoder {
 public:
  // Encodes for AOst, taking over the encoder settings its set-up made (AOst.Enc is empty
  // from then on).
  TStreamEncoder(TStageControl& AControl, const TTaskSettings& ASettings, TOutputStream& AOst);
  TStreamEncoder(const TStreamEncoder&) = delete;
  TStreamEncoder& operator=(const TStreamEncoder&) = delete;

  // Before the run, the encoder not yet open: its settings, which preparing the stream
  // completes (the picture size and aspect, the sound format, the subtitle header).
  AVCodecContext* Settings() { return FEnc.get(); }
  // Two-pass encoding: the statistics file AFileName, written by pass 1, read by pass 2.
  // Throws FFmpegException.
  void OpenTwoPassLog(const std::string& AFileName) { FTwoPass.Open(AFileName, FEnc.get()); }
  // Opens the encoder as ACodec: AConfigure sets what the run decides (threads, a subtitle
  // header), then it opens under the codec lock. Throws TTaskFailure when the encoder refuses,
  // with the setting it refused (AApplyOptions applies the task's codec options to the trial
  // contexts that find it).
  void Open(const AVCodec* ACodec, const std::function<void(AVCodecContext* ACtx)>& AConfigure,
            const std::function<void(AVCodecContext* ACtx)>& AApplyOptions);
  // After Open: the opened encoder, whose figures the stream and the other stages take.
  const AVCodecContext& Context() const { return *FEnc; }
  // Closes the encoder (under the codec lock when it was opened).
  void Close();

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
  const AVMediaType FKind;
  const int FFileIndex, FIndex;  // the output stream, for messages
  TTwoPassLog FTwoPass;          // the encoder reads pass-2 statistics from it: goes after FEnc
  TCodecContextHandle FEnc;
  bool FOpened = false;
  TStageInput* FInput = nullptr;
  TStageOutput* FOutput = nullptr;
  TPacketHandle FPacket;
  std::vector<uint8_t> FSubtitleBuf;
  bool FSubtitlesLeftOut = false;  // the encoder refused one; the rest go too
  // DVB subtitles: the packet that clears the last one, handed on when the next one comes later
  // than it (or at the end); dropped when the next one comes first and replaces it.
  TPacketHandle FPendingClear;
};
