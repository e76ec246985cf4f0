// Display work of the play thread: the refresh that shows pictures when their time comes and
// drops late ones, the position update and end rules, drawing pictures and the audio picture
// onto the surface, surface sizes and overlay allocation; and the refresh thread that drives
// it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/TextFormat.h"
#include "preview/VideoState.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
#include <libavutil/tx.h>
}

namespace {

double NowSeconds() {
  // The relative clock is in microseconds, so 2,500,000 becomes 2.5 seconds. Picture target times
  // are compared against this value.
  return static_cast<double>(av_gettime_relative()) / 1000000.0;
}

int Wrap(int AIndex, int ASize) {
  // C++ keeps the sign of a negative remainder, so it is moved back into range: Wrap(-3, 10) gives
  // -3 and then 7.
  AIndex %= ASize;
  return AIndex < 0 ? AIndex + ASize : AIndex;
}

}  // namespace

void TVideoState::RefreshThread() {
  std::unique_lock<std::mutex> lock(change_lock);
  while (!abort_request) {
    // An event is posted only when the flag was not already set, so refresh events do not pile up
    // while one is waiting to be handled.
    if (!refresh.exchange(true))
      PostEvent({evRefresh, 0, 0});
    // With an audio display the period is RdftSpeed milliseconds, never below 1; otherwise it is 5
    // ms. The wait ends early as soon as abort_request is set.
    const int ms = audio_stream >= 0 && show_audio ? std::max(1, settings.RdftSpeed) : 5;
    change_cond.wait_for(lock, std::chrono::milliseconds(ms),
                         [this] { return abort_request.load(); });
  }
}

void TVideoState::VideoOpen(bool AForce) {
  int w = playback::kDefaultWidth;
  int h = playback::kDefaultHeight;
  int frameWidth = 0;
  int frameHeight = 0;
  FrameSize(frameWidth, frameHeight);
  // The size comes from the first of these that applies: the full-screen size, the surface's known
  // size, or the frame size rounded down to even (721x481 becomes 720x480). Otherwise the defaults
  // are used.
  if (settings.FullScreen && settings.FullScreenWidth > 0) {
    w = settings.FullScreenWidth;
    h = settings.FullScreenHeight;
  } else if (screen_width > 0 && screen_height > 0) {
    w = screen_width;
    h = screen_height;
  } else if (frameWidth > 1 && frameHeight > 1) {
    w = frameWidth & ~1;
    h = frameHeight & ~1;
  }
  // An unforced call changes nothing when the surface is open and already has this size.
  if (!AForce && surface_open && w == width && h == height)
    return;
  // When the mode cannot be set, width, height and surface_open keep their old values, so the next
  // unforced call tries again.
  if (surface && !surface->SetVideoMode(w, h, settings.FullScreen)) {
    Owner.PlaybackLog(llError, "SDL: could not set video mode.");
    return;
  }
  width = w;
  height = h;
  surface_open = true;
}

void TVideoState::SurfaceResized(int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0)
    return;
  // The new size becomes both the remembered screen size and the drawing area, so a later
  // VideoOpen keeps it.
  screen_width = width = AWidth;
  screen_height = height = AHeight;
  surface_open = true;
  if (surface)
    surface->FillBlack();
  // While paused, no refresh advances the pictures, so the shown picture is drawn again at once on
  // the blackened surface.
  if (paused)
    VideoRefresh(false);
}

void TVideoState::AllocPicture() {
  std::unique_lock<std::mutex> lock(pictq.Mutex());
  TPictureSlot* vp = alloc_slot;
  if (!vp)
    return;
  const int w = vp->width;
  const int h = vp->height;
  // The queue lock is let go while the frame buffer is allocated and the surface may open, so
  // other threads are not held up. The slot's size was read while the lock was held.
  lock.unlock();
  if (!surface_open)
    VideoOpen(false);
  TFrameHandle frame(av_frame_alloc());
  if (frame) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = w;
    frame->height = h;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
      frame.reset();
  }
  lock.lock();
  // A failed allocation leaves no overlay; the video thread then ends.
  vp->bmp = std::move(frame);
  // The slot counts as allocated even when frame is empty. Notify wakes the thread waiting for the
  // slot.
  vp->allocated = true;
  alloc_slot = nullptr;
  pictq.Notify();
}

void TVideoState::VideoRefresh(bool AAdvance) {
  bool dropped = false;
  if (video_stream >= 0) {
    for (;;) {
      std::unique_lock<std::mutex> lock(pictq.Mutex());
      // A call without AAdvance only redraws what is on show and takes nothing from the queue.
      if (pictq.Size() == 0 || !AAdvance) {
        lock.unlock();
        if (!AAdvance)
          VideoDisplay();
        break;
      }
      TPictureSlot& vp = pictq.Peek();
      if (vp.serial != video_decoder.Queue().Serial()) {
        // Decoded before a seek: never shown, and not counted as dropped.
        pictq.Pop();
        dropped = true;
        continue;
      }
      const double now = NowSeconds();
      // The head picture is not due yet. The return skips the position report, and a later refresh
      // tries again.
      if (now < vp.target_clock)
        return;
      // The pictures' times count from when the first one is on show: the time spent before
      // (opening, decoding the first pictures, making the surface) makes none of them late.
      if (!picture_shown)
        ShiftPictureTimes(now - vp.target_clock);
      video_clk.Set(vp.pts, now, vp.serial);
      // With no second picture queued, the next target is estimated from video_clock. For example,
      // a head picture with pts 4.00, target 10.00 and video_clock 4.04 gives 10.04.
      const double nextTarget =
          pictq.Size() > 1 ? pictq.Peek(1).target_clock : vp.target_clock + video_clock - vp.pts;
      // A late picture always raises skip_frames by 5%. It is dropped only when another one waits,
      // or when it is more than kLateDropMargin past the next target. Device inputs never drop.
      if (settings.FrameDrop && now > nextTarget && !IsDevice) {
        skip_frames *= 1.05f;
        if (pictq.Size() > 1 || now > nextTarget + playback::kLateDropMargin) {
          Owner.PictureDropped();
          pictq.Pop();
          dropped = true;
          continue;
        }
      }
      lock.unlock();

      // Subtitles whose time has passed are removed before the picture is drawn, so
      // BlendSubpicture does not show them.
      if (subtitle_stream >= 0)
        ExpireSubpictures(vp.pts);
      VideoDisplay(&vp);
      // The difference means something while sound is being heard, not after it ended.
      if (audio_stream >= 0 && !paused && AudioClockLive())
        Owner.PictureShown((GetAudioClock() - vp.pts) * 1000.0, true);
      else
        Owner.PictureShown(0, false);
      lock.lock();
      // Only the first picture shown after picture_shown was cleared reaches this. It also
      // releases the held sound.
      if (!picture_shown) {
        // Drawing the first picture can take long (the surface's first use): the ones after it
        // count from when it is drawn. Then the sound starts.
        const double drawn = NowSeconds();
        ShiftPictureTimes(drawn - now);
        video_clk.Set(vp.pts, drawn, vp.serial);
        picture_shown = true;
        sound_held = false;
      }
      pictq.Pop();
      break;
    }
  } else if (audio_stream >= 0) {
    VideoDisplay();
  }
  // A refresh that dropped a picture, including one from an old serial, reports no position.
  if (!dropped)
    ReportPosition();
}

void TVideoState::ExpireSubpictures(double APts) {
  std::lock_guard<std::mutex> lock(subpq.Mutex());
  if (subpq.Size() == 0)
    return;
  TSubPicture& sp = subpq.Peek();
  TSubPicture* next = subpq.Size() > 1 ? &subpq.Peek(1) : nullptr;
  // Display times are in milliseconds after the subtitle's pts. A subtitle at pts 10 s with
  // end_display_time 2000 goes once APts passes 12 s, or earlier once the next one's start has
  // passed.
  if (APts > sp.pts + sp.sub->end_display_time / 1000.0 ||
      (next && APts > next->pts + next->sub->start_display_time / 1000.0)) {
    sp.sub.Clear();
    sp.used = false;
    subpq.Pop();
  }
}

void TVideoState::ShiftPictureTimes(double ASeconds) {
  // Each caller holds the pictq lock. Both the queued targets and frame_timer move, so the
  // pictures keep their spacing.
  for (int i = 0; i < pictq.Size(); ++i)
    pictq.Peek(i).target_clock += ASeconds;
  frame_timer += ASeconds;
}

void TVideoState::ReportPosition() {
  if (IsImage2)
    return;
  int64_t p = 0;
  if (video_stream >= 0) {
    // Positions are microseconds from StartTime. For example, a clock of 3.5 s with StartTime
    // 500,000 gives 3,000,000.
    p = std::llround(GetVideoClock() * 1000000.0) - StartTime;
  } else {
    p = std::llround(GetAudioClock() * 1000000.0) - StartTime;
    const int64_t audioDuration = AudioDuration;
    // Audio that is shorter than the container is reported at the full duration once it has played
    // out. With audioDuration 9 s and Duration 10 s, a position of 9.2 s reports 10 s.
    if (audioDuration > 0 && p >= audioDuration && p < Duration)
      p = Duration;
  }
  Owner.PlaybackPosition(p, Duration);
  // EventEOF is set only when there is video, so an audio-only playback tells psEnd again on each
  // report after the end.
  if (!IsDevice && !EventEOF && ReachedInputEnd && EverythingPlayed()) {
    if (video_stream >= 0)
      EventEOF = true;
    // The message is logged at most once per playback, and only when neither pictures nor sound
    // were ever decoded.
    if (!picture_decoded && !sound_decoded && !nothing_decoded_told) {
      nothing_decoded_told = true;
      Owner.PlaybackLog(llError,
                        settings.FileName + ": no picture or sound could be decoded from the file",
                        true);
    }
    Owner.PlaybackState(psEnd);
  }
  // The play-time limit: the position as told, which stops at the duration.
  const int64_t playTime = controls.PlayTime;
  if (playTime == INT64_MIN)
    return;
  // For example, with start 2 s and playTime 5 s, the limit is reached when the told position
  // reaches 7 s. With no start, the limit is 5 s.
  const int64_t told = Duration > 0 && p >= Duration ? Duration : p;
  const int64_t start = settings.StartTime;
  if (told < (start != INT64_MIN ? start + playTime : playTime))
    return;
  switch (controls.RepeatType.load()) {
    case rtStop:
      controls.Step = false;
      PostEvent({evQuit, 0, 0});
      break;
    case rtLoop:
      // One loop seek at a time: the position stays past the limit until its picture shows.
      if (!seeking) {
        if (start != INT64_MIN)
          RequestSeek(start + ContainerStartTime(), start <= 0 ? 1 : 0, 0);
        else
          RequestSeek(ContainerStartTime(), 1, TSeekFlags{sfAny}.Bits());
      }
      break;
    case rtNone:
      break;
  }
}

bool TVideoState::EverythingPlayed() {
  // Audio counts as played only when its decoder has finished and its queue holds no packets.
  // Video needs the same unless pictures_ended is set.
  if (audio_stream >= 0 && (!AudioFinished || audio_decoder.Queue().Packets() > 0))
    return false;
  // A video thread that has ended gives nothing more, whatever its queue holds.
  if (video_stream >= 0 && !pictures_ended &&
      (!VideoFinished || video_decoder.Queue().Packets() > 0))
    return false;
  std::lock_guard<std::mutex> lock(pictq.Mutex());
  if (pictq.Size() != 0)
    return false;
  // The last picture on show has lasted its duration (the video clock stands while paused).
  return video_stream < 0 || shown_serial != video_decoder.Queue().Serial() ||
         GetVideoClock() >= shown_end;
}

void TVideoState::VideoDisplay(TPictureSlot* ASlot) {
  if (!surface_open)
    VideoOpen(false);
  // The audio display replaces the pictures whenever there is sound and show_audio is non-zero.
  if (audio_stream >= 0 && show_audio)
    VideoAudioDisplay();
  else if (video_stream >= 0)
    VideoImageDisplay(ASlot);
}

void TVideoState::VideoImageDisplay(TPictureSlot* ASlot) {
  if (ASlot && ASlot->bmp) {
    BlendSubpicture(ASlot->bmp.get());
    PresentFrame(ASlot->bmp.get(), ASlot->sar);
    std::lock_guard<std::mutex> lock(pictq.Mutex());
    // A copy of the shown picture is kept under the queue lock, so redraws and captures still have
    // it after the slot is reused.
    shown_pic.reset(av_frame_clone(ASlot->bmp.get()));
    shown_pts = ASlot->pts;
    shown_sar = ASlot->sar;
    shown_end = ASlot->pts + ASlot->duration;
    shown_serial = ASlot->serial;
    return;
  }
  TFrameHandle shown;
  AVRational sar{0, 1};
  {
    std::lock_guard<std::mutex> lock(pictq.Mutex());
    // The copy is taken under the lock and drawn after it is let go, so drawing does not hold up
    // the queue.
    if (shown_pic)
      shown.reset(av_frame_clone(shown_pic.get()));
    sar = shown_sar;
  }
  if (shown)
    PresentFrame(shown.get(), sar);
  else if (surface)
    surface->FillBlack();
}

void TVideoState::PresentFrame(const AVFrame* AFrame, AVRational ASar) {
  const int areaW = width;
  const int areaH = height;
  if (!surface || areaW <= 0 || areaH <= 0 || AFrame->width <= 0 || AFrame->height <= 0)
    return;
  const float mode = controls.AspectRatio;
  double a = 1;
  // A negative mode fills the area. A positive mode is a fixed ratio. Zero takes the frame's shape
  // times its sample aspect, which counts as 1 when unset.
  if (mode < 0) {
    a = static_cast<double>(areaW) / areaH;
  } else if (mode > 0) {
    a = mode;
  } else {
    const double sar = ASar.num > 0 && ASar.den > 0 ? av_q2d(ASar) : 1.0;
    a = sar * AFrame->width / AFrame->height;
  }
  int h = areaH;
  // The height fills the area first, and the width is rounded down to even. If that is too wide,
  // the width fills instead. Example: an 800x600 area at 16:9 gives 1066, so it becomes 800x450,
  // placed 75 rows down.
  int w = static_cast<int>(std::lround(h * a)) & ~1;
  if (w > areaW) {
    w = areaW;
    h = static_cast<int>(std::lround(w / a)) & ~1;
  }
  TSurfaceRect rect;
  rect.X = xleft + (areaW - w) / 2;
  rect.Y = ytop + (areaH - h) / 2;
  rect.Width = w;
  rect.Height = h;
  TSurfacePicture picture;
  // Only three planes are passed, matching the YUV420P overlays made by AllocPicture.
  for (int p = 0; p < 3; ++p) {
    picture.Planes[p] = AFrame->data[p];
    picture.Strides[p] = AFrame->linesize[p];
  }
  picture.Width = AFrame->width;
  picture.Height = AFrame->height;
  surface->PresentPicture(picture, rect);
}

void TVideoState::BlendSubpicture(AVFrame* AOverlay) {
  if (subtitle_stream < 0)
    return;
  std::lock_guard<std::mutex> lock(subpq.Mutex());
  if (subpq.Size() == 0 || !subpq.Peek().used)
    return;
  const AVSubtitle& sub = *subpq.Peek().sub.get();
  for (unsigned r = 0; r < sub.num_rects; ++r) {
    const AVSubtitleRect* rect = sub.rects[r];
    // Only palette bitmaps are blended. Text subtitles and rects without pixels or palette are
    // skipped.
    if (rect->type != SUBTITLE_BITMAP || !rect->data[0] || !rect->data[1])
      continue;
    const auto* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
    for (int y = 0; y < rect->h; ++y) {
      const int dy = rect->y + y;
      if (dy < 0 || dy >= AOverlay->height)
        continue;
      for (int x = 0; x < rect->w; ++x) {
        const int dx = rect->x + x;
        if (dx < 0 || dx >= AOverlay->width)
          continue;
        const uint8_t index = rect->data[0][y * rect->linesize[0] + x];
        if (index >= rect->nb_colors)
          continue;
        const uint32_t c = palette[index];
        // The palette entry's top byte is the alpha, and fully transparent pixels are skipped.
        // Bits 16-23 go to the Y plane and bits 8-15 and 0-7 to the two chroma planes.
        const int alpha = static_cast<int>(c >> 24);
        if (alpha == 0)
          continue;
        const auto mix = [alpha](uint8_t& ADst, int AValue) {
          // Weighted mean by alpha: dst 0, value 255 and alpha 128 give 128.
          ADst = static_cast<uint8_t>((ADst * (255 - alpha) + AValue * alpha) / 255);
        };
        mix(AOverlay->data[0][dy * AOverlay->linesize[0] + dx], static_cast<int>((c >> 16) & 0xff));
        // The chroma planes have half the size each way, so only pixels with even x and y blend
        // into them.
        if ((dx & 1) == 0 && (dy & 1) == 0) {
          mix(AOverlay->data[1][(dy / 2) * AOverlay->linesize[1] + dx / 2],
              static_cast<int>((c >> 8) & 0xff));
          mix(AOverlay->data[2][(dy / 2) * AOverlay->linesize[2] + dx / 2],
              static_cast<int>(c & 0xff));
        }
      }
    }
  }
}

void TVideoState::VideoAudioDisplay() {
  const int w = width;
  const int h = height;
  const int channels = audio_channels;
  if (w <= 0 || h <= 0 || channels <= 0)
    return;
  if (audio_canvas.Width != w || audio_canvas.Height != h) {
    audio_canvas.Resize(w, h);
    xpos = 0;
  }
  int nbFreq = 1;
  if (show_audio == 2) {
    int bits = 1;
    // The transform size is the smallest power of two at least twice the height. A height of 300
    // needs 600, so bits is 10 (1024 points) and nbFreq is 512.
    while ((1 << bits) < 2 * h)
      ++bits;
    if (bits != rdft_bits || !rdft) {
      rdft.reset();
      const float scale = 1.0f;
      AVTXContext* tx = nullptr;
      if (av_tx_init(&tx, &rdft_fn, AV_TX_FLOAT_RDFT, 0, 1 << bits, &scale, 0) < 0)
        return;
      rdft.reset(tx);
      rdft_bits = bits;
      rdft_data.assign(static_cast<size_t>(1) << bits, 0.0f);
      // The output holds two extra floats for the last real/imaginary pair.
      rdft_out.assign((static_cast<size_t>(1) << bits) + 2, 0.0f);
    }
    nbFreq = 1 << (rdft_bits - 1);
  }
  int start = last_i_start;
  // While paused, the last start is reused, so the drawing stands still.
  if (!paused) {
    const int frameBytes = 2 * channels;
    const int dataUsed = show_audio == 1 ? w : 2 * nbFreq;
    // Samples still to be heard: the rest of the current buffer and the device's buffer.
    int delay = static_cast<int>(audio_buf_size - audio_buf_index) / frameBytes +
                audio_hw_buf_size / frameBytes;
    delay += dataUsed;
    start = Wrap(sample_array_index - delay * channels, playback::kSampleArraySize);
    if (show_audio == 1) {
      // Steady the wave: start where the signal crosses zero falling most steeply.
      int bestScore = INT32_MIN;
      int best = start;
      // It searches up to 1000 frames back for a point where the signal goes from at least zero to
      // negative. Among those, it keeps the one with the largest drop over nine frames.
      for (int k = 0; k < 1000; ++k) {
        const int idx = Wrap(start - k * channels, playback::kSampleArraySize);
        const int a = sample_array[static_cast<size_t>(idx)];
        const int b =
            sample_array[static_cast<size_t>(Wrap(idx + 4 * channels, playback::kSampleArraySize))];
        const int c =
            sample_array[static_cast<size_t>(Wrap(idx + 5 * channels, playback::kSampleArraySize))];
        const int d =
            sample_array[static_cast<size_t>(Wrap(idx + 9 * channels, playback::kSampleArraySize))];
        const int score = a - d;
        if (b >= 0 && c < 0 && score > bestScore) {
          bestScore = score;
          best = idx;
        }
      }
      start = best;
    }
    last_i_start = start;
  }
  if (show_audio == 1)
    DrawWave(start, channels);
  else
    DrawSpectrum(start, channels);
  if (surface)
    surface->PresentBitmap(audio_canvas, TSurfaceRect{xleft, ytop, w, h});
}

void TVideoState::DrawWave(int AStart, int AChannels) {
  const int w = audio_canvas.Width;
  const int h = audio_canvas.Height;
  std::fill(audio_canvas.Bytes.begin(), audio_canvas.Bytes.end(), 0);
  // Each channel gets an equal horizontal band, and nothing is drawn when there are more channels
  // than rows.
  const int band = h / AChannels;
  if (band <= 0)
    return;
  for (int ch = 0; ch < AChannels; ++ch) {
    const int centre = ch * band + band / 2;
    int i = Wrap(AStart + ch, playback::kSampleArraySize);
    for (int x = 0; x < w; ++x) {
      // A full-scale sample reaches about half a band: with a band of 100 rows, 32767 gives 49
      // rows above the centre line.
      const int y = sample_array[static_cast<size_t>(i)] * band / 65536;
      const int y0 = std::clamp(std::min(centre, centre - y), 0, h - 1);
      const int y1 = std::clamp(std::max(centre, centre - y), 0, h - 1);
      for (int row = y0; row <= y1; ++row)
        std::memset(audio_canvas.Row(row) + x * 3, 255, 3);
      i = Wrap(i + AChannels, playback::kSampleArraySize);
    }
  }
}

void TVideoState::DrawSpectrum(int AStart, int AChannels) {
  const int h = audio_canvas.Height;
  const int nbFreq = 1 << (rdft_bits - 1);
  // At most two channels are analysed. A mono source uses its one channel's intensity for both
  // colours below.
  const int shown = std::min(AChannels, 2);
  std::vector<int> intensity(static_cast<size_t>(shown) * h, 0);
  for (int ch = 0; ch < shown; ++ch) {
    int i = Wrap(AStart + ch, playback::kSampleArraySize);
    for (int x = 0; x < 2 * nbFreq; ++x) {
      // Each block is weighted by 1 - wpos², which is 0 at both ends and 1 in the middle.
      const double wpos = static_cast<double>(x - nbFreq) / nbFreq;
      rdft_data[static_cast<size_t>(x)] =
          static_cast<float>(sample_array[static_cast<size_t>(i)] * (1.0 - wpos * wpos));
      i = Wrap(i + AChannels, playback::kSampleArraySize);
    }
    rdft_fn(rdft.get(), rdft_out.data(), rdft_data.data(), sizeof(float));
    const double scale = 1.0 / std::sqrt(static_cast<double>(nbFreq));
    // Each row is one frequency bin, bin 0 on the bottom row. The double square root compresses
    // the range, and intensities are capped at 255.
    for (int y = 0; y < h && y <= nbFreq; ++y) {
      const double re = rdft_out[static_cast<size_t>(2 * y)];
      const double im = rdft_out[static_cast<size_t>(2 * y + 1)];
      const double a = std::sqrt(scale * std::sqrt(re * re + im * im));
      intensity[static_cast<size_t>(ch) * h + y] = std::min(static_cast<int>(a), 255);
    }
  }
  for (int y = 0; y < h; ++y) {
    const int a = intensity[static_cast<size_t>(y)];
    const int b = shown > 1 ? intensity[static_cast<size_t>(h + y)] : a;
    // One column is drawn per call at xpos. Bytes 0 and 1 take the two channels, and byte 2 takes
    // their mean.
    uint8_t* px = audio_canvas.Row(h - 1 - y) + xpos * 3;
    px[0] = static_cast<uint8_t>(a);
    px[1] = static_cast<uint8_t>(b);
    px[2] = static_cast<uint8_t>((a + b) / 2);
  }
  // The column moves on only while playing and wraps to the left edge after the last column.
  if (!paused && ++xpos >= audio_canvas.Width)
    xpos = 0;
}
