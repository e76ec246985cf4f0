// Display work of the play thread: the refresh that shows pictures when their time comes and
// drops late ones, drawing pictures and the audio picture onto the surface, surface sizes and
// overlay allocation; and the refresh thread that drives it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "preview/FFPlayer.h"
#include "preview/VideoState.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
#include <libavutil/tx.h>
}

namespace {

double NowSeconds() {
  return static_cast<double>(av_gettime_relative()) / 1000000.0;
}

int Wrap(int AIndex, int ASize) {
  AIndex %= ASize;
  return AIndex < 0 ? AIndex + ASize : AIndex;
}

}  // namespace

void TVideoState::RefreshThread() {
  while (!abort_request) {
    if (refresh != 1) {
      refresh = 1;
      Owner->PushEvent({TCustomPlayer::evRefresh, 0, 0});
    }
    const int ms = audio_st && show_audio ? std::max(1, Owner->Frdftspeed) : 5;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void TVideoState::VideoOpen(bool AForce) {
  int w = playback::kDefaultWidth;
  int h = playback::kDefaultHeight;
  if (Owner->Fis_full_screen && Owner->Ffs_screen_width > 0) {
    w = Owner->Ffs_screen_width;
    h = Owner->Ffs_screen_height;
  } else if (Owner->Fscreen_width > 0 && Owner->Fscreen_height > 0) {
    w = Owner->Fscreen_width;
    h = Owner->Fscreen_height;
  } else if (video_ctx && video_ctx->width > 1 && video_ctx->height > 1) {
    w = video_ctx->width & ~1;
    h = video_ctx->height & ~1;
  }
  if (!AForce && surface_open && w == width && h == height)
    return;
  TVideoSurface* surface = Owner->FScreenHandle;
  if (surface && !surface->SetVideoMode(w, h, Owner->Fis_full_screen)) {
    Report("SDL: could not set video mode.", llError);
    return;
  }
  width = w;
  height = h;
  surface_open = true;
}

void TVideoState::SurfaceResized(int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0)
    return;
  Owner->Fscreen_width = AWidth;
  Owner->Fscreen_height = AHeight;
  width = AWidth;
  height = AHeight;
  surface_open = true;
  if (Owner->FScreenHandle)
    Owner->FScreenHandle->FillBlack();
  if (paused)
    VideoRefresh(false);
}

void TVideoState::AllocPicture() {
  std::unique_lock<std::mutex> lock(pictq_mutex);
  TPictureSlot* vp = alloc_slot;
  if (!vp)
    return;
  const int w = vp->width;
  const int h = vp->height;
  lock.unlock();
  if (!surface_open)
    VideoOpen(false);
  AVFrame* frame = av_frame_alloc();
  if (frame) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = w;
    frame->height = h;
    if (av_frame_get_buffer(frame, 0) < 0)
      av_frame_free(&frame);
  }
  lock.lock();
  av_frame_free(&vp->bmp);
  vp->bmp = frame;
  // A failed allocation leaves no overlay; the video thread then ends.
  vp->allocated = true;
  alloc_slot = nullptr;
  pictq_cond.notify_all();
}

void TVideoState::VideoRefresh(bool AAdvance) {
  bool dropped = false;
  if (video_st) {
    for (;;) {
      std::unique_lock<std::mutex> lock(pictq_mutex);
      if (pictq_size == 0 || !AAdvance) {
        lock.unlock();
        if (!AAdvance)
          VideoDisplay(nullptr);
        break;
      }
      TPictureSlot& vp = pictq[pictq_rindex];
      const double now = NowSeconds();
      if (now < vp.target_clock)
        return;
      // The pictures' times count from when the first one is on show: the time spent before
      // (opening, decoding the first pictures, making the surface) makes none of them late.
      if (!picture_shown)
        ShiftPictureTimes(now - vp.target_clock);
      video_current_pts = vp.pts;
      video_current_pts_drift = vp.pts - now;
      video_current_pos = vp.pos;
      const double nextTarget =
          pictq_size > 1 ? pictq[(pictq_rindex + 1) % playback::kPictureQueueSize].target_clock
                         : vp.target_clock + video_clock - vp.pts;
      const bool late = (Owner->Fframedrop && now > nextTarget && !IsDevice) || seek_done;
      if (late) {
        skip_frames *= 1.05f;
        if (pictq_size > 1 || now > nextTarget + playback::kLateDropMargin || seek_done) {
          if (!seek_done)
            Owner->RecordDropped();
          pictq_rindex = (pictq_rindex + 1) % playback::kPictureQueueSize;
          --pictq_size;
          pictq_cond.notify_all();
          dropped = true;
          continue;
        }
      }
      lock.unlock();

      if (subtitle_st) {
        std::lock_guard<std::mutex> subLock(subpq_mutex);
        if (subtitle_stream_changed) {
          for (TSubPicture& sp : subpq)
            FreeSubpicture(sp);
          subpq_size = 0;
          subpq_rindex = 0;
          subpq_windex = 0;
          subtitle_stream_changed = 0;
          subpq_cond.notify_all();
        } else if (subpq_size > 0) {
          TSubPicture& sp = subpq[subpq_rindex];
          TSubPicture* next = subpq_size > 1
                                  ? &subpq[(subpq_rindex + 1) % playback::kSubpictureQueueSize]
                                  : nullptr;
          if (vp.pts > sp.pts + sp.sub.end_display_time / 1000.0 ||
              (next && vp.pts > next->pts + next->sub.start_display_time / 1000.0)) {
            FreeSubpicture(sp);
            subpq_rindex = (subpq_rindex + 1) % playback::kSubpictureQueueSize;
            --subpq_size;
            subpq_cond.notify_all();
          }
        }
      }
      VideoDisplay(&vp);
      if (audio_st && !paused && audio_heard_valid)
        Owner->RecordShown((GetAudioClock() - vp.pts) * 1000.0, true);
      else
        Owner->RecordShown(0, false);
      lock.lock();
      if (!picture_shown) {
        // Drawing the first picture can take long (the surface's first use): the ones after
        // it count from when it is drawn. Then the sound starts.
        const double drawn = NowSeconds();
        ShiftPictureTimes(drawn - now);
        video_current_pts_drift = vp.pts - drawn;
        picture_shown = true;
        sound_held = false;
      }
      pictq_rindex = (pictq_rindex + 1) % playback::kPictureQueueSize;
      --pictq_size;
      pictq_cond.notify_all();
      break;
    }
  } else if (audio_st) {
    VideoDisplay(nullptr);
  }
  if (!dropped)
    Owner->UpdatePosition(this);
}

void TVideoState::ShiftPictureTimes(double ASeconds) {
  for (int i = 0; i < pictq_size; ++i)
    pictq[(pictq_rindex + i) % playback::kPictureQueueSize].target_clock += ASeconds;
  frame_timer += ASeconds;
}

void TVideoState::VideoDisplay(TPictureSlot* ASlot) {
  if (!surface_open)
    VideoOpen(false);
  if (audio_st && show_audio)
    VideoAudioDisplay();
  else if (video_st)
    VideoImageDisplay(ASlot);
}

void TVideoState::VideoImageDisplay(TPictureSlot* ASlot) {
  if (ASlot && ASlot->bmp) {
    BlendSubpicture(ASlot->bmp);
    PresentFrame(ASlot->bmp, ASlot->sar);
    std::lock_guard<std::mutex> lock(pictq_mutex);
    av_frame_free(&shown_pic);
    shown_pic = av_frame_clone(ASlot->bmp);
    shown_pts = ASlot->pts;
    shown_sar = ASlot->sar;
    return;
  }
  AVFrame* shown = nullptr;
  AVRational sar{0, 1};
  {
    std::lock_guard<std::mutex> lock(pictq_mutex);
    if (shown_pic)
      shown = av_frame_clone(shown_pic);
    sar = shown_sar;
  }
  if (shown)
    PresentFrame(shown, sar);
  else if (Owner->FScreenHandle)
    Owner->FScreenHandle->FillBlack();
  av_frame_free(&shown);
}

void TVideoState::PresentFrame(const AVFrame* AFrame, AVRational ASar) {
  TVideoSurface* surface = Owner->FScreenHandle;
  const int areaW = width;
  const int areaH = height;
  if (!surface || areaW <= 0 || areaH <= 0 || AFrame->width <= 0 || AFrame->height <= 0)
    return;
  const float mode = Owner->FAspectRatio;
  double a = 1;
  if (mode < 0) {
    a = static_cast<double>(areaW) / areaH;
  } else if (mode > 0) {
    a = mode;
  } else {
    const double sar = ASar.num > 0 && ASar.den > 0 ? av_q2d(ASar) : 1.0;
    a = sar * AFrame->width / AFrame->height;
  }
  int h = areaH;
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
  for (int p = 0; p < 3; ++p) {
    picture.Planes[p] = AFrame->data[p];
    picture.Strides[p] = AFrame->linesize[p];
  }
  picture.Width = AFrame->width;
  picture.Height = AFrame->height;
  surface->PresentPicture(picture, rect);
}

void TVideoState::BlendSubpicture(AVFrame* AOverlay) {
  if (!subtitle_st)
    return;
  std::lock_guard<std::mutex> lock(subpq_mutex);
  if (subpq_size == 0)
    return;
  TSubPicture& sp = subpq[subpq_rindex];
  if (!sp.used)
    return;
  for (unsigned r = 0; r < sp.sub.num_rects; ++r) {
    const AVSubtitleRect* rect = sp.sub.rects[r];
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
        const int alpha = static_cast<int>(c >> 24);
        if (alpha == 0)
          continue;
        const auto mix = [alpha](uint8_t& ADst, int AValue) {
          ADst = static_cast<uint8_t>((ADst * (255 - alpha) + AValue * alpha) / 255);
        };
        mix(AOverlay->data[0][dy * AOverlay->linesize[0] + dx], static_cast<int>((c >> 16) & 0xff));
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
    while ((1 << bits) < 2 * h)
      ++bits;
    if (bits != rdft_bits || !rdft) {
      av_tx_uninit(&rdft);
      const float scale = 1.0f;
      if (av_tx_init(&rdft, &rdft_fn, AV_TX_FLOAT_RDFT, 0, 1 << bits, &scale, 0) < 0) {
        rdft = nullptr;
        return;
      }
      rdft_bits = bits;
      rdft_data.assign(static_cast<size_t>(1) << bits, 0.0f);
      rdft_out.assign((static_cast<size_t>(1) << bits) + 2, 0.0f);
    }
    nbFreq = 1 << (rdft_bits - 1);
  }
  int start = last_i_start;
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
      for (int k = 0; k < 1000; ++k) {
        const int idx = Wrap(start - k * channels, playback::kSampleArraySize);
        const int a = sample_array[idx];
        const int b = sample_array[Wrap(idx + 4 * channels, playback::kSampleArraySize)];
        const int c = sample_array[Wrap(idx + 5 * channels, playback::kSampleArraySize)];
        const int d = sample_array[Wrap(idx + 9 * channels, playback::kSampleArraySize)];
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
  if (Owner->FScreenHandle)
    Owner->FScreenHandle->PresentBitmap(audio_canvas, TSurfaceRect{xleft, ytop, w, h});
}

void TVideoState::DrawWave(int AStart, int AChannels) {
  const int w = audio_canvas.Width;
  const int h = audio_canvas.Height;
  std::fill(audio_canvas.Bytes.begin(), audio_canvas.Bytes.end(), 0);
  const int band = h / AChannels;
  if (band <= 0)
    return;
  for (int ch = 0; ch < AChannels; ++ch) {
    const int centre = ch * band + band / 2;
    int i = Wrap(AStart + ch, playback::kSampleArraySize);
    for (int x = 0; x < w; ++x) {
      const int y = sample_array[i] * band / 65536;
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
  const int shown = std::min(AChannels, 2);
  std::vector<int> intensity(static_cast<size_t>(shown) * h, 0);
  for (int ch = 0; ch < shown; ++ch) {
    int i = Wrap(AStart + ch, playback::kSampleArraySize);
    for (int x = 0; x < 2 * nbFreq; ++x) {
      const double wpos = static_cast<double>(x - nbFreq) / nbFreq;
      rdft_data[static_cast<size_t>(x)] = static_cast<float>(sample_array[i] * (1.0 - wpos * wpos));
      i = Wrap(i + AChannels, playback::kSampleArraySize);
    }
    rdft_fn(rdft, rdft_out.data(), rdft_data.data(), sizeof(float));
    const double scale = 1.0 / std::sqrt(static_cast<double>(nbFreq));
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
    uint8_t* px = audio_canvas.Row(h - 1 - y) + xpos * 3;
    px[0] = static_cast<uint8_t>(a);
    px[1] = static_cast<uint8_t>(b);
    px[2] = static_cast<uint8_t>((a + b) / 2);
  }
  if (!paused && ++xpos >= audio_canvas.Width)
    xpos = 0;
}

double TVideoState::CaptureCurrent(TRGBBitmap& ABitmap, TRGBConverter& AConverter) {
  AVFrame* frame = nullptr;
  double pts = -1;
  {
    std::lock_guard<std::mutex> lock(pictq_mutex);
    const TPictureSlot& head = pictq[pictq_rindex];
    if (pictq_size > 0 && head.bmp) {
      frame = av_frame_clone(head.bmp);
      pts = head.pts;
    } else if (shown_pic) {
      frame = av_frame_clone(shown_pic);
      pts = shown_pts;
    }
  }
  if (!frame)
    return -1;
  if (!AConverter.ToRGB(frame, ABitmap))
    ABitmap.Resize(0, 0);
  av_frame_free(&frame);
  return pts;
}
