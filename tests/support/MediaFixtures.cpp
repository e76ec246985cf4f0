// Generates small media files for tests by encoding synthetic pictures and tones.
#include "MediaFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace fixtures {

namespace {

// Adapts the FFmpeg free functions, which take a pointer to the pointer, so that contexts are
// released when Fail throws partway through.
struct CodecCtxDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecCtxPtr = std::unique_ptr<AVCodecContext, CodecCtxDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Closes the output file only when it was opened and the format writes its own file, then frees
// the context. This also runs when a clip fails halfway.
struct FormatCtx {
  AVFormatContext* ctx = nullptr;
  ~FormatCtx() {
    if (ctx == nullptr)
      return;
    if (ctx->pb != nullptr && !(ctx->oformat->flags & AVFMT_NOFILE))
      avio_closep(&ctx->pb);
    avformat_free_context(ctx);
  }
};

// With a negative FFmpeg code the library's error text is appended; with the default 0 only the
// step is named. The thrown exception fails the test with this message.
[[noreturn]] void Fail(const std::string& AStep, int ACode = 0) {
  std::string msg = "fixture: " + AStep;
  if (ACode < 0) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(ACode, buf, sizeof buf);
    msg += ": ";
    msg += buf;
  }
  throw std::runtime_error(msg);
}

// Zero and positive results pass, for example the byte count returned by avcodec_encode_subtitle.
void Check(int ACode, const std::string& AStep) {
  if (ACode < 0)
    Fail(AStep, ACode);
}

// One encoded stream of the clip being written.
struct Track {
  AVStream* Stream = nullptr;
  CodecCtxPtr Enc;
  FramePtr Frame;
  // The unit depends on the track: frames for video, samples for audio, milliseconds for
  // subtitles.
  int64_t NextPts = 0;  // in the encoder's time base
  // Stepping stops once NextPts reaches this value, in the same units.
  int64_t EndPts = 0;
  // Set after the final flush or cue, or at once for a NoPackets spec; MakeClip skips finished
  // tracks.
  bool Done = false;
  // Channel n (counting from 1) plays n times this frequency.
  double Frequency = 440.0;
  bool IsVideo = false;
  bool IsSubtitle = false;
  bool Bitmaps = false;     // subtitles: bitmap cues through Enc
  bool Zeroed = false;      // packets are written with their data zeroed
  bool Interlaced = false;  // pictures are sent as interlaced, top field first
  // When both are set, the counter takes precedence over the marked corner in Step.
  bool FrameCounter = false;
  bool MarkedCorner = false;
  // Chooses the raw SubRip cue text, cycling through three strings.
  int SubtitleIndex = 0;
};

// Throws when the FFmpeg build lacks the named encoder.
const AVCodec* FindEncoder(const std::string& AName) {
  const AVCodec* c = avcodec_find_encoder_by_name(AName.c_str());
  if (c == nullptr)
    Fail("no encoder " + AName);
  return c;
}

// The encoder context is fully configured before avcodec_open2. The stream parameters are copied
// after opening, so any global header the encoder produced reaches the stream. The tag, time base
// and side data are set after that copy.
void OpenVideo(AVFormatContext* AOc, Track& ATrack, const TVideoSpec& ASpec, double ADuration) {
  const AVCodec* codec = FindEncoder(ASpec.Codec);
  ATrack.IsVideo = true;
  ATrack.Stream = avformat_new_stream(AOc, nullptr);
  if (ATrack.Stream == nullptr)
    Fail("new video stream");
  ATrack.Enc.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = ATrack.Enc.get();
  c->width = ASpec.Width;
  c->height = ASpec.Height;
  // The time base is the inverse of the frame rate, so a pts counts frames; 25/1 gives 1/25.
  c->time_base = AVRational{ASpec.FrameRateDen, ASpec.FrameRateNum};
  c->framerate = AVRational{ASpec.FrameRateNum, ASpec.FrameRateDen};
  // The encoder's first listed format is used unless it also lists YUV420P, which is preferred. A
  // PixelFormat in the spec overrides both.
  c->pix_fmt = codec->pix_fmts != nullptr ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  if (codec->pix_fmts != nullptr) {
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
      if (*p == AV_PIX_FMT_YUV420P)
        c->pix_fmt = AV_PIX_FMT_YUV420P;
    }
  }
  if (!ASpec.PixelFormat.empty()) {
    c->pix_fmt = av_get_pix_fmt(ASpec.PixelFormat.c_str());
    if (c->pix_fmt == AV_PIX_FMT_NONE)
      Fail("no pixel format " + ASpec.PixelFormat);
  }
  c->bit_rate = ASpec.BitRate;
  c->gop_size = ASpec.GopSize;
  c->thread_count = 1;
  if (ASpec.SarNum > 0 && ASpec.SarDen > 0) {
    c->sample_aspect_ratio = AVRational{ASpec.SarNum, ASpec.SarDen};
    ATrack.Stream->sample_aspect_ratio = c->sample_aspect_ratio;
  }
  // MPEG-2 gets two B-frames by default. A MaxBFrames of zero or more replaces any value; a
  // negative one keeps what is set.
  if (c->codec_id == AV_CODEC_ID_MPEG2VIDEO)
    c->max_b_frames = 2;
  if (ASpec.MaxBFrames >= 0)
    c->max_b_frames = ASpec.MaxBFrames;
  if (c->codec_id == AV_CODEC_ID_H264)
    av_opt_set(c->priv_data, "preset", "ultrafast", 0);
  if (ASpec.Interlaced) {
    c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    c->field_order = AV_FIELD_TT;
  }
  // The flag must be set before opening so the encoder puts its headers in extradata for
  // containers that want them there.
  if (AOc->oformat->flags & AVFMT_GLOBALHEADER)
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(c, codec, nullptr), "open " + ASpec.Codec);
  Check(avcodec_parameters_from_context(ATrack.Stream->codecpar, c), "video parameters");
  // The tag needs at least four characters, since exactly four are read.
  if (!ASpec.Tag.empty()) {
    ATrack.Stream->codecpar->codec_tag =
        MKTAG(ASpec.Tag[0], ASpec.Tag[1], ASpec.Tag[2], ASpec.Tag[3]);
  }
  ATrack.Stream->time_base = c->time_base;
  ATrack.Stream->avg_frame_rate = c->framerate;
  if (!ASpec.Language.empty()) {
    av_dict_set(&ATrack.Stream->metadata, "language", ASpec.Language.c_str(), 0);
  }
  if (ASpec.Rotation != 0) {
    uint8_t* matrix =
        av_stream_new_side_data(ATrack.Stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
    if (matrix == nullptr)
      Fail("display matrix");
    // Written so, the MP4/MOV muxer stores a matrix that readers of the file take as a
    // clockwise turn of Rotation (phones' portrait clips read as 90).
    av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), ASpec.Rotation);
  }
  ATrack.Frame.reset(av_frame_alloc());
  ATrack.Frame->format = c->pix_fmt;
  ATrack.Frame->width = c->width;
  ATrack.Frame->height = c->height;
  Check(av_frame_get_buffer(ATrack.Frame.get(), 0), "video frame");
  // The number of frames is rounded from the duration. For example, 2 s at 30000/1001 is 59.94,
  // which rounds to 60 frames.
  ATrack.EndPts =
      static_cast<int64_t>(std::llround(ADuration * ASpec.FrameRateNum / ASpec.FrameRateDen));
  ATrack.Zeroed = ASpec.Undecodable;
  ATrack.Interlaced = ASpec.Interlaced;
  ATrack.FrameCounter = ASpec.FrameCounter;
  ATrack.MarkedCorner = ASpec.MarkedCorner;
  // A NoPackets track starts finished, so the stream appears in the header but nothing is encoded
  // or flushed for it.
  ATrack.Done = ASpec.NoPackets;
}

// Replaces the AAC header of APar (a mono core at ACoreRate) with one announcing HE-AAC v2:
// object type 29 (parametric stereo), the core's rate, one channel, the doubled rate, and the
// core's object type 2 (low complexity) with its three zero flags.
void AnnounceHeAacV2(AVCodecParameters* APar, int ACoreRate) {
  // A rate's position in this list is its AAC sampling frequency index.
  static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                               22050, 16000, 12000, 11025, 8000,  7350};
  auto index = [](int ARate) {
    for (unsigned i = 0; i < std::size(kRates); ++i)
      if (kRates[i] == ARate)
        return static_cast<uint32_t>(i);
    Fail("no AAC rate index for " + std::to_string(ARate));
  };
  // 5 + 4 + 4 + 4 + 5 + 3 bits = 25, left-aligned in four bytes.
  const uint32_t bits = (29u << 27) | (index(ACoreRate) << 23) | (1u << 19) |
                        (index(2 * ACoreRate) << 15) | (2u << 10);
  // The encoder's header is freed before being replaced. av_mallocz zeroes the padding that FFmpeg
  // expects after extradata.
  av_freep(&APar->extradata);
  APar->extradata = static_cast<uint8_t*>(av_mallocz(4 + AV_INPUT_BUFFER_PADDING_SIZE));
  if (APar->extradata == nullptr)
    Fail("HE-AAC header");
  for (int i = 0; i < 4; ++i)
    APar->extradata[i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
  APar->extradata_size = 4;
}

void OpenAudio(AVFormatContext* AOc, Track& ATrack, const TAudioSpec& ASpec, double ADuration) {
  const AVCodec* codec = FindEncoder(ASpec.Codec);
  ATrack.Stream = avformat_new_stream(AOc, nullptr);
  if (ATrack.Stream == nullptr)
    Fail("new audio stream");
  ATrack.Enc.reset(avcodec_alloc_context3(codec));
  AVCodecContext* c = ATrack.Enc.get();
  c->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  c->sample_rate = ASpec.SampleRate;
  av_channel_layout_default(&c->ch_layout, ASpec.Channels);
  c->bit_rate = ASpec.BitRate;
  // The time base is 1/rate, so a pts counts samples.
  c->time_base = AVRational{1, ASpec.SampleRate};
  c->thread_count = 1;
  if (ASpec.FrameSize > 0)
    c->frame_size = ASpec.FrameSize;
  if (AOc->oformat->flags & AVFMT_GLOBALHEADER)
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(c, codec, nullptr), "open " + ASpec.Codec);
  Check(avcodec_parameters_from_context(ATrack.Stream->codecpar, c), "audio parameters");
  // Only the announced header changes, after the copy; the packets remain the configured encoder's
  // output at SampleRate.
  if (ASpec.HeAacV2)
    AnnounceHeAacV2(ATrack.Stream->codecpar, ASpec.SampleRate);
  ATrack.Stream->time_base = c->time_base;
  if (!ASpec.Language.empty()) {
    av_dict_set(&ATrack.Stream->metadata, "language", ASpec.Language.c_str(), 0);
  }
  ATrack.Frequency = ASpec.FrequencyHz;
  ATrack.Frame.reset(av_frame_alloc());
  ATrack.Frame->format = c->sample_fmt;
  ATrack.Frame->sample_rate = c->sample_rate;
  Check(av_channel_layout_copy(&ATrack.Frame->ch_layout, &c->ch_layout), "layout");
  // An encoder that reports no frame size (0) is given 1024-sample frames.
  ATrack.Frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
  Check(av_frame_get_buffer(ATrack.Frame.get(), 0), "audio frame");
  // StartSec shifts the first pts; 0.5 s at 48000 Hz starts at sample 24000, and EndPts adds the
  // duration on top of that.
  ATrack.NextPts = static_cast<int64_t>(std::llround(ASpec.StartSec * ASpec.SampleRate));
  ATrack.EndPts = ATrack.NextPts + static_cast<int64_t>(std::llround(ADuration * ASpec.SampleRate));
  ATrack.Done = ASpec.NoPackets;
}

// Subtitle timestamps are in milliseconds. "subrip" has no encoder, so its text is written raw.
// Any other codec is a bitmap encoder sized to the video, or 320x240 when there is no video.
void OpenSubtitle(AVFormatContext* AOc, Track& ATrack, const TClipSpec& ASpec) {
  ATrack.IsSubtitle = true;
  ATrack.Stream = avformat_new_stream(AOc, nullptr);
  if (ATrack.Stream == nullptr)
    Fail("new subtitle stream");
  ATrack.Stream->time_base = AVRational{1, 1000};
  // The duration is truncated, not rounded; 2.5 s gives 2500.
  ATrack.EndPts = static_cast<int64_t>(ASpec.DurationSec * 1000);
  if (ASpec.SubtitleCodec != "subrip") {
    const AVCodec* codec = FindEncoder(ASpec.SubtitleCodec);
    ATrack.Bitmaps = true;
    ATrack.Enc.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = ATrack.Enc.get();
    c->time_base = AVRational{1, 1000};
    c->width = ASpec.Video ? ASpec.Video->Width : 320;
    c->height = ASpec.Video ? ASpec.Video->Height : 240;
    Check(avcodec_open2(c, codec, nullptr), "open " + ASpec.SubtitleCodec);
    Check(avcodec_parameters_from_context(ATrack.Stream->codecpar, c), "subtitle parameters");
    return;
  }
  ATrack.Stream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
  ATrack.Stream->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
  av_dict_set(&ATrack.Stream->metadata, "language", "chi", 0);
}

// Encodes a bitmap cue (a striped bar in four colours near the bottom) into APkt.
void EncodeBitmapCue(AVCodecContext* AEnc, int64_t APtsMs, AVPacket* APkt) {
  AVSubtitle sub{};
  // The cue time is rescaled from milliseconds to AV_TIME_BASE units; 1500 ms becomes 1500000.
  sub.pts = av_rescale_q(APtsMs, AVRational{1, 1000}, AVRational{1, AV_TIME_BASE});
  sub.end_display_time = 180;
  sub.rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
  AVSubtitleRect* rect =
      sub.rects ? static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect))) : nullptr;
  // On allocation failure, avsubtitle_free releases whatever was already allocated before the
  // throw.
  if (rect == nullptr) {
    avsubtitle_free(&sub);
    Fail("subtitle rectangle");
  }
  sub.rects[0] = rect;
  sub.num_rects = 1;
  rect->type = SUBTITLE_BITMAP;
  rect->w = 64;
  rect->h = 16;
  // For a 320x240 picture the 64x16 bar sits at x 40, y 180.
  rect->x = AEnc->width / 8;
  rect->y = AEnc->height * 3 / 4;
  rect->nb_colors = 4;
  rect->linesize[0] = rect->w;
  rect->data[0] = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(rect->w) * rect->h));
  rect->data[1] = static_cast<uint8_t*>(av_mallocz(AVPALETTE_SIZE));
  if (rect->data[0] == nullptr || rect->data[1] == nullptr) {
    avsubtitle_free(&sub);
    Fail("subtitle bitmap");
  }
  for (int i = 0; i < rect->w * rect->h; ++i)
    rect->data[0][i] = static_cast<uint8_t>((i / 8) % 4);
  const uint32_t palette[4] = {0x00000000u, 0xffffffffu, 0xffff0000u, 0xff0000ffu};
  std::memcpy(rect->data[1], palette, sizeof palette);
  // The encoder returns the byte count, or a negative code, for example when the cue does not fit
  // this buffer.
  uint8_t buffer[64 * 1024];
  const int size = avcodec_encode_subtitle(AEnc, buffer, sizeof buffer, &sub);
  // The subtitle is freed before the result is checked, so a failed encode still releases it.
  avsubtitle_free(&sub);
  Check(size, "encode subtitle");
  Check(av_new_packet(APkt, size), "subtitle packet");
  std::memcpy(APkt->data, buffer, static_cast<size_t>(size));
  APkt->pts = APkt->dts = APtsMs;
  APkt->duration = 180;
}

// Fills the next picture: a gradient that moves a few pixels per frame.
void FillPicture(AVFrame* AFrame, int64_t AIndex) {
  // Made writable because the encoder may still hold a reference to the buffer of the previous
  // frame.
  Check(av_frame_make_writable(AFrame), "writable frame");
  const int w = AFrame->width;
  const int h = AFrame->height;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AFrame->format));
  // Samples deeper than 8 bits take two bytes each: the 8-bit pattern in their top bits.
  const int shift = d != nullptr && d->comp[0].depth > 8 ? d->comp[0].depth - 8 : -1;
  auto put = [shift](uint8_t* ARow, int AX, int AValue) {
    if (shift < 0)
      ARow[AX] = static_cast<uint8_t>(AValue);
    else
      reinterpret_cast<uint16_t*>(ARow)[AX] = static_cast<uint16_t>((AValue & 0xFF) << shift);
  };
  for (int y = 0; y < h; ++y) {
    uint8_t* row = AFrame->data[0] + static_cast<ptrdiff_t>(y) * AFrame->linesize[0];
    for (int x = 0; x < w; ++x)
      put(row, x, static_cast<int>(x + y + AIndex * 3));
  }
  // Formats of one plane (the GIF encoder's 8-bit colours) take the first plane alone.
  if (d == nullptr || d->nb_components < 3 || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) ||
      (d->flags & AV_PIX_FMT_FLAG_RGB))
    return;
  // Chroma dimensions round up; 4:2:0 at 321x241 gives 161x121 samples.
  for (int y = 0; y < AV_CEIL_RSHIFT(h, d->log2_chroma_h); ++y) {
    uint8_t* u = AFrame->data[1] + static_cast<ptrdiff_t>(y) * AFrame->linesize[1];
    uint8_t* v = AFrame->data[2] + static_cast<ptrdiff_t>(y) * AFrame->linesize[2];
    for (int x = 0; x < AV_CEIL_RSHIFT(w, d->log2_chroma_w); ++x) {
      put(u, x, static_cast<int>(128 + y + AIndex * 2));
      put(v, x, static_cast<int>(64 + x + AIndex * 5));
    }
  }
}

// Fills a picture with its number as stripes (TVideoSpec::FrameCounter), grey chroma.
void FillCounter(AVFrame* AFrame, int64_t AIndex) {
  Check(av_frame_make_writable(AFrame), "writable frame");
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AFrame->format));
  if (d == nullptr || d->comp[0].depth != 8 || !(d->flags & AV_PIX_FMT_FLAG_PLANAR))
    Fail("a frame counter needs planar 8-bit pictures");
  const int w = AFrame->width;
  for (int y = 0; y < AFrame->height; ++y) {
    uint8_t* row = AFrame->data[0] + static_cast<ptrdiff_t>(y) * AFrame->linesize[0];
    for (int x = 0; x < w; ++x) {
      // Stripes run left to right from the most significant bit down. A one is drawn as 235 and a
      // zero as 16, the limited-range white and black that ReadFrameCounter tells apart.
      const int bit = kCounterStripes - 1 - x * kCounterStripes / w;
      row[x] = ((AIndex >> bit) & 1) ? 235 : 16;
    }
  }
  // 128 is the neutral chroma value, so the picture stays grey.
  for (int plane = 1; plane < 3; ++plane)
    for (int y = 0; y < AV_CEIL_RSHIFT(AFrame->height, d->log2_chroma_h); ++y)
      std::memset(AFrame->data[plane] + static_cast<ptrdiff_t>(y) * AFrame->linesize[plane], 128,
                  static_cast<size_t>(AV_CEIL_RSHIFT(w, d->log2_chroma_w)));
}

// Fills a picture dark grey with a white top-left corner (TVideoSpec::MarkedCorner).
void FillMarkedCorner(AVFrame* AFrame) {
  Check(av_frame_make_writable(AFrame), "writable frame");
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AFrame->format));
  if (d == nullptr || d->comp[0].depth != 8 || !(d->flags & AV_PIX_FMT_FLAG_PLANAR))
    Fail("a marked corner needs planar 8-bit pictures");
  for (int y = 0; y < AFrame->height; ++y) {
    uint8_t* row = AFrame->data[0] + static_cast<ptrdiff_t>(y) * AFrame->linesize[0];
    // Luma is 235 in the top-left quarter-width by quarter-height block and 40 elsewhere.
    for (int x = 0; x < AFrame->width; ++x)
      row[x] = x < AFrame->width / 4 && y < AFrame->height / 4 ? 235 : 40;
  }
  for (int plane = 1; plane < 3; ++plane)
    for (int y = 0; y < AV_CEIL_RSHIFT(AFrame->height, d->log2_chroma_h); ++y)
      std::memset(AFrame->data[plane] + static_cast<ptrdiff_t>(y) * AFrame->linesize[plane], 128,
                  static_cast<size_t>(AV_CEIL_RSHIFT(AFrame->width, d->log2_chroma_w)));
}

// Fills the next block of a sine tone, in whatever sample format the encoder wants.
void FillTone(AVFrame* AFrame, int64_t AFirstSample, double AFrequency) {
  Check(av_frame_make_writable(AFrame), "writable frame");
  const int channels = AFrame->ch_layout.nb_channels;
  const auto fmt = static_cast<AVSampleFormat>(AFrame->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  for (int i = 0; i < AFrame->nb_samples; ++i) {
    // Time is taken from the absolute sample index, so the tone stays continuous across frames. An
    // amplitude of 0.4 keeps the samples well inside the integer ranges.
    const double t = static_cast<double>(AFirstSample + i) / AFrame->sample_rate;
    for (int ch = 0; ch < channels; ++ch) {
      const double v = 0.4 * std::sin(2 * M_PI * AFrequency * (ch + 1) * t);
      // Planar formats hold one channel per plane. Packed formats interleave the channels in plane
      // 0.
      const int plane = planar ? ch : 0;
      const int idx = planar ? i : i * channels + ch;
      switch (fmt) {
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
          reinterpret_cast<int16_t*>(AFrame->data[plane])[idx] = static_cast<int16_t>(v * 32767);
          break;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
          reinterpret_cast<int32_t*>(AFrame->data[plane])[idx] =
              static_cast<int32_t>(v * 2147483647.0);
          break;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
          reinterpret_cast<float*>(AFrame->data[plane])[idx] = static_cast<float>(v);
          break;
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP:
          reinterpret_cast<double*>(AFrame->data[plane])[idx] = v;
          break;
        default:
          Fail("unsupported sample format");
      }
    }
  }
}

void WritePackets(AVFormatContext* AOc, Track& ATrack, AVPacket* APkt) {
  for (;;) {
    // Drains every packet available. EAGAIN means the encoder needs more input; EOF follows a
    // flush.
    const int r = avcodec_receive_packet(ATrack.Enc.get(), APkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
      return;
    Check(r, "encode");
    if (ATrack.Zeroed) {
      // The packet may share its buffer, so it is made writable first. Zeroing the data keeps
      // sizes and timestamps intact, which yields a stream that muxes but does not decode.
      Check(av_packet_make_writable(APkt), "writable packet");
      std::memset(APkt->data, 0, static_cast<size_t>(APkt->size));
    }
    // Timestamps are rescaled from the encoder's time base to the stream's, which the muxer may
    // have changed in avformat_write_header.
    av_packet_rescale_ts(APkt, ATrack.Enc->time_base, ATrack.Stream->time_base);
    APkt->stream_index = ATrack.Stream->index;
    Check(av_interleaved_write_frame(AOc, APkt), "write packet");
  }
}

// Encodes the next frame of a track, or flushes it when it has reached its end.
void Step(AVFormatContext* AOc, Track& ATrack, AVPacket* APkt) {
  // A bitmap cue is written every 200 ms and shown for 180 ms. A one-second clip gets cues at 0,
  // 200, 400, 600 and 800.
  if (ATrack.IsSubtitle && ATrack.Bitmaps) {
    EncodeBitmapCue(ATrack.Enc.get(), ATrack.NextPts, APkt);
    APkt->stream_index = ATrack.Stream->index;
    APkt->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(APkt, AVRational{1, 1000}, ATrack.Stream->time_base);
    Check(av_interleaved_write_frame(AOc, APkt), "write subtitle");
    ATrack.NextPts += 200;
    if (ATrack.NextPts >= ATrack.EndPts)
      ATrack.Done = true;
    return;
  }
  if (ATrack.IsSubtitle) {
    // One cue a second, each 800 ms long, written as raw SubRip text.
    static const char* const kCues[] = {"Hello", "字幕 two", "three"};
    // Raw SubRip cues fall on each whole second; a 2.5 s clip gets cues at 0, 1000 and 2000.
    const char* text = kCues[ATrack.SubtitleIndex % 3];
    // The packet size comes from strlen, so no terminating zero is stored.
    Check(av_new_packet(APkt, static_cast<int>(std::strlen(text))), "subtitle packet");
    std::memcpy(APkt->data, text, APkt->size);
    APkt->pts = APkt->dts = ATrack.NextPts;
    APkt->duration = 800;
    APkt->stream_index = ATrack.Stream->index;
    APkt->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(APkt, AVRational{1, 1000}, ATrack.Stream->time_base);
    Check(av_interleaved_write_frame(AOc, APkt), "write subtitle");
    ++ATrack.SubtitleIndex;
    ATrack.NextPts += 1000;
    if (ATrack.NextPts >= ATrack.EndPts)
      ATrack.Done = true;
    return;
  }
  // At the end, a null frame flushes the encoder and the delayed packets (for example B-frames)
  // are drained. Each encoded track therefore ends with exactly one flush step.
  if (ATrack.NextPts >= ATrack.EndPts) {
    Check(avcodec_send_frame(ATrack.Enc.get(), nullptr), "flush");
    WritePackets(AOc, ATrack, APkt);
    ATrack.Done = true;
    return;
  }
  AVFrame* f = ATrack.Frame.get();
  if (ATrack.IsVideo) {
    if (ATrack.FrameCounter)
      FillCounter(f, ATrack.NextPts);
    else if (ATrack.MarkedCorner)
      FillMarkedCorner(f);
    else
      FillPicture(f, ATrack.NextPts);
    // Video pts is the frame index, matching the 1/fps time base.
    f->pts = ATrack.NextPts++;
    f->interlaced_frame = ATrack.Interlaced ? 1 : 0;
    f->top_field_first = ATrack.Interlaced ? 1 : 0;
  } else {
    FillTone(f, ATrack.NextPts, ATrack.Frequency);
    f->pts = ATrack.NextPts;
    // Audio advances by the number of samples in the frame.
    ATrack.NextPts += f->nb_samples;
  }
  Check(avcodec_send_frame(ATrack.Enc.get(), f), "send frame");
  WritePackets(AOc, ATrack, APkt);
}

AVRational TrackTimeBase(const Track& ATrack) {
  // Subtitle tracks count NextPts in milliseconds, and a raw SubRip track has no encoder whose
  // time base could be read.
  return ATrack.IsSubtitle ? AVRational{1, 1000} : ATrack.Enc->time_base;
}

// Encodes the still picture of a cover: a diagonal gradient in every plane.
PacketPtr EncodeCover(const TCoverSpec& ASpec) {
  const AVCodec* codec = FindEncoder(ASpec.Codec);
  CodecCtxPtr enc(avcodec_alloc_context3(codec));
  if (!enc)
    Fail("cover encoder context");
  AVCodecContext* c = enc.get();
  c->width = ASpec.Width;
  c->height = ASpec.Height;
  c->time_base = AVRational{1, 25};
  // The encoder's first listed pixel format is used, or RGB24 when it lists none.
  c->pix_fmt = codec->pix_fmts != nullptr ? codec->pix_fmts[0] : AV_PIX_FMT_RGB24;
  Check(avcodec_open2(c, codec, nullptr), "open " + ASpec.Codec);
  FramePtr frame(av_frame_alloc());
  frame->format = c->pix_fmt;
  frame->width = c->width;
  frame->height = c->height;
  Check(av_frame_get_buffer(frame.get(), 0), "cover frame");
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c->pix_fmt);
  for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->data[plane] != nullptr; ++plane) {
    // Planes after the first use the chroma height. The gradient covers the whole linesize,
    // padding included.
    const int rows = plane == 0 ? c->height : AV_CEIL_RSHIFT(c->height, desc->log2_chroma_h);
    for (int y = 0; y < rows; ++y) {
      uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
      for (int x = 0; x < frame->linesize[plane]; ++x)
        row[x] = static_cast<uint8_t>(x + 2 * y + 40 * plane);
    }
  }
  Check(avcodec_send_frame(c, frame.get()), "encode cover");
  // Flushing before the single receive lets an encoder that delays its output still deliver the
  // picture's packet.
  Check(avcodec_send_frame(c, nullptr), "flush cover");
  PacketPtr pkt(av_packet_alloc());
  Check(avcodec_receive_packet(c, pkt.get()), "cover packet");
  return pkt;
}

// Adds the cover as the container keeps covers: Matroska as an image attachment, the others
// as an attached-picture stream whose packet follows the header. Returns the stream.
AVStream* AddCover(AVFormatContext* AOc, const TCoverSpec& ASpec, const AVPacket& APicture) {
  AVStream* st = avformat_new_stream(AOc, nullptr);
  if (st == nullptr)
    Fail("new cover stream");
  // Any codec other than "mjpeg" is stored as PNG.
  const bool jpeg = ASpec.Codec == "mjpeg";
  AVCodecParameters* par = st->codecpar;
  par->codec_id = jpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_PNG;
  // Only the muxer named "matroska" takes the attachment path, with the image bytes carried in
  // extradata together with a file name and MIME type.
  if (std::strcmp(AOc->oformat->name, "matroska") == 0) {
    par->codec_type = AVMEDIA_TYPE_ATTACHMENT;
    par->extradata =
        static_cast<uint8_t*>(av_mallocz(APicture.size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (par->extradata == nullptr)
      Fail("cover attachment");
    std::memcpy(par->extradata, APicture.data, APicture.size);
    par->extradata_size = APicture.size;
    av_dict_set(&st->metadata, "filename", jpeg ? "cover.jpg" : "cover.png", 0);
    av_dict_set(&st->metadata, "mimetype", jpeg ? "image/jpeg" : "image/png", 0);
    return st;
  }
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->width = ASpec.Width;
  par->height = ASpec.Height;
  st->disposition = AV_DISPOSITION_ATTACHED_PIC;
  // The attached picture uses a 90 kHz time base; MakeClip writes its packet at pts 0.
  st->time_base = AVRational{1, 90000};
  av_dict_set(&st->metadata, "title", "Album cover", 0);
  av_dict_set(&st->metadata, "comment", "Cover (front)", 0);
  return st;
}

}  // namespace

// Streams are created in the order video, audio tracks, subtitle, cover, which fixes their
// indices. The file is opened only after every stream exists. The header is written with the mux
// options, then the cover packet. After that, packets are interleaved until every track is done,
// and the trailer closes the file. FormatCtx cleans up if any step throws.
void MakeClip(const std::string& APath, const TClipSpec& ASpec) {
  FormatCtx oc;
  Check(avformat_alloc_output_context2(&oc.ctx, nullptr, ASpec.FormatName.c_str(), APath.c_str()),
        "output format " + ASpec.FormatName);
  for (const auto& [key, value] : ASpec.Tags) {
    av_dict_set(&oc.ctx->metadata, key.c_str(), value.c_str(), 0);
  }
  std::vector<Track> tracks((ASpec.Video ? 1 : 0) + ASpec.Audio.size() + (ASpec.Subtitle ? 1 : 0));
  size_t t = 0;
  if (ASpec.Video)
    OpenVideo(oc.ctx, tracks[t++], *ASpec.Video, ASpec.DurationSec);
  for (const TAudioSpec& a : ASpec.Audio)
    OpenAudio(oc.ctx, tracks[t++], a, a.DurationSec > 0 ? a.DurationSec : ASpec.DurationSec);
  if (ASpec.Subtitle)
    OpenSubtitle(oc.ctx, tracks[t++], ASpec);

  PacketPtr cover;
  AVStream* coverStream = nullptr;
  if (ASpec.Cover) {
    cover = EncodeCover(*ASpec.Cover);
    coverStream = AddCover(oc.ctx, *ASpec.Cover, *cover);
  }

  Check(avio_open(&oc.ctx->pb, APath.c_str(), AVIO_FLAG_WRITE), "create " + APath);
  AVDictionary* muxOptions = nullptr;
  for (const auto& [key, value] : ASpec.MuxOptions)
    av_dict_set(&muxOptions, key.c_str(), value.c_str(), 0);
  const int headerErr = avformat_write_header(oc.ctx, &muxOptions);
  // Options the muxer did not consume stay in the dictionary, so it is freed before the check can
  // throw.
  av_dict_free(&muxOptions);
  Check(headerErr, "write header");
  // Only a cover stored as an attached-picture stream needs a packet; a Matroska attachment
  // travels in the header.
  if (coverStream != nullptr && coverStream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    cover->stream_index = coverStream->index;
    cover->pts = cover->dts = 0;
    cover->flags |= AV_PKT_FLAG_KEY;
    Check(av_interleaved_write_frame(oc.ctx, cover.get()), "write cover");
  }
  PacketPtr pkt(av_packet_alloc());
  // Each pass steps the unfinished track with the earliest next timestamp, compared across time
  // bases. Audio at sample 1024 of 1/48000 (21.3 ms) goes before video frame 1 of 1/25 (40 ms).
  // The strict less-than gives ties to the earlier track.
  for (;;) {
    Track* next = nullptr;
    for (Track& tr : tracks) {
      if (tr.Done)
        continue;
      if (next == nullptr ||
          av_compare_ts(tr.NextPts, TrackTimeBase(tr), next->NextPts, TrackTimeBase(*next)) < 0) {
        next = &tr;
      }
    }
    if (next == nullptr)
      break;
    Step(oc.ctx, *next, pkt.get());
  }
  Check(av_write_trailer(oc.ctx), "write trailer");
}

TFixtureDir::TFixtureDir() {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used when set and non-empty; mkdtemp replaces the six X characters and creates the
  // folder.
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/velnor-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("fixture: mkdtemp failed");
  FPath = pattern;
}

TFixtureDir::~TFixtureDir() {
  std::error_code ec;
  // The error code is ignored so the destructor never throws.
  std::filesystem::remove_all(FPath, ec);
}

// Only joins the path; nothing is created.
std::string TFixtureDir::File(const std::string& AName) const {
  return FPath + "/" + AName;
}

// Fields not set here keep the TVideoSpec and TAudioSpec defaults. "chinese" is the same as "mp4";
// MakeStandardClips gives it a non-ASCII file name. "mp3 cover" starts from "mp3". Unknown names
// throw.
TClipSpec StandardSpec(const std::string& AName) {
  TClipSpec s;
  TVideoSpec v;
  TAudioSpec a;
  if (AName == "mp4" || AName == "chinese") {
    s.FormatName = "mp4";
    s.Video = v;
    s.Audio = {a};
    s.Tags = {{"title", "Velnor test"}, {"artist", "Tester"}};
  } else if (AName == "avi") {
    s.FormatName = "avi";
    v.Codec = "mpeg4";
    v.Tag = "XVID";
    a.Codec = "libmp3lame";
    s.Video = v;
    s.Audio = {a};
  } else if (AName == "mkv") {
    s.FormatName = "matroska";
    s.Video = v;
    a.Language = "eng";
    TAudioSpec b;
    b.Codec = "libmp3lame";
    b.SampleRate = 22050;
    b.Channels = 1;
    b.BitRate = 64000;
    b.FrequencyHz = 660;
    b.Language = "fre";
    s.Audio = {a, b};
    s.Subtitle = true;
    s.Tags = {{"title", "Matroska clip"}, {"comment", "two audio streams"}};
  } else if (AName == "mpg") {
    s.FormatName = "mpeg";
    v.Codec = "mpeg2video";
    v.Width = 352;
    v.Height = 288;
    v.BitRate = 1000000;
    a.Codec = "mp2";
    a.SampleRate = 48000;
    a.BitRate = 192000;
    s.Video = v;
    s.Audio = {a};
  } else if (AName == "flv") {
    s.FormatName = "flv";
    v.Codec = "flv";
    a.Codec = "libmp3lame";
    s.Video = v;
    s.Audio = {a};
  } else if (AName == "mp3") {
    s.FormatName = "mp3";
    a.Codec = "libmp3lame";
    s.Audio = {a};
    s.Tags = {{"title", "Sine"},
              {"artist", "Velnor"},
              {"album", "Fixtures"},
              {"genre", "Test"},
              {"TPE2", "Band"}};
  } else if (AName == "mp3 cover") {
    s = StandardSpec("mp3");
    s.Cover = TCoverSpec{};
  } else if (AName == "m4a cover") {
    s.FormatName = "ipod";
    s.Audio = {a};
    s.Tags = {{"title", "Sine"}, {"artist", "Velnor"}, {"album", "Fixtures"}};
    TCoverSpec cover;
    cover.Codec = "png";
    s.Cover = cover;
  } else if (AName == "wav") {
    s.FormatName = "wav";
    a.Codec = "pcm_s16le";
    s.Audio = {a};
  } else {
    throw std::runtime_error("fixture: no standard clip " + AName);
  }
  return s;
}

// Writes eight clips into ADir and maps each spec name to its path.
std::map<std::string, std::string> MakeStandardClips(const std::string& ADir) {
  static const std::pair<const char*, const char*> kClips[] = {
      {"mp4", "clip.mp4"}, {"avi", "clip.avi"}, {"mkv", "clip.mkv"}, {"mpg", "clip.mpg"},
      {"flv", "clip.flv"}, {"mp3", "clip.mp3"}, {"wav", "clip.wav"}, {"chinese", "视频 测试.mp4"}};
  std::map<std::string, std::string> paths;
  for (const auto& [name, file] : kClips) {
    const std::string path = ADir + "/" + file;
    MakeClip(path, StandardSpec(name));
    paths[name] = path;
  }
  return paths;
}

void MakeTruncated(const std::string& ASource, const std::string& APath) {
  const auto size = std::filesystem::file_size(ASource);
  std::ifstream in(ASource, std::ios::binary);
  // Keeps the first half of the bytes, rounded down; 1001 bytes give 500.
  std::vector<char> bytes(size / 2);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("fixture: cannot write " + APath);
}

void MakeEmptyFile(const std::string& APath) {
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  if (!out)
    throw std::runtime_error("fixture: cannot write " + APath);
}

void MakeRandomFile(const std::string& APath, size_t ABytes, unsigned ANoiseKey) {
  // Seeding with the key makes the same key and size give the same bytes; each byte is the low 8
  // bits of one draw.
  std::mt19937 gen(ANoiseKey);
  std::vector<char> bytes(ABytes);
  for (char& b : bytes)
    b = static_cast<char>(gen() & 0xff);
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("fixture: cannot write " + APath);
}

namespace {

std::vector<char> ReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  if (!in)
    throw std::runtime_error("fixture: cannot read " + APath);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& APath, const char* AData, size_t ASize) {
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  out.write(AData, static_cast<std::streamsize>(ASize));
  if (!out)
    throw std::runtime_error("fixture: cannot write " + APath);
}

void AppendBigEndian(std::string& AOut, uint32_t AValue, int ABytes) {
  // Most significant byte first; 8000 (0x1F40) in two bytes gives 0x1F 0x40.
  for (int i = ABytes - 1; i >= 0; --i)
    AOut.push_back(static_cast<char>((AValue >> (8 * i)) & 0xff));
}

// An IFF chunk: its name, its size (big-endian) and its data, padded to an even size.
void AppendChunk(std::string& AOut, const char* AName, const std::string& AData) {
  AOut += AName;
  // The size counts only the data, not the pad byte.
  AppendBigEndian(AOut, static_cast<uint32_t>(AData.size()), 4);
  AOut += AData;
  if (AData.size() % 2 != 0)
    AOut.push_back(0);
}

uint32_t ReadLe32(const std::vector<char>& ABytes, size_t AAt) {
  // Little-endian: bytes 10 00 00 00 give 16.
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(ABytes[AAt + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

void MakeCutAtData(const std::string& ASource, const std::string& APath,
                   const std::string& AFourCC) {
  const std::vector<char> bytes = ReadAll(ASource);
  const std::string_view view(bytes.data(), bytes.size());
  // The first occurrence anywhere in the file is taken, even inside unrelated data.
  const size_t at = view.find(AFourCC);
  if (at == std::string_view::npos)
    throw std::runtime_error("fixture: no " + AFourCC + " in " + ASource);
  // An MP4 box is size then name; a RIFF chunk is name then size.
  const bool riff = view.substr(0, 4) == "RIFF";
  // The file is cut just after the name, plus the size field for RIFF. A WAV "data" chunk at 36
  // keeps 44 bytes, which leaves the chunk header without samples.
  const size_t end = at + AFourCC.size() + (riff ? 4 : 0);
  WriteAll(APath, bytes.data(), std::min(end, bytes.size()));
}

// Writes an 8 kHz 8SVX file holding a 440 Hz sine of amplitude 90. Each sample picks the table
// index whose clamped result comes nearest the target, with ties keeping the lower index. A
// decoder that applies the same table from the first value reproduces the value tracked here.
void MakeEightSvx(const std::string& APath, double ASeconds) {
  constexpr int kRate = 8000;
  constexpr int kDeltas[16] = {-34, -21, -13, -8, -5, -3, -2, -1, 0, 1, 2, 3, 5, 8, 13, 21};
  // 0.5 s gives 4000 samples.
  const int samples = static_cast<int>(std::lround(ASeconds * kRate));
  // The body: a pad byte, the first value, then one delta index per sample, two to a byte.
  std::string body(2, '\0');
  // The tracked value starts at 0, matching the first value stored in the body.
  int value = 0;
  uint8_t pending = 0;
  for (int i = 0; i < samples; ++i) {
    const int wanted = static_cast<int>(std::lround(90 * std::sin(2 * M_PI * 440.0 * i / kRate)));
    int best = 0;
    for (int k = 1; k < 16; ++k) {
      if (std::abs(std::clamp(value + kDeltas[k], -128, 127) - wanted) <
          std::abs(std::clamp(value + kDeltas[best], -128, 127) - wanted))
        best = k;
    }
    value = std::clamp(value + kDeltas[best], -128, 127);
    // An even sample fills the high nibble; the following odd sample fills the low nibble and
    // completes the byte.
    if (i % 2 == 0) {
      pending = static_cast<uint8_t>(best << 4);
    } else {
      body.push_back(static_cast<char>(pending | best));
    }
  }
  if (samples % 2 != 0)
    body.push_back(static_cast<char>(pending | 8));  // delta 0
  std::string vhdr;
  AppendBigEndian(vhdr, static_cast<uint32_t>(samples), 4);  // one-shot samples
  AppendBigEndian(vhdr, 0, 4);                               // repeat samples
  AppendBigEndian(vhdr, 0, 4);                               // samples per cycle
  AppendBigEndian(vhdr, kRate, 2);
  vhdr.push_back(1);                  // octaves
  vhdr.push_back(1);                  // Fibonacci-delta coded
  AppendBigEndian(vhdr, 0x10000, 4);  // full volume
  // The FORM chunk holds the type "8SVX" followed by the VHDR and BODY chunks.
  std::string form = "8SVX";
  AppendChunk(form, "VHDR", vhdr);
  AppendChunk(form, "BODY", body);
  std::string out;
  AppendChunk(out, "FORM", form);
  WriteAll(APath, out.data(), out.size());
}

// Walks the chunks after the first "movi" and stops at idx1. LIST headers are stepped into, not
// skipped. Data chunks ending in dc, db or wb have their data zeroed while their sizes and the
// index stay intact, so the file still parses but its contents do not decode.
void MakeUndecodableAvi(const std::string& ASource, const std::string& APath) {
  std::vector<char> bytes = ReadAll(ASource);
  const std::string_view view(bytes.data(), bytes.size());
  const size_t movi = view.find("movi");
  if (movi == std::string_view::npos)
    throw std::runtime_error("fixture: no movi list in " + ASource);
  size_t at = movi + 4;
  while (at + 8 <= bytes.size()) {
    const std::string_view id = view.substr(at, 4);
    const size_t size = ReadLe32(bytes, at + 4);
    if (id == "idx1")
      break;
    if (id == "LIST") {
      at += 12;  // step into the list (name, size, list type)
      continue;
    }
    const std::string_view kind = id.substr(2);
    if (kind == "dc" || kind == "db" || kind == "wb")
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  std::min(size, bytes.size() - at - 8), '\0');
    // Odd-sized chunks are followed by one pad byte.
    at += 8 + size + (size & 1);
  }
  WriteAll(APath, bytes.data(), bytes.size());
}

// Samples the middle row at the centre of each stripe, (2s+1)*width/(2*kCounterStripes), and reads
// the bits most significant first. A value between 80 and 170 is neither clearly white nor clearly
// black, so -1 is returned.
int ReadFrameCounter(const uint8_t* ALuma, int ALinesize, int AWidth, int AHeight) {
  int number = 0;
  const uint8_t* row = ALuma + static_cast<ptrdiff_t>(AHeight / 2) * ALinesize;
  for (int stripe = 0; stripe < kCounterStripes; ++stripe) {
    const int value = row[(2 * stripe + 1) * AWidth / (2 * kCounterStripes)];
    if (value > 80 && value < 170)
      return -1;
    number = number * 2 + (value >= 170 ? 1 : 0);
  }
  return number;
}

}  // namespace fixtures
