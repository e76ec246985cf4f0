// Reading a converted file back: container, streams and a full decode.
#include "OutputInspection.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include "MediaFixtures.h"
#include "core/CodecLock.h"

namespace {

// Deleter for the opened input; avformat_close_input takes the address of a pointer, so the
// by-value copy is passed.
struct TInputCloser {
  void operator()(AVFormatContext* AContext) const { avformat_close_input(&AContext); }
};
// Frees a decoder context while holding CodecLock, the same lock taken when decoders are opened,
// so frees and opens made through this lock run one at a time.
struct TCodecFree {
  void operator()(AVCodecContext* AContext) const {
    const std::lock_guard<std::mutex> lock(CodecLock());
    avcodec_free_context(&AContext);
  }
};
struct TPacketFree {
  void operator()(AVPacket* APacket) const { av_packet_free(&APacket); }
};
struct TFrameFree {
  void operator()(AVFrame* AFrame) const { av_frame_free(&AFrame); }
};

// One decoded stream and what has been seen of it so far.
struct TDecoding {
  // Index into the container's streams, used to fetch the stream's time base and to guess the
  // sample aspect.
  int StreamIndex = -1;
  std::unique_ptr<AVCodecContext, TCodecFree> Decoder;
  TInspectedStream Result;
  // When set, each picture adds one hash and one frame-counter reading together, so FrameHashes
  // and FrameCounters stay index-aligned with the decoded pictures.
  bool Hashes = false;
  // FirstPts and LastPts start at opposite extremes so the first timestamped picture replaces
  // both; LastPts <= FirstPts afterwards means fewer than two distinct timestamps.
  int64_t FirstPts = std::numeric_limits<int64_t>::max();
  int64_t LastPts = std::numeric_limits<int64_t>::min();
  // Earliest start and latest end over all frames; FirstSec still at max in Finish means no frame
  // was decoded.
  double FirstSec = std::numeric_limits<double>::max();
  double EndSec = std::numeric_limits<double>::lowest();
  double PreviousSec = std::numeric_limits<double>::lowest();  // the last picture's time
  double SoundEndSec = std::numeric_limits<double>::lowest();  // the last sound frame's end
  // Sum of each picture's first-plane mean, divided by Pictures in Finish.
  double LumaSum = 0.0;
  // Set by the first decoded frame of the stream's kind; later frames only compare against the
  // values it fixed.
  bool SizeSeen = false;
  bool AudioSeen = false;
};

// Message text for a library error code; the buffer is zero-filled before av_strerror writes into
// it.
std::string ErrorText(int ACode) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(ACode, text, sizeof text);
  return text;
}

// Hashes the visible bytes of each plane: every byte is XORed into h and h is then multiplied by a
// fixed constant, so the result depends on byte order and position. Planes 1 and 2 are shrunk by
// the format's chroma shift, rounding up, so a 1919x1079 yuv420p picture hashes 1919x1079 luma
// bytes and 960x540 per chroma plane. Row padding past the width is skipped.
uint32_t HashPicture(const AVFrame* AFrame) {
  uint32_t h = 2166136261u;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AFrame->format));
  // Stops at the first empty plane, and after four planes at most.
  for (int p = 0; p < 4 && AFrame->data[p]; ++p) {
    const int rows =
        (p == 1 || p == 2) && d ? AV_CEIL_RSHIFT(AFrame->height, d->log2_chroma_h) : AFrame->height;
    const int bytes = std::min(
        AFrame->linesize[p],
        (p == 1 || p == 2) && d ? AV_CEIL_RSHIFT(AFrame->width, d->log2_chroma_w) : AFrame->width);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < bytes; ++x)
        h = (h ^ AFrame->data[p][y * AFrame->linesize[p] + x]) * 16777619u;
  }
  return h;
}

// Largest absolute sample over all channels, 1.0 full scale. Planar layouts have one plane per
// channel with nb_samples values each; packed layouts have one plane of nb_samples times channels
// interleaved values, so 1024 stereo samples give 2048 values. Formats outside the five listed
// count as 0.
double AudioPeak(const AVFrame* AFrame) {
  const AVSampleFormat fmt = static_cast<AVSampleFormat>(AFrame->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  const int channels = AFrame->ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  const int count = planar ? AFrame->nb_samples : AFrame->nb_samples * channels;
  double peak = 0.0;
  for (int p = 0; p < planes; ++p) {
    const uint8_t* d = AFrame->extended_data[p];
    for (int i = 0; i < count; ++i) {
      double v = 0.0;
      switch (av_get_packed_sample_fmt(fmt)) {
        case AV_SAMPLE_FMT_S16:
          // Integer formats divide by the magnitude of the negative limit, so -32768 maps to
          // exactly -1.0 and 32767 to just under 1.0.
          v = reinterpret_cast<const int16_t*>(d)[i] / 32768.0;
          break;
        case AV_SAMPLE_FMT_S32:
          v = reinterpret_cast<const int32_t*>(d)[i] / 2147483648.0;
          break;
        case AV_SAMPLE_FMT_FLT:
          v = reinterpret_cast<const float*>(d)[i];
          break;
        case AV_SAMPLE_FMT_DBL:
          v = reinterpret_cast<const double*>(d)[i];
          break;
        case AV_SAMPLE_FMT_U8:
          // Unsigned 8-bit is centred on 128: byte 0 gives -1.0 and 255 about 0.992.
          v = (d[i] - 128) / 128.0;
          break;
        default:
          break;
      }
      peak = std::max(peak, v < 0 ? -v : v);
    }
  }
  return peak;
}

// Averages the first plane's bytes over width times height, skipping row padding; an empty picture
// gives 0.
double MeanOfFirstPlane(const AVFrame* AFrame) {
  double sum = 0.0;
  for (int y = 0; y < AFrame->height; ++y)
    for (int x = 0; x < AFrame->width; ++x)
      sum += AFrame->data[0][y * AFrame->linesize[0] + x];
  return AFrame->width > 0 && AFrame->height > 0 ? sum / (AFrame->width * AFrame->height) : 0.0;
}

// The mean of AFrame's first plane in each quarter (top left, top right, bottom left, bottom
// right).
std::array<double, 4> QuarterMeans(const AVFrame* AFrame) {
  std::array<double, 4> sums{};
  const int w = AFrame->width;
  const int h = AFrame->height;
  // The index adds 2 for rows at or below h / 2 and 1 for columns at or right of w / 2.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sums[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)] +=
          AFrame->data[0][y * AFrame->linesize[0] + x];
  // Every sum is divided by (w/2)*(h/2), at least 1 so a picture one pixel high or wide does not
  // divide by zero; a 4x2 picture has 2x1 quarters and a divisor of 2.
  for (double& sum : sums)
    sum /= std::max(1, (w / 2) * (h / 2));
  return sums;
}

// Records one decoded picture. The first picture fixes the size, the quarter means and the sample
// aspect; any later picture of another size sets Width and Height to 0, and from then on pictures
// are compared against 0x0.
void TakePicture(AVFormatContext* AFile, TDecoding& ADecoding, const AVFrame* AFrame,
                 double ATimeSec) {
  TInspectedStream& result = ADecoding.Result;
  if (!ADecoding.SizeSeen) {
    result.FirstQuarterLuma = QuarterMeans(AFrame);
    result.Width = AFrame->width;
    result.Height = AFrame->height;
    // av_guess_sample_aspect_ratio picks between the stream's and the frame's aspect; the cast
    // only drops const to fit its signature.
    result.SampleAspect = av_guess_sample_aspect_ratio(AFile, AFile->streams[ADecoding.StreamIndex],
                                                       const_cast<AVFrame*>(AFrame));
    ADecoding.SizeSeen = true;
  } else if (result.Width != AFrame->width || result.Height != AFrame->height) {
    result.Width = 0;
    result.Height = 0;
  }
  ++result.Pictures;
  // Only pictures with a timestamp widen the pts range that Finish turns into a rate.
  const int64_t pts = AFrame->best_effort_timestamp;
  if (pts != AV_NOPTS_VALUE) {
    ADecoding.FirstPts = std::min(ADecoding.FirstPts, pts);
    ADecoding.LastPts = std::max(ADecoding.LastPts, pts);
  }
  ADecoding.LumaSum += MeanOfFirstPlane(AFrame);
  // The sentinel skips the first picture, which has no earlier picture to measure a gap from.
  if (ADecoding.PreviousSec > std::numeric_limits<double>::lowest())
    result.MaxGapSec = std::max(result.MaxGapSec, ATimeSec - ADecoding.PreviousSec);
  ADecoding.PreviousSec = ATimeSec;
  if (ADecoding.Hashes) {
    result.FrameHashes.push_back(HashPicture(AFrame));
    result.FrameCounters.push_back(fixtures::ReadFrameCounter(AFrame->data[0], AFrame->linesize[0],
                                                              AFrame->width, AFrame->height));
  }
}

// Records one sound frame; the first fixes rate and channel count and a later mismatch zeroes
// both. Samples counts per channel, so 1024 stereo samples add 1024.
void TakeSound(TDecoding& ADecoding, const AVFrame* AFrame) {
  TInspectedStream& result = ADecoding.Result;
  const int channels = AFrame->ch_layout.nb_channels;
  if (!ADecoding.AudioSeen) {
    result.SampleRate = AFrame->sample_rate;
    result.Channels = channels;
    ADecoding.AudioSeen = true;
  } else if (result.SampleRate != AFrame->sample_rate || result.Channels != channels) {
    result.SampleRate = 0;
    result.Channels = 0;
  }
  result.Samples += AFrame->nb_samples;
  result.Peak = std::max(result.Peak, AudioPeak(AFrame));
}

// Converts the frame's timestamp to seconds in its stream's time base, e.g. 3003 at 1/30000 is
// 0.1001 s; a frame without a timestamp is placed at 0. Duration comes from pkt_duration, and for
// sound from nb_samples / sample_rate instead, e.g. 1024 at 48000 Hz is about 0.0213 s.
void TakeFrame(AVFormatContext* AFile, TDecoding& ADecoding, const AVFrame* AFrame) {
  const AVRational timeBase = AFile->streams[ADecoding.StreamIndex]->time_base;
  const int64_t ts = AFrame->best_effort_timestamp;
  const double timeSec = ts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(ts) * av_q2d(timeBase);
  double durationSec =
      AFrame->pkt_duration > 0 ? static_cast<double>(AFrame->pkt_duration) * av_q2d(timeBase) : 0.0;
  if (ADecoding.Result.Kind == AVMEDIA_TYPE_VIDEO) {
    TakePicture(AFile, ADecoding, AFrame, timeSec);
  } else {
    TakeSound(ADecoding, AFrame);
    if (AFrame->sample_rate > 0)
      durationSec = static_cast<double>(AFrame->nb_samples) / AFrame->sample_rate;
    // The jump compares this frame's start with where the previous frame ended; the first frame
    // and frames without a timestamp add no jump, but every frame moves SoundEndSec.
    if (ADecoding.SoundEndSec > std::numeric_limits<double>::lowest() && ts != AV_NOPTS_VALUE)
      ADecoding.Result.MaxSoundJump =
          std::max(ADecoding.Result.MaxSoundJump, std::fabs(timeSec - ADecoding.SoundEndSec));
    ADecoding.SoundEndSec = timeSec + durationSec;
  }
  // FirstSec and EndSec cover every frame, including those placed at 0 for lack of a timestamp.
  ADecoding.FirstSec = std::min(ADecoding.FirstSec, timeSec);
  ADecoding.EndSec = std::max(ADecoding.EndSec, timeSec + durationSec);
}

// Sends one packet (null: the end) and takes every frame that comes out.
void Decode(AVFormatContext* AFile, TDecoding& ADecoding, const AVPacket* APacket,
            AVFrame* AFrame) {
  // A refused real packet is counted and dropped without reading frames; a refused flush is
  // counted but draining still runs, so frames already buffered are taken.
  if (avcodec_send_packet(ADecoding.Decoder.get(), APacket) < 0) {
    ++ADecoding.Result.DecodeErrors;
    if (APacket != nullptr)
      return;
  }
  for (;;) {
    const int received = avcodec_receive_frame(ADecoding.Decoder.get(), AFrame);
    // EAGAIN means the decoder wants more input and EOF that a flush is complete; neither counts
    // as an error.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
      return;
    if (received < 0) {
      ++ADecoding.Result.DecodeErrors;
      return;
    }
    TakeFrame(AFile, ADecoding, AFrame);
    // Unreferencing lets the same AFrame be filled again by the next receive.
    av_frame_unref(AFrame);
  }
}

// Turns a decoded stream's running totals into its reported values; InspectOutput calls it once,
// after the flush.
void Finish(AVFormatContext* AFile, TDecoding& ADecoding) {
  TInspectedStream& result = ADecoding.Result;
  // A decoded stream reports what was decoded, nothing when nothing was.
  if (!ADecoding.SizeSeen) {
    result.Width = 0;
    result.Height = 0;
    result.SampleAspect = AVRational{0, 1};
  }
  if (!ADecoding.AudioSeen) {
    result.SampleRate = 0;
    result.Channels = 0;
  }
  // Set only when at least one frame was decoded; otherwise FirstTimeSec and SpanSec stay 0.
  if (ADecoding.FirstSec < std::numeric_limits<double>::max()) {
    result.FirstTimeSec = ADecoding.FirstSec;
    result.SpanSec = ADecoding.EndSec - ADecoding.FirstSec;
  }
  if (result.Kind == AVMEDIA_TYPE_AUDIO) {
    // Audio length is samples over rate, e.g. 96000 at 48000 Hz is 2.0 s; a rate zeroed by
    // mismatching frames leaves DurationSec at 0, and audio returns before any picture fields.
    if (result.SampleRate > 0)
      result.DurationSec = static_cast<double>(result.Samples) / result.SampleRate;
    return;
  }
  if (result.Pictures > 0)
    result.MeanLuma = ADecoding.LumaSum / static_cast<double>(result.Pictures);
  // A rate needs two pictures with distinct timestamps; otherwise PicturesPerSecond and
  // DurationSec keep their defaults.
  if (result.Pictures < 2 || ADecoding.LastPts <= ADecoding.FirstPts)
    return;
  const double span = static_cast<double>(ADecoding.LastPts - ADecoding.FirstPts) *
                      av_q2d(AFile->streams[ADecoding.StreamIndex]->time_base);
  // n pictures over a span have n - 1 steps: 50 pictures with pts 0 to 49 at 1/25 give a span of
  // 1.96 s, 25 pictures per second, and a duration of 1.96 + 0.04 = 2.0 s counting the last
  // picture's own length.
  result.PicturesPerSecond = static_cast<double>(result.Pictures - 1) / span;
  result.DurationSec = span + 1.0 / result.PicturesPerSecond;
}

// What the container says of a stream, before any decoding.
TInspectedStream StreamParameters(const AVStream* AStream) {
  // Fills everything the container knows; for decoded streams Finish and the Take functions later
  // replace the size, aspect, rate and channels.
  const AVCodecParameters* par = AStream->codecpar;
  TInspectedStream s;
  s.Kind = par->codec_type;
  s.Codec = par->codec_id;
  s.CodecName = avcodec_get_name(par->codec_id);
  s.Tag = par->codec_tag;
  s.AttachedPicture = (AStream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
  s.Width = par->width;
  s.Height = par->height;
  if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->format >= 0)
    s.PixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
  // The stream's sample aspect wins when its numerator is nonzero, otherwise the codec parameters'
  // is used.
  s.SampleAspect =
      AStream->sample_aspect_ratio.num ? AStream->sample_aspect_ratio : par->sample_aspect_ratio;
  s.FrameRate = AStream->r_frame_rate;
  // A zero denominator means the average rate is unknown, reported as 0.0.
  s.AverageFrameRate = AStream->avg_frame_rate.den ? av_q2d(AStream->avg_frame_rate) : 0.0;
  s.BitRate = par->bit_rate;
  s.SampleRate = par->sample_rate;
  s.Channels = par->ch_layout.nb_channels;
  if (const AVDictionaryEntry* l = av_dict_get(AStream->metadata, "language", nullptr, 0))
    s.Language = l->value;
  size_t size = 0;
  // The display matrix is nine 32-bit values; a shorter side-data block is ignored and Rotation
  // stays 0.
  if (const uint8_t* m = av_stream_get_side_data(AStream, AV_PKT_DATA_DISPLAYMATRIX, &size);
      m && size >= 9 * sizeof(int32_t)) {
    // av_display_rotation_get gives counterclockwise degrees, so the value is negated for
    // clockwise and rounded; the modulo then maps any result into 0..359, e.g. 90 counterclockwise
    // becomes -90 and then 270.
    const long turn = std::lround(-av_display_rotation_get(reinterpret_cast<const int32_t*>(m)));
    s.Rotation = static_cast<int>((turn % 360 + 360) % 360);
  }
  return s;
}

// Opens the decoder of stream AIndex; on failure ADecoding keeps no decoder and AError says why.
void OpenDecoder(const AVStream* AStream, TDecoding& ADecoding, std::string& AError) {
  const AVCodecParameters* par = AStream->codecpar;
  const std::string index = std::to_string(ADecoding.StreamIndex);
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (codec == nullptr) {
    AError = "no decoder for stream " + index;
    return;
  }
  // InspectOutput passes the same AError for every stream, so a later failure overwrites an
  // earlier message and a later success does not clear it.
  ADecoding.Decoder.reset(avcodec_alloc_context3(codec));
  if (!ADecoding.Decoder) {
    AError = "no memory for the decoder of stream " + index;
    return;
  }
  int result = avcodec_parameters_to_context(ADecoding.Decoder.get(), par);
  if (result >= 0) {
    // TakeFrame converts frame timestamps with the stream's time base, which this setting tells
    // the decoder the packets use.
    ADecoding.Decoder->pkt_timebase = AStream->time_base;
    ADecoding.Decoder->thread_count = 1;
    // The open runs under CodecLock, as the frees in TCodecFree do.
    const std::lock_guard<std::mutex> lock(CodecLock());
    result = avcodec_open2(ADecoding.Decoder.get(), codec, nullptr);
  }
  if (result < 0) {
    AError = "cannot open the decoder of stream " + index + ": " + ErrorText(result);
    // A null Decoder is what InspectOutput reads as not decoding this stream.
    ADecoding.Decoder.reset();
  }
}

}  // namespace

// Width over height scaled by the sample aspect; an unknown or nonpositive aspect counts as
// square. 720x576 with 16/15 gives 768/576, about 1.333; a zero height gives 0.
double TInspectedStream::DisplayAspect() const {
  if (Height == 0)
    return 0.0;
  const double sar = SampleAspect.num > 0 && SampleAspect.den > 0 ? av_q2d(SampleAspect) : 1.0;
  return sar * Width / Height;
}

int TInspectedOutput::Count(int AKind) const {
  int count = 0;
  for (const TInspectedStream& stream : Streams)
    count += stream.Kind == AKind ? 1 : 0;
  return count;
}

// The pointer points into Streams and stays valid only while this output lives and Streams is
// unchanged; All returns pointers under the same rule.
const TInspectedStream* TInspectedOutput::First(int AKind) const {
  for (const TInspectedStream& stream : Streams) {
    if (stream.Kind == AKind)
      return &stream;
  }
  return nullptr;
}

std::vector<const TInspectedStream*> TInspectedOutput::All(int AKind) const {
  std::vector<const TInspectedStream*> out;
  for (const TInspectedStream& stream : Streams) {
    if (stream.Kind == AKind)
      out.push_back(&stream);
  }
  return out;
}

// Linear, case-insensitive search; with duplicate keys the first wins, and an absent key and an
// empty value both give an empty string.
std::string TInspectedOutput::Tag(const std::string& AKey) const {
  for (const auto& [key, value] : Tags) {
    if (strcasecmp(key.c_str(), AKey.c_str()) == 0)
      return value;
  }
  return std::string();
}

// Opens and probes the container, builds one TDecoding per stream from its parameters, feeds every
// packet to its stream's decoder, then flushes and finishes each decoder. Error can be set while
// Opened is true, because decoder opens and reading can fail after the file opened.
TInspectedOutput InspectOutput(const std::string& APath, bool AHashes) {
  TInspectedOutput output;
  std::error_code sizeError;
  // On failure file_size returns the all-ones value, which the cast turns into -1.
  output.FileSize = static_cast<int64_t>(std::filesystem::file_size(APath, sizeError));
  AVFormatContext* raw = nullptr;
  int result = avformat_open_input(&raw, APath.c_str(), nullptr, nullptr);
  if (result < 0) {
    output.Error = "cannot open: " + ErrorText(result);
    return output;
  }
  // Owned from here on, so every later return closes the input.
  std::unique_ptr<AVFormatContext, TInputCloser> file(raw);
  {
    // Stream probing opens codecs, so it takes the same lock as the decoder opens.
    const std::lock_guard<std::mutex> lock(CodecLock());
    result = avformat_find_stream_info(file.get(), nullptr);
  }
  if (result < 0) {
    output.Error = "no stream parameters: " + ErrorText(result);
    return output;
  }
  output.Opened = true;
  output.FormatName = file->iformat->name;
  // The container duration is in AV_TIME_BASE units; unknown keeps -1.
  if (file->duration != AV_NOPTS_VALUE)
    output.DurationSec = static_cast<double>(file->duration) / AV_TIME_BASE;
  const AVDictionaryEntry* tag = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so the loop walks all tags in
  // order.
  while ((tag = av_dict_get(file->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
    output.Tags.emplace_back(tag->key, tag->value);

  std::vector<TDecoding> decodings(file->nb_streams);
  for (unsigned i = 0; i < file->nb_streams; ++i) {
    TDecoding& decoding = decodings[i];
    decoding.StreamIndex = static_cast<int>(i);
    decoding.Hashes = AHashes;
    decoding.Result = StreamParameters(file->streams[i]);
    const AVMediaType kind = decoding.Result.Kind;
    // Only video and audio get a decoder; other kinds keep their container values.
    if (kind == AVMEDIA_TYPE_VIDEO || kind == AVMEDIA_TYPE_AUDIO)
      OpenDecoder(file->streams[i], decoding, output.Error);
  }

  std::unique_ptr<AVPacket, TPacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, TFrameFree> frame(av_frame_alloc());
  // This return leaves Streams empty.
  if (!packet || !frame) {
    output.Error = "no memory for decoding";
    return output;
  }
  while ((result = av_read_frame(file.get(), packet.get())) >= 0) {
    // stream_index picks the matching TDecoding; packets of streams without a decoder are only
    // unreferenced.
    TDecoding& decoding = decodings[static_cast<size_t>(packet->stream_index)];
    if (decoding.Decoder)
      Decode(file.get(), decoding, packet.get(), frame.get());
    av_packet_unref(packet.get());
  }
  // A read error other than end of file is reported, but the decoders are still flushed and
  // finished with what was read.
  if (result != AVERROR_EOF)
    output.Error = "reading stopped: " + ErrorText(result);
  for (TDecoding& decoding : decodings) {
    if (decoding.Decoder) {
      // A null packet flushes the decoder so the frames it still holds are taken before Finish.
      Decode(file.get(), decoding, nullptr, frame.get());
      Finish(file.get(), decoding);
    }
    // Every stream is pushed, decoded or not, so Streams[i] matches the container's stream i.
    output.Streams.push_back(decoding.Result);
  }
  return output;
}
