// The video thread (decoding, presentation times, the filter graph, queueing pictures with
// their display times, the hook, stepping) and the subtitle thread.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/TextFormat.h"
#include "preview/VideoState.h"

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

// Monotonic time in seconds from av_gettime_relative's microseconds. FlushVideo seeds frame_timer
// from it and ComputeTargetTime adds each picture's delay to that base, so target times are on
// this clock.
double NowSeconds() {
  return static_cast<double>(av_gettime_relative()) / 1000000.0;
}

// Palette entries of bitmap subtitles are 0xAARRGGBB; they become 0xAAYYUUVV with the
// ITU-R BT.601 studio-range coefficients.
uint32_t RGBAToYUVA(uint32_t AColor) {
  // White 0xFFFFFFFF gives y = 16 + 0.859 * 255 = 235.045, rounded to 235, and u = v = 128 because
  // each chroma row's coefficients sum to 0, so the result is 0xFFEB8080.
  const double r = (AColor >> 16) & 0xff;
  const double g = (AColor >> 8) & 0xff;
  const double b = AColor & 0xff;
  // Rounds to the nearest integer after clamping to 0..255, so a sum that leaves the range cannot
  // spill into the neighbouring byte of the packed result.
  const auto clip = [](double v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  const uint32_t y = clip(16 + 0.257 * r + 0.504 * g + 0.098 * b);
  const uint32_t u = clip(128 - 0.148 * r - 0.291 * g + 0.439 * b);
  const uint32_t v = clip(128 + 0.439 * r - 0.368 * g - 0.071 * b);
  // The alpha byte passes through unchanged; only the three colour bytes are replaced.
  return (AColor & 0xff000000u) | (y << 16) | (u << 8) | v;
}

}  // namespace

// The change counter is read before the state is checked, so a change that lands between the check
// and WaitChange still wakes the wait. Returns false only when the queue is aborted. AGoOn lets a
// paused thread go on, for example to produce the picture a seek or an open waits for.
template <typename TPredicate>
bool TVideoState::WaitWhilePaused(const TPacketQueue& AQueue, TPredicate AGoOn) {
  for (;;) {
    const uint64_t seen = Changes();
    if (AQueue.Aborted())
      return false;
    if (!paused || AGoOn())
      return true;
    WaitChange(seen);
  }
}

// Seconds per frame from the guessed rate, e.g. 25/1 gives 0.04. Returns 0 when no usable rate is
// known, and callers treat 0 as unknown.
double TVideoState::FrameDuration() const {
  const AVRational rate = av_guess_frame_rate(ic.get(), video_decoder.Stream(), nullptr);
  return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0;
}

// Builds a new graph on every call: a buffer source described by AFrame, a buffersink that accepts
// only YUV420P, and either the settings' filter chain or a direct link between them. graph_src and
// graph_sink are cleared first, so they never point into the graph that reset just freed. Any
// failure returns false.
bool TVideoState::ConfigureVideoFilters(const AVFrame* AFrame) {
  graph.reset(avfilter_graph_alloc());
  graph_src = nullptr;
  graph_sink = nullptr;
  if (!graph)
    return false;
  // These scaler flags apply to any scale filters the graph inserts to reach the sink's format.
  graph->scale_sws_opts = av_strdup(FormatText("flags=%d", settings.SwsFlags).c_str());
  if (!graph->scale_sws_opts)
    return false;
  const AVRational tb = video_decoder.Stream()->time_base;
  // An unknown sample aspect ratio becomes 0/1, and the format string also replaces a non-positive
  // denominator with 1, so the source never gets a zero denominator.
  const AVRational sar =
      AFrame->sample_aspect_ratio.num > 0 ? AFrame->sample_aspect_ratio : AVRational{0, 1};
  const std::string args = FormatText(
      "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", AFrame->width,
      AFrame->height, AFrame->format, tb.num, tb.den, sar.num, sar.den > 0 ? sar.den : 1);
  if (avfilter_graph_create_filter(&graph_src, avfilter_get_by_name("buffer"), "src", args.c_str(),
                                   nullptr, graph.get()) < 0 ||
      avfilter_graph_create_filter(&graph_sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, graph.get()) < 0)
    return false;
  // Limiting the sink to YUV420P makes the graph convert every picture, which QueuePicture relies
  // on when it copies planes as YUV420P.
  const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
  if (av_opt_set_int_list(graph_sink, "pix_fmts", formats, AV_PIX_FMT_NONE,
                          AV_OPT_SEARCH_CHILDREN) < 0)
    return false;
  int ret = 0;
  if (!settings.VideoFilters.empty()) {
    TFilterInOutHandle outputs(avfilter_inout_alloc());
    TFilterInOutHandle inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
      return false;
    // The chain's [in] label is bound to the source's output and its [out] label to the sink's
    // input.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = graph_src;
    outputs->pad_idx = 0;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = graph_sink;
    inputs->pad_idx = 0;
    if (!outputs->name || !inputs->name)
      return false;
    ret = avfilter_graph_parse_ptr(graph.get(), settings.VideoFilters.c_str(), TOutPointer(inputs),
                                   TOutPointer(outputs), nullptr);
  } else {
    ret = avfilter_link(graph_src, 0, graph_sink, 0);
  }
  // Configuring the graph negotiates formats between the filters. A failed parse or link also ends
  // in false.
  return ret >= 0 && avfilter_graph_config(graph.get(), nullptr) >= 0;
}

// Waits until the play thread has emptied the picture queue, then resets the timing fields under
// the queue's lock, because FilterAndQueue and QueuePicture read or change skip_frames under that
// same lock.
void TVideoState::FlushVideo() {
  std::unique_lock<std::mutex> lock(pictq.Mutex());
  // The pictures from before the flush are dropped by the play thread.
  pictq.WaitFor(lock, [this] { return pictq.Size() == 0; });
  // Stored as a double, this value puts the first delay after a flush far out of range, so
  // ComputeTargetTime falls back to frame_last_delay (0 here). The first picture's target is then
  // the time of the flush.
  frame_last_pts = static_cast<double>(AV_NOPTS_VALUE);
  frame_last_delay = 0;
  frame_timer = NowSeconds();
  skip_frames = 1;
  lock.unlock();
  faulty_pts = 0;
  faulty_dts = 0;
  // INT64_MIN means the first time stamp after a flush is never counted as a fault.
  last_pts_for_fault_detection = INT64_MIN;
  last_dts_for_fault_detection = INT64_MIN;
  skip_frames_index = 0;
  av_frame_unref(held_pic.get());
  VideoFinished = false;
}

// Decodes until the queue is aborted or a step fails. While paused it still decodes when a seek or
// an open pause needs a picture. The steps after the loop run however it ends, including when a
// frame allocation failed and the loop never ran.
void TVideoState::VideoThread() {
  TFrameHandle decoded(av_frame_alloc());
  TFrameHandle filtered(av_frame_alloc());
  held_pic.reset(av_frame_alloc());
  bool goOn = decoded && filtered && held_pic;
  while (goOn && WaitWhilePaused(video_decoder.Queue(),
                                 [this] { return seek_paused || open_paused != 0; })) {
    switch (video_decoder.Decode(decoded.get(), TDecoder::tkWait)) {
      case TDecoder::drFrame:
        picture_decoded = true;
        goOn = FilterAndQueue(decoded.get(), filtered.get());
        break;
      case TDecoder::drFlushed:
        FlushVideo();
        break;
      case TDecoder::drEnded:
        goOn = EndOfPictures();
        break;
      case TDecoder::drAborted:
        goOn = false;
        break;
      // drAborted is the only result that stops the loop here; other results just try the next
      // decode.
      default:  // a packet taken, or refused: the next one may decode
        break;
    }
  }
  // Whatever ended the thread, no picture will come any more: neither the sound nor a seek
  // waits for one.
  sound_held = false;
  VideoFinished = true;
  graph.reset();
  // pictures_ended and seeking change under pict_event_lock, the lock SignalPicture also takes, so
  // a thread woken by the event sees both values.
  std::lock_guard<std::mutex> lock(pict_event_lock);
  pictures_ended = true;
  seeking = false;
  pict_event.Set();
  video_decoder.Queue().Flush();  // its room goes to the other streams
}

// Picks a presentation time, applies frame skipping, rebuilds the graph when the picture's size or
// format changes, and passes every filtered picture to HandlePicture. Returns false only when the
// graph cannot be built or HandlePicture fails. A frame the source refuses is dropped and decoding
// goes on.
bool TVideoState::FilterAndQueue(AVFrame* ADecoded, AVFrame* AFiltered) {
  // Presentation time: the decoder's reordered time unless it proved less reliable than the
  // decoding times.
  const int64_t reordered = ADecoded->pts;
  const int64_t dts = ADecoded->pkt_dts;
  if (dts != AV_NOPTS_VALUE) {
    // Each decoding time not above the last one adds 1 to the fault count.
    faulty_dts += dts <= last_dts_for_fault_detection;
    last_dts_for_fault_detection = dts;
  }
  if (reordered != AV_NOPTS_VALUE) {
    faulty_pts += reordered <= last_pts_for_fault_detection;
    last_pts_for_fault_detection = reordered;
  }
  // A picture without either time (a raw stream) keeps none: it then follows the one before it
  // by the frame rate's duration (HandlePicture).
  int64_t pts = AV_NOPTS_VALUE;
  // A setting of 1 always takes the reordered time when there is one, and 0 takes it only when the
  // decoding time is missing. Any other value takes the time with fewer faults, with ties going to
  // the reordered time; for example, faulty_pts 3 against faulty_dts 1 picks the decoding time.
  const int reorderChoice = settings.DecoderReorderPts;
  if (reordered != AV_NOPTS_VALUE &&
      (reorderChoice == 1 || (reorderChoice != 0 && faulty_pts <= faulty_dts) ||
       dts == AV_NOPTS_VALUE))
    pts = reordered;
  else if (dts != AV_NOPTS_VALUE)
    pts = dts;
  // Frame skipping: under load only every skip_frames-th picture goes on.
  skip_frames_index += 1;
  // With skip 1.5 the index runs 1 (below 1.5, dropped), then 2 (passed, back to 0.5), then 1.5
  // (passed, back to 0), so two of every three pictures go on. Subtracting at least 1 keeps a skip
  // below 1 from letting the index drift.
  float skip = 1;
  {
    // skip_frames is read under the queue's lock because QueuePicture and FlushVideo change it
    // under that lock.
    std::lock_guard<std::mutex> lock(pictq.Mutex());
    skip = skip_frames;
  }
  if (skip_frames_index < skip) {
    Owner.PictureDropped();
    av_frame_unref(ADecoded);
    return true;
  }
  skip_frames_index -= std::max(skip, 1.0f);
  ADecoded->pts = pts;
  // The graph is built for the first frame and rebuilt whenever the size or pixel format changes,
  // and the cached values are only updated after a successful build.
  if (!graph || ADecoded->width != graph_width || ADecoded->height != graph_height ||
      ADecoded->format != graph_format) {
    if (!ConfigureVideoFilters(ADecoded)) {
      Owner.PlaybackLog(llError, "Cannot set up the video filters: " + settings.VideoFilters);
      av_frame_unref(ADecoded);
      return false;
    }
    graph_width = ADecoded->width;
    graph_height = ADecoded->height;
    graph_format = ADecoded->format;
  }
  // pkt_pos is saved before av_buffersrc_add_frame, which takes the frame's references and resets
  // it.
  const int64_t pos = ADecoded->pkt_pos;
  if (av_buffersrc_add_frame(graph_src, ADecoded) < 0) {
    av_frame_unref(ADecoded);
    return true;
  }
  // Filters can change the time base, so output times use the sink's time base rather than the
  // stream's.
  const double tb = av_q2d(av_buffersink_get_time_base(graph_sink));
  // One input frame can give zero or several output pictures; the loop runs until the sink has
  // none ready.
  while (av_buffersink_get_frame(graph_sink, AFiltered) >= 0) {
    // A picture without a time gets NaN, which takes the video clock; time 0 is a real time
    // (the first picture, also after a rewind).
    const double time = AFiltered->pts == AV_NOPTS_VALUE ? std::nan("") : AFiltered->pts * tb;
    // A filter can drop the byte position; the position of the source frame stands in for it.
    if (AFiltered->pkt_pos < 0)
      AFiltered->pkt_pos = pos;
    const bool queued = HandlePicture(AFiltered, time, false);
    av_frame_unref(AFiltered);
    if (!queued)
      return false;
  }
  return true;
}

// Marks the video as finished and releases the sound hold. A seek whose target lies past every
// picture still shows the last held picture, forced through so it is not held back again.
bool TVideoState::EndOfPictures() {
  // The decoder is drained: no more pictures will come.
  sound_held = false;
  VideoFinished = true;
  if (seek_target_pending && held_pic->buf[0]) {
    // Nothing at or after the seek target: the last picture of the input is shown.
    seek_target_pending = false;
    const bool queued = HandlePicture(held_pic.get(), held_time, true);
    av_frame_unref(held_pic.get());
    return queued;
  }
  // Otherwise it only wakes waiters. SignalPicture does nothing when a seek made the pictures
  // stale, and its result is ignored here.
  SignalPicture();
  return true;
}

// Pictures are stale while a seek is requested, or when the decoder's serial is behind its
// queue's, meaning the queue was flushed after those packets.
bool TVideoState::PicturesAreStale() const {
  return seek_req || video_decoder.Serial() != video_decoder.Queue().Serial();
}

bool TVideoState::SignalPicture() {
  std::lock_guard<std::mutex> lock(pict_event_lock);
  if (PicturesAreStale())
    return false;
  pict_event.Set();
  return true;
}

// After a seek, pictures before the target are held back; each one replaces the last, until the
// first picture at or after the target. The picture then advances the video clock, is queued and
// signalled, and moves the open-pause and step state along. Returns false only when queueing
// fails.
bool TVideoState::HandlePicture(AVFrame* APicture, double ATime, bool AForce) {
  if (PicturesAreStale())
    return true;  // decoded before a seek: never shown
  if (seek_target_pending && !AForce) {
    const double d = FrameDuration();
    // At 25 fps (d = 0.04) with target 10.0, the cutoff is 9.98: a picture at 9.96 is held and one
    // at 9.99 is shown. A NaN time fails the comparison and is shown.
    if (ATime < seek_target_time - (d > 0 ? d / 2 : 0.02)) {
      av_frame_unref(held_pic.get());
      // If the reference fails, held_pic stays empty, so EndOfPictures has nothing to show.
      if (av_frame_ref(held_pic.get(), APicture) >= 0)
        held_time = ATime;
      return true;
    }
    seek_target_pending = false;
    av_frame_unref(held_pic.get());
  }
  seek_paused = false;
  // A picture without a time takes the clock's current value. The clock then advances by one frame
  // plus half a frame per repeat; d 0.04 with repeat_pict 1 adds 0.06.
  if (!std::isnan(ATime))
    video_clock = ATime;
  else
    ATime = video_clock;
  const double d = FrameDuration();
  video_clock = video_clock + d + APicture->repeat_pict * d * 0.5;
  if (!QueuePicture(APicture, ATime))
    return false;
  // A seek that arrived after queueing skips the state updates below.
  if (!SignalPicture())
    return true;
  EventEOF = false;
  if (seeking && !paused)
    seeking = false;
  // When opening paused, open_paused goes from 1 to 2 at the first shown picture and from 2 to 0
  // at the second, which reports the pause. The decode loop keeps running while it is nonzero.
  if (open_paused == 1) {
    open_paused = 2;
  } else if (open_paused == 2) {
    open_paused = 0;
    Owner.PlaybackState(psPause);
  }
  // In step mode each shown picture toggles the pause.
  if (controls.Step && !abort_request)
    TogglePause();
  return true;
}

double TVideoState::ComputeTargetTime(double AFramePts) {
  double delay = AFramePts - frame_last_pts;
  if (delay <= 0 || delay >= playback::kNoSyncThreshold)
    delay = frame_last_delay;
  else
    frame_last_delay = delay;
  frame_last_pts = AFramePts;
  if ((settings.SyncType == AV_SYNC_AUDIO_MASTER && audio_stream >= 0 && AudioClockLive()) ||
      settings.SyncType == AV_SYNC_EXTERNAL_CLOCK) {
    delay = SyncedDelay(delay, GetVideoClock() - GetMasterClock());
  }
  frame_timer += delay;
  return frame_timer;
}

bool TVideoState::QueuePicture(AVFrame* APicture, double APts) {
  const int w = APicture->width;
  const int h = APicture->height;
  // A picture without a size is dropped but still counts as queued.
  if (w <= 0 || h <= 0)
    return true;
  std::unique_lock<std::mutex> lock(pictq.Mutex());
  // A full queue outside a refresh shrinks skip_frames by 5%, never below 0.95; for example 1.2
  // becomes 1.14.
  if (pictq.Full() && !refresh)
    skip_frames = std::max(0.95f, skip_frames * 0.95f);
  // Blocks until a slot is free; a null slot ends queueing with false.
  TPictureSlot* vp = pictq.WaitWritable(lock);
  if (!vp)
    return false;
  // The slot's overlay is made on another thread through evAlloc, with alloc_slot naming the slot.
  // The lock is released while posting so that thread can take it, and this thread then waits for
  // the allocated flag.
  if (!vp->bmp || !vp->allocated || vp->width != w || vp->height != h) {
    vp->allocated = false;
    vp->width = w;
    vp->height = h;
    alloc_slot = vp;
    lock.unlock();
    PostEvent({evAlloc, 0, 0});
    lock.lock();
    if (!pictq.WaitFor(lock, [vp] { return vp->allocated; }) || !vp->bmp)
      return false;  // aborted, or no overlay could be made
  }
  lock.unlock();

  // The buffer of the picture on show is never written: the slot then gets a fresh one.
  if (!av_frame_is_writable(vp->bmp.get())) {
    TFrameHandle fresh(av_frame_alloc());
    if (!fresh)
      return false;
    // The fresh buffer has the same size and format, and moving it in releases the slot's old
    // reference.
    fresh->format = AV_PIX_FMT_YUV420P;
    fresh->width = w;
    fresh->height = h;
    if (av_frame_get_buffer(fresh.get(), 0) < 0)
      return false;
    vp->bmp = std::move(fresh);
  }
  // A vertical flip points each plane at its last row and negates its stride. Chroma has (h + 1) /
  // 2 rows, e.g. 241 rows for h 481.
  const uint8_t* planes[4] = {APicture->data[0], APicture->data[1], APicture->data[2], nullptr};
  int strides[4] = {APicture->linesize[0], APicture->linesize[1], APicture->linesize[2], 0};
  if (controls.VerticalFlip) {
    for (int p = 0; p < 3; ++p) {
      const int rows = p == 0 ? h : (h + 1) / 2;
      planes[p] += static_cast<ptrdiff_t>(strides[p]) * (rows - 1);
      strides[p] = -strides[p];
    }
  }
  // This copy relies on the picture being YUV420P, which the sink's format list guarantees for
  // filtered pictures.
  av_image_copy(vp->bmp->data, vp->bmp->linesize, planes, strides, AV_PIX_FMT_YUV420P, w, h);
  // The hook runs on the slot's overlay after the copy and may rewrite it.
  RunHook(vp->bmp.get(), APicture, APts);

  // The picture lasts its packet's duration, else the frame rate's (a still GIF says how long
  // its one picture is shown).
  const AVRational tb =
      graph_sink ? av_buffersink_get_time_base(graph_sink) : video_decoder.Stream()->time_base;
  // For example, pkt_duration 1001 in time base 1/30000 gives 0.03337 seconds.
  const double duration = APicture->pkt_duration > 0 && tb.num > 0
                              ? static_cast<double>(APicture->pkt_duration) * av_q2d(tb)
                              : FrameDuration();
  // The remaining fields and the target time are set under the queue's lock, and Push comes last
  // so a reader never sees a half-filled slot.
  lock.lock();
  vp->pts = APts;
  vp->duration = duration;
  vp->pos = APicture->pkt_pos;
  vp->sar = APicture->sample_aspect_ratio;
  vp->serial = video_decoder.Serial();
  vp->target_clock = ComputeTargetTime(APts);
  pictq.Push();
  return true;
}

// Converts the source picture to RGB at the overlay's size and hands it to the owner. Only when
// RunHook returns true is the bitmap converted back into the overlay. The time is in microseconds
// less StartTime; for example 2.5 seconds with StartTime 1000000 gives 1500000.
void TVideoState::RunHook(AVFrame* AOverlay, const AVFrame* ASource, double APts) {
  if (!Owner.HookWanted())
    return;
  if (!hook_to_rgb.ToRGB(ASource, hook_bitmap, AOverlay->width, AOverlay->height)) {
    Owner.PlaybackLog(llError, "Cannot initialize the toRGB conversion context");
    return;
  }
  if (!Owner.RunHook(hook_bitmap, std::llround(APts * 1000000.0) - StartTime))
    return;
  if (!hook_from_rgb.FromRGB(hook_bitmap, AOverlay))
    Owner.PlaybackLog(llError, "Cannot initialize the fromRGB conversion context");
}

// Reserves a slot first and decodes straight into it. Only bitmap subtitles (format 0) are kept,
// with their palettes converted to YUVA in place. The slot is published under the queue's lock.
void TVideoState::SubtitleThread() {
  TPacketQueue& queue = subtitle_decoder.Queue();
  while (WaitWhilePaused(queue, [this] { return seek_paused.load(); })) {
    TSubPicture* sp = nullptr;
    {
      std::unique_lock<std::mutex> lock(subpq.Mutex());
      sp = subpq.WaitWritable(lock);
    }
    if (!sp)
      break;
    double pts = 0;
    const TDecoder::TResult got = subtitle_decoder.DecodeSubtitle(sp->sub.get(), pts);
    if (got == TDecoder::drAborted)
      break;
    // A result other than a subtitle keeps the reserved slot for the next decode.
    if (got != TDecoder::drFrame)
      continue;
    if (sp->sub->format != 0) {
      sp->sub.Clear();  // text subtitles have no pictures to blend
      continue;
    }
    sp->pts = pts;
    for (unsigned r = 0; r < sp->sub->num_rects; ++r) {
      AVSubtitleRect* rect = sp->sub->rects[r];
      // For bitmap rectangles data[1] holds the palette; a rectangle without one is left alone.
      auto* palette = reinterpret_cast<uint32_t*>(rect->data[1]);
      for (int c = 0; palette && c < rect->nb_colors; ++c)
        palette[c] = RGBAToYUVA(palette[c]);
    }
    std::lock_guard<std::mutex> lock(subpq.Mutex());
    sp->used = true;
    subpq.Push();
  }
}
