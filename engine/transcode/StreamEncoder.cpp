#include "engine/transcode/StreamEncoder.h"

#include <cstring>

#include "core/FFmpegException.h"

bool TStreamEncoder::Open() {
  FPacket.reset(av_packet_alloc());
  return FPacket != nullptr;
}

void TStreamEncoder::Encode(AVCodecContext* AEnc, const AVFrame* AFrame, const char* AFailure,
                            const TPacketSink& AOnPacket) {
  int ret = avcodec_send_frame(AEnc, AFrame);
  if (ret < 0 && ret != AVERROR_EOF)
    throw FFmpegException(AFailure);
  for (;;) {
    ret = avcodec_receive_packet(AEnc, FPacket.get());
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
      return;
    if (ret < 0)
      throw FFmpegException(AFailure);
    AOnPacket(FPacket.get());
  }
}

bool TStreamEncoder::EncodeSubtitle(AVCodecContext* AEnc, const AVSubtitle& ASub, int64_t AStart,
                                    const TPacketSink& AOnPacket) {
  if (FSubtitleBuf.empty())
    FSubtitleBuf.resize(1 << 20);
  const int count = AEnc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
  AVSubtitle sub = ASub;
  sub.pts = AStart;
  sub.end_display_time = ASub.end_display_time - ASub.start_display_time;
  sub.start_display_time = 0;
  const int64_t shown = static_cast<int64_t>(sub.end_display_time) * 1000;
  for (int i = 0; i < count; ++i) {
    if (i == 1)
      sub.num_rects = 0;  // the clearing packet of DVB subtitles
    const int size = avcodec_encode_subtitle(AEnc, FSubtitleBuf.data(),
                                             static_cast<int>(FSubtitleBuf.size()), &sub);
    if (size < 0)
      return false;
    if (av_new_packet(FPacket.get(), size) < 0)
      throw FFmpegException("Out of memory");
    std::memcpy(FPacket->data, FSubtitleBuf.data(), size);
    FPacket->pts = AStart + (i == 1 ? shown : 0);
    FPacket->dts = FPacket->pts;
    FPacket->duration = i == 0 ? shown : 0;
    AOnPacket(FPacket.get());
  }
  return true;
}

void TStreamEncoder::Free() {
  FPacket.reset();
  FSubtitleBuf.clear();
  FSubtitleBuf.shrink_to_fit();
}
