// RGB conversion of pictures through a cached scaler context.
#include "core/RGBConverter.h"

extern "C" {
#include <libswscale/swscale.h>
}

bool TRGBConverter::ToRGB(const AVFrame* AFrame, TRGBBitmap& ABitmap, int AWidth, int AHeight) {
  if (!AFrame || AFrame->width <= 0 || AFrame->height <= 0)
    return false;
  const int w = AWidth > 0 ? AWidth : AFrame->width;
  const int h = AHeight > 0 ? AHeight : AFrame->height;
  // The old context goes to sws_getCachedContext, which reuses it when the parameters match and
  // otherwise frees it and makes a new one; a null result leaves FSws empty.
  FSws.reset(sws_getCachedContext(FSws.release(), AFrame->width, AFrame->height,
                                  static_cast<AVPixelFormat>(AFrame->format), w, h,
                                  AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!FSws)
    return false;
  // The bitmap buffer is reallocated and zeroed only when the target size changes.
  if (ABitmap.Width != w || ABitmap.Height != h)
    ABitmap.Resize(w, h);
  // RGB24 is one packed plane, so only the first pointer and stride are used.
  uint8_t* dst[4] = {ABitmap.Bytes.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {ABitmap.Stride, 0, 0, 0};
  // sws_scale returns the height of the written output, so 0 means nothing was converted.
  return sws_scale(FSws.get(), AFrame->data, AFrame->linesize, 0, AFrame->height, dst, dstStride) >
         0;
}

bool TRGBConverter::FromRGB(const TRGBBitmap& ABitmap, AVFrame* AFrame) {
  if (!AFrame || ABitmap.Width <= 0 || ABitmap.Height <= 0)
    return false;
  // ToRGB and FromRGB share one context, so alternating between them rebuilds it each time.
  FSws.reset(sws_getCachedContext(FSws.release(), ABitmap.Width, ABitmap.Height, AV_PIX_FMT_RGB24,
                                  AFrame->width, AFrame->height,
                                  static_cast<AVPixelFormat>(AFrame->format), SWS_BICUBIC, nullptr,
                                  nullptr, nullptr));
  if (!FSws)
    return false;
  const uint8_t* src[4] = {ABitmap.Bytes.data(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {ABitmap.Stride, 0, 0, 0};
  return sws_scale(FSws.get(), src, srcStride, 0, ABitmap.Height, AFrame->data, AFrame->linesize) >
         0;
}
