// The decoding stage of one input stream, on a thread of its own during the run: takes the
// stream's packets from its input route, decodes them with the stream's decoder, keeps the
// stream's clock (the time of the last and of the next frame), applies the volume and the
// picture hooks, and hands each picture, sound block or subtitle to every output route the
// scheduler bound to it (one per output stream that takes the stream). Owns its decoder, its
// frame and its clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/AVHandles.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/FrameHookStage.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

class TStreamDecoder {
 public:
  // Decodes AStream, stream AStreamIndex of input file AFileIndex (for messages).
  TStreamDecoder(TStageControl& AControl, const TTaskSettings& ASettings, TFrameHookStage& AHooks,
                 const AVStream* AStream, int AFileIndex, int AStreamIndex);
  TStreamDecoder(const TStreamDecoder&) = delete;
  TStreamDecoder& operator=(const TStreamDecoder&) = delete;

  // Makes a decoder of ACodec for the stream's parameters; AConfigure sets options on it, then
  // it opens under the codec lock and the stream's clock starts (before the first picture by
  // the decoder's reordering delay). Throws FFmpegException: "Cannot allocate decoder
  // context", or AOpenFailure when the codec does not open.
  void Open(const AVCodec* ACodec, const std::function<void(AVCodecContext* ACtx)>& AConfigure,
            const std::string& AOpenFailure);
  const AVCodecContext* Context() const { return FCtx.get(); }
  // Closes the decoder (under the codec lock).
  void Close();

  // Wiring before the run: the route in, and a route out to each stage that takes what this
  // stream gives. With AJoin the end of the input is passed on as an InputEnd item (the next
  // input follows), else it closes the routes out.
  void BindInput(TStageInput& AInput) { FInput = &AInput; }
  void AddTarget(TStageOutput* ARoute) { FTargets.push_back(ARoute); }
  bool HasTargets() const { return !FTargets.empty(); }
  void SetJoin(bool AJoin) { FJoin = AJoin; }

  // The stage's thread: decodes until the reader's queue ends, then drains the decoder.
  // Throws FFmpegException.
  void Run();

  // After the run: where the last frame decoded ends (µs), what the stream has given;
  // AV_NOPTS_VALUE when none was.
  int64_t DecodedEnd() const { return FDecodedEnd; }
  // After the run: the pictures decoded from a video stream none of whose packets and pictures
  // carried a time (a raw stream, timed by its frame rate); -1 for a timed stream.
  int64_t UntimedPictures() const { return FTimed ? -1 : FPictures; }

 private:
  void TakePacket(const AVPacket* APkt);
  // Sends APkt (null: the end) and handles every frame the decoder gives. False on an error.
  bool Decode(const AVPacket* APkt);
  void TakeFrame(AVFrame* AFrame);
  bool DecodeSubtitle(const AVPacket* APkt);
  // Presentation time (µs) of a frame just decoded: its own best-effort time, else the time
  // the stream expected next, else the stream's last one; the first picture of a stream
  // without times is at 0.
  int64_t DecodedPts(const AVFrame* AFrame) const;
  void RateEmulate() const;
  // Where the cut's recording time ends (µs); the largest value without one.
  int64_t CutEnd() const;
  // Keeps AItem (the frame AFrame at AItem.Time up to AItem.End) to the output's window: false
  // when it lies outside; a sound frame across an end of a cut becomes the part inside it, as
  // AItem.Frame with its time.
  bool CutToWindow(const AVFrame* AFrame, TStageItem& AItem) const;
  // The ACount samples of AFrame from AFirst on, as a frame of their own.
  static TFrameHandle SoundPart(const AVFrame* AFrame, int AFirst, int ACount);
  // A frame was decoded that ends at AEnd (µs).
  void ReachEnd(int64_t AEnd);
  // Hands AItem to every target (a copy of its frame for each).
  void Send(TStageItem AItem);
  void SendMark(TStageItem::TKind AKind, int64_t ATime);

  TStageControl& FControl;
  const TTaskSettings& FSettings;
  TFrameHookStage& FHooks;
  const AVStream* FStream;
  int FFileIndex, FStreamIndex;
  TCodecContextHandle FCtx;
  TFrameHandle FFrame;
  TStageInput* FInput = nullptr;
  std::vector<TStageOutput*> FTargets;
  bool FJoin = false;
  // The stream's clock (µs).
  int64_t FNextPts = AV_NOPTS_VALUE;
  int64_t FPts = 0;
  bool FSawFirstPacket = false;
  // A packet or a frame of the stream carried a time. Until one does, each picture follows the
  // one before by the frame rate's duration.
  bool FTimed = false;
  int64_t FPictures = 0;   // video pictures decoded
  int64_t FStartWall = 0;  // wall clock of the first packet, for rate emulation
  int64_t FDecodedEnd = AV_NOPTS_VALUE;
};
