// The read thread: opens the file, chooses and opens the streams, then demultiplexes packets
// into the queues and carries out seek requests until the playback is aborted.
#include "preview/VideoState.h"

#include <chrono>
#include <climits>
#include <cstdio>

#include "core/CodecLock.h"
#include "core/FFmpegLoader.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "core/UnicodeNames.h"
#include "preview/FFPlayer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

namespace {

void Sleep(int AMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(AMs));
}

std::string Format(const char* AFormat, const std::string& AName, double AValue) {
  char buf[1200];
  std::snprintf(buf, sizeof(buf), AFormat, AName.c_str(), AValue);
  return buf;
}

}  // namespace

int TVideoState::DecodeInterrupt(void* AOpaque) {
  return static_cast<TVideoState*>(AOpaque)->abort_request == 1;
}

std::string TVideoState::UnplayableReason(const AVStream* AStream) {
  const AVCodecParameters* par = AStream->codecpar;
  if (!avcodec_find_decoder(par->codec_id))
    return "there is no decoder for it";
  if (par->codec_type == AVMEDIA_TYPE_AUDIO &&
      (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0))
    return "it declares no channels or no sample rate";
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
    const bool disabled =
        kind == AVMEDIA_TYPE_AUDIO
            ? Owner->Faudio_disable
            : Owner->Fvideo_disable || (Owner->Fdisplay_disable && AIndex[AVMEDIA_TYPE_AUDIO] >= 0);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
      AVStream* st = ic->streams[i];
      if (st->codecpar->codec_type != kind)
        continue;
      const int ordinal = count[kind]++;
      const int wanted = Owner->Fwanted_stream[kind];
      if (disabled || (wanted >= 0 && wanted != ordinal))
        continue;
      const std::string reason = UnplayableReason(st);
      if (!reason.empty()) {
        Report(FormatText("stream #%u (%s) is left out: %s", i,
                          avcodec_get_name(st->codecpar->codec_id), reason.c_str()),
               llWarning);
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

void TVideoState::ReadThread() {
  bool failed = true;
  int index[AVMEDIA_TYPE_NB];
  const std::string libName = ToLibraryName(filename);
  ic = avformat_alloc_context();
  if (!ic) {
    Owner->FLastErrMsg = MediaErrorText(filename, AVERROR(ENOMEM));
  } else {
    ic->interrupt_callback.callback = &TVideoState::DecodeInterrupt;
    ic->interrupt_callback.opaque = this;
    AVDictionary* opts = nullptr;
    if (Owner->Fframe_width > 0 && Owner->Fframe_height > 0)
      av_dict_set(&opts, "video_size",
                  (std::to_string(Owner->Fframe_width) + "x" + std::to_string(Owner->Fframe_height))
                      .c_str(),
                  0);
    if (Owner->Fframe_pix_fmt >= 0)
      av_dict_set(&opts, "pixel_format",
                  av_get_pix_fmt_name(static_cast<AVPixelFormat>(Owner->Fframe_pix_fmt)), 0);
    av_dict_set(&opts, "framerate", "25", 0);
    int err = avformat_open_input(&ic, libName.c_str(), Owner->Ffile_iformat, &opts);
    av_dict_free(&opts);
    if (err < 0) {
      // avformat_open_input frees the context on failure.
      ic = nullptr;
      Owner->FLastErrMsg = MediaErrorText(filename, err);
    } else {
      if (Owner->Fgenpts)
        ic->flags |= AVFMT_FLAG_GENPTS;
      {
        std::lock_guard<std::mutex> lock(CodecLock());
        err = avformat_find_stream_info(ic, nullptr);
      }
      if (err < 0) {
        Owner->FLastErrMsg = filename + ": could not find codec parameters";
      } else {
        if (ic->pb)
          ic->pb->eof_reached = 0;
        if (Owner->Fseek_by_bytes < 0)
          Owner->Fseek_by_bytes = (ic->iformat->flags & AVFMT_TS_DISCONT) != 0 ? 1 : 0;
        const std::string shortName = ic->iformat->name ? ic->iformat->name : "";
        IsImage2 = shortName == "image2";
        IsDevice = shortName == "vfwcap" || shortName == "vfwcapture" || shortName == "v4l2" ||
                   shortName == "x11grab";
        StartTime = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
        Duration = ic->duration != AV_NOPTS_VALUE ? ic->duration : -1;
        if (Owner->Fstart_time != static_cast<int64_t>(AV_NOPTS_VALUE)) {
          int64_t target = Owner->Fstart_time;
          if (ic->start_time != AV_NOPTS_VALUE)
            target += ic->start_time;
          if (avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0) < 0)
            Report(Format("%s: could not seek to position %0.3f", filename,
                          static_cast<double>(target) / AV_TIME_BASE),
                   llError);
          else {
            seek_target_time = static_cast<double>(target) / AV_TIME_BASE;
            seek_target_pending = true;
          }
        }
        SelectStreams(index);
        // With a picture to show, the sound starts with the first picture, so that neither
        // runs ahead of the other from the start.
        sound_hold_start = av_gettime_relative();
        sound_held = index[AVMEDIA_TYPE_VIDEO] >= 0;
        if (index[AVMEDIA_TYPE_AUDIO] >= 0)
          StreamComponentOpen(index[AVMEDIA_TYPE_AUDIO]);
        if (index[AVMEDIA_TYPE_VIDEO] >= 0)
          StreamComponentOpen(index[AVMEDIA_TYPE_VIDEO]);
        if (video_stream < 0)
          sound_held = false;
        if (video_stream < 0 && !Owner->Fdisplay_disable)
          show_audio = 2;
        if (index[AVMEDIA_TYPE_SUBTITLE] >= 0)
          StreamComponentOpen(index[AVMEDIA_TYPE_SUBTITLE]);
        if (video_stream < 0 && audio_stream < 0)
          Owner->FLastErrMsg = filename + ": could not open codecs, no stream to play.";
        else
          failed = false;
      }
    }
  }

  if (!failed) {
    Opened = 1;
    ReadLoop();
    while (!abort_request)
      Sleep(100);
  }

  if (Opened != 1)
    Opened = -1;
  StreamComponentClose(audio_stream);
  StreamComponentClose(video_stream);
  StreamComponentClose(subtitle_stream);
  if (Opened == 1 && Owner->FAVProbe->FileHandle() == ic)
    Owner->FAVProbe->SetFileHandle(nullptr);
  if (ic)
    avformat_close_input(&ic);
  if (failed && Opened == -1)
    Opened = -2;
}

void TVideoState::ReadLoop() {
  AVPacket* pkt = av_packet_alloc();
  if (!pkt)
    return;
  bool eofSeen = false;
  bool endMarked = false;  // the end markers of this stretch of reading are queued
  while (!abort_request) {
    if (paused != last_paused) {
      last_paused = paused;
      if (last_paused)
        read_pause_return = av_read_pause(ic);
      else
        av_read_play(ic);
    }
    if (seek_req) {
      ExecuteSeek();
      eofSeen = false;
      endMarked = false;
    }
    const bool full =
        audioq.Bytes() + videoq.Bytes() + subtitleq.Bytes() > playback::kMaxQueueBytes;
    const bool enough =
        (audio_stream < 0 || audioq.Bytes() > playback::kAudioQueueEnoughBytes) &&
        (video_stream < 0 || videoq.Packets() > playback::kQueueEnoughPackets) &&
        (subtitle_stream < 0 || subtitleq.Packets() > playback::kQueueEnoughPackets);
    if (full || enough) {
      Sleep(10);
      continue;
    }
    if (eofSeen || (ic->pb && avio_feof(ic->pb))) {
      if (!endMarked) {
        // The decoders give out what they still hold when they reach the end marker; the
        // video thread then says that no picture will come.
        endMarked = true;
        if (video_stream >= 0)
          videoq.PutEmpty(video_stream);
        if (audio_stream >= 0)
          audioq.PutEmpty(audio_stream);
      }
      Sleep(10);
      if (EverythingPlayed())
        ReachEOF = true;
      continue;
    }
    Reading = true;
    const int ret = av_read_frame(ic, pkt);
    Reading = false;
    if (abort_request)
      break;
    if (ret < 0) {
      if (ret == AVERROR(EAGAIN)) {
        Sleep(10);
        continue;
      }
      if (video_stream >= 0 && ret != AVERROR_EOF)
        Owner->FPictEvent.Set();
      if (!IsImage2 && !ErrorEOF) {
        ErrorEOF = true;
        if (ret == AVERROR_EOF)
          Owner->ReportError("reach end of file: " + filename, llInfo);
        else
          Owner->ReportError("error #" + std::to_string(ret) + " while reading file: " + filename,
                             llError);
      }
      // The end of the file, or an input that can no longer be read, ends the input: what was
      // read plays out and the end is announced. Other errors are tried again.
      if (ret == AVERROR_EOF || (ic->pb && ic->pb->error))
        eofSeen = true;
      else
        Sleep(100);
      continue;
    }
    if (pkt->stream_index == audio_stream)
      audioq.Put(pkt);
    else if (pkt->stream_index == video_stream)
      videoq.Put(pkt);
    else if (pkt->stream_index == subtitle_stream)
      subtitleq.Put(pkt);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
}

bool TVideoState::EverythingPlayed() {
  // Subtitles never hold the end: they are shown with pictures that may never come.
  if (audioq.Packets() > 0 || videoq.Packets() > 0)
    return false;
  if (audio_stream >= 0 && !audio_finished)
    return false;
  if (video_stream >= 0 && !video_finished)
    return false;
  std::lock_guard<std::mutex> lock(pictq_mutex);
  return pictq_size == 0;
}

void TVideoState::ExecuteSeek() {
  const int64_t target = seek_pos;
  const int64_t rel = seek_rel;
  const int64_t minTs = rel > 0 ? target - rel + 2 : INT64_MIN;
  const int64_t maxTs = rel < 0 ? target - rel - 2 : INT64_MAX;
  int ret = avformat_seek_file(ic, -1, minTs, target, maxTs, seek_flags);
  if (ret < 0)
    ret = av_seek_frame(ic, -1, target, seek_flags);
  if (ret < 0)
    ret = av_seek_frame(ic, -1, target, seek_flags ^ AVSEEK_FLAG_BACKWARD);
  if (ret < 0) {
    Report(filename + ": error while seeking", llError);
    if (video_stream >= 0)
      Owner->FPictEvent.Set();
  } else {
    if (audio_stream >= 0) {
      audioq.Flush();
      audioq.PutFlush();
    }
    if (subtitle_stream >= 0) {
      subtitleq.Flush();
      subtitleq.PutFlush();
    }
    if (video_stream >= 0) {
      seek_flushed = 0;
      // Pictures before a time target are decoded but not shown.
      if ((seek_flags & AVSEEK_FLAG_BYTE) == 0) {
        seek_target_time = static_cast<double>(target) / AV_TIME_BASE;
        seek_target_pending = true;
      } else {
        seek_target_pending = false;
      }
      {
        std::lock_guard<std::mutex> lock(pict_event_mutex);
        ++video_flushes_put;
        Owner->FPictEvent.Reset();
        // From here the flush count marks the pictures from before the seek.
        seek_req = 0;
      }
      videoq.Flush();
      videoq.PutFlush();
    }
  }
  ErrorEOF = false;
  ReachEOF = false;
  seek_req = 0;
  seek_done = 1;
  Owner->FSeekEvent.Set();
  if (video_stream < 0)
    Owner->FSeeking = false;
  if (ic->pb)
    ic->pb->eof_reached = 0;
}
