// The picture hooks of a task: deinterlacing, the custom hook, plug-ins and previews.
#include "engine/transcode/FrameHookStage.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "engine/transcode/PooledPicture.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

namespace {

// Old-style blend deinterlacer on 8-bit planar pictures: even lines stay, odd lines become
// (-l[y-2] + 4 l[y-1] + 2 l[y] + 4 l[y+1] - l[y+2]) / 8. False for other pixel formats.
bool DeinterlacePicture(AVFrame* AFrame, std::vector<uint8_t>& ATemp) {
  // Only 8-bit, non-RGB, non-palette software formats pass, and only when planar or
  // single-component, because the filter below treats each byte of a plane as one sample.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AFrame->format));
  if (!d || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                         AV_PIX_FMT_FLAG_HWACCEL)))
    return false;
  if (d->nb_components > 1 && !(d->flags & AV_PIX_FMT_FLAG_PLANAR))
    return false;
  for (int c = 0; c < d->nb_components; ++c)
    if (d->comp[c].depth != 8)
      return false;
  const int planes = av_pix_fmt_count_planes(static_cast<AVPixelFormat>(AFrame->format));
  for (int p = 0; p < planes; ++p) {
    const bool chroma = p == 1 || p == 2;
    const int w = chroma ? AV_CEIL_RSHIFT(AFrame->width, d->log2_chroma_w) : AFrame->width;
    const int h = chroma ? AV_CEIL_RSHIFT(AFrame->height, d->log2_chroma_h) : AFrame->height;
    if (h < 3)
      continue;
    uint8_t* base = AFrame->data[p];
    const int stride = AFrame->linesize[p];
    // Each plane is copied whole into ATemp first because odd line y reads line y-2, an odd line
    // already rewritten; reading from the copy keeps every output based on the original lines.
    ATemp.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      std::memcpy(&ATemp[static_cast<size_t>(y) * w], base + y * stride, w);
    // Rows outside the plane clamp to its edge. For y=1, line(-1) reads row 0. For the last odd
    // row of an even height h, rows h and h+1 both read row h-1.
    auto line = [&](int y) { return &ATemp[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w]; };
    for (int y = 1; y < h; y += 2) {
      const uint8_t *m2 = line(y - 2), *m1 = line(y - 1), *c0 = line(y), *p1 = line(y + 1),
                    *p2 = line(y + 2);
      uint8_t* out = base + y * stride;
      for (int x = 0; x < w; ++x) {
        // The weights sum to 8 and +4 rounds. For 10, 20, 30, 40, 50 the sum is -10+80+60+160-50+4
        // = 244, and 244 >> 3 = 30. The negative taps can push a result below 0 or above 255,
        // hence the clamp.
        const int v = (-m2[x] + 4 * m1[x] + 2 * c0[x] + 4 * p1[x] - p2[x] + 4) >> 3;
        out[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return true;
}

}  // namespace

void TFrameHookStage::Prepare(bool ACustomHook) {
  FCustomHookOn = ACustomHook && FRun.HasHookSink();
  FPicture.reset(av_frame_alloc());
  if (!FPicture)
    throw FFmpegException("Cannot allocate packet buffers");
}

AVFrame* TFrameHookStage::Apply(AVFrame* AFrame, int64_t APts) {
  ++FFrameNumber;
  // This quick exit takes no lock, and the count above still advances first, so FrameNumber counts
  // every decoded picture, hooked or not.
  if (!FSettings.DoDeinterlace && FSettings.FrameHooks.empty() && !FRun.HasHookSink())
    return AFrame;
  std::lock_guard<std::mutex> lock(FHookLock);
  // FCustomHookOn is read only under FHookLock because Hook may switch it off from another video
  // stream's thread.
  if (FSettings.DoDeinterlace || FCustomHookOn || !FSettings.FrameHooks.empty())
    return Hook(AFrame, APts);
  return AFrame;
}

void TFrameHookStage::Free() {
  FPicture.reset();
  FPool.reset();
}

AVFrame* TFrameHookStage::Hook(AVFrame* AFrame, int64_t APts) {
  TFFLogger& log = TFFLogger::Instance();
  // Hooks work on the stage's pooled copy so that they never write into the decoder's frame; the
  // copy takes each incoming frame's format and size.
  PooledPicture(FPool, FPoolSize, FPicture.get(), static_cast<AVPixelFormat>(AFrame->format),
                AFrame->width, AFrame->height);
  if (av_frame_copy(FPicture.get(), AFrame) < 0)
    throw FFmpegException("hook buf malloc error.");
  if (av_frame_copy_props(FPicture.get(), AFrame) < 0)
    throw FFmpegException("hook buf malloc error.");
  // A failed deinterlace only logs; the picture goes on as copied.
  if (FSettings.DoDeinterlace && !DeinterlacePicture(FPicture.get(), FDeinterlaceTemp))
    log.Log(FRun.LogSender(), llError, "Deinterlacing failed.");
  if (FCustomHookOn && FRun.HasHookSink()) {
    if (!FToRGB.ToRGB(FPicture.get(), FBitmap)) {
      log.Log(FRun.LogSender(), llError, "Cannot initialize the toRGB conversion context");
      FCustomHookOn = false;
      // After a failed conversion the custom hook stays off for later frames, and this picture
      // goes out as copied and deinterlaced.
      return FPicture.get();
    }
    THookInfo info;
    info.Bitmap = &FBitmap;
    info.FrameNumber = FFrameNumber.load();
    info.PTS = APts;
    info.Update = true;
    info.StopHook = false;
    try {
      FRun.SendHook(info);
    } catch (const std::exception& e) {
      log.Log(FRun.LogSender(), llError, std::string("Error occurs OnCustomHook: ") + e.what());
      // A throwing listener leaves the bitmap unconverted back, so the picture keeps its content
      // from before the hook.
      info.Update = false;
    }
    if (info.Update && !FFromRGB.FromRGB(FBitmap, FPicture.get())) {
      log.Log(FRun.LogSender(), llError, "Cannot initialize the fromRGB conversion context");
      FCustomHookOn = false;
    }
    // StopHook ends the custom hook after this picture; the changes made to this one are still
    // applied.
    if (info.StopHook)
      FCustomHookOn = false;
  } else if (!FSettings.FrameHooks.empty()) {
    // Plug-ins run only while the custom hook is off, in list order, each on the picture the
    // previous one left.
    for (const auto& hook : FSettings.FrameHooks)
      hook->Process(FPicture->data, FPicture->linesize,
                    static_cast<AVPixelFormat>(FPicture->format), FPicture->width, FPicture->height,
                    APts);
  }
  return FPicture.get();
}

void TFrameHookStage::Preview(AVFrame* APicture, int64_t APts) {
  if (!FRun.PreviewWindowOn() && !FRun.PreviewBitmapOn())
    return;
  std::lock_guard<std::mutex> previewLock(FPreviewLock);
  const int64_t now = av_gettime_relative();
  // Both the interval check and the later update of FLastPreview are under FPreviewLock. A skipped
  // or unshown picture leaves FLastPreview as it was, so the next picture may still be shown.
  if (now - FLastPreview <= kPreviewInterval)
    return;
  std::unique_lock<std::mutex> lock(PostHookLock());
  // The bitmap sink wins; the window is used only when no bitmap preview is on.
  const bool bitmap = FRun.PreviewBitmapOn() && FPreviewBitmapOn && FRun.HasPreviewBitmapSink();
  const bool window =
      !bitmap && FRun.PreviewWindowOn() && FPreviewWindowOn && FRun.HasPreviewPainter();
  if (!bitmap && !window)
    return;
  FLastPreview = now;
  if (!FPreviewRGB.ToRGB(APicture, FPreviewBitmap)) {
    TFFLogger::Instance().Log(FRun.LogSender(), llError,
                              "Cannot initialize the toRGB conversion context");
    // Only the target that was chosen is switched off; the other may still take later pictures.
    if (bitmap)
      FPreviewBitmapOn = false;
    else
      FPreviewWindowOn = false;
    return;
  }
  if (bitmap) {
    // The event may be marshalled to the main thread, which may itself wait for this lock.
    lock.unlock();
    TPreviewInfo info;
    info.Bitmap = &FPreviewBitmap;
    info.FrameNumber = FFrameNumber.load();
    info.PTS = APts;
    FRun.SendPreviewBitmap(info);
  } else if (!FRun.PaintPreview(FPreviewBitmap, APts)) {
    // A window that refuses to paint is switched off for the rest of the run.
    FPreviewWindowOn = false;
  }
}
