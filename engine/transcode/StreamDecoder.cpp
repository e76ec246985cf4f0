#include "engine/transcode/StreamDecoder.h"

#include "core/FFmpegException.h"

bool TStreamDecoder::Open() {
  FFrame.reset(av_frame_alloc());
  return FFrame != nullptr;
}

bool TStreamDecoder::Decode(AVCodecContext* ADec, const AVPacket* APkt,
                            const std::function<void(AVFrame* AFrame)>& AOnFrame) {
  int ret = avcodec_send_packet(ADec, APkt);
  if (ret < 0 && ret != AVERROR_EOF)
    return false;
  for (;;) {
    ret = avcodec_receive_frame(ADec, FFrame.get());
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return true;
    if (ret < 0)
      return false;
    AOnFrame(FFrame.get());
    av_frame_unref(FFrame.get());
  }
}

bool TStreamDecoder::DecodeSubtitle(AVCodecContext* ADec, const AVPacket* APkt, TSubtitle& ASub,
                                    bool& AGot) {
  int got = 0;
  // The decoder only reads the packet; the library's signature predates const.
  const int ret = avcodec_decode_subtitle2(ADec, ASub.get(), &got, const_cast<AVPacket*>(APkt));
  AGot = got != 0;
  return ret >= 0;
}
