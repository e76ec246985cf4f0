// The picture and sound conversion stage of one encoded output stream.
#include "engine/transcode/StreamConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "engine/transcode/VideoSync.h"

// Both converters are built whatever the stream's kind; Take and Run only ever use the one that
// matches FKind. Only the picture converter gets the output's shape.
TStreamConverter::TStreamConverter(TStageControl& AControl, const TTaskSettings& ASettings,
                                   TProgressReport& AProgress, TFrameHookStage& AHooks,
                                   const TOutputStream& AOst, bool AVariableRate)
    : FControl(AControl),
      FSettings(ASettings),
      FProgress(AProgress),
      FHooks(AHooks),
      FKind(AOst.Kind),
      FVariableRate(AVariableRate),
      FPictures(AControl.Run(), ASettings),
      FSound(AControl.Run(), ASettings) {
  FPictures.SetShape(AOst.PictureShape);
}

// Call this after the encoder is open and before Run. PictureRepeats, FinishLastPicture and
// Position all divide or multiply by FEncoderTb, and its {1, 1} default would turn positions into
// whole seconds.
void TStreamConverter::EncoderOpened(const AVCodecContext& AEnc) {
  FEncoderTb = AEnc.time_base;
  FEncoderQuality = AEnc.global_quality;
  if (FKind == AVMEDIA_TYPE_AUDIO)
    FSound.Open();
}

void TStreamConverter::Bind(TStageInput& AInput, TStageOutput& AOutput, TJoinSwitch* AJoin) {
  FInput = &AInput;
  FOutput = &AOutput;
  FJoin = AJoin;
}

void TStreamConverter::Run() {
  // A frame limit of zero ends the stream before any item is taken. Because CheckLimit closes
  // FOutput, Bind must come first.
  CheckLimit();
  TStageItem item;
  while (FInput->Pop(item)) {
    // Past the stream's last frame its input is only drained, so that no stage before it
    // waits; a joined input's end is still answered.
    if (!FLimitReached)
      Take(std::move(item));
    else if (item.Kind == TStageItem::TKind::InputEnd && FJoin)
      FJoin->Report(Position());
    // A drained item is not moved from, so resetting it here releases its frame before the next
    // Pop waits.
    item = TStageItem();
    CheckLimit();
  }
  // CheckLimit has already closed the output, so there is no flush here and no second Close.
  if (FLimitReached)
    return;
  // A dropped input (a stop) skips every flush, but the output is still closed below.
  if (!FInput->Dropped() && FKind == AVMEDIA_TYPE_VIDEO) {
    if (FPictures.Filtering())
      FPictures.Filter(nullptr, 0, [&](AVFrame* AOut, int64_t AOutPts) { Picture(AOut, AOutPts); });
    FinishLastPicture();
  } else if (!FInput->Dropped() && FKind == AVMEDIA_TYPE_AUDIO) {
    FSound.DrainResampler();
    QueuedSound(true);
  }
  FOutput->Close(FInput->EndsRun());
}

void TStreamConverter::Take(TStageItem AItem) {
  switch (AItem.Kind) {
    case TStageItem::TKind::Frame:
      if (FKind == AVMEDIA_TYPE_AUDIO) {
        Sound(AItem.Frame.get(), AItem.Time);
        break;
      }
      // The decoder's end of this picture is recorded before filtering. FinishLastPicture uses it
      // if no picture follows.
      FLastPictureEnd = AItem.End;
      if (FPictures.Filtering())
        FPictures.Filter(AItem.Frame.get(), AItem.Time,
                         [&](AVFrame* AOut, int64_t AOutPts) { Picture(AOut, AOutPts); });
      else
        Picture(AItem.Frame.get(), AItem.Time);
      break;
    case TStageItem::TKind::Subtitle:
      Subtitle(std::move(AItem));
      break;
    case TStageItem::TKind::Position:
      FOutput->Push(std::move(AItem));
      break;
    case TStageItem::TKind::SourceEnd:
      FAnnouncedEnd = AItem.Time;
      break;
    case TStageItem::TKind::InputEnd:
      // The next input follows on after this one's last picture has had its time.
      FinishLastPicture();
      // Cleared so that this input's announced end cannot cap the last picture of the next input.
      FAnnouncedEnd = AV_NOPTS_VALUE;
      if (FJoin)
        FJoin->Report(Position());
      break;
    default:
      break;
  }
}

void TStreamConverter::CheckLimit() {
  // Kinds outside the MaxFrames table are never limited. For example, with MaxFrames[video] = 100,
  // the check after the 100th pushed frame closes the output and ends the run.
  if (FLimitReached || FKind < 0 || FKind >= kFrameKinds ||
      FFrameNumber < FSettings.MaxFrames[FKind])
    return;
  FLimitReached = true;
  FOutput->Close(true);
}

int64_t TStreamConverter::PictureRepeats(int64_t APts) {
  // Turns the µs time after the start into slots of the encoder's time base. For example, pts
  // 2,040,000 with start 0 and time base 1/25 gives 2.04 / 0.04 = 51.0. Zero repeats count as a
  // drop, and each repeat beyond one counts as a duplicate.
  const double slot =
      static_cast<double>(APts - FSettings.StartTime) / AV_TIME_BASE / av_q2d(FEncoderTb);
  const int64_t frames =
      VideoSyncRepeats(FSettings.VideoSyncMethod, FVariableRate, slot, FSyncOpts);
  if (frames == 0)
    FProgress.CountDropped();
  else if (frames > 1)
    FProgress.CountDuplicated(frames - 1);
  return frames;
}

void TStreamConverter::Picture(AVFrame* APicture, int64_t APts) {
  // Repeats are capped by the frames still allowed. With a limit of 100, 98 sent and 3 repeats,
  // only 2 go out.
  const int64_t frames = std::min<int64_t>(PictureRepeats(APts),
                                           FSettings.MaxFrames[AVMEDIA_TYPE_VIDEO] - FFrameNumber);
  if (frames <= 0)
    return;
  // With a filter graph, the picture has already passed through the filters, so only the plain
  // path converts. A null from Convert skips the picture.
  AVFrame* out = FPictures.Filtering() ? APicture : FPictures.Convert(APicture);
  if (!out)
    return;
  out->interlaced_frame = APicture->interlaced_frame;
  out->top_field_first =
      FSettings.TopFieldFirst >= 0 ? FSettings.TopFieldFirst : APicture->top_field_first;
  SendPicture(out, frames, APts);
  // Kept (by reference) for the end of the stream.
  if (!FLastPicture)
    FLastPicture.reset(av_frame_alloc());
  if (!FLastPicture)
    throw FFmpegException("Out of memory");
  // av_frame_ref needs an empty destination, so the previous reference is dropped first.
  av_frame_unref(FLastPicture.get());
  if (av_frame_ref(FLastPicture.get(), out) < 0)
    throw FFmpegException("Out of memory");
}

void TStreamConverter::SendPicture(const AVFrame* APicture, int64_t ACount, int64_t APts) {
  // Every copy takes the next slot, FSyncOpts. A stop ends the loop early, and FFrameNumber then
  // counts only the copies pushed.
  for (int64_t i = 0; i < ACount && !FControl.Run().StopRequested(); ++i) {
    TFrameHandle frame(av_frame_clone(APicture));
    if (!frame)
      throw FFmpegException("Out of memory");
    frame->pts = FSyncOpts;
    // The picture type and key flag are cleared so the encoder decides them afresh for each copy.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->key_frame = 0;
    if (FSettings.VideoQScale > 0.0f)
      frame->quality = FEncoderQuality;
    // Every repeat is previewed with the same APts.
    FHooks.Preview(frame.get(), APts);
    TStageItem item;
    item.Kind = TStageItem::TKind::Frame;
    item.Frame = std::move(frame);
    FOutput->Push(std::move(item));
    ++FFrameNumber;
    ++FSyncOpts;
  }
}

void TStreamConverter::FinishLastPicture() {
  AVFrame* last = FLastPicture.get();
  int64_t end = FLastPictureEnd;
  // Returns when no picture was sent, when the end is unknown, or when the picture was already
  // finished. The unref at the end empties buf[0], so a second call (an InputEnd and then Run's
  // end) does nothing.
  if (!last || !last->buf[0] || end == AV_NOPTS_VALUE)
    return;
  // A last picture claiming more time than its file announces (a broken duration) is shown up
  // to the file's end at most; a recording time cuts it too.
  if (FAnnouncedEnd != AV_NOPTS_VALUE)
    end = std::min(end, FAnnouncedEnd);
  // The maximum int64_t means no recording time was set.
  if (FSettings.RecordingTime != std::numeric_limits<int64_t>::max())
    end = std::min(end, FSettings.StartTime + FSettings.RecordingTime);
  const double slot =
      static_cast<double>(end - FSettings.StartTime) / AV_TIME_BASE / av_q2d(FEncoderTb);
  // Capped by the remaining frame budget like Picture. A result of zero or less sends nothing and
  // counts no duplicate.
  const int64_t repeats = std::min<int64_t>(
      LastPictureRepeats(FSettings.VideoSyncMethod, FVariableRate, std::llrint(slot), FSyncOpts),
      FSettings.MaxFrames[AVMEDIA_TYPE_VIDEO] - FFrameNumber);
  if (repeats > 0)
    FProgress.CountDuplicated(repeats);
  SendPicture(last, repeats, end);
  av_frame_unref(last);
}

void TStreamConverter::Sound(AVFrame* AFrame, int64_t APts) {
  // The converter gets the current position and whether any synchronisation correction has
  // happened yet.
  FSound.Take(AFrame, APts, FIsStart, FSyncOpts);
  QueuedSound(false);
}

void TStreamConverter::QueuedSound(bool AFlush) {
  // Stops at the audio frame limit even when frames are still queued. Each frame's pts is the
  // running position, which then advances by the frame's sample count.
  while (FFrameNumber < FSettings.MaxFrames[AVMEDIA_TYPE_AUDIO]) {
    AVFrame* frame = FSound.NextFrame(AFlush);
    if (!frame)
      break;
    frame->pts = FSyncOpts;
    FSyncOpts += frame->nb_samples;
    TStageItem item;
    item.Kind = TStageItem::TKind::Frame;
    // The clone, not the frame returned by NextFrame, is what goes to the encoder.
    item.Frame.reset(av_frame_clone(frame));
    if (!item.Frame)
      throw FFmpegException("Out of memory");
    FOutput->Push(std::move(item));
    ++FFrameNumber;
  }
}

void TStreamConverter::Subtitle(TStageItem AItem) {
  // A subtitle without a time is rejected. With ExitOnError this throws; otherwise it is logged
  // and dropped.
  if (AItem.Time == AV_NOPTS_VALUE) {
    const char* message = "Subtitle packets must have a pts";
    if (FSettings.ExitOnError)
      throw FFmpegException(message);
    TFFLogger::Instance().Log(FControl.Run().LogSender(), llError, message);
    return;
  }
  // start_display_time is in milliseconds. For example, a time of 10,000,000 µs, a
  // start_display_time of 500 and a start of 2,000,000 give 8,500,000.
  AItem.Time +=
      static_cast<int64_t>((*AItem.Subtitle)->start_display_time) * 1000 - FSettings.StartTime;
  FOutput->Push(std::move(AItem));
  // Subtitles count toward the frame limit too.
  ++FFrameNumber;
}

int64_t TStreamConverter::Position() const {
  // The sound still queued counts: it will be encoded at this position.
  const int64_t pending = FKind == AVMEDIA_TYPE_AUDIO ? FSound.PendingSamples() : 0;
  // For example, FSyncOpts 250 in a time base of 1/25 gives 10 s, which is 10,000,000 µs.
  const double seconds = static_cast<double>(FSyncOpts + pending) * av_q2d(FEncoderTb);
  return static_cast<int64_t>(seconds * AV_TIME_BASE);
}
