// The read thread: opens the file, chooses and opens the streams, then demultiplexes packets
// into the decoders' queues and carries out seek requests until the playback is aborted.
#include <climits>

#include "core/CodecLock.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "core/UnicodeNames.h"
#include "preview/VideoState.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

namespace {

// True when the resampler takes sound of APar's channels to the sound device's 16-bit stereo.
bool DeviceTakesChannels(const AVCodecParameters* APar) {
  AVChannelLayout in{};
  if (APar->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, APar->ch_layout.nb_channels);
  else if (av_channel_layout_copy(&in, &APar->ch_layout) < 0)
    return false;
  AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
  const AVSampleFormat format =
      APar->format >= 0 ? static_cast<AVSampleFormat>(APar->format) : AV_SAMPLE_FMT_S16;
  SwrContext* swr = nullptr;
  const bool taken = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, APar->sample_rate, &in,
                                         format, APar->sample_rate, 0, nullptr) >= 0 &&
                     swr_init(swr) >= 0;
  swr_free(&swr);
  av_channel_layout_uninit(&in);
  return taken;
}

}  // namespace

int TVideoState::DecodeInterrupt(void* AOpaque) {
  return static_cast<TVideoState*>(AOpaque)->abort_request ? 1 : 0;
}

std::string TVideoState::UnplayableReason(const AVStream* AStream) {
  const AVCodecParameters* par = AStream->codecpar;
  if (!avcodec_find_decoder(par->codec_id))
    return "there is no decoder for it";
  if (par->codec_type == AVMEDIA_TYPE_AUDIO &&
      (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0))
    return "it declares no channels or no sample rate";
  if (par->codec_type == AVMEDIA_TYPE_AUDIO && !DeviceTakesChannels(par))
    return FormatText("its %d channels are more than the sound device can take",
                      par->ch_layout.nb_channels);
  return "";
}

void TVideoState::SelectStreams(int (&AIndex)[AVMEDIA_TYPE_NB]) {
  int count[AVMEDIA_TYPE_NB] = {};
  int64_t best[AVMEDIA_TYPE_NB];
  for (int t = 0; t < AVMEDIA_TYPE_NB; ++t) {
    AIndex[t] = -1;
    best[t] = -1;
  }
  // Sound first: without a display, pictures are left out only when there is sound to play.
  for (const int kind : {AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_SUBTITLE}) {
    const bool disabled = kind == AVMEDIA_TYPE_AUDIO
                              ? settings.AudioDisabled
                              : settings.VideoDisabled ||
                                    (settings.DisplayDisabled && AIndex[AVMEDIA_TYPE_AUDIO] >= 0);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      AVStream* st = ic->streams[i];
      if (st->codecpar->codec_type != kind)
        continue;
      const int ordinal = count[kind]++;
      const int wanted = settings.WantedStream[static_cast<size_t>(kind)];
      if (disabled || (wanted >= 0 && wanted != ordinal))
        continue;
      const std::string reason = UnplayableReason(st);
      if (!reason.empty()) {
        const std::string text =
            FormatText("stream #%u (%s) is left out: %s", i,
                       avcodec_get_name(st->codecpar->codec_id), reason.c_str());
        Owner.PlaybackLog(llWarning, text);
        left_out += (left_out.empty() ? "" : "; ") + text;
        continue;
      }
      // The stream with the most frames wins, the first on ties.
      const int64_t frames = st->nb_frames > 0 ? st->nb_frames : 0;
      if (frames > best[kind]) {
        best[kind] = frames;
        AIndex[kind] = static_cast<int>(i);
      }
    }
  }
  for (unsigned i = 0; i < ic->nb_streams; ++i)
    ic->streams[i]->discard = AVDISCARD_ALL;
}

bool TVideoState::OpenInput() {
  const std::string& name = settings.FileName;
  ic.reset(avformat_alloc_context());
  if (!ic) {
    open_error = MediaErrorText(name, AVERROR(ENOMEM));
    return false;
  }
  ic->interrupt_callback.callback = &TVideoState::DecodeInterrupt;
  ic->interrupt_callback.opaque = this;
  TDictionaryHandle opts;
  int err = 0;
  if (settings.FrameWidth > 0 && settings.FrameHeight > 0)
    err = av_dict_set(TOutPointer(opts), "video_size",
                      FormatText("%dx%d", settings.FrameWidth, settings.FrameHeight).c_str(), 0);
  if (err >= 0 && settings.FramePixFmt >= 0)
    err = av_dict_set(TOutPointer(opts), "pixel_format",
                      av_get_pix_fmt_name(static_cast<AVPixelFormat>(settings.FramePixFmt)), 0);
  if (err >= 0)
    err = av_dict_set(TOutPointer(opts), "framerate", "25", 0);
  // avformat_open_input frees the context when it fails.
  if (err >= 0)
    err = avformat_open_input(TOutPointer(ic), ToLibraryName(name).c_str(), settings.InputFormat,
                              TOutPointer(opts));
  if (err < 0) {
    open_error = MediaErrorText(name, err);
    return false;
  }
  if (settings.GenPts)
    ic->flags |= AVFMT_FLAG_GENPTS;
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    err = avformat_find_stream_info(ic.get(), nullptr);
  }
  if (err < 0) {
    open_error = name + ": could not find codec parameters";
    return false;
  }
  if (ic->pb)
    ic->pb->eof_reached = 0;
  const std::string shortName = ic->iformat->name ? ic->iformat->name : "";
  IsImage2 = shortName == "image2";
  IsDevice = shortName == "vfwcap" || shortName == "vfwcapture" || shortName == "v4l2" ||
             shortName == "x11grab";
  StartTime = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
  Duration = ic->duration != AV_NOPTS_VALUE ? ic->duration : -1;
  if (settings.StartTime != INT64_MIN) {
    int64_t target = settings.StartTime;
    if (ic->start_time != AV_NOPTS_VALUE)
      target += ic->start_time;
    if (avformat_seek_file(ic.get(), -1, INT64_MIN, target, INT64_MAX, 0) < 0) {
      Owner.PlaybackLog(llError, FormatText("%s: could not seek to position %0.3f", name.c_str(),
                                            static_cast<double>(target) / AV_TIME_BASE));
    } else {
      seek_target_time = static_cast<double>(target) / AV_TIME_BASE;
      seek_target_pending = true;
    }
  }
  int index[AVMEDIA_TYPE_NB];
  SelectStreams(index);
  // With a picture to show, the sound starts with the first picture, so that neither runs
  // ahead of the other from the start.
  sound_hold_start = av_gettime_relative();
  sound_held = index[AVMEDIA_TYPE_VIDEO] >= 0;
  // From a start position the sound before it is left out, as the pictures are.
  if (index[AVMEDIA_TYPE_AUDIO] >= 0)
    StreamComponentOpen(index[AVMEDIA_TYPE_AUDIO],
                        seek_target_pending ? seek_target_time : std::nan(""));
  if (index[AVMEDIA_TYPE_VIDEO] >= 0)
    StreamComponentOpen(index[AVMEDIA_TYPE_VIDEO]);
  if (video_stream < 0)
    sound_held = false;
  if (video_stream < 0 && !settings.DisplayDisabled)
    show_audio = 2;
  if (index[AVMEDIA_TYPE_SUBTITLE] >= 0)
    StreamComponentOpen(index[AVMEDIA_TYPE_SUBTITLE]);
  if (video_stream < 0 && audio_stream < 0) {
    // The streams left out say why nothing plays.
    open_error = name + ": could not open codecs, no stream to play" +
                 (left_out.empty() ? "." : " (" + left_out + ").");
    return false;
  }
  return true;
}

void TVideoState::ReadThread() {
  if (OpenInput()) {
    Opened = 1;
    NotifyWaiters();
    ReadLoop();
    std::unique_lock<std::mutex> lock(change_lock);
    change_cond.wait(lock, [this] { return abort_request.load(); });
  }
  StreamComponentClose(audio_stream);
  StreamComponentClose(video_stream);
  StreamComponentClose(subtitle_stream);
  if (Opened != 1) {
    Opened = -1;
    NotifyWaiters();
  }
}

void TVideoState::ReadLoop() {
  TPacketHandle pkt(av_packet_alloc());
  if (!pkt)
    return;
  TPacketQueue& audioq = audio_decoder.Queue();
  TPacketQueue& videoq = video_decoder.Queue();
  TPacketQueue& subtitleq = subtitle_decoder.Queue();
  bool endSeen = false;  // the input said it has ended: nothing more is read until a seek
  // The serial of the video and the audio queue when its end marker was put: a stream sought
  // or chosen since then has a new serial and gets its own marker.
  int videoEnd = -1;
  int audioEnd = -1;
  const auto putEnd = [](TPacketQueue& AQueue, int AStream, int& AMarked) {
    if (AStream >= 0 && AQueue.Serial() != AMarked) {
      AMarked = AQueue.Serial();
      AQueue.PutEnd(AStream);
    }
  };
  while (!abort_request) {
    const uint64_t seen = Changes();
    if (paused != last_paused) {
      last_paused = paused;
      if (last_paused)
        read_pause_return = av_read_pause(ic.get());
      else
        av_read_play(ic.get());
    }
    if (seek_req) {
      ExecuteSeek();
      endSeen = false;
    }
    const bool full =
        audioq.Bytes() + videoq.Bytes() + subtitleq.Bytes() > playback::kMaxQueueBytes;
    const bool enough =
        (audio_stream < 0 || audioq.Bytes() > playback::kAudioQueueEnoughBytes) &&
        (video_stream < 0 || videoq.Packets() > playback::kQueueEnoughPackets) &&
        (subtitle_stream < 0 || subtitleq.Packets() > playback::kQueueEnoughPackets);
    if (full || enough) {
      WaitChange(seen);  // until a packet is taken or a request comes
      continue;
    }
    if (endSeen || (ic->pb && avio_feof(ic->pb))) {
      // The decoders give out what they still hold when they reach the end marker; the video
      // thread then says that no picture will come.
      if (!pictures_ended)
        putEnd(videoq, video_stream, videoEnd);
      putEnd(audioq, audio_stream, audioEnd);
      ReachedInputEnd = true;
      endSeen = true;
      WaitChange(seen);  // until a seek, a stream switch or the end of the playback
      continue;
    }
    const int ret = av_read_frame(ic.get(), pkt.get());
    if (abort_request)
      break;
    if (ret < 0) {
      if (ret == AVERROR(EAGAIN)) {
        WaitChange(seen, 10);  // the library asks to try again shortly
        continue;
      }
      if (video_stream >= 0 && ret != AVERROR_EOF)
        pict_event.Set();
      if (!IsImage2 && !ErrorEOF) {
        ErrorEOF = true;
        if (ret == AVERROR_EOF)
          Owner.PlaybackLog(llInfo, "reach end of file: " + settings.FileName);
        else
          Owner.PlaybackLog(llError, FormatText("error #%d while reading file: %s", ret,
                                                settings.FileName.c_str()));
      }
      // The end of the file, or an input that can no longer be read, ends the input: what was
      // read plays out and the end is announced. Other errors are tried again.
      if (ret == AVERROR_EOF || (ic->pb && ic->pb->error))
        endSeen = true;
      else
        WaitChange(seen, 100);
      continue;
    }
    if (pkt->stream_index == audio_stream)
      audioq.Put(pkt.get());
    else if (pkt->stream_index == video_stream && !pictures_ended)
      videoq.Put(pkt.get());
    else if (pkt->stream_index == subtitle_stream)
      subtitleq.Put(pkt.get());
    av_packet_unref(pkt.get());
  }
}

void TVideoState::ExecuteSeek() {
  const int64_t target = seek_pos;
  const int64_t rel = seek_rel;
  const int64_t minTs = rel > 0 ? target - rel + 2 : INT64_MIN;
  const int64_t maxTs = rel < 0 ? target - rel - 2 : INT64_MAX;
  int ret = avformat_seek_file(ic.get(), -1, minTs, target, maxTs, seek_flags);
  if (ret < 0)
    ret = av_seek_frame(ic.get(), -1, target, seek_flags);
  if (ret < 0)
    ret = av_seek_frame(ic.get(), -1, target, seek_flags ^ AVSEEK_FLAG_BACKWARD);
  if (ret < 0) {
    Owner.PlaybackLog(llError, settings.FileName + ": error while seeking");
    if (video_stream >= 0)
      pict_event.Set();
  } else {
    // A flush marker starts a new serial: what was queued or decoded before is stale. After a
    // seek by time, what decodes before the target is left out.
    const bool byTime = (seek_flags & AVSEEK_FLAG_BYTE) == 0;
    const double from = byTime ? static_cast<double>(target) / AV_TIME_BASE : std::nan("");
    if (audio_stream >= 0) {
      audio_decoder.Queue().Flush();
      audio_decoder.Queue().PutFlush(from);
    }
    if (subtitle_stream >= 0) {
      subtitle_decoder.Queue().Flush();
      subtitle_decoder.Queue().PutFlush();
    }
    if (video_stream >= 0) {
      // Pictures before a time target are decoded but not shown.
      seek_target_time = from;
      seek_target_pending = byTime;
      std::lock_guard<std::mutex> lock(pict_event_lock);
      video_decoder.Queue().Flush();
      video_decoder.Queue().PutFlush();
      if (pictures_ended)
        seeking = false;
      else
        pict_event.Reset();
      // From here the serial marks the pictures from before the seek.
      seek_req = false;
    }
  }
  ErrorEOF = false;
  ReachedInputEnd = false;
  seek_req = false;
  seek_event.Set();
  if (video_stream < 0)
    seeking = false;
  if (ic->pb)
    ic->pb->eof_reached = 0;
}
