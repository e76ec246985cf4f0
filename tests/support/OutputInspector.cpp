// Decodes a converted file completely to summarise what it holds.
#include "OutputInspector.h"

#include <algorithm>
#include <cmath>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Hashes the visible bytes of up to four planes, XOR then multiply per byte; planes 1 and 2 use
// the format's chroma shift rounded up, and row padding is skipped.
uint32_t HashPicture(const AVFrame* AFrame) {
  uint32_t h = 2166136261u;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AFrame->format));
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

// Largest absolute sample, 1.0 full scale; planar frames are read one plane per channel, packed
// frames as one interleaved plane, and formats not listed count as 0.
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

// Mean of the first plane's visible bytes; an empty picture gives 0.
double MeanOfFirstPlane(const AVFrame* AFrame) {
  double sum = 0.0;
  for (int y = 0; y < AFrame->height; ++y)
    for (int x = 0; x < AFrame->width; ++x)
      sum += AFrame->data[0][y * AFrame->linesize[0] + x];
  return AFrame->width > 0 && AFrame->height > 0 ? sum / (AFrame->width * AFrame->height) : 0.0;
}

}  // namespace

// Opens and probes APath, records each stream's container parameters, opens a single-threaded
// decoder for video and audio streams, then decodes every packet and flushes. Running values live
// in vectors indexed by stream number beside out.Streams.
TFileSummary InspectOutput(const std::string& APath, bool AHashes) {
  TFileSummary out;
  AVFormatContext* ic = nullptr;
  if (avformat_open_input(&ic, APath.c_str(), nullptr, nullptr) < 0) {
    out.Error = "cannot open";
    return out;
  }
  if (avformat_find_stream_info(ic, nullptr) < 0) {
    out.Error = "no stream info";
    avformat_close_input(&ic);
    return out;
  }
  out.Opened = true;
  out.Format = ic->iformat->name;
  // The container duration is in microseconds; unknown or nonpositive gives 0.
  out.Duration = ic->duration > 0 ? ic->duration / 1e6 : 0.0;
  const AVDictionaryEntry* e = nullptr;
  while ((e = av_dict_get(ic->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
    out.Tags.emplace_back(e->key, e->value);
  std::vector<AVCodecContext*> decs(ic->nb_streams, nullptr);
  std::vector<double> lumaSum(ic->nb_streams, 0.0);
  // Sentinels: first still at 1e300 after decoding means no frame came out, and prev at -1e300
  // means no earlier frame to measure from.
  std::vector<double> first(ic->nb_streams, 1e300), last(ic->nb_streams, -1e300),
      prev(ic->nb_streams, -1e300);
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    AVStream* st = ic->streams[i];
    TStreamSummary s;
    s.Kind = st->codecpar->codec_type;
    s.Codec = avcodec_get_name(st->codecpar->codec_id);
    s.Tag = st->codecpar->codec_tag;
    s.Width = st->codecpar->width;
    s.Height = st->codecpar->height;
    // Numerator and denominator come from the same source: the stream's pair when its numerator is
    // nonzero, otherwise the codec parameters'.
    s.SarNum = st->sample_aspect_ratio.num ? st->sample_aspect_ratio.num
                                           : st->codecpar->sample_aspect_ratio.num;
    s.SarDen = st->sample_aspect_ratio.num ? st->sample_aspect_ratio.den
                                           : st->codecpar->sample_aspect_ratio.den;
    s.FrameRate = st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0.0;
    s.SampleRate = st->codecpar->sample_rate;
    s.Channels = st->codecpar->ch_layout.nb_channels;
    if (const AVDictionaryEntry* l = av_dict_get(st->metadata, "language", nullptr, 0))
      s.Language = l->value;
    // Pushed before the decoder checks so out.Streams[i] always matches stream i; streams without
    // a decoder keep only container values.
    out.Streams.push_back(s);
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec || (s.Kind != AVMEDIA_TYPE_VIDEO && s.Kind != AVMEDIA_TYPE_AUDIO))
      continue;
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    dec->pkt_timebase = st->time_base;
    dec->thread_count = 1;
    if (avcodec_open2(dec, codec, nullptr) < 0) {
      avcodec_free_context(&dec);
      continue;
    }
    decs[i] = dec;
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Takes every frame the decoder has ready; EAGAIN, end of stream and errors all end the loop
  // alike. Audio adds per-channel samples and the jump between one frame's end and the next one's
  // start; video counts pictures and the largest step between picture times. Frames without a
  // timestamp are placed at 0.
  auto drain = [&](unsigned i) {
    while (avcodec_receive_frame(decs[i], frame) >= 0) {
      TStreamSummary& s = out.Streams[i];
      const AVStream* st = ic->streams[i];
      const int64_t ts = frame->best_effort_timestamp;
      const double t = ts == AV_NOPTS_VALUE ? 0.0 : ts * av_q2d(st->time_base);
      double dur = frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(st->time_base) : 0.0;
      if (s.Kind == AVMEDIA_TYPE_AUDIO) {
        s.Peak = std::max(s.Peak, AudioPeak(frame));
        s.Frames += frame->nb_samples;
        // Sound duration is samples over rate, e.g. 1024 at 48000 Hz is about 0.0213 s.
        dur =
            frame->sample_rate ? static_cast<double>(frame->nb_samples) / frame->sample_rate : dur;
        if (prev[i] > -1e300 && ts != AV_NOPTS_VALUE)
          s.MaxSoundJump = std::max(s.MaxSoundJump, std::fabs(t - prev[i]));
        prev[i] = t + dur;
      } else {
        lumaSum[i] += MeanOfFirstPlane(frame);
        ++s.Frames;
        if (prev[i] > -1e300)
          s.MaxGap = std::max(s.MaxGap, t - prev[i]);
        prev[i] = t;
        if (AHashes)
          s.FrameHashes.push_back(HashPicture(frame));
      }
      first[i] = std::min(first[i], t);
      last[i] = std::max(last[i], t + dur);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(ic, pkt) >= 0) {
    const unsigned i = static_cast<unsigned>(pkt->stream_index);
    // Packets with an out-of-range index or for a stream without a decoder are skipped; a refused
    // packet is dropped without draining.
    if (i < decs.size() && decs[i] && avcodec_send_packet(decs[i], pkt) >= 0)
      drain(i);
    av_packet_unref(pkt);
  }
  for (unsigned i = 0; i < decs.size(); ++i) {
    if (!decs[i])
      continue;
    // A null packet flushes the decoder, and draining then takes its remaining frames.
    avcodec_send_packet(decs[i], nullptr);
    drain(i);
    // Set only when a frame was decoded; Duration here is the last end minus the first start.
    if (first[i] < 1e300) {
      out.Streams[i].FirstTime = first[i];
      out.Streams[i].Duration = last[i] - first[i];
    }
    if (out.Streams[i].Kind == AVMEDIA_TYPE_VIDEO && out.Streams[i].Frames > 0)
      out.Streams[i].MeanLuma = lumaSum[i] / static_cast<double>(out.Streams[i].Frames);
    avcodec_free_context(&decs[i]);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avformat_close_input(&ic);
  return out;
}
