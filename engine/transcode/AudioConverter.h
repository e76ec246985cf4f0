// The sound path of one audio output stream between the decoder and the encoder: the sound's
// synchronisation with the input's times, resampling to the encoder's rate, format and
// channels, and the queue that cuts the sound into the encoder's frames. Owns its resampler,
// queue and buffers; runs on the thread of its output stream's converter stage.
#pragma once

#include <cstdint>
#include <string>

#include "core/AVHandles.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/TaskRun.h"

// Why the resampler cannot bring sound shaped as AInput (an input stream's parameters) to the
// channels, rate and sample format of AEnc: "Can not resample %d channels @ %d Hz to %d
// channels @ %d Hz". Empty when it can, when nothing needs converting, or when AInput does
// not tell its channels or rate yet (the decoder tells them).
std::string ResamplerRefusal(const AVCodecParameters* AInput, const AVCodecContext* AEnc);

class TAudioConverter {
 public:
  TAudioConverter(ITaskRun& ARun, const TTaskSettings& ASettings)
      : FRun(ARun), FSettings(ASettings) {}

  // Before the run: sound for AEnc (owned by the stream) from an input of AInputRate Hz. The
  // resampler is always used when the rates differ or the synchronisation may stretch sound.
  void Prepare(int AInputRate, AVCodecContext* AEnc);
  // Once the encoder is open (its frame size known): the queue and the encoder's frame.
  // Throws FFmpegException.
  void Open();

  // Takes decoded sound. ASyncOpts is the stream's sound position in samples at the
  // encoder's rate; the sound's time in the input is AInputPts (µs). Sound that is off by
  // more than the tolerance is cut, padded with silence, or stretched ("async"), or without
  // synchronisation the position follows on; AIsStart (no correction yet on the input
  // stream) is cleared by the first correction. Throws FFmpegException.
  void Take(AVFrame* AFrame, int64_t AInputPts, bool& AIsStart, int64_t& ASyncOpts);
  // The next frame for the encoder from the queue, without its time; null when fewer samples
  // wait than the encoder takes at once. AFlush: the rest, padded with silence for an encoder
  // that needs whole frames. Valid until the next call. Throws FFmpegException.
  AVFrame* NextFrame(bool AFlush);
  // At the end of the sound: what the resampler still holds goes into the queue.
  void DrainResampler();
  // Samples waiting in the queue and the resampler, at the encoder's rate.
  int64_t PendingSamples() const;

 private:
  // Fixes an unknown channel order and (re)makes the resampler when the sound's shape
  // differs from the last; true when the sound goes through the resampler.
  bool MatchInput(AVFrame* AFrame);
  void SetupResampler(const AVFrame* AFrame);
  // Samples to drop from the front of AFrame's converted sound; may queue silence, stretch
  // the resampler or move ASyncOpts.
  int64_t CorrectSync(const AVFrame* AFrame, int64_t AInputPts, bool AConvert, bool& AIsStart,
                      int64_t& ASyncOpts);
  void QueueSilence(int ACount);
  // AFrame's sound in the encoder's format: its own planes or the converter's buffer.
  uint8_t** Convert(AVFrame* AFrame, bool AConvert, int& ACount);
  // The converter's buffer holds at least ASamples samples.
  void ReserveConvBuf(int ASamples);
  // Queues ACount samples of APlanes, the first ADrop of them left out.
  void Queue(uint8_t** APlanes, int ACount, int64_t ADrop);

  ITaskRun& FRun;
  const TTaskSettings& FSettings;
  AVCodecContext* FEnc = nullptr;  // the stream's encoder context, owned by the stream
  bool FResample = false;
  TSwrHandle FSwr;
  int FSwrInRate = 0;
  AVSampleFormat FSwrInFmt = AV_SAMPLE_FMT_NONE;
  TChannelLayout FSwrInLayout;
  TSamplePlanesHandle FConvBuf;  // resampler output
  int FConvBufSamples = 0;
  TAudioFifoHandle FFifo;
  TFrameHandle FFrame;  // encoder frame taken from the queue
  int FFrameCapacity = 0;
};
