// Playback state: creation, clocks, the pause toggle, opening and closing streams, closing.
#include "preview/VideoState.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "core/CodecLock.h"
#include "core/FFmpegLoader.h"
#include "preview/FFPlayer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
}

namespace {

double NowSeconds() {
  return static_cast<double>(av_gettime_relative()) / 1000000.0;
}

// The library's error-recognition flags for the player's level (0 none ... 3 aggressive).
int ErrorRecognitionFlags(int ALevel) {
  if (ALevel <= 0)
    return 0;
  if (ALevel == 1)
    return AV_EF_CAREFUL;
  if (ALevel == 2)
    return AV_EF_CAREFUL | AV_EF_COMPLIANT;
  return AV_EF_CAREFUL | AV_EF_COMPLIANT | AV_EF_AGGRESSIVE;
}

}  // namespace

TVideoState::TVideoState(TCustomPlayer* AOwner)
    : Owner(AOwner),
      audio_buf1(playback::kAudioBufferBytes),
      sample_array(playback::kSampleArraySize) {
  external_clock_time = av_gettime_relative();
}

TVideoState::~TVideoState() {
  for (TPictureSlot& slot : pictq)
    av_frame_free(&slot.bmp);
  av_frame_free(&shown_pic);
  for (TSubPicture& sp : subpq)
    FreeSubpicture(sp);
  av_packet_free(&audio_pkt);
  av_frame_free(&audio_frame);
  swr_free(&reformat_ctx);
  av_channel_layout_uninit(&audio_src_layout);
  av_tx_uninit(&rdft);
}

void TVideoState::Report(const std::string& AMsg, int ALevel) {
  Owner->ReportError(AMsg, static_cast<TLogLevel>(ALevel));
}

void TVideoState::StartReadThread() {
  parse_tid = std::thread([this] { ReadThread(); });
}

void TVideoState::StartRefreshThread() {
  refresh_tid = std::thread([this] { RefreshThread(); });
}

double TVideoState::GetAudioClock() {
  if (audio_stream < 0 || audio_rate <= 0 || audio_channels <= 0)
    return audio_clock;
  // The time of the sound being heard now: as of the last callback, run on for at most the
  // buffer it handed over.
  double heard = audio_heard_clock;
  if (audio_heard_running && !paused) {
    const double bufferSec = static_cast<double>(audio_hw_buf_size) /
                             (static_cast<double>(audio_rate) * 2 * audio_channels);
    const double since = static_cast<double>(av_gettime_relative() - audio_heard_time) / 1e6;
    heard += std::clamp(since, 0.0, bufferSec);
  }
  return heard;
}

double TVideoState::GetVideoClock() {
  if (paused)
    return video_current_pts;
  const double drift = video_current_pts_drift;
  if (drift != 0)
    return drift + NowSeconds();
  return static_cast<double>(StartTime) / 1000000.0;
}

double TVideoState::GetExternalClock() {
  const double now = static_cast<double>(av_gettime_relative());
  return external_clock + (now - static_cast<double>(external_clock_time)) / 1000000.0;
}

double TVideoState::GetMasterClock() {
  switch (av_sync_type) {
    case AV_SYNC_VIDEO_MASTER:
      return video_st ? GetVideoClock() : GetAudioClock();
    case AV_SYNC_AUDIO_MASTER:
      return audio_st ? GetAudioClock() : GetVideoClock();
    default:
      return GetExternalClock();
  }
}

void TVideoState::StreamTogglePause() {
  if (!Owner->FSeekEvent.WaitFor(250))
    Owner->FSeekEvent.Set();
  if (abort_request)
    return;
  if (paused) {
    // The time spent paused moves the display times on. Before the first picture is on show
    // there is nothing to move: the pictures' times count from when it is shown.
    if (video_current_pts_drift != 0) {
      const double now = NowSeconds();
      frame_timer += now + video_current_pts_drift - video_current_pts;
      if (read_pause_return != AVERROR(ENOSYS))
        video_current_pts = video_current_pts_drift + now;
      video_current_pts_drift = video_current_pts - now;
    }
    paused = 0;
  } else {
    if (video_stream >= 0 && !Owner->FPictEvent.WaitFor(250))
      Owner->FPictEvent.Set();
    paused = 1;
  }
}

bool TVideoState::OpenAudioDevice(AVCodecContext* ACtx) {
  const int channels = ACtx->ch_layout.nb_channels;
  SDL_AudioSpec wanted{};
  SDL_AudioSpec obtained{};
  wanted.freq = ACtx->sample_rate;
  wanted.format = AUDIO_S16SYS;
  // Mono and stereo play as they are; more channels are mixed down to stereo.
  wanted.channels = static_cast<uint8_t>(channels == 1 ? 1 : 2);
  wanted.samples = playback::kAudioDeviceSamples;
  wanted.callback = &TVideoState::AudioCallback;
  wanted.userdata = this;
  if (wanted.freq <= 0 || channels <= 0) {
    SDL_SetError("invalid sample rate or channel count");
    return false;
  }
  audio_dev = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audio_dev == 0)
    return false;
  audio_hw_buf_size = static_cast<int>(obtained.size);
  audio_channels = obtained.channels;
  audio_rate = obtained.freq;
  return true;
}

bool TVideoState::StreamComponentOpen(int AIndex) {
  if (!ic || AIndex < 0 || AIndex >= static_cast<int>(ic->nb_streams))
    return false;
  AVStream* st = ic->streams[AIndex];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!ctx || avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
    avcodec_free_context(&ctx);
    Report("avcodec_open() failed.", llError);
    return false;
  }
  ctx->pkt_timebase = st->time_base;
  ctx->debug = Owner->Fdebug;
  ctx->workaround_bugs = Owner->Fworkaround_bugs;
  if (Owner->Flowres > 0)
    ctx->lowres = std::min(Owner->Flowres, static_cast<int32_t>(codec->max_lowres));
  ctx->idct_algo = Owner->Fidct_algo;
  if (Owner->Ffast)
    ctx->flags2 |= AV_CODEC_FLAG2_FAST;
  ctx->skip_frame = static_cast<AVDiscard>(Owner->Fskip_frame);
  ctx->skip_idct = static_cast<AVDiscard>(Owner->Fskip_idct);
  ctx->skip_loop_filter = static_cast<AVDiscard>(Owner->Fskip_loop_filter);
  ctx->err_recognition = ErrorRecognitionFlags(Owner->Ferror_recognition);
  ctx->error_concealment = Owner->Ferror_concealment;
  ctx->thread_count = 1;
  int ret = 0;
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    ret = avcodec_open2(ctx, codec, nullptr);
  }
  if (ret < 0) {
    avcodec_free_context(&ctx);
    Report("avcodec_open() failed.", llError);
    return false;
  }
  if (ctx->codec_type == AVMEDIA_TYPE_AUDIO && !OpenAudioDevice(ctx)) {
    Report(std::string("SDL_OpenAudio() failed: ") + SDL_GetError(), llError);
    std::lock_guard<std::mutex> lock(CodecLock());
    avcodec_free_context(&ctx);
    return false;
  }
  st->discard = AVDISCARD_DEFAULT;
  switch (ctx->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      audio_st = st;
      audio_ctx = ctx;
      AudioDuration = st->duration != AV_NOPTS_VALUE
                          ? av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q)
                          : -1;
      audio_buf_size = 0;
      audio_buf_index = 0;
      audio_buf = audio_buf1.data();
      audio_diff_avg_coef = std::exp(std::log10(0.01) / playback::kAudioDiffAverageCount);
      audio_diff_avg_count = 0;
      audio_diff_cum = 0;
      audio_diff_threshold = 2.0 * playback::kAudioDeviceSamples * 1.0 / audio_rate;
      if (!audio_pkt)
        audio_pkt = av_packet_alloc();
      if (!audio_frame)
        audio_frame = av_frame_alloc();
      audio_pkt_pending = false;
      audio_src_fmt = -1;
      audioq.Init();
      audioq.PutFlush();
      audio_stream = AIndex;
      SDL_PauseAudioDevice(audio_dev, 0);
      break;
    case AVMEDIA_TYPE_VIDEO:
      video_st = st;
      video_ctx = ctx;
      videoq.Init();
      ++video_flushes_put;
      videoq.PutFlush();
      video_stream = AIndex;
      video_tid = std::thread([this] { VideoThread(); });
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      subtitle_st = st;
      subtitle_ctx = ctx;
      subtitleq.Init();
      subtitleq.PutFlush();
      subtitle_stream = AIndex;
      subtitle_stream_changed = 0;
      subtitle_tid = std::thread([this] { SubtitleThread(); });
      break;
    default: {
      std::lock_guard<std::mutex> lock(CodecLock());
      avcodec_free_context(&ctx);
      st->discard = AVDISCARD_ALL;
      return false;
    }
  }
  return true;
}

void TVideoState::StreamComponentClose(int AIndex) {
  if (!ic || AIndex < 0 || AIndex >= static_cast<int>(ic->nb_streams))
    return;
  AVStream* st = ic->streams[AIndex];
  AVCodecContext* ctx = nullptr;
  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      if (AIndex != audio_stream)
        return;
      audioq.Abort();
      if (audio_dev != 0)
        SDL_CloseAudioDevice(audio_dev);  // returns once the callback has left
      audio_dev = 0;
      audioq.End();
      swr_free(&reformat_ctx);
      av_packet_unref(audio_pkt);
      ctx = audio_ctx;
      audio_ctx = nullptr;
      audio_st = nullptr;
      audio_stream = -1;
      AudioDuration = -1;
      break;
    case AVMEDIA_TYPE_VIDEO:
      if (AIndex != video_stream)
        return;
      videoq.Abort();
      {
        std::lock_guard<std::mutex> lock(pictq_mutex);
        pictq_cond.notify_all();
      }
      if (video_tid.joinable())
        video_tid.join();
      videoq.End();
      ctx = video_ctx;
      video_ctx = nullptr;
      video_st = nullptr;
      video_stream = -1;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      if (AIndex != subtitle_stream)
        return;
      subtitleq.Abort();
      {
        std::lock_guard<std::mutex> lock(subpq_mutex);
        subtitle_stream_changed = 1;
        subpq_cond.notify_all();
      }
      if (subtitle_tid.joinable())
        subtitle_tid.join();
      subtitleq.End();
      ctx = subtitle_ctx;
      subtitle_ctx = nullptr;
      subtitle_st = nullptr;
      subtitle_stream = -1;
      break;
    default:
      return;
  }
  st->discard = AVDISCARD_ALL;
  std::lock_guard<std::mutex> lock(CodecLock());
  avcodec_free_context(&ctx);
}

void TVideoState::Close() {
  abort_request = 1;
  // Wake whatever waits on the queues, so the read thread can close the streams.
  videoq.Abort();
  audioq.Abort();
  subtitleq.Abort();
  {
    std::lock_guard<std::mutex> lock(pictq_mutex);
    pictq_cond.notify_all();
  }
  if (parse_tid.joinable())
    parse_tid.join();
  if (refresh_tid.joinable())
    refresh_tid.join();
}
