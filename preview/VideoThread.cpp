// The video thread (decoding, presentation times, the filter graph, queueing pictures with
// their display times, the hook, stepping) and the subtitle thread.
#include "preview/VideoState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "preview/FFPlayer.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
}

namespace {

void Sleep(int AMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(AMs));
}

double NowSeconds() {
  return static_cast<double>(av_gettime_relative()) / 1000000.0;
}

// Palette entries of bitmap subtitles are 0xAARRGGBB; they become 0xAAYYUUVV with the
// ITU-R BT.601 studio-range coefficients.
uint32_t RGBAToYUVA(uint32_t AColor) {
  const double r = (AColor >> 16) & 0xff;
  const double g = (AColor >> 8) & 0xff;
  const double b = AColor & 0xff;
  const auto clip = [](double v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  const uint32_t y = clip(16 + 0.257 * r + 0.504 * g + 0.098 * b);
  const uint32_t u = clip(128 - 0.148 * r - 0.291 * g + 0.439 * b);
  const uint32_t v = clip(128 + 0.439 * r - 0.368 * g - 0.071 * b);
  return (AColor & 0xff000000u) | (y << 16) | (u << 8) | v;
}

}  // namespace

double TVideoState::FrameDuration() const {
  if (!video_st)
    return 0;
  const AVRational rate = av_guess_frame_rate(ic, video_st, nullptr);
  return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0;
}

bool TVideoState::ConfigureVideoFilters(AVFilterGraph*& AGraph, AVFilterContext*& ASrc,
                                        AVFilterContext*& ASink, const AVFrame* AFrame) {
  avfilter_graph_free(&AGraph);
  ASrc = nullptr;
  ASink = nullptr;
  AGraph = avfilter_graph_alloc();
  if (!AGraph)
    return false;
  char text[256];
  std::snprintf(text, sizeof(text), "flags=%d", Owner->Fsws_flags);
  AGraph->scale_sws_opts = av_strdup(text);
  const AVRational tb = video_st->time_base;
  const AVRational sar =
      AFrame->sample_aspect_ratio.num > 0 ? AFrame->sample_aspect_ratio : AVRational{0, 1};
  std::snprintf(text, sizeof(text),
                "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", AFrame->width,
                AFrame->height, AFrame->format, tb.num, tb.den, sar.num, sar.den > 0 ? sar.den : 1);
  if (avfilter_graph_create_filter(&ASrc, avfilter_get_by_name("buffer"), "src", text, nullptr,
                                   AGraph) < 0 ||
      avfilter_graph_create_filter(&ASink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, AGraph) < 0)
    return false;
  const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
  if (av_opt_set_int_list(ASink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0)
    return false;
  int ret = 0;
  if (!Owner->Fvfilters.empty()) {
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
      avfilter_inout_free(&outputs);
      avfilter_inout_free(&inputs);
      return false;
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = ASrc;
    outputs->pad_idx = 0;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = ASink;
    inputs->pad_idx = 0;
    ret = avfilter_graph_parse_ptr(AGraph, Owner->Fvfilters.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
  } else {
    ret = avfilter_link(ASrc, 0, ASink, 0);
  }
  return ret >= 0 && avfilter_graph_config(AGraph, nullptr) >= 0;
}

void TVideoState::FlushVideo() {
  avcodec_flush_buffers(video_ctx);
  decoder_eof = 0;
  {
    std::unique_lock<std::mutex> lock(pictq_mutex);
    pictq_cond.wait(lock, [this] { return pictq_size == 0 || videoq.Aborted(); });
  }
  video_current_pos = -1;
  faulty_pts = 0;
  faulty_dts = 0;
  last_pts_for_fault_detection = INT64_MIN;
  last_dts_for_fault_detection = INT64_MIN;
  frame_last_pts = static_cast<double>(AV_NOPTS_VALUE);
  frame_last_delay = 0;
  frame_timer = NowSeconds();
  skip_frames = 1;
  skip_frames_index = 0;
  seek_flushed = 1;
  video_finished = false;
  ++video_flushes_seen;
}

void TVideoState::VideoThread() {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* decoded = av_frame_alloc();
  AVFrame* filtered = av_frame_alloc();
  AVFrame* held = av_frame_alloc();
  if (pkt && decoded && filtered && held) {
    for (;;) {
      while (paused && !videoq.Aborted() && !seek_paused && !open_paused)
        Sleep(10);
      const TPacketQueue::TGetResult got = videoq.Get(pkt, true);
      if (got == TPacketQueue::grAborted)
        break;
      if (got == TPacketQueue::grFlush) {
        FlushVideo();
        av_frame_unref(held);
        continue;
      }
      const bool end = pkt->data == nullptr && pkt->size == 0;
      const int ret = DecodeVideoPacket(pkt, graph, src, sink, decoded, filtered, held, end);
      av_packet_unref(pkt);
      if (ret < 0)
        break;
    }
  }
  // Whatever ended the thread, no picture will come any more.
  sound_held = false;
  video_finished = true;
  avfilter_graph_free(&graph);
  av_frame_free(&held);
  av_frame_free(&filtered);
  av_frame_free(&decoded);
  av_packet_free(&pkt);
}

int TVideoState::DecodeVideoPacket(AVPacket* APkt, AVFilterGraph*& AGraph, AVFilterContext*& ASrc,
                                   AVFilterContext*& ASink, AVFrame* ADecoded, AVFrame* AFiltered,
                                   AVFrame* AHeld, bool AEnd) {
  if (AEnd) {
    if (!decoder_eof)
      avcodec_send_packet(video_ctx, nullptr);
    decoder_eof = 1;
  } else if (avcodec_send_packet(video_ctx, APkt) < 0) {
    // A packet the decoder refuses is dropped; the next one may decode.
    return 0;
  }
  bool drained = false;
  for (;;) {
    int ret = avcodec_receive_frame(video_ctx, ADecoded);
    drained = ret == AVERROR_EOF;
    if (ret < 0)
      break;
    picture_decoded = true;
    // Presentation time: the decoder's reordered time unless it proved less reliable than the
    // decoding times.
    const int64_t reordered = ADecoded->pts;
    const int64_t dts = ADecoded->pkt_dts;
    if (dts != AV_NOPTS_VALUE) {
      faulty_dts += dts <= last_dts_for_fault_detection;
      last_dts_for_fault_detection = dts;
    }
    if (reordered != AV_NOPTS_VALUE) {
      faulty_pts += reordered <= last_pts_for_fault_detection;
      last_pts_for_fault_detection = reordered;
    }
    int64_t pts = 0;
    const int reorderChoice = Owner->Fdecoder_reorder_pts;
    if (reordered != AV_NOPTS_VALUE &&
        (reorderChoice == 1 || (reorderChoice != 0 && faulty_pts <= faulty_dts) ||
         dts == AV_NOPTS_VALUE))
      pts = reordered;
    else if (dts != AV_NOPTS_VALUE)
      pts = dts;
    // Frame skipping: under load only every skip_frames-th picture goes on.
    skip_frames_index += 1;
    if (skip_frames_index < skip_frames) {
      Owner->RecordDropped();
      av_frame_unref(ADecoded);
      continue;
    }
    skip_frames_index -= std::max(skip_frames, 1.0f);
    ADecoded->pts = pts;
    if (!AGraph || !ASrc || ADecoded->width != graph_width || ADecoded->height != graph_height ||
        ADecoded->format != graph_format) {
      if (!ConfigureVideoFilters(AGraph, ASrc, ASink, ADecoded)) {
        Report("Cannot set up the video filters: " + Owner->Fvfilters, llError);
        av_frame_unref(ADecoded);
        return -1;
      }
      graph_width = ADecoded->width;
      graph_height = ADecoded->height;
      graph_format = ADecoded->format;
    }
    const int64_t pos = ADecoded->pkt_pos;
    if (av_buffersrc_add_frame(ASrc, ADecoded) < 0) {
      av_frame_unref(ADecoded);
      continue;
    }
    const double tb = av_q2d(av_buffersink_get_time_base(ASink));
    while (av_buffersink_get_frame(ASink, AFiltered) >= 0) {
      // A picture without a time gets NaN, which OutputPicture replaces by the video clock;
      // time 0 is a real time (the first picture, also after a rewind).
      const double time = AFiltered->pts == AV_NOPTS_VALUE ? std::nan("") : AFiltered->pts * tb;
      if (AFiltered->pkt_pos < 0)
        AFiltered->pkt_pos = pos;
      ret = HandlePicture(AFiltered, time, false, AHeld);
      av_frame_unref(AFiltered);
      if (ret < 0)
        return -1;
    }
  }
  if (AEnd && drained) {
    // The decoder is drained: no more pictures will come.
    sound_held = false;
    video_finished = true;
    if (seek_target_pending && AHeld->buf[0]) {
      // Nothing at or after the seek target: the last picture of the input is shown.
      seek_target_pending = false;
      const int ret = HandlePicture(AHeld, held_time, true, AHeld);
      av_frame_unref(AHeld);
      return ret;
    }
    if (!SignalPicture())
      return 0;  // an end marker from before a seek
    if (!EventEOF)
      Owner->UpdatePosition(this);
  }
  return 0;
}

bool TVideoState::SignalPicture() {
  std::lock_guard<std::mutex> lock(pict_event_mutex);
  if (seek_req || video_flushes_seen != video_flushes_put)
    return false;
  Owner->FPictEvent.Set();
  return true;
}

int TVideoState::HandlePicture(AVFrame* APicture, double ATime, bool AForce, AVFrame* AHeld) {
  if (seek_req || video_flushes_seen != video_flushes_put)
    return 0;  // decoded before a seek: never shown
  if (seek_target_pending && !AForce) {
    const double d = FrameDuration();
    if (ATime < seek_target_time - (d > 0 ? d / 2 : 0.02)) {
      av_frame_unref(AHeld);
      if (av_frame_ref(AHeld, APicture) >= 0)
        held_time = ATime;
      return 0;
    }
    seek_target_pending = false;
    av_frame_unref(AHeld);
  }
  if (seek_done && seek_flushed) {
    seek_done = 0;
    seek_paused = 0;
  }
  if (OutputPicture(APicture, ATime, APicture->pkt_pos) < 0)
    return -1;
  if (!SignalPicture())
    return 0;
  EventEOF = false;
  if (Owner->FSeeking && !paused)
    Owner->FSeeking = false;
  if (open_paused) {
    if (open_paused == 1) {
      open_paused = 2;
    } else {
      open_paused = 0;
      Owner->AnnounceState(psPause);
    }
  }
  if (Owner->Fstep && !abort_request)
    StreamTogglePause();
  return 0;
}

int TVideoState::OutputPicture(AVFrame* APicture, double APts, int64_t APos) {
  if (!std::isnan(APts))
    video_clock = APts;
  else
    APts = video_clock;
  const double d = FrameDuration();
  video_clock += d + APicture->repeat_pict * d * 0.5;
  return QueuePicture(APicture, APts, APos);
}

double TVideoState::ComputeTargetTime(double AFramePts) {
  double delay = AFramePts - frame_last_pts;
  if (delay <= 0 || delay >= playback::kNoSyncThreshold)
    delay = frame_last_delay;
  else
    frame_last_delay = delay;
  frame_last_pts = AFramePts;
  // The audio clock is followed while sound is being heard: before it starts, while it waits
  // for its time and after it has ended the clock stands and tells no time to follow.
  if ((av_sync_type == AV_SYNC_AUDIO_MASTER && audio_st && audio_heard_valid &&
       audio_heard_running) ||
      av_sync_type == AV_SYNC_EXTERNAL_CLOCK) {
    const double diff = GetVideoClock() - GetMasterClock();
    const double threshold = std::max(delay, playback::kSyncThreshold);
    if (std::fabs(diff) < playback::kNoSyncThreshold) {
      if (diff <= -threshold)
        delay = 0;
      else if (diff >= threshold)
        delay = 2 * delay;
    }
  }
  frame_timer += delay;
  return frame_timer;
}

int TVideoState::QueuePicture(AVFrame* APicture, double APts, int64_t APos) {
  const int w = APicture->width;
  const int h = APicture->height;
  if (w <= 0 || h <= 0)
    return 0;
  std::unique_lock<std::mutex> lock(pictq_mutex);
  if (pictq_size >= playback::kPictureQueueSize && !refresh)
    skip_frames = std::max(0.95f, skip_frames * 0.95f);
  pictq_cond.wait(lock,
                  [this] { return pictq_size < playback::kPictureQueueSize || videoq.Aborted(); });
  if (videoq.Aborted())
    return -1;
  TPictureSlot& vp = pictq[pictq_windex];
  if (!vp.bmp || !vp.allocated || vp.width != w || vp.height != h) {
    vp.allocated = false;
    vp.width = w;
    vp.height = h;
    alloc_slot = &vp;
    lock.unlock();
    Owner->PushEvent({TCustomPlayer::evAlloc, 0, 0});
    lock.lock();
    pictq_cond.wait(lock, [&vp, this] { return vp.allocated || videoq.Aborted(); });
    if (videoq.Aborted())
      return -1;
  }
  lock.unlock();

  // The buffer of the picture on show is never written: the slot then gets a fresh one.
  if (!av_frame_is_writable(vp.bmp)) {
    AVFrame* fresh = av_frame_alloc();
    if (!fresh)
      return -1;
    fresh->format = AV_PIX_FMT_YUV420P;
    fresh->width = w;
    fresh->height = h;
    if (av_frame_get_buffer(fresh, 0) < 0) {
      av_frame_free(&fresh);
      return -1;
    }
    av_frame_free(&vp.bmp);
    vp.bmp = fresh;
  }
  const uint8_t* planes[4] = {APicture->data[0], APicture->data[1], APicture->data[2], nullptr};
  int strides[4] = {APicture->linesize[0], APicture->linesize[1], APicture->linesize[2], 0};
  if (Owner->FVerticalFlip) {
    for (int p = 0; p < 3; ++p) {
      const int rows = p == 0 ? h : (h + 1) / 2;
      planes[p] += static_cast<ptrdiff_t>(strides[p]) * (rows - 1);
      strides[p] = -strides[p];
    }
  }
  av_image_copy(vp.bmp->data, vp.bmp->linesize, planes, strides, AV_PIX_FMT_YUV420P, w, h);
  RunHook(vp.bmp, APicture, APts);

  lock.lock();
  vp.pts = APts;
  vp.pos = APos;
  vp.sar = APicture->sample_aspect_ratio;
  pictq_windex = (pictq_windex + 1) % playback::kPictureQueueSize;
  vp.target_clock = ComputeTargetTime(APts);
  ++pictq_size;
  return 0;
}

void TVideoState::RunHook(AVFrame* AOverlay, const AVFrame* ASource, double APts) {
  if (!Owner->FHook || !Owner->OnHook)
    return;
  if (!hook_to_rgb.ToRGB(ASource, hook_bitmap, AOverlay->width, AOverlay->height)) {
    Report("Cannot initialize the toRGB conversion context", llError);
    return;
  }
  const int64_t pts = std::llround(APts * 1000000.0) - StartTime;
  try {
    Owner->OnHook(Owner, hook_bitmap, pts);
  } catch (const std::exception& e) {
    Report(std::string("Error occurs OnHook: ") + e.what(), llError);
    return;
  } catch (...) {
    Report("Error occurs OnHook: unknown exception", llError);
    return;
  }
  if (!hook_from_rgb.FromRGB(hook_bitmap, AOverlay))
    Report("Cannot initialize the fromRGB conversion context", llError);
}

void TVideoState::FreeSubpicture(TSubPicture& ASp) {
  if (ASp.used)
    avsubtitle_free(&ASp.sub);
  ASp.used = false;
}

void TVideoState::SubtitleThread() {
  AVPacket* pkt = av_packet_alloc();
  while (pkt) {
    while (paused && !subtitleq.Aborted() && !seek_paused)
      Sleep(10);
    const TPacketQueue::TGetResult got = subtitleq.Get(pkt, true);
    if (got == TPacketQueue::grAborted)
      break;
    if (got == TPacketQueue::grFlush) {
      avcodec_flush_buffers(subtitle_ctx);
      continue;
    }
    {
      std::unique_lock<std::mutex> lock(subpq_mutex);
      subpq_cond.wait(lock, [this] {
        return subpq_size < playback::kSubpictureQueueSize || subtitleq.Aborted();
      });
      if (subtitleq.Aborted())
        break;
    }
    TSubPicture& sp = subpq[subpq_windex];
    int gotSubtitle = 0;
    const int ret = avcodec_decode_subtitle2(subtitle_ctx, &sp.sub, &gotSubtitle, pkt);
    if (ret >= 0 && gotSubtitle) {
      if (sp.sub.format == 0) {
        sp.pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts * av_q2d(subtitle_st->time_base) : 0;
        for (unsigned r = 0; r < sp.sub.num_rects; ++r) {
          AVSubtitleRect* rect = sp.sub.rects[r];
          auto* palette = reinterpret_cast<uint32_t*>(rect->data[1]);
          for (int c = 0; palette && c < rect->nb_colors; ++c)
            palette[c] = RGBAToYUVA(palette[c]);
        }
        sp.used = true;
        subpq_windex = (subpq_windex + 1) % playback::kSubpictureQueueSize;
        std::lock_guard<std::mutex> lock(subpq_mutex);
        ++subpq_size;
      } else {
        // Text subtitles have no pictures to blend.
        avsubtitle_free(&sp.sub);
      }
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
}
