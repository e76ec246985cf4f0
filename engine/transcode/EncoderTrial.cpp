// Finding the setting an encoder refused by opening it again on trial.
#include "engine/transcode/EncoderTrial.h"

#include <mutex>

#include "core/CodecLock.h"
#include "core/FFmpegException.h"

namespace {

// Lifts the level of every line a trial context logs above any level in force.
constexpr int kQuietTrial = 1000;

// Copies the settings the set-up gives an encoder (those the task's options set are set again
// by them).
void CopySettings(const AVCodecContext& AFrom, AVCodecContext* ATo) {
  // Only these fields are carried over; anything else the set-up gave the encoder starts from the
  // trial codec's defaults.
  ATo->codec_type = AFrom.codec_type;
  ATo->flags = AFrom.flags;
  ATo->flags2 = AFrom.flags2;
  ATo->global_quality = AFrom.global_quality;
  ATo->codec_tag = AFrom.codec_tag;
  ATo->strict_std_compliance = AFrom.strict_std_compliance;
  ATo->time_base = AFrom.time_base;
  ATo->bit_rate = AFrom.bit_rate;
  ATo->bit_rate_tolerance = AFrom.bit_rate_tolerance;
  ATo->rc_max_rate = AFrom.rc_max_rate;
  ATo->rc_min_rate = AFrom.rc_min_rate;
  ATo->rc_buffer_size = AFrom.rc_buffer_size;
  ATo->rc_initial_buffer_occupancy = AFrom.rc_initial_buffer_occupancy;
  ATo->width = AFrom.width;
  ATo->height = AFrom.height;
  ATo->framerate = AFrom.framerate;
  ATo->sample_aspect_ratio = AFrom.sample_aspect_ratio;
  ATo->pix_fmt = AFrom.pix_fmt;
  ATo->gop_size = AFrom.gop_size;
  ATo->max_b_frames = AFrom.max_b_frames;
  ATo->intra_dc_precision = AFrom.intra_dc_precision;
  ATo->sample_rate = AFrom.sample_rate;
  ATo->sample_fmt = AFrom.sample_fmt;
  // The channel layout is copied through the library rather than assigned, since a layout may own
  // an allocated channel map; a failed copy throws.
  av_channel_layout_uninit(&ATo->ch_layout);
  if (av_channel_layout_copy(&ATo->ch_layout, &AFrom.ch_layout) < 0)
    throw FFmpegException("Out of memory");
}

// The rate-control values a fresh context of ACodec starts with.
void DefaultBitRates(const AVCodec* ACodec, AVCodecContext* AContext) {
  // A context made for ACodec starts with that codec's defaults. Only its rate-control fields are
  // taken, and the handle then drops the context.
  TCodecContextHandle fresh(avcodec_alloc_context3(ACodec));
  if (!fresh)
    throw FFmpegException("Out of memory");
  AContext->bit_rate = fresh->bit_rate;
  AContext->bit_rate_tolerance = fresh->bit_rate_tolerance;
  AContext->rc_max_rate = fresh->rc_max_rate;
  AContext->rc_min_rate = fresh->rc_min_rate;
  AContext->rc_buffer_size = fresh->rc_buffer_size;
  AContext->rc_initial_buffer_occupancy = fresh->rc_initial_buffer_occupancy;
}

// Replaces ASetting in AContext by a value ACodec surely takes.
void ReplaceSetting(TRefusedSetting ASetting, const AVCodec* ACodec, AVCodecContext* AContext) {
  switch (ASetting) {
    case TRefusedSetting::FrameSize:
      // An unaccepted size falls back to 352x288.
      AContext->width = 352;
      AContext->height = 288;
      break;
    case TRefusedSetting::FrameRate: {
      // The codec's first listed frame rate is used, or 25 per second when it lists none. The time
      // base is the rate's inverse, so 30000/1001 gives 1001/30000.
      const AVRational rate = ACodec->supported_framerates && ACodec->supported_framerates[0].num
                                  ? ACodec->supported_framerates[0]
                                  : AVRational{25, 1};
      AContext->framerate = rate;
      AContext->time_base = av_inv_q(rate);
      break;
    }
    case TRefusedSetting::BitRate:
      DefaultBitRates(ACodec, AContext);
      break;
    case TRefusedSetting::SampleRate: {
      // The codec's first listed sample rate is used, or 44100 Hz when it lists none. The time
      // base is one sample, such as 1/48000.
      const int rate = ACodec->supported_samplerates && ACodec->supported_samplerates[0]
                           ? ACodec->supported_samplerates[0]
                           : 44100;
      AContext->sample_rate = rate;
      AContext->time_base = AVRational{1, rate};
      break;
    }
    case TRefusedSetting::Channels:
      av_channel_layout_uninit(&AContext->ch_layout);
      // The codec's first listed layout is used when it has channels; otherwise the default stereo
      // layout.
      if (ACodec->ch_layouts && ACodec->ch_layouts[0].nb_channels > 0) {
        if (av_channel_layout_copy(&AContext->ch_layout, &ACodec->ch_layouts[0]) < 0)
          throw FFmpegException("Out of memory");
      } else {
        av_channel_layout_default(&AContext->ch_layout, 2);
      }
      break;
    // Unknown replaces nothing, so a trial with it repeats the kept settings as they are.
    case TRefusedSetting::Unknown:
      break;
  }
}

}  // namespace

// The kept context belongs to no codec. It only stores a copy of the encoder's settings, taken at
// construction, for every later trial.
TEncoderTrial::TEncoderTrial(const AVCodecContext& AEncoder)
    : FKept(avcodec_alloc_context3(nullptr)) {
  if (!FKept)
    throw FFmpegException("Out of memory");
  CopySettings(AEncoder, FKept.get());
}

bool TEncoderTrial::OpensWith(TRefusedSetting ASetting, const AVCodec* ACodec,
                              const std::function<void(AVCodecContext*)>& AApplyOptions) const {
  TCodecContextHandle trial(avcodec_alloc_context3(ACodec));
  if (!trial)
    throw FFmpegException("Out of memory");
  // Options go in first and the kept settings are copied over them. The fields CopySettings
  // carries thus take the encoder's values, while other option values stay.
  AApplyOptions(trial.get());
  CopySettings(*FKept, trial.get());
  // The trial's log lines are pushed above any level in force and it runs on one thread; only then
  // is the one setting under test replaced.
  trial->log_level_offset = kQuietTrial;
  trial->thread_count = 1;
  ReplaceSetting(ASetting, ACodec, trial.get());
  // The encoder is opened under the process's codec lock. The trial context is freed before the
  // lock is released, so freeing also happens under it.
  std::lock_guard<std::mutex> lock(CodecLock());
  const bool opened = avcodec_open2(trial.get(), ACodec, nullptr) >= 0;
  trial.reset();
  return opened;
}

TRefusedSetting TEncoderTrial::RefusedSetting(
    const AVCodec* ACodec, const std::function<void(AVCodecContext*)>& AApplyOptions) const {
  const AVMediaType kind = FKept->codec_type;
  // When the encoder opens with the kept settings unchanged, the refusal cannot be reproduced and
  // no setting is blamed. Contexts other than video or audio are not tried.
  if (!ACodec || (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) ||
      OpensWith(TRefusedSetting::Unknown, ACodec, AApplyOptions))
    return TRefusedSetting::Unknown;
  const bool video = kind == AVMEDIA_TYPE_VIDEO;
  // Candidates are tried in order, each replaced alone while the others are kept: frame size,
  // frame rate, then bit rate for video; sample rate, channel layout, then bit rate for audio. The
  // first one that lets the encoder open is the answer.
  const TRefusedSetting candidates[] = {
      video ? TRefusedSetting::FrameSize : TRefusedSetting::SampleRate,
      video ? TRefusedSetting::FrameRate : TRefusedSetting::Channels, TRefusedSetting::BitRate};
  for (TRefusedSetting candidate : candidates)
    if (OpensWith(candidate, ACodec, AApplyOptions))
      return candidate;
  return TRefusedSetting::Unknown;
}
