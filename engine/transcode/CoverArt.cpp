// Cover art: recognising attached pictures and copying them into outputs that keep covers.
#include "engine/transcode/CoverArt.h"

#include <cstring>
#include <memory>

#include "core/FFmpegException.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

struct TPacketDeleter {
  void operator()(AVPacket* APkt) const { av_packet_free(&APkt); }
};

bool IsFormat(const AVOutputFormat* AFormat, const char* AName) {
  return std::strcmp(AFormat->name, AName) == 0;
}

}  // namespace

bool IsAttachedPicture(const AVStream* AStream) {
  return (AStream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

int MainVideoStream(AVFormatContext* AFile) {
  const int best = av_find_best_stream(AFile, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best < 0)
    return -1;
  if (!IsAttachedPicture(AFile->streams[best]))
    return best;
  for (unsigned i = 0; i < AFile->nb_streams; ++i) {
    const AVStream* st = AFile->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(st))
      return static_cast<int>(i);
  }
  return -1;
}

TCoverKeeping CoverKeeping(const AVOutputFormat* AFormat, AVCodecID APicture) {
  if (APicture != AV_CODEC_ID_MJPEG && APicture != AV_CODEC_ID_PNG)
    return TCoverKeeping::None;
  // The ID3v2 tag of MP3, the iTunes "covr" item of MP4 and M4A and FLAC's picture blocks are
  // written from an attached-picture stream. The library's QuickTime, 3GP, ASF, AVI and Ogg
  // writers keep no cover (they drop it or would write a one-picture video track).
  if (IsFormat(AFormat, "mp3") || IsFormat(AFormat, "mp4") || IsFormat(AFormat, "ipod") ||
      IsFormat(AFormat, "flac"))
    return TCoverKeeping::AttachedPicture;
  // Matroska keeps covers as image attachments, which readers show as attached pictures.
  if (IsFormat(AFormat, "matroska"))
    return TCoverKeeping::Attachment;
  return TCoverKeeping::None;
}

AVStream* AddCoverStream(AVFormatContext* AOutput, const AVStream* ACover) {
  const AVCodecParameters* in = ACover->codecpar;
  const TCoverKeeping keeping = CoverKeeping(AOutput->oformat, in->codec_id);
  if (keeping == TCoverKeeping::None || ACover->attached_pic.size <= 0)
    return nullptr;
  AVStream* out = avformat_new_stream(AOutput, nullptr);
  if (out == nullptr)
    throw FFmpegException("Could not alloc stream");
  if (av_dict_copy(&out->metadata, ACover->metadata, 0) < 0)
    throw FFmpegException("Out of memory");
  AVCodecParameters* par = out->codecpar;
  const bool jpeg = in->codec_id == AV_CODEC_ID_MJPEG;
  if (keeping == TCoverKeeping::Attachment) {
    // The attachment holds the picture file itself; its name and type tell readers what it is.
    par->codec_type = AVMEDIA_TYPE_ATTACHMENT;
    par->codec_id = in->codec_id;
    const int size = ACover->attached_pic.size;
    par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (par->extradata == nullptr)
      throw FFmpegException("Out of memory");
    std::memcpy(par->extradata, ACover->attached_pic.data, size);
    par->extradata_size = size;
    if (av_dict_get(out->metadata, "filename", nullptr, 0) == nullptr &&
        av_dict_set(&out->metadata, "filename", jpeg ? "cover.jpg" : "cover.png", 0) < 0)
      throw FFmpegException("Out of memory");
    if (av_dict_get(out->metadata, "mimetype", nullptr, 0) == nullptr &&
        av_dict_set(&out->metadata, "mimetype", jpeg ? "image/jpeg" : "image/png", 0) < 0)
      throw FFmpegException("Out of memory");
    return out;
  }
  if (avcodec_parameters_copy(par, in) < 0)
    throw FFmpegException("Could not copy stream parameters");
  par->codec_tag = 0;  // the input container's tag means nothing to this one
  out->disposition = AV_DISPOSITION_ATTACHED_PIC;
  out->time_base = ACover->time_base;
  return out;
}

int WriteCoverPicture(AVFormatContext* AOutput, AVStream* AOut, const AVStream* ACover) {
  if (AOut->codecpar->codec_type == AVMEDIA_TYPE_ATTACHMENT)
    return 0;
  std::unique_ptr<AVPacket, TPacketDeleter> pkt(av_packet_alloc());
  if (!pkt)
    return AVERROR(ENOMEM);
  int err = av_packet_ref(pkt.get(), &ACover->attached_pic);
  if (err < 0)
    return err;
  pkt->stream_index = AOut->index;
  pkt->pts = pkt->dts = 0;
  pkt->duration = 0;
  pkt->flags |= AV_PKT_FLAG_KEY;
  return av_interleaved_write_frame(AOutput, pkt.get());
}
