// Synchronisation, resampling and framing of the sound of one audio output stream.
#include "engine/transcode/AudioConverter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/TextFormat.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

// How far, in output samples, the sound's own position may differ from the times of the input
// before the audio synchronisation acts on it.
constexpr int64_t kAudioSyncToleranceSamples = 50;

// "Can not resample ..." for sound of AChannels at ARate going to AEnc.
std::string RefusalText(int AChannels, int ARate, const AVCodecContext* AEnc) {
  return FormatText("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", AChannels, ARate,
                    AEnc->ch_layout.nb_channels, AEnc->sample_rate);
}

// A resampler from AInLayout, AInFormat and AInRate to AEnc's sound, with the settings the
// conversion uses; the library's error code when it refuses.
int MakeResampler(TSwrHandle& ASwr, const AVChannelLayout* AInLayout, AVSampleFormat AInFormat,
                  int AInRate, const AVCodecContext* AEnc) {
  ASwr.reset();
  // The library reads the layouts only; this release declares them writable.
  int err = swr_alloc_set_opts2(
      TOutPointer(ASwr), const_cast<AVChannelLayout*>(&AEnc->ch_layout), AEnc->sample_fmt,
      AEnc->sample_rate, const_cast<AVChannelLayout*>(AInLayout), AInFormat, AInRate, 0, nullptr);
  SwrContext* swr = ASwr.get();
  if (err >= 0)
    err = av_opt_set_int(swr, "filter_size", 16, 0);
  if (err >= 0)
    err = av_opt_set_int(swr, "phase_shift", 10, 0);
  if (err >= 0)
    err = av_opt_set_int(swr, "linear_interp", 0, 0);
  if (err >= 0)
    err = av_opt_set_double(swr, "cutoff", 0.8, 0);
  if (err >= 0)
    err = swr_init(swr);
  return err;
}

}  // namespace

std::string ResamplerRefusal(const AVCodecParameters* AInput, const AVCodecContext* AEnc) {
  const int channels = AInput->ch_layout.nb_channels;
  if (channels <= 0 || AInput->sample_rate <= 0)
    return "";
  TChannelLayout layout;
  if (AInput->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(layout.get(), channels);
  else if (av_channel_layout_copy(layout.get(), &AInput->ch_layout) < 0)
    throw FFmpegException("Out of memory");
  // The decoder's sample format may not be known before it runs; the channels and rates
  // decide whether the resampler takes the sound.
  const AVSampleFormat format =
      AInput->format >= 0 ? static_cast<AVSampleFormat>(AInput->format) : AV_SAMPLE_FMT_S16;
  if (format == AEnc->sample_fmt && AInput->sample_rate == AEnc->sample_rate &&
      av_channel_layout_compare(layout.get(), &AEnc->ch_layout) == 0)
    return "";
  TSwrHandle swr;
  return MakeResampler(swr, layout.get(), format, AInput->sample_rate, AEnc) < 0
             ? RefusalText(channels, AInput->sample_rate, AEnc)
             : "";
}

void TAudioConverter::Prepare(int AInputRate, AVCodecContext* AEnc) {
  FEnc = AEnc;
  FResample = AInputRate != AEnc->sample_rate || FSettings.AudioSyncMethod > 1;
}

void TAudioConverter::Open() {
  FFifo.reset(av_audio_fifo_alloc(FEnc->sample_fmt, FEnc->ch_layout.nb_channels, 1024));
  FFrame.reset(av_frame_alloc());
  if (!FFifo || !FFrame)
    throw FFmpegException("Out of memory in do_audio_out");
}

int64_t TAudioConverter::PendingSamples() const {
  int64_t pending = FFifo ? av_audio_fifo_size(FFifo.get()) : 0;
  if (FSwr && FEnc)
    pending += swr_get_delay(FSwr.get(), FEnc->sample_rate);
  return pending;
}

void TAudioConverter::SetupResampler(const AVFrame* AFrame) {
  FSwr.reset();
  av_channel_layout_uninit(FSwrInLayout.get());
  int err = av_channel_layout_copy(FSwrInLayout.get(), &AFrame->ch_layout);
  FSwrInRate = AFrame->sample_rate;
  FSwrInFmt = static_cast<AVSampleFormat>(AFrame->format);
  if (err >= 0)
    err = MakeResampler(FSwr, FSwrInLayout.get(), FSwrInFmt, FSwrInRate, FEnc);
  if (err < 0)
    throw FFmpegException(RefusalText(AFrame->ch_layout.nb_channels, AFrame->sample_rate, FEnc));
}

bool TAudioConverter::MatchInput(AVFrame* AFrame) {
  // Sound without a known channel order is taken in the usual order for its channel count.
  if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    const int channels = AFrame->ch_layout.nb_channels;
    av_channel_layout_uninit(&AFrame->ch_layout);
    av_channel_layout_default(&AFrame->ch_layout, channels);
  }
  const AVSampleFormat inFmt = static_cast<AVSampleFormat>(AFrame->format);
  const bool differs = inFmt != FEnc->sample_fmt || AFrame->sample_rate != FEnc->sample_rate ||
                       av_channel_layout_compare(&AFrame->ch_layout, &FEnc->ch_layout) != 0;
  if ((differs || FResample) &&
      (!FSwr || FSwrInRate != AFrame->sample_rate || FSwrInFmt != inFmt ||
       av_channel_layout_compare(FSwrInLayout.get(), &AFrame->ch_layout) != 0))
    SetupResampler(AFrame);
  return FSwr && (differs || FResample);
}

void TAudioConverter::QueueSilence(int ACount) {
  const int channels = FEnc->ch_layout.nb_channels;
  TSamplePlanesHandle silence;
  if (av_samples_alloc_array_and_samples(TOutPointer(silence), nullptr, channels, ACount,
                                         FEnc->sample_fmt, 0) < 0)
    throw FFmpegException("Out of memory in do_audio_out");
  if (av_samples_set_silence(silence.get(), 0, ACount, channels, FEnc->sample_fmt) < 0)
    throw FFmpegException("Out of memory in do_audio_out");
  if (av_audio_fifo_write(FFifo.get(), reinterpret_cast<void**>(silence.get()), ACount) < ACount)
    throw FFmpegException("av_fifo_realloc2() failed");
}

int64_t TAudioConverter::CorrectSync(const AVFrame* AFrame, int64_t AInputPts, bool AConvert,
                                     bool& AIsStart, int64_t& ASyncOpts) {
  TFFLogger& log = TFFLogger::Instance();
  const int rate = FEnc->sample_rate;
  const int fifoSize = av_audio_fifo_size(FFifo.get());
  const int64_t delay = AConvert ? swr_get_delay(FSwr.get(), rate) : 0;
  const double position =
      static_cast<double>(AInputPts - FSettings.StartTime) / AV_TIME_BASE * rate;
  if (!FSettings.AudioSyncMethod) {
    // Timestamps pass through, but never backwards: overlapping sound follows on instead of
    // giving the muxer a time it has had already. A step forward within the synchronisation's
    // tolerance is the rounding of the input's times and of the resampler's delay, not missing
    // sound: the sound follows on there too, so the output has no gap of a sample or two (which
    // disc authoring tools reject as a discontinuity).
    const int64_t inputPosition = std::llrint(position) - fifoSize - delay;
    if (inputPosition > ASyncOpts + kAudioSyncToleranceSamples)
      ASyncOpts = inputPosition;
    return 0;
  }
  const double delta = position - static_cast<double>(ASyncOpts) - fifoSize - delay;
  if (std::fabs(delta) <= kAudioSyncToleranceSamples)
    return 0;
  const bool verbose = FSettings.Verbose > 2;
  if (AIsStart || std::fabs(delta) > FSettings.AudioDriftThreshold * rate) {
    AIsStart = false;
    if (delta < 0) {
      if (verbose)
        log.LogFmt(FRun.LogSender(), llVerbose, "discarding %d audio samples",
                   static_cast<int>(-delta));
      return static_cast<int64_t>(-delta);
    }
    if (verbose)
      log.LogFmt(FRun.LogSender(), llVerbose, "adding %d audio samples of silence",
                 static_cast<int>(delta));
    QueueSilence(static_cast<int>(delta));
  } else if (FSettings.AudioSyncMethod > 1 && FSwr) {
    const int comp = static_cast<int>(
        std::clamp<double>(-delta, -FSettings.AudioSyncMethod, FSettings.AudioSyncMethod));
    if (verbose)
      log.LogFmt(FRun.LogSender(), llVerbose,
                 "compensating audio timestamp drift:%f compensation:%d in:%d", delta, comp,
                 AFrame->nb_samples);
    // A refused compensation leaves the sound unstretched; the next correction tries again.
    if (swr_set_compensation(FSwr.get(), -comp, rate) < 0 && verbose)
      log.Log(FRun.LogSender(), llVerbose, "the audio drift compensation was refused");
  }
  return 0;
}

uint8_t** TAudioConverter::Convert(AVFrame* AFrame, bool AConvert, int& ACount) {
  ACount = AFrame->nb_samples;
  if (!AConvert)
    return AFrame->extended_data;
  ReserveConvBuf(swr_get_out_samples(FSwr.get(), AFrame->nb_samples) * 2 + 10000);
  ACount = swr_convert(FSwr.get(), FConvBuf.get(), FConvBufSamples,
                       const_cast<const uint8_t**>(AFrame->extended_data), AFrame->nb_samples);
  if (ACount < 0)
    throw FFmpegException("av_audio_convert() failed");
  return FConvBuf.get();
}

void TAudioConverter::ReserveConvBuf(int ASamples) {
  if (ASamples < 0 || ASamples > (INT_MAX >> 4))
    throw FFmpegException("Buffer sizes too large in do_audio_out");
  if (ASamples <= FConvBufSamples)
    return;
  FConvBuf.reset();
  FConvBufSamples = 0;
  if (av_samples_alloc_array_and_samples(TOutPointer(FConvBuf), nullptr,
                                         FEnc->ch_layout.nb_channels, ASamples, FEnc->sample_fmt,
                                         0) < 0)
    throw FFmpegException("Out of memory in do_audio_out");
  FConvBufSamples = ASamples;
}

void TAudioConverter::DrainResampler() {
  if (!FSwr || !FFifo)
    return;
  ReserveConvBuf(swr_get_out_samples(FSwr.get(), 0) + 16);
  const int count = swr_convert(FSwr.get(), FConvBuf.get(), FConvBufSamples, nullptr, 0);
  if (count < 0)
    throw FFmpegException("av_audio_convert() failed");
  Queue(FConvBuf.get(), count, 0);
}

void TAudioConverter::Queue(uint8_t** APlanes, int ACount, int64_t ADrop) {
  if (ADrop >= ACount && ADrop > 0)
    return;
  uint8_t** data = APlanes;
  std::vector<uint8_t*> shifted;
  if (ADrop > 0) {
    const int channels = FEnc->ch_layout.nb_channels;
    const int bps = av_get_bytes_per_sample(FEnc->sample_fmt);
    const bool planar = av_sample_fmt_is_planar(FEnc->sample_fmt);
    shifted.resize(planar ? channels : 1);
    for (size_t p = 0; p < shifted.size(); ++p)
      shifted[p] = APlanes[p] + ADrop * bps * (planar ? 1 : channels);
    data = shifted.data();
    ACount -= static_cast<int>(ADrop);
  }
  if (ACount > 0 &&
      av_audio_fifo_write(FFifo.get(), reinterpret_cast<void**>(data), ACount) < ACount)
    throw FFmpegException("av_fifo_realloc2() failed");
}

void TAudioConverter::Take(AVFrame* AFrame, int64_t AInputPts, bool& AIsStart, int64_t& ASyncOpts) {
  const bool convert = MatchInput(AFrame);
  const int64_t drop = CorrectSync(AFrame, AInputPts, convert, AIsStart, ASyncOpts);
  int count = 0;
  uint8_t** planes = Convert(AFrame, convert, count);
  Queue(planes, count, drop);
}

AVFrame* TAudioConverter::NextFrame(bool AFlush) {
  const bool fixed =
      FEnc->frame_size > 1 && !(FEnc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  const int available = av_audio_fifo_size(FFifo.get());
  if (available <= 0)
    return nullptr;
  int take = available;
  int send = available;
  if (fixed && available >= FEnc->frame_size) {
    take = send = FEnc->frame_size;
  } else if (fixed && AFlush) {
    send =
        (FEnc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) ? available : FEnc->frame_size;
  } else if (fixed) {
    return nullptr;
  }
  AVFrame* frame = FFrame.get();
  // The encoder's stage may still hold the last frame: then the next one gets memory of its
  // own rather than a copy of what it is about to overwrite.
  if (FFrameCapacity < send || !frame->buf[0] || !av_frame_is_writable(frame)) {
    av_frame_unref(frame);
    frame->format = FEnc->sample_fmt;
    if (av_channel_layout_copy(&frame->ch_layout, &FEnc->ch_layout) < 0)
      throw FFmpegException("Out of memory in do_audio_out");
    frame->sample_rate = FEnc->sample_rate;
    frame->nb_samples = std::max(send, fixed ? FEnc->frame_size : send);
    if (av_frame_get_buffer(frame, 0) < 0)
      throw FFmpegException("Out of memory in do_audio_out");
    FFrameCapacity = frame->nb_samples;
  }
  frame->nb_samples = send;
  if (av_audio_fifo_read(FFifo.get(), reinterpret_cast<void**>(frame->extended_data), take) < take)
    throw FFmpegException("Audio encoding failed");
  if (send > take && av_samples_set_silence(frame->extended_data, take, send - take,
                                            FEnc->ch_layout.nb_channels, FEnc->sample_fmt) < 0)
    throw FFmpegException("Audio encoding failed");
  return frame;
}
