// The picture and sound conversion stage of one encoded output stream, on a thread of its
// own during the run: takes what the decoder of its source gives and makes the encoder's input
// of it. Pictures: the video synchronisation (repeat, drop), the stream's picture converter or
// filter graph, the previews, the last picture's display time; sound: the stream's audio converter
// (synchronisation, resampling, the encoder's frame size); subtitles: their output times. Owns the
// stream's picture and sound converters, its position in the encoder's time base and its count
// of frames, and ends the stream at its frame limit.
#pragma once

#include <cstdint>

#include "engine/options/TaskSettings.h"
#include "engine/transcode/AudioConverter.h"
#include "engine/transcode/FrameHookStage.h"
#include "engine/transcode/JoinSwitch.h"
#include "engine/transcode/PictureConverter.h"
#include "engine/transcode/ProgressReport.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"
#include "engine/transcode/TranscodeStreams.h"

class TStreamConverter {
 public:
  // Converts for AOst (its kind and picture shape), whose container takes variable frame
  // rates when AVariableRate.
  TStreamConverter(TStageControl& AControl, const TTaskSettings& ASettings,
                   TProgressReport& AProgress, TFrameHookStage& AHooks, const TOutputStream& AOst,
                   bool AVariableRate);
  TStreamConverter(const TStreamConverter&) = delete;
  TStreamConverter& operator=(const TStreamConverter&) = delete;

  // Before the run, the encoder's settings AEnc not yet open: the picture converter for
  // pictures of AInput (TPictureConverter::Prepare), or the sound converter for sound at
  // AInputRate (TAudioConverter::Prepare). Throws FFmpegException.
  void PreparePictures(const AVStream* AInput, int AFileIndex, AVCodecContext* AEnc) {
    FPictures.Prepare(AInput, AFileIndex, AEnc);
  }
  void PrepareSound(int AInputRate, AVCodecContext* AEnc) { FSound.Prepare(AInputRate, AEnc); }
  // Once the encoder AEnc is open: its time base, which the stream's positions count in, and
  // its quality setting; the sound converter's frame queue (TAudioConverter::Open).
  void EncoderOpened(const AVCodecContext& AEnc);

  // Wiring before the run: the route from the decoders, the route to the encoder, and the
  // join switch the stage reports to at a joined input's end (null when not joining).
  void Bind(TStageInput& AInput, TStageOutput& AOutput, TJoinSwitch* AJoin);

  // The stage's thread: converts until the input ends, then flushes the filter graph or the
  // sound still queued and closes the encoder's queue. Throws FFmpegException.
  void Run();

 private:
  // One item from the decoder: a frame, a subtitle or a mark.
  void Take(TStageItem AItem);
  void Picture(AVFrame* APicture, int64_t APts);
  // Sends APicture ACount times at the stream's next slots; APts (µs) is its time for previews.
  void SendPicture(const AVFrame* APicture, int64_t ACount, int64_t APts);
  // At the end of the pictures (or of a joined input): the last picture keeps its display
  // time, repeated or shown once more by the video synchronisation (LastPictureRepeats).
  void FinishLastPicture();
  void Sound(AVFrame* AFrame, int64_t APts);
  void Subtitle(TStageItem AItem);
  // Encodes the sound queued in the audio converter; AFlush: all of it.
  void QueuedSound(bool AFlush);
  // How many times the picture at APts goes to the encoder, by the video synchronisation.
  int64_t PictureRepeats(int64_t APts);
  void Send(AVFrame* AFrame);
  // Where the stream's output stands (µs): its position plus the sound still queued.
  int64_t Position() const;
  // The stream has taken its last frame ("vframes", "aframes"): its end ends the run.
  void CheckLimit();

  TStageControl& FControl;
  const TTaskSettings& FSettings;
  TProgressReport& FProgress;
  TFrameHookStage& FHooks;
  const AVMediaType FKind;
  const bool FVariableRate;
  TPictureConverter FPictures;  // video
  TAudioConverter FSound;       // audio
  AVRational FEncoderTb{1, 1};  // the opened encoder's time base
  int FEncoderQuality = 0;      // the opened encoder's global quality
  TStageInput* FInput = nullptr;
  TStageOutput* FOutput = nullptr;
  TJoinSwitch* FJoin = nullptr;
  int64_t FFrameNumber = 0;  // frames handed to the encoder
  int64_t FSyncOpts = 0;     // position in the encoder's time base
  bool FIsStart = true;      // no sound synchronisation correction yet
  // Video: the last picture sent and where its display ends (µs), so that it can be shown for
  // its whole time when no picture follows, and where the input announced its end.
  TFrameHandle FLastPicture;
  int64_t FLastPictureEnd = AV_NOPTS_VALUE;
  int64_t FAnnouncedEnd = AV_NOPTS_VALUE;
  bool FLimitReached = false;
};
