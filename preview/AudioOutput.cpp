// The sound path: SDL's audio callback pulls decoded, converted samples from the audio decoder,
// holds them back until their time, corrects their amount toward the master clock and mixes
// them at the player's volume.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "preview/VideoState.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

bool TVideoState::OpenAudioDevice(AVCodecContext* ACtx) {
  const int channels = ACtx->ch_layout.nb_channels;
  if (ACtx->sample_rate <= 0 || channels <= 0) {
    SDL_SetError("invalid sample rate or channel count");
    return false;
  }
  SDL_AudioSpec wanted{};
  SDL_AudioSpec obtained{};
  wanted.freq = ACtx->sample_rate;
  wanted.format = AUDIO_S16SYS;
  // Mono and stereo play as they are; more channels are mixed down to stereo.
  wanted.channels = static_cast<uint8_t>(channels == 1 ? 1 : 2);
  wanted.samples = playback::kAudioDeviceSamples;
  wanted.callback = &TVideoState::AudioCallback;
  wanted.userdata = this;
  if (!audio_dev.Open(wanted, obtained))
    return false;
  audio_hw_buf_size = static_cast<int>(obtained.size);
  audio_channels = obtained.channels;
  audio_rate = obtained.freq;
  return true;
}

void TVideoState::AudioCallback(void* AOpaque, uint8_t* AStream, int ALen) {
  static_cast<TVideoState*>(AOpaque)->FillAudio(AStream, ALen);
}

void TVideoState::FillAudio(uint8_t* AStream, int ALen) {
  const int64_t callbackTime = av_gettime_relative();
  if (sound_held) {
    if (callbackTime - sound_hold_start < playback::kSoundHoldLimit) {
      std::memset(AStream, 0, static_cast<size_t>(ALen));
      audio_clk.Set(audio_clk.SetPoint(), static_cast<double>(callbackTime) / 1e6,
                    audio_clk.Serial(), false);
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
      int late = 0;
      if (audio_decoder.Queue().Aborted()) {
        std::memset(AStream, 0, static_cast<size_t>(ALen));
        return;
      }
      if (size < 0) {
        // Nothing to play yet: a short stretch of silence keeps the device fed.
        std::memset(audio_buf.data(), 0, 1024);
        size = 1024;
        audio_buf_silent = true;
      } else {
        audio_buf_silent = false;
        audio_buf_pts = pts;
        audio_buf_serial = audio_decoder.Serial();
        // Sound from before the picture on show, at the start or after a seek, is left out.
        late = LateBytes(size);
        if (late >= size) {
          audio_buf_size = audio_buf_index = 0;
          continue;
        }
        if (show_audio)
          UpdateSampleDisplay(reinterpret_cast<const int16_t*>(audio_buf.data()), size);
        size = SynchronizeAudio(size);
      }
      audio_buf_size = static_cast<unsigned>(size);
      audio_buf_index = static_cast<unsigned>(std::min(late, size));
    }
    if (!audio_buf_silent && audio_buf_index == 0 && SoundIsEarly()) {
      // The sound starts later than the picture on show: silence until its time comes.
      std::memset(AStream, 0, static_cast<size_t>(ALen));
      break;
    }
    const int n = std::min(ALen, static_cast<int>(audio_buf_size - audio_buf_index));
    std::memset(AStream, 0, static_cast<size_t>(n));
    const int volume = controls.AudioVolume;
    if (!controls.Mute && volume > 0)
      SDL_MixAudioFormat(AStream, audio_buf.data() + audio_buf_index, AUDIO_S16SYS,
                         static_cast<uint32_t>(n), volume);
    if (!audio_buf_silent) {
      sound = true;
      heard_serial = audio_buf_serial;
    }
    ALen -= n;
    AStream += n;
    audio_buf_index += static_cast<unsigned>(n);
  }
  // What was handed over now starts to be heard when the device has played what it holds, one
  // buffer of its own; until the next callback the heard time runs on with the wall clock.
  const double bytesPerSec = static_cast<double>(audio_rate) * 2 * audio_channels;
  double end = audio_clock;
  if (!audio_buf_silent)
    end -= static_cast<double>(audio_buf_size - audio_buf_index) / bytesPerSec;
  audio_clk.Set(sound ? end - handed / bytesPerSec : end, static_cast<double>(callbackTime) / 1e6,
                audio_buf_serial, sound);
  if (sound)
    sound_heard = true;
  // The device asks for more once it has played what it was given: a callback after the
  // decoder's end that hands no sound comes when the last of it has been heard.
  if (audio_decoder.Ended() && !sound && audio_buf_silent)
    AudioFinished = true;
}

int TVideoState::LateBytes(int ABytes) const {
  // Sound before the target of a seek by time or of a start position, wherever the pictures are.
  const double from = audio_decoder.From();
  double late = std::isnan(from) || !audio_clock_timed ? 0 : from - audio_buf_pts;
  // The first sound of a serial begins at the picture on show; from then on the clocks keep
  // the two together. A lag of ten seconds or more is a fault of the file's times, not a late
  // start.
  if (audio_buf_serial != heard_serial && video_stream >= 0 &&
      video_clk.Serial() == video_decoder.Queue().Serial() && !std::isnan(video_clk.SetPoint())) {
    const double behind = GetVideoClock() - audio_buf_pts;
    if (behind < playback::kNoSyncThreshold)
      late = std::max(late, behind);
  }
  if (late <= 0)
    return 0;
  const int frameBytes = 2 * audio_channels;
  const double samples = late * audio_rate;
  return samples >= static_cast<double>(ABytes / frameBytes)
             ? ABytes
             : static_cast<int>(samples) * frameBytes;
}

bool TVideoState::SoundIsEarly() const {
  // Only a picture on show tells a time to wait for; a lead of ten seconds or more is a fault of
  // the file's times, not a late start, and the sound plays at once.
  if (video_stream < 0 || std::isnan(video_clk.SetPoint()))
    return false;
  const double lead = audio_buf_pts - GetVideoClock();
  return lead > playback::kSoundEarlyMargin && lead < playback::kNoSyncThreshold;
}

int TVideoState::ConvertAudioFrame() {
  AVFrame* frame = audio_frame.get();
  TChannelLayout inLayout;
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(inLayout.get(), frame->ch_layout.nb_channels);
  else if (av_channel_layout_copy(inLayout.get(), &frame->ch_layout) < 0)
    return -1;
  if (!reformat_ctx || frame->format != audio_src_fmt || frame->sample_rate != audio_src_rate ||
      av_channel_layout_compare(inLayout.get(), audio_src_layout.get()) != 0) {
    reformat_ctx.reset();
    TChannelLayout outLayout;
    av_channel_layout_default(outLayout.get(), audio_channels);
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, outLayout.get(), AV_SAMPLE_FMT_S16, audio_rate, inLayout.get(),
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                            nullptr) < 0 ||
        (reformat_ctx.reset(swr), swr_init(reformat_ctx.get()) < 0)) {
      reformat_ctx.reset();
      const char* from = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
      Owner.PlaybackLog(llError, std::string("Cannot convert ") + (from ? from : "?") +
                                     " sample format to " +
                                     av_get_sample_fmt_name(AV_SAMPLE_FMT_S16) + " sample format");
      return -1;
    }
    audio_src_fmt = frame->format;
    audio_src_rate = frame->sample_rate;
    av_channel_layout_uninit(audio_src_layout.get());
    if (av_channel_layout_copy(audio_src_layout.get(), inLayout.get()) < 0)
      audio_src_fmt = -1;  // compared again, and set up again, with the next frame
  }
  const int frameBytes = 2 * audio_channels;
  // Room is left for the correction, which may add a tenth.
  const int maxSamples = static_cast<int>(audio_buf.size()) * 10 / 11 / frameBytes;
  uint8_t* out[1] = {audio_buf.data()};
  const int samples =
      swr_convert(reformat_ctx.get(), out, maxSamples,
                  const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (samples < 0) {
    Owner.PlaybackLog(llError, "swr_convert() failed");
    return -1;
  }
  return samples * frameBytes;
}

int TVideoState::AudioDecodeFrame(double& APts) {
  if (!audio_frame)
    audio_frame.reset(av_frame_alloc());
  if (!audio_frame)
    return -1;
  for (;;) {
    // Frames the decoder holds play on while paused; no packet is taken then.
    const TDecoder::TTake take = paused ? TDecoder::tkNone : TDecoder::tkIfQueued;
    switch (audio_decoder.Decode(audio_frame.get(), take)) {
      case TDecoder::drFrame:
        break;
      case TDecoder::drFlushed:
        AudioFinished = false;
        audio_clock_timed = false;
        continue;
      case TDecoder::drRefused:
        // The packet is dropped and the next one plays.
        Owner.PlaybackLog(llInfo, "avcodec_send_packet() failed");
        continue;
      case TDecoder::drPacket:
        // A packet with a time sets the clock of the sound decoded from it.
        audio_clock = audio_decoder.PacketTime();
        audio_clock_timed = true;
        continue;
      default:
        return -1;
    }
    const int samples = audio_frame->nb_samples;
    const int bytes = samples > 0 ? ConvertAudioFrame() : 0;
    av_frame_unref(audio_frame.get());
    if (bytes <= 0)
      continue;
    sound_decoded = true;
    APts = audio_clock;
    audio_clock += static_cast<double>(bytes) / (2.0 * audio_channels * audio_rate);
    return bytes;
  }
}

int TVideoState::SynchronizeAudio(int ASize) {
  if (!((settings.SyncType == AV_SYNC_VIDEO_MASTER && video_stream >= 0) ||
        settings.SyncType == AV_SYNC_EXTERNAL_CLOCK))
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
  const int capacity = static_cast<int>(audio_buf.size()) / frameBytes * frameBytes;
  wanted = std::min(wanted, capacity);
  if (wanted > ASize && ASize >= frameBytes) {
    // Stretch by repeating the last sample frame.
    uint8_t* buf = audio_buf.data();
    const uint8_t* last = buf + ASize - frameBytes;
    for (uint8_t* q = buf + ASize; q < buf + wanted; q += frameBytes)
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
