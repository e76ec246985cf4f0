// The sound path: SDL's audio callback pulls decoded, converted samples from the audio queue,
// corrects their amount toward the master clock and mixes them at the player's volume.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "preview/FFPlayer.h"
#include "preview/VideoState.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

void TVideoState::AudioCallback(void* AOpaque, uint8_t* AStream, int ALen) {
  static_cast<TVideoState*>(AOpaque)->FillAudio(AStream, ALen);
}

void TVideoState::FillAudio(uint8_t* AStream, int ALen) {
  const int64_t callbackTime = av_gettime_relative();
  Owner->Faudio_callback_time = callbackTime;
  if (sound_held) {
    if (callbackTime - sound_hold_start < playback::kSoundHoldLimit) {
      std::memset(AStream, 0, static_cast<size_t>(ALen));
      audio_heard_running = false;
      return;
    }
    sound_held = false;  // no picture in time: the sound starts without one
  }
  const int handed = ALen;
  bool sound = false;
  while (ALen > 0) {
    if (audio_buf_index >= audio_buf_size) {
      double pts = 0;
      int size = AudioDecodeFrame(pts);
      if (audioq.Aborted()) {
        std::memset(AStream, 0, static_cast<size_t>(ALen));
        return;
      }
      if (size < 0) {
        // Nothing to play yet: a short stretch of silence keeps the device fed.
        audio_buf = audio_buf1.data();
        std::memset(audio_buf, 0, 1024);
        size = 1024;
        audio_buf_silent = true;
      } else {
        audio_buf_silent = false;
        audio_buf_pts = pts;
        if (show_audio)
          UpdateSampleDisplay(reinterpret_cast<const int16_t*>(audio_buf), size);
        size = SynchronizeAudio(size);
      }
      audio_buf_size = static_cast<unsigned>(size);
      audio_buf_index = 0;
    }
    if (!audio_buf_silent && audio_buf_index == 0 && SoundIsEarly()) {
      // The sound starts later than the picture on show: silence until its time comes.
      std::memset(AStream, 0, static_cast<size_t>(ALen));
      break;
    }
    const int n = std::min(ALen, static_cast<int>(audio_buf_size - audio_buf_index));
    std::memset(AStream, 0, static_cast<size_t>(n));
    const int volume = Owner->FAudioVolume;
    if (!Owner->FMute && volume > 0)
      SDL_MixAudioFormat(AStream, audio_buf + audio_buf_index, AUDIO_S16SYS,
                         static_cast<uint32_t>(n), volume);
    sound = sound || !audio_buf_silent;
    ALen -= n;
    AStream += n;
    audio_buf_index += static_cast<unsigned>(n);
  }
  // What was handed over now starts to be heard when the device has played what it holds,
  // one buffer of its own; until the next callback the heard time runs on with the wall clock.
  const double bytesPerSec = static_cast<double>(audio_rate) * 2 * audio_channels;
  double end = audio_clock;
  if (!audio_buf_silent)
    end -= static_cast<double>(audio_buf_size - audio_buf_index) / bytesPerSec;
  audio_heard_clock = sound ? end - handed / bytesPerSec : end;
  audio_heard_time = callbackTime;
  audio_heard_running = sound;
  if (sound)
    audio_heard_valid = true;
  // The device asks for more once it has played what it was given: a callback after the
  // decoder's end that hands no sound comes when the last of it has been heard.
  if (audio_decoder_ended && !sound)
    audio_finished = true;
}

bool TVideoState::SoundIsEarly() {
  // Only pictures on show tell a time to wait for; a lead of ten seconds or more is a fault of
  // the file's times, not a late start, and the sound plays at once.
  if (!video_st || video_current_pts_drift == 0)
    return false;
  const double lead = audio_buf_pts - GetVideoClock();
  return lead > playback::kSoundEarlyMargin && lead < playback::kNoSyncThreshold;
}

int TVideoState::ConvertAudioFrame() {
  AVFrame* frame = audio_frame;
  AVChannelLayout inLayout{};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
  else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
    return -1;
  if (!reformat_ctx || frame->format != audio_src_fmt || frame->sample_rate != audio_src_rate ||
      av_channel_layout_compare(&inLayout, &audio_src_layout) != 0) {
    swr_free(&reformat_ctx);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, audio_channels);
    if (swr_alloc_set_opts2(&reformat_ctx, &outLayout, AV_SAMPLE_FMT_S16, audio_rate, &inLayout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(reformat_ctx) < 0) {
      swr_free(&reformat_ctx);
      const char* from = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
      Report(std::string("Cannot convert ") + (from ? from : "?") + " sample format to " +
                 av_get_sample_fmt_name(AV_SAMPLE_FMT_S16) + " sample format",
             llError);
      av_channel_layout_uninit(&inLayout);
      return -1;
    }
    audio_src_fmt = frame->format;
    audio_src_rate = frame->sample_rate;
    av_channel_layout_uninit(&audio_src_layout);
    av_channel_layout_copy(&audio_src_layout, &inLayout);
  }
  av_channel_layout_uninit(&inLayout);
  const int frameBytes = 2 * audio_channels;
  // Room is left for the correction, which may add a tenth.
  const int maxSamples = static_cast<int>(audio_buf1.size()) * 10 / 11 / frameBytes;
  uint8_t* out[1] = {audio_buf1.data()};
  const int samples =
      swr_convert(reformat_ctx, out, maxSamples, const_cast<const uint8_t**>(frame->extended_data),
                  frame->nb_samples);
  if (samples < 0) {
    Report("av_audio_convert() failed", llError);
    return -1;
  }
  audio_buf = audio_buf1.data();
  return samples * frameBytes;
}

int TVideoState::AudioDecodeFrame(double& APts) {
  for (;;) {
    if (audio_pkt_pending) {
      const int sent = avcodec_send_packet(audio_ctx, audio_pkt);
      if (sent != AVERROR(EAGAIN)) {
        if (sent < 0)
          Owner->ReportError("avcodec_decode_audio2() failed", llInfo);
        // Sent, or refused: a packet that fails to decode is dropped and the next one plays.
        av_packet_unref(audio_pkt);
        audio_pkt_pending = false;
      }
    }
    const int ret = avcodec_receive_frame(audio_ctx, audio_frame);
    if (ret == AVERROR_EOF) {
      audio_decoder_ended = true;
      return -1;
    }
    if (ret >= 0) {
      if (audio_frame->nb_samples <= 0) {
        av_frame_unref(audio_frame);
        continue;
      }
      const int bytes = ConvertAudioFrame();
      av_frame_unref(audio_frame);
      if (bytes <= 0)
        continue;
      sound_decoded = true;
      APts = audio_clock;
      audio_clock = audio_clock + static_cast<double>(bytes) / (2.0 * audio_channels * audio_rate);
      return bytes;
    }
    if (audio_pkt_pending)
      continue;
    if (paused || audioq.Aborted())
      return -1;
    const TPacketQueue::TGetResult got = audioq.Get(audio_pkt, false);
    if (got == TPacketQueue::grNone || got == TPacketQueue::grAborted)
      return -1;
    if (got == TPacketQueue::grFlush) {
      avcodec_flush_buffers(audio_ctx);
      audio_draining = false;
      audio_decoder_ended = false;
      audio_finished = false;
      continue;
    }
    if (!audio_pkt->data && audio_pkt->size == 0) {
      // The end marker: the decoder gives out what it still holds, then says it has ended.
      if (!audio_draining && avcodec_send_packet(audio_ctx, nullptr) < 0)
        audio_decoder_ended = true;
      audio_draining = true;
      continue;
    }
    if (audio_pkt->pts != AV_NOPTS_VALUE)
      audio_clock = av_q2d(audio_st->time_base) * static_cast<double>(audio_pkt->pts);
    audio_pkt_pending = true;
  }
}

int TVideoState::SynchronizeAudio(int ASize) {
  if (!((av_sync_type == AV_SYNC_VIDEO_MASTER && video_st) ||
        av_sync_type == AV_SYNC_EXTERNAL_CLOCK))
    return ASize;
  const double diff = GetAudioClock() - GetMasterClock();
  if (diff >= playback::kNoSyncThreshold) {
    audio_diff_avg_count = 0;
    audio_diff_cum = 0;
    return ASize;
  }
  audio_diff_cum = diff + audio_diff_avg_coef * audio_diff_cum;
  if (audio_diff_avg_count < playback::kAudioDiffAverageCount) {
    ++audio_diff_avg_count;
    return ASize;
  }
  const double average = audio_diff_cum * (1.0 - audio_diff_avg_coef);
  if (std::fabs(average) < audio_diff_threshold)
    return ASize;
  const int frameBytes = 2 * audio_channels;
  int wanted = ASize + static_cast<int>(std::lround(diff * audio_rate)) * frameBytes;
  const int minSize =
      ASize / frameBytes * (100 - playback::kSampleCorrectionPercent) / 100 * frameBytes;
  const int maxSize =
      ASize / frameBytes * (100 + playback::kSampleCorrectionPercent) / 100 * frameBytes;
  wanted = std::clamp(wanted, minSize, maxSize);
  // A stretched buffer never outgrows its room.
  const int capacity = static_cast<int>(audio_buf1.size()) / frameBytes * frameBytes;
  wanted = std::min(wanted, capacity);
  if (wanted > ASize && ASize >= frameBytes) {
    // Stretch by repeating the last sample frame.
    const uint8_t* last = audio_buf + ASize - frameBytes;
    for (uint8_t* q = audio_buf + ASize; q < audio_buf + wanted; q += frameBytes)
      std::memmove(q, last, static_cast<size_t>(frameBytes));
  }
  return wanted;
}

void TVideoState::UpdateSampleDisplay(const int16_t* ASamples, int ABytes) {
  int count = ABytes / 2;
  int index = sample_array_index;
  while (count > 0) {
    const int n = std::min(count, playback::kSampleArraySize - index);
    std::memcpy(sample_array.data() + index, ASamples, static_cast<size_t>(n) * 2);
    ASamples += n;
    index += n;
    if (index >= playback::kSampleArraySize)
      index = 0;
    count -= n;
  }
  sample_array_index = index;
}
