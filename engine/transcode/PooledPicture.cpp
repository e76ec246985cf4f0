// Pictures whose memory comes from a buffer pool kept for their size.
#include "engine/transcode/PooledPicture.h"

#include "core/FFmpegException.h"

extern "C" {
#include <libavutil/imgutils.h>
}

void PooledPicture(TBufferPoolHandle& APool, int& APoolSize, AVFrame* AFrame, AVPixelFormat AFormat,
                   int AWidth, int AHeight) {
  // The picture's byte size with 32-byte line alignment; zero or less means this format and size
  // cannot be laid out.
  const int size = av_image_get_buffer_size(AFormat, AWidth, AHeight, 32);
  if (size <= 0)
    throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  // The pool is remade only when the size changes, so buffers already handed out keep the old pool
  // alive while new ones are the new size.
  if (!APool || APoolSize != size) {
    APool.reset(av_buffer_pool_init(static_cast<size_t>(size) + 64, nullptr));
    APoolSize = size;
    if (!APool)
      throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  }
  // Unreferencing first returns the frame's previous pooled buffer before a new one is taken.
  av_frame_unref(AFrame);
  AFrame->buf[0] = av_buffer_pool_get(APool.get());
  if (!AFrame->buf[0])
    throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  // The data and line pointers are laid out in the pooled buffer with the same 32-byte alignment
  // used for the size.
  if (av_image_fill_arrays(AFrame->data, AFrame->linesize, AFrame->buf[0]->data, AFormat, AWidth,
                           AHeight, 32) < 0)
    throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  AFrame->format = AFormat;
  AFrame->width = AWidth;
  AFrame->height = AHeight;
}
