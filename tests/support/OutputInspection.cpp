// Reading a converted file back: container, streams and a full decode.
#include "OutputInspection.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/CodecLock.h"

namespace {

struct TInputCloser {
  void operator()(AVFormatContext* AContext) const { avformat_close_input(&AContext); }
};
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
  int StreamIndex = -1;
  std::unique_ptr<AVCodecContext, TCodecFree> Decoder;
  TInspectedStream Result;
  int64_t FirstPts = std::numeric_limits<int64_t>::max();
  int64_t LastPts = std::numeric_limits<int64_t>::min();
  bool SizeSeen = false;
  bool AudioSeen = false;
};

std::string ErrorText(int ACode) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(ACode, text, sizeof text);
  return text;
}

void TakeFrame(AVFormatContext* AFile, TDecoding& ADecoding, const AVFrame* AFrame) {
  TInspectedStream& result = ADecoding.Result;
  AVStream* stream = AFile->streams[ADecoding.StreamIndex];
  if (result.Kind == AVMEDIA_TYPE_VIDEO) {
    if (!ADecoding.SizeSeen) {
      result.Width = AFrame->width;
      result.Height = AFrame->height;
      result.SampleAspect =
          av_guess_sample_aspect_ratio(AFile, stream, const_cast<AVFrame*>(AFrame));
      ADecoding.SizeSeen = true;
    } else if (result.Width != AFrame->width || result.Height != AFrame->height) {
      result.Width = 0;
      result.Height = 0;
    }
    ++result.Pictures;
    const int64_t pts = AFrame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE) {
      ADecoding.FirstPts = std::min(ADecoding.FirstPts, pts);
      ADecoding.LastPts = std::max(ADecoding.LastPts, pts);
    }
  } else {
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
  }
}

// Sends one packet (null: the end) and takes every frame that comes out.
void Decode(AVFormatContext* AFile, TDecoding& ADecoding, const AVPacket* APacket,
            AVFrame* AFrame) {
  if (avcodec_send_packet(ADecoding.Decoder.get(), APacket) < 0) {
    ++ADecoding.Result.DecodeErrors;
    if (APacket != nullptr)
      return;
  }
  for (;;) {
    const int received = avcodec_receive_frame(ADecoding.Decoder.get(), AFrame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
      return;
    if (received < 0) {
      ++ADecoding.Result.DecodeErrors;
      return;
    }
    TakeFrame(AFile, ADecoding, AFrame);
    av_frame_unref(AFrame);
  }
}

void Finish(AVFormatContext* AFile, TDecoding& ADecoding) {
  TInspectedStream& result = ADecoding.Result;
  if (result.Kind == AVMEDIA_TYPE_AUDIO) {
    if (result.SampleRate > 0)
      result.DurationSec = static_cast<double>(result.Samples) / result.SampleRate;
    return;
  }
  if (result.Pictures < 2 || ADecoding.LastPts <= ADecoding.FirstPts)
    return;
  const double span = static_cast<double>(ADecoding.LastPts - ADecoding.FirstPts) *
                      av_q2d(AFile->streams[ADecoding.StreamIndex]->time_base);
  result.PicturesPerSecond = static_cast<double>(result.Pictures - 1) / span;
  result.DurationSec = span + 1.0 / result.PicturesPerSecond;
}

}  // namespace

double TInspectedStream::DisplayAspect() const {
  if (Height == 0)
    return 0.0;
  const double sar = SampleAspect.num > 0 && SampleAspect.den > 0 ? av_q2d(SampleAspect) : 1.0;
  return sar * Width / Height;
}

int TInspectedOutput::Count(AVMediaType AKind) const {
  int count = 0;
  for (const TInspectedStream& stream : Streams)
    count += stream.Kind == AKind ? 1 : 0;
  return count;
}

const TInspectedStream* TInspectedOutput::First(AVMediaType AKind) const {
  for (const TInspectedStream& stream : Streams) {
    if (stream.Kind == AKind)
      return &stream;
  }
  return nullptr;
}

TInspectedOutput InspectOutput(const std::string& APath) {
  TInspectedOutput output;
  std::error_code sizeError;
  output.FileSize = static_cast<int64_t>(std::filesystem::file_size(APath, sizeError));
  AVFormatContext* raw = nullptr;
  int result = avformat_open_input(&raw, APath.c_str(), nullptr, nullptr);
  if (result < 0) {
    output.Error = "cannot open: " + ErrorText(result);
    return output;
  }
  std::unique_ptr<AVFormatContext, TInputCloser> file(raw);
  {
    const std::lock_guard<std::mutex> lock(CodecLock());
    result = avformat_find_stream_info(file.get(), nullptr);
  }
  if (result < 0) {
    output.Error = "no stream parameters: " + ErrorText(result);
    return output;
  }
  output.Opened = true;
  output.FormatName = file->iformat->name;
  if (file->duration != AV_NOPTS_VALUE)
    output.DurationSec = static_cast<double>(file->duration) / AV_TIME_BASE;

  std::vector<TDecoding> decodings(file->nb_streams);
  for (unsigned i = 0; i < file->nb_streams; ++i) {
    const AVCodecParameters* par = file->streams[i]->codecpar;
    TDecoding& decoding = decodings[i];
    decoding.StreamIndex = static_cast<int>(i);
    decoding.Result.Kind = par->codec_type;
    decoding.Result.Codec = par->codec_id;
    decoding.Result.FrameRate = file->streams[i]->r_frame_rate;
    decoding.Result.BitRate = par->bit_rate;
    decoding.Result.AttachedPicture =
        (file->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
      continue;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) {
      output.Error = "no decoder for stream " + std::to_string(i);
      continue;
    }
    decoding.Decoder.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoding.Decoder.get(), par);
    decoding.Decoder->pkt_timebase = file->streams[i]->time_base;
    decoding.Decoder->thread_count = 1;
    const std::lock_guard<std::mutex> lock(CodecLock());
    result = avcodec_open2(decoding.Decoder.get(), codec, nullptr);
    if (result < 0) {
      output.Error =
          "cannot open the decoder of stream " + std::to_string(i) + ": " + ErrorText(result);
      decoding.Decoder.reset();
    }
  }

  std::unique_ptr<AVPacket, TPacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, TFrameFree> frame(av_frame_alloc());
  while ((result = av_read_frame(file.get(), packet.get())) >= 0) {
    TDecoding& decoding = decodings[static_cast<size_t>(packet->stream_index)];
    if (decoding.Decoder)
      Decode(file.get(), decoding, packet.get(), frame.get());
    av_packet_unref(packet.get());
  }
  if (result != AVERROR_EOF)
    output.Error = "reading stopped: " + ErrorText(result);
  for (TDecoding& decoding : decodings) {
    if (decoding.Decoder) {
      Decode(file.get(), decoding, nullptr, frame.get());
      Finish(file.get(), decoding);
    }
    output.Streams.push_back(decoding.Result);
  }
  return output;
}
