#include "engine/transcode/StreamDecoder.h"

#include <mutex>

#include "core/CodecLock.h"
#include "core/FFmpegException.h"

void TStreamDecoder::Open(const AVCodec* ACodec, const AVCodecParameters* APar,
                          AVRational ATimeBase,
                          const std::function<void(AVCodecContext* ACtx)>& AConfigure,
                          const std::string& AOpenFailure) {
  FCtx.reset(avcodec_alloc_context3(ACodec));
  FFrame.reset(av_frame_alloc());
  if (!FCtx || !FFrame || avcodec_parameters_to_context(FCtx.get(), APar) < 0)
    throw FFmpegException("Cannot allocate decoder context");
  FCtx->pkt_timebase = ATimeBase;
  AConfigure(FCtx.get());
  int err = 0;
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    err = avcodec_open2(FCtx.get(), ACodec, nullptr);
  }
  if (err < 0)
    throw FFmpegException(AOpenFailure);
}

bool TStreamDecoder::Decode(const AVPacket* APkt,
                            const std::function<void(AVFrame* AFrame)>& AOnFrame) {
  int ret = avcodec_send_packet(FCtx.get(), APkt);
  if (ret < 0 && ret != AVERROR_EOF)
    return false;
  for (;;) {
    ret = avcodec_receive_frame(FCtx.get(), FFrame.get());
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return true;
    if (ret < 0)
      return false;
    AOnFrame(FFrame.get());
    av_frame_unref(FFrame.get());
  }
}

bool TStreamDecoder::DecodeSubtitle(const AVPacket* APkt, TSubtitle& ASub, bool& AGot) {
  int got = 0;
  // The decoder only reads the packet; the library's signature predates const.
  const int ret =
      avcodec_decode_subtitle2(FCtx.get(), ASub.get(), &got, const_cast<AVPacket*>(APkt));
  AGot = got != 0;
  return ret >= 0;
}

void TStreamDecoder::Restart() {
  avcodec_flush_buffers(FCtx.get());
}

void TStreamDecoder::Close() {
  if (FCtx) {
    std::lock_guard<std::mutex> lock(CodecLock());
    FCtx.reset();
  }
  FFrame.reset();
}
