// Mending an output stream's encoder and tag when the container refuses them.
#include "engine/transcode/CodecFallback.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include "core/AVHandles.h"
#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/TextFormat.h"

namespace {

// The container's preferred codec for a stream of AKind; kinds other than video, audio and
// subtitle have none, so the answer is AV_CODEC_ID_NONE.
AVCodecID DefaultCodec(const AVOutputFormat* AFormat, AVMediaType AKind) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      return AFormat->video_codec;
    case AVMEDIA_TYPE_AUDIO:
      return AFormat->audio_codec;
    case AVMEDIA_TYPE_SUBTITLE:
      return AFormat->subtitle_codec;
    default:
      return AV_CODEC_ID_NONE;
  }
}

// Writes a header with one stream of the codec into memory: the container's verdict for
// containers that cannot answer from their tables.
bool HeaderAccepts(const AVOutputFormat* AFormat, AVMediaType AKind, AVCodecID ACodecId,
                   const TStreamShape& AShape) {
  TOutputFormatHandle context;
  const int made = avformat_alloc_output_context2(TOutPointer(context), AFormat, nullptr, nullptr);
  if (made < 0 || !context)
    return false;
  AVStream* stream = avformat_new_stream(context.get(), nullptr);
  if (stream == nullptr)
    return false;
  AVCodecParameters* par = stream->codecpar;
  par->codec_type = AKind;
  par->codec_id = ACodecId;
  // Missing shape values are replaced by a plain stream: 320x240 YUV 4:2:0 at 25 frames per
  // second, or 44100 Hz stereo 16-bit sound. The time base is one frame or one sample, so a
  // 30000/1001 rate gives 1001/30000.
  if (AKind == AVMEDIA_TYPE_VIDEO) {
    par->width = AShape.Width > 0 ? AShape.Width : 320;
    par->height = AShape.Height > 0 ? AShape.Height : 240;
    par->format = AV_PIX_FMT_YUV420P;
    const AVRational rate =
        AShape.FrameRate.num > 0 && AShape.FrameRate.den > 0 ? AShape.FrameRate : AVRational{25, 1};
    stream->time_base = av_inv_q(rate);
    stream->avg_frame_rate = rate;
  } else {
    par->sample_rate = AShape.SampleRate > 0 ? AShape.SampleRate : 44100;
    av_channel_layout_default(&par->ch_layout, AShape.Channels > 0 ? AShape.Channels : 2);
    par->format = AV_SAMPLE_FMT_S16;
    stream->time_base = AVRational{1, par->sample_rate};
  }
  TDynamicBufferHandle buffer;
  if (avio_open_dyn_buf(TOutPointer(buffer)) < 0)
    return false;
  context->pb = buffer.get();
  // The muxer checks its streams while it writes the header, so a refusal of the codec shows as a
  // negative result here. The output is a memory buffer, so no real file is written.
  const bool accepted = avformat_write_header(context.get(), nullptr) >= 0;
  context->pb = nullptr;  // the buffer handle closes it
  return accepted;
}

// Used only in log lines. Any kind other than video is called audio, since MendOutputCodec passes
// only those two.
const char* KindName(AVMediaType AKind) {
  return AKind == AVMEDIA_TYPE_VIDEO ? "Video" : "Audio";
}

}  // namespace

namespace {

// The multiple of AAlign nearest to AValue (the smaller one on a tie), at least AAlign.
int NearestMultiple(int AValue, int AAlign) {
  // Integer division floors positive values. 10 with AAlign 4 gives below 8 and above 12, both 2
  // away, so the tie keeps 8. 1 with AAlign 16 gives 0, which the max lifts to 16.
  const int below = AValue / AAlign * AAlign;
  const int above = below + AAlign;
  return std::max(AAlign, AValue - below <= above - AValue ? below : above);
}

}  // namespace

// Both sides are fitted from the width and height kept below, and the result is compared with them
// to report a change.
bool FitFrameSize(AVCodecID ACodecId, AVPixelFormat AFormat, int& AWidth, int& AHeight) {
  // An unknown size is left as it is and reported as unchanged.
  if (AWidth <= 0 || AHeight <= 0)
    return false;
  const int width = AWidth;
  const int height = AHeight;
  if (ACodecId == AV_CODEC_ID_H263) {
    // The standard sizes: sub-QCIF, QCIF, CIF, 4CIF, 16CIF.
    static const int kSizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    const int* best = kSizes[0];
    // Picks the standard size with the smallest sum of width and height differences; the strict
    // comparison keeps the earlier, smaller size on a tie. A 320x240 request is 80 away from CIF
    // and 240 away from QCIF, so it becomes 352x288.
    for (const auto& size : kSizes)
      if (std::abs(size[0] - width) + std::abs(size[1] - height) <
          std::abs(best[0] - width) + std::abs(best[1] - height))
        best = size;
    AWidth = best[0];
    AHeight = best[1];
    return AWidth != width || AHeight != height;
  }
  int alignW = 1;
  int alignH = 1;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AFormat);
  // Only YUV-style formats with at least three components get chroma alignment; RGB, paletted,
  // bitstream and hardware formats keep 1. For 4:2:0 both log2 shifts are 1, so width and height
  // become multiples of 2.
  if (d && d->nb_components >= 3 &&
      !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                    AV_PIX_FMT_FLAG_HWACCEL))) {
    alignW = 1 << d->log2_chroma_w;
    alignH = 1 << d->log2_chroma_h;
  }
  // The codec's own alignment and the chroma alignment are combined by taking the larger one.
  // H.263+ in 4:2:0 therefore needs multiples of 4 both ways, while 721x481 in plain 4:2:0 becomes
  // 720x480 because ties round down.
  const int codecAlign = ACodecId == AV_CODEC_ID_RV10                                    ? 16
                         : ACodecId == AV_CODEC_ID_RV20 || ACodecId == AV_CODEC_ID_H263P ? 4
                                                                                         : 1;
  alignW = std::max(alignW, codecAlign);
  alignH = std::max(alignH, codecAlign);
  AWidth = NearestMultiple(width, alignW);
  AHeight = NearestMultiple(height, alignH);
  return AWidth != width || AHeight != height;
}

std::string CodecTagText(uint32_t ATag) {
  std::string text;
  // The lowest byte is the first character, the order in which four-character codes are packed
  // into the integer. Bytes outside printable ASCII appear as their decimal value in brackets, so
  // a zero byte gives "[0]".
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>((ATag >> (8 * i)) & 0xFF);
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      text += "[" + std::to_string(c) + "]";
    }
  }
  return text;
}

bool ContainerTakesCodec(const AVOutputFormat* AFormat, AVMediaType AKind, AVCodecID ACodecId,
                         const TStreamShape& AShape) {
  // With no format or no codec, the answer is always no.
  if (AFormat == nullptr || ACodecId == AV_CODEC_ID_NONE)
    return false;
  if (ACodecId == DefaultCodec(AFormat, AKind))
    return true;
  // 1 and 0 are the container's own answers; anything else means it cannot tell (some
  // containers answer only for attached pictures and give -1 for every other codec).
  const int answer = avformat_query_codec(AFormat, ACodecId, FF_COMPLIANCE_NORMAL);
  if (answer == 1)
    return true;
  if (answer == 0)
    return false;
  // A format flagged as writing no file of its own is not tried with a header in memory; when its
  // tables cannot answer, the codec is taken.
  if ((AFormat->flags & AVFMT_NOFILE) != 0)
    return true;
  return HeaderAccepts(AFormat, AKind, ACodecId, AShape);
}

bool ContainerTakesTag(const AVOutputFormat* AFormat, AVCodecID ACodecId, uint32_t ATag) {
  // With no format, no tag or no tag tables there is nothing to check against, so the tag stands.
  if (AFormat == nullptr || ATag == 0 || AFormat->codec_tag == nullptr)
    return true;
  // The library's rule when it writes the header: the tag must not stand for another codec,
  // and a codec the tables know must carry one of its own tags.
  bool tagKnown = false;
  for (const AVCodecTag* const* table = AFormat->codec_tag; *table != nullptr; ++table) {
    // av_codec_get_id takes a null-terminated list of tables. Each table is wrapped alone so that
    // a tag given to another codec in one table does not hide its match with ACodecId in a later
    // one.
    const AVCodecTag* const single[] = {*table, nullptr};
    const AVCodecID id = av_codec_get_id(single, ATag);
    if (id == ACodecId)
      return true;
    if (id != AV_CODEC_ID_NONE)
      tagKnown = true;
  }
  // The tables give this tag only to other codecs, so a reader would take the stream for the wrong
  // codec.
  if (tagKnown)
    return false;
  // av_codec_get_tag2 returns nonzero when the tables list a tag for the codec. In that case ATag,
  // which the tables do not know, is refused. A codec the tables do not list takes any unknown
  // tag.
  unsigned int ownTag = 0;
  return av_codec_get_tag2(AFormat->codec_tag, ACodecId, &ownTag) == 0;
}

TCodecChoice MendOutputCodec(const AVOutputFormat* AFormat, AVMediaType AKind,
                             const AVCodec* ARequested, uint32_t ATag, const TStreamShape& AShape,
                             void* ASender) {
  // The choice starts as the request, so every early return and every passed check keeps it
  // unchanged.
  TCodecChoice choice;
  choice.Encoder = ARequested;
  choice.CodecTag = ATag;
  // Subtitle and other kinds are passed through untouched.
  if (AFormat == nullptr || ARequested == nullptr ||
      (AKind != AVMEDIA_TYPE_AUDIO && AKind != AVMEDIA_TYPE_VIDEO)) {
    return choice;
  }
  // Each change is appended to the note on its own line and logged at once, so the note matches
  // the log.
  auto note = [&](const std::string& ALine) {
    if (!choice.Note.empty())
      choice.Note += "\n";
    choice.Note += ALine;
    TFFLogger::Instance().Log(ASender, llWarning, ALine);
  };

  if (!ContainerTakesCodec(AFormat, AKind, ARequested->id, AShape)) {
    const AVCodecID fallbackId = DefaultCodec(AFormat, AKind);
    const AVCodec* fallback =
        fallbackId == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(fallbackId);
    // The fallback is used only when an encoder exists for the default codec and that codec
    // differs from the request; otherwise the refused request stays.
    if (fallback != nullptr && fallback->id != ARequested->id) {
      choice.Encoder = fallback;
      note(std::string(KindName(AKind)) + " codec '" + ARequested->name +
           "' is not supported by the output format '" + AFormat->name + "'; using its default '" +
           fallback->name + "' instead");
    }
  }
  // The tag is checked against the encoder chosen after any fallback. A tag meant for the refused
  // codec is therefore dropped when the default codec does not take it.
  if (choice.CodecTag != 0 && !ContainerTakesTag(AFormat, choice.Encoder->id, choice.CodecTag)) {
    note(std::string(KindName(AKind)) + " tag '" + CodecTagText(choice.CodecTag) +
         "' is not valid for codec '" + choice.Encoder->name + "' in the output format '" +
         AFormat->name + "'; using the format's own tag instead");
    choice.CodecTag = 0;
  }
  return choice;
}

namespace {

// Names of old encoders that the current library calls differently.
std::string CodecAlias(const std::string& AName) {
  // Only this one name is mapped; every other name is looked up as given.
  if (AName == "libfaac")
    return "aac";
  return AName;
}

}  // namespace

const AVCodec* FindCodec(const std::string& AName, AVMediaType AKind, bool AEncoder, int AStrict) {
  if (AName.empty())
    return nullptr;
  // The lookup uses the mapped name, but the error messages quote AName as the caller gave it.
  const std::string name = CodecAlias(AName);
  const char* what = AEncoder ? "encoder" : "decoder";
  const AVCodec* codec = AEncoder ? avcodec_find_encoder_by_name(name.c_str())
                                  : avcodec_find_decoder_by_name(name.c_str());
  if (!codec)
    RaiseFmt("Unknown %s '%s'", what, AName.c_str());
  if (codec->type != AKind)
    RaiseFmt("Invalid %s type '%s'", what, AName.c_str());
  // A strictness above the experimental level forbids experimental codecs. The message also names
  // the library's default codec for the same id when that one is not experimental.
  if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && AStrict > FF_COMPLIANCE_EXPERIMENTAL) {
    std::string msg = FormatText(
        "%s '%s' is experimental and might produce bad results.\r\nAdd '-strict experimental' "
        "if you want to use it.",
        what, codec->name);
    const AVCodec* other =
        AEncoder ? avcodec_find_encoder(codec->id) : avcodec_find_decoder(codec->id);
    if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
      msg += FormatText("\r\nOr use the non experimental %s '%s'.", what, other->name);
    throw FFmpegException(msg);
  }
  return codec;
}

int CodecStrictness(const TOptionHolders& AHolders) {
  // Strictness is read from the video codec holder's context. When that holder has no context, the
  // normal compliance level is used.
  const auto* ctx = static_cast<const AVCodecContext*>(AHolders.Codec(AVMEDIA_TYPE_VIDEO).Object());
  return ctx ? ctx->strict_std_compliance : FF_COMPLIANCE_NORMAL;
}
