// The decoding stage of one input stream.
#include "engine/transcode/StreamDecoder.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <limits>
#include <mutex>
#include <thread>

#include "core/CodecLock.h"
#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/TextFormat.h"
#include "engine/transcode/TaskFailure.h"
#include "engine/transcode/TranscodeStreams.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
}

namespace {

// The µs time base that all stage times use.
constexpr AVRational kMicros{1, AV_TIME_BASE};

int64_t ToMicros(int64_t ATs, AVRational ATb) {
  return av_rescale_q(ATs, ATb, kMicros);
}

// Scales ACount floating-point samples by AVolume / 256.
template <typename T>
void ScaleSamples(T* ASamples, int ACount, int AVolume) {
  // For example, AVolume 512 gives a factor of 2.0, and 128 gives 0.5.
  const T factor = static_cast<T>(AVolume) / 256;
  for (int i = 0; i < ACount; ++i)
    ASamples[i] *= factor;
}

// Applies the volume factor (1/256 units) to decoded samples in place.
void ApplyVolume(AVFrame* AFrame, int AVolume) {
  const int channels = AFrame->ch_layout.nb_channels;
  const AVSampleFormat fmt = static_cast<AVSampleFormat>(AFrame->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  // Planar sound is scaled one plane per channel with nb_samples each; packed sound is one plane
  // holding every channel. Stereo with 1024 samples gives 2 × 1024 or 1 × 2048.
  const int planes = planar ? channels : 1;
  const int count = planar ? AFrame->nb_samples : AFrame->nb_samples * channels;
  for (int p = 0; p < planes; ++p) {
    uint8_t* data = AFrame->extended_data[p];
    switch (av_get_packed_sample_fmt(fmt)) {
      case AV_SAMPLE_FMT_U8: {
        for (int i = 0; i < count; ++i) {
          // U8 is centred on 128, +128 rounds, and the result is clamped. For example, sample 200
          // at AVolume 512 gives (72·512+128)>>8 = 144, plus 128 is 272, clamped to 255.
          const int v = (((data[i] - 128) * AVolume + 128) >> 8) + 128;
          data[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
        break;
      }
      case AV_SAMPLE_FMT_S16: {
        auto* s = reinterpret_cast<int16_t*>(data);
        for (int i = 0; i < count; ++i)
          s[i] = static_cast<int16_t>(std::clamp((s[i] * AVolume + 128) >> 8, -32768, 32767));
        break;
      }
      case AV_SAMPLE_FMT_S32: {
        auto* s = reinterpret_cast<int32_t*>(data);
        for (int i = 0; i < count; ++i)
          s[i] = static_cast<int32_t>(std::clamp<int64_t>(
              (static_cast<int64_t>(s[i]) * AVolume + 128) >> 8, INT32_MIN, INT32_MAX));
        break;
      }
      case AV_SAMPLE_FMT_FLT:
        ScaleSamples(reinterpret_cast<float*>(data), count, AVolume);
        break;
      case AV_SAMPLE_FMT_DBL:
        ScaleSamples(reinterpret_cast<double*>(data), count, AVolume);
        break;
      // Other sample formats are left unchanged.
      default:
        break;
    }
  }
}

}  // namespace

TStreamDecoder::TStreamDecoder(TStageControl& AControl, const TTaskSettings& ASettings,
                               TFrameHookStage& AHooks, const AVStream* AStream, int AFileIndex,
                               int AStreamIndex)
    : FControl(AControl),
      FSettings(ASettings),
      FHooks(AHooks),
      FStream(AStream),
      FFileIndex(AFileIndex),
      FStreamIndex(AStreamIndex) {}

void TStreamDecoder::Open(const AVCodec* ACodec,
                          const std::function<void(AVCodecContext* ACtx)>& AConfigure,
                          const std::string& AOpenFailure) {
  // AConfigure runs after the stream's parameters are copied and before avcodec_open2, so its
  // settings are the ones the decoder opens with.
  FCtx.reset(avcodec_alloc_context3(ACodec));
  FFrame.reset(av_frame_alloc());
  if (!FCtx || !FFrame || avcodec_parameters_to_context(FCtx.get(), FStream->codecpar) < 0)
    throw FFmpegException("Cannot allocate decoder context");
  FCtx->pkt_timebase = FStream->time_base;
  AConfigure(FCtx.get());
  int err = 0;
  {
    // Opening and freeing a codec context both happen under CodecLock.
    std::lock_guard<std::mutex> lock(CodecLock());
    err = avcodec_open2(FCtx.get(), ACodec, nullptr);
  }
  if (err < 0)
    throw FFmpegException(AOpenFailure);
  // The first picture comes out after the decoder's reordering delay.
  const AVRational fr = FStream->avg_frame_rate;
  // The first time is set back by the reordering delay. For example, has_b_frames 2 at 25 fps
  // gives 2,000,000 / 25 = -80,000 µs. Without a frame rate it starts at 0.
  FPts = fr.num > 0 && fr.den > 0
             ? -static_cast<int64_t>(FCtx->has_b_frames * AV_TIME_BASE / av_q2d(fr))
             : 0;
  FNextPts = AV_NOPTS_VALUE;
}

void TStreamDecoder::Close() {
  if (FCtx) {
    std::lock_guard<std::mutex> lock(CodecLock());
    FCtx.reset();
  }
  FFrame.reset();
}

void TStreamDecoder::Run() {
  TStageItem item;
  while (FInput->Pop(item)) {
    // A stop drops what is still queued at once, not when the scheduler next looks.
    if (FControl.Ending()) {
      FInput->Drop();
      break;
    }
    switch (item.Kind) {
      case TStageItem::TKind::Packet:
        TakePacket(item.Packet.get());
        break;
      case TStageItem::TKind::Restart:
        // The pictures still held by the decoder come out first; then it starts afresh.
        Decode(nullptr);
        avcodec_flush_buffers(FCtx.get());
        FNextPts = AV_NOPTS_VALUE;
        break;
      default:
        // Every other kind is passed on as a mark to each target.
        SendMark(item.Kind, item.Time);
        break;
    }
    item = TStageItem();
  }
  // A dropped input is not flushed.
  const bool dropped = FInput->Dropped();
  if (!dropped)
    Decode(nullptr);
  // When joining, the targets stay open and only learn of the input's end, so the next input can
  // follow. Otherwise each target is closed.
  if (FJoin && !dropped) {
    SendMark(TStageItem::TKind::InputEnd, 0);
  } else {
    for (TStageOutput* target : FTargets)
      target->Close(FInput->EndsRun());
  }
}

void TStreamDecoder::TakePacket(const AVPacket* APkt) {
  // FTimed stays set once any packet carries a time. The first packet's dts replaces the
  // reordering delay estimate, and the wall clock that rate emulation measures from starts here.
  if (APkt->dts != AV_NOPTS_VALUE || APkt->pts != AV_NOPTS_VALUE)
    FTimed = true;
  if (APkt->dts != AV_NOPTS_VALUE) {
    FNextPts = ToMicros(APkt->dts, FStream->time_base);
    if (!FSawFirstPacket)
      FPts = FNextPts;
  }
  if (!FSawFirstPacket)
    FStartWall = av_gettime_relative();
  FSawFirstPacket = true;
  const AVMediaType kind = FStream->codecpar->codec_type;
  const bool ok = kind == AVMEDIA_TYPE_SUBTITLE ? DecodeSubtitle(APkt) : Decode(APkt);
  if (ok)
    return;
  const std::string msg = FormatText("Error while decoding stream #%d.%d (%s)", FFileIndex,
                                     FStreamIndex, MediaKindName(kind));
  // A decoding error ends the task only with ExitOnError; otherwise it is logged when Verbose >= 0
  // and decoding goes on.
  if (FSettings.ExitOnError)
    throw TTaskFailure(TEndCause::InputUnreadable, msg);
  if (FSettings.Verbose >= 0)
    TFFLogger::Instance().Log(FControl.Run().LogSender(), llVerbose, msg);
}

bool TStreamDecoder::Decode(const AVPacket* APkt) {
  if (FStream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
    return true;
  // A null packet drains the decoder. AVERROR_EOF from a decoder already draining is not an error,
  // and the frames left are still received.
  int ret = avcodec_send_packet(FCtx.get(), APkt);
  if (ret < 0 && ret != AVERROR_EOF)
    return false;
  for (;;) {
    ret = avcodec_receive_frame(FCtx.get(), FFrame.get());
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return true;
    if (ret < 0)
      return false;
    TakeFrame(FFrame.get());
    av_frame_unref(FFrame.get());
  }
}

int64_t TStreamDecoder::DecodedPts(const AVFrame* AFrame) const {
  // Order of choice: the decoder's best-effort time, then 0 for a stream with no times yet, then
  // the predicted next time, then the last time.
  if (AFrame->best_effort_timestamp != AV_NOPTS_VALUE)
    return ToMicros(AFrame->best_effort_timestamp, FStream->time_base);
  // No reordering delay to count back from without times: the first picture is at 0.
  if (!FTimed && FNextPts == AV_NOPTS_VALUE)
    return 0;
  return FNextPts != AV_NOPTS_VALUE ? FNextPts : FPts;
}

void TStreamDecoder::TakeFrame(AVFrame* AFrame) {
  if (AFrame->best_effort_timestamp != AV_NOPTS_VALUE)
    FTimed = true;
  const int64_t pts = DecodedPts(AFrame);
  FPts = pts;
  AVFrame* out = AFrame;
  if (FStream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    ++FPictures;
    // avg_frame_rate is preferred, with r_frame_rate as the fallback.
    const AVRational fr =
        FStream->avg_frame_rate.num > 0 ? FStream->avg_frame_rate : FStream->r_frame_rate;
    const bool byRate = fr.num > 0 && fr.den > 0;
    int64_t dur = 0;
    // The duration a demuxer guessed for an untimed packet may be a field's: a stream without
    // times is timed by its frame rate alone.
    if (AFrame->pkt_duration > 0 && (FTimed || !byRate))
      dur = ToMicros(AFrame->pkt_duration, FStream->time_base);
    else if (byRate)
      dur = static_cast<int64_t>(AV_TIME_BASE / av_q2d(fr) * (1.0 + AFrame->repeat_pict * 0.5));
    FNextPts = pts + dur;
    ReachEnd(FNextPts);
    RateEmulate();
    // The hooks may return a different frame, and that frame is the one sent on.
    out = FHooks.Apply(AFrame, pts);
  } else {
    if (AFrame->sample_rate > 0) {
      // For example, 1024 samples at 48,000 Hz give 21,333 µs.
      FNextPts =
          pts + static_cast<int64_t>(AFrame->nb_samples) * AV_TIME_BASE / AFrame->sample_rate;
      ReachEnd(FNextPts);
    }
    if (FSettings.AudioVolume != 256) {
      // av_frame_make_writable copies shared buffers first, so scaling in place cannot change
      // other references.
      if (av_frame_make_writable(AFrame) < 0)
        throw FFmpegException("Out of memory in do_audio_out");
      ApplyVolume(AFrame, FSettings.AudioVolume);
    }
    RateEmulate();
  }
  TStageItem item;
  item.Kind = TStageItem::TKind::Frame;
  item.Time = pts;
  item.End = FNextPts;
  // CutToWindow may set item.Frame to a trimmed part; otherwise the kept frame is cloned.
  if (!CutToWindow(out, item))
    return;
  if (!item.Frame)
    item.Frame.reset(av_frame_clone(out));
  if (!item.Frame)
    throw FFmpegException("Out of memory");
  Send(std::move(item));
}

int64_t TStreamDecoder::CutEnd() const {
  // The maximum int64_t means no recording time, and it is passed through so StartTime plus it
  // cannot overflow.
  if (FSettings.RecordingTime == std::numeric_limits<int64_t>::max())
    return std::numeric_limits<int64_t>::max();
  return FSettings.StartTime + FSettings.RecordingTime;
}

bool TStreamDecoder::CutToWindow(const AVFrame* AFrame, TStageItem& AItem) const {
  // Frames before the start time are decoded and dropped, and so are pictures at or after the
  // end of a recording time (their packets may come a few pictures past it when the stream
  // reorders pictures).
  const int64_t end = CutEnd();
  if (AItem.Time >= end)
    return false;
  const bool sound = FStream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  // Pictures, and sound frames whose rate or end is unknown, are kept whole when they start at or
  // after the start time.
  if (!sound || AFrame->sample_rate <= 0 || AItem.End == AV_NOPTS_VALUE)
    return AItem.Time >= FSettings.StartTime;
  // A cut's ends fall inside sound frames: such a frame keeps the samples within the cut, so
  // that the sound starts and ends with the cut to the sample. Without a start (0) the whole
  // frames before it are dropped, as they always were.
  const bool cutStart = FSettings.StartTime > 0;
  if ((!cutStart && AItem.Time < FSettings.StartTime) || AItem.End <= FSettings.StartTime)
    return false;
  const int rate = AFrame->sample_rate;
  // For example, a start of 10,000,000 µs, a frame at 9,990,000 and a rate of 48,000 give a skip
  // of 480 samples.
  const int64_t skip =
      cutStart && AItem.Time < FSettings.StartTime
          ? av_rescale_rnd(FSettings.StartTime - AItem.Time, rate, AV_TIME_BASE, AV_ROUND_NEAR_INF)
          : 0;
  const int64_t tail =
      AItem.End > end ? av_rescale_rnd(AItem.End - end, rate, AV_TIME_BASE, AV_ROUND_NEAR_INF) : 0;
  if (skip == 0 && tail == 0)
    return true;
  // Continuing the example, 1024 - 480 - 0 keeps 544. Time becomes 10,000,000 and End becomes
  // 10,000,000 + 11,333.
  const int64_t keep = AFrame->nb_samples - skip - tail;
  if (keep <= 0)
    return false;
  AItem.Frame = SoundPart(AFrame, static_cast<int>(skip), static_cast<int>(keep));
  AItem.Time += skip * AV_TIME_BASE / rate;
  AItem.End = AItem.Time + keep * AV_TIME_BASE / rate;
  return true;
}

// Builds a new frame with its own buffer and AFrame's properties, then copies ACount samples per
// channel from AFirst.
TFrameHandle TStreamDecoder::SoundPart(const AVFrame* AFrame, int AFirst, int ACount) {
  TFrameHandle part(av_frame_alloc());
  if (!part)
    throw FFmpegException("Out of memory");
  part->format = AFrame->format;
  part->sample_rate = AFrame->sample_rate;
  part->nb_samples = ACount;
  if (av_channel_layout_copy(&part->ch_layout, &AFrame->ch_layout) < 0 ||
      av_frame_get_buffer(part.get(), 0) < 0 || av_frame_copy_props(part.get(), AFrame) < 0)
    throw FFmpegException("Out of memory");
  av_samples_copy(part->extended_data, AFrame->extended_data, 0, AFirst, ACount,
                  AFrame->ch_layout.nb_channels, static_cast<AVSampleFormat>(AFrame->format));
  return part;
}

void TStreamDecoder::ReachEnd(int64_t AEnd) {
  // FDecodedEnd only ever grows.
  if (FDecodedEnd == AV_NOPTS_VALUE || AEnd > FDecodedEnd)
    FDecodedEnd = AEnd;
}

bool TStreamDecoder::DecodeSubtitle(const AVPacket* APkt) {
  auto sub = std::make_shared<TSubtitle>();
  int got = 0;
  // The decoder only reads the packet; the library's signature predates const.
  const int ret =
      avcodec_decode_subtitle2(FCtx.get(), sub->get(), &got, const_cast<AVPacket*>(APkt));
  if (ret < 0)
    return false;
  if (!got)
    return true;
  // A subtitle's own pts is in µs, and the packet's pts is used when it has none. Subtitles before
  // the start time are dropped. An unknown time is passed on, and the converter rejects it.
  int64_t pts = (*sub)->pts;
  if (pts == AV_NOPTS_VALUE && APkt->pts != AV_NOPTS_VALUE)
    pts = ToMicros(APkt->pts, FStream->time_base);
  if (pts != AV_NOPTS_VALUE && pts < FSettings.StartTime)
    return true;
  TStageItem item;
  item.Kind = TStageItem::TKind::Subtitle;
  item.Subtitle = std::move(sub);
  item.Time = pts;
  Send(std::move(item));
  return true;
}

void TStreamDecoder::RateEmulate() const {
  if (!FSettings.RateEmu)
    return;
  // Waits in short slices, so that a stop (or a time far ahead) never holds the stage.
  for (;;) {
    // This is how far the stream time is ahead of the wall time elapsed since the first packet.
    // For example, FPts 2,000,000 with 1,900,000 elapsed is 100,000 ahead, so it sleeps 50,000 µs
    // and checks again.
    const int64_t ahead = FPts - (av_gettime_relative() - FStartWall);
    if (ahead <= 1000 || FControl.Ending())
      return;
    std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(ahead, 50000)));
  }
}

void TStreamDecoder::Send(TStageItem AItem) {
  // Every target but the last gets a copy: the frame is cloned and the subtitle pointer is shared.
  // The last target gets the original moved, which saves one clone. With no targets the item is
  // dropped.
  for (size_t t = 0; t < FTargets.size(); ++t) {
    TStageItem copy;
    if (t + 1 < FTargets.size()) {
      copy.Kind = AItem.Kind;
      copy.Time = AItem.Time;
      copy.End = AItem.End;
      copy.Subtitle = AItem.Subtitle;
      if (AItem.Frame) {
        copy.Frame.reset(av_frame_clone(AItem.Frame.get()));
        if (!copy.Frame)
          throw FFmpegException("Out of memory");
      }
    } else {
      copy = std::move(AItem);
    }
    FTargets[t]->Push(std::move(copy));
  }
}

void TStreamDecoder::SendMark(TStageItem::TKind AKind, int64_t ATime) {
  for (TStageOutput* target : FTargets)
    target->Push(TStageItem::Mark(AKind, ATime));
}
